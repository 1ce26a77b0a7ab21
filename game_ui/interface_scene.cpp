/*
 * Builds the whole interface in code: the root with its camera, the message popups, the in-game
 * display, the menu, the enemy bar with its dialog, the loading screen and the cover of scene
 * moves. Small helpers make objects, sprites, labels and buttons; larger builders assemble them
 * and store the results in the fields of the controller components, which drive them afterwards.
 * Order matters where a builder reads fields that an earlier one filled: the game panel has to
 * exist before the tutorial anchors are placed. Mutually exclusive or optional pieces are built up
 * front and left inactive. Panel depths decide what lies over what, and widget depths do so inside
 * one panel.
 */
#include "game_ui/interface_scene.h"

#include <string>
#include <tuple>

#include "content/ui_localization_packet.h"
#include "foundation/widgets/widget_variants.h"
#include "platform/widgets/event_delegate.h"
#include "foundation/prefab_pool.h"
#include "game_ui/board_input.h"
#include "game_ui/cutscene_controller.h"
#include "game_ui/enemy_info_dialog.h"
#include "game_ui/enemy_menu.h"
#include "game_ui/game_view_button.h"
#include "game_ui/game_view_highlight.h"
#include "game_ui/hud_widgets.h"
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
#include "platform/engine/io/object_template.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_controls.h"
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

// The holder that is current, set and cleared by the holder itself in Awake and OnDestroy. It owns
// nothing and is null while no interface scene is loaded.
InterfacePopups* g_popups = nullptr;

// Seconds of a popup's fade.
constexpr float kPopupFadeSeconds = 0.25f;
const ostrel::Color kTextColor(0.96f, 0.93f, 0.86f, 1.0f);

// The position is local to the parent, so the coordinates in the builders below add up along the
// hierarchy rather than being screen positions.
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

// The width and height are a fixed box into which the text shrinks. Callers whose label should
// grow with its text switch the overflow to ResizeHeight afterwards, and the given height is then
// just a starting value.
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
  // The sprite takes the given depth and the caption the next one, so a caller must leave depth +
  // 1 free for the text. The caption's box is 16 narrower and 12 lower than the button: a default
  // button of 240 by 56 has one of 224 by 44.
  GameObject* go = Child(parent, name, at);
  Sprite(go, spriteName, depth, w, h);
  ui::UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<ui::UIButton>();
  button->hover = ostrel::Color::white;
  button->pressed = ostrel::Color(0.85f, 0.85f, 0.85f, 1.0f);
  // A duration of zero makes the pressed tint appear and vanish at once instead of blending.
  button->duration = 0.0f;
  ui::UILabel* label = Label(go, "Caption", depth + 1, w - 16, h - 12, 22);
  // The caption's height follows its text, so that it stays centred on the button.
  label->SetOverflowMethod(ui::UILabel::Overflow::ResizeHeight);
  label->SetText(caption);
  label->gameObject()->AddComponent<UILocalizationPacket>();
  // Added last, when the sprite, collider, toolkit button and caption are in place. Callers
  // receive this component and reach the others through it.
  return go->AddComponent<GameViewButton>();
}

// The continue control: a tap area over the whole popup (the popup sizes it).
GameViewButton* TapArea(GameObject* parent, const std::string& name, int depth) {
  // A plain widget has no picture, so the area catches taps without drawing. The answer area puts
  // it at depth 1, below the buttons at depth 3, so that they are not covered by it.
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

// With hideInactive set, a hidden child takes up no cell and the shown ones close up around the
// top centre. A maxPerLine of 0 puts no limit on a line. The grid places its children, so
// positions given to them when they are made do not matter.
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

// Builds the controls for each kind of answer side by side in the same space; they overlap, so the
// controller has to show one layout at a time. The area sits 60 below the popup's origin and the
// main row another 32 below that, at y -92 of the popup. The shape sets how many choice buttons
// and portraits exist.
MessageButtonController* BuildAnswerArea(GameObject* popup, ui::UISprite* background, const MessagePopupShape& shape) {
  GameObject* area = Child(popup, "Buttons", Vector3(0, -60, 0));
  auto* c = area->AddComponent<MessageButtonController>();
  constexpr float kRow = -32.0f;

  // Continue.
  c->_buttonNext = TapArea(area, "ButtonNext", 1);
  // Just the visible sign of the continue control: the frame and its arrow have no collider, and
  // the tap area underneath takes the press.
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
  // The cancel button is a member of the choices' grid, so it moves up behind the choices that are
  // shown. With four choices it is the fifth cell: three on the first line, then the fourth choice
  // and the cancel on the second.
  c->_buttonCancelMultipleChoice = Button(choices->gameObject(), "ButtonCancelMultipleChoice", Vector3(), 3);

  // Challenge: - counter +, then cancel and confirm (the confirm belongs to the counter).
  c->_buttonDecrease = Button(area, "ButtonDecrease", Vector3(-130, kRow, 0), 3, 72, 56, "Button", "-");
  GameObject* counter = Child(area, "CounterFrame", Vector3(0, kRow, 0));
  // The sprite sits on the counter object, the parent of the number, the confirm button and the
  // cancel grid. Deactivating that object hides them together, but the minus and plus buttons hang
  // on the area and need hiding on their own.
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
  // This button is a child of the area, not of the information parent, so hiding that parent does
  // not hide it. Its y of -140 leaves room for the numbers at -32 and the extra line at -86.
  c->_buttonConfirmAdditionalInfo = Button(area, "ButtonConfirmAdditionalInfo", Vector3(0, -140, 0), 3);
  // A child of the background rather than of the answer area, so it keeps its distance when the
  // background is moved.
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
    // The picture is 64 by 64 on a button of 96 by 96, which leaves a rim of 16 units of the
    // button visible around it.
    auto* picture = ui::UITools::AddWidget<ui::UITexture>(portrait->gameObject(), 4, "Texture");
    picture->SetDimensions(64, 64);
    c->_buttonsPlayerChoice.emplace_back(portrait);
  }
  // Kept outside the portraits' grid, since as a child of the grid it would be given a cell of its
  // own and push the portraits aside. Depth 8 draws it over the portraits at 3 and their pictures
  // at 4.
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
  // These two have fixed places instead of a grid, so hiding one leaves the other where it is.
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
  // Runs after the fields above are filled, because it works on the controls stored in them. The
  // popup thus starts without a layout showing.
  c->HideAll();
  return c;
}

// A panel of its own at a depth, under parent.
GameObject* Panel(GameObject* parent, const std::string& name, int depth, bool active = false) {
  // Having its own panel lets the subtree be ordered as a whole: the panel depth is compared
  // first, so widget depths inside need to make sense just among themselves. It is inactive unless
  // the caller asks otherwise.
  GameObject* go = Child(parent, name);
  go->AddComponent<ui::UIPanel>()->SetDepth(depth);
  go->SetActive(active);
  return go;
}

// A tweened dialog of the display: a panel with its fade and background, hidden.
template <class T = Common::UITweenShowHide>
T* FadingDialog(GameObject* parent, const std::string& name, int depth, int w, int h) {
  // T must have a Tweener field, as the show-and-hide component does; pages with more behaviour
  // are passed as T and get the same fade. Played forwards the alpha goes from 0 to 1 and shows
  // the dialog, and backwards it hides it. The caller adds the contents under the returned
  // component's object, with depths above the background's 0.
  GameObject* go = Panel(parent, name, depth);
  auto* fade = go->AddComponent<ui::TweenAlpha>();
  fade->from = 0.0f;
  fade->to = 1.0f;
  fade->duration = 0.2f;
  // Left enabled, the tween would start by itself as soon as the dialog became active.
  fade->SetEnabled(false);
  GameObject* bg = Child(go, "Background");
  Sprite(bg, "Panel", 0, w, h);
  // The collider on the background catches presses that miss the dialog's buttons, so they do not
  // reach what lies behind it.
  ui::UITools::AddWidgetCollider(bg);
  auto* dialog = go->AddComponent<T>();
  dialog->Tweener = fade;
  go->SetActive(false);
  return dialog;
}

// A button that runs a member of a component when clicked.
template <class T>
GameViewButton* MemberButton(GameObject* parent, const std::string& name, const Vector3& at, int depth, int w, int h,
                             const std::string& captionKey, T* target, void (T::*onClick)()) {
  GameViewButton* b = Button(parent, name, at, depth, w, h);
  // An empty key leaves the caption untranslated, and the caller then sets a plain text such as
  // "<" or "X" with SetLabel.
  if (!captionKey.empty()) b->SetLocalization(::LocalizationPacket(captionKey));
  // The click handler keeps a checked reference instead of the raw pointer, so a press after the
  // target has been destroyed does nothing.
  ostrel::Ref<T> ref(target);
  b->Clicked.Add([ref, onClick](GameViewButton*) {
    if (ref) (ref.get()->*onClick)();
  });
  return b;
}

// A button of the display: its sprite, collider, the gated toolkit button with
// its element, and a localized caption. The click runs `onClick` on the display.
Common::MOSK_UIButton* HudButton(GameObject* parent, const std::string& name, const Vector3& at, int depth, int w,
                                 int h, const std::string& captionKey, UI_Element element,
                                 void (UI_Game::*onClick)()) {
  // The element id is what distinguishes this button from the plain one: it names the button to
  // the display's gate. The caption is localized here at once from the key, so there is no later
  // step for the caller.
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
  // The display is looked up at the time of the click and not captured, so the handler holds no
  // pointer that could outlive it, and a click without a display is ignored.
  ui::EventDelegate::Add(button->onClick, [onClick] {
    if (UI_Game::IsInitialized()) (UI_Game::Instance()->*onClick)();
  });
  return button;
}

// The full-screen black cover of scene moves, over everything, and the input
// blocker just under it.
void BuildCover(GameObject* root, UI_Game* hud) {
  // The cover's panel is active from the start and its sprite fully transparent, so a scene move
  // has just to run the tween. The cover has no collider; holding back input is the separate
  // blocker's job, which is inactive until needed. Depth 100 for the cover and 90 for the blocker
  // put both over the loading screen at 80.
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
  // A widget without a picture gives the collider its size of 4096 by 4096, well beyond the 1280
  // by 720 layout on each side.
  auto* area = blocker->AddComponent<ui::UIWidget>();
  area->SetDimensions(4096, 4096);
  ui::UITools::AddWidgetCollider(blocker);
  hud->InputBlocker = blocker;
}

// The threat track at the top left: a frame with an open middle around the
// fill, which grows from the track's left end, and eight hidden markers.
void BuildThreatMeter(GameObject* game, UI_Game* hud) {
  // The object's origin is the left end of the track, so a distance along the track is simply a
  // local x from 0 to kLength.
  GameObject* go = Child(game, "ThreatMeter", Vector3(-600, 250, 0));
  auto* meter = go->AddComponent<UIThreatMeter>();
  constexpr int kLength = static_cast<int>(UIThreatMeter::kTrackLength);
  // Four thin bars make the frame. The fill is 24 high and reaches from -12 to 12; the top bar, 4
  // thick at y 14, covers 12 to 16, so the two touch without overlapping. The side bars cover 4
  // units just outside each end, which is why the horizontal ones are 8 longer than the track.
  for (const auto& [name, at, w, h] : {std::tuple{"FrameTop", Vector3(kLength / 2.0f, 14, 0), kLength + 8, 4},
                                       std::tuple{"FrameBottom", Vector3(kLength / 2.0f, -14, 0), kLength + 8, 4},
                                       std::tuple{"FrameLeft", Vector3(-2, 0, 0), 4, 32},
                                       std::tuple{"FrameRight", Vector3(kLength + 2.0f, 0, 0), 4, 32}})
    Sprite(Child(go, name, at), "Frame", 1, w, h);
  GameObject* fill = Child(go, "LevelMeter");
  ui::UISprite* fillSprite = Sprite(fill, "ThreatFill", 2, 2, 24);
  // With the pivot on the left edge, a wider fill extends to the right and its start stays put.
  fillSprite->SetPivot(ui::Pivot::Left);
  // The fill is at least two units wide when drawn, so it is switched off here to leave an empty
  // track bare.
  fillSprite->SetEnabled(false);
  meter->LevelMeter = fillSprite;
  GameObject* cap = Child(go, "ThreatMeterCapFX");
  Sprite(cap, "HexOutline", 3, 6, 28);
  cap->SetActive(false);
  meter->ThreatMeterCapFX = cap;
  meter->ThreatValue = Label(go, "ThreatValue", 4, 120, 30, 20, Vector3(kLength / 2.0f, -34, 0));
  for (int i = 0; i < 8; ++i) {
    // The markers are made at the same point, 26 above the start of the track; where they belong
    // along it is not decided here. The pool is eight markers, kept in the order of their names.
    GameObject* marker = Child(go, "Marker_" + std::to_string(i), Vector3(0, 26, 0));
    ui::UISprite* sprite = Sprite(marker, "Marker", 5, 24, 24);
    sprite->SetColor(ostrel::Color(UIThreatMeter::kYellowColor));
    ui::UITools::AddWidgetCollider(marker);
    auto* press = marker->AddComponent<ui::UIButton>();
    press->hover = ostrel::Color::white;
    press->pressed = ostrel::Color::white;
    press->duration = 0.0f;
    ostrel::Ref<UIThreatMeter> owner(meter);
    ostrel::Ref<ui::UIWidget> widget(sprite);
    // The handler passes the marker's own sprite, the same widget that is stored in Markers, and
    // the meter can tell from it which event was pressed. Both references are checked, as either
    // object may be gone by then.
    ui::EventDelegate::Add(press->onClick, [owner, widget] {
      if (owner && widget) owner->OnThreatEventClicked(widget.get());
    });
    ui::UILabel* number = Label(marker, "Label", 6, 22, 20, 14);
    number->SetColor(ostrel::Color::black);
    marker->SetActive(false);
    meter->Markers.emplace_back(sprite);
  }
  GameObject* ring = Child(go, "MarkerHighlight");
  // The ring is 32 wide behind a marker of 24 and one depth lower, so 4 units of it show around
  // the marker.
  Sprite(ring, "HexOutline", 4, 32, 32);
  ring->SetActive(false);
  meter->MarkerHighlight = ring;
  GameObject* dark = Child(go, "DarknessParent");
  // Depth 7 lies over the fill at 2, the markers at 5 and their numbers at 6, so the
  // half-transparent shade dims what it covers. The parent is moved to the middle of the track
  // because the shade is centred on it.
  ui::UISprite* shade = Sprite(dark, "Black", 7, kLength, 24);
  shade->SetAlpha(0.5f);
  dark->transform()->SetLocalPosition(Vector3(kLength / 2.0f, 0, 0));
  dark->SetActive(false);
  meter->DarknessParent = dark;
  hud->ThreatMeterWidget = meter;
}

// The threat-event dialog under the track: the event's text, paging and close.
void BuildThreatEventDialog(GameObject* game, UIThreatMeter* meter) {
  // The dialog is a panel beside the meter, not inside it, while its buttons call the meter. The
  // meter must therefore be built first and passed in.
  auto* dialog = FadingDialog(game, "DialogThreatEventInfo", 14, 560, 190);
  GameObject* go = dialog->gameObject();
  go->transform()->SetLocalPosition(Vector3(-310, 130, 0));
  ui::UILabel* text = Label(go, "LabelInfo", 2, 420, 130, 22, Vector3(0, 10, 0));
  meter->LabelInfo = text->gameObject()->AddComponent<UILocalizationPacket>();
  meter->ButtonThreatInfoPageLeft =
      MemberButton(go, "ButtonPageLeft", Vector3(-245, 0, 0), 3, 48, 60, "", meter,
                   &UIThreatMeter::OnThreatEventInfoPageLeftButtonClicked)->gameObject();
  meter->ButtonThreatInfoPageRight =
      MemberButton(go, "ButtonPageRight", Vector3(245, 0, 0), 3, 48, 60, "", meter,
                   &UIThreatMeter::OnThreatEventInfoPageRightButtonClicked)->gameObject();
  // The paging buttons were made with an empty key, so their signs are set here as plain text. The
  // meter's fields hold the buttons' objects, which is why the component has to be fetched again.
  meter->ButtonThreatInfoPageLeft->GetComponent<GameViewButton>()->SetLabel("<");
  meter->ButtonThreatInfoPageRight->GetComponent<GameViewButton>()->SetLabel(">");
  MemberButton(go, "ButtonClose", Vector3(0, -70, 0), 3, 160, 40, "UI_CLOSE", meter,
               &UIThreatMeter::OnThreatInfoCloseButtonClicked);
  meter->DialogThreatEventInfo = dialog;
}

// The enemy bar's cards and its info dialog.
constexpr int kEnemyCardSize = 80;
// A card of 80 in a cell of 92 leaves a gap of 12. Eight cells take 736 units, so the bar's 740
// shows eight whole cards.
constexpr float kEnemyCardCell = 92.0f;
constexpr int kEnemyBarWidth = 740;
constexpr int kEnemyBarDepthBase = 1;
constexpr int kEnemyBarTicks = 40;
constexpr int kEnemyDialogDepth = 15;

// The card of one enemy group on the bar: the frame, the group's picture
// (or a placeholder), the banner, the ranged and elite marks and the
// highlight ring; a press goes to the bar through the card's event.
void BuildEnemyMiniView(GameObject& root) {
  // Used in two ways: as the builder of the pool's template and directly for the large card in the
  // info dialog. It fills in an object that already exists and must not assume that the object
  // lies inside the bar.
  root.SetLayer(kInterfaceLayer);
  auto* frame = root.AddComponent<ui::UISprite>();
  frame->SetAtlas(InterfaceArt::Atlas());
  frame->SetSpriteName("Frame");
  frame->SetDepth(kEnemyBarDepthBase + 1);
  frame->SetDimensions(kEnemyCardSize, kEnemyCardSize);
  ui::UITools::AddWidgetCollider(&root);
  auto* button = root.AddComponent<ui::UIButton>();
  button->hover = ostrel::Color::white;
  button->pressed = ostrel::Color(0.85f, 0.85f, 0.85f, 1.0f);
  button->duration = 0.0f;
  auto* view = root.AddComponent<EnemyMiniView>();
  ostrel::Ref<EnemyMiniView> target(view);
  ui::EventDelegate::Add(button->onClick, [target] {
    if (target) target->OnMiniViewButtonClicked();
  });
  root.AddComponent<Common::UIDragScrollViewInfinite>();
  auto* scale = root.AddComponent<ui::TweenScale>();
  scale->from = Vector3(0.01f, 0.01f, 1);
  scale->to = Vector3(1, 1, 1);
  scale->duration = 0.2f;
  scale->SetEnabled(false);
  // A factor of 1 puts the tween at its end, full scale. Its first use can then be to run
  // backwards and shrink the card.
  scale->SetTweenFactor(1.0f);
  view->ScaleTween = scale;

  GameObject* image = Child(&root, "Image");
  auto* picture = image->AddComponent<ui::UITexture>();
  picture->SetDepth(kEnemyBarDepthBase + 2);
  picture->SetDimensions(kEnemyCardSize - 16, kEnemyCardSize - 16);
  // The picture starts hidden and the placeholder visible. They have the same size, depth and
  // place, so one of them has to be hidden when the other is shown.
  image->SetActive(false);
  view->Image = image;
  view->IconTexture = picture;
  view->IconPlaceholder = Sprite(Child(&root, "IconPlaceholder"), "EnemyIcon", kEnemyBarDepthBase + 2,
                                 kEnemyCardSize - 16, kEnemyCardSize - 16);
  // Banner 1 is just a valid name for the sprite to start with; the real number depends on the
  // group the card is given.
  view->_spriteUniqueId = Sprite(Child(&root, "Banner", Vector3(-26, 26, 0)), InterfaceArt::BannerName(1),
                                 kEnemyBarDepthBase + 4, 26, 26);
  view->SpriteRanged = Sprite(Child(&root, "Ranged", Vector3(28, -28, 0)), "Arrow", kEnemyBarDepthBase + 4, 18, 18);
  view->LabelUnits = Label(&root, "LabelUnits", kEnemyBarDepthBase + 5, 30, 24, 20, Vector3(-24, -24, 0));
  GameObject* elite = Child(&root, "Elite", Vector3(28, 28, 0));
  Sprite(elite, "HexOutline", kEnemyBarDepthBase + 4, 18, 18);
  elite->SetActive(false);
  view->EliteParent = elite;
  GameObject* ring = Child(&root, "Highlight");
  // The ring is 10 units larger than the card and one depth below its frame, so it shows as a rim
  // of 5 around it.
  Sprite(ring, "HexOutline", kEnemyBarDepthBase, kEnemyCardSize + 10, kEnemyCardSize + 10);
  ring->SetActive(false);
  view->SpriteHighlight = ring;
}

// A button of the info dialog: the interface button whose click runs `onClick` on the dialog.
GameViewButton* DialogButton(GameObject* parent, const std::string& name, const Vector3& at, int depth, int w, int h,
                             const std::string& captionKey, EnemyInfoDialog* dialog,
                             void (EnemyInfoDialog::*onClick)()) {
  GameViewButton* b = Button(parent, name, at, depth, w, h);
  if (!captionKey.empty()) b->SetLocalization(::LocalizationPacket(captionKey));
  ostrel::Ref<EnemyInfoDialog> target(dialog);
  b->Clicked.Add([target, onClick](GameViewButton*) {
    if (target) (target.get()->*onClick)();
  });
  return b;
}

// Bars are stacked 64 units apart: index 0 is at y -20, index 1 at -84, index 2 at -148. The
// origin of a bar is the left end of its track, so a damage value turns into a local x by plain
// scaling.
EnemyHealthBar* BuildHealthBar(GameObject* parent, int index, int depth) {
  GameObject* go = Child(parent, "HealthBar_" + std::to_string(index), Vector3(-440, -20 - 64.0f * index, 0));
  auto* bar = go->AddComponent<EnemyHealthBar>();
  constexpr int kW = static_cast<int>(EnemyHealthBar::kBarWidth);
  Sprite(Child(go, "Track", Vector3(kW / 2.0f, 0, 0)), "Black", depth, kW + 4, 26);
  // Makes one layer of the bar, full width and filled from the left, with its amount at zero. The
  // layers lie on top of each other: armor lowest, then sorcery, health and the lethal layer. A
  // lower one is therefore visible just where it reaches further to the right than those above it.
  auto fill = [&](const char* name, const char* sprite, int d) {
    ui::UISprite* s = Sprite(Child(go, name), sprite, d, kW, 22);
    // A pivot change keeps the rectangle where it was: put the left end back on the bar's origin.
    s->SetPivot(ui::Pivot::Left);
    s->transform()->SetLocalPosition(Vector3(0, 0, 0));
    s->SetType(ui::UIBasicSprite::Type::Filled);
    s->SetFillDirection(ui::UIBasicSprite::FillDirection::Horizontal);
    s->SetFillAmount(0.0f);
    return s;
  };
  bar->SpriteArmorValue = fill("ArmorValue", "ArmorFill", depth + 1);
  bar->SpriteSorceryValue = fill("SorceryValue", "SorceryFill", depth + 2);
  bar->SpriteHealthValue = fill("HealthValue", "HealthFill", depth + 3);
  bar->SpriteLethalValue = fill("LethalValue", "LethalFill", depth + 4);
  // The alpha starts at the tween's from value, so the layer is invisible until the tween runs; at
  // its end of 0.6 the layers below still show through.
  bar->SpriteLethalValue->SetAlpha(0.0f);
  auto* lethalFade = bar->SpriteLethalValue->gameObject()->AddComponent<ui::TweenAlpha>();
  lethalFade->from = 0.0f;
  lethalFade->to = 0.6f;
  lethalFade->duration = 0.2f;
  lethalFade->SetEnabled(false);
  bar->TweenLethalVisuals.emplace_back(lethalFade);
  // Armor and sorcery get the same grey tween. The pair holds a pointer to the bar's list and the
  // sprite to tint, and the tween goes on that sprite's object. The colour multiplies the sprite's
  // own: white leaves it as drawn, 0.35 darkens it to about a third.
  for (const auto& [tweens, value] : {std::pair{&bar->TweenArmorDisabled, bar->SpriteArmorValue.get()},
                                      std::pair{&bar->TweenSorceryDisabled, bar->SpriteSorceryValue.get()}}) {
    auto* grey = value->gameObject()->AddComponent<ui::TweenColor>();
    grey->from = ostrel::Color::white;
    grey->to = ostrel::Color(0.35f, 0.35f, 0.35f, 1.0f);
    grey->duration = 0.2f;
    grey->SetEnabled(false);
    tweens->emplace_back(grey);
  }
  GameObject* ticks = Child(go, "Ticks", Vector3(0, 0, 0));
  auto* grid = ticks->AddComponent<ui::UIGrid>();
  grid->arrangement = ui::UIGrid::Arrangement::Horizontal;
  grid->pivot = ui::Pivot::Left;
  grid->cellWidth = 50;
  // Unlike the other grids, hidden ticks keep their cells here, so showing some of the 40 does not
  // shift the rest.
  grid->hideInactive = false;
  bar->GridTicks = grid;
  for (int i = 0; i < kEnemyBarTicks; ++i) {
    GameObject* tick = Child(ticks, "Tick_" + std::to_string(i));
    Sprite(Child(tick, "Mark", Vector3(0, 0, 0)), "Black", depth + 5, 2, 22);
    tick->SetActive(false);
    bar->SpriteTicks.emplace_back(tick);
  }
  GameObject* line = Child(go, "LethalLine");
  Sprite(line, "LethalFill", depth + 6, 4, 30);
  bar->TransformLethalLine = line;
  GameObject* skull = Child(go, "Skull", Vector3(-24, 0, 0));
  Sprite(skull, "Skull", depth + 6, 22, 22);
  skull->SetActive(false);
  bar->SpriteSkullIcon = skull;
  GameObject* targeted = Child(go, "Targeted", Vector3(kW + 24.0f, 0, 0));
  Sprite(targeted, "Arrow", depth + 6, 20, 20);
  targeted->SetActive(false);
  bar->SpriteTargeted = targeted;
  // The table lays the three texts out in one row, health, armor and sorcery, centred above the
  // middle of the track. As it places them by their sizes, they get no positions of their own.
  GameObject* labels = Child(go, "Labels", Vector3(kW / 2.0f, 24, 0));
  auto* table = labels->AddComponent<ui::UITable>();
  table->columns = 3;
  bar->TableLabels = table;
  bar->LabelHealth = Label(labels, "LabelHealth", depth + 7, 90, 22, 18);
  bar->LabelArmor = Label(labels, "LabelArmor", depth + 7, 50, 22, 18);
  bar->LabelSorcery = Label(labels, "LabelSorcery", depth + 7, 50, 22, 18);
  // The text colours are read from the art table, so a number and its part of the bar keep
  // matching if the colour is changed there.
  bar->LabelArmor->SetColor(InterfaceArt::ColorOf("ArmorFill"));
  bar->LabelSorcery->SetColor(InterfaceArt::ColorOf("SorceryFill"));
  return bar;
}

// The toolkit button has white for both hover and pressed, so it adds no tint; the state is left
// to the sprite and the glow, which are handed to the toggle. The caption's key also becomes part
// of the object's name, as in "Ability_UI_ABILITY_STUN".
UIAbilityModifierButton* AbilityToggle(GameObject* parent, AttackAbilityType type, const char* captionKey,
                                       const Vector3& at, int depth, EnemyInfoDialog* dialog) {
  GameObject* go = Child(parent, std::string("Ability_") + captionKey, at);
  ui::UISprite* sprite = Sprite(go, "Button2_Normal", depth, 110, 52);
  ui::UITools::AddWidgetCollider(go);
  auto* button = go->AddComponent<ui::UIButton>();
  button->hover = ostrel::Color::white;
  button->pressed = ostrel::Color::white;
  button->duration = 0.0f;
  auto* toggle = go->AddComponent<UIAbilityModifierButton>();
  toggle->AbilityType = type;
  toggle->ButtonSprite = sprite;
  ui::UILabel* title = Label(go, "Title", depth + 2, 100, 40, 18);
  title->gameObject()->AddComponent<UILocalizationPacket>()->UpdateLocalization(captionKey);
  toggle->LabelAbilityTitle = title;
  GameObject* glow = Child(go, "Glow");
  // One depth below the button and 10 units larger both ways, so the glow shows as a rim of 5. Its
  // object is inactive and its tween disabled, and both have to be switched on for it to pulse.
  ui::UISprite* glowSprite = Sprite(glow, "HexOutline", depth - 1, 120, 62);
  auto* pulse = glow->AddComponent<ui::TweenAlpha>();
  pulse->from = 1.0f;
  pulse->to = 0.4f;
  pulse->duration = 0.6f;
  pulse->style = ui::UITweener::Style::PingPong;
  pulse->SetEnabled(false);
  (void)glowSprite;
  glow->SetActive(false);
  toggle->SelectedHighlight = pulse;
  ostrel::Ref<EnemyInfoDialog> target(dialog);
  ostrel::Ref<UIAbilityModifierButton> self(toggle);
  // The toggle reports itself to the dialog instead of switching its own state, so the dialog
  // decides what the press does to the other abilities.
  ui::EventDelegate::Add(button->onClick, [target, self] {
    if (target && self) target->OnButtonAbilityClicked(self.get());
  });
  return toggle;
}

// The info dialog over the board: the information panel (left) and the
// combat panel (right), the confirmation, the bonus panel and the effects.
EnemyInfoDialog* BuildEnemyInfoDialog(GameObject* parent) {
  // Depth 15 puts the dialog over the enemy bar at 6 and the threat-event dialog at 14, and under
  // the message popups from 20 up. The two nested panels take 16 and 17. The component is added
  // before the contents, because both halves are placed at its animStart and their widgets are
  // stored in its fields as they are made.
  GameObject* go = Panel(parent, "EnemyInfoDialog", kEnemyDialogDepth);
  go->transform()->SetLocalPosition(Vector3(0, 20, 0));
  auto* fade = go->AddComponent<ui::TweenAlpha>();
  fade->from = 0.0f;
  fade->to = 1.0f;
  fade->duration = 0.2f;
  fade->SetEnabled(false);
  auto* d = go->AddComponent<EnemyInfoDialog>();
  d->Tweener = fade;
  Sprite(Child(go, "Background", Vector3(0, 40, 0)), "Panel", 0, 1040, 440);
  ui::UITools::AddWidgetCollider(go->transform()->Find("Background")->gameObject());

  GameObject* info = Child(go, "InfoPanel", d->animStart);
  d->_infoDialog = info;
  d->_labelEnemyName = Label(info, "LabelEnemyName", 3, 420, 36, 28, Vector3(-250, 140, 0))
                           ->gameObject()
                           ->AddComponent<UILocalizationPacket>();
  GameObject* large = Child(info, "LargeView", Vector3(-440, 110, 0));
  BuildEnemyMiniView(*large);
  // The large card reuses the bar's card, press handler included. Switching its collider off turns
  // it into a mere picture.
  large->GetComponent<ostrel::Collider>()->SetEnabled(false);
  d->_enemyGroupMiniViewLarge = large->GetComponent<EnemyMiniView>();
  GameObject* names = Child(info, "BonusNames", Vector3(-250, 100, 0));
  auto* nameTable = names->AddComponent<ui::UITable>();
  nameTable->columns = 3;
  d->_tableBonusNames = nameTable;
  // One name slot for each bonus a group can have. The descriptions further down use the same
  // limit, so the same index can serve both lists.
  for (int i = 0; i < EnemyGroup::kMaxBonusCount; ++i) {
    GameObject* slot = Child(names, "Bonus_" + std::to_string(i));
    d->_labelBonusNames.emplace_back(
        Label(slot, "Name", 3, 130, 26, 18)->gameObject()->AddComponent<UILocalizationPacket>());
    slot->SetActive(false);
  }
  // It stands exactly where the table of names begins, so either the names or this text may be
  // shown, not both.
  ui::UILabel* none = Label(info, "LabelNoBonus", 3, 300, 26, 18, Vector3(-250, 100, 0));
  none->gameObject()->AddComponent<UILocalizationPacket>()->UpdateLocalization("UI_NO_BONUS");
  d->_labelNoBonus = none->gameObject();
  DialogButton(info, "ButtonBonus", Vector3(-60, 100, 0), 3, 90, 36, "UI_BONUS", d, &EnemyInfoDialog::OnButtonBonusClicked);
  for (int i = 0; i < kAttackUnitSlots; ++i) d->_healthBars.emplace_back(BuildHealthBar(info, i, 3));
  {
    // A display element: tutorials can force it and wait for its click.
    GameObject* combat = Child(info, "ButtonCombat", Vector3(-250, -220, 0));
    // The button is put together by hand because it needs the gated toolkit button with an element
    // id, while its click goes to the dialog and not to the display. Its object name and its
    // parent's are part of a path that the tutorial arrows search for.
    d->_buttonCombat = Sprite(combat, "Button", 3, 220, 52);
    ui::UITools::AddWidgetCollider(combat);
    auto* button = combat->AddComponent<Common::MOSK_UIButton>();
    button->Id = UI_Element::OpenCombatDialogButton;
    button->hover = ostrel::Color::white;
    button->pressed = ostrel::Color(0.85f, 0.85f, 0.85f, 1.0f);
    button->duration = 0.0f;
    ui::UILabel* caption = Label(combat, "Caption", 4, 204, 40, 22);
    caption->SetOverflowMethod(ui::UILabel::Overflow::ResizeHeight);
    caption->gameObject()->AddComponent<UILocalizationPacket>()->UpdateLocalization("UI_COMBAT");
    ostrel::Ref<EnemyInfoDialog> target(d);
    ui::EventDelegate::Add(button->onClick, [target] {
      if (target) target->OnButtonCombatClicked();
    });
  }
  DialogButton(info, "ButtonCancel", Vector3(470, 190, 0), 5, 52, 44, "", d, &EnemyInfoDialog::OnButtonCancelClicked)
      ->SetLabel("X");

  GameObject* fight = Child(go, "CombatPanel", d->animStart);
  auto* slide = fight->AddComponent<ui::TweenAlpha>();
  slide->from = 0.0f;
  slide->to = 1.0f;
  slide->duration = 0.2f;
  slide->SetEnabled(false);
  d->_tweenCombatDialog = slide;
  d->_combatDialog = fight;
  Sprite(Child(fight, "Background", Vector3(260, -20, 0)), "Panel", 1, 460, 360);
  DialogButton(fight, "ButtonMinus", Vector3(150, 110, 0), 3, 72, 56, "", d, &EnemyInfoDialog::OnButtonMinusDamageClicked)
      ->SetLabel("-");
  GameObject* counter = Child(fight, "Damage", Vector3(260, 110, 0));
  Sprite(counter, "Frame", 3, 110, 56);
  d->_labelDamageToApply = Label(counter, "LabelDamage", 4, 100, 44, 30);
  // Gives the counter a text from the start, before the dialog writes a value to it.
  d->_labelDamageToApply->SetText("0");
  DialogButton(fight, "ButtonPlus", Vector3(370, 110, 0), 3, 72, 56, "", d, &EnemyInfoDialog::OnButtonPlusDamageClicked)
      ->SetLabel("+");
  // Each row ties an ability to its caption and to the field that receives the toggle. The third
  // element points at the dialog's field itself, so the loop below can assign it.
  const std::tuple<AttackAbilityType, const char*, ostrel::Ref<UIAbilityModifierButton>*> abilities[] = {
      {AttackAbilityType::Pierce, "UI_ABILITY_PIERCE", &d->_abilityPierce},
      {AttackAbilityType::Smite, "UI_ABILITY_SMITE", &d->_abilitySmite},
      {AttackAbilityType::Lethal, "UI_ABILITY_LETHAL", &d->_abilityLethal},
      {AttackAbilityType::Sunder, "UI_ABILITY_SUNDER", &d->_abilitySunder},
      {AttackAbilityType::Stun, "UI_ABILITY_STUN", &d->_abilityStun},
      {AttackAbilityType::Cleave, "UI_ABILITY_CLEAVE", &d->_abilityCleave}};
  // Two rows of three: index 4 gives column 1 and row 1, so x = 140 + 120 = 260 and y = 30 - 66 =
  // -36. The bound of 6 has to follow the length of the table.
  for (int i = 0; i < 6; ++i) {
    const auto& [type, key, field] = abilities[i];
    *field = AbilityToggle(fight, type, key, Vector3(140.0f + 120.0f * (i % 3), 30.0f - 66.0f * (i / 3), 0), 4, d);
  }
  GameViewButton* confirm =
      DialogButton(fight, "ButtonConfirm", Vector3(260, -150, 0), 3, 240, 56, "UI_CONFIRM", d, &EnemyInfoDialog::OnButtonConfirmClicked);
  // The field takes the toolkit button underneath, not the interface button that the helper
  // returns.
  d->_buttonConfirm = confirm->Button();
  fight->SetActive(false);

  // The question over both panels.
  GameObject* question = Panel(go, "DialogConfirmation", kEnemyDialogDepth + 2);
  auto* questionFade = question->AddComponent<ui::TweenAlpha>();
  questionFade->from = 0.0f;
  questionFade->to = 1.0f;
  questionFade->duration = 0.2f;
  questionFade->SetEnabled(false);
  auto* confirmation = question->AddComponent<Common::UITweenShowHide>();
  confirmation->Tweener = questionFade;
  Sprite(Child(question, "Background"), "Frame", 0, 520, 200);
  ui::UITools::AddWidgetCollider(question->transform()->Find("Background")->gameObject());
  ui::UILabel* ask = Label(question, "Label", 2, 480, 80, 24, Vector3(0, 40, 0));
  d->_labelConfirmationDialog = ask->gameObject()->AddComponent<UILocalizationPacket>();
  DialogButton(question, "ButtonYes", Vector3(120, -50, 0), 3, 200, 56, "UI_CONFIRM", d,
               &EnemyInfoDialog::OnButtonDamageConfirmationClicked);
  DialogButton(question, "ButtonNo", Vector3(-120, -50, 0), 3, 200, 56, "UI_CANCEL", d,
               &EnemyInfoDialog::OnButtonDamageCanceledClicked);
  question->SetActive(false);
  d->_dialogConfirmation = confirmation;

  // The bonus descriptions.
  GameObject* bonus = Panel(go, "BonusPanel", kEnemyDialogDepth + 1);
  Sprite(Child(bonus, "Background"), "Panel", 0, 620, 300);
  ui::UITools::AddWidgetCollider(bonus->transform()->Find("Background")->gameObject());
  auto* bonusFade = bonus->AddComponent<ui::TweenAlpha>();
  bonusFade->from = 0.0f;
  bonusFade->to = 1.0f;
  bonusFade->duration = 0.2f;
  bonusFade->SetEnabled(false);
  d->_tweenBonusDialog = bonusFade;
  d->_bonusDialog = bonus;
  GameObject* descriptions = Child(bonus, "Descriptions", Vector3(0, 100, 0));
  auto* table = descriptions->AddComponent<ui::UITable>();
  table->columns = 1;
  d->_tableBonusDescriptions = table;
  for (int i = 0; i < EnemyGroup::kMaxBonusCount; ++i) {
    ui::UILabel* text = Label(descriptions, "Description_" + std::to_string(i), 2, 580, 60, 18);
    // The table stacks the descriptions by their sizes, so a label has to take the height of its
    // text; with a fixed 60, long texts would be shrunk and short ones leave gaps.
    text->SetOverflowMethod(ui::UILabel::Overflow::ResizeHeight);
    d->_labelBonusDescriptions.emplace_back(text->gameObject()->AddComponent<UILocalizationPacket>());
    text->gameObject()->SetActive(false);
  }
  DialogButton(bonus, "ButtonClose", Vector3(0, -120, 0), 3, 200, 52, "UI_CLOSE", d, &EnemyInfoDialog::OnButtonBonusClosed);
  bonus->SetActive(false);

  GameObject* hit = Child(go, "HitFX", Vector3(0, 40, 0));
  Sprite(hit, "HitFX", 30, 240, 240);
  hit->SetActive(false);
  d->AttackConfirmHitFX = hit;
  GameObject* miss = Child(go, "MissFX", Vector3(0, 40, 0));
  Sprite(miss, "MissFX", 30, 240, 240);
  miss->SetActive(false);
  d->AttackConfirmMissFX = miss;
  GameObject* blocker = Child(go, "InputBlocker");
  auto* area = blocker->AddComponent<ui::UIWidget>();
  // Depth 40 is the highest in the dialog's own panel, above the effects at 30. The area covers
  // the dialog's width and must be activated to hold presses back. The question and the bonus
  // descriptions lie on higher panels and are not beneath it.
  area->SetDepth(40);
  area->SetDimensions(1040, 480);
  ui::UITools::AddWidgetCollider(blocker);
  blocker->SetActive(false);
  d->_inputBlocker = blocker;
  // Two fields share the one object, so replacing the blocker means setting both.
  d->InputBlocker = blocker;
  go->SetActive(false);
  return d;
}

// The enemy bar along the bottom: a clipped scroll view over the grid of
// cards, the pool the cards come from, and the info dialog.
void BuildEnemyBar(GameObject* game, UI_Game* hud) {
  // The clip region is as wide as the bar and 104 high, a card plus 12 units above and below,
  // which leaves room for the highlight ring's rim of 5. The softness of 4 fades the edge where
  // cards slide out.
  GameObject* go = Child(game, "EnemyBar", Vector3(-250, -300, 0));
  auto* barPanel = go->AddComponent<ui::UIPanel>();
  barPanel->SetDepth(6);
  barPanel->clipping = ui::UIPanel::Clipping::SoftClip;
  barPanel->SetBaseClipRegion(ostrel::Vector4(0, 0, kEnemyBarWidth, kEnemyCardSize + 24));
  barPanel->clipSoftness = ostrel::Vector2(4, 4);
  auto* scroll = go->AddComponent<Common::MOSK_UIScrollView>();
  scroll->movement = ui::UIScrollView::Movement::Horizontal;
  scroll->contentPivot = ui::Pivot::Left;
  // Cells are placed by their centres, so the grid starts half a cell in from the left edge: -370
  // + 46 = -324. A card of 80 there begins 6 units inside the clip region.
  GameObject* gridGo = Child(go, "Grid", Vector3(-kEnemyBarWidth / 2.0f + kEnemyCardCell / 2.0f, 0, 0));
  auto* grid = gridGo->AddComponent<ui::UIGrid>();
  grid->arrangement = ui::UIGrid::Arrangement::Horizontal;
  grid->pivot = ui::Pivot::Left;
  grid->cellWidth = kEnemyCardCell;
  grid->cellHeight = kEnemyCardCell;
  grid->hideInactive = true;
  scroll->RelatedGrid = grid;
  auto* menu = go->AddComponent<EnemyMenu>();
  menu->ScrollView = scroll;
  menu->_grid = grid;
  GameObject* poolGo = Child(go, "Pool");
  auto* pool = poolGo->AddComponent<Common::PrefabPool>();
  pool->Prefab = ostrel::ObjectTemplate::FromBuilder("EnemyMiniView", &BuildEnemyMiniView);
  // Twelve cards are four more than the bar shows at once. A battle with more groups still works,
  // as the pool may grow when it runs out.
  pool->Size = 12;
  pool->GrowIfEmpty = true;
  menu->_prefabPool = pool;
  // The dialog is a child of the game panel and not of the bar, since the bar's clip region would
  // cut off what lies beneath it.
  menu->InfoDialog = BuildEnemyInfoDialog(game);
  hud->EnemyBar = menu;
}


// The menu page (rules, options, camera help, surrender, quit, resume), its
// surrender question and the camera-controls help, over the shared panel.
void BuildMenuPage(GameObject* shared, UI_Game* hud) {
  // The six buttons are 65 units apart, from y 150 down to -175, at a height of 52. The question
  // and the help are siblings of the page, not children, so that they do not fade or vanish with
  // it. Their depths of 44 and 46 put them over the page's 40. Their buttons nevertheless call the
  // page, which keeps them in its fields.
  auto* page = FadingDialog<UIMenuPageController>(shared, "MenuPage", 40, 420, 520);
  GameObject* go = page->gameObject();
  Label(go, "Title", 2, 380, 40, 30, Vector3(0, 220, 0))->gameObject()->AddComponent<UILocalizationPacket>()->UpdateLocalization(
      "UI_MENU");
  MemberButton(go, "ButtonResume", Vector3(0, 150, 0), 3, 320, 52, "UI_RESUME", page, &UIMenuPageController::OnResumeClicked);
  MemberButton(go, "ButtonRules", Vector3(0, 85, 0), 3, 320, 52, "UI_RULES", page, &UIMenuPageController::OnRulesButtonClicked);
  MemberButton(go, "ButtonOptions", Vector3(0, 20, 0), 3, 320, 52, "UI_OPTIONS", page,
               &UIMenuPageController::OnOptionsButtonClicked);
  MemberButton(go, "ButtonCameraControls", Vector3(0, -45, 0), 3, 320, 52, "UI_CAMERA_CONTROLS_HELP", page,
               &UIMenuPageController::OnCameraControlsClicked);
  GameViewButton* surrender = MemberButton(go, "ButtonSurrender", Vector3(0, -110, 0), 3, 320, 52, "UI_SURRENDER", page,
                                           &UIMenuPageController::OnSurrenderButtonClicked);
  page->ButtonSurrender = surrender->gameObject();
  GameViewButton* quit = MemberButton(go, "ButtonQuitCampaign", Vector3(0, -175, 0), 3, 320, 52, "UI_QUIT_CAMPAIGN", page,
                                      &UIMenuPageController::OnQuitCampaignButtonClicked);
  // The page gets the toolkit buttons here, while ButtonSurrender above holds the whole object.
  // Surrender is thus reached in two ways: one to hide it, one to enable or disable it.
  page->SaveButtons = {ostrel::Ref<ui::UIButton>(quit->Button()), ostrel::Ref<ui::UIButton>(surrender->Button())};

  Common::UITweenShowHide* question = FadingDialog(shared, "DialogSurrenderConfirmation", 44, 520, 200);
  Label(question->gameObject(), "Label", 2, 480, 80, 24, Vector3(0, 40, 0))
      ->gameObject()
      ->AddComponent<UILocalizationPacket>()
      ->UpdateLocalization("UI_SURRENDER_CONFIRM");
  MemberButton(question->gameObject(), "ButtonConfirm", Vector3(120, -50, 0), 3, 200, 56, "UI_CONFIRM", page,
               &UIMenuPageController::OnSurrenderConfirmation);
  MemberButton(question->gameObject(), "ButtonCancel", Vector3(-120, -50, 0), 3, 200, 56, "UI_CANCEL", page,
               &UIMenuPageController::OnSurrenderCancelled);
  page->DialogSurrenderConfirmation = question;

  Common::UITweenShowHide* help = FadingDialog(shared, "DialogCameraControls", 46, 640, 300);
  ui::UILabel* text = Label(help->gameObject(), "Label", 2, 600, 180, 22, Vector3(0, 40, 0));
  text->SetOverflowMethod(ui::UILabel::Overflow::ShrinkContent);
  text->gameObject()->AddComponent<UILocalizationPacket>()->UpdateLocalization("UI_CAMERA_CONTROLS_TEXT");
  MemberButton(help->gameObject(), "ButtonClose", Vector3(0, -100, 0), 3, 200, 52, "UI_CLOSE", page,
               &UIMenuPageController::OnCameraControlsClose);
  page->DialogCameraControls = help;
  hud->MenuPage = page;
}

// The phase banner, the tile callout and the tutorial arrows with their anchors.
void BuildHudWidgets(GameObject* root, GameObject* game, UI_Game* hud) {
  // Runs after the game panel has been built, because the anchors below read the buttons, meter
  // and enemy bar from the display's fields. Run earlier, it would find them empty and place each
  // anchor at its fallback. The banner has a scale tween besides its fade, from 0.85 to full size.
  auto* round = FadingDialog<NewRoundVisual>(game, "NewRoundVisual", 12, 620, 80);
  GameObject* banner = round->gameObject();
  banner->transform()->SetLocalPosition(Vector3(0, 150, 0));
  auto* pop = banner->AddComponent<ui::TweenScale>();
  pop->from = Vector3(0.85f, 0.85f, 1);
  pop->to = Vector3(1, 1, 1);
  pop->duration = 0.25f;
  pop->SetEnabled(false);
  round->AdditionalTween = pop;
  round->PhaseTitle = Label(banner, "PhaseTitle", 2, 600, 60, 34)->gameObject()->AddComponent<UILocalizationPacket>();
  hud->NewRoundBanner = round;

  GameObject* callout = Child(game, "TileCallout");
  Sprite(callout, "Panel", 20, 120, 56);
  auto* c = callout->AddComponent<UITileCallout>();
  c->LabelTileCode = Label(callout, "LabelTileCode", 21, 80, 40, 24, Vector3(-14, 0, 0));
  c->LabelProductSet = Label(callout, "LabelProductSet", 21, 30, 40, 24, Vector3(40, 0, 0));
  // Called for its effect: it registers the font that the next line names.
  InterfaceArt::BoxFont();
  c->LabelProductSet->SetFontName(InterfaceArt::kBoxFontName);
  // The label's colour tints its symbols: white shows the box art as drawn.
  c->LabelProductSet->SetColor(ostrel::Color::white);
  auto* show = callout->AddComponent<ui::TweenScale>();
  show->from = Vector3(0.01f, 0.01f, 1);
  show->to = Vector3(1, 1, 1);
  show->duration = 0.2f;
  show->SetEnabled(false);
  c->TweenerShowHide = show;
  GameObject* pulseGo = Child(callout, "Pulse");
  auto* pulse = pulseGo->AddComponent<ui::TweenScale>();
  pulse->from = Vector3(1, 1, 1);
  pulse->to = Vector3(1.06f, 1.06f, 1);
  pulse->duration = 0.6f;
  pulse->style = ui::UITweener::Style::PingPong;
  pulse->SetEnabled(false);
  c->TweenerLoop = pulse;
  callout->SetActive(false);
  hud->TileCalloutWidget = c;

  // The zoom slider at the right edge, hidden until the player asks for it.
  GameObject* zoomGo = Child(game, "ScrollBarZoom", Vector3(600, 0, 0));
  ui::UISprite* track = Sprite(zoomGo, "Frame", 2, 24, 300);
  ui::UITools::AddWidgetCollider(zoomGo);
  // The fill is 8 smaller than the track both ways, which leaves a margin of 4 around it. The
  // slider sets how much of it is drawn, from the bottom up.
  ui::UISprite* fill = Sprite(Child(zoomGo, "Foreground"), "Button", 3, 16, 292);
  fill->SetType(ui::UIBasicSprite::Type::Filled);
  fill->SetFillDirection(ui::UIBasicSprite::FillDirection::Vertical);
  auto* slider = zoomGo->AddComponent<ui::UISlider>();
  slider->backgroundWidget = track;
  slider->foregroundWidget = fill;
  slider->fillDirection = ui::UIProgressBar::FillDirection::BottomToTop;
  auto* zoom = zoomGo->AddComponent<UIZoomScrollBar>();
  zoom->Slider = slider;
  ostrel::Ref<UIZoomScrollBar> zoomRef(zoom);
  // The slider reports each change to the zoom component, which reads the value from the Slider
  // field set just above.
  ui::EventDelegate::Add(slider->onChange, [zoomRef] {
    if (zoomRef) zoomRef->OnSliderChanged();
  });
  zoomGo->SetActive(false);
  hud->ScrollBarZoom = zoomGo;
  hud->ZoomBar = zoom;

  // The arrows hang on the root and not on the game panel, at depth 50: over the menu and its
  // dialogs at 40 to 46, under the cutscene at 60. The panel is active but its eight arrows are
  // not.
  GameObject* arrowsGo = Panel(root, "TutorialArrows", 50, true);
  auto* arrows = arrowsGo->AddComponent<UITutorialHighlightController>();
  for (int i = 0; i < 8; ++i) {
    GameObject* arrow = Child(arrowsGo, "Arrow_" + std::to_string(i));
    // The tip at the arrow's origin, the shaft behind it: turned, it points at the anchor.
    Sprite(Child(arrow, "Sprite", Vector3(-32, 0, 0)), "Arrow", 0, 64, 26);
    arrow->SetActive(false);
    arrows->Arrows.emplace_back(arrow);
  }
  // With a target, the anchor becomes its child at the origin and so follows it around. Without
  // one it goes under the game panel at the fallback, which roughly matches where such a control
  // would stand.
  auto anchor = [&](const char* name, GameObject* at, const Vector3& fallback) {
    GameObject* go = Child(at != nullptr ? at : game, std::string("Anchor_") + name, at != nullptr ? Vector3() : fallback);
    return ostrel::Ref<ostrel::Transform>(go->transform());
  };
  // Turns an unset field into a null pointer, so that the anchor falls back instead of reading
  // through an empty reference.
  auto of = [](auto& ref) -> GameObject* { return ref ? ref->gameObject() : nullptr; };
  arrows->PositionObjectiveLabel = anchor("Objective", of(hud->LabelObjective), Vector3(0, 320, 0));
  arrows->PositionPartyManagementButton = anchor("PartyManagement", of(hud->ButtonHeroMenu), Vector3(-560, 320, 0));
  arrows->PositionOptionsButton = anchor("Options", of(hud->ButtonMenu), Vector3(570, 320, 0));
  arrows->PositionThreatBar = anchor("ThreatBar", of(hud->ThreatMeterWidget), Vector3(-600, 250, 0));
  arrows->PositionEndRoundButton = anchor("EndRound", of(hud->ButtonEndRound), Vector3(520, -310, 0));
  arrows->PositionEnemyBar = anchor("EnemyBar", of(hud->EnemyBar), Vector3(-250, -300, 0));
  arrows->PositionProvokeButton = anchor("Provoke", of(hud->ButtonProvoke), Vector3(300, -310, 0));
  // The combat button is found by the object names given in the dialog's builder. Renaming one of
  // them there raises no error: the search returns null and the arrow points at the fallback
  // place.
  GameObject* combat = nullptr;
  if (hud->EnemyBar && hud->EnemyBar->InfoDialog)
    if (ostrel::Transform* t = hud->EnemyBar->InfoDialog->transform()->Find("InfoPanel/ButtonCombat")) combat = t->gameObject();
  arrows->PositionOpenCombatDialogButton = anchor("OpenCombatDialog", combat, Vector3(-250, -140, 0));
  // These three have no widget to hang on, so they are placed at their fallback positions.
  arrows->PositionXPBanner = anchor("XPBanner", nullptr, Vector3(0, 250, 0));
  arrows->PositionItemsButton = anchor("Items", nullptr, Vector3(-480, 320, 0));
  arrows->PositionMapButton = anchor("Map", nullptr, Vector3(-400, 320, 0));
}

