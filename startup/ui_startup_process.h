#pragma once
// The loading screen of the first scene: status and progress labels and the
// two start-up popups (no connection: Retry and Quit; additional download:
// Proceed and Quit).

#include <string>

#include "foundation/singleton_behaviour.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"

namespace ostrel::ui {
class UILabel;
class UIButton;
}  // namespace ostrel::ui

class UIStartupProcess : public MOSK::Common::SingletonBehaviour<UIStartupProcess> {
 public:
  ostrel::ui::UILabel* LoadingStatusText = nullptr;
  ostrel::ui::UILabel* LoadingPercentageText = nullptr;
  ostrel::GameObject* NoInternetPopup = nullptr;
  ostrel::GameObject* NoInternetRetryAndQuitButtonGroup = nullptr;
  ostrel::GameObject* NoInternetRetryOnlyButtonGroup = nullptr;
  ostrel::GameObject* AdditionalDownloadPopup = nullptr;
  ostrel::GameObject* AdditionalDownloadProceedAndQuitButtonGroup = nullptr;
  ostrel::GameObject* AdditionalDownloadProceedOnlyButtonGroup = nullptr;
  // Its authored text holds "{0}" for the size in megabytes.
  ostrel::ui::UILabel* AdditionalDownloadText = nullptr;

  // Builds the screen with its widgets under a new object of the scene.
  static UIStartupProcess* Create(ostrel::Scene* scene = nullptr);

  void Start() override;

  void UpdateLoadingStatusText(const std::string& newStatusText);
  // "{0} MB/{1} MB ({2}%)", each rounded half to even; 0% for a zero total.
  void UpdateLoadingPercentageText(double completedAmnt, double totalAmnt);
  static std::string FormatPercentage(double completedAmnt, double totalAmnt);
  void ShowNoConnectionFailPopup();
  // Shows the popup with the authored text formatted with the size, and
  // waits until the user proceeds.
  ostrel::Routine ShowAdditionalDownloadPopup(std::string downloadSize);

  void NoInternetRetryClicked();
  void AdditionalDownloadProceedClicked();
  void PopupQuitClicked();

  bool downloadAccepted() const { return _downloadAccepted; }

 private:
  bool _downloadAccepted = false;
  std::string _authoredDownloadText;
};
