#include "map/services.h"

#include <atomic>

#include "platform/engine/debug.h"

namespace MOSK::VARN {
namespace {

std::atomic<bool> g_reported[5];

template <class T>
T* Checked(T* service, int slot, const char* name) {
  if (service == nullptr && !g_reported[slot].exchange(true))
    ostrel::Debug::LogWarning(std::string("Map services: no ") + name + " is registered");
  return service;
}

}  // namespace

IGameHud* MapServices::Hud() { return Checked(hud_, 0, "heads-up display"); }
IHighlightServices* MapServices::Highlights() { return Checked(highlights_, 1, "highlight manager"); }
IBoardCues* MapServices::Cues() { return Checked(cues_, 2, "audio controller"); }
IRunningGame* MapServices::Game() { return Checked(game_, 3, "running game"); }
IMapSaves* MapServices::Saves() { return Checked(saves_, 4, "save games service"); }

void MapServices::ResetMissingReports() {
  for (auto& r : g_reported) r = false;
}

}  // namespace MOSK::VARN
