// The popups in a real window (scripts/test runs these under xvfb-run):
// each layout drawn from the interface art, and answered by clicks pushed as
// device events through the toolkit's event system.
#include <gtest/gtest.h>
#include "varn/source_root.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game_ui/game_view_button.h"
#include "game_ui/interface_art.h"
#include "game_ui/interface_scene.h"
#include "game_ui/interface_testing.h"
#include "game_ui/menu_views.h"
#include "game_ui/message_button_controller.h"
#include "game_ui/message_popup.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "startup/persistent_game_object.h"

#ifdef VARN_HAS_WINDOW_BACKEND
#include <SDL2/SDL.h>
#include <unistd.h>

#include "platform/render/render_testing.h"
#include "platform/render/window_backend.h"
#endif

namespace MOSK::VARN {
namespace {

#ifdef VARN_HAS_WINDOW_BACKEND

// The window opens at this size, and ToPixel and PixelAt use the same numbers to flip rows and
// index the frame, so they have to agree.
constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr float kFrame = 0.02f;

// This matches the mouse coordinates SDL events carry, so a Px goes into an event unchanged.
// Screen points and read-back frames count rows from the bottom and have to be flipped.
struct Px {
  int x, y;  // from the window's top-left
};

bool Near(const ostrel::Color32& a, const ostrel::Color32& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(const ostrel::Color32& c) {
  return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Opens a window for each test, builds the interface scene in it and picks up the popups. A test
// shows a message, runs frames to let time pass, then pushes mouse events or reads pixels back.
// Game time advances through Frame, so waits are counted in ticks and not by the wall clock.
class PopupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, with a
    // backend that was not opened.
    if (!ostrel::render::WindowBackend::DisplayAvailable())
      GTEST_SKIP() << "No display: these tests open a real window (scripts/test runs them under xvfb-run)";
    // Screen and Input hold static state, so what an earlier test left there is cleared before the
    // window opens.
    ostrel::Screen::ResetForTests();
    ostrel::Input::ResetForTests();
    std::string error;
    ASSERT_TRUE(backend.Open(ostrel::render::testing::TestWindowOptions(kWidth, kHeight), &error)) << error;
    // The game's captions, as the application loads them.
    auto table = ostrel::File::ReadAllText(std::string(VARN_SOURCE_ROOT) + "/data/localization/Main/Main_en.csv");
    ASSERT_TRUE(table.has_value());
    ostrel::ui::Localization::LoadCSV(*table);
    ostrel::ui::Localization::SetLanguage("English");
    ostrel::Scene* scene = ostrel::SceneManager::GetActiveScene();
    ASSERT_NE(scene, nullptr);
    BuildUIScene(*scene);
    popups = InterfacePopups::Current();
    ASSERT_NE(popups, nullptr);
    ostrel::GameObject* app = ostrel::GameObject::Create("PersistentGameObject");
    persistent = app->AddComponent<PersistentGameObject>();
    persistent->SetEnabled(false);
    app->AddComponent<testing::InputDelayTicker>()->target = persistent;
    captures = ostrel::render::testing::CaptureFolder("varn_popup_window");
    Frame(2);
  }
  void TearDown() override {
    // The judge is static and ACoveredPopupIgnoresClicks captures a popup pointer in it, so it is
    // dropped before a later test can call it with that popup gone. It stands before the early
    // return, so a skipped test clears it too.
    MessagePopup::SetTopJudge(nullptr);
    ostrel::ui::Localization::Reset();
    if (!backend.isOpen()) return;
    ostrel::render::testing::CloseTestWindow(backend, captures, HasFailure());
  }

  // The order matters: events are pumped before the tick, so one pushed beforehand is handled in
  // this same frame, and Present comes last, so a pixel read afterwards shows the state the tick
  // produced.
  void Frame(int n = 1) {
    for (int i = 0; i < n; ++i) {
      backend.PumpEvents(engine);
      engine.Tick(kFrame);
      backend.Present();
    }
  }
  // Rounds up to whole frames so the wait is not cut short: 0.05 s is 2.5 frames and runs 3.
  void Seconds(float s) { Frame(static_cast<int>(std::ceil(s / kFrame))); }

  ostrel::Camera* UICameraOf() { return popups->GetComponent<ostrel::Camera>(); }

  // Projects through the camera on the popups' object, so it fits objects which that camera draws.
  // Screen y grows upwards and Px y downwards: a screen y of 0 becomes 719, and 719 becomes 0.
  Px ToPixel(const ostrel::Vector3& world) {
    const ostrel::Vector3 s = UICameraOf()->WorldToScreenPoint(world);
    return {static_cast<int>(std::lround(s.x)), kHeight - 1 - static_cast<int>(std::lround(s.y))};
  }
  // The centre of an object's widget, or a point `inset` pixels in from its left edge.
  Px Centre(ostrel::GameObject* go) { return ToPixel(go->transform()->position()); }
  // Colour checks sample here because a caption can cover the centre of a button. The object needs
  // a UIWidget, whose corners 0 and 1 average to the middle of its left edge.
  Px LeftInside(ostrel::GameObject* go, int inset = 8) {
    auto* widget = go->GetComponent<ostrel::ui::UIWidget>();
    const auto corners = widget->worldCorners();  // bottom-left, top-left, top-right, bottom-right
    const Px left = ToPixel((corners[0] + corners[1]) * 0.5f);
    return {left.x + inset, left.y};
  }

  // Reads back the whole frame for one pixel, so a scan over many pixels takes its own copy
  // instead. Rows run bottom first: (10, 0) is index 719 * 1280 + 10 = 920330. The point must lie
  // inside the window. A failed read gives a default Color32.
  ostrel::Color32 PixelAt(Px p) {
    auto frame = backend.ReadPixels();
    if (!frame) return {};
    const auto px = frame->GetPixels32();
    return px[static_cast<size_t>(kHeight - 1 - p.y) * kWidth + static_cast<size_t>(p.x)];
  }
  void Capture(const std::string& name) { EXPECT_TRUE(backend.CaptureToPng((captures / (name + ".png")).string())); }

  // SDL copies the event into its queue and returns 1 when it was added. A failed ASSERT leaves
  // this function alone, so the failure is recorded but Click carries on.
  void Push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  }
  // A left click there: a move, the press, the release, a frame for each.
  void Click(Px p) {
    // Giving each event its own frame lets the toolkit see the pointer arrive, the button down and
    // the button up as separate states. A click therefore takes 0.06 s of game time, which counts
    // towards the input delay.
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
    SDL_Event up = down;
    up.type = SDL_MOUSEBUTTONUP;
    Push(up);
    Frame();
  }
  void Click(ostrel::GameObject* go) { Click(Centre(go)); }
  ostrel::GameObject* Find(MessagePopup* popup, const std::string& path) {
    ostrel::Transform* t = popup->transform()->Find(path);
    return t != nullptr ? t->gameObject() : nullptr;
  }

