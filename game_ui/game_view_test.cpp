/*
 * Checks the button, the board highlight, the pool manager and the game-menu holder against a real
 * engine instance, with widgets built in code. Sounds are observed through a recording audio
 * manager, warnings through a log capture, and pool use through the pools' own counts. Most button
 * tests tick the engine once, because the button hooks itself to the toolkit when it starts.
 * Objects are destroyed explicitly at the end, and the manager test uses that destruction to check
 * that the services are withdrawn.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game_ui/audio_controller.h"
#include "game_ui/audio_testing.h"
#include "game_ui/game_view_button.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/interface_art.h"
#include "map/services.h"
#include "map/services_testing.h"
#include "map/tile.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/render.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {
namespace {

using Strings = std::vector<std::string>;

// Order matters here: the constructor body runs after the members exist, so the recorder is in
// place before the controller is created, and the destructor body destroys the controller before
// the recorder and the temporary preferences go.
struct AudioRig {
  AudioRig() { controller = ostrel::GameObject::Create("Audio")->AddComponent<Common::AudioController>(); }
  ~AudioRig() { ostrel::Object::DestroyImmediate(controller->gameObject()); }
  // Counts the recorded calls that start with the soft-button text, then empties the record, so
  // each call reports the clicks since the previous one.
  size_t SoftClicks() {
    size_t n = 0;
    for (const auto& c : sounds.calls) n += c.rfind("PlaySound SoftButton", 0) == 0 ? 1 : 0;
    sounds.Clear();
    return n;
  }
  ostrel::testing::TemporaryPlayerPrefs prefs;
  Common::testing::RecordingAudioManager sounds;
  Common::AudioController* controller = nullptr;
};

// The caption is coloured before GameViewButton is added, since the component remembers the colour
// it finds at initialisation. Sprite, toolkit button and label are likewise in place by then.
GameViewButton* MakeButton(const ostrel::Color& captionColor) {
  ostrel::GameObject* go = ostrel::GameObject::Create("Button");
  auto* sprite = go->AddComponent<ostrel::ui::UISprite>();
  sprite->SetAtlas(InterfaceArt::Atlas());
  sprite->SetSpriteName("Button");
  ostrel::ui::UITools::AddWidgetCollider(go);
  auto* toolkit = go->AddComponent<ostrel::ui::UIButton>();
  toolkit->disabledColor = ostrel::Color(0.25f, 0.25f, 0.25f, 1.0f);
  auto* label = ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(go, 1, "Caption");
  label->SetColor(captionColor);
  return go->AddComponent<GameViewButton>();
}

TEST(GameViewButtonTest, APressSoundsAndRaisesOnlyWhenSomeoneListens) {
  ostrel::Engine engine;
  AudioRig audio;
  GameViewButton* button = MakeButton(ostrel::Color::white);
  engine.Tick(0.02f);  // started: hooked to the toolkit's click list
  std::vector<GameViewButton*> pressed;
  // The silent round comes first. The vector is not cleared between rounds, so its expected size,
  // 0 and then 1, also shows that the first press raised nothing.
  for (const int listeners : {0, 1}) {
    SCOPED_TRACE(listeners);
    int id = 0;
    if (listeners == 1) id = button->Clicked.Add([&](GameViewButton* b) { pressed.push_back(b); });
    ostrel::ui::EventDelegate::Execute(button->Button()->onClick);  // what a click on the toolkit button runs
    EXPECT_EQ(audio.SoftClicks(), static_cast<size_t>(listeners));
    EXPECT_EQ(pressed.size(), static_cast<size_t>(listeners));
    if (id != 0) button->Clicked.Remove(id);
  }
  EXPECT_EQ(pressed.front(), button);
  ostrel::Object::DestroyImmediate(button->gameObject());
}

TEST(GameViewButtonTest, TheCaptionTakesTheDisabledColourAndGetsItsOwnBack) {
  ostrel::Engine engine;
  // Deliberately not white: white is the component's initial value for the remembered colour, and
  // a test with it would pass even if the caption's colour were never read.
  const ostrel::Color caption(0.9f, 0.8f, 0.1f, 1.0f);
  GameViewButton* button = MakeButton(caption);
  engine.Tick(0.02f);
  button->SetEnabled(false);
  EXPECT_FALSE(button->IsEnabled());
  EXPECT_EQ(button->Label()->color(), ostrel::Color(0.25f, 0.25f, 0.25f, 1.0f));
  button->SetEnabled(true);
  EXPECT_TRUE(button->IsEnabled());
  EXPECT_EQ(button->Label()->color(), caption);
  // The setters reach the toolkit button, and a tweened hide leaves the button as it is.
  button->SetColor(ostrel::Color::red);
  EXPECT_EQ(button->Button()->hover, ostrel::Color::red);
  EXPECT_EQ(button->Button()->pressed, ostrel::Color::red);
  button->SetSprite("Button2_Normal");
  EXPECT_EQ(button->Sprite()->spriteName(), "Button2_Normal");
  // The same hide is asked for twice, first tweened and then at once; the second call shows that
  // the first really left the object active.
  button->SetVisible(false, true);
  EXPECT_TRUE(button->gameObject()->activeSelf());
  button->SetVisible(false, false);
  EXPECT_FALSE(button->gameObject()->activeSelf());
  ostrel::Object::DestroyImmediate(button->gameObject());
}

TEST(GameViewButtonTest, RegisteringDropsTheTemplatesOwnClickHandlers) {
  ostrel::Engine engine;
  GameViewButton* button = MakeButton(ostrel::Color::white);
  int templateHandler = 0;
  // Added before the first tick, and so before the button starts and registers itself; this stands
  // in for a handler that came with a template.
  ostrel::ui::EventDelegate::Add(button->Button()->onClick, [&] { ++templateHandler; });
  engine.Tick(0.02f);
  // The one entry left is the component's own, which the press below confirms by leaving the
  // counter at zero.
  EXPECT_EQ(button->Button()->onClick.size(), 1u);
  ostrel::ui::EventDelegate::Execute(button->Button()->onClick);
  EXPECT_EQ(templateHandler, 0);
  ostrel::Object::DestroyImmediate(button->gameObject());
}

TEST(GameViewHighlightTest, SelectableAddsOneColliderAndTintsOnlyTaggedRenderers) {
  ostrel::Engine engine;
  AudioRig audio;
  ostrel::GameObject* go = ostrel::Instantiate(GameViewHighlight::Template());
  auto* highlight = go->GetComponent<GameViewHighlight>();
  ASSERT_NE(highlight, nullptr);
  ASSERT_TRUE(highlight->Circle);
  ASSERT_TRUE(highlight->VFX);
  EXPECT_EQ(highlight->Circle->layer(), GameViewHighlight::kBoardTapLayer);
  EXPECT_TRUE(highlight->Circle->CompareTag(GameViewHighlight::kDynamicColorTag));

  highlight->SetSelectable(true);
  // The repeat is the point: a second request must find the existing collider and not stack
  // another on it.
  highlight->SetSelectable(true);
  EXPECT_EQ(highlight->Circle->GetComponents<ostrel::BoxCollider>().size(), 1u);
  highlight->SetSelectable(false);
  EXPECT_EQ(highlight->Circle->GetComponents<ostrel::BoxCollider>().size(), 0u);

  // An untagged renderer of the hierarchy keeps its colour.
  ostrel::GameObject* plain = ostrel::GameObject::Create("Plain");
  plain->transform()->SetParent(go->transform(), false);
  auto* plainRenderer = plain->AddComponent<ostrel::SpriteRenderer>();
  plainRenderer->SetColor(ostrel::Color::blue);
  highlight->SetColorRecursive(ostrel::Color::green);
  EXPECT_EQ(highlight->Circle->GetComponent<ostrel::SpriteRenderer>()->color(), ostrel::Color::green);
  EXPECT_EQ(plainRenderer->color(), ostrel::Color::blue);

  // A tap: nothing without a listener, the sound and one event with one.
  highlight->OnHighlightClicked();
  EXPECT_EQ(audio.SoftClicks(), 0u);
  int taps = 0;
  highlight->Clicked.Add([&](GameViewHighlight* h) { taps += h == highlight ? 1 : 0; });
  highlight->OnHighlightClicked();
  EXPECT_EQ(taps, 1);
  EXPECT_EQ(audio.SoftClicks(), 1u);
  ostrel::Object::DestroyImmediate(go);
}

TEST(GameViewHighlightTest, TheManagerServesTheMapFromItsPools) {
  ostrel::Engine engine;
  testing::MapFixture fixture;
  Tile* tile = fixture.MakeTile("tile 202A\nhex 0,0 A\nhex 1,0 A\nspace A Hall\n", 8);
  ASSERT_NE(tile, nullptr);
  // No parent puts the manager at the scene's root. The services and pools are checked without a
  // tick, so Build has to leave them ready when it returns.
  GameViewHighlightManager* manager = GameViewHighlightManager::Build(nullptr);
  ASSERT_EQ(MapServices::InitializedHighlights(), manager);
  struct Size {
    Common::PrefabPool* pool;
    int size;
  };
  // These sizes repeat the ones passed in Build; a change there has to be made here as well.
  for (const Size& s : {Size{manager->PoolLocationHighlights(), 16}, Size{manager->PoolTileClouds(), 32},
                        Size{manager->PoolHexOutlines(), 64}, Size{manager->PoolHexExtrusions(), 32}}) {
    ASSERT_NE(s.pool, nullptr);
    EXPECT_EQ(s.pool->AvailableCount(), s.size);
    EXPECT_TRUE(s.pool->GrowIfEmpty);
  }
  tile->SetHighlight(true);
  // The tile text above has two hex lines, so highlighting takes two outlines from the pool, and
  // switching it off must bring the count back to zero.
  EXPECT_EQ(manager->PoolHexOutlines()->Count(), 2);
  ASSERT_TRUE(tile->Hexes[0]->Highlight);
  const auto spawned = manager->PoolHexOutlines()->SpawnedItems();
  EXPECT_NE(std::find(spawned.begin(), spawned.end(), tile->Hexes[0]->Highlight.get()), spawned.end());
  tile->SetHighlight(false);
  EXPECT_EQ(manager->PoolHexOutlines()->Count(), 0);

  // A cloud is paired with its tile until the map takes it.
  ostrel::GameObject* cloud = manager->PoolTileClouds()->Spawn();
  manager->AddTileCloud(tile->gameObject(), cloud);
  EXPECT_EQ(manager->TakeTileCloud(tile->gameObject()), cloud);
  // The first take removed the pair, so the same question now finds nothing.
  EXPECT_EQ(manager->TakeTileCloud(tile->gameObject()), nullptr);

  // The actions' highlight selection reaches the highlight's tap collider.
  ASSERT_EQ(Actions::ActionServices::HighlightSelectionIfAny(), manager);
  ostrel::GameObject* spot = manager->PoolLocationHighlights()->Spawn();
  GameViewHighlight* highlight = spot->GetComponent<GameViewHighlight>();
  ASSERT_NE(highlight, nullptr);
  // The last true matters: within a single frame the collider must come back after its removal.
  for (bool selectable : {true, false, true}) {
    Actions::ActionServices::HighlightSelection()->SetSelectable(spot, selectable);
    EXPECT_EQ(highlight->IsSelectable(), selectable);
  }
  ostrel::GameObject* plain = ostrel::GameObject::Create("NotAHighlight");
  {
    ostrel::LogCapture log;
    manager->SetSelectable(plain, true);
    manager->SetSelectable(nullptr, true);
    // One warning for the object without a highlight component and one for null; neither call may
    // crash.
    EXPECT_EQ(log.Count(ostrel::LogType::Warning), 2u);
  }
  // Destroying the manager runs its Shutdown, which has to clear both service entries.
  ostrel::Object::DestroyImmediate(manager->gameObject());
  EXPECT_EQ(MapServices::InitializedHighlights(), nullptr);
  EXPECT_EQ(Actions::ActionServices::HighlightSelectionIfAny(), nullptr);
}

TEST(GameViewManagerTest, ACallbackRegisteredTwiceRunsOncePerPress) {
  ostrel::Engine engine;
  // Without an instance nothing is registered.
  int presses = 0;
  // The address of the counter serves as the listener's key. No manager exists yet, so the call is
  // dropped, and the zero listener count further down proves it was not kept for later.
  GameViewManager::RegisterGameMenuCallback(&presses, [&] { ++presses; });
  GameViewButton* button = MakeButton(ostrel::Color::white);
  ostrel::GameObject* go = ostrel::GameObject::Create("GameViewManager");
  GameViewManager* manager = nullptr;
  {
    // The button has to be assigned before the manager wakes, because initialisation hooks the
    // button it finds at that moment.
    ostrel::DeferredAwakeScope defer;
    manager = go->AddComponent<GameViewManager>();
    manager->_buttonGameMenu = button;
  }
  EXPECT_EQ(manager->GameMenuListenerCount(), 0u);
  GameViewManager::RegisterGameMenuCallback(&presses, [&] { ++presses; });
  GameViewManager::RegisterGameMenuCallback(&presses, [&] { ++presses; });
  // Calls the press handler directly, so the button needs no tick to start first.
  button->OnButtonClicked();
  EXPECT_EQ(presses, 1);
  GameViewManager::UnregisterGameMenuCallback(&presses);
  button->OnButtonClicked();
  EXPECT_EQ(presses, 1);
  // The manager goes before the button, so that it can still take its hook off a live object.
  ostrel::Object::DestroyImmediate(go);
  ostrel::Object::DestroyImmediate(button->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN
