// The options page's widget tree: a 900 x 600 page of rows (a label and a
// check box, a slider or a drop-down), the language confirmation and the
// dormant graphics dialog.
#include "frontend/frontend_ui.h"
#include "frontend/graphic_settings.h"
#include "frontend/options_page.h"
#include "frontend/widget_building.h"
#include "game_ui/interface_art.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_controls.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_localize.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {

using ostrel::Color;
using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::ui::EventDelegate;
using ostrel::ui::Localization;
namespace B = MOSK::VARN::Build;

namespace {

// Widgets are placed by their centres. A row spans 400, so a column centred on -225 runs from -425
// to -25 and its mirror from 25 to 425, which leaves 25 free at each side of the 900-wide page.
constexpr int kRowWidth = 400;
constexpr int kRowHeight = 50;
// The control's centre, measured from the row's centre. A check box 40 wide covers 90 to 130. The
// wider controls are shifted left of this: the slider by 20, and the drop-down by 10 so that it
// ends at 200, the row's own edge.
constexpr int kControlX = 110;

// The key is used twice: once to look up the text the label starts with, and once on a UILocalize
// on the same object, so that the label stays tied to its entry and not just to the string found
// while building.
ostrel::ui::UILabel* LocalizedLabel(GameObject* parent, const std::string& name, const std::string& key, int size,
                                    int width, int height, int depth, Color color, Vector3 position) {
  ostrel::ui::UILabel* label = B::Label(parent, name, Localization::Get(key), size, width, height, depth, color, position);
  label->gameObject()->AddComponent<ostrel::ui::UILocalize>()->key = key;
  return label;
}

ostrel::ui::UIButton* LocalizedButton(GameObject* parent, const std::string& name, const std::string& key, int width,
                                      int height, int depth, Vector3 position, std::function<void()> onClick) {
  ostrel::ui::UIButton* button =
      B::Button(parent, name, Localization::Get(key), width, height, depth, position, std::move(onClick));
  // The caption of a button is a child named "Label", so the UILocalize goes there and not on the
  // button itself. A button without such a child keeps the text passed above and gets no key.
  if (GameObject* label = button->gameObject()->transform()->Find("Label") ? button->gameObject()->transform()->Find("Label")->gameObject() : nullptr)
    label->AddComponent<ostrel::ui::UILocalize>()->key = key;
  return button;
}

// A row: its caption on the left; the caption carries a collider so that a
// disabled row greys as a whole.
GameObject* Row(GameObject* parent, const std::string& name, const std::string& key, Vector3 place, int depth) {
  GameObject* row = B::Object(parent, name, place);
  auto* caption = LocalizedLabel(row, "Caption", key, 20, 200, kRowHeight - 10, depth, Color::white, Vector3(-95, 0, 0));
  // Captions of different lengths all start at the same x, 195 left of the row's centre. Centred
  // text would give the column a ragged edge.
  caption->SetAlignment(ostrel::ui::UILabel::Alignment::Left);
  ostrel::ui::UITools::AddWidgetCollider(caption->gameObject());
  return row;
}

// The box carries both the collider and the UIToggle. The inner square is a child one depth
// higher, and the toggle gets it as the widget that stands for "on". The toggle is returned so
// that the caller can store it on its page.
ostrel::ui::UIToggle* Toggle(GameObject* row, const std::string& name, int depth, std::function<void()> changed) {
  auto* box = B::Sprite(row, name, "Frame", 40, 40, depth, Color::white, Vector3(kControlX, 0, 0));
  ostrel::ui::UITools::AddWidgetCollider(box->gameObject());
  auto* check = B::Sprite(box->gameObject(), "Check", "White", 24, 24, depth + 1, B::kButton);
  auto* toggle = box->gameObject()->AddComponent<ostrel::ui::UIToggle>();
  toggle->activeSprite = ostrel::Ref<ostrel::ui::UIWidget>(check);
  toggle->instantTween = true;
  EventDelegate::Add(toggle->onChange, std::move(changed));
  return toggle;
}

ostrel::ui::UISlider* Slider(GameObject* row, const std::string& name, int depth, std::function<void()> changed) {
  auto* track = B::Sprite(row, name, "Panel", 180, 18, depth, Color::white, Vector3(kControlX - 20, 0, 0));
  ostrel::ui::UITools::AddWidgetCollider(track->gameObject());
  // The fill has the size of the track and lies one depth above it, so a full slider covers the
  // track exactly.
  auto* fill = B::Sprite(track->gameObject(), "Fill", "White", 180, 18, depth + 1, B::kButton, Vector3(-90, 0, 0));
  fill->SetPivot(ostrel::ui::Pivot::Left);
  // Placed again after the pivot change, so that the left edge lands on -90 whatever SetPivot did
  // to the position. The track is 180 wide around 0, so the fill then reaches from -90 towards 90.
  fill->transform()->SetLocalPosition(Vector3(-90, 0, 0));  // the pivot's point: the track's left end
  auto* slider = track->gameObject()->AddComponent<ostrel::ui::UISlider>();
  slider->backgroundWidget = ostrel::Ref<ostrel::ui::UIWidget>(track);
  slider->foregroundWidget = ostrel::Ref<ostrel::ui::UIWidget>(fill);
  slider->numberOfSteps = 21;
  // The starting value is set before the callback is added, so building the slider does not run
  // the callback.
  slider->Set(0.5f, false);
  EventDelegate::Add(slider->onChange, std::move(changed));
  return slider;
}

// Gives back two things: the list as the result, and the label on its face through selected, which
// is written without a test and so must point at a real variable. The label starts empty and
// nothing here links it to the list, so whoever receives it has to write the current choice into
// it.
MOSK::Common::MOSK_UIPopupList* Popup(GameObject* row, const std::string& name, int depth,
                                      ostrel::ui::UILabel** selected, std::function<void()> changed) {
  auto* face = B::Sprite(row, name, "Button", 200, 40, depth, B::kButton, Vector3(kControlX - 10, 0, 0));
  ostrel::ui::UITools::AddWidgetCollider(face->gameObject());
  *selected = B::Label(face->gameObject(), "LabelSelected", "", 20, 184, 32, depth + 1, B::kInk);
  auto* popup = face->gameObject()->AddComponent<MOSK::Common::MOSK_UIPopupList>();
  popup->atlas = InterfaceArt::Atlas();
  popup->backgroundSprite = "Panel";
  popup->highlightSprite = "Button";
  popup->highlightColor = Color(0.62f, 0.45f, 0.22f, 1.0f);
  popup->backgroundColor = B::kPanel;
  popup->textColor = B::kInk;
  popup->trueTypeFont = std::make_shared<ostrel::ui::TrueTypeFont>("DejaVuSans");
  popup->fontSize = 20;
  popup->position = MOSK::Common::PopupListBase::Position::Below;
  popup->isAnimated = false;
  EventDelegate::Add(popup->onChange, std::move(changed));
  return popup;
}

}  // namespace

