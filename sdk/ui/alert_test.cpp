/*
 * Checks the alert's life from creation to the action that follows its removal, then the styled
 * button, the toggle and the link label. The alert tests get their template from the interface
 * shell and advance the fade by ticking frames. Since a live alert is found and reused by the next
 * request, a test that wants a new one must first remove the old one. The tests for the small
 * behaviours build their objects by hand, and there the order of activation and setup matters.
 */
#include "sdk/ui/alert.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/canvas/canvas_testing.h"
#include "platform/engine/core/game_object.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/ui/interface_testing.h"
#include "sdk/ui/responsive_popup.h"

namespace KelvaneNet::UserInterface {
namespace {

class AlertTest : public ::testing::Test, public ostrel::canvas::testing::CanvasTestBase {
 protected:
  // Thirty frames of 0.05 s make 1.5 s, which is meant to outlast a fade. Settle(10) gives 0.5 s.
  void Settle(int frames = 30) {
    for (int i = 0; i < frames; ++i) Frame(0.05f);
  }
  // Provides the running application and the skin. Without them InstantiateAlertController would
  // have no template and return null.
  Testing::InterfaceShell shell_;
};

TEST_F(AlertTest, AnEmptyTitleOrMessageLeavesItsSectionOut) {
  struct Case {
    const char* title;
    const char* message;
    bool header, content;
  };
  for (const Case c : {Case{"", "Body", false, true}, Case{"Title", "", true, false}, Case{"Title", "Body", true, true}}) {
    SCOPED_TRACE(std::string(c.title) + "/" + c.message);
    AlertController* alert = AlertController::InstantiateAlertController(c.title, c.message);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->_ui.header->gameObject()->activeSelf(), c.header);
    EXPECT_EQ(alert->_ui.content->gameObject()->activeSelf(), c.content);
    if (c.header) {
      EXPECT_EQ(alert->TitleLabel()->text(), c.title);
    }
    // No button shows until an action claims it, whatever the texts are.
    for (const auto& b : alert->_ui.buttons) EXPECT_FALSE(b->gameObject()->activeSelf());
    // Destroyed at once, so that the next case gets a new alert and not this one reused with a
    // warning.
    ostrel::Object::DestroyImmediate(alert->gameObject());
  }
}

TEST_F(AlertTest, TwoActionsFillTheRowAndAThirdThrowsChangingNothing) {
  AlertController* alert = AlertController::InstantiateAlertController("T", "M");
  alert->AddAction("Keep", ButtonStyle::Cancel);
  alert->AddAction("Delete", ButtonStyle::Destructive);
  // The third action would have index 2, equal to the limit. The checks that follow prove that the
  // first two kept their titles, buttons and labels.
  EXPECT_THROW(alert->AddAction("More", ButtonStyle::Default), std::out_of_range);
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[1].title, "Delete");
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_TRUE(alert->_ui.buttons[i]->gameObject()->activeSelf());
    EXPECT_EQ(alert->_ui.buttons[i]->GetComponentInChildren<ostrel::canvas::RichTextLabel>()->text(),
              i == 0 ? "Keep" : "Delete");
  }
  EXPECT_EQ(alert->_ui.buttons[1]->GetComponent<AlertControllerButton>()->Style(), ButtonStyle::Destructive);
}

TEST_F(AlertTest, AClickDisablesTheButtonAndTheActionRunsOnceAfterTheAlertIsGone) {
  AlertController* alert = AlertController::InstantiateAlertController("T", "M");
  ostrel::Ref<AlertController> ref(alert);
  // The first action adds 1 and the second 10, so the total tells which ran: 1 for the first
  // alone, 11 for both.
  int ran = 0;
  bool goneWhenRun = false;
  alert->AddAction("Ok", ButtonStyle::Default, [&] {
    ++ran;
    // The action is called from the alert's own OnDestroy, where a search may still find the
    // component. An alert marked as dismissing therefore counts as gone too.
    goneWhenRun = ostrel::FindObjectOfType<AlertController>() == nullptr || !ref || ref->dismissing();
  });
  alert->AddAction("Cancel", ButtonStyle::Cancel, [&] { ran += 10; });
  Settle(10);
  alert->_ui.buttons[0]->onClick.Invoke();
  EXPECT_FALSE(alert->_ui.buttons[0]->interactable());
  alert->_ui.buttons[1]->onClick.Invoke();  // during the fade: ignored
  // Still zero, because the action waits for the fade and the destruction, not for the click.
  EXPECT_EQ(ran, 0);
  Settle();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(goneWhenRun);
  EXPECT_FALSE(ref);
}

