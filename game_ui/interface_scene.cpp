#include "game_ui/interface_scene.h"

#include <string>
#include <tuple>

#include "content/ui_localization_packet.h"
#include "foundation/widgets/widget_variants.h"
#include "platform/widgets/event_delegate.h"
#include "game_ui/board_input.h"
#include "game_ui/cutscene_controller.h"
#include "game_ui/game_view_button.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/interface_art.h"
#include "game_ui/menu_views.h"
#include "game_ui/message_button_controller.h"
#include "game_ui/message_popup.h"
#include "game_ui/ui_game.h"
#include "game_ui/ui_threat_meter.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_camera.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_root.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_table.h"
#include "platform/widgets/ui_tools.h"
#include "scenario/services.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

namespace {

using ostrel::GameObject;
using ostrel::Vector3;
namespace ui = ostrel::ui;

InterfacePopups* g_popups = nullptr;

// Seconds of a popup's fade.
constexpr float kPopupFadeSeconds = 0.25f;
const ostrel::Color kTextColor(0.96f, 0.93f, 0.86f, 1.0f);

GameObject* Child(GameObject* parent, const std::string& name, const Vector3& at = Vector3(0, 0, 0)) {
  GameObject* go = ui::UITools::AddChild(parent, name);
  go->transform()->SetLocalPosition(at);
  return go;
}

// Flat sprites draw simple: slicing a flat colour changes nothing and leaves seams between the slices.
ui::UISprite* Sprite(GameObject* go, const std::string& spriteName, int depth, int w, int h, bool sliced = false) {
  auto* sprite = go->AddComponent<ui::UISprite>();
  sprite->SetAtlas(InterfaceArt::Atlas());
  sprite->SetSpriteName(spriteName);
  if (sliced) sprite->SetType(ui::UIBasicSprite::Type::Sliced);
  sprite->SetDepth(depth);
  sprite->SetDimensions(w, h);
  return sprite;
}

ui::UILabel* Label(GameObject* parent, const std::string& name, int depth, int w, int h, int fontSize,
                   const Vector3& at = Vector3(0, 0, 0)) {
  auto* label = ui::UITools::AddWidget<ui::UILabel>(parent, depth, name);
  label->transform()->SetLocalPosition(at);
  label->SetFontName("DejaVu Sans");
  label->SetFontSize(fontSize);
  label->SetOverflowMethod(ui::UILabel::Overflow::ShrinkContent);
  label->SetAlignment(ui::UILabel::Alignment::Center);
  label->SetDimensions(w, h);
  label->SetColor(kTextColor);
  return label;
}

// A button of the interface: a sliced sprite with a collider, the toolkit
// button, a caption with its localizer, and the application's button.
GameViewButton* Button(GameObject* parent, const std::string& name, const Vector3& at, int depth, int w = 240,
                       int h = 56, const std::string& spriteName = "Button", const std::string& caption = {}) {
  GameObject* go = Child(parent, name, at);
  Sprite(go, spriteName, depth, w, h);
  ui::UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<ui::UIButton>();
  button->hover = ostrel::Color::white;
  button->pressed = ostrel::Color(0.85f, 0.85f, 0.85f, 1.0f);
  button->duration = 0.0f;
  ui::UILabel* label = Label(go, "Caption", depth + 1, w - 16, h - 12, 22);
  // The caption's height follows its text, so that it stays centred on the button.
  label->SetOverflowMethod(ui::UILabel::Overflow::ResizeHeight);
  label->SetText(caption);
  label->gameObject()->AddComponent<UILocalizationPacket>();
  return go->AddComponent<GameViewButton>();
}

// The continue control: a tap area over the whole popup (the popup sizes it).
GameViewButton* TapArea(GameObject* parent, const std::string& name, int depth) {
  GameObject* go = Child(parent, name);
  auto* widget = go->AddComponent<ui::UIWidget>();
  widget->SetDepth(depth);
  widget->SetDimensions(820, 200);
  ui::UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<ui::UIButton>();
  button->hover = ostrel::Color::white;
  button->pressed = ostrel::Color::white;
  return go->AddComponent<GameViewButton>();
}

ui::UIGrid* Grid(GameObject* parent, const std::string& name, const Vector3& at, float cellW, float cellH,
                 int maxPerLine = 0) {
  GameObject* go = Child(parent, name, at);
  auto* grid = go->AddComponent<ui::UIGrid>();
  grid->arrangement = ui::UIGrid::Arrangement::Horizontal;
  grid->pivot = ui::Pivot::Top;
  grid->cellWidth = cellW;
  grid->cellHeight = cellH;
  grid->maxPerLine = maxPerLine;
  grid->hideInactive = true;
  return grid;
}

MessageButtonController* BuildAnswerArea(GameObject* popup, ui::UISprite* background, const MessagePopupShape& shape) {
  GameObject* area = Child(popup, "Buttons", Vector3(0, -60, 0));
  auto* c = area->AddComponent<MessageButtonController>();
  constexpr float kRow = -32.0f;

  // Continue.
  c->_buttonNext = TapArea(area, "ButtonNext", 1);
  GameObject* frame = Child(area, "ContinueFrame", Vector3(360, kRow, 0));
  Sprite(frame, "Frame", 6, 56, 56);
  Sprite(Child(frame, "Arrow"), "Arrow", 7, 32, 32, false);
  c->_spriteContinueFrame = frame;

  // Confirm and cancel.
  c->_buttonConfirm = Button(area, "ButtonConfirm", Vector3(130, kRow, 0), 3);
  c->_buttonCancel = Button(area, "ButtonCancel", Vector3(-130, kRow, 0), 3);

  // Choices: one grid of three a row, the cancel last.
  ui::UIGrid* choices = Grid(area, "GridMultipleChoice", Vector3(0, kRow, 0), 260, 66, 3);
  c->_gridMultipleChoice = choices;
  for (int i = 0; i < shape.choiceButtons; ++i)
    c->_linkedButtons.emplace_back(Button(choices->gameObject(), "Choice_" + std::to_string(i), Vector3(), 3));
  c->_buttonCancelMultipleChoice = Button(choices->gameObject(), "ButtonCancelMultipleChoice", Vector3(), 3);

  // Challenge: - counter +, then cancel and confirm (the confirm belongs to the counter).
  c->_buttonDecrease = Button(area, "ButtonDecrease", Vector3(-130, kRow, 0), 3, 72, 56, "Button", "-");
  GameObject* counter = Child(area, "CounterFrame", Vector3(0, kRow, 0));
  c->_spriteChallengeValue = Sprite(counter, "Frame", 3, 120, 56);
  c->_labelChallengeValue = Label(counter, "CounterLabel", 4, 100, 44, 30);
  c->_buttonConfirmChallenge = Button(counter, "ButtonConfirmChallenge", Vector3(130, -76, 0), 3);
  c->_buttonIncrease = Button(area, "ButtonIncrease", Vector3(130, kRow, 0), 3, 72, 56, "Button", "+");
  // The cancel row belongs to the counter too, so that it goes with the challenge's controls.
  ui::UIGrid* challengeRow = Grid(counter, "GridConfirmCancelChallenge", Vector3(-130, -76, 0), 260, 66);
  c->_gridConfirmCancelChallenge = challengeRow;
  c->_buttonCancelChallenge = Button(challengeRow->gameObject(), "ButtonCancelChallenge", Vector3(), 3);

  // Additional information: two numbers, an extra line and continue.
  GameObject* info = Child(area, "AdditionalInfo");
  c->_parentAdditionalInfo = info;
  ui::UIGrid* numbers = Grid(info, "Numbers", Vector3(0, kRow, 0), 140, 60);
  c->_gridAdditionalInfo = numbers;
  for (int i = 0; i < 2; ++i) {
    GameObject* box = Child(numbers->gameObject(), "Number" + std::to_string(i));
    Sprite(box, "Frame", 3, 120, 52);
    c->_labelsAdditionalInfo.emplace_back(Label(box, "Value", 4, 100, 40, 28));
  }
  c->_labelAdditionalInfoEffect = Label(info, "Effect", 4, 700, 40, 22, Vector3(0, kRow - 54, 0));
  c->_buttonConfirmAdditionalInfo = Button(area, "ButtonConfirmAdditionalInfo", Vector3(0, -140, 0), 3);
  GameObject* bottom = Child(background->gameObject(), "BottomAnchor", Vector3(0, -236, 0));
  c->_widgetBottomAnchor = bottom;
  c->_spriteBG = background;

  // Hero selection: a row of portraits, the marker, skip and confirm.
  GameObject* heroes = Child(area, "PlayerChoice");
  c->_parentPlayerChoice = heroes;
  ui::UIGrid* portraits = Grid(heroes, "GridPlayerChoice", Vector3(0, -50, 0), 110, 110);
  c->_gridPlayerChoice = portraits;
  for (int i = 0; i < shape.portraits; ++i) {
    GameViewButton* portrait = Button(portraits->gameObject(), "Portrait_" + std::to_string(i), Vector3(), 3, 96, 96,
                                      "Button2_Normal");
    auto* picture = ui::UITools::AddWidget<ui::UITexture>(portrait->gameObject(), 4, "Texture");
    picture->SetDimensions(64, 64);
    c->_buttonsPlayerChoice.emplace_back(portrait);
  }
  GameObject* marker = Child(heroes, "HighlightPlayerChoice");
  Sprite(marker, "HexOutline", 8, 36, 36);
  c->_highlightPlayerChoice = marker;
  ui::UIGrid* heroButtons = Grid(heroes, "GridPlayerChoiceConfirmation", Vector3(0, -150, 0), 260, 66);
  c->_gridPlayerChoiceConfirmation = heroButtons;
  c->_buttonSkipPlayerChoice = Button(heroButtons->gameObject(), "ButtonSkipPlayerChoice", Vector3(), 3);
  c->_buttonConfirmPlayerChoice = Button(heroButtons->gameObject(), "ButtonConfirmPlayerChoice", Vector3(), 3);

  // Highlight selection: the board's highlights are the choices; skip and confirm here.
  GameObject* board = Child(area, "HighlightChoice");
  c->_parentHighlightChoice = board;
  c->_buttonSkipHighlightChoice = Button(board, "ButtonSkipHighlightChoice", Vector3(-130, kRow, 0), 3);
  c->_buttonConfirmHighlightChoice = Button(board, "ButtonConfirmHighlightChoice", Vector3(130, kRow, 0), 3);

  // Fixed captions of the layouts that have no asker's caption.
  auto key = [](const ostrel::Ref<GameViewButton>& b, const char* k) {
    if (b) b->SetLocalization(::LocalizationPacket(k));
  };
  key(c->_buttonConfirmChallenge, "UI_CONFIRM");
  key(c->_buttonCancelChallenge, "UI_CANCEL");
  key(c->_buttonConfirmAdditionalInfo, "UI_CONTINUE");
  key(c->_buttonSkipPlayerChoice, "UI_SKIP");
  key(c->_buttonConfirmPlayerChoice, "UI_CONFIRM");
  key(c->_buttonSkipHighlightChoice, "UI_SKIP");
  key(c->_buttonConfirmHighlightChoice, "UI_CONFIRM");
  c->HideAll();
  return c;
}

// A panel of its own at a depth, under parent.
GameObject* Panel(GameObject* parent, const std::string& name, int depth, bool active = false) {
  GameObject* go = Child(parent, name);
  go->AddComponent<ui::UIPanel>()->SetDepth(depth);
  go->SetActive(active);
  return go;
}

// A button of the display: its sprite, collider, the gated toolkit button with
// its element, and a localized caption. The click runs `onClick` on the display.
Common::MOSK_UIButton* HudButton(GameObject* parent, const std::string& name, const Vector3& at, int depth, int w,
                                 int h, const std::string& captionKey, UI_Element element,
                                 void (UI_Game::*onClick)()) {
  GameObject* go = Child(parent, name, at);
  Sprite(go, "Button", depth, w, h);
  ui::UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<Common::MOSK_UIButton>();
  button->Id = element;
  button->hover = ostrel::Color::white;
  button->pressed = ostrel::Color(0.85f, 0.85f, 0.85f, 1.0f);
  button->duration = 0.0f;
  ui::UILabel* label = Label(go, "Caption", depth + 1, w - 16, h - 12, 22);
  // The caption's height follows its text, so that it stays centred on the button.
  label->SetOverflowMethod(ui::UILabel::Overflow::ResizeHeight);
  label->gameObject()->AddComponent<UILocalizationPacket>()->UpdateLocalization(captionKey);
  ui::EventDelegate::Add(button->onClick, [onClick] {
    if (UI_Game::IsInitialized()) (UI_Game::Instance()->*onClick)();
  });
  return button;
}

// The full-screen black cover of scene moves, over everything, and the input
// blocker just under it.
void BuildCover(GameObject* root, UI_Game* hud) {
  GameObject* cover = Panel(root, "SceneTransitioner", 100, true);
  GameObject* black = Child(cover, "Black");
  auto* sprite = Sprite(black, "Black", 0, 4096, 4096);
  sprite->SetAlpha(0.0f);
  auto* fade = black->AddComponent<ui::TweenAlpha>();
  fade->from = 0.0f;
  fade->to = 1.0f;
  fade->duration = UI_Game::kTransitionSeconds;
  fade->SetEnabled(false);
  hud->SceneTransitioner = fade;

  GameObject* blocker = Panel(root, "InputBlocker", 90);
  auto* area = blocker->AddComponent<ui::UIWidget>();
  area->SetDimensions(4096, 4096);
  ui::UITools::AddWidgetCollider(blocker);
  hud->InputBlocker = blocker;
}

// The threat track at the top left: a frame with an open middle around the
// fill, which grows from the track's left end, and eight hidden markers.
void BuildThreatMeter(GameObject* game, UI_Game* hud) {
  GameObject* go = Child(game, "ThreatMeter", Vector3(-600, 250, 0));
  auto* meter = go->AddComponent<UIThreatMeter>();
  constexpr int kLength = static_cast<int>(UIThreatMeter::kTrackLength);
  for (const auto& [name, at, w, h] : {std::tuple{"FrameTop", Vector3(kLength / 2.0f, 14, 0), kLength + 8, 4},
                                       std::tuple{"FrameBottom", Vector3(kLength / 2.0f, -14, 0), kLength + 8, 4},
                                       std::tuple{"FrameLeft", Vector3(-2, 0, 0), 4, 32},
                                       std::tuple{"FrameRight", Vector3(kLength + 2.0f, 0, 0), 4, 32}})
    Sprite(Child(go, name, at), "Frame", 1, w, h);
  GameObject* fill = Child(go, "LevelMeter");
  ui::UISprite* fillSprite = Sprite(fill, "ThreatFill", 2, 2, 24);
  fillSprite->SetPivot(ui::Pivot::Left);
  fillSprite->SetEnabled(false);
  meter->LevelMeter = fillSprite;
  GameObject* cap = Child(go, "ThreatMeterCapFX");
  Sprite(cap, "HexOutline", 3, 6, 28);
  cap->SetActive(false);
  meter->ThreatMeterCapFX = cap;
  meter->ThreatValue = Label(go, "ThreatValue", 4, 120, 30, 20, Vector3(kLength / 2.0f, -34, 0));
  for (int i = 0; i < 8; ++i) {
    GameObject* marker = Child(go, "Marker_" + std::to_string(i), Vector3(0, 26, 0));
    ui::UISprite* sprite = Sprite(marker, "Marker", 5, 24, 24);
    sprite->SetColor(ostrel::Color(UIThreatMeter::kYellowColor));
    ui::UITools::AddWidgetCollider(marker);
    ui::UILabel* number = Label(marker, "Label", 6, 22, 20, 14);
    number->SetColor(ostrel::Color::black);
    marker->SetActive(false);
    meter->Markers.emplace_back(sprite);
  }
  GameObject* ring = Child(go, "MarkerHighlight");
  Sprite(ring, "HexOutline", 4, 32, 32);
  ring->SetActive(false);
  meter->MarkerHighlight = ring;
  GameObject* dark = Child(go, "DarknessParent");
  ui::UISprite* shade = Sprite(dark, "Black", 7, kLength, 24);
  shade->SetAlpha(0.5f);
  dark->transform()->SetLocalPosition(Vector3(kLength / 2.0f, 0, 0));
  dark->SetActive(false);
  meter->DarknessParent = dark;
  hud->ThreatMeterWidget = meter;
}

// The in-game display: end round, menu, provoke, the objective, the rules and the lore gain.
void BuildGamePanel(GameObject* shared, UI_Game* hud) {
  GameObject* game = Panel(shared, "PanelGame", 5);
  hud->PanelGame = game;
  hud->ButtonEndRound = HudButton(game, "ButtonEndRound", Vector3(520, -310, 0), 2, 200, 64, "UI_END_ROUND",
                                  UI_Element::EndRoundButton, &UI_Game::OnEndRoundButtonClicked);
  hud->ButtonMenu = HudButton(game, "ButtonMenu", Vector3(570, 320, 0), 2, 120, 52, "UI_MENU",
                              UI_Element::OptionsButton, &UI_Game::OnMenuButtonClicked);
  hud->ButtonProvoke = HudButton(game, "ButtonProvoke", Vector3(300, -310, 0), 2, 200, 64, "UI_PROVOKE",
                                 UI_Element::ProvokeButton, &UI_Game::OnProvokeButtonClicked);

  GameObject* objective = Child(game, "Objective", Vector3(0, 320, 0));
  Sprite(objective, "Panel", 1, 560, 48);
  ui::UILabel* objectiveLabel = Label(objective, "LabelObjective", 2, 540, 40, 22);
  hud->LabelObjective = objectiveLabel->gameObject()->AddComponent<UILocalizationPacket>();

  GameObject* rules = Child(game, "TableAdventureRules", Vector3(-520, 250, 0));
  auto* table = rules->AddComponent<ui::UITable>();
  hud->TableAdventureRules = table;
  for (int i = 0; i < 4; ++i) {
    ui::UILabel* rule = Label(rules, "Rule_" + std::to_string(i), 2, 220, 30, 18);
    rule->SetAlignment(ui::UILabel::Alignment::Left);
    hud->LabelAdventureRules.emplace_back(rule);
  }

  ui::UILabel* lore = Label(game, "LoreGain", 6, 300, 48, 34, Vector3(0, 120, 0));
  lore->gameObject()->SetActive(false);
  hud->LabelLoreGain = lore;
  GameObject* detail = Panel(game, "LoreDetailWindow", 7);
  detail->transform()->SetLocalPosition(Vector3(0, 40, 0));
  Sprite(detail, "Panel", 0, 420, 120);
  hud->LabelLoreDetail = Label(detail, "LabelLoreDetail", 1, 400, 100, 20);
  hud->LoreDetailWindow = detail;

  hud->CameraControlsNotification =
      HudButton(game, "CameraControlsNotification", Vector3(-420, -250, 0), 2, 400, 44, "UI_CAMERA_CONTROLS",
                UI_Element::Invalid, &UI_Game::OnCameraControlsNotificationClicked)
          ->gameObject();

  BuildThreatMeter(game, hud);

  GameObject* saving = Child(game, "LabelAutoSaving", Vector3(-520, -320, 0));
  Label(saving, "Text", 3, 220, 30, 18)->SetText("...");
  saving->SetActive(false);
  hud->LabelAutoSaving = saving;
}

}  // namespace

