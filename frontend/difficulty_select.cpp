/*
 * Runs the wizard page on which the player picks one of three campaign difficulties. A click goes
 * through Clicked, which keeps at most one toggle selected by clearing the old choice before
 * Select applies the new one, and then updates the continue button. CoroutineShow and
 * CoroutineHide bring the page in and out with sliders, fades and sound while holding input,
 * whereas Hide drops it at once. The routines keep a Ref to their object and check it after
 * waiting, since the object may be destroyed while they are suspended.
 */
#include "foundation/mosktools.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/wizard_pages.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKTools;
using MOSK::Common::WidgetExtensions;
using ostrel::ui::Localization;

namespace {

struct DifficultyText {
  const char* label;
  const char* description;
};

// A value other than Hard or Adventure gets the Normal texts, matching the default branch in
// Select.
DifficultyText TextOf(GameDifficulty d) {
  switch (d) {
    case GameDifficulty::Hard:
      return {"UI_DIFFICULTY_HARD", "UI_DIFFICULTY_HARD_DESC"};
    case GameDifficulty::Adventure:
      return {"UI_DIFFICULTY_ADVENTURE", "UI_DIFFICULTY_ADVENTURE_DESC"};
    default:
      return {"UI_DIFFICULTY_NORMAL", "UI_DIFFICULTY_NORMAL_DESC"};
  }
}

constexpr const char* kGeneralDescription = "UI_DIFFICULTY_DESCRIPTION";

}  // namespace

// Plays the toggle towards its current Value, so the caller must set Value first. The effects are
// switched on for both directions, because a deselected toggle still has to show them shrinking,
// and stay on afterwards only if the toggle is selected.
ostrel::Routine DifficultyToggle::CoroutineSelectAnimation() {
  ostrel::Ref<DifficultyToggle> self(this);
  IsAnimating = true;
  if (EffectsParent) EffectsParent->SetActive(true);
  if (ScaleButton) ScaleButton->Play(Value);
  if (ScaleEffects) {
    ostrel::Routine r = MOSKTools::CoroutinePlay(ScaleEffects.get(), Value);
    co_await std::move(r);
  } else {
    // Without a scale tween the routine still takes one frame, so IsAnimating never rises and
    // falls within the same call.
    co_await ostrel::NextFrame{};
  }
  if (!self) co_return;
  if (EffectsParent) EffectsParent->SetActive(Value);
  IsAnimating = false;
}

bool CampaignDifficultySelection::AnySelected() const {
  for (const auto* t : {NormalDiff.get(), HardDiff.get(), AdventureDiff.get()})
    if (t != nullptr && t->Value) return true;
  return false;
}

void CampaignDifficultySelection::UpdateContinueButtonState() { SetContinueEnabled(AnySelected()); }

// Clicking the selected toggle clears it, which leaves no difficulty chosen and the continue
// button disabled. Clicks on a toggle that is still animating are dropped, so its routine is not
// started twice.
void CampaignDifficultySelection::Clicked(DifficultyToggle* toggle) {
  if (toggle == nullptr || toggle->IsAnimating) return;
  if (toggle->Value) {
    UnselectDifficulty(toggle, true);
  } else {
    for (DifficultyToggle* other : {NormalDiff.get(), HardDiff.get(), AdventureDiff.get()}) {
      if (other == nullptr || other == toggle || !other->Value) continue;
      UnselectDifficulty(other, false);
      // One match is enough, since at most one toggle is selected at a time.
      break;
    }
    const GameDifficulty d = toggle == HardDiff.get()        ? GameDifficulty::Hard
                             : toggle == AdventureDiff.get() ? GameDifficulty::Adventure
                                                             : GameDifficulty::Normal;
    Select(toggle, d);
  }
  UpdateContinueButtonState();
}

