/*
 * Builds the toast layer, the toast and the alert in code and registers each builder under a
 * template path. RegisterInterfaceTemplates has to run before a load can find these paths;
 * LoadInterfaceTemplate then looks a path up, and InstantiateInterfaceTemplate makes a persistent
 * object from it. A builder receives the root object, adds child rects, graphics and controls to
 * it, and stores pointers to the parts in the fields of the component that runs them. Sizes and
 * colours come mostly from the palette, so a change there reaches several parts at once.
 */
#include "sdk/ui/templates.h"

#include <mutex>
#include <string>

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/layout.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/texture.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/ui/alert.h"
#include "sdk/ui/interface_palette.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/sso_templates.h"
#include "sdk/ui/toasts.h"

namespace KelvaneNet::UserInterface {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;
namespace P = Palette;

namespace {

// The new object is put in the parent's scene and under the parent before its rect is returned, so
// anchors set by the caller refer to that parent from the start.
RectTransform* Child(ostrel::GameObject& parent, const std::string& name) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name, parent.scene());
  go->transform()->SetParent(parent.transform(), false);
  return RectTransform::Of(go);
}

// Stretched over the parent, `left`, `right`, `bottom`, `top` in from its edges.
void Stretch(RectTransform* rect, float left = 0, float right = 0, float bottom = 0, float top = 0) {
  rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  rect->SetPivot(Vector2(0.5f, 0.5f));
  rect->SetOffsetMin(Vector2(left, bottom));
  // The max corner is measured from the parent's top right, where inwards is negative, so these
  // insets change sign. Insets of left 32, right 32, bottom 150 and top 110 give a min of (32,
  // 150) and a max of (-32, -110).
  rect->SetOffsetMax(Vector2(-right, -top));
}

ostrel::canvas::Image* Fill(RectTransform* rect, const ostrel::Color& color) {
  auto* image = rect->gameObject()->AddComponent<ostrel::canvas::Image>();
  image->SetColor(color);
  return image;
}

ostrel::canvas::RichTextLabel* Label(RectTransform* rect, int size, const ostrel::Color& color,
                                     ostrel::canvas::TextAnchor alignment) {
  auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetAlignment(alignment);
  // Text takes no pointer hits, so a click on a label reaches the button graphic behind it.
  label->raycastTarget = false;
  return label;
}

