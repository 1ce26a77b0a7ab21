// The credits' scroll and the other-products panel headless.
#include <gtest/gtest.h>

#include "frontend/credits.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_scroll_view.h"

namespace MOSK::VARN {
namespace {

// Each test gets a newly built credits panel under its own UI root, already active and one frame
// old. The localization table, the opened addresses and the time scale are process-wide, so they
// are reset around each test instead of being left to the fixture's members.
class CreditsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ostrel::Application::ClearOpenedURLs();
    ostrel::ui::Localization::Reset();
    // The quotes let one CSV field span sixty lines. That makes the text tall enough for the
    // scroll range taken from its height to pass 500 units.
    std::string text = "KEY,English\nUI_CREDITS_TEXT,\"";
    for (int i = 0; i < 60; ++i) text += "Line " + std::to_string(i) + "\n";
    text += "\"\n";
    // The table must be loaded before BuildCredits, because the panel's scroll range depends on
    // the text's height.
    ostrel::ui::Localization::LoadCSV(text);
    root = ostrel::GameObject::Create("UI Root");
    root->AddComponent<ostrel::ui::UIRoot>();
    root->AddComponent<ostrel::ui::UIPanel>();
    credits = BuildCredits(root, [] {});
    credits->gameObject()->SetActive(true);
    links = credits->gameObject()->GetComponent<StoreLinks>();
    engine.Tick(0.02f);
  }
  void TearDown() override {
    // The scroll test leaves the scale at 0.5, which would slow the game time of later tests.
    ostrel::Time::SetTimeScale(1.0f);
    ostrel::ui::Localization::Reset();
    ostrel::Application::ClearOpenedURLs();
  }
  // Scrolling forward lowers this value while the clip panel's own y rises by the same amount, so
  // the tests subtract the later offset from the earlier one.
  float Offset() const { return credits->PanelClip->clipOffset().y; }
  ostrel::Engine engine;
  ostrel::GameObject* root = nullptr;
  Credits* credits = nullptr;
  StoreLinks* links = nullptr;
};

TEST_F(CreditsTest, TheScrollStepUsesUnscaledTime) {
  // A 0.05 s frame at 40 units per second moves 2 units at either scale. A step taken from scaled
  // time would move 1 unit at 0.5 and fail.
  for (float scale : {1.0f, 0.5f}) {
    ostrel::Time::SetTimeScale(scale);
    const float before = Offset();
    const float y = credits->PanelClip->transform()->localPosition().y;
    engine.Tick(0.05f);
    EXPECT_NEAR(before - Offset(), 0.05f * 40.0f, 1e-3) << scale;
    EXPECT_NEAR(credits->PanelClip->transform()->localPosition().y - y, 0.05f * 40.0f, 1e-3) << scale;
  }
}

TEST_F(CreditsTest, DraggingPausesTheScrollWhichResumesFromThere) {
  engine.TickFrames(5, 0.05f);
  credits->ScrollView->Press(true);
  credits->ScrollView->Drag(ostrel::Vector2(0, 30));
  credits->ScrollView->Drag(ostrel::Vector2(0, 30));
  ASSERT_TRUE(credits->ScrollView->isDragging());
  const float held = Offset();
  engine.TickFrames(10, 0.05f);
  EXPECT_NEAR(Offset(), held, 1e-3);
  credits->ScrollView->Press(false);
  // Leftover momentum or a spring would also move the clip, so both are stopped to leave the
  // automatic scroll as the source of the next step.
  credits->ScrollView->SetCurrentMomentum(ostrel::Vector3::zero);
  credits->ScrollView->DisableSpring();
  const float released = Offset();
  engine.Tick(0.05f);
  EXPECT_NEAR(released - Offset(), 2.0f, 0.5f);
  // The scroll continues from where the drag left it. A jump back to the start would put the
  // offset well above the held value.
  EXPECT_LT(Offset(), held + 0.5f);
}

TEST_F(CreditsTest, PastTheEndTheCreditsStartOver) {
  const float start = Offset();
  EXPECT_LT(credits->ScrollEnd, -500.0f);  // from the text's height
  // The end is pulled to 10 units below the start: four frames cover 8 units, and the sixth would
  // reach 12.
  credits->ScrollEnd = start - 10.0f;
  engine.TickFrames(4, 0.05f);  // 8 units: still inside
  EXPECT_NEAR(Offset(), start - 8.0f, 1e-3);
  engine.TickFrames(2, 0.05f);  // past the end: back to the top
  // The tolerance of 2.5 leaves room for one 2-unit step after the jump back to the top.
  EXPECT_NEAR(Offset(), start, 2.5f);
}