  ostrel::Engine engine;
  ostrel::render::WindowBackend backend;
  InterfacePopups* popups = nullptr;
  PersistentGameObject* persistent = nullptr;
  std::filesystem::path captures;
};

MessageChoiceItem Item(const std::string& key, const std::string& event) {
  MessageChoiceItem item;
  item.Localization.Key = key;
  item.Event = event;
  return item;
}

// --- Every layout drawn ---------------------------------------------------------------------------------

TEST_F(PopupWindowTest, EachLayoutDrawsItsControlsInTheInterfaceArt) {
  // The cases run in turn on one popup, so each also checks that the layout before it has left
  // nothing behind. A control in `shown` is judged by its pixel colour; one in `hidden` must exist
  // but be inactive, so a misspelt path fails instead of passing as hidden.
  struct Case {
    const char* name;
    PopupCenterOn pivot;
    std::function<void(MessagePopup*)> show;
    std::vector<std::string> shown;   // buttons drawn in the button colour
    std::vector<std::string> hidden;  // buttons not drawn
  };
  auto tex = std::make_shared<ostrel::Texture2D>(8, 8);
  const std::string choices = "Buttons/GridMultipleChoice/";
  const std::vector<Case> cases = {
      {"continue_top", PopupCenterOn::Top, [](MessagePopup* p) { p->ShowNormalMessage("A short message", {}, true, nullptr); },
       {}, {"Buttons/ButtonConfirm", "Buttons/ButtonCancel"}},
      {"continue_bottom", PopupCenterOn::Bottom,
       [](MessagePopup* p) {
         PopupOptions o;
         o.Pivot = PopupCenterOn::Bottom;
         p->ShowNormalMessage("A short message", o, true, nullptr);
       },
       {}, {"Buttons/ButtonConfirm"}},
      {"continue_porthole", PopupCenterOn::Porthole,
       [](MessagePopup* p) {
         PopupOptions o;
         o.Pivot = PopupCenterOn::Porthole;
         p->ShowNormalMessage("A short message", o, true, nullptr);
       },
       {}, {"Buttons/ButtonConfirm"}},
      {"confirm_cancel", PopupCenterOn::Top,
       [](MessagePopup* p) { p->ShowConfirmCancelMessage("End the round?", "Yes", "No", {}, [](bool) {}); },
       {"Buttons/ButtonConfirm", "Buttons/ButtonCancel"}, {choices + "Choice_0"}},
      {"multiple_choice", PopupCenterOn::Top,
       [](MessagePopup* p) {
         // Three items take Choice_0 to Choice_2, so Choice_3 must stay hidden; the separate
         // cancel item gets its own button.
         p->ShowMultipleChoiceMessage("Which way?", {}, {Item("Left", "L"), Item("Right", "R"), Item("Back", "B")},
                                      Item("Stay", "S"), [](const MessageChoiceItem&) {}, nullptr);
       },
       {choices + "Choice_0", choices + "Choice_1", choices + "Choice_2", choices + "ButtonCancelMultipleChoice"},
       {choices + "Choice_3", "Buttons/ButtonConfirm"}},
      {"numbered_choice", PopupCenterOn::Top,
       [](MessagePopup* p) { p->ShowNumberedChoiceMessage("How many?", {}, 1, 4, [](int) {}); },
       {choices + "Choice_0", choices + "Choice_3"}, {choices + "Choice_4", choices + "ButtonCancelMultipleChoice"}},
      {"challenge", PopupCenterOn::Top,
       [](MessagePopup* p) { p->ShowChallengeMessage("Test your might", {}, true, [](bool) {}, [](int) {}); },
       {"Buttons/ButtonIncrease", "Buttons/ButtonDecrease", "Buttons/CounterFrame/ButtonConfirmChallenge",
        "Buttons/CounterFrame/GridConfirmCancelChallenge/ButtonCancelChallenge"},
       {"Buttons/ButtonConfirm"}},
      {"additional_information", PopupCenterOn::Top,
       [](MessagePopup* p) {
         p->ShowAdditionalInformationMessage("The wolves attack", {}, MessageAdditionalInfo{2, 1, "UI_CONTINUE"}, nullptr);
       },
       {"Buttons/ButtonConfirmAdditionalInfo"}, {"Buttons/ButtonConfirm"}},
      {"hero_selection", PopupCenterOn::Top,
       [tex](MessagePopup* p) {
         p->ShowPlayerSelectMessage("Who goes?", {}, {tex, tex, tex, nullptr, nullptr}, nullptr, [](bool) {}, [](int) {},
                                    true);
       },
       {"Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonConfirmPlayerChoice",
        "Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonSkipPlayerChoice"},
       {"Buttons/ButtonConfirm"}},
      {"highlight_selection", PopupCenterOn::Top,
       [](MessagePopup* p) { p->ShowHighlightSelectMessage("Pick a place", {}, {}, nullptr, [](bool) {}, [](int) {}, false); },
       {"Buttons/HighlightChoice/ButtonConfirmHighlightChoice"},
       {"Buttons/HighlightChoice/ButtonSkipHighlightChoice", "Buttons/ButtonConfirm"}},
  };
  const ostrel::Color32 button = InterfaceArt::ColorOf("Button");
  const ostrel::Color32 panel = InterfaceArt::ColorOf("Panel");
  MessagePopup* popup = popups->MessageDialog.get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.show(popup);
    ASSERT_TRUE(popup->IsShowingMessage());
    // Half-faded controls would be blended with what lies behind them and miss the colour
    // tolerance.
    Seconds(0.4f);  // past the fade
    Capture(c.name);
    if (c.show && std::string(c.name).rfind("continue_", 0) == 0) {
      // The background at the popup's centre, and text only inside the label.
      EXPECT_TRUE(Near(PixelAt(Centre(popup->gameObject())), panel)) << Str(PixelAt(Centre(popup->gameObject())));
      auto* label = popup->_textLabel.get();
      const auto corners = label->worldCorners();
      const Px tl = ToPixel(corners[1]), br = ToPixel(corners[3]);
      const auto bgCorners = popup->_background->worldCorners();
      const Px btl = ToPixel(bgCorners[1]), bbr = ToPixel(bgCorners[3]);
      auto frame = backend.ReadPixels();
      const auto px = frame->GetPixels32();
      int inside = 0, outside = 0;
      for (int y = btl.y + 2; y < bbr.y - 2; ++y)
        for (int x = btl.x + 2; x < bbr.x - 2; ++x) {
          const ostrel::Color32 p = px[static_cast<size_t>(kHeight - 1 - y) * kWidth + static_cast<size_t>(x)];
          // Text is told by brightness: (210, 200, 180) counts, while (210, 180, 180) falls short
          // in green and is passed over. The panel's colour has to stay below these limits, or the
          // background would be counted as text.
          if (p.r < 200 || p.g < 190 || p.b < 170) continue;  // not the text's colour
          if (x >= tl.x - 1 && x <= br.x + 1 && y >= tl.y - 1 && y <= br.y + 1)
            ++inside;
          else
            ++outside;
        }
      // Without a minimum, a label that drew nothing would pass the check for stray pixels below.
      EXPECT_GT(inside, 20);
      EXPECT_EQ(outside, 0);
      // The continue control's frame.
      EXPECT_TRUE(Near(PixelAt(Centre(Find(popup, "Buttons/ContinueFrame/Arrow"))), InterfaceArt::ColorOf("Arrow")));
    }
    for (const auto& path : c.shown) {
      ostrel::GameObject* go = Find(popup, path);
      ASSERT_NE(go, nullptr) << path;
      EXPECT_TRUE(Near(PixelAt(LeftInside(go)), button)) << path << " " << Str(PixelAt(LeftInside(go)));
    }
    for (const auto& path : c.hidden) {
      ostrel::GameObject* go = Find(popup, path);
      ASSERT_NE(go, nullptr) << path;
      EXPECT_FALSE(go->activeInHierarchy()) << path;
    }
    popup->Close(false, nullptr);
    Frame();
  }
}