// The overlay canvas, its scaler and its canvas group of a template root.
void OverlayRoot(ostrel::GameObject& root, int sortOrder) {
  RectTransform::Of(&root);
  auto* canvas = root.AddComponent<ostrel::canvas::Canvas>();
  canvas->SetRenderMode(ostrel::canvas::RenderMode::ScreenSpaceOverlay);
  canvas->SetSortingOrder(sortOrder);
  auto* scaler = root.AddComponent<ostrel::canvas::CanvasScaler>();
  scaler->SetUiScaleMode(ostrel::canvas::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->SetReferenceResolution(P::kReferenceResolution);
  // Expand enlarges the canvas on a screen of another shape instead of cropping it, so the
  // reference area stays fully visible.
  scaler->SetScreenMatchMode(ostrel::canvas::CanvasScaler::ScreenMatchMode::Expand);
  root.AddComponent<ostrel::canvas::CanvasGroup>();
}

// Makes a sprite of one colour. The pixel vector needs width * height entries, 4 * 4 = 16, and has
// to change along with the texture size. Each call creates its own texture; nothing is cached.
std::shared_ptr<ostrel::Sprite> SolidSprite(const ostrel::Color& color) {
  auto texture = std::make_shared<ostrel::Texture2D>(4, 4);
  texture->SetPixels32(std::vector<ostrel::Color32>(16, ostrel::Color32(color)));
  texture->Apply();
  return ostrel::Sprite::Create(texture, ostrel::Rect(0, 0, 4, 4));
}

// Sets the idle sprite only; the other states keep the defaults of FullSpriteState.
FullSpriteState SpritesOf(const ostrel::Color& color) {
  FullSpriteState state;
  state.idle = SolidSprite(color);
  return state;
}

void BuildToasterController(ostrel::GameObject& root) {
  OverlayRoot(root, P::kToastSortOrder);
  Stretch(RectTransform::Of(&root));
  auto* controller = root.AddComponent<ToasterController>();
  controller->animationSpeed = P::kToastAnimationSpeed;
  // The names are in the order of the Anchor values, because the loop index is cast to Anchor:
  // index 4 pairs MiddleRight with its container. An anchor added without a name would leave a
  // null pointer here, which the string concatenation would then read.
  static const char* kNames[kAnchorCount] = {"TopLeft",    "TopCenter",  "TopRight",     "MiddleLeft",
                                             "MiddleRight", "BottomLeft", "BottomCenter", "BottomRight"};
  for (int a = 0; a < kAnchorCount; ++a) {
    RectTransform* container = Child(root, std::string("Anchor") + kNames[a]);
    // Each container covers the whole root, so the containers themselves do not set a toast's
    // place; the anchor stored beside each one tells them apart.
    Stretch(container);
    controller->_anchorContainers.push_back({static_cast<Anchor>(a), container});
  }
}

// Builds one toast. The root has no canvas of its own and must be placed under one to be drawn.
// The whole toast is a button, the close button is a smaller one inside it, and clicks on either
// are passed on to the Toaster.
void BuildToaster(ostrel::GameObject& root) {
  RectTransform* rect = RectTransform::Of(&root);
  rect->SetSizeDelta(P::kToastRegularSize);
  root.AddComponent<ostrel::canvas::CanvasGroup>();
  ostrel::canvas::Image* background = Fill(rect, P::kToastColor);
  auto* content = root.AddComponent<ostrel::canvas::Button>();
  // With no transition the background keeps its colour while the pointer hovers over or presses
  // the toast.
  content->transition = ostrel::canvas::Selectable::Transition::None;
  content->targetGraphic = background;
  auto* toaster = root.AddComponent<Toaster>();
  toaster->_defaultSize = P::kToastRegularSize;
  toaster->_displayModeDefaultSizes = {{DisplayMode::Small, P::kToastSmallSize},
                                       {DisplayMode::Regular, P::kToastRegularSize},
                                       {DisplayMode::Big, P::kToastBigSize}};
  const float pad = P::kToastPadding;
  RectTransform* title = Child(root, "Title");
  title->SetAnchors(Vector2(0, 1), Vector2(1, 1));
  title->SetPivot(Vector2(0.5f, 1));
  // The title hangs from the top edge: its top lies one padding down and its bottom
  // kToastTitleHeight below that. On the right it gives up kToastCloseSize more, to leave room for
  // the close button.
  title->SetOffsetMin(Vector2(pad, -pad - P::kToastTitleHeight));
  title->SetOffsetMax(Vector2(-pad - P::kToastCloseSize, -pad));
  toaster->_titleLabel = Label(title, 22, P::kToastTitleColor, ostrel::canvas::TextAnchor::UpperLeft);

  RectTransform* message = Child(root, "Message");
  // The top inset equals the title's lower edge, so the message starts right below the title.
  Stretch(message, pad, pad, pad, pad + P::kToastTitleHeight);
  auto* messageLabel = Label(message, static_cast<int>(P::kToastRegularFont), P::kToastTextColor,
                             ostrel::canvas::TextAnchor::UpperLeft);
  // Text too long for the rect runs on past its lower edge instead of being cut off.
  messageLabel->SetVerticalOverflow(ostrel::canvas::VerticalWrapMode::Overflow);
  auto* font = message->gameObject()->AddComponent<ResponsiveFont>();
  font->smallFontSize = P::kToastSmallFont;
  font->regularFontSize = P::kToastRegularFont;
  font->bigFontSize = P::kToastBigFont;
  toaster->_messageLabel = messageLabel;

  RectTransform* custom = Child(root, "CustomContent");
  Stretch(custom, pad, pad, pad, pad);
  // This area overlaps both the title and the message, so it starts inactive.
  custom->gameObject()->SetActive(false);
  toaster->_customContentContainer = custom;

  RectTransform* close = Child(root, "Close");
  close->SetAnchors(Vector2(1, 1), Vector2(1, 1));
  close->SetPivot(Vector2(1, 1));
  close->SetSizeDelta(Vector2(P::kToastCloseSize, P::kToastCloseSize));
  close->SetAnchoredPosition(Vector2(-pad / 2, -pad / 2));
  auto* closeButton = close->gameObject()->AddComponent<ostrel::canvas::Button>();
  closeButton->targetGraphic = Fill(close, P::kToastCloseColor);
  RectTransform* cross = Child(*close->gameObject(), "Label");
  Stretch(cross);
  Label(cross, 20, P::kButtonLabelColor, ostrel::canvas::TextAnchor::MiddleCenter)->SetText("X");
  toaster->_closeButton = closeButton;

  // The click handlers hold a Ref rather than the raw pointer: if the Toaster is destroyed first,
  // get() returns null and the click does nothing.
  ostrel::Ref<Toaster> self(toaster);
  closeButton->onClick.Add([self] {
    if (Toaster* t = self.get()) t->OnCloseButtonClicked();
  });
  content->onClick.Add([self] {
    if (Toaster* t = self.get()) t->OnToasterContentClicked();
  });
  toaster->_contentButton = content;
}

// Builds one button for the alert's row and leaves its label without text. The size is also given
// as the preferred size, because the row's layout group controls its children's width and height
// and would otherwise have no size to go by.
ostrel::canvas::Button* AlertButton(ostrel::GameObject& row, const std::string& name) {
  RectTransform* rect = Child(row, name);
  rect->SetSizeDelta(P::kAlertButtonSize);
  auto* layout = rect->gameObject()->AddComponent<ostrel::canvas::LayoutElement>();
  layout->SetPreferredWidth(P::kAlertButtonSize.x);
  layout->SetPreferredHeight(P::kAlertButtonSize.y);
  // The image colour multiplies the sprite, so white lets the sprites below show their own
  // colours.
  ostrel::canvas::Image* image = Fill(rect, ostrel::Color::white);
  auto* button = rect->gameObject()->AddComponent<ostrel::canvas::Button>();
  button->targetGraphic = image;
  button->colors.selectedColor = P::kSelectedTint;
  auto* styled = rect->gameObject()->AddComponent<AlertControllerButton>();
  styled->defaultSprites = SpritesOf(P::kButtonDefaultColor);
  styled->cancelSprites = SpritesOf(P::kButtonCancelColor);
  styled->destructiveSprites = SpritesOf(P::kButtonDestructiveColor);
  // Gives the button a look from the start, before one of the three styles is chosen.
  image->SetSprite(styled->defaultSprites.idle);
  rect->gameObject()->AddComponent<Focusable>();
  RectTransform* label = Child(*rect->gameObject(), "Label");
  Stretch(label, 8, 8, 4, 4);
  Label(label, 36, P::kButtonLabelColor, ostrel::canvas::TextAnchor::MiddleCenter);
  return button;
}

void BuildAlertController(ostrel::GameObject& root) {
  OverlayRoot(root, P::kPopUpSortOrder);
  Stretch(RectTransform::Of(&root));
  root.AddComponent<FocusableLayer>();
  RectTransform* dim = Child(root, "Background");
  Stretch(dim);
  Fill(dim, P::kAlertDimColor);

  RectTransform* box = Child(root, "Container");
  box->SetSizeDelta(P::kAlertSize);
  Fill(box, P::kAlertPanelColor);

  auto* popUp = root.AddComponent<ResponsivePopUp>();
  popUp->background = dim;
  popUp->container = box;
  popUp->responsiveScope = ResponsiveScope::Global;
  // The fixed size is the same constant as the container's own size, so the two must change
  // together.
  popUp->globalSettings = {ResponsiveStrategy::FixedSize, P::kAlertSize};

  auto* alert = root.AddComponent<AlertController>();
  RectTransform* header = Child(*box->gameObject(), "Header");
  header->SetAnchors(Vector2(0, 1), Vector2(1, 1));
  header->SetPivot(Vector2(0.5f, 1));
  // The header runs from 20 to 100 below the panel's top, which makes it 80 high.
  header->SetOffsetMin(Vector2(24, -100));
  header->SetOffsetMax(Vector2(-24, -20));
  RectTransform* title = Child(*header->gameObject(), "Title");
  Stretch(title);
  alert->_ui.header = header;
  alert->_ui.titleLabel = Label(title, 48, P::kAlertTextColor, ostrel::canvas::TextAnchor::MiddleCenter);

  RectTransform* content = Child(*box->gameObject(), "Content");
  // The top inset of 110 leaves a gap of 10 under the header. The bottom inset of 150 clears the
  // button row, which starts at 24, as long as the buttons are no higher than 126.
  Stretch(content, 32, 32, 150, 110);
  RectTransform* message = Child(*content->gameObject(), "Message");
  Stretch(message);
  alert->_ui.content = content;
  alert->_ui.messageLabel = Label(message, 34, P::kAlertTextColor, ostrel::canvas::TextAnchor::MiddleCenter);

  RectTransform* row = Child(*box->gameObject(), "Buttons");
  row->SetAnchors(Vector2(0, 0), Vector2(1, 0));
  row->SetPivot(Vector2(0.5f, 0));
  row->SetOffsetMin(Vector2(24, 24));
  row->SetOffsetMax(Vector2(-24, 24 + P::kAlertButtonSize.y));
  auto* group = row->gameObject()->AddComponent<ostrel::canvas::HorizontalLayoutGroup>();
  group->SetChildAlignment(ostrel::canvas::TextAnchor::MiddleCenter);
  group->SetSpacing(48);
  group->SetChildControlWidth(true);
  group->SetChildControlHeight(true);
  // Without forced expansion the buttons keep their preferred size and the group centres them as a
  // block, 48 apart.
  group->SetChildForceExpandWidth(false);
  group->SetChildForceExpandHeight(false);
  // A braced list is evaluated from left to right, so Button0 is created first and comes first in
  // the row; its place in the list matches its name.
  alert->_ui.buttons = {AlertButton(*row->gameObject(), "Button0"), AlertButton(*row->gameObject(), "Button1")};
}

}  // namespace

