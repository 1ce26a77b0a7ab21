#pragma once
// What the graph actions use of the interface that is built after them:
// tutorial arrows, the sound cues they ask for by name, and the selectable
// state of a location highlight. Providers register here while they live.
// Without one, one warning is logged per service and the caller goes on:
// no arrow, no sound, a highlight that cannot be tapped.
//
// NeutralPopup() answers every question at once the way a missing popup
// should: a message counts as read, a question as cancelled, a challenge as
// accepted unchanged, a hero or highlight pick as skipped.

#include <string>

#include "foundation/widgets/interface_services.h"
#include "scenario/services.h"

namespace ostrel {
class GameObject;
}

namespace MOSK::VARN::Actions {

// Direction a tutorial arrow points in (stored as these numbers).
enum class ArrowDirection : int { N = 0, NE = 1, E = 2, SE = 3, S = 4, SW = 5, W = 6, NW = 7 };

class ITutorialArrows {
 public:
  virtual ~ITutorialArrows() = default;
  // An arrow at the element; `reset` removes the arrows already shown first.
  virtual void ShowArrow(MOSK::Common::UI_Element element, ArrowDirection direction, bool reset,
                         const ostrel::Color& colour) = 0;
  virtual void ClearAll() = 0;
};

class IActionAudio {
 public:
  virtual ~IActionAudio() = default;
  virtual void PlayFx(const std::string& group, float delay, float volume) = 0;
  // The looping cue of selectable board highlights.
  virtual void PlayReticleSound() = 0;
  virtual void StopReticleSound() = 0;
};

class IHighlightSelection {
 public:
  virtual ~IHighlightSelection() = default;
  // A location highlight that taps can hit, or not.
  virtual void SetSelectable(ostrel::GameObject* highlight, bool selectable) = 0;
};

class ActionServices {
 public:
  static void SetTutorialArrows(ITutorialArrows* arrows) { arrows_ = arrows; }
  static void SetAudio(IActionAudio* audio) { audio_ = audio; }
  static void SetHighlightSelection(IHighlightSelection* selection) { selection_ = selection; }
  static ITutorialArrows* TutorialArrowsIfAny() { return arrows_; }
  static IActionAudio* AudioIfAny() { return audio_; }
  static IHighlightSelection* HighlightSelectionIfAny() { return selection_; }

  // The registered entry, or null after one warning per service.
  static ITutorialArrows* TutorialArrows();
  static IActionAudio* Audio();
  static IHighlightSelection* HighlightSelection();
  static void ResetWarnings();

  // A popup that answers at once (see above); one warning when first used.
  static IMessagePopup* NeutralPopup();

 private:
  static inline ITutorialArrows* arrows_ = nullptr;
  static inline IActionAudio* audio_ = nullptr;
  static inline IHighlightSelection* selection_ = nullptr;
};

}  // namespace MOSK::VARN::Actions
