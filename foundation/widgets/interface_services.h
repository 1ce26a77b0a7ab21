#pragma once
// What the foundation widgets use of the in-game interface, which is built
// later on top of them: the heads-up display's element gate and the sound
// cues. The heads-up display and the audio controller register themselves
// here when they initialise and clear the entry when they shut down; without
// an entry the widgets behave as if every element may be clicked and play no
// sound.

#include <string>

namespace MOSK::Common {

// The heads-up display's element identifiers (stored as these numbers).
enum class UI_Element : int {
  Invalid = 0,
  Objective = 1,
  PartyManagementButton = 2,
  OptionsButton = 3,
  ThreatEvent = 4,
  EndRoundButton = 5,
  EnemyBar = 6,
  ProvokeButton = 7,
  OpenCombatDialogButton = 8,
  XPBanner = 20,
  ItemsButton = 21,
  MapButton = 22,
};

// Implemented by the heads-up display root.
class IUIGameServices {
 public:
  virtual ~IUIGameServices() = default;
  // False while the display is locked or the element is gated off.
  virtual bool CanClickElement(UI_Element element) const = 0;
  // A click on an element's button that the gate let through.
  virtual void OnElementClicked(UI_Element element) { (void)element; }
};

// Implemented by the audio controller.
class IAudioCues {
 public:
  virtual ~IAudioCues() = default;
  // One named sound effect at full volume after the delay.
  virtual void PlayFx(const std::string& sound, float delay) = 0;
  // The close sound every tweened dialog plays when it hides ("UISlideOut").
  virtual void PlayDefaultWindowClose() = 0;
};

// A label that shows localization keys (the localization packet label).
class ILocalizedLabel {
 public:
  virtual ~ILocalizedLabel() = default;
  virtual void UpdateLocalization(const std::string& key) = 0;
};

class InGameInterface {
 public:
  static void SetUIGame(IUIGameServices* services) { ui_game_ = services; }
  static IUIGameServices* UIGame() { return ui_game_; }
  static void SetAudio(IAudioCues* audio) { audio_ = audio; }
  static IAudioCues* Audio() { return audio_; }

 private:
  static inline IUIGameServices* ui_game_ = nullptr;
  static inline IAudioCues* audio_ = nullptr;
};

}  // namespace MOSK::Common
