/*
 * Turns message keys into label text and a button press into one answer: both dialogs go through
 * ShowLocalizedKey, and the two buttons differ only in the bool they pass.
 */
#include "foundation/widgets/tweened_dialogs.h"

#include "foundation/widgets/interface_services.h"

namespace MOSK::Common {

void ShowLocalizedKey(ostrel::ui::UILocalize* label, const std::string& key) {
  if (label == nullptr) return;
  if (auto* packet = dynamic_cast<ILocalizedLabel*>(label))
    packet->UpdateLocalization(key);
  else
    label->SetKey(key);
}

void UICancelConfirmDialog::SetMessage(const std::string& key) { ShowLocalizedKey(LabelMessage.get(), key); }

void UICancelConfirmDialog::OnConfirmButtonClicked() {
  // An unset callback is skipped, since calling an empty std::function throws; the dialog still
  // hides.
  if (CancelConfirmDecision) CancelConfirmDecision(true);
  Hide(true);
}

void UICancelConfirmDialog::OnCancelButtonClicked() {
  if (CancelConfirmDecision) CancelConfirmDecision(false);
  Hide(true);
}

void UIErrorDialog::SetErrorMessage(const std::string& key) { ShowLocalizedKey(LabelErrorMessage.get(), key); }

}  // namespace MOSK::Common