// Builds the dialog active, fills its fields and switches it off just before returning.
// BuildOptionsPage calls this before it switches its own root off, so the component is added under
// an active parent.
UIGraphicSettings* BuildGraphicSettingsDialog(GameObject* parent) {
  GameObject* root = B::Object(parent, "GraphicSettings");
  // Twenty above the page and ten above the language confirmation, so this dialog's panel outranks
  // both.
  B::Panel(root, FrontEndUI::kOptionsDepth + 20);
  auto* dialog = root->AddComponent<UIGraphicSettings>();
  // The callbacks hold this Ref and test it before use, so an event that arrives after the dialog
  // is gone does nothing. A plain pointer would dangle there.
  ostrel::Ref<UIGraphicSettings> g(dialog);
  dialog->Tweener = B::AlphaTween(root, 0.0f, 1.0f);
  ostrel::ui::UITools::AddWidgetCollider(
      B::Sprite(root, "Shade", "White", 1400, 800, 0, Color(0, 0, 0, 0.55f))->gameObject());
  B::Sprite(root, "Background", "Panel", 560, 400, 1, B::kPanel);
  B::Sprite(root, "Border", "Frame", 568, 408, 2, B::kFrame);
  LocalizedLabel(root, "LabelTitle", "UI_GRAPHIC_SETTINGS", 26, 500, 40, 3, B::kFrame, Vector3(0, 160, 0));
  // Controls start at depth 4, above the shade at 0, the background at 1, the border at 2 and the
  // title at 3. The parts that lie on a control take 5.
  const int d = 4;
  GameObject* row = Row(root, "RowFullScreen", "UI_FULLSCREEN", Vector3(0, 100, 0), d);
  dialog->ToggleFullScreen = Toggle(row, "ToggleFullScreen", d, [g] { if (g) g->OnToggleFullscreenChanged(); });

  row = Row(root, "RowResolution", "UI_RESOLUTION", Vector3(0, 40, 0), d);
  // Built by hand because Popup makes a different list type. This one is a UIScrollablePopupList,
  // whose height is limited to 200. The face has the size and place that Popup uses, so it lines
  // up with the quality row below.
  auto* face = B::Sprite(row, "PopupResolution", "Button", 200, 40, d, B::kButton, Vector3(kControlX - 10, 0, 0));
  ostrel::ui::UITools::AddWidgetCollider(face->gameObject());
  dialog->LabelSelectedResolution = B::Label(face->gameObject(), "LabelSelected", "", 20, 184, 32, d + 1, B::kInk);
  auto* resolution = face->gameObject()->AddComponent<MOSK::Common::UIScrollablePopupList>();
  resolution->atlas = InterfaceArt::Atlas();
  resolution->backgroundSprite = "Panel";
  resolution->highlightSprite = "Button";
  resolution->backgroundColor = B::kPanel;
  resolution->textColor = B::kInk;
  resolution->trueTypeFont = std::make_shared<ostrel::ui::TrueTypeFont>("DejaVuSans");
  resolution->fontSize = 20;
  resolution->maxHeight = 200;
  resolution->position = MOSK::Common::PopupListBase::Position::Below;
  resolution->isAnimated = false;
  EventDelegate::Add(resolution->onChange, [g] { if (g) g->OnPopupResolutionChanged(); });
  dialog->ScrollablePopupResolution = resolution;

  ostrel::ui::UILabel* selected = nullptr;
  row = Row(root, "RowQuality", "UI_QUALITY", Vector3(0, -20, 0), d);
  dialog->PopupQuality = Popup(row, "PopupQuality", d, &selected, [g] { if (g) g->OnPopupQualityChanged(); });
  dialog->LabelSelectedQuality = selected;
  row = Row(root, "RowVSync", "UI_VSYNC", Vector3(0, -80, 0), d);
  dialog->ToggleVSync = Toggle(row, "ToggleVSync", d, [g] { if (g) g->OnToggleVSyncChanged(); });
  LocalizedButton(root, "ButtonBack", "UI_BACK", 220, 52, d, Vector3(0, -150, 0), [g] { if (g) g->OnBackButtonClicked(); });
  root->SetActive(false);
  return dialog;
}

