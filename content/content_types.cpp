/*
 * Chooses where model links go: to the collector a Scope has set for this thread, else to the
 * default shared by all threads. Scopes nest, each restoring its predecessor.
 */
#include "content/content_types.h"

namespace MOSK::Common {
namespace {
thread_local ContentLinks* t_current = nullptr;
ContentLinks* g_default = nullptr;
}  // namespace

ContentLinks* ContentLinks::Current() { return t_current != nullptr ? t_current : g_default; }
void ContentLinks::SetDefault(ContentLinks* links) { g_default = links; }
ContentLinks* ContentLinks::Default() { return g_default; }

ContentLinks::Scope::Scope(ContentLinks* links) : previous_(t_current) { t_current = links; }
ContentLinks::Scope::~Scope() { t_current = previous_; }

}  // namespace MOSK::Common
