#pragma once
// The two small dialogs on the show/hide base: a question answered through
// one callback, and an error message.

#include <functional>
#include <string>

#include "foundation/widgets/ui_tween_show_hide.h"
#include "platform/widgets/ui_localize.h"

namespace MOSK::Common {

class UICancelConfirmDialog : public UITweenShowHide {
 public:
  using CancelConfirmDecisionDelegate = std::function<void(bool confirm)>;

  // The one answer callback; the caller assigns it before showing.
  CancelConfirmDecisionDelegate CancelConfirmDecision;
  ostrel::Ref<ostrel::ui::UILocalize> LabelMessage;

  // Shows the localized text of the key (nothing without a label).
  void SetMessage(const std::string& key);
  // The callback runs first (true / false), then the dialog hides.
  void OnConfirmButtonClicked();
  void OnCancelButtonClicked();
};

class UIErrorDialog : public UITweenShowHide {
 public:
  ostrel::Ref<ostrel::ui::UILocalize> LabelErrorMessage;
  void SetErrorMessage(const std::string& key);
};

// Shows a key on a localizing label: through the packet label when it is
// one, else as the label's key.
void ShowLocalizedKey(ostrel::ui::UILocalize* label, const std::string& key);

}  // namespace MOSK::Common