TEST_F(CreditsTest, TilesOpenTheInfoDialogAndItsPage) {
  ASSERT_EQ(links->Links.size(), 8u);
  ostrel::GameObject* tile = credits->transform()->Find("Store_3")->gameObject();
  tile->GetComponent<StoreItem>()->Clicked();
  EXPECT_EQ(links->_curID, 3);
  EXPECT_TRUE(links->MenuTween->gameObject()->activeSelf());
  engine.TickFrames(20, 0.05f);
  links->OnMoreInfoClicked();
  ASSERT_EQ(ostrel::Application::openedURLs().size(), 1u);
  EXPECT_EQ(ostrel::Application::openedURLs()[0], links->Find(3)->Url);
  // Neither a current id of 0 nor a product id of 9 may open a page, so the count stays at the one
  // address opened above.
  links->_curID = 0;
  links->OnMoreInfoClicked();
  links->OpenProduct(9);
  EXPECT_EQ(ostrel::Application::openedURLs().size(), 1u);
  links->OnButtonCloseClicked();
  // Closing plays the tween backwards, so the dialog is given a second of frames before it is
  // expected to be inactive.
  engine.TickFrames(20, 0.05f);
  EXPECT_FALSE(links->MenuTween->gameObject()->activeSelf());
}

TEST_F(CreditsTest, HidingWhileThePanelIsInactiveDeactivatesAtOnce) {
  links->Show(false);
  ASSERT_TRUE(links->MenuTween->gameObject()->activeSelf());
  credits->gameObject()->SetActive(false);
  // With its parent inactive the dialog gets no frames to play a tween, so Hide has to switch it
  // off directly. The check reads activeSelf, which the parent's state does not affect.
  links->Hide(true);
  EXPECT_FALSE(links->MenuTween->gameObject()->activeSelf());
}

TEST_F(CreditsTest, TheCaptionsFollowALanguageChange) {
  // French arrives after the panel was built, so the captions can match only if they refresh
  // themselves on the change.
  ostrel::ui::Localization::LoadCSV(std::string("KEY,French\nUI_CREDITS,Crédits\nUI_BACK,Retour\n"), true);
  ostrel::ui::Localization::SetLanguage("French");
  auto* title = credits->transform()->Find("Title")->Find("LabelTitle")->gameObject()->GetComponent<ostrel::ui::UILabel>();
  auto* back = credits->transform()->Find("ButtonBack")->Find("Label")->gameObject()->GetComponent<ostrel::ui::UILabel>();
  EXPECT_EQ(title->text(), "Crédits");
  EXPECT_EQ(back->text(), "Retour");
}

TEST(StoreLinksTest, EntriesOutsideTheRulesAreLeftOut) {
  ostrel::LogCapture log;
  auto entry = [](int id, const std::string& url, const std::string& name = "UI_STORE_1") {
    return "{\"Id\": " + std::to_string(id) + ", \"NameKey\": \"" + name + "\", \"Picture\": \"Banner01\", \"Url\": \"" +
           url + "\"}";
  };
  // Ten entries, of which ids 1 and 8 are kept. The others each break one rule: plain http, id 0,
  // id 9, a repeated id, an empty name key, a script address, an address without a host, and an id
  // given as a string. That accounts for the eight errors.
  const std::string list = "{\"fields\": {\"StoreLinks\": [" + entry(1, "https://a.example/1") + "," +
                           entry(2, "http://a.example/2") + "," + entry(0, "https://a.example/0") + "," +
                           entry(9, "https://a.example/9") + "," + entry(1, "https://a.example/again") + "," +
                           entry(4, "https://a.example/4", "") + "," + entry(5, "javascript:alert(1)") + "," +
                           entry(6, "https://") + "," + "{\"Id\": \"7\"}" + "," + entry(8, "https://a.example/8") +
                           "]}}";
  const std::vector<StoreLink> links = StoreLinks::ParseLinks(list);
  ASSERT_EQ(links.size(), 2u);
  EXPECT_EQ(links[0].Id, 1);
  EXPECT_EQ(links[0].Url, "https://a.example/1");
  EXPECT_EQ(links[1].Id, 8);
  EXPECT_EQ(log.Count(ostrel::LogType::Error), 8u);
  EXPECT_FALSE(log.Contains("http://a.example/2"));  // addresses are not logged
  // Empty, wrongly shaped or unparsable input gives an empty list.
  for (const char* bad : {"", "[]", "{\"StoreLinks\": 3}", "not json"})
    EXPECT_TRUE(StoreLinks::ParseLinks(bad).empty()) << bad;
}

}  // namespace
}  // namespace MOSK::VARN
