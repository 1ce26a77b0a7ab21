/*
 * Looks a key up in the localization tables and writes the result to the label on the same object.
 * While enabled it listens for localization changes; that listener and OnEnable wait until the
 * component has started, but SetKey does not.
 */
#include "platform/widgets/ui_localize.h"

#include "platform/engine/core/game_object.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"

namespace ostrel::ui {

std::string UILocalize::value() const {
  if (UILabel* label = GetComponent<UILabel>()) return label->text();
  return {};
}

void UILocalize::SetValue(const std::string& text) {
  if (UILabel* label = GetComponent<UILabel>()) label->SetText(text);
}

void UILocalize::SetKey(std::string newKey) {
  key = std::move(newKey);
  OnLocalize();
}

void UILocalize::OnLocalize() {
  // The label's text is kept as the key now, because the lookup below overwrites it.
  if (key.empty()) key = value();
  if (!key.empty()) SetValue(Localization::Get(key));
}

void UILocalize::OnEnable() {
  // The listener checks this Ref on each call and does nothing once it gives null.
  Ref<UILocalize> self(this);
  listener_ = Localization::onLocalize().Add([self]() {
    if (UILocalize* l = self.get())
      if (l->started_) l->OnLocalize();
  });
  if (started_) OnLocalize();
}

void UILocalize::OnDisable() {
  if (listener_ != 0) Localization::onLocalize().Remove(listener_);
  listener_ = 0;
}

void UILocalize::Start() {
  started_ = true;
  OnLocalize();
}

}  // namespace ostrel::ui
