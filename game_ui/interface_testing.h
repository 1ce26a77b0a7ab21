#pragma once
// Test support for the interface: a popup rig (a widget root with one
// message popup, the start-up object whose input delay the popups raise, and
// an audio controller over a recording audio manager) and ways to press the
// popup's controls as the toolkit does.

#include <memory>
#include <string>
#include <vector>

#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/interface_scene.h"
#include "scenario/services_testing.h"
#include "platform/engine/core/component.h"
#include "platform/engine/io/player_prefs_testing.h"

namespace ostrel {
class GameObject;
}

namespace MOSK::VARN {
class GameViewButton;
class MessagePopup;
class PersistentGameObject;
}  // namespace MOSK::VARN

namespace MOSK::VARN::testing {

class PopupRig {
 public:
  explicit PopupRig(const MessagePopupShape& shape = {});
  ~PopupRig();

  ostrel::GameObject* root = nullptr;
  MessagePopup* popup = nullptr;
  PersistentGameObject* persistent = nullptr;
  Common::AudioController* audio = nullptr;
  Common::testing::RecordingAudioManager sounds;

  // The popup's button at a path below the popup ("Buttons/ButtonConfirm").
  GameViewButton* Button(const std::string& path) const;
  // Presses it as a click on the toolkit button does; false when there is no such button.
  bool Press(const std::string& path) const;
  // Active in the scene.
  bool Shown(const std::string& path) const;
  // Sounds played since the last call.
  std::vector<std::string> TakeSounds();

 private:
  ostrel::testing::TemporaryPlayerPrefs prefs_;
};

}  // namespace MOSK::VARN::testing
