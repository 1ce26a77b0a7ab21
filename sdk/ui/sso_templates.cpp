// The builder templates of the sign-in dialog and the two e-mail pop-ups.
// Static texts are localized labels; every field, toggle and button carries
// a Focusable linked in reading order, so Tab, Submit and Cancel drive them.

#include "sdk/ui/sso_templates.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/dropdown.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/input_field.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "sdk/core/localized_text.h"
#include "sdk/core/utility_components.h"
#include "sdk/ui/alert.h"
#include "sdk/ui/email_popups.h"
#include "sdk/ui/interface_palette.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/sso_manager.h"
#include "sdk/ui/sso_panels.h"

namespace KelvaneNet::UserInterface::SSO {

using ostrel::Vector2;
using ostrel::canvas::RectTransform;
using ostrel::canvas::TextAnchor;
namespace P = Palette;

namespace {

// Builds the sign-in dialog and two e-mail pop-ups as object trees in code. Each builder starts
// from PopUpRoot, which supplies the canvas, the modal layer and the box, then adds its main
// component and fills the box through the Make and Placed helpers. Controls join a Chain as they
// are made, so the order of the calls is the focus order. The builder then stores the widgets in
// the components and binds events through Refs that are tested on each call. RegisterSSOTemplates
// hands the three builders to the engine under their template paths.
RectTransform* Child(ostrel::GameObject& parent, const std::string& name) {
  ostrel::GameObject* go = ostrel::GameObject::Create(name, parent.scene());
  go->transform()->SetParent(parent.transform(), false);
  return RectTransform::Of(go);
}

// Insets are given as positive distances in the order left, right, bottom, top. Right and top are
// negated because the upper offset is measured from the parent's top right corner: 8, 8, 4, 4
// gives offsets (8, 4) and (-8, -4). With the defaults the rect covers its parent.
void Stretch(RectTransform* rect, float left = 0, float right = 0, float bottom = 0, float top = 0) {
  rect->SetAnchors(Vector2(0, 0), Vector2(1, 1));
  rect->SetPivot(Vector2(0.5f, 0.5f));
  rect->SetOffsetMin(Vector2(left, bottom));
  rect->SetOffsetMax(Vector2(-right, -top));
}

// A rect of `size` whose centre is `at` from the parent's centre.
RectTransform* Placed(ostrel::GameObject& parent, const std::string& name, Vector2 at, Vector2 size) {
  RectTransform* rect = Child(parent, name);
  // With both anchors on one point the size delta is the real size, and the centre pivot makes the
  // position a distance between centres. Positive y is up, so lower rows have smaller values.
  rect->SetAnchors(Vector2(0.5f, 0.5f), Vector2(0.5f, 0.5f));
  rect->SetPivot(Vector2(0.5f, 0.5f));
  rect->SetSizeDelta(size);
  rect->SetAnchoredPosition(at);
  return rect;
}

// Adds a new Image on each call, so it is used once per object. The image is returned because
// callers make it a control's target graphic or turn its raycasts off.
ostrel::canvas::Image* Fill(RectTransform* rect, const ostrel::Color& color) {
  auto* image = rect->gameObject()->AddComponent<ostrel::canvas::Image>();
  image->SetColor(color);
  return image;
}

// Without a key no LocalizedText is added. That is meant for texts written at run time, such as
// errors and typed input, which a localized key would compete with.
ostrel::canvas::RichTextLabel* Label(RectTransform* rect, int size, const ostrel::Color& color, TextAnchor alignment,
                                     const std::string& key = {}) {
  auto* label = rect->gameObject()->AddComponent<ostrel::canvas::RichTextLabel>();
  label->SetFontSize(size);
  label->SetColor(color);
  label->SetAlignment(alignment);
  // Lets a click on the text reach the button, field or toggle underneath.
  label->raycastTarget = false;
  if (!key.empty()) rect->gameObject()->AddComponent<Foundation::Localization::LocalizedText>()->SetKey(key);
  return label;
}

// Joins Placed and Label for plain texts. A caller that leaves the key out keeps the returned
// label, to write to it or to hand it to a panel.
ostrel::canvas::RichTextLabel* TextAt(ostrel::GameObject& parent, const std::string& name, Vector2 at, Vector2 size,
                                      int fontSize, const std::string& key = {},
                                      TextAnchor alignment = TextAnchor::MiddleCenter,
                                      const ostrel::Color& color = P::kAlertTextColor) {
  return Label(Placed(parent, name, at, size), fontSize, color, alignment, key);
}

// The one focus chain of a page, in reading order.
class Chain {
 public:
  // Links the new control both ways with the one added before it, so adding A, B and C gives A to
  // B to C and back. The order of the calls decides, not the position on screen. The first control
  // added is marked as the page's starting point.
  Focusable* Add(ostrel::GameObject* go) {
    auto* focusable = go->AddComponent<Focusable>();
    if (focusables_.empty()) focusable->firstFocusable = true;
    else {
      focusables_.back()->next = focusable;
      focusable->previous = focusables_.back();
    }
    focusables_.push_back(focusable);
    return focusable;
  }
  // Turns the list into a ring, so moving on from the last control returns to the first. Call it
  // after the last Add: a control added later would hang behind the old end, with no next, and the
  // ring would be broken.
  void Close() {
    // A lone control keeps empty links instead of pointing at itself, and an empty chain is never
    // asked for its front or back.
    if (focusables_.size() < 2) return;
    focusables_.back()->next = focusables_.front();
    focusables_.front()->previous = focusables_.back();
  }

