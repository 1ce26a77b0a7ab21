/*
 * Hands out the registered pointers and reports a missing one through a shared LogOnce under its
 * own key, so each service warns separately until ResetWarnings forgets both.
 */
#include "game_ui/services.h"

#include "platform/engine/core/log_once.h"

namespace MOSK::VARN {

namespace {
ostrel::LogOnce g_missing;
}  // namespace

IOptionsPage* GameUIServices::OptionsPage() {
  if (options_ == nullptr) g_missing.Warning("options", "No options page is registered; the options stay closed");
  return options_;
}

IGameSetup* GameUIServices::GameSetup() {
  if (setup_ == nullptr)
    g_missing.Warning("setup", "No new-campaign wizard is registered; there is nothing to reset or release");
  return setup_;
}

void GameUIServices::ResetWarnings() { g_missing.Forget(); }

}  // namespace MOSK::VARN
