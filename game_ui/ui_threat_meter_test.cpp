/*
 * Tests the threat meter inside a built UI scene, advancing frames by hand so that fills and
 * tweens can be checked at known times. The first fixture finds the meter through UI_Game and
 * gives it a limit of 18, on which the expected positions and shares rest. The second adds a
 * running adventure with pending events, for the dialog. Together they cover the run of the shown
 * value, marker sharing and reuse, highlighting, logged errors, paging and refused clicks.
 */
#include "game_ui/ui_threat_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "content/ui_localization_packet.h"
#include "game_ui/interface_scene.h"
#include "scenario/threat_event.h"
#include "game_ui/ui_game.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "scenario/adventure.h"
#include "game_ui/message_popup.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"

namespace MOSK::VARN {
namespace {

// The meter pointer is borrowed from the UI scene, so a test that destroys the meter must not use
// it afterwards.
class ThreatMeterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LevelLoaderScenes::SetCurrent(Scene::Game);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    // The tick comes before the checks below, which need an initialised UI_Game with its meter in
    // place.
    game.engine.Tick(0.02f);
    ASSERT_TRUE(UI_Game::IsInitialized());
    meter = UI_Game::Instance()->ThreatMeterWidget.get();
    ASSERT_NE(meter, nullptr);
    ASSERT_EQ(UI_Game::Instance()->ThreatMeter(), meter);
    UI_Game::Instance()->ResetForScene(Scene::Game);
    // Set after the display's reset, so each test starts from this limit.
    meter->SetMaxThreat(18);
  }
  // The current scene is global state and would otherwise carry over into later tests.
  void TearDown() override { LevelLoaderScenes::SetCurrent(Scene::Titlescreen); }