TEST_F(PopupWindowTest, TheBannerIconShowsTheNumberedBanner) {
  MessagePopup* popup = popups->MessageDialog.get();
  // 7 goes first, so 0 and -1 also prove that the banner of the message before is taken away.
  for (const int id : {7, 0, -1}) {
    SCOPED_TRACE(id);
    PopupOptions o;
    o.ExtraSpriteId = id;
    ASSERT_TRUE(popup->ShowNormalMessage("A group joins", o, true, nullptr));
    Seconds(0.4f);
    Capture("banner_" + std::to_string(id));
    const ostrel::Color32 at = PixelAt(Centre(popup->_spriteExtraIcon->gameObject()));
    // One comparison covers both outcomes: id 7 must match the banner's colour, and 0 and -1 must
    // not.
    EXPECT_EQ(Near(at, InterfaceArt::ColorOf("Banner07")), id == 7) << Str(at);
    popup->Close(false, nullptr);
    Frame();
  }
}

// --- Answered by clicks ----------------------------------------------------------------------------------

TEST_F(PopupWindowTest, ClicksAnswerOnlyAfterTheInputDelay) {
  MessagePopup* popup = popups->MessageDialog.get();
  int continued = 0;
  ASSERT_TRUE(popup->ShowNormalMessage("Click to go on", {}, true, [&] { ++continued; }));
  // The click that follows adds 0.06 s, so it ends about 0.36 s after the message opened, inside
  // the delay. The second wait brings the total past 0.6 s, where clicks count.
  Seconds(0.3f);
  Click(Find(popup, "Buttons/ButtonNext"));  // within half a second
  EXPECT_EQ(continued, 0);
  Seconds(0.3f);
  Click(Find(popup, "Buttons/ButtonNext"));
  EXPECT_EQ(continued, 1);
  // The message has been answered but is still open, because the callback does not close it; a
  // further click must not answer twice.
  Click(Find(popup, "Buttons/ButtonNext"));
  EXPECT_EQ(continued, 1);
  popup->Close(false, nullptr);

  std::vector<int> answers;
  ASSERT_TRUE(popup->ShowConfirmCancelMessage("Go?", "Yes", "No", {}, [&](bool ok) { answers.push_back(ok); }));
  Seconds(0.6f);
  Capture("click_cancel");
  Click(Find(popup, "Buttons/ButtonCancel"));
  EXPECT_EQ(answers, std::vector<int>{0});
  popup->Close(false, nullptr);

  std::string picked;
  ASSERT_TRUE(popup->ShowMultipleChoiceMessage("Which?", {}, {Item("One", "E0"), Item("Two", "E1"), Item("Three", "E2")},
                                               std::nullopt, [&](const MessageChoiceItem& i) { picked = i.Event; },
                                               nullptr));
  Seconds(0.6f);
  Click(Find(popup, "Buttons/GridMultipleChoice/Choice_2"));
  EXPECT_EQ(picked, "E2");
  popup->Close(false, nullptr);
}

TEST_F(PopupWindowTest, TheChallengeCounterAndThePortraitsFollowClicks) {
  MessagePopup* popup = popups->MessageDialog.get();
  std::vector<int> deltas;
  ASSERT_TRUE(popup->ShowChallengeMessage("How much?", {}, false, [](bool) {}, [&](int d) { deltas.push_back(d); }));
  Seconds(0.6f);
  Click(Find(popup, "Buttons/ButtonIncrease"));
  Click(Find(popup, "Buttons/ButtonIncrease"));
  Click(Find(popup, "Buttons/ButtonDecrease"));
  Capture("challenge_after_clicks");
  // The callback gets steps, not totals; the label holds the running sum, 1 + 1 - 1 = 1.
  EXPECT_EQ(deltas, (std::vector<int>{1, 1, -1}));
  EXPECT_EQ(popup->_buttonController->_labelChallengeValue->text(), "1");
  popup->Close(false, nullptr);

  auto tex = std::make_shared<ostrel::Texture2D>(8, 8);
  int picked = -1;
  // The predicate reads picked when it is called, so the confirm button can follow the choice:
  // disabled while picked is -1, enabled once a portrait sets it to 1. The lambdas refer to a
  // local variable, so the popup is closed before the function ends.
  ASSERT_TRUE(popup->ShowPlayerSelectMessage("Who?", {}, {tex, tex, tex}, [&] { return picked >= 0; }, [](bool) {},
                                             [&](int i) { picked = i; }, false));
  Seconds(0.6f);
  const std::string confirm = "Buttons/PlayerChoice/GridPlayerChoiceConfirmation/ButtonConfirmPlayerChoice";
  EXPECT_FALSE(Find(popup, confirm)->GetComponent<GameViewButton>()->IsEnabled());
  ostrel::GameObject* portrait = Find(popup, "Buttons/PlayerChoice/GridPlayerChoice/Portrait_1");
  Click(portrait);
  Capture("portrait_picked");
  EXPECT_EQ(picked, 1);
  EXPECT_TRUE(Near(PixelAt(Centre(portrait)), InterfaceArt::ColorOf("HexOutline"))) << Str(PixelAt(Centre(portrait)));
  EXPECT_TRUE(Find(popup, confirm)->GetComponent<GameViewButton>()->IsEnabled());
  popup->Close(false, nullptr);
}