MessagePopup* BuildMessagePopup(GameObject* parent, const std::string& name, int panelDepth,
                                const MessagePopupShape& shape) {
  ostrel::DeferredAwakeScope defer;
  GameObject* go = ui::UITools::AddChild(parent, name);
  go->SetLayer(kInterfaceLayer);
  auto* panel = go->AddComponent<ui::UIPanel>();
  panel->SetDepth(panelDepth);
  auto* fade = go->AddComponent<ui::TweenAlpha>();
  fade->from = 0.0f;
  fade->to = 1.0f;
  fade->duration = kPopupFadeSeconds;
  fade->SetEnabled(false);
  auto* popup = go->AddComponent<MessagePopup>();
  popup->_tweenAlpha = fade;

  GameObject* bg = Child(go, "Background");
  ui::UISprite* background = Sprite(bg, "Panel", 0, 820, 240);
  popup->_background = background;

  ui::UILabel* label = Label(go, "Label", 2, MessagePopup::kWideWidth, 40, 27, Vector3(0, 20, 0));
  label->SetOverflowMethod(ui::UILabel::Overflow::ResizeHeight);
  popup->_textLabel = label;
  popup->_localizedText = label->gameObject()->AddComponent<UILocalizationPacket>();
  auto* clamp = label->gameObject()->AddComponent<Common::LabelClampHeight>();
  clamp->_clampHeight = 260.0f;
  clamp->SetStartingFontSize(27);
  popup->_labelClampHeight = clamp;

  GameObject* inside = Child(go, "IconInside", Vector3(-300, 20, 0));
  popup->_spriteIconInside = Sprite(inside, "Frame", 1, 96, 96);
  inside->SetActive(false);
  GameObject* extra = Child(go, "ExtraIcon", Vector3(-360, 20, 0));
  popup->_spriteExtraIcon = Sprite(extra, InterfaceArt::BannerName(1), 5, 64, 64, false);
  extra->SetActive(false);

  popup->_buttonController = BuildAnswerArea(go, background, shape);
  go->SetActive(false);
  return popup;
}

