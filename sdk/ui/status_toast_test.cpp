/*
 * Shows a monitor with two components through the StatusToaster singleton, then changes it,
 * refreshes and dismisses. The test follows one toast from creation to removal, stepping frames by
 * hand so that the removal can finish.
 */
#include "sdk/ui/status_toast.h"

#include <gtest/gtest.h>

#include "online/infrastructure_status_monitor.h"
#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "sdk/ui/interface_testing.h"

namespace KelvaneNet::UserInterface {
namespace {

namespace N = Network;

class StatusToastTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  // The singleton outlives each test, so its toast has to be gone before the next one. Twenty
  // frames of 0.05 give the removal one second.
  void TearDown() override {
    ToasterController::DismissAllToasters();
    for (int i = 0; i < 20; ++i) Frame(0.05f);
  }
  Testing::InterfaceShell shell_;
};

// The monitor's digest in a toast at the top centre; a refresh rewrites the
// rows, and the toast's going is reported once.
TEST_F(StatusToastTest, TheViewShowsInAToastAtTheTopCentre) {
  N::InfrastructureStatusMonitor monitor;
  monitor.StatusIndicator = N::StatusIndicatorType::Major;
  monitor.StatusDescription = "Partial System Outage";
  // Two components for three built cells, and no incidents, so that hiding can be checked at both
  // levels.
  monitor.Components = {{"Accounts", "Sign-in", N::Component::StatusType::Operational},
                        {"Cloud saves", "Storage", N::Component::StatusType::MajorOutage}};
  int removed = 0;
  StatusToaster& toaster = StatusToaster::Instance();
  ASSERT_TRUE(toaster.ShowStatusToast(monitor, [&] { ++removed; }));
  Toaster* toast = toaster.CurrentToaster();
  ASSERT_NE(toast, nullptr);
  ASSERT_EQ(ToasterController::Instance()->ToastersAt(Anchor::TopCenter).size(), 1u);
  EXPECT_EQ(ToasterController::Instance()->ToastersAt(Anchor::TopCenter)[0].get(), toast);
  InfrastructureStatusController* view = toaster.CurrentView();
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->transform()->IsChildOf(toast->transform()));
  EXPECT_EQ(view->_statusDescription->text(), "Partial System Outage");
  EXPECT_EQ(view->_componentCells[1].statusLabel->text(), "Major Outage");
  EXPECT_EQ(view->_componentCells[1].statusLabel->color(), view->redColor);
  // The third cell has no component and is hidden, while an empty incident list hides its whole
  // section.
  EXPECT_FALSE(view->_componentCells[2].container->activeSelf());
  EXPECT_FALSE(view->_incidentContainer->activeSelf());

  monitor.Components[1].Status = N::Component::StatusType::Operational;
  toaster.RefreshStatusToast(monitor);
  EXPECT_EQ(view->_componentCells[1].statusLabel->text(), "Operational");

  toaster.DismissStatusToast();
  // The removal callback is counted only after these frames, as dismissal may take time.
  for (int i = 0; i < 20; ++i) Frame(0.05f);
  EXPECT_EQ(removed, 1);
  EXPECT_EQ(toaster.CurrentToaster(), nullptr);
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
