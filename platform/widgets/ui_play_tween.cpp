/*
 * Starts the tweens of one group on a target and reports when the last of them ends. An event
 * handler whose trigger matches calls Play, which counts the tweens in active_ and hooks a
 * callback on each. The callbacks count down in TweenFinished, which runs the delegates, messages
 * the receiver and may switch the target off.
 */
#include "platform/widgets/ui_play_tween.h"

#include "platform/engine/core/game_object.h"

namespace ostrel::ui {

namespace {
Ref<UIPlayTween> g_current;
}

UIPlayTween* UIPlayTween::current() { return g_current.get(); }

void UIPlayTween::Play(bool forward) {
  GameObject* go = tweenTarget ? tweenTarget.get() : gameObject();
  if (!go->activeInHierarchy()) {
    if (ifDisabledOnPlay != EnableCondition::EnableThenPlay) return;
    // Being active in the hierarchy needs every ancestor active, so the whole chain is switched
    // on.
    for (Transform* t = go->transform(); t != nullptr; t = t->parent()) t->gameObject()->SetActive(true);
  }
  const bool dir = playDirection == UITweener::Direction::Reverse ? !forward : forward;
  std::vector<UITweener*> tweens =
      includeChildren ? go->GetComponentsInChildren<UITweener>(true) : go->GetComponents<UITweener>();
  active_ = 0;
  // A callback left from an earlier Play carries the old id and is ignored, so it cannot lower the
  // new count.
  const int playId = ++play_id_;
  Ref<UIPlayTween> self(this);
  for (UITweener* tw : tweens) {
    if (tw->tweenGroup != tweenGroup) continue;
    ++active_;
    tw->AddOnFinished(
        [self, playId]() {
          if (UIPlayTween* p = self.get())
            if (p->play_id_ == playId) p->TweenFinished();
        },
        true);
    if (playDirection == UITweener::Direction::Toggle) {
      tw->Toggle();
    } else {
      if (resetOnPlay || (resetIfDisabled && !tw->enabled())) {
        tw->Play(dir);
        tw->ResetToBeginning();
      }
      tw->Play(dir);
    }
  }
}

void UIPlayTween::TweenFinished() {
  if (--active_ > 0 || g_current) return;
  // Read before the delegates run, as they may start or end other tweens.
  UITweener* finished = UITweener::current();
  Ref<UIPlayTween> previous = g_current;
  g_current = this;
  EventDelegate::Execute(onFinished);
  if (GameObject* receiver = eventReceiver.get())
    if (!callWhenFinished.empty()) receiver->SendMessage(callWhenFinished, this);
  g_current = previous;
  if (finished != nullptr && disableWhenFinished != DisableCondition::DoNotDisable) {
    // The numbers are compared directly, so DisableCondition and UITweener::Direction must keep
    // matching values.
    const int dir = static_cast<int>(finished->direction());
    if (dir == static_cast<int>(disableWhenFinished)) {
      GameObject* go = tweenTarget ? tweenTarget.get() : gameObject();
      go->SetActive(false);
    }
  }
}

void UIPlayTween::OnClick() {
  if (enabled() && trigger == Trigger::OnClick) Play(true);
}

void UIPlayTween::OnDoubleClick() {
  if (enabled() && trigger == Trigger::OnDoubleClick) Play(true);
}

// isOver is passed on as the direction, so OnHoverFalse asks for a reverse play.
void UIPlayTween::OnHover(bool isOver) {
  if (!enabled()) return;
  if (trigger == Trigger::OnHover || (trigger == Trigger::OnHoverTrue && isOver) ||
      (trigger == Trigger::OnHoverFalse && !isOver))
    Play(isOver);
}

void UIPlayTween::OnPress(bool isPressed) {
  if (!enabled()) return;
  if (trigger == Trigger::OnPress || (trigger == Trigger::OnPressTrue && isPressed) ||
      (trigger == Trigger::OnPressFalse && !isPressed))
    Play(isPressed);
}

// Unlike hover and press, this asks for a forward play even on deselection.
void UIPlayTween::OnSelect(bool selected) {
  if (!enabled()) return;
  if (trigger == Trigger::OnSelect || (trigger == Trigger::OnSelectTrue && selected) ||
      (trigger == Trigger::OnSelectFalse && !selected))
    Play(true);
}

}  // namespace ostrel::ui