// --- The popups' holder and the camera --------------------------------------------------------------

InterfacePopups* InterfacePopups::Current() { return g_popups; }
void InterfacePopups::Awake() { g_popups = this; }
void InterfacePopups::OnDestroy() {
  if (g_popups == this) g_popups = nullptr;
}

bool IsInterruptPopupShowing() {
  InterfacePopups* popups = InterfacePopups::Current();
  return popups != nullptr && popups->MessageDialogInterrupt && popups->MessageDialogInterrupt->IsShowingMessage();
}

void InterfaceCameraFit::Fit() {
  if (auto* camera = GetComponent<ostrel::Camera>()) camera->SetOrthographicSize(ostrel::Screen::height() * 0.5f);
}

// --- Scenes -------------------------------------------------------------------------------------------

void BuildUIScene(ostrel::Scene&) {
  ostrel::DeferredAwakeScope defer;
  GameObject* root = GameObject::Create("UI Root");
  root->SetLayer(kInterfaceLayer);
  auto* uiRoot = root->AddComponent<ui::UIRoot>();
  uiRoot->scalingStyle = ui::UIRoot::Scaling::Constrained;
  uiRoot->manualWidth = 1280;
  uiRoot->manualHeight = 720;
  uiRoot->fitHeight = true;
  uiRoot->fitWidth = false;
  auto* camera = root->AddComponent<ostrel::Camera>();
  camera->SetOrthographic(true);
  camera->SetNearClipPlane(-100.0f);
  camera->SetFarClipPlane(100.0f);
  camera->SetCullingMask(1 << kInterfaceLayer);
  camera->SetDepth(kInterfaceCameraDepth);
  camera->SetClearFlags(ostrel::CameraClearFlags::Depth);
  root->AddComponent<InterfaceCameraFit>();
  auto* events = root->AddComponent<ui::UICamera>();
  events->eventReceiverMask = 1 << kInterfaceLayer;
  root->AddComponent<ui::UIPanel>();

  auto* popups = root->AddComponent<InterfacePopups>();
  popups->MessageDialog = BuildMessagePopup(root, "MessageDialog", 20);
  popups->MessageDialogEnemyActivation = BuildMessagePopup(root, "MessageDialogEnemyActivation", 22);
  popups->MessageDialogTutorialGameScene = BuildMessagePopup(root, "MessageDialogTutorialGameScene", 24);
  popups->MessageDialogTutorialRestScene = BuildMessagePopup(root, "MessageDialogTutorialRestScene", 24);
  popups->MessageDialogTutorialTitlesceen = BuildMessagePopup(root, "MessageDialogTutorialTitlesceen", 24);
  popups->MessageDialogInterrupt = BuildMessagePopup(root, "MessageDialogInterrupt", 30);

  auto* hud = root->AddComponent<UI_Game>();
  hud->PanelTitlescreen = Panel(root, "PanelTitlescreen", 1);
  GameObject* shared = Panel(root, "PanelSharedGameWorldmap", 2);
  hud->PanelSharedGameWorldmap = shared;
  hud->PanelRestScene = Panel(shared, "PanelRestScene", 3);
  hud->PanelMapScene = Panel(shared, "PanelMapScene", 3);
  BuildGamePanel(shared, hud);
  GameObject* loading = Panel(root, "PanelLoadingScreen", 80);
  Sprite(Child(loading, "Background"), "Black", 0, 4096, 4096);
  hud->LabelLoadingScreenMessage =
      Label(loading, "LabelLoadingScreenMessage", 1, 900, 48, 26, Vector3(0, -280, 0))
          ->gameObject()
          ->AddComponent<UILocalizationPacket>();
  hud->PanelLoadingScreen = loading;
  hud->PanelCutscene = Panel(root, "PanelCutscene", 60);
  BuildCutsceneScreen(root, hud->PanelCutscene.get());
  BuildCover(root, hud);
}

void BuildGameSceneInterface(ostrel::Scene&) {
  GameViewHighlightManager::Build(nullptr);
  BuildBoardInput();
}

namespace {

// The scenario's view of the start-up object's input delay.
class PersistentInputDelay : public IPersistentGameObject {
 public:
  float InputDelay() const override {
    return PersistentGameObject::IsInitialized() ? PersistentGameObject::Instance()->InputDelay() : 0.0f;
  }
};

}  // namespace

void InstallInterfaceServices() {
  static PersistentInputDelay delay;
  ScenarioServices::SetPersistentGameObject(&delay);
}

}  // namespace MOSK::VARN