  // A missing marker gives black, which equals neither marker colour, so the colour checks fail
  // instead of reading a null pointer.
  ostrel::Color32 ColorAt(int threshold) {
    const UIThreatMeter::ThreatMarker* m = meter->GetMarker(threshold);
    return m != nullptr ? ostrel::Color32(m->Widget->color()) : ostrel::Color32(0, 0, 0, 0);
  }
  // Alpha is left out of the comparison.
  static bool Same(const ostrel::Color32& a, const ostrel::Color32& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
  // Threat sounds played so far (the fixture's trace is taken as it is read).
  int Sounds() {
    const auto calls = game.Calls();
    // Reading the trace empties it, so the count is added to a running total; a plain count would
    // forget sounds seen by earlier calls.
    sounds_ += static_cast<int>(std::count(calls.begin(), calls.end(), "audio.fx ThreatIncrease 0.000000"));
    return sounds_;
  }
  int sounds_ = 0;

  ostrel::testing::TemporaryPlayerPrefs prefs;
  testing::GameSceneFixture game;
  UIThreatMeter* meter = nullptr;
};

// At 0.05 s a frame the value moves 0.75: seven frames take it from 3 to 8.25, past the marker at
// 6, and the eighth stops at 9.
TEST_F(ThreatMeterTest, RunsFifteenPointsASecondAndColoursTheMarkersItPasses) {
  meter->SetThreat(3, true);
  meter->AddMarker(6);
  EXPECT_FLOAT_EQ(meter->ShownThreat(), 3.0f);
  meter->SetThreat(9, false);
  EXPECT_EQ(Sounds(), 1);
  meter->SetThreat(9, false);  // the same target plays no second sound
  EXPECT_EQ(Sounds(), 1);
  game.Frames(7, 0.05f);  // 0.35 s
  EXPECT_LT(meter->ShownThreat(), 9.0f);
  EXPECT_TRUE(Same(ColorAt(6), UIThreatMeter::kRedColor));
  game.Frames(1, 0.05f);  // 0.4 s
  EXPECT_FLOAT_EQ(meter->ShownThreat(), 9.0f);
  EXPECT_EQ(meter->ThreatValue->text(), "9 / 18");
  // The fill's material cuts the quad at half the track.
  EXPECT_FLOAT_EQ(meter->FillAmount(), 0.5f);

  meter->SetThreat(4, false);
  // Falling from 9 to 4 needs a third of a second, so twenty frames are ample. The marker at 6
  // turns yellow once the value is below it.
  game.Frames(20, 0.05f);
  EXPECT_FLOAT_EQ(meter->ShownThreat(), 4.0f);
  EXPECT_TRUE(Same(ColorAt(6), UIThreatMeter::kYellowColor));
}

TEST_F(ThreatMeterTest, TheLabelRoundsHalvesToEven) {
  struct Case {
    float shown;
    int label;
  } cases[] = {{4.5f, 4}, {5.5f, 6}, {5.4f, 5}, {0.5f, 0}, {17.6f, 18}};
  for (const Case& c : cases) EXPECT_EQ(UIThreatMeter::Rounded(c.shown), c.label) << c.shown;
}

TEST_F(ThreatMeterTest, MarkersShareAThresholdAndSitOnTheTrack) {
  // The pool's size at the start; it must be the same again once the markers are removed or reset.
  const size_t free = meter->Markers.size();
  meter->AddMarker(8);
  meter->AddMarker(8);
  EXPECT_EQ(meter->ActiveMarkers().size(), 1u);
  meter->RemoveMarker(8, false);
  ASSERT_NE(meter->GetMarker(8), nullptr);  // one event still waits at 8
  meter->RemoveMarker(8, false);
  EXPECT_EQ(meter->GetMarker(8), nullptr);
  EXPECT_EQ(meter->Markers.size(), free);

  struct Case {
    int threshold;
    float x;
  } cases[] = {{9, 297.0f}, {18, 594.0f}, {30, 594.0f}, {0, 0.0f}};
  // With a limit of 18 on a track of 594, 9 sits halfway at 297, and 30 is clamped to the same end
  // as 18. The markers stay active together, so the pool must hold at least four.
  for (const Case& c : cases) {
    meter->AddMarker(c.threshold);
    const auto* m = meter->GetMarker(c.threshold);
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->Widget->transform()->localPosition().x, c.x) << c.threshold;
    EXPECT_TRUE(m->Widget->gameObject()->activeSelf());
    EXPECT_EQ(m->Label->text(), std::to_string(c.threshold));
  }
  meter->Reset();
  EXPECT_TRUE(meter->ActiveMarkers().empty());
  EXPECT_EQ(meter->Markers.size(), free);
}

TEST_F(ThreatMeterTest, MarkersGrowInAndATweenedRemovalShrinksThemAway) {
  meter->AddMarker(4);
  // Kept because GetMarker returns null after the removal, while the widget's object lives on in
  // the pool.
  ostrel::GameObject* placed = meter->GetMarker(4)->Widget->gameObject();
  game.Frames(1, 0.02f);
  EXPECT_LT(placed->transform()->localScale().x, 0.5f);  // growing from its start
  game.Frames(20, 0.02f);
  EXPECT_FLOAT_EQ(placed->transform()->localScale().x, 1.0f);

  // Tweened: the marker is free at once but stays drawn while it shrinks.
  meter->RemoveMarker(4, true);
  EXPECT_EQ(meter->GetMarker(4), nullptr);
  // After 0.04 s the shrink is still running; the twenty frames further down let it finish.
  game.Frames(2, 0.02f);
  EXPECT_TRUE(placed->activeSelf());
  EXPECT_LT(placed->transform()->localScale().x, 1.0f);
  game.Frames(20, 0.02f);
  EXPECT_FALSE(placed->activeSelf());

  // The last free widget, taken again while it shrinks, grows back and stays on.
  meter->Reset();
  const int count = static_cast<int>(meter->Markers.size());
  // Taking the whole pool makes the widget removed next the only free one, so the marker at 50 has
  // to reuse it.
  for (int t = 1; t <= count; ++t) meter->AddMarker(t);
  game.Frames(20, 0.02f);
  ostrel::GameObject* last = meter->GetMarker(count)->Widget->gameObject();
  meter->RemoveMarker(count, true);
  game.Frames(3, 0.02f);
  meter->AddMarker(50);
  ASSERT_NE(meter->GetMarker(50), nullptr);
  EXPECT_EQ(meter->GetMarker(50)->Widget->gameObject(), last);
  // Runs well beyond the time the shrink would have ended, to show that the finished handler
  // leaves the regrown widget on.
  game.Frames(30, 0.02f);
  EXPECT_TRUE(last->activeSelf());
  EXPECT_FLOAT_EQ(last->transform()->localScale().x, 1.0f);

  // Untweened, a marker goes at once.
  meter->RemoveMarker(50, false);
  EXPECT_FALSE(last->activeSelf());
}

TEST_F(ThreatMeterTest, ADestroyedMeterLeavesItsSharedMaterialAtHalf) {
  meter->SetThreat(18, true);
  // Fetched before the meter is destroyed, since its renderer cannot be asked afterwards. A threat
  // of 18 out of 18 fills it to 1.
  auto material = meter->LevelMeter->sharedMaterial();
  ASSERT_NE(material, nullptr);
  EXPECT_FLOAT_EQ(material->GetFloat(UIThreatMeter::kFillPropertyName), 1.0f);
  ostrel::Object::DestroyImmediate(meter->gameObject());
  EXPECT_FLOAT_EQ(material->GetFloat(UIThreatMeter::kFillPropertyName), 0.5f);
}

TEST_F(ThreatMeterTest, OutOfMarkersAndABadLimitAreLogged) {
  const size_t free = meter->Markers.size();
  // Distinct thresholds take one widget each and empty the pool, so the marker at 100 finds none
  // and is not created.
  for (size_t i = 0; i < free; ++i) meter->AddMarker(static_cast<int>(i) + 1);
  meter->AddMarker(100);
  EXPECT_TRUE(game.log.Contains("Insufficient number of threat markers"));
  EXPECT_EQ(meter->GetMarker(100), nullptr);

  // A limit of 0 is logged and replaced by 1.
  meter->SetMaxThreat(0);
  EXPECT_TRUE(game.log.Contains("The threat limit must be at least 1"));
  EXPECT_EQ(meter->MaxThreat(), 1);
}

TEST_F(ThreatMeterTest, AHighlightedMarkerDrawsThirtyAboveItsDepth) {
  meter->AddMarker(5);
  const auto* m = meter->GetMarker(5);
  // The resting depths are read before the highlight, as both the raised and the restored values
  // are measured against them.
  const int widget = m->Widget->depth(), label = m->Label->depth();
  meter->HighlightMarker(5, false);
  EXPECT_EQ(m->Widget->depth(), widget + 30);
  EXPECT_EQ(m->Label->depth(), label + 30);
  EXPECT_TRUE(meter->MarkerHighlight->activeSelf());
  UI_Game::Instance()->ResetForScene(Scene::Game);  // the display's reset removes the highlight
  EXPECT_EQ(m->Widget->depth(), widget);
  EXPECT_EQ(m->Label->depth(), label);
  EXPECT_FALSE(meter->MarkerHighlight->activeSelf());
}

}  // namespace
}  // namespace MOSK::VARN

