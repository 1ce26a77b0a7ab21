// The heads-up display in a real window (scripts/test runs these under
// xvfb-run): the game panel drawn from the interface art over a running game
// scene, and its buttons clicked by device events through the event system.
#include <gtest/gtest.h>
#include "varn/source_root.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "actions/registration.h"
#include "foundation/widgets/widget_variants.h"
#include "game_ui/enemy_info_dialog.h"
#include "game_ui/enemy_menu.h"
#include "game_ui/hud_widgets.h"
#include "game_ui/interface_art.h"
#include "game_ui/interface_scene.h"
#include "game_ui/message_popup.h"
#include "game_ui/ui_game.h"
#include "game_ui/ui_threat_meter.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_json.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_widget.h"
#include "scenario/game_scene_testing.h"
#include "scenario/level_loader.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#include <unistd.h>

#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#endif

namespace MOSK::VARN {
namespace {

#ifdef VARN_HAS_WINDOW_BACKEND

// Centre and PixelAt flip rows with kHeight and index them with kWidth, so the opened window and
// the frame read back from it must have exactly this size.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
// Engine seconds per tick. The frame counts in the tests are waits in this unit: Frame(20) gives
// an animation 0.4 s of engine time, whatever the wall clock says.
constexpr float kFrame = 0.02f;

// Rows count downward here, as in SDL mouse events, while the engine's screen points count upward.
// A larger y is lower in the window, and an offset such as y - 20 goes up.
struct Px {
  int x, y;  // from the window's top-left
};

// Compares red, green and blue one by one and leaves alpha out. With the default tolerance a
// channel of 100 matches 97 to 103 and fails at 104, which leaves room for rounding on the way to
// the screen.
bool Near(const ostrel::Color32& a, const ostrel::Color32& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

// Text for failure messages. It leaves alpha out because Near does not compare it.
std::string Str(const ostrel::Color32& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Opens a window, builds the game scene with its interface, and offers helpers that turn an object
// into a pixel, read that pixel and click it. Googletest makes a new fixture object for each test,
// but the screen, input, localization and current scene are static state, so SetUp and TearDown
// reset them by hand.
class HudWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The skip returns before anything is opened. Googletest then passes over the test body but
    // still calls TearDown, which has to cope with a closed backend and a null hud.
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    // A failed ASSERT returns from SetUp alone, and googletest then leaves out the test body, so
    // the tests can use hud without checking it again.
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kWidth, kHeight), &error)) << error;
    auto table = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/localization/Main/Main_en.csv");
    ASSERT_TRUE(table.has_value());
    ostrel::ui::Localization::LoadCSV(*table);
    ostrel::ui::Localization::SetLanguage("English");
    game = std::make_unique<testing::GameSceneFixture>();
    game->MakeAdventure(game->MakeAdventureModel(), nullptr);
    LevelLoaderScenes::SetCurrent(Scene::Game);
    BuildUIScene(*ostrel::SceneManager::GetActiveScene());
    // The interface gets two ticks before the display is looked up and two more after its reset,
    // so a test starts from a scene that has already been ticked and presented.
    Frame(2);
    hud = UI_Game::Instance();
    ASSERT_NE(hud, nullptr);
    hud->ResetForScene(Scene::Game);
    Frame(2);
    captures = ostrel::render::testing::CaptureFolder("varn_hud_window");
  }
  // The static scene and language are put back before the early return, so this happens for a
  // skipped test as well. HasFailure tells the closing helper whether this test failed.
  void TearDown() override {
    LevelLoaderScenes::SetCurrent(Scene::Titlescreen);
    ostrel::ui::Localization::Reset();
    if (!backend.isOpen()) return;
    ostrel::render::testing::CloseTestWindow(backend, captures, HasFailure());
  }

  // Events are pumped before the tick, so whatever was pushed before the call reaches the game in
  // the first of these frames. Presenting last shows the state that tick produced.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(game->engine);
      game->engine.Tick(kFrame);
      backend.Present();
    }
  }

  // Projects the object's transform position through the display's own camera and flips the row: a
  // screen height of 0 becomes row 719, and 719 becomes row 0. This is the pivot, which is the
  // visual middle only for centred widgets; the threat meter and health bars below have theirs at
  // the left end.
  Px Centre(ostrel::GameObject* go) {
    auto* camera = hud->GetComponent<ostrel::Camera>();
    const ostrel::Vector3 s = camera->WorldToScreenPoint(go->transform()->position());
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
  }
  // The pixel array starts with the bottom row, so the window row is flipped back: {10, 0} reads
  // index 719 * 1280 + 10 = 920330. The point must lie inside the window, since it is not clamped.
  // If no frame can be read the result is a default colour, and the caller's comparison decides.
  ostrel::Color32 PixelAt(Px p) {
    auto frame = backend.ReadPixels();
    if (!frame) return {};
    const auto px = frame->GetPixels32();
    return px[static_cast<size_t>(kHeight - 1 - p.y) * kWidth + static_cast<size_t>(p.x)];
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((captures / (name + ".png")).string())); }

  // Takes the event by value, so stamping the time leaves the caller's copy alone. SDL returns 1
  // when the event was queued, 0 when a filter dropped it and a negative number on error, hence
  // the comparison with 1.
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // Move, press and release each get a frame of their own, so the event system sees the pointer
  // arrive before the button goes down, and down before up. A click therefore also advances the
  // game by three frames, 0.06 s.
  void Click(Px p) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = p.x;
    move.motion.y = p.y;
    Push(move);
    Frame();
    SDL_Event down{};
    down.type = SDL_MOUSEBUTTONDOWN;
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = p.x;
    down.button.y = p.y;
    Push(down);
    Frame();
    // Copied from the press, so the release has the same button and position and counts as a click
    // on the same object.
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    Push(up);
    Frame();
  }

  // Members are destroyed in reverse order: the backend goes before the game, and the temporary
  // preferences, declared first, outlast both.
  ostrel::testing::TemporaryPlayerPrefs prefs;
  std::unique_ptr<testing::GameSceneFixture> game;
  ostrel::render::WindowBackend backend;
  UI_Game* hud = nullptr;
  std::filesystem::path captures;
};