 private:
  // Borrowed pointers, needed only while a page is being built; the links that last are stored in
  // the Focusables themselves.
  std::vector<Focusable*> focusables_;
};

// Makes the button and puts it into the chain in one call, so callers must create buttons in focus
// order. The indicator flag is for buttons that start something that takes time.
ostrel::canvas::Button* MakeButton(ostrel::GameObject& parent, Chain& chain, const std::string& name, Vector2 at,
                                   const std::string& key, const ostrel::Color& color, bool indicator,
                                   Vector2 size = P::kSSOButtonSize) {
  RectTransform* rect = Placed(parent, name, at, size);
  ostrel::canvas::Image* image = Fill(rect, color);
  auto* button = rect->gameObject()->AddComponent<ostrel::canvas::Button>();
  // The state colours are applied to this image, so the selected tint is what shows keyboard focus
  // on the button.
  button->targetGraphic = image;
  button->colors.selectedColor = P::kSelectedTint;
  RectTransform* labelRect = Child(*rect->gameObject(), "Label");
  Stretch(labelRect, 8, 8, 4, 4);
  Label(labelRect, 26, P::kButtonLabelColor, TextAnchor::MiddleCenter, key);
  if (indicator) {
    // The indicator is given the button, its label object and the spinner, so all three have to
    // exist on this button.
    auto* activity = rect->gameObject()->AddComponent<Utils::ActivityIndicatorButton>();
    activity->_button = button;
    activity->_text = labelRect->gameObject();
    RectTransform* spinner = Placed(*rect->gameObject(), "Spinner", Vector2(0, 0), P::kSSOSpinnerSize);
    // The spinner lies on top of the button and must not take its clicks.
    Fill(spinner, P::kSSOSpinnerColor)->raycastTarget = false;
    spinner->gameObject()->AddComponent<Utils::AutoRotate>()->Speed = -6.0f;
    // Starts hidden, so a new button shows only its label.
    spinner->gameObject()->SetActive(false);
    activity->_spinner = spinner->gameObject();
  }
  chain.Add(rect->gameObject());
  return button;
}

// Builds the field with its two text layers and adds it to the chain. The typed text has no key,
// since it is the user's; only the placeholder is localized.
ostrel::canvas::InputField* MakeField(ostrel::GameObject& parent, Chain& chain, const std::string& name, Vector2 at,
                                      const std::string& placeholderKey, bool password) {
  RectTransform* rect = Placed(parent, name, at, P::kSSOFieldSize);
  ostrel::canvas::Image* image = Fill(rect, P::kSSOFieldColor);
  auto* field = rect->gameObject()->AddComponent<ostrel::canvas::InputField>();
  field->targetGraphic = image;
  field->colors.selectedColor = P::kSelectedTint;
  RectTransform* textRect = Child(*rect->gameObject(), "Text");
  Stretch(textRect, 16, 16, 6, 6);
  field->textComponent = Label(textRect, 30, P::kAlertTextColor, TextAnchor::MiddleLeft);
  RectTransform* placeholderRect = Child(*rect->gameObject(), "Placeholder");
  // The same insets as the text, so typing begins exactly where the placeholder stood.
  Stretch(placeholderRect, 16, 16, 6, 6);
  field->placeholder = Label(placeholderRect, 30, P::kSSOPlaceholderColor, TextAnchor::MiddleLeft, placeholderKey);
  // Masked from the start, which agrees with the show-password toggles that the builders switch
  // on.
  if (password) field->SetContentType(ostrel::canvas::InputField::ContentType::Password);
  chain.Add(rect->gameObject());
  return field;
}

ostrel::canvas::Toggle* MakeToggle(ostrel::GameObject& parent, Chain& chain, const std::string& name, Vector2 at,
                                   const std::string& key, float width = 560.0f) {
  RectTransform* rect = Placed(parent, name, at, Vector2(width, 48));
  // A fully transparent image over the whole row makes the label clickable too, not just the small
  // box.
  ostrel::canvas::Image* hit = Fill(rect, ostrel::Color(1, 1, 1, 0));
  auto* toggle = rect->gameObject()->AddComponent<ostrel::canvas::Toggle>();
  toggle->targetGraphic = hit;
  toggle->colors.selectedColor = P::kSelectedTint;
  RectTransform* box = Child(*rect->gameObject(), "Box");
  // The box hangs on the left edge, at mid-height. It covers 4 to 44 from the left, and the label
  // begins at 60, which leaves a gap of 16.
  box->SetAnchors(Vector2(0, 0.5f), Vector2(0, 0.5f));
  box->SetPivot(Vector2(0, 0.5f));
  box->SetSizeDelta(Vector2(40, 40));
  box->SetAnchoredPosition(Vector2(4, 0));
  Fill(box, P::kSSOFieldColor)->raycastTarget = false;
  RectTransform* check = Child(*box->gameObject(), "Checkmark");
  // Insets of 8 leave a mark of 24 by 24 inside the box of 40.
  Stretch(check, 8, 8, 8, 8);
  auto* mark = Fill(check, P::kButtonDefaultColor);
  mark->raycastTarget = false;
  // The toggle shows this mark when it is on and hides it when it is off.
  toggle->graphic = mark;
  RectTransform* labelRect = Child(*rect->gameObject(), "Label");
  Stretch(labelRect, 60, 0, 0, 0);
  Label(labelRect, 28, P::kAlertTextColor, TextAnchor::MiddleLeft, key);
  chain.Add(rect->gameObject());
  return toggle;
}

// The overlay root of a pop-up: canvas, scaler, canvas group, modal layer,
// the dim background and the box; the responsive pop-up sizes the box.
RectTransform* PopUpRoot(ostrel::GameObject& root, Vector2 boxSize) {
  RectTransform* rootRect = RectTransform::Of(&root);
  auto* canvas = root.AddComponent<ostrel::canvas::Canvas>();
  canvas->SetRenderMode(ostrel::canvas::RenderMode::ScreenSpaceOverlay);
  // Pop-ups share one fixed sorting order, taken from the palette, that puts them over canvases
  // with a lower one.
  canvas->SetSortingOrder(P::kPopUpSortOrder);
  auto* scaler = root.AddComponent<ostrel::canvas::CanvasScaler>();
  scaler->SetUiScaleMode(ostrel::canvas::CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->SetReferenceResolution(P::kReferenceResolution);
  // On a screen of another shape than the reference the canvas grows in one direction, so the
  // layout isn't cropped.
  scaler->SetScreenMatchMode(ostrel::canvas::CanvasScaler::ScreenMatchMode::Expand);
  root.AddComponent<ostrel::canvas::CanvasGroup>();
  Stretch(rootRect);
  // The builders fetch this layer again to attach their back action, so it has to be added here,
  // before they go on.
  root.AddComponent<FocusableLayer>()->modal = true;
  // The background is made before the box because later siblings are drawn over earlier ones.
  RectTransform* dim = Child(root, "Background");
  Stretch(dim);
  Fill(dim, P::kAlertDimColor);
  RectTransform* box = Child(root, "Container");
  box->SetSizeDelta(boxSize);
  Fill(box, P::kAlertPanelColor);
  auto* popUp = root.AddComponent<ResponsivePopUp>();
  popUp->background = dim;
  popUp->container = box;
  // One setting, a fixed size, serves for all layouts; the ratios below then limit how much of the
  // screen the box may take.
  popUp->responsiveScope = ResponsiveScope::Global;
  popUp->globalSettings = {ResponsiveStrategy::FixedSize, boxSize};
  // Forms need room: the box takes the whole fitting side on regular screens.
  popUp->smallRatio = 1.0f;
  popUp->regularRatio = 1.0f;
  popUp->bigRatio = 0.8f;
  return box;
}

// A page of the box: stretched over it, with its title at the top.
ostrel::GameObject* Page(RectTransform* box, const std::string& name, const std::string& titleKey) {
  RectTransform* page = Child(*box->gameObject(), name);
  Stretch(page);
  // The centre of the title lies 60 below the top edge of the box. With a height of 80 it covers
  // 20 to 100 below that edge, and the width leaves 40 free on each side.
  const float top = P::kSSOBoxSize.y / 2 - 60;
  TextAt(*page->gameObject(), "Title", Vector2(0, top), Vector2(P::kSSOBoxSize.x - 80, 80), 44, titleKey);
  return page->gameObject();
}

// Turns a method without arguments into an event handler. The Ref is captured by value and looked
// up on each call, so an event that arrives when the target is gone does nothing.
template <class T>
std::function<void()> Call(const ostrel::Ref<T>& target, void (T::*method)()) {
  return [target, method] {
    if (T* t = target.get()) (t->*method)();
  };
}

// The same for events that carry a value. The argument type is deduced from the method, so the
// handler takes just what the method takes.
template <class T, class A>
std::function<void(A)> CallWith(const ostrel::Ref<T>& target, void (T::*method)(A)) {
  return [target, method](A value) {
    if (T* t = target.get()) (t->*method)(value);
  };
}

// The rows of a panel, from the top (below the title) down.
constexpr float kRow0 = 140, kRow1 = 40, kRow2 = -50, kRow3 = -130;
// Puts the centre of the button row 70 above the bottom edge of the box.
const float kButtonsY = -P::kSSOBoxSize.y / 2 + 70;
// Steps back and refusals are on the left, steps forward on the right, and a third button goes in
// the middle.
constexpr float kNoX = -330, kYesX = 330, kExtraX = 0;

// The panel component sits on the page object itself, so switching that object off hides the
// title, the controls and the panel together.
template <class PanelT>
PanelT* MakePanel(RectTransform* box, const std::string& name, const std::string& titleKey) {
  ostrel::GameObject* page = Page(box, name, titleKey);
  return page->AddComponent<PanelT>();
}

// The manager is created before the pages because their handlers capture a Ref to it. Each block
// builds one page and stores its panel in manager->_ui, and the code after the blocks relies on
// all of them being set.
void BuildSSO(ostrel::GameObject& root) {
  RectTransform* box = PopUpRoot(root, P::kSSOBoxSize);
  auto* manager = root.AddComponent<SSOManager>();
  ostrel::Ref<SSOManager> m(manager);
  const std::string yes = "SSO.Button.Yes", no = "SSO.Button.No", back = "SSO.Button.Back", next = "SSO.Button.Next";

  // The account question.
  {
    // The question has only a text and two buttons, so the base panel is enough for it.
    auto* panel = MakePanel<SSOBasePanel>(box, "DoYouHaveAnAccountPanel", "SSO.DoYouHaveAnAccountPanel.Title");
    ostrel::GameObject& go = *panel->gameObject();
    TextAt(go, "Message", Vector2(0, kRow1), Vector2(760, 160), 32, "SSO.DoYouHaveAnAccountPanel.Message");
    Chain chain;
    auto* b0 = MakeButton(go, chain, "Button0", Vector2(kNoX, kButtonsY), no, P::kButtonCancelColor, false);
    auto* b1 = MakeButton(go, chain, "Button1", Vector2(kYesX, kButtonsY), yes, P::kButtonDefaultColor, false);
    chain.Close();
    b0->onClick.Add(Call(m, &SSOManager::DoYouHaveAnAccountPanel_No));
    b1->onClick.Add(Call(m, &SSOManager::DoYouHaveAnAccountPanel_Yes));
    // The position in this list is the index by which panels and callers name a button: 0 goes
    // back or refuses, 1 goes on.
    panel->_buttons = {b0, b1};
    manager->_ui.DoYouHaveAnAccountPanel = panel;
  }
  // Login.
  {
    auto* panel = MakePanel<SSOLoginAndPasswordPanel>(box, "LoginPanel", "SSO.LoginPanel.Title");
    ostrel::GameObject& go = *panel->gameObject();
    ostrel::Ref<SSOLoginAndPasswordPanel> p(panel);
    Chain chain;
    auto* login = MakeField(go, chain, "Login", Vector2(0, kRow0), "SSO.LoginPanel.LoginPlaceholder", false);
    auto* password = MakeField(go, chain, "Password", Vector2(0, kRow1), "SSO.LoginPanel.PasswordPlaceholder", true);
    auto* toggle = MakeToggle(go, chain, "ShowPassword", Vector2(0, kRow2), "SSO.LoginPanel.HidePassword");
    // The error row is an object of its own with the text as its child, so hiding the row hides
    // the message whatever it says.
    RectTransform* error = Placed(go, "Error", Vector2(0, kRow3), Vector2(760, 60));
    auto* errorText = Label(Placed(*error->gameObject(), "Message", Vector2(0, 0), Vector2(760, 60)), 28,
                            P::kSSOInvalidColor, TextAnchor::MiddleCenter);
    error->gameObject()->SetActive(false);
    auto* b0 = MakeButton(go, chain, "Button0", Vector2(kNoX, kButtonsY), back, P::kButtonCancelColor, false);
    // Button2 is made before Button1 so that focus moves from left to right: Back, Reset, Sign in.
    auto* b2 = MakeButton(go, chain, "Button2", Vector2(kExtraX, kButtonsY), "SSO.LoginPanel.ResetPassword",
                          P::kButtonCancelColor, true);
    auto* b1 = MakeButton(go, chain, "Button1", Vector2(kYesX, kButtonsY), "SSO.LoginPanel.SignIn",
                          P::kButtonDefaultColor, true);
    chain.Close();
    // Agrees with the masked password field, and raises no change event while the panel is still
    // being filled.
    toggle->SetIsOnWithoutNotify(true);
    // Filled by position, so the values must stay in the order of the struct's members: login,
    // toggle, error object, error text, password.
    panel->_ui = {login, toggle, error->gameObject(), errorText, password};
    // Stored by index rather than by focus order, so waiting mode with index 1 spins Sign in and
    // index 2 means Reset.
    panel->_buttons = {b0, b1, b2};
    // Both fields share one handler because the state of Sign in depends on the two texts
    // together.
    login->onValueChanged.Add(CallWith(p, &SSOLoginAndPasswordPanel::OnValueChanged));
    password->onValueChanged.Add(CallWith(p, &SSOLoginAndPasswordPanel::OnValueChanged));
    // The event passes a bool but the panel's method takes nothing, so neither Call nor CallWith
    // fits.
    toggle->onValueChanged.Add([p](bool) {
      if (auto* x = p.get()) x->ToggleInputFieldContentType();
    });
    b0->onClick.Add(Call(m, &SSOManager::LoginPanel_No));
    b1->onClick.Add(Call(m, &SSOManager::LoginPanel_Yes));
    b2->onClick.Add(Call(m, &SSOManager::LoginPanel_ResetPassword));
    manager->_ui.LoginPanel = panel;
  }
  // Create an account: the e-mail address and the password.
  {
    auto* panel = MakePanel<SSOCreateNewAccountPanel>(box, "CreateNewAccountPanel", "SSO.CreateNewAccountPanel.Title");
    ostrel::GameObject& go = *panel->gameObject();
    ostrel::Ref<SSOCreateNewAccountPanel> p(panel);
    Chain chain;
    auto* email = MakeField(go, chain, "Email", Vector2(0, kRow0), "SSO.CreateNewAccountPanel.EmailPlaceholder", false);
    auto* emailMessage = TextAt(go, "EmailMessage", Vector2(0, kRow0 - 58), Vector2(760, 40), 26);
    // The spinner sits inside the e-mail field, with its centre 30 from the right edge.
    RectTransform* spinner = Placed(go, "Searching", Vector2(P::kSSOFieldSize.x / 2 - 30, kRow0), P::kSSOSpinnerSize);
    Fill(spinner, P::kSSOSpinnerColor)->raycastTarget = false;
    spinner->gameObject()->AddComponent<Utils::AutoRotate>()->Speed = -6.0f;
    // Each field has its message 58 below it: 140 and 82 for the e-mail address, 20 and -38 for
    // the password. Moving a field means moving its message as well.
    auto* password =
        MakeField(go, chain, "Password", Vector2(0, kRow1 - 20), "SSO.CreateNewAccountPanel.PasswordPlaceholder", true);
    auto* passwordMessage = TextAt(go, "PasswordMessage", Vector2(0, kRow1 - 78), Vector2(760, 40), 26);
    auto* toggle = MakeToggle(go, chain, "ShowPassword", Vector2(0, kRow3), "SSO.LoginPanel.HidePassword");
    auto* b0 = MakeButton(go, chain, "Button0", Vector2(kNoX, kButtonsY), back, P::kButtonCancelColor, false);
    auto* b1 = MakeButton(go, chain, "Button1", Vector2(kYesX, kButtonsY), next, P::kButtonDefaultColor, false);
    chain.Close();
    toggle->SetIsOnWithoutNotify(true);
    // These members are set by name, so their order in the struct doesn't matter here.
    panel->_ui.loginNameInputField = email;
    panel->_ui.validLoginNameColor = P::kSSOValidColor;
    panel->_ui.invalidLoginNameColor = P::kSSOInvalidColor;
    panel->_ui.searchingLoginNameSpinner = spinner->gameObject();
    panel->_ui.loginNameMessage = emailMessage;
    panel->_ui.passwordInputField = password;
    panel->_ui.showPasswordToggle = toggle;
    // Strength levels 3 and 4 use the strong colour, 2 the medium one, and 0 and 1 the weak one.
    panel->_ui.strongPasswordColor = P::kSSOValidColor;
    panel->_ui.mediumPasswordColor = P::kSSOMediumColor;
    panel->_ui.weakPasswordColor = P::kSSOInvalidColor;
    panel->_ui.passwordMessage = passwordMessage;
    panel->_buttons = {b0, b1};
    // Typing on this page goes to the manager, while the login page handles its own text.
    email->onValueChanged.Add(CallWith(m, &SSOManager::ChooseALoginNamePanel_OnLoginNameInputChange));
    password->onValueChanged.Add(CallWith(m, &SSOManager::ChooseALoginNamePanel_OnPasswordInputChange));
    toggle->onValueChanged.Add([p](bool) {
      if (auto* x = p.get()) x->ToggleInputFieldContentType();
    });
    b0->onClick.Add(Call(m, &SSOManager::ChooseALoginNamePanel_No));
    b1->onClick.Add(Call(m, &SSOManager::ChooseALoginNamePanel_Yes));
    manager->_ui.CreateNewAccountPanel = panel;
  }
  // Confirmation of the password.
  {
    auto* panel =
        MakePanel<SSOConfirmNewAccountPanel>(box, "ConfirmNewAccountPanel", "SSO.ConfirmNewAccountPanel.Title");
    ostrel::GameObject& go = *panel->gameObject();
    ostrel::Ref<SSOConfirmNewAccountPanel> p(panel);
    Chain chain;
    auto* confirmation =
        MakeField(go, chain, "Confirmation", Vector2(0, kRow0), "SSO.ConfirmNewAccountPanel.Placeholder", true);
    // The line under the field, which the panel uses to report a confirmation that differs from
    // the password.
    auto* mismatch = TextAt(go, "Mismatch", Vector2(0, kRow0 - 58), Vector2(760, 40), 26);
    auto* toggle = MakeToggle(go, chain, "ShowPassword", Vector2(0, kRow1 - 20), "SSO.LoginPanel.HidePassword");
    // The location: offered, sent nowhere.
    TextAt(go, "LocationCaption", Vector2(-250, kRow2 - 40), Vector2(240, 60), 28, "SSO.ConfirmNewAccountPanel.Location",
           TextAnchor::MiddleLeft);
    // The caption spans -370 to -130 and the drop-down -110 to 330, so 20 stays free between them.
    RectTransform* dropRect = Placed(go, "Location", Vector2(110, kRow2 - 40), Vector2(440, 60));
    Fill(dropRect, P::kSSOFieldColor);
    auto* dropdown = dropRect->gameObject()->AddComponent<ostrel::canvas::Dropdown>();
    // Uses the image that Fill has just added, so Fill has to come first.
    dropdown->targetGraphic = dropRect->GetComponent<ostrel::canvas::Image>();
    dropdown->colors.selectedColor = P::kSelectedTint;
    RectTransform* caption = Child(*dropRect->gameObject(), "Caption");
    Stretch(caption, 16, 16, 4, 4);
    dropdown->captionText = Label(caption, 28, P::kAlertTextColor, TextAnchor::MiddleLeft);
    RectTransform* tmpl = Child(*dropRect->gameObject(), "Template");
    // Anchored to the bottom edge of the field with the pivot at its own top, so the list hangs
    // down from the field. A width delta of 0 makes it as wide as the field, and it is 180 high.
    tmpl->SetAnchors(Vector2(0, 0), Vector2(1, 0));
    tmpl->SetPivot(Vector2(0.5f, 1));
    tmpl->SetSizeDelta(Vector2(0, 180));
    Fill(tmpl, P::kSSOFieldColor);
    RectTransform* item = Placed(*tmpl->gameObject(), "Item", Vector2(0, 0), Vector2(440, 45));
    // This toggle is the pattern for the list's entries, so it gets no Focusable and stays out of
    // the page's chain.
    item->gameObject()->AddComponent<ostrel::canvas::Toggle>();
    RectTransform* itemLabel = Child(*item->gameObject(), "Item Label");
    Stretch(itemLabel, 16, 16, 0, 0);
    dropdown->itemText = Label(itemLabel, 26, P::kAlertTextColor, TextAnchor::MiddleLeft);
    dropdown->templateRect = tmpl;
    // The template is only a model for the opened list and must not show on the page.
    tmpl->gameObject()->SetActive(false);
    // The order is the index that LocationOption takes: 2 selects "North America". The leading "-"
    // is the entry at index 0.
    dropdown->AddOptions(std::vector<std::string>{"-", "Europe", "North America", "South America", "Asia", "Africa",
                                                  "Oceania"});
    // Added by hand between the toggle and the buttons, since no helper makes drop-downs, which
    // keeps the focus order from top to bottom.
    chain.Add(dropRect->gameObject());
    auto* b0 = MakeButton(go, chain, "Button0", Vector2(kNoX, kButtonsY), back, P::kButtonCancelColor, false);
    auto* b1 = MakeButton(go, chain, "Button1", Vector2(kYesX, kButtonsY), next, P::kButtonDefaultColor, false);
    chain.Close();
    toggle->SetIsOnWithoutNotify(true);
    panel->_ui.passwordInputField = confirmation;
    panel->_ui.showPasswordToggle = toggle;
    panel->_ui.strongPasswordColor = P::kSSOValidColor;
    panel->_ui.mediumPasswordColor = P::kSSOMediumColor;
    panel->_ui.weakPasswordColor = P::kSSOInvalidColor;
    // The mismatch text takes the place of the strength message that the create-account page keeps
    // in a member of this name.
    panel->_ui.passwordMessage = mismatch;
    panel->_ui.locationDropdown = dropdown;
    panel->_buttons = {b0, b1};
    confirmation->onValueChanged.Add(CallWith(m, &SSOManager::ConfirmAccountPanel_OnConfirmationInputChange));
    toggle->onValueChanged.Add([p](bool) {
      if (auto* x = p.get()) x->ToggleInputFieldContentType();
    });
    b0->onClick.Add(Call(m, &SSOManager::ConfirmAccountPanel_No));
    b1->onClick.Add(Call(m, &SSOManager::ConfirmAccountPanel_Yes));
    manager->_ui.ConfirmNewAccountPanel = panel;
  }
  // Age and newsletter consent.
  {
    auto* panel =
        MakePanel<SSOValidateNewAccountPanel>(box, "ValidateNewAccountPanel", "SSO.ValidateNewAccountPanel.Title");
    ostrel::GameObject& go = *panel->gameObject();
    Chain chain;
    auto* age = MakeToggle(go, chain, "RequiredAge", Vector2(0, kRow0 - 20), "SSO.ValidateNewAccountPanel.RequiredAge",
                           700.0f);
    auto* newsletter = MakeToggle(go, chain, "Newsletter", Vector2(0, kRow1 - 20),
                                  "SSO.ValidateNewAccountPanel.Newsletter", 700.0f);
    auto* b0 = MakeButton(go, chain, "Button0", Vector2(kNoX, kButtonsY), back, P::kButtonCancelColor, false);
    auto* b1 = MakeButton(go, chain, "Button1", Vector2(kYesX, kButtonsY), "SSO.ValidateNewAccountPanel.Create",
                          P::kButtonDefaultColor, true);
    chain.Close();
    // Filled by position: the age toggle first, then the newsletter. Both are toggles, so swapping
    // them would still compile.
    panel->_ui = {age, newsletter};
    panel->_buttons = {b0, b1};
    // Only the age toggle reports its changes; the newsletter choice simply stays in its toggle
    // until it is read.
    age->onValueChanged.Add(CallWith(m, &SSOManager::ValidateAccountPanel_OnHasRequiredAgeChange));
    b0->onClick.Add(Call(m, &SSOManager::ValidateAccountPanel_No));
    b1->onClick.Add(Call(m, &SSOManager::ValidateAccountPanel_Yes));
    manager->_ui.ValidateNewAccountPanel = panel;
  }
  // The newsletter offered once more.
  {
    auto* panel = MakePanel<SSOWelcomePanel>(box, "WelcomePanel", "SSO.WelcomePanel.Title");
    ostrel::GameObject& go = *panel->gameObject();
    TextAt(go, "Message", Vector2(0, kRow1), Vector2(760, 160), 32, "SSO.WelcomePanel.Message");
    Chain chain;
    // Both answers can show a spinner here, while on the dialog's other pages the left button has
    // none.
    auto* b0 = MakeButton(go, chain, "Button0", Vector2(kNoX, kButtonsY), "SSO.WelcomePanel.NoThanks",
                          P::kButtonCancelColor, true);
    auto* b1 = MakeButton(go, chain, "Button1", Vector2(kYesX, kButtonsY), "SSO.WelcomePanel.Subscribe",
                          P::kButtonDefaultColor, true);
    chain.Close();
    panel->_buttons = {b0, b1};
    b0->onClick.Add(Call(m, &SSOManager::WelcomePanel_No));
    b1->onClick.Add(Call(m, &SSOManager::WelcomePanel_Yes));
    manager->_ui.WelcomePanel = panel;
  }
  // Results and errors.
  {
    // Built without MakePanel because the title is no fixed key: Show receives both the title and
    // the message as text.
    RectTransform* page = Child(*box->gameObject(), "OkPanel");
    Stretch(page);
    ostrel::GameObject& go = *page->gameObject();
    auto* panel = go.AddComponent<SSOOKPanel>();
    ostrel::Ref<SSOOKPanel> p(panel);
    auto* title = TextAt(go, "Title", Vector2(0, P::kSSOBoxSize.y / 2 - 60), Vector2(P::kSSOBoxSize.x - 80, 80), 44);
    // The two illustrations share one place, and Show leaves visible the one that fits the message
    // type.
    RectTransform* standard = Placed(go, "StandardIllustration", Vector2(0, kRow0 - 20), P::kSSOIllustrationSize);
    Fill(standard, P::kSSOValidColor)->raycastTarget = false;
    TextAt(*standard->gameObject(), "Glyph", Vector2(0, 0), P::kSSOIllustrationSize, 72, {}, TextAnchor::MiddleCenter,
           P::kButtonLabelColor)
        ->SetText("i");
    RectTransform* error = Placed(go, "ErrorIllustration", Vector2(0, kRow0 - 20), P::kSSOIllustrationSize);
    Fill(error, P::kSSOInvalidColor)->raycastTarget = false;
    TextAt(*error->gameObject(), "Glyph", Vector2(0, 0), P::kSSOIllustrationSize, 72, {}, TextAnchor::MiddleCenter,
           P::kButtonLabelColor)
        ->SetText("!");
    auto* message = TextAt(go, "Message", Vector2(0, kRow2 + 10), Vector2(P::kSSOBoxSize.x - 100, 170), 28);
    Chain chain;
    auto* ok = MakeButton(go, chain, "OkButton", Vector2(0, kButtonsY), "SSO.OkPanel.Ok", P::kButtonDefaultColor, true);
    // Goes to the panel and not to the manager, since the panel holds the action that was given to
    // Show. The chain is left open, as Close does nothing for a single control.
    ok->onClick.Add(Call(p, &SSOOKPanel::OnOkButtonClicked));
    // Filled by position; the standard and error illustrations have the same type, so their order
    // needs care.
    panel->_ui = {title, message, standard->gameObject(), error->gameObject(), ok};
    manager->_ui.OkPanel = panel;
  }
  // The Cancel action of the keyboard or controller ends the dialog in the same way as its close
  // button.
  root.GetComponent<FocusableLayer>()->OnBackAction.Add(Call(m, &SSOManager::Abort));
  // Leaves only the account question active, so the dialog opens on it. This has to follow the
  // blocks above, because it uses the panels they stored.
  for (ostrel::GameObject* page : {manager->_ui.LoginPanel->gameObject(), manager->_ui.CreateNewAccountPanel->gameObject(),
                                   manager->_ui.ConfirmNewAccountPanel->gameObject(),
                                   manager->_ui.ValidateNewAccountPanel->gameObject(),
                                   manager->_ui.WelcomePanel->gameObject(), manager->_ui.OkPanel->gameObject()})
    page->SetActive(false);
  // The close button of the dialog: Abort, as Cancel is.
  Chain closeChain;
  // Placed on the box rather than on a page, so it stays while pages change. The centre is 40 from
  // the top and right edges, and with a size of 56 that leaves a margin of 12. It has a chain of
  // its own because it belongs to no page's ring.
  auto* close = MakeButton(*box->gameObject(), closeChain, "Close",
                           Vector2(P::kSSOBoxSize.x / 2 - 40, P::kSSOBoxSize.y / 2 - 40), "SSO.Button.CloseCross",
                           P::kToastCloseColor, false, Vector2(56, 56));
  close->onClick.Add(Call(m, &SSOManager::Abort));
}

// A single page straight on the box, with the focus order e-mail, newsletter, No, Submit. The
// pop-up component sits on the root, and all handlers reach it through one Ref.
void BuildUpdateEmailPopUp(ostrel::GameObject& root) {
  RectTransform* box = PopUpRoot(root, P::kSSOPopUpSize);
  ostrel::GameObject& go = *box->gameObject();
  auto* popUp = root.AddComponent<UpdateEmailPopUp>();
  ostrel::Ref<UpdateEmailPopUp> u(popUp);
  const float top = P::kSSOPopUpSize.y / 2;
  TextAt(go, "Title", Vector2(0, top - 60), Vector2(P::kSSOPopUpSize.x - 80, 70), 42, "SSO.UpdateEmailPopUp.Title");
  TextAt(go, "Message", Vector2(0, top - 150), Vector2(P::kSSOPopUpSize.x - 100, 100), 28,
         "SSO.UpdateEmailPopUp.Message");
  Chain chain;
  auto* email = MakeField(go, chain, "Email", Vector2(0, 10), "SSO.UpdateEmailPopUp.Placeholder", false);
  // The newsletter row looks like a toggle but is a button with a ToggleButton, so it is put
  // together here and not by MakeToggle.
  RectTransform* newsletterRect = Placed(go, "Newsletter", Vector2(0, -70), Vector2(560, 48));
  auto* hit = Fill(newsletterRect, ostrel::Color(1, 1, 1, 0));
  auto* newsletterButton = newsletterRect->gameObject()->AddComponent<ostrel::canvas::Button>();
  newsletterButton->targetGraphic = hit;
  newsletterButton->colors.selectedColor = P::kSelectedTint;
  // In a row 560 wide, a centre of -256 puts the left edge of the box 4 inside the row, as in
  // MakeToggle.
  RectTransform* boxRect = Placed(*newsletterRect->gameObject(), "Box", Vector2(-256, 0), Vector2(40, 40));
  Fill(boxRect, P::kSSOFieldColor)->raycastTarget = false;
  RectTransform* onLayer = Child(*boxRect->gameObject(), "On");
  Stretch(onLayer, 8, 8, 8, 8);
  Fill(onLayer, P::kButtonDefaultColor)->raycastTarget = false;
  RectTransform* newsletterLabel = Child(*newsletterRect->gameObject(), "Label");
  Stretch(newsletterLabel, 60, 0, 0, 0);
  Label(newsletterLabel, 28, P::kAlertTextColor, TextAnchor::MiddleLeft, "SSO.UpdateEmailPopUp.Newsletter");
  auto* newsletter = newsletterRect->gameObject()->AddComponent<ToggleButton>();
  // The layer that marks the switched-on state; it fills the inner 24 by 24 of the box.
  newsletter->_ui.onLayer = onLayer->gameObject();
  chain.Add(newsletterRect->gameObject());
  const float buttonsY = -P::kSSOPopUpSize.y / 2 + 70;
  auto* no = MakeButton(go, chain, "No", Vector2(-200, buttonsY), "SSO.Button.No", P::kButtonCancelColor, false);
  auto* submit = MakeButton(go, chain, "Submit", Vector2(200, buttonsY), "SSO.UpdateEmailPopUp.Submit",
                            P::kButtonDefaultColor, true);
  chain.Close();
  // Filled by position: field, newsletter switch, submit button.
  popUp->_ui = {email, newsletter, submit};
  email->onValueChanged.Add(CallWith(u, &UpdateEmailPopUp::OnEmailValueChanged));
  ostrel::Ref<ostrel::canvas::InputField> field(email);
  // Editing also ends when it is cancelled, so the field is asked first. The field and the pop-up
  // have separate Refs, each tested before use.
  email->onEndEdit.Add([u, field](std::string text) {
    // Escape restores the text and sends nothing.
    if (auto* f = field.get(); f != nullptr && f->wasCanceled()) return;
    if (auto* x = u.get()) x->OnEmailEndEdit(text);
  });
  no->onClick.Add(Call(u, &UpdateEmailPopUp::OnNoButtonClicked));
  submit->onClick.Add(Call(u, &UpdateEmailPopUp::OnYesButtonClicked));
  // Going back counts as answering No and runs the same handler.
  root.GetComponent<FocusableLayer>()->OnBackAction.Add(Call(u, &UpdateEmailPopUp::OnNoButtonClicked));
}

// Builds two pages on one box, the reminder and the change of address, each with its own focus
// ring. The second starts hidden, so the pop-up opens on the reminder.
void BuildValidatedAccountPopUp(ostrel::GameObject& root) {
  RectTransform* box = PopUpRoot(root, P::kSSOPopUpSize);
  auto* popUp = root.AddComponent<ValidatedAccountPopUp>();
  ostrel::Ref<ValidatedAccountPopUp> v(popUp);
  const float top = P::kSSOPopUpSize.y / 2;
  const float buttonsY = -P::kSSOPopUpSize.y / 2 + 70;

  RectTransform* reminder = Child(*box->gameObject(), "ConfirmAccountPanel");
  Stretch(reminder);
  ostrel::GameObject& r = *reminder->gameObject();
  TextAt(r, "Title", Vector2(0, top - 60), Vector2(P::kSSOPopUpSize.x - 80, 70), 42, "SSO.ValidatedAccountPopUp.Title");
  Chain chain;
  RectTransform* messageRect = Placed(r, "Message", Vector2(0, 40), Vector2(P::kSSOPopUpSize.x - 100, 170));
  // Makes the whole message area clickable without drawing anything over the box.
  auto* messageHit = Fill(messageRect, ostrel::Color(1, 1, 1, 0));
  auto* messageButton = messageRect->gameObject()->AddComponent<ostrel::canvas::Button>();
  messageButton->targetGraphic = messageHit;
  // No colour change on hover or selection, so the message keeps looking like plain text.
  messageButton->transition = ostrel::canvas::Selectable::Transition::None;
  RectTransform* messageText = Child(*messageRect->gameObject(), "Text");
  Stretch(messageText);
  // Has no key because the pop-up writes this text itself and can change it.
  popUp->_message = Label(messageText, 28, P::kAlertTextColor, TextAnchor::MiddleCenter);
  chain.Add(messageRect->gameObject());
  for (int i = 0; i < ValidatedAccountPopUp::_helpMessagesCount; ++i) {
    // The dots are 40 apart, starting at -60: indices 0 to 3 give -60, -20, 20 and 60, which is
    // centred for four dots. Another count would need another starting point.
    RectTransform* dot = Placed(r, "Dot" + std::to_string(i), Vector2(-60.0f + 40.0f * i, -70), P::kSSODotSize);
    auto* image = Fill(dot, P::kSSODotColor);
    image->raycastTarget = false;
    // Added in the order of the index, so entry i is the dot of message i.
    popUp->_messageIndexIndicator.push_back(image);
  }
  // Finds the indicator on the button object itself. MakeButton adds one only when its indicator
  // argument is true, so the three buttons passed here must be made that way, or a null pointer is
  // stored.
  auto indicatorOf = [](ostrel::canvas::Button* b) { return b->GetComponent<Utils::ActivityIndicatorButton>(); };
  const Vector2 small(250, 64);
  // With a width of 250, centres at -270, 0 and 270 leave gaps of 20. Close lies 90 lower, and a
  // height of 64 leaves 26 between the two rows.
  auto* sendAgain = MakeButton(r, chain, "SendAgain", Vector2(-270, buttonsY + 80), "SSO.ValidatedAccountPopUp.SendAgain",
                               P::kButtonDefaultColor, true, small);
  auto* changeEmail = MakeButton(r, chain, "ChangeEmail", Vector2(0, buttonsY + 80),
                                 "SSO.ValidatedAccountPopUp.ChangeEmail", P::kButtonDefaultColor, true, small);
  auto* tryAgain = MakeButton(r, chain, "TryAgain", Vector2(270, buttonsY + 80), "SSO.ValidatedAccountPopUp.TryAgain",
                              P::kButtonDefaultColor, true, small);
  auto* close = MakeButton(r, chain, "Close", Vector2(0, buttonsY - 10), "SSO.Button.Close", P::kButtonCancelColor,
                           false, small);
  chain.Close();
  popUp->_confirmAccountPanel = reminder->gameObject();
  popUp->_sendAgainButton = indicatorOf(sendAgain);
  popUp->_changeEmailButton = indicatorOf(changeEmail);
  popUp->_tryAgainButton = indicatorOf(tryAgain);
  messageButton->onClick.Add(Call(v, &ValidatedAccountPopUp::OnMessageButtonClicked));
  sendAgain->onClick.Add(Call(v, &ValidatedAccountPopUp::OnSendAgainButtonClicked));
  changeEmail->onClick.Add(Call(v, &ValidatedAccountPopUp::OnChangeEmailButtonClicked));
  tryAgain->onClick.Add(Call(v, &ValidatedAccountPopUp::OnTryAgainButtonClicked));
  close->onClick.Add(Call(v, &ValidatedAccountPopUp::OnCloseButtonClicked));

  RectTransform* change = Child(*box->gameObject(), "ChangeEmailPanel");
  Stretch(change);
  ostrel::GameObject& c = *change->gameObject();
  TextAt(c, "Title", Vector2(0, top - 60), Vector2(P::kSSOPopUpSize.x - 80, 70), 42,
         "SSO.ValidatedAccountPopUp.ChangeEmailTitle");
  // A second chain keeps focus within the visible page; with one shared ring, Tab would lead to
  // controls of the hidden one.
  Chain changeChain;
  auto* email = MakeField(c, changeChain, "Email", Vector2(0, 60), "SSO.UpdateEmailPopUp.Placeholder", false);
  RectTransform* error = Placed(c, "Error", Vector2(0, -20), Vector2(P::kSSOPopUpSize.x - 100, 60));
  auto* errorText = Label(Placed(*error->gameObject(), "Message", Vector2(0, 0), Vector2(P::kSSOPopUpSize.x - 100, 60)),
                          26, P::kSSOInvalidColor, TextAnchor::MiddleCenter);
  // Hidden at first; the object and its text are stored separately below, so one can be shown and
  // the other written.
  error->gameObject()->SetActive(false);
  auto* cancel = MakeButton(c, changeChain, "Cancel", Vector2(-200, buttonsY), "SSO.Button.Cancel", P::kButtonCancelColor,
                            false);
  auto* confirm = MakeButton(c, changeChain, "Submit", Vector2(200, buttonsY), "SSO.ValidatedAccountPopUp.Confirm",
                             P::kButtonDefaultColor, true);
  changeChain.Close();
  // The page is hidden only after it is complete, and the component keeps both page objects to
  // switch between them.
  change->gameObject()->SetActive(false);
  popUp->_changeEmailPanel = change->gameObject();
  popUp->_emailInputField = email;
  popUp->_errorIndicator = error->gameObject();
  popUp->_errorMessage = errorText;
  // Stored as the button itself, unlike the three reminder buttons, which are stored as their
  // indicators.
  popUp->_submitButton = confirm;
  email->onValueChanged.Add(CallWith(v, &ValidatedAccountPopUp::OnEmailValueChanged));
  confirm->onClick.Add(Call(v, &ValidatedAccountPopUp::OnConfirmEmailChangeClicked));
  cancel->onClick.Add(Call(v, &ValidatedAccountPopUp::OnCancelEmailChangeClicked));
  // Back runs the handler of Close on both pages, even on the change page, whose own Cancel button
  // has another one.
  root.GetComponent<FocusableLayer>()->OnBackAction.Add(Call(v, &ValidatedAccountPopUp::OnCloseButtonClicked));
}

}  // namespace

// Call this before one of the three templates is loaded by its path. It may be called repeatedly
// and from several threads: the flag lets the registration run once, and a call made meanwhile
// waits until it has finished.
void RegisterSSOTemplates() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Only passes the builder functions on; no object is created here.
    ostrel::ObjectTemplate::Register(std::string(kSSOTemplate), BuildSSO);
    ostrel::ObjectTemplate::Register(std::string(kUpdateEmailPopUpTemplate), BuildUpdateEmailPopUp);
    ostrel::ObjectTemplate::Register(std::string(kValidatedAccountPopUpTemplate), BuildValidatedAccountPopUp);
  });
}

}  // namespace KelvaneNet::UserInterface::SSO