TEST_F(AlertTest, ASecondRequestReusesTheFirstAlertWithAWarning) {
  // Must exist before the second request, whose warning it is to record.
  Foundation::Testing::LogRecorder log;
  AlertController* first = AlertController::InstantiateAlertController("A", "first");
  first->AddAction("Ok", ButtonStyle::Default);
  AlertController* second = AlertController::InstantiateAlertController("B", "second");
  EXPECT_EQ(first, second);
  // Reuse drops the earlier actions, so the caller has to add its own to the same object.
  EXPECT_TRUE(second->actions().empty());
  EXPECT_EQ(second->MessageLabel()->text(), "second");
  EXPECT_TRUE(log.Contains("Try to InstantiateAlertController twice, previous alert will be lost"));
  AlertController::DismissAlertController();
  Settle();
  EXPECT_EQ(ostrel::FindObjectOfType<AlertController>(), nullptr);
}

TEST_F(AlertTest, StylesShowTheirSpritesAndMissingSetsFallBackToTheDefault) {
  ostrel::GameObject* go = ostrel::GameObject::Create("Styled");
  // Kept inactive while the sprites are assigned, because Awake fills empty sets from the default
  // one and must find that in place.
  go->SetActive(false);
  auto* image = go->AddComponent<ostrel::canvas::Image>();
  auto* button = go->AddComponent<ostrel::canvas::Button>();
  button->targetGraphic = image;
  auto* styled = go->AddComponent<AlertControllerButton>();
  auto texture = std::make_shared<ostrel::Texture2D>(2, 2);
  styled->defaultSprites.idle = ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, 2, 2));
  // A different rectangle of the same texture gives a second sprite object, which the comparisons
  // by pointer can tell apart. The cancel set is left empty on purpose, to take the fallback.
  styled->destructiveSprites.idle = ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, 1, 1));
  go->SetActive(true);
  styled->SetStyle(ButtonStyle::Cancel);
  EXPECT_EQ(image->sprite(), styled->defaultSprites.idle);
  styled->SetStyle(ButtonStyle::Destructive);
  EXPECT_EQ(image->sprite(), styled->destructiveSprites.idle);
}

TEST_F(AlertTest, AToggleButtonShowsOneLayer) {
  ostrel::GameObject* go = ostrel::GameObject::Create("Toggle");
  go->AddComponent<ostrel::canvas::Image>();
  auto* button = go->AddComponent<ostrel::canvas::Button>();
  // Inactive until both layers are assigned, so that the first OnEnable can already bring them
  // into line with the off state.
  go->SetActive(false);
  auto* toggle = go->AddComponent<ToggleButton>();
  toggle->_ui.onLayer = ostrel::GameObject::Create("On");
  toggle->_ui.offLayer = ostrel::GameObject::Create("Off");
  go->SetActive(true);
  EXPECT_FALSE(toggle->_ui.onLayer->activeSelf());
  EXPECT_TRUE(toggle->_ui.offLayer->activeSelf());
  button->onClick.Invoke();
  EXPECT_TRUE(toggle->IsOn());
  EXPECT_TRUE(toggle->_ui.onLayer->activeSelf());
  EXPECT_FALSE(toggle->_ui.offLayer->activeSelf());
}

TEST_F(AlertTest, AHyperlinkClickReportsTheLinkUnderThePointerOnly) {
  ostrel::canvas::Canvas* canvas = MakeCanvas("Links");
  ostrel::canvas::RectTransform* rect =
      ostrel::canvas::testing::AddRect(canvas->gameObject(), "Label", ostrel::Vector2(600, 60));
  auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  label->SetFontSize(30);
  label->SetText("<link=\"terms\">Terms</link> and more words here");
  // Added after the label, since Awake looks the text component up on the same object.
  auto* link = rect->gameObject()->AddComponent<RichTextHyperlink>();
  std::vector<std::string> clicked;
  link->OnHyperlinkClicked.Add([&](std::string id) { clicked.push_back(id); });
  Frame();
  // The line and run positions read below come from the text layout, so it is brought up to date
  // first.
  label->ForceMeshUpdate();
  const auto& line = label->lines().at(0);
  const auto corners = rect->GetWorldCorners();  // bottom-left, top-left, ...
  const float top = corners[1].y;
  // Line offsets grow downwards from the top edge while world y grows upwards, hence the
  // subtraction. Half a line height more reaches the middle of the line.
  const float y = top - line.y - label->lineHeight() / 2;
  const float linkX = corners[0].x + line.runs.at(0).x + line.runs.at(0).width / 2;
  Click(ostrel::Vector2(linkX, y));
  // Five units inside the right edge, so the click still lands on the label but not on the link.
  // Only the first click may therefore be reported.
  Click(ostrel::Vector2(corners[2].x - 5, y));  // the plain words at the end
  EXPECT_EQ(clicked, std::vector<std::string>{"terms"});
}

}  // namespace
}  // namespace KelvaneNet::UserInterface