// Runs the same click twice, first gated and then free, so the missing question in the first half
// is down to the forced element and not to a click that missed the button.
TEST_F(HudWindowTest, TheEndRoundButtonIsDrawnAndItsClickAsksTheQuestionUnlessGated) {
  ostrel::GameObject* button = hud->ButtonEndRound->gameObject();
  const Px at = Centre(button);
  // A point of the button beside its caption.
  const Px edge{at.x - 90, at.y};
  Capture("hud_game_panel");
  EXPECT_TRUE(Near(PixelAt(edge), InterfaceArt::ColorOf("Button"))) << Str(PixelAt(edge));
  MessagePopup* main = InterfacePopups::Current()->MessageDialog.get();

  // A tutorial that forces the enemy bar keeps the button from taking the click.
  hud->AddForcedElement(UI_Element::EnemyBar);
  // The forced element is the enemy bar, so the click lands on the button but must be refused. The
  // five frames after it give a wrongly opened question time to show up.
  Click(at);
  Frame(5);
  EXPECT_FALSE(main->IsShowingMessage());
  hud->ClearForcedElements();

  Click(at);
  Frame(20);
  Capture("hud_end_round_question");
  EXPECT_TRUE(main->IsShowingMessage());
  // The accepted click is also recorded as the last element clicked, which is what a waiting
  // tutorial can look at.
  EXPECT_EQ(hud->LastTutorialClicked(), UI_Element::EndRoundButton);
  // The question is drawn: its background beside the text, in the panel colour.
  const Px popup = Centre(main->gameObject());
  const Px beside{popup.x - 380, popup.y};
  EXPECT_TRUE(Near(PixelAt(beside), InterfaceArt::ColorOf("Panel"))) << Str(PixelAt(beside));
  // And it is answered by a click on its confirm button, once the popup's input delay has run out.
  Frame(10);
  Click(Centre(main->transform()->Find("Buttons/ButtonConfirm")->gameObject()));
  Frame(20);
  // Shows that the answer travelled from the confirm button through the popup to the game
  // controller.
  EXPECT_TRUE(game->controller->IsEndingRound());
}