// Value is set before UpdateToggle, which reads it for the label's visibility and the animation's
// direction.
void CampaignDifficultySelection::Select(DifficultyToggle* toggle, GameDifficulty difficulty) {
  SelectedDifficulty = difficulty;
  toggle->Value = true;
  const DifficultyText text = TextOf(difficulty);
  if (LabelDifficulty) LabelDifficulty->SetText(Localization::Get(text.label));
  if (LabelDescription) LabelDescription->SetText(Localization::Get(text.description));
  UpdateToggle(toggle);
  auto* audio = FrontEndAudio();
  switch (difficulty) {
    case GameDifficulty::Hard:
      VARN_AudioExtension::PlayDifficultyHardSelect(audio);
      // Only Hard starts the fire loop, but UnselectDifficulty fades it out whichever toggle is
      // cleared.
      VARN_AudioExtension::PlayFireLoop(audio);
      break;
    case GameDifficulty::Adventure:
      VARN_AudioExtension::PlayDifficultyAdventureSelect(audio);
      break;
    default:
      VARN_AudioExtension::PlayDifficultyNormalSelect(audio);
  }
}

// Hides the difficulty label and restores the general description. When switching it must
// therefore run before Select, or it would wipe the new choice's texts. The switch passes
// playSound as false, since the new choice has its own cue.
void CampaignDifficultySelection::UnselectDifficulty(DifficultyToggle* toggle, bool playSound) {
  if (toggle == nullptr) return;
  toggle->Value = false;
  if (LabelDifficulty) LabelDifficulty->gameObject()->SetActive(false);
  if (LabelDescription) LabelDescription->SetText(Localization::Get(kGeneralDescription));
  // An inactive object cannot run the animation, so in that case just the value and texts change.
  if (toggle->gameObject()->activeInHierarchy()) toggle->StartCoroutine(toggle->CoroutineSelectAnimation());
  VARN_AudioExtension::FadeOutFireLoop(FrontEndAudio());
  if (playSound) VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
}

void CampaignDifficultySelection::UpdateToggle(DifficultyToggle* toggle) {
  if (LabelDifficulty) LabelDifficulty->gameObject()->SetActive(toggle->Value);
  if (toggle->gameObject()->activeInHierarchy()) toggle->StartCoroutine(toggle->CoroutineSelectAnimation());
  StartCoroutine(CoroutinePreventClick());
}

// The hold lives in the routine's frame, so input comes back when the wait ends or the routine is
// stopped.
ostrel::Routine CampaignDifficultySelection::CoroutinePreventClick() {
  // A hold of its own: it never lowers a blocker another routine raised.
  InputHold hold = ScenarioServices::HoldInput();
  co_await ostrel::WaitForSeconds(kClickBlockTime);
}

ostrel::Routine CampaignDifficultySelection::CoroutineKnockingAnimation(SlidingElement* slider, float delay) {
  ostrel::Ref<SlidingElement> s(slider);
  if (!s) co_return;
  // Drops in from above, then knocks twice against its place.
  s->gameObject()->SetActive(true);
  const ostrel::Vector3 place = s->Place();
  s->transform()->SetLocalPosition(place + ostrel::Vector3(0, 720, 0));
  if (delay > 0.0f) co_await ostrel::WaitForSeconds(delay);
  if (!s) co_return;
  {
    // The distance is measured from where the element stands now, normally 720 units down, so a
    // leftover offset is corrected rather than carried along.
    ostrel::Routine r = s->SlideElement(place - s->transform()->localPosition(), 0.3f, false, true);
    co_await std::move(r);
  }
  // Two knocks, first 18 units up and back, then 6, each leg taking 0.07 s.
  for (float lift : {18.0f, 6.0f}) {
    if (!s) co_return;
    ostrel::Routine up = s->SlideElement(ostrel::Vector3(0, lift, 0), 0.07f, true, false);
    co_await std::move(up);
    if (!s) co_return;
    ostrel::Routine down = s->SlideElement(place - s->transform()->localPosition(), 0.07f, false, true);
    co_await std::move(down);
  }
  // Removes whatever small error the slides have added up.
  if (s) s->ResetToPlace();
}