// Makes the widgets and stores them in the page's fields, sound and narration on the left,
// language, text size, speeds and display choices on the right. No saved setting is read here: the
// sliders stand at 0.5 and the drop-down labels are empty until other code fills them.
UIOptionsPage* FrontEndUI::BuildOptionsPage(GameObject* parent) {
  // Added only when the parent has none and none is initialized elsewhere, so building the page
  // again does not add another. It sits on the parent because the page's own root is switched off
  // at the end.
  if (parent->GetComponent<GraphicSettings>() == nullptr && !GraphicSettings::IsInitialized())
    parent->AddComponent<GraphicSettings>();
  // Built active so that the page wakes and registers as the interface's options page.
  GameObject* root = B::Object(parent, "Options");
  B::Panel(root, kOptionsDepth);
  auto* page = root->AddComponent<UIOptionsPage>();
  ostrel::Ref<UIOptionsPage> p(page);
  page->Tweener = B::AlphaTween(root, 0.0f, 1.0f);
  // The shade takes the clicks that would reach the screen beneath.
  ostrel::ui::UITools::AddWidgetCollider(
      B::Sprite(root, "Shade", "White", 1400, 800, 0, Color(0, 0, 0, 0.6f))->gameObject());
  B::Sprite(root, "Background", "Panel", 900, 600, 1, B::kPanel);
  B::Sprite(root, "Border", "Frame", 908, 608, 2, B::kFrame);
  LocalizedLabel(root, "LabelTitle", "UI_OPTIONS", 30, 600, 44, 3, B::kFrame, Vector3(0, 262, 0));

  const float left = -225.0f, right = 225.0f;
  // Rows are 62 apart: y(0) is 190, y(5) is -120 and y(6) is -182. An eighth row would fall at
  // -244 and collide with the Back button, which covers -281 to -229.
  auto y = [](int i) { return 190.0f - 62.0f * static_cast<float>(i); };
  const int d = 4;

  GameObject* row = Row(root, "RowSoundFX", "UI_SOUND_FX", Vector3(left, y(0), 0), d);
  page->ToggleSoundFX = Toggle(row, "ToggleSoundFX", d, [p] { if (p) p->OnToggleSoundFxChanged(); });
  row = Row(root, "RowSoundFXLevel", "UI_SOUND_FX_VOLUME", Vector3(left, y(1), 0), d);
  page->SliderSoundFX = Slider(row, "SliderSoundFX", d, [p] { if (p) p->OnSliderSoundFXValueChanges(); });
  row = Row(root, "RowMusic", "UI_MUSIC", Vector3(left, y(2), 0), d);
  page->ToggleMusic = Toggle(row, "ToggleMusic", d, [p] { if (p) p->OnToggleMusicChanged(); });
  row = Row(root, "RowMusicLevel", "UI_MUSIC_VOLUME", Vector3(left, y(3), 0), d);
  page->SliderMusic = Slider(row, "SliderMusic", d, [p] { if (p) p->OnSliderMusicValueChanges(); });

  // The narration rows: the English narration row sits inside the narration group.
  auto* voiceGroup = ostrel::ui::UITools::AddWidget<ostrel::ui::UIWidget>(root, d, "Voiceover");
  // Room for two row steps. The group is not moved here, so the rows inside it use the same column
  // and y values as the rows placed straight under the root.
  voiceGroup->SetDimensions(kRowWidth, 2 * 62);
  page->WidgetVoiceoverParent = voiceGroup;
  row = Row(voiceGroup->gameObject(), "RowVoiceover", "UI_VOICEOVER", Vector3(left, y(4), 0), d);
  page->ToggleVoiceover = Toggle(row, "ToggleVoiceover", d, [p] { if (p) p->OnToggleVoiceoverChanged(); });
  // The English row gets an object of its own inside the group, so it can be hidden alone, while
  // hiding the group takes both rows away.
  GameObject* localized = B::Object(voiceGroup->gameObject(), "LocalizedVoiceover");
  page->LocalizedVoiceoverParent = localized;
  row = Row(localized, "RowLocalizedVoiceover", "UI_ENGLISH_VOICEOVER", Vector3(left, y(5), 0), d);
  page->ToggleLocalizedVoiceover =
      Toggle(row, "ToggleLocalizedVoiceover", d, [p] { if (p) p->OnToggleLocalizedVoiceoverChanged(); });

  // One variable serves both drop-downs. Popup overwrites it, so each label has to be copied to
  // the page before the next call, or both fields would name the text-size label.
  ostrel::ui::UILabel* selected = nullptr;
  row = Row(root, "RowLanguage", "UI_LANGUAGE", Vector3(right, y(0), 0), d);
  page->PopupLanguage = Popup(row, "PopupLanguage", d, &selected, [p] { if (p) p->OnPopupLanguageChanged(); });
  page->LabelSelectedLanguage = selected;
  row = Row(root, "RowFontSize", "UI_TEXT_SIZE", Vector3(right, y(1), 0), d);
  page->PopupFontSize = Popup(row, "PopupFontSize", d, &selected, [p] { if (p) p->OnPopupTextSizeChanges(); });
  page->LabelSelectedFontSize = selected;
  row = Row(root, "RowPanSpeed", "UI_PAN_SPEED", Vector3(right, y(2), 0), d);
  // This slider and the two below get an empty callback, so the page is not told when they move;
  // it holds their pointers and can read the values when it needs them.
  page->SliderPanSpeed = Slider(row, "SliderPanSpeed", d, {});
  row = Row(root, "RowZoomSpeed", "UI_ZOOM_SPEED", Vector3(right, y(3), 0), d);
  page->SliderZoomSpeed = Slider(row, "SliderZoomSpeed", d, {});
  row = Row(root, "RowOrbitSpeed", "UI_ORBIT_SPEED", Vector3(right, y(4), 0), d);
  page->SliderOrbitSpeed = Slider(row, "SliderOrbitSpeed", d, {});
  row = Row(root, "RowShowZoomBar", "UI_SHOW_ZOOM_BAR", Vector3(right, y(5), 0), d);
  page->ToggleShowZoomBar = Toggle(row, "ToggleShowZoomBar", d, [p] { if (p) p->OnToggleShowZoomBarChanged(); });
  row = Row(root, "RowClassicBattleboard", "UI_CLASSIC_BATTLEBOARD", Vector3(right, y(6), 0), d);
  page->ToggleClassicBattleboard =
      Toggle(row, "ToggleClassicBattleboard", d, [p] { if (p) p->OnToggleClassicBattleboardChanged(); });

  // The graphics settings: complete, but the page keeps their button hidden.
  auto* graphics = LocalizedButton(root, "ButtonGraphicSettings", "UI_GRAPHIC_SETTINGS", 240, 44, d,
                             Vector3(left, y(6), 0), [p] { if (p) p->OnGraphicSettingsClicked(); });
  page->GraphicSettingsButton = graphics->gameObject();
  // The line at -205 runs between the last row at -182 and the top of the Back button at -229. It
  // is stored beside the button so that the page can hide both together.
  page->GraphicSettingsDivider = B::Sprite(root, "Divider", "White", 860, 2, d, B::kFrame, Vector3(0, -205, 0))->gameObject();

  LocalizedButton(root, "ButtonBack", "UI_BACK", 220, 52, d, Vector3(0, -255, 0),
            [p] { if (p) p->OnBackButtonClicked(); });

  // The language confirmation, above the page and its drop-downs.
  GameObject* dialog = B::Object(root, "DialogLanguageConfirm");
  B::Panel(dialog, kOptionsDepth + 10);
  ostrel::ui::UITools::AddWidgetCollider(
      B::Sprite(dialog, "Shade", "White", 1400, 800, 0, Color(0, 0, 0, 0.55f))->gameObject());
  B::Sprite(dialog, "Background", "Panel", 640, 300, 1, B::kPanel);
  B::Sprite(dialog, "Border", "Frame", 648, 308, 2, B::kFrame);
  LocalizedLabel(dialog, "LabelText", "UI_LANGUAGE_CONFIRM", 22, 560, 90, 3, B::kInk, Vector3(0, 70, 0));
  auto* warning = LocalizedLabel(dialog, "LabelLanguageWarning", "UI_LANGUAGE_WARNING", 18, 560, 60, 3,
                                 Color(1.0f, 0.62f, 0.45f, 1.0f), Vector3(0, 0, 0));
  page->LabelLanguageWarning = warning;
  // Neither button closes the dialog by itself; that is left to the page's two handlers.
  LocalizedButton(dialog, "ButtonConfirm", "UI_CONFIRM", 220, 52, 4, Vector3(-130, -90, 0),
            [p] { if (p) p->OnLanguageChangeConfirmed(); });
  LocalizedButton(dialog, "ButtonCancel", "UI_CANCEL", 220, 52, 4, Vector3(130, -90, 0),
            [p] { if (p) p->OnLanguageChangeCanceled(); });
  dialog->SetActive(false);
  page->DialogLanguageConfirm = dialog;

  // The order matters: the graphics dialog is attached while the page is still active, and
  // switching the root off afterwards hides the whole tree until the page is opened.
  page->GraphicSettingsDialog = BuildGraphicSettingsDialog(root);
  root->SetActive(false);
  return page;
}

}  // namespace MOSK::VARN