// The in-game display: end round, menu, provoke, the objective, the rules and the lore gain.
void BuildGamePanel(GameObject* shared, UI_Game* hud) {
  // Fills most of the display's fields, and the tutorial anchors rely on that later. Positions are
  // relative to the centre of the 1280 by 720 layout, so x runs from -640 to 640 and y from -360
  // to 360; a button of 200 at x 520 ends 20 units from the right edge.
  GameObject* game = Panel(shared, "PanelGame", 5);
  hud->PanelGame = game;
  hud->ButtonEndRound = HudButton(game, "ButtonEndRound", Vector3(520, -310, 0), 2, 200, 64, "UI_END_ROUND",
                                  UI_Element::EndRoundButton, &UI_Game::OnEndRoundButtonClicked);
  hud->ButtonMenu = HudButton(game, "ButtonMenu", Vector3(570, 320, 0), 2, 120, 52, "UI_MENU",
                              UI_Element::OptionsButton, &UI_Game::OnMenuButtonClicked);
  hud->ButtonProvoke = HudButton(game, "ButtonProvoke", Vector3(300, -310, 0), 2, 200, 64, "UI_PROVOKE",
                                 UI_Element::ProvokeButton, &UI_Game::OnProvokeButtonClicked);
  // The party-management button, where the tutorial arrow for it points.
  hud->ButtonHeroMenu = HudButton(game, "ButtonHeroMenu", Vector3(-560, 320, 0), 2, 120, 52, "UI_HERO_MENU",
                                  UI_Element::PartyManagementButton, &UI_Game::OnHeroMenuButtonClicked);

  GameObject* objective = Child(game, "Objective", Vector3(0, 320, 0));
  Sprite(objective, "Panel", 1, 560, 48);
  // A press on the objective goes through the element gate: a tutorial may wait for it.
  ui::UITools::AddWidgetCollider(objective);
  // No handler is attached to the button here; it carries the element id through which a press on
  // the objective is recognised.
  auto* objectivePress = objective->AddComponent<Common::MOSK_UIButton>();
  objectivePress->Id = UI_Element::Objective;
  objectivePress->hover = ostrel::Color::white;
  objectivePress->pressed = ostrel::Color(0.85f, 0.85f, 0.85f, 1.0f);
  objectivePress->duration = 0.0f;
  ui::UILabel* objectiveLabel = Label(objective, "LabelObjective", 2, 540, 40, 22);
  hud->LabelObjective = objectiveLabel->gameObject()->AddComponent<UILocalizationPacket>();

  // The rules stack downwards under the threat meter's track and count (one row would run them into each other).
  GameObject* rules = Child(game, "TableAdventureRules", Vector3(-520, 185, 0));
  auto* table = rules->AddComponent<ui::UITable>();
  table->columns = 1;
  hud->TableAdventureRules = table;
  // Four labels are made in advance, which is the number of rules this table can show. They are
  // left-aligned, unlike the centred default, so that stacked lines begin at the same x.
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
  auto* detailFade = detail->AddComponent<ui::TweenAlpha>();
  detailFade->from = 0.0f;
  detailFade->to = 1.0f;
  detailFade->duration = 0.25f;
  detailFade->SetEnabled(false);
  // The close button is made with an empty key and gets a plain X. It calls the display directly,
  // without an element id, so it is not one of the gated buttons.
  MemberButton(detail, "ButtonClose", Vector3(190, 40, 0), 2, 36, 32, "", hud, &UI_Game::OnCloseLoreGainDetail)->SetLabel("X");
  hud->LoreDetailWindow = detail;

  // The notification is a button that bears no element of its own, hence the Invalid id, and the
  // field keeps its object because it is shown and hidden as a whole.
  hud->CameraControlsNotification =
      HudButton(game, "CameraControlsNotification", Vector3(-420, -225, 0), 2, 400, 44, "UI_CAMERA_CONTROLS",
                UI_Element::Invalid, &UI_Game::OnCameraControlsNotificationClicked)
          ->gameObject();

  // The meter has to come first: it sets ThreatMeterWidget, which the next line passes to the
  // dialog's builder.
  BuildThreatMeter(game, hud);
  BuildThreatEventDialog(game, hud->ThreatMeterWidget.get());
  BuildEnemyBar(game, hud);
  GameObject* provoke = Child(game, "ProvokeBanner", Vector3(0, 250, 0));
  Sprite(provoke, "Arrow", 3, 460, 44);
  Label(provoke, "Caption", 4, 440, 36, 22)->gameObject()->AddComponent<UILocalizationPacket>()->UpdateLocalization(
      "UI_PROVOKE_BANNER");
  provoke->SetActive(false);
  hud->ProvokeBanner = provoke;

  GameObject* saving = Child(game, "LabelAutoSaving", Vector3(-80, -225, 0));
  Label(saving, "Text", 3, 220, 30, 18)->SetText("...");
  saving->SetActive(false);
  hud->LabelAutoSaving = saving;
}

}  // namespace

// Builds one complete popup and returns it hidden. The popup is 820 by 240 to begin with, its text
// at y 20 and the answers below. The icons inside and beside the text are built with stand-by
// sprites and stay inactive until a message wants them. Popups made here differ in name, panel
// depth and shape.
MessagePopup* BuildMessagePopup(GameObject* parent, const std::string& name, int panelDepth,
                                const MessagePopupShape& shape) {
  // Opened before the first component is added, because the components are wired by assigning
  // their fields after they have been added.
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
  // The label grows with its text, and this component bounds that growth at 260. Its starting font
  // size has to be the 27 the label was made with, as it is the size a new text begins from.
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

  // The answer area needs the background, as it hangs the bottom anchor on it and hands it to the
  // controller.
  popup->_buttonController = BuildAnswerArea(go, background, shape);
  go->SetActive(false);
  return popup;
}

// --- The popups' holder and the camera --------------------------------------------------------------

InterfacePopups* InterfacePopups::Current() { return g_popups; }
// A holder that awakes later replaces the earlier one.
void InterfacePopups::Awake() { g_popups = this; }
void InterfacePopups::OnDestroy() {
  // When scenes change, the new holder may awake before the old one is destroyed; without this
  // test the old one would wipe out its successor.
  if (g_popups == this) g_popups = nullptr;
}

// Without a holder, or with no interrupt popup in it, the answer is false, so callers may ask
// before the interface exists.
bool IsInterruptPopupShowing() {
  InterfacePopups* popups = InterfacePopups::Current();
  return popups != nullptr && popups->MessageDialogInterrupt && popups->MessageDialogInterrupt->IsShowingMessage();
}

void InterfaceCameraFit::Fit() {
  // An orthographic size is half the visible height, so half the screen's height in pixels makes
  // one world unit one pixel. On a screen 720 high the size is 360. Without a camera on the object
  // nothing happens.
  if (auto* camera = GetComponent<ostrel::Camera>()) camera->SetOrthographicSize(ostrel::Screen::height() * 0.5f);
}

// --- Scenes -------------------------------------------------------------------------------------------

void BuildUIScene(ostrel::Scene&) {
  // Covers the whole construction, so the controllers are added while their fields are still empty
  // and filled in step by step. The popups' builder opens a scope of its own inside this one.
  ostrel::DeferredAwakeScope defer;
  GameObject* root = GameObject::Create("UI Root");
  root->SetLayer(kInterfaceLayer);
  auto* uiRoot = root->AddComponent<ui::UIRoot>();
  uiRoot->scalingStyle = ui::UIRoot::Scaling::Constrained;
  uiRoot->manualWidth = 1280;
  uiRoot->manualHeight = 720;
  // The layout is fitted by height: 720 units span the screen from top to bottom, and a wider or
  // narrower screen shows more or less at the sides.
  uiRoot->fitHeight = true;
  uiRoot->fitWidth = false;
  auto* camera = root->AddComponent<ostrel::Camera>();
  camera->SetOrthographic(true);
  // The camera sits on the root itself, in the same plane as the widgets. A near plane behind it
  // is needed for things at distance zero to be drawn.
  camera->SetNearClipPlane(-100.0f);
  camera->SetFarClipPlane(100.0f);
  // The camera draws one layer, and the event mask below listens to the same one. An object left
  // on another layer would be neither drawn nor pressed.
  camera->SetCullingMask(1 << kInterfaceLayer);
  camera->SetDepth(kInterfaceCameraDepth);
  // Clears just the depth, so the picture the board's camera has drawn stays visible behind the
  // interface.
  camera->SetClearFlags(ostrel::CameraClearFlags::Depth);
  root->AddComponent<InterfaceCameraFit>();
  auto* events = root->AddComponent<ui::UICamera>();
  events->eventReceiverMask = 1 << kInterfaceLayer;
  root->AddComponent<ui::UIPanel>();

  auto* popups = root->AddComponent<InterfacePopups>();
  // The depths rank the popups when several are open: the plain message is lowest at 20, enemy
  // activation next, the three tutorial ones share 24 and the interrupt at 30 lies over them all.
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
  // The rest and map panels hang under the shared panel, like the game panel and the menu, so they
  // are visible just while the shared panel is active as well.
  hud->PanelRestScene = Panel(shared, "PanelRestScene", 3);
  hud->PanelMapScene = Panel(shared, "PanelMapScene", 3);
  // The order of these three counts: the last one takes the game panel and the widgets whose
  // fields the first one sets. The menu in between depends on the shared panel alone.
  BuildGamePanel(shared, hud);
  BuildMenuPage(shared, hud);
  BuildHudWidgets(root, hud->PanelGame.get(), hud);
  // Depth 80 covers the popups at up to 30, the arrows at 50 and the cutscene at 60, but leaves
  // the blocker at 90 and the black cover at 100 above it.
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

// The board's part of the interface: the highlights and the input on the board. It uses none of
// the objects built for the interface scene above.
void BuildGameSceneInterface(ostrel::Scene&) {
  GameViewHighlightManager::Build(nullptr);
  BuildBoardInput();
}


}  // namespace MOSK::VARN
