/*
 * Passes each registered pointer through one check, which warns under the service's name when the
 * pointer is null and still returns it, so callers must test the result.
 */
#include "map/services.h"

#include "platform/engine/core/log_once.h"

namespace MOSK::VARN {
namespace {

// Shared by the getters below; ResetMissingReports clears it so that a later miss warns again.
ostrel::LogOnce g_missing;

template <class T>
T* Checked(T* service, const char* name) {
  if (service == nullptr) g_missing.Warning(name, std::string("Map services: no ") + name + " is registered");
  return service;
}

}  // namespace

IGameHud* MapServices::Hud() { return Checked(hud_, "heads-up display"); }
IHighlightServices* MapServices::Highlights() { return Checked(highlights_, "highlight manager"); }
IBoardCues* MapServices::Cues() { return Checked(cues_, "audio controller"); }
IRunningGame* MapServices::Game() { return Checked(game_, "running game"); }
IMapSaves* MapServices::Saves() { return Checked(saves_, "save games service"); }

void MapServices::ResetMissingReports() { g_missing.Forget(); }

}  // namespace MOSK::VARN