TEST_F(PopupWindowTest, ACoveredPopupIgnoresClicks) {
  MessagePopup* main = popups->MessageDialog.get();
  MessagePopup* interrupt = popups->MessageDialogInterrupt.get();
  // The interrupt popup counts as top at all times, the main one while the interrupt shows
  // nothing. The judge holds a raw pointer into the scene, and TearDown clears it.
  MessagePopup::SetTopJudge([interrupt](const MessagePopup* p) { return p == interrupt || !interrupt->IsShowingMessage(); });
  int answers = 0;
  PopupOptions bottom;
  bottom.Pivot = PopupCenterOn::Bottom;
  ASSERT_TRUE(main->ShowConfirmCancelMessage("Below", "Yes", "No", bottom, [&](bool) { ++answers; }));
  ASSERT_TRUE(interrupt->ShowNormalMessage("On top", {}, false, nullptr));
  // Both messages are past the input delay here, so a click that is ignored is ignored because of
  // the judge.
  Seconds(0.6f);
  Capture("covered");
  Click(Find(main, "Buttons/ButtonConfirm"));
  EXPECT_EQ(answers, 0);
  interrupt->Close(false, nullptr);
  Frame();
  Click(Find(main, "Buttons/ButtonConfirm"));
  EXPECT_EQ(answers, 1);
}

// --- Menu views --------------------------------------------------------------------------------------------

class NameCard : public MiniViewBase<std::string> {
 protected:
  void LoadModel() override {
    if (auto* label = GetComponentInChildren<ostrel::ui::UILabel>(true)) label->SetText(_model != nullptr ? *_model : "");
  }
};

class NameMenu : public VARN_MenuViewManager<std::string> {
 protected:
  void SelectMiniView(MiniViewBase<>* picked) override {
    // The base class runs first so that the menu's own selection is in place; then each card is
    // told whether it is the picked one. With null, each card is deselected.
    VARN_MenuViewManager<std::string>::SelectMiniView(picked);
    for (const auto& item : Items)
      if (auto* card = dynamic_cast<NameCard*>(item.get())) card->SetIsSelected(item.get() == picked);
  }
};