namespace MOSK::VARN {
namespace {

// Three pending events (6, 6, 12) of a running adventure and their markers.
class ThreatDialogTest : public ThreatMeterTest {
 protected:
  // The base set-up runs first because the markers need its meter. The three events get indices 0,
  // 1 and 2 but just two markers, the one at 6 counting two events.
  void SetUp() override {
    ThreatMeterTest::SetUp();
    adventure = game.MakeAdventure(game.MakeAdventureModel(), nullptr);
    for (const auto& [threshold, key] : {std::pair{6, "EVENT_A"}, std::pair{6, "EVENT_B"}, std::pair{12, "EVENT_C"}}) {
      auto* e = ostrel::GameObject::Create(key)->AddComponent<ThreatEvent>();
      e->Threshold = threshold;
      e->InfoKey = key;
      adventure->ActiveThreatEvents.emplace_back(e);
      meter->AddMarker(threshold);
    }
  }
  // The threshold must have an active marker, as the result of GetMarker is used unchecked.
  ostrel::ui::UIWidget* MarkerAt(int threshold) { return meter->GetMarker(threshold)->Widget.get(); }
  std::string Shown() const { return meter->LabelInfo->GetComponent<ostrel::ui::UILabel>()->text(); }
  bool DialogUp() const { return meter->DialogThreatEventInfo->gameObject()->activeSelf(); }

  Adventure* adventure = nullptr;
};

TEST_F(ThreatDialogTest, AMarkerShowsTheFirstEventOfItsThresholdAndPagingWraps) {
  // The marker of 12 is the second marker but the third event.
  meter->OnThreatEventClicked(MarkerAt(12));
  game.Frames(3, 0.1f);
  EXPECT_TRUE(DialogUp());
  // Index 2 is the event's place in the adventure's list; the marker's own place would be 1.
  EXPECT_EQ(meter->InfoIndex(), 2);
  EXPECT_EQ(Shown(), "EVENT_C");
  EXPECT_TRUE(meter->ButtonThreatInfoPageRight->activeSelf());
  EXPECT_EQ(UI_Game::Instance()->LastTutorialClicked(), UI_Element::ThreatEvent);
  // Right from index 2 wraps to 0, EVENT_A. Left then wraps back to 2 and, pressed again, reaches
  // 1, EVENT_B.
  meter->OnThreatEventInfoPageRightButtonClicked();
  EXPECT_EQ(Shown(), "EVENT_A");
  meter->OnThreatEventInfoPageLeftButtonClicked();
  meter->OnThreatEventInfoPageLeftButtonClicked();
  EXPECT_EQ(Shown(), "EVENT_B");
  // The shared threshold's marker shows its first event.
  meter->OnThreatEventClicked(MarkerAt(6));
  // The dialog is still up from the first click, so this click moves the index from 1 back to 0 in
  // place.
  EXPECT_EQ(Shown(), "EVENT_A");
  meter->OnThreatInfoCloseButtonClicked();
  // Hiding gets some frames to finish before the dialog is expected to be inactive.
  game.Frames(3, 0.1f);
  EXPECT_FALSE(DialogUp());
  EXPECT_FALSE(meter->MarkerHighlight->activeSelf());
}

TEST_F(ThreatDialogTest, ClicksThatShowNothing) {
  // Under the main popup.
  ASSERT_TRUE(UI_Game::Instance()->MessageDialog()->ShowNormalMessage("m", PopupOptions(), false, nullptr));
  game.engine.Tick(0.02f);
  meter->OnThreatEventClicked(MarkerAt(12));
  EXPECT_FALSE(DialogUp());
  // The popup must be gone before the next click, or that click would stop at the popup check and
  // never reach the marker search that logs the error.
  UI_Game::Instance()->CloseAllMessageDialogs();
  game.Frames(3, 0.1f);
  // A widget that is no active marker.
  meter->OnThreatEventClicked(meter->Markers.front().get());
  EXPECT_FALSE(DialogUp());
  // Exactly one entry also shows that the click under the popup logged nothing.
  EXPECT_EQ(game.Logged("Selected threat widget not in active threat event list."), 1);
  // No pending event.
  adventure->ActiveThreatEvents.clear();
  // The marker at 12 is still active, since clearing the adventure's list does not touch the
  // meter; the empty list alone stops this click.
  meter->OnThreatEventClicked(MarkerAt(12));
  EXPECT_FALSE(DialogUp());
}

}  // namespace
}  // namespace MOSK::VARN