// A tutorial message that waits for the objective: only the objective takes
// the press, and the press closes the message and moves the graph on.
TEST_F(HudWindowTest, APressOnTheObjectiveAnswersATutorialMessageWaitingForIt) {
  // Registered before the graph is loaded, because the graph text names its action by a type
  // string.
  Actions::RegisterActions();
  // Ask leaves on FINISHED alone and Done has no actions, so the name of the active state tells
  // whether the message is still waiting or has been answered.
  auto fsm = ostrel::graphs::LoadFsmText(R"({"name": "FSM",
    "states": [
      {"name": "Ask", "actions": [{"type": "MOSK.VARN.Actions.DisplayTutorialMessage",
         "fields": {"Message": {"Key": "UI_CONTINUE"}, "MessageLocation": 1, "WaitForUI": true, "UIToWaitFor": 1}}],
       "transitions": [{"event": "FINISHED", "to": "Done"}]},
      {"name": "Done"}]})", "objective press graph");
  ostrel::GameObject* owner = ostrel::GameObject::Create("Graph");
  auto* graph = owner->AddComponent<ostrel::graphs::FsmComponent>();
  graph->SetFsm(std::move(fsm));
  // Lets the graph enter its first state and the message finish appearing before the test looks at
  // it.
  Frame(20);
  MessagePopup* tutorial = InterfacePopups::Current()->MessageDialogTutorialGameScene.get();
  ASSERT_NE(tutorial, nullptr);
  ASSERT_TRUE(tutorial->IsShowingMessage());
  Capture("hud_objective_press");
  // Found by name under the game panel. The checks for the object and its button component come
  // first, so a renamed or button-less objective fails here and not later as a click without
  // effect.
  ostrel::Transform* objectiveAt = hud->PanelGame->transform()->Find("Objective");
  ASSERT_NE(objectiveAt, nullptr);
  ostrel::GameObject* objective = objectiveAt->gameObject();
  ASSERT_NE(objective->GetComponent<MOSK::Common::MOSK_UIButton>(), nullptr);

  // The menu button is gated off while the objective is the forced element.
  Click(Centre(hud->ButtonMenu->gameObject()));
  // Both the graph and the popup must be unchanged: the refused click may neither finish the
  // action nor close the message.
  Frame(5);
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "Ask");
  EXPECT_TRUE(tutorial->IsShowingMessage());

  Click(Centre(objective));
  Frame(20);
  EXPECT_EQ(graph->fsm()->ActiveStateName(), "Done");
  EXPECT_FALSE(tutorial->IsShowingMessage());
  EXPECT_EQ(hud->LastTutorialClicked(), UI_Element::Invalid) << "the message took the press";
  EXPECT_TRUE(hud->CanClickElement(UI_Element::OptionsButton)) << "the forced element went with the message";
  // The test created this object itself, so it removes it, with the graph, while the scene is
  // still standing.
  ostrel::Object::DestroyImmediate(owner);
}

// Two rules stand one under the other, both below the threat meter's track.
TEST_F(HudWindowTest, TheAdventureRulesStackUnderTheThreatMeter) {
  hud->AddAdventureRule("Lanterns: a hero who ends a turn beside a dark lantern may light it.");
  hud->AddAdventureRule("The hound hunts: it cannot be defeated before the second round.");
  // Gives the labels a few ticks to take their text and places before they are measured.
  Frame(3);
  Capture("hud_rules");
  const Px first = Centre(hud->LabelAdventureRules[0]->gameObject());
  const Px second = Centre(hud->LabelAdventureRules[1]->gameObject());
  const Px track = Centre(hud->ThreatMeterWidget->gameObject());
  // Window rows grow downward, so a positive difference means lower: with the first rule at row
  // 200 the second must be at row 220 or below.
  EXPECT_GE(second.y - first.y, 20) << "the second rule stands below the first";
  EXPECT_LE(std::abs(second.x - first.x), 2) << "in the same column";
  EXPECT_GE(first.y - track.y, 40) << "the rules start below the track and its count";
}

