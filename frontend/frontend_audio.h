#pragma once
// The audio controller the front end's cues play through; null (no sound)
// while none exists.

#include "game_ui/audio_controller.h"

namespace MOSK::VARN {

inline MOSK::Common::AudioController* FrontEndAudio() {
  return MOSK::Common::AudioController::IsInitialized() ? MOSK::Common::AudioController::Instance() : nullptr;
}

}  // namespace MOSK::VARN