void RegisterInterfaceTemplates() {
  static std::once_flag once;
  // Later calls skip the block, and a call made at the same time from another thread waits until
  // the first has finished registering.
  std::call_once(once, [] {
    ostrel::ObjectTemplate::Register(std::string(ToasterController::kTemplatePath), BuildToasterController);
    ostrel::ObjectTemplate::Register(std::string(kToasterTemplate), BuildToaster);
    ostrel::ObjectTemplate::Register(std::string(kAlertControllerTemplate), BuildAlertController);
  });
  // Stands outside the once block, so it runs on every call.
  SSO::RegisterSSOTemplates();
}

// Returns null both for an empty path and for one that is not registered, and logs each case under
// the caller's module name. Callers have to check the result.
std::shared_ptr<ostrel::ObjectTemplate> LoadInterfaceTemplate(std::string_view path, std::string_view module) {
  if (path.empty()) {
    Utils::KelvLogger::Debug(module, "template incomplete: no template is set");
    return nullptr;
  }
  std::shared_ptr<ostrel::ObjectTemplate> tmpl = ostrel::ObjectTemplate::Load(path);
  if (!tmpl) Utils::KelvLogger::Debug(module, "template incomplete: \"" + std::string(path) + "\" is missing");
  return tmpl;
}

// Returns null when the template cannot be loaded, which has been logged by then, or when
// instantiation gives nothing, which is not logged here. The object survives scene changes, so it
// stays until someone destroys it.
ostrel::GameObject* InstantiateInterfaceTemplate(std::string_view path, std::string_view module) {
  std::shared_ptr<ostrel::ObjectTemplate> tmpl = LoadInterfaceTemplate(path, module);
  if (!tmpl) return nullptr;
  ostrel::GameObject* go = ostrel::Instantiate(tmpl);
  if (go != nullptr) ostrel::Object::DontDestroyOnLoad(go);
  return go;
}

}  // namespace KelvaneNet::UserInterface