// Checks the marker before and after the threat passes it, and the fill on both sides of its
// expected edge, so a fill that is too long fails as surely as one that is too short.
TEST_F(HudWindowTest, TheThreatFillAndAMarkerFollowTheThreat) {
  UIThreatMeter* meter = hud->ThreatMeterWidget.get();
  ASSERT_NE(meter, nullptr);
  meter->SetMaxThreat(18);
  meter->AddMarker(6);
  Frame(20);  // the marker grows in
  ostrel::GameObject* marker = meter->GetMarker(6)->Widget->gameObject();
  const Px m = Centre(marker);
  // Sampled 8 pixels left of the marker's centre. With no threat set by the test yet the marker
  // must still be yellow.
  EXPECT_TRUE(Near(PixelAt({m.x - 8, m.y}), UIThreatMeter::kYellowColor)) << Str(PixelAt({m.x - 8, m.y}));
  // The game controller hands the adventure's threat to the meter each frame.
  game->vars->SetAdventureThreat(9);
  // The fill and the marker's colour get 0.8 s to reach their new state.
  Frame(40);
  Capture("hud_threat_9_of_18");
  // The fill's edge at half the track (the end cap on it): fill left of it, the open track right.
  const Px start = Centre(meter->gameObject());
  // The meter's position is the left end of its track. Half the track is 297 pixels, so one of the
  // 18 threat steps is 33 pixels wide and a threat of 9 ends at 9 * 33 = 297.
  const Px half{start.x + 297, start.y};
  EXPECT_TRUE(Near(PixelAt({half.x - 8, half.y}), InterfaceArt::ColorOf("ThreatFill"))) << Str(PixelAt({half.x - 8, half.y}));
  EXPECT_FALSE(Near(PixelAt({half.x + 8, half.y}), InterfaceArt::ColorOf("ThreatFill"))) << Str(PixelAt({half.x + 8, half.y}));
  // The threat of 9 has gone past the marker at 6, so the same pixel that was yellow is now red.
  EXPECT_TRUE(Near(PixelAt({m.x - 8, m.y}), UIThreatMeter::kRedColor)) << Str(PixelAt({m.x - 8, m.y}));
}

// The same pixel of the end-round button is read under the cover and after the transition, so
// black followed by the button's colour shows that the cover came and went.
TEST_F(HudWindowTest, TheSceneCoverDrawsBlackOverTheDisplay) {
  hud->CoverSceneTransitionAtOnce();
  Frame(2);
  const Px at = Centre(hud->ButtonEndRound->gameObject());
  Capture("hud_covered");
  EXPECT_TRUE(Near(PixelAt({at.x - 90, at.y}), ostrel::Color32(0, 0, 0, 255))) << Str(PixelAt({at.x - 90, at.y}));
  // The transition is a routine that needs ticks to run, so it is started on the display and given
  // 0.8 s of frames.
  hud->StartCoroutine(hud->PlaySceneTransition(false, false));
  Frame(40);
  EXPECT_TRUE(Near(PixelAt({at.x - 90, at.y}), InterfaceArt::ColorOf("Button"))) << Str(PixelAt({at.x - 90, at.y}));
}

TEST_F(HudWindowTest, AnArrowPointingSouthCoversTheEndRoundButtonAndTheMenuOpensTheRules) {
  UITutorialHighlightController* arrows = UITutorialHighlightController::Instance();
  ASSERT_NE(arrows, nullptr);
  const Px button = Centre(hud->ButtonEndRound->gameObject());
  // 20 pixels above the centre is still on the button but lies under the arrow's shaft. Reading
  // the button's colour there first proves that the later change comes from the arrow.
  const Px above{button.x, button.y - 20};
  EXPECT_TRUE(Near(PixelAt(above), InterfaceArt::ColorOf("Button"))) << Str(PixelAt(above));
  arrows->ShowArrow(UI_Element::EndRoundButton, Actions::ArrowDirection::S, true, ostrel::Color::white);
  Frame(2);
  Capture("hud_arrow_end_round");
  // The tip on the button's centre, the shaft above it.
  EXPECT_TRUE(Near(PixelAt(above), InterfaceArt::ColorOf("Arrow"))) << Str(PixelAt(above));
  arrows->ClearAll();
  Frame(2);
  EXPECT_TRUE(Near(PixelAt(above), InterfaceArt::ColorOf("Button"))) << Str(PixelAt(above));

  // The menu button opens the page; its rules button reaches the browser hook with the https address.
  std::vector<std::string> opened;
  // The handler collects addresses in a local vector by reference, so no browser opens during the
  // test. It has to be removed before that vector goes out of scope.
  ostrel::Application::SetOpenURLHandler([&](const std::string& url) { opened.push_back(url); });
  Click(Centre(hud->ButtonMenu->gameObject()));
  Frame(20);
  Capture("hud_menu_page");
  ASSERT_TRUE(hud->MenuPage->IsVisible());
  Click(Centre(hud->MenuPage->transform()->Find("ButtonRules")->gameObject()));
  Frame(5);
  ostrel::Application::SetOpenURLHandler(nullptr);
  // Exactly one entry: the rules button must reach the hook, and a single click must not reach it
  // twice.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], "https://rules.varn.example/en/rules.pdf");
  Click(Centre(hud->MenuPage->transform()->Find("ButtonResume")->gameObject()));
  Frame(20);
  EXPECT_FALSE(hud->MenuPage->gameObject()->activeSelf());
}