void BuildCard(ostrel::GameObject& root) {
  root.SetName("Card");
  root.SetLayer(kInterfaceLayer);
  auto* sprite = root.AddComponent<ostrel::ui::UISprite>();
  sprite->SetAtlas(InterfaceArt::Atlas());
  sprite->SetSpriteName("Button");
  sprite->SetType(ostrel::ui::UIBasicSprite::Type::Sliced);
  sprite->SetDimensions(180, 110);
  sprite->SetDepth(40);
  ostrel::ui::UITools::AddWidgetCollider(&root);
  // White leaves the sprite's colour alone under the pointer. The pointer still rests on the
  // clicked card when the test samples it, so a hover tint would spoil the comparison.
  root.AddComponent<ostrel::ui::UIButton>()->hover = ostrel::Color::white;
  auto* label = ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(&root, 41, "Name");
  label->SetDimensions(160, 30);
  label->SetFontSize(20);
  auto* card = root.AddComponent<NameCard>();
  // The handler captures the card by raw pointer; button and card sit on the same object, so they
  // go away together.
  ostrel::ui::EventDelegate::Add(root.GetComponent<ostrel::ui::UIButton>()->onClick, card,
                                 [card] { card->OnMiniViewButtonClicked(); });
}

TEST_F(PopupWindowTest, ClickingACardSelectsItAndDimsTheOthers) {
  ostrel::GameObject* root = popups->gameObject();
  NameMenu* menu = nullptr;
  ostrel::ui::UIGrid* grid = nullptr;
  {
    ostrel::DeferredAwakeScope defer;  // the manager and the pool wake once they are set up
    ostrel::GameObject* menuGo = ostrel::ui::UITools::AddChild(root, "Cards");
    menu = menuGo->AddComponent<NameMenu>();
    ostrel::GameObject* gridGo = ostrel::ui::UITools::AddChild(menuGo, "Grid");
    gridGo->transform()->SetLocalPosition(ostrel::Vector3(-200, 0, 0));
    grid = gridGo->AddComponent<ostrel::ui::UIGrid>();
    grid->cellWidth = 200;
    grid->cellHeight = 120;
    grid->pivot = ostrel::ui::Pivot::TopLeft;
    ostrel::GameObject* poolGo = ostrel::ui::UITools::AddChild(menuGo, "Pool");
    auto* pool = poolGo->AddComponent<Common::PrefabPool>();
    pool->Prefab = ostrel::ObjectTemplate::FromBuilder("Card", &BuildCard);
    pool->Size = 4;
    menu->_prefabPool = pool;
  }
  // The cards keep pointers to these strings, and the test compares the selected model by address.
  // The vector must not grow while the menu is in use, and the loop below takes its elements by
  // reference.
  std::vector<std::string> names = {"Aren", "Bryn", "Cael"};
  std::vector<NameCard*> cards;
  for (auto& n : names) {
    auto* card = dynamic_cast<NameCard*>(menu->CreateNewView());
    ASSERT_NE(card, nullptr);
    card->SetModel(&n);
    cards.push_back(card);
  }
  grid->Reposition();
  Seconds(0.1f);
  Click(cards[1]->gameObject());
  Frame();
  Capture("cards_selected");
  EXPECT_EQ(menu->GetSelectedIndex(), 1);
  EXPECT_EQ(menu->GetSelectedModel(), &names[1]);
  const ostrel::Color32 lit = InterfaceArt::ColorOf("Button");
  // An unselected card is expected at half brightness, with integer division: a channel of 101
  // becomes 50. The check below allows 4 instead of 3, which leaves room for a different rounding.
  const ostrel::Color32 dim(static_cast<uint8_t>(lit.r / 2), static_cast<uint8_t>(lit.g / 2), static_cast<uint8_t>(lit.b / 2), 255);
  for (int i = 0; i < 3; ++i) {
    const ostrel::Color32 at = PixelAt(LeftInside(cards[static_cast<size_t>(i)]->gameObject()));
    EXPECT_TRUE(Near(at, i == 1 ? lit : dim, 4)) << i << " " << Str(at);
  }
}

#else

// Keeps the suite visible in a build without the backend, where it reports a skip instead of
// having no tests.
TEST(PopupWindowTest, NeedsTheWindowBackend) { GTEST_SKIP() << "Built without the window backend (SDL2)"; }

#endif

}  // namespace
}  // namespace MOSK::VARN
