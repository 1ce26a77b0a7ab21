#pragma once
// The loading screen of the first scene: status and progress labels, the
// two start-up popups (no connection: Retry and Quit; additional download:
// Proceed and Quit) and a notice naming why some content is missing when the
// start goes on without it. Its own widget tree (UI root, panel and event
// camera) so that a window draws it and clicks reach its buttons.

#include <string>

#include "foundation/singleton_behaviour.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "startup/startup_problem.h"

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
  // The no-connection popup's message: the cause of the stop.
  ostrel::ui::UILabel* NoInternetText = nullptr;
  // Shown while the start goes on without some bundles; OK hides it.
  ostrel::GameObject* ProblemNotice = nullptr;
  ostrel::ui::UILabel* ProblemNoticeText = nullptr;

  // Builds the screen with its widgets under a new object of the scene.
  static UIStartupProcess* Create(ostrel::Scene* scene = nullptr);

  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

  void UpdateLoadingStatusText(const std::string& newStatusText);
  // "{0} MB/{1} MB ({2}%)", each rounded half to even; 0% for a zero total.
  void UpdateLoadingPercentageText(double completedAmnt, double totalAmnt);
  static std::string FormatPercentage(double completedAmnt, double totalAmnt);
  // The message names the cause (offline when none is given).
  void ShowNoConnectionFailPopup(MOSK::VARN::StartupProblem problem = MOSK::VARN::StartupProblem::Offline);
  // Names the most serious cause shown so far; the start does not wait for it.
  void ShowProblemNotice(MOSK::VARN::StartupProblem problem);
  MOSK::VARN::StartupProblem noticeProblem() const { return _noticeProblem; }
  // Shows the popup with the authored text formatted with the size, and
  // waits until the user proceeds.
  ostrel::Routine ShowAdditionalDownloadPopup(std::string downloadSize);

  void NoInternetRetryClicked();
  void AdditionalDownloadProceedClicked();
  void PopupQuitClicked();
  void ProblemNoticeOkClicked();

  bool downloadAccepted() const { return _downloadAccepted; }

 private:
  void RefreshProblemTexts();
  bool _downloadAccepted = false;
  std::string _authoredDownloadText;
  MOSK::VARN::StartupProblem _stopProblem = MOSK::VARN::StartupProblem::Offline;
  MOSK::VARN::StartupProblem _noticeProblem = MOSK::VARN::StartupProblem::None;
  int _localizeListener = 0;
};