TEST_F(HudWindowTest, TheTileCalloutDrawsTheBoxGlyphAsItsSprite) {
  UITileCallout* callout = hud->TileCalloutWidget.get();
  ASSERT_NE(callout, nullptr);
  // The callout receives a pointer to this local model, so the model has to stay alive through
  // Load, Show and Hide.
  TileModel tile;
  tile._id = "7B";
  tile._tileBox = TileBox::Veilroad;
  callout->Load(&tile, ostrel::Vector3(0, 0, 0));
  callout->Show();
  Frame(20);
  Capture("hud_tile_callout");
  ASSERT_TRUE(callout->gameObject()->activeInHierarchy());
  // The label's middle must have the flat colour of the box sprite, which shows that the glyph was
  // drawn as art and not as a letter.
  const Px glyph = Centre(callout->LabelProductSet->gameObject());
  EXPECT_TRUE(Near(PixelAt(glyph), InterfaceArt::ColorOf("BoxVeilroad"))) << Str(PixelAt(glyph));
  callout->Hide();
  Frame(20);
  EXPECT_FALSE(callout->gameObject()->activeSelf());
}

// Three wolf packs on the bar, the newest leftmost.
class HudEnemyBarWindowTest : public HudWindowTest {
 protected:
  void SetUp() override {
    HudWindowTest::SetUp();
    // A skip or failed ASSERT in the base SetUp returns from that function alone. Without this
    // check the code below would go on with a null hud or game.
    if (IsSkipped() || HasFatalFailure()) return;
    bar = hud->EnemyBar.get();
    ASSERT_NE(bar, nullptr);
    wolf = game->MakeEnemy("Wolf", 4);
    wolf->Armor = 1;
    wolf->Activations.emplace_back(game->MakeActivation(1, 1, 3, {{2, 3, 1}}));
    for (const char* name : {"A", "B", "C"}) {
      EnemyGroup* g = game->MakeGroup(wolf, 3, name);
      // The group is appended at the end of the loop body, so the size is still the number of
      // earlier groups: A, B and C get token ids 0, 3 and 6, one step of three for each pack of
      // three units.
      g->SetUniqueTokenId(static_cast<int>(groups.size()) * 3);
      game->controller->CurrentAdventure()->EnemiesInPlay.emplace_back(g);
      g->AddToTracker(false, false);
      groups.push_back(g);
    }
    Frame(20);
  }
  // Measured at the time of the call, so it is right only for the bar's current layout.
  Px ViewOf(EnemyGroup* g) { return Centre(bar->GetMiniView(g)->gameObject()); }
  // Takes a path below the enemy dialog. The found object is used at once, so the path must exist.
  Px Under(const std::string& path) { return Centre(bar->InfoDialog->transform()->Find(path)->gameObject()); }

  EnemyMenu* bar = nullptr;
  EnemyModel* wolf = nullptr;
  std::vector<EnemyGroup*> groups;
};