// The immediate way out: running show or hide routines are stopped first, so they cannot resume
// and change the page after it is closed.
void CampaignDifficultySelection::Hide() {
  StopAllCoroutines();
  for (DifficultyToggle* t : {NormalDiff.get(), HardDiff.get(), AdventureDiff.get()})
    if (t != nullptr && t->Value) UnselectDifficulty(t, false);
  gameObject()->SetActive(false);
}

ostrel::Routine CampaignDifficultySelection::CoroutineShow() {
  ostrel::Ref<CampaignDifficultySelection> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  gameObject()->SetActive(true);
  for (DifficultyToggle* t : {NormalDiff.get(), HardDiff.get(), AdventureDiff.get()})
    if (t != nullptr) t->gameObject()->SetActive(false);
  if (LabelDifficulty) LabelDifficulty->gameObject()->SetActive(false);
  if (LabelDescription) LabelDescription->gameObject()->SetActive(false);
  if (SpriteTitle) SpriteTitle->gameObject()->SetActive(false);
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  if (ButtonBack) ButtonBack->gameObject()->SetActive(false);
  if (ButtonContinue) ButtonContinue->gameObject()->SetActive(false);
  UpdateContinueButtonState();
  VARN_AudioExtension::PlayDifficultySlide(FrontEndAudio(), true);
  // Normal and Adventure drop in unattended. Hard starts 0.1 s later with the same motion and is
  // awaited, so its end also marks the end of the other two.
  for (DifficultyToggle* t : {NormalDiff.get(), AdventureDiff.get()})
    if (t != nullptr && t->Slider) StartCoroutine(CoroutineKnockingAnimation(t->Slider.get(), 0.0f));
  if (HardDiff && HardDiff->Slider) {
    ostrel::Routine r = CoroutineKnockingAnimation(HardDiff->Slider.get(), 0.1f);
    co_await std::move(r);
  }
  if (!self) co_return;
  {
    ostrel::Routine r = SlideIn();
    co_await std::move(r);
  }
  if (!self) co_return;
  if (LabelDescription) {
    LabelDescription->SetText(Localization::Get(kGeneralDescription));
    LabelDescription->gameObject()->SetActive(true);
    ostrel::Routine r = WidgetExtensions::FadeIn(LabelDescription.get(), kFadeTime);
    co_await std::move(r);
  }
}

ostrel::Routine CampaignDifficultySelection::CoroutineHide() {
  ostrel::Ref<CampaignDifficultySelection> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  {
    ostrel::Routine r = SlideOut();
    co_await std::move(r);
  }
  if (!self) co_return;
  VARN_AudioExtension::PlayDifficultySlide(FrontEndAudio(), false);
  for (ostrel::ui::UILabel* l : {LabelDifficulty.get(), LabelDescription.get()})
    if (l != nullptr && l->gameObject()->activeSelf()) StartCoroutine(WidgetExtensions::FadeOut(l, kFadeTime, false));
  if (NormalDiff && NormalDiff->Slider) StartCoroutine(NormalDiff->Slider->CoroutineSlideOut(true, true));
  if (AdventureDiff && AdventureDiff->Slider) StartCoroutine(AdventureDiff->Slider->CoroutineSlideOutTop());
  // The slide of Hard is the one awaited, while the fades and the other two sliders run beside it.
  if (HardDiff && HardDiff->Slider) {
    ostrel::Routine r = HardDiff->Slider->CoroutineSlideOut(false, true);
    co_await std::move(r);
  }
  if (!self) co_return;
  // The choice is cleared after the slide, so the toggles leave the screen still showing it.
  for (DifficultyToggle* t : {NormalDiff.get(), HardDiff.get(), AdventureDiff.get()})
    if (t != nullptr && t->Value) UnselectDifficulty(t, false);
  co_await ostrel::WaitForSeconds(kHideSettleTime);
  if (!self) co_return;
  // The fades lowered the labels' alpha. UpdateToggle shows the difficulty label without a fade,
  // so it would stay invisible next time if this were not restored.
  if (LabelDifficulty) LabelDifficulty->SetAlpha(1.0f);
  if (LabelDescription) LabelDescription->SetAlpha(1.0f);
  gameObject()->SetActive(false);
}

}  // namespace MOSK::VARN