TEST_F(HudEnemyBarWindowTest, TheBannersRunNewestFirstAndAClickOpensTheCalculator) {
  Capture("hud_enemy_bar");
  // C, B, A from left to right, each view with its own banner colour.
  int lastX = -1;
  // Goes through the groups newest first and asks for a growing x; lastX starts at -1, so the
  // first banner passes anywhere in the window.
  for (EnemyGroup* g : {groups[2], groups[1], groups[0]}) {
    const Px banner = Centre(bar->GetMiniView(g)->_spriteUniqueId->gameObject());
    EXPECT_GT(banner.x, lastX);
    lastX = banner.x;
    // Banner names count from 1 and token ids from 0, so C, B and A with ids 6, 3 and 0 use
    // banners 7, 4 and 1.
    const std::string sprite = InterfaceArt::BannerName(g->UniqueTokenId() + 1);
    EXPECT_TRUE(Near(PixelAt(banner), InterfaceArt::ColorOf(sprite))) << sprite << " " << Str(PixelAt(banner));
  }
  EnemyInfoDialog* dialog = bar->InfoDialog.get();

  // A tutorial that forces the end-round button keeps the bar from taking the click.
  hud->AddForcedElement(UI_Element::EndRoundButton);
  Click(ViewOf(groups[0]));
  Frame(15);
  EXPECT_FALSE(dialog->gameObject()->activeInHierarchy());
  hud->ClearForcedElements();

  Click(ViewOf(groups[0]));
  Frame(20);
  Capture("hud_enemy_dialog");
  ASSERT_TRUE(dialog->IsVisible());
  const Px background = Centre(dialog->transform()->Find("Background")->gameObject());
  // 180 pixels below the background's centre, where the plain panel shows between the dialog's
  // contents.
  EXPECT_TRUE(Near(PixelAt({background.x, background.y + 180}), InterfaceArt::ColorOf("Panel")))
      << Str(PixelAt({background.x, background.y + 180}));
  // Unit 0's bar: health red at its left end, armor grey at its right.
  const Px track = Centre(dialog->_healthBars[0]->gameObject());
  // The bar's position is its left end, so the offsets 20 and 335 reach towards its two ends. The
  // unit still has its 4 health and 1 armor, so both colours must be there.
  EXPECT_TRUE(Near(PixelAt({track.x + 20, track.y}), InterfaceArt::ColorOf("HealthFill"))) << Str(PixelAt({track.x + 20, track.y}));
  EXPECT_TRUE(Near(PixelAt({track.x + 335, track.y}), InterfaceArt::ColorOf("ArmorFill"))) << Str(PixelAt({track.x + 335, track.y}));

  Click(Under("InfoPanel/ButtonCombat"));
  Frame(15);
  // Located once the combat panel has opened, then reused, since the button stays put while the
  // count rises.
  const Px plus = Under("CombatPanel/ButtonPlus");
  for (int i = 0; i < 6; ++i) {
    Click(plus);
    Frame(2);
  }
  Click(Under("CombatPanel/Ability_UI_ABILITY_PIERCE"));
  Frame(15);
  Capture("hud_calculator");
  // Each click on plus adds one, so six clicks must read 6; a lost or doubled click shows up here.
  EXPECT_EQ(dialog->_labelDamageToApply->text(), "6");
  EXPECT_EQ(dialog->AbilityButton(AttackAbilityType::Pierce)->ButtonSprite->spriteName(), "Button2_Pressed");
  const Px pierce = Under("CombatPanel/Ability_UI_ABILITY_PIERCE");
  EXPECT_TRUE(Near(PixelAt({pierce.x - 48, pierce.y}), InterfaceArt::ColorOf("Button2_Pressed")))
      << Str(PixelAt({pierce.x - 48, pierce.y}));

  // Confirming opens a second question, and the damage is dealt after its yes button is clicked.
  Click(Under("CombatPanel/ButtonConfirm"));
  Frame(20);
  Click(Under("DialogConfirmation/ButtonYes"));
  // 3.25 s of 20 ms frames, and a little more.
  Frame(175);
  // The 6 piercing damage is spent unit by unit and leaves armor alone: unit 0 loses its 4 health,
  // the remaining 2 take unit 1 from 4 to 2 with its armor still at 1, and unit 2 is untouched.
  EXPECT_EQ(groups[0]->GetUnitHealth(0), 0);
  EXPECT_EQ(groups[0]->GetUnitHealth(1), 2);
  EXPECT_EQ(groups[0]->GetUnitArmor(1), 1);
  EXPECT_EQ(groups[0]->GetUnitHealth(2), 4);
  // The display must accept input again once the damage sequence has ended.
  EXPECT_FALSE(hud->InputBlocker->activeSelf());
}

#else

// Keeps the suite visible in a build without the backend: it reports a skip instead of
// disappearing from the results.
TEST(HudWindowTest, NeedsTheWindowBackend) { GTEST_SKIP() << "Built without the window backend"; }

#endif

}  // namespace
}  // namespace MOSK::VARN
