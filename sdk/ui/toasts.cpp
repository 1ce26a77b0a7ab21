/*
 * Shows toasts and runs their life from request to removal. A request builds a toast from the
 * skin's template, fills it through Init and hands it to the controller, which files it under an
 * anchor and marks that anchor for layout. The next Step turns the mark into target positions and
 * eases the toasts towards them; a toast that changes size only marks its anchor again. Dismissal
 * takes the toast out of its stack at once, fades it and then destroys it, and the controller goes
 * after the last one. Init has to come before PushToaster, which already asks for the size.
 */
#include "sdk/ui/toasts.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/kelv_tester.h"
#include "sdk/ui/responsive_popup.h"
#include "sdk/ui/templates.h"

namespace KelvaneNet::UserInterface {

using ostrel::Vector2;
using Utils::KelvLogger;

namespace {

// The one slot for the current controller, shared by the static functions below. The reference
// reads as null once its object is destroyed, so callers test it instead of assuming that a
// controller exists.
ostrel::Ref<ToasterController>& InstanceRef() {
  static ostrel::Ref<ToasterController> instance;
  return instance;
}

bool IsTop(Anchor a) { return a == Anchor::TopLeft || a == Anchor::TopCenter || a == Anchor::TopRight; }
bool IsBottom(Anchor a) { return a == Anchor::BottomLeft || a == Anchor::BottomCenter || a == Anchor::BottomRight; }
// The result is used as an array subscript, so a value outside the enum is pulled to the nearest
// end: 9 becomes 7, -1 becomes 0.
int Index(Anchor a) { return std::clamp(static_cast<int>(a), 0, kAnchorCount - 1); }

// Insets of a stretched child inside its parent: left, right, bottom, top.
struct Insets {
  float left = 0, right = 0, bottom = 0, top = 0;
};
// offsetMax is negative when the child ends inside its parent, hence the sign change. Offsets of
// min (10, 8) and max (-12, -6) give left 10, right 12, bottom 8, top 6. A null rect counts as
// having no insets.
Insets InsetsOf(const ostrel::canvas::RectTransform* rect) {
  if (rect == nullptr) return {};
  const Vector2 min = rect->offsetMin(), max = rect->offsetMax();
  return {min.x, -max.x, min.y, -max.y};
}

}  // namespace

// Both axes start at the middle and are moved only for an edge: TopRight gives (1, 1),
// BottomCenter (0.5, 0), MiddleLeft (0, 0.5).
Vector2 AnchorPoint(Anchor anchor) {
  float x = 0.5f, y = 0.5f;
  switch (anchor) {
    case Anchor::TopLeft: case Anchor::MiddleLeft: case Anchor::BottomLeft: x = 0.0f; break;
    case Anchor::TopRight: case Anchor::MiddleRight: case Anchor::BottomRight: x = 1.0f; break;
    default: break;
  }
  if (IsTop(anchor)) y = 1.0f;
  else if (IsBottom(anchor)) y = 0.0f;
  return Vector2(x, y);
}

// --- Toaster ----------------------------------------------------------------------------

ostrel::canvas::RectTransform* Toaster::rectTransform() const { return ostrel::canvas::RectTransform::Of(gameObject()); }

// Turns the template's list into the map that ComputePreferredSize reads, then frees the list. Of
// two entries for one mode the later wins, and entries added to the list after this have no
// effect.
void Toaster::Awake() {
  for (const DisplayModeDefaultSize& entry : _displayModeDefaultSizes)
    _displayModeToDefaultSize[entry.displayMode] = entry.defaultSize;
  _displayModeDefaultSizes.clear();
  _displayModeDefaultSizes.shrink_to_fit();
}

void Toaster::OnEnable() {
  // Enabling can happen more than once, and a second subscription would raise the event twice for
  // one font change.
  if (_fontWatched) return;
  _fontWatched = true;
  if (UserInterface::ResponsiveFont* font = ResponsiveFont()) {
    // The handler holds a reference, not the bare pointer, so a font change after the toast is
    // gone does nothing.
    ostrel::Ref<Toaster> self(this);
    font->OnFontIsResized.Add([self] {
      if (Toaster* t = self.get()) t->OnToasterRequiresDimensionUpdate.Invoke(t);
    });
  }
}

UserInterface::ResponsiveFont* Toaster::ResponsiveFont() {
  if (!_fontLookedUp) {
    // Set before the search, so a miss is remembered too and is not searched for again. The
    // message label must therefore be assigned before the first call.
    _fontLookedUp = true;
    if (auto* label = _messageLabel.get()) _responsiveFont = label->GetComponent<UserInterface::ResponsiveFont>();
  }
  return _responsiveFont.get();
}

// Keeps the text as well as setting it on the label, since ComputePreferredSize measures _message.
// An empty title or message hides its label.
void Toaster::Init(std::string_view title, std::string_view message, bool showCloseButton, bool adaptSizeToContent) {
  _message = std::string(message);
  _adaptSizeToContent = adaptSizeToContent;
  _contentType = ContentType::Message;
  if (auto* label = _titleLabel.get()) {
    label->gameObject()->SetActive(!title.empty());
    if (!title.empty()) label->SetText(std::string(title));
  }
  if (auto* label = _messageLabel.get()) {
    label->gameObject()->SetActive(!message.empty());
    if (!message.empty()) label->SetText(_message);
  }
  if (auto* close = _closeButton.get()) close->gameObject()->SetActive(showCloseButton);
  if (auto* custom = _customContentContainer.get()) custom->gameObject()->SetActive(false);
}

void Toaster::Init(ostrel::canvas::RectTransform* customContent, bool showCloseButton) {
  // The custom form always follows its content's size; Update compares against the reference size
  // taken at the end of this method. Without content that size is zero, which leaves a toast as
  // large as the container's insets.
  _customContent = customContent;
  _adaptSizeToContent = true;
  _contentType = ContentType::Custom;
  if (auto* label = _titleLabel.get()) label->gameObject()->SetActive(false);
  if (auto* label = _messageLabel.get()) label->gameObject()->SetActive(false);
  if (auto* close = _closeButton.get()) close->gameObject()->SetActive(showCloseButton);
  if (auto* custom = _customContentContainer.get()) {
    custom->gameObject()->SetActive(true);
    if (customContent != nullptr) customContent->transform()->SetParent(custom->transform(), false);
  }
  _customContentReferenceSize = customContent != nullptr ? customContent->rect().size() : Vector2::zero;
}

// Starts from the current display mode's size, or _defaultSize when the mode has no entry, and
// returns it unchanged unless the toast adapts. Custom content replaces both dimensions with its
// own size plus insets. A message keeps the width and changes only the height.
Vector2 Toaster::ComputePreferredSize() {
  Vector2 size = _defaultSize;
  auto found = _displayModeToDefaultSize.find(CurrentDisplayMode());
  if (found != _displayModeToDefaultSize.end()) size = found->second;
  if (!_adaptSizeToContent) return size;
  if (_contentType == ContentType::Custom) {
    const Insets in = InsetsOf(_customContentContainer.get());
    return Vector2(_customContentReferenceSize.x + in.left + in.right,
                   _customContentReferenceSize.y + in.bottom + in.top);
  }
  ostrel::canvas::RichTextLabel* label = _messageLabel.get();
  if (label == nullptr) return size;
  // The font size has to be set before measuring, or the height would be that of the previous
  // size.
  if (UserInterface::ResponsiveFont* font = ResponsiveFont())
    label->SetFontSize(static_cast<int>(std::lround(font->FontSizeForDisplayMode(CurrentDisplayMode()))));
  const Insets in = InsetsOf(label->GetComponent<ostrel::canvas::RectTransform>());
  // The text wraps in what the insets leave: a width of 400 with 10 on either side measures at
  // 380. The lower bound of 1 keeps the width positive when the insets are wider than the toast.
  const float width = std::max(1.0f, size.x - in.left - in.right);
  const Vector2 measured = label->GetPreferredValues(_message, width);
  return Vector2(size.x, measured.y + in.bottom + in.top);
}

// Watches custom content by comparing its size once a frame. The new size is stored before the
// event goes out, so one change is reported once, and the handler already computes with the new
// value.
void Toaster::Update() {
  if (_contentType != ContentType::Custom) return;
  ostrel::canvas::RectTransform* content = _customContent.get();
  if (content == nullptr) return;
  const Vector2 now = content->rect().size();
  if (now.x != _customContentReferenceSize.x || now.y != _customContentReferenceSize.y) {
    _customContentReferenceSize = now;
    OnToasterRequiresDimensionUpdate.Invoke(this);
  }
}

void Toaster::Dismiss() { ToasterController::DismissToaster(this); }

// Runs the completion at the end of the fade, or before returning if there is no CanvasGroup or
// the object is inactive. Callers must have their own state in order before the call, because the
// completion may run inside it.
void Toaster::FadeOut(std::function<void()> completion) {
  auto* group = GetComponent<ostrel::canvas::CanvasGroup>();
  if (group == nullptr || !gameObject()->activeInHierarchy()) {
    Utils::KelvTester::Test(group != nullptr, Utils::KelvLogger::Severity::Warning, _kModuleName,
                            "FadeOut requires a CanvasGroup");
    if (completion) completion();
    return;
  }
  StartCoroutine(FadeOutRoutine(std::move(completion)));
}

ostrel::Routine Toaster::FadeOutRoutine(std::function<void()> completion) {
  ostrel::Ref<ostrel::canvas::CanvasGroup> group = GetComponent<ostrel::canvas::CanvasGroup>();
  group->alpha = 1.0f;
  // The group is checked again after the wait, as the object may have been destroyed between
  // frames. Leaving the loop that way still runs the completion.
  while (group && group->alpha > 0.0f) {
    co_await ostrel::NextFrame();
    if (!group) break;
    // Alpha falls by the share of the duration that the frame took: 0.05 s of 0.15 s takes off a
    // third. A duration of zero or less ends the fade after one frame.
    const float step = fadeDuration > 0.0f ? ostrel::Time::deltaTime() / fadeDuration : 1.0f;
    group->alpha = std::max(0.0f, group->alpha - step);
  }
  if (completion) completion();
}

void Toaster::OnCloseButtonClicked() { Dismiss(); }
void Toaster::OnToasterContentClicked() { OnToasterClicked.Invoke(this); }
// Tied to the object's destruction, so listeners hear of it after the fade, not at the moment of
// dismissal.
void Toaster::OnDestroy() { OnToasterWillBeRemoved.Invoke(this); }

// --- ToasterController ------------------------------------------------------------------

ToasterController* ToasterController::Instance() { return InstanceRef().get(); }

// Builds the anchor lookup used by PushToaster and drops the list; a later entry for the same
// anchor replaces an earlier one.
void ToasterController::Awake() {
  for (const AnchorContainer& entry : _anchorContainers) _anchorToContainer[entry.anchor] = entry.container;
  _anchorContainers.clear();
  _anchorContainers.shrink_to_fit();
}

void ToasterController::OnDestroy() {
  // DestroyInstance empties the slot at once, so a new controller may already be in it when the
  // old one is destroyed. The comparison keeps the old one from clearing it.
  if (InstanceRef().get() == this) InstanceRef() = ostrel::Ref<ToasterController>();
}

ToasterController* ToasterController::GetOrCreate() {
  if (ToasterController* live = InstanceRef().get()) return live;
  ostrel::GameObject* go = InstantiateInterfaceTemplate(kTemplatePath, _kModuleName);
  if (go == nullptr) return nullptr;
  auto* controller = go->GetComponent<ToasterController>();
  if (controller == nullptr) {
    KelvLogger::Warning(_kModuleName, "The template \"ToasterController\" has no ToasterController");
    // The object was created just above and nobody else refers to it, so it is removed here
    // instead of being left in the scene.
    ostrel::Object::Destroy(go);
    return nullptr;
  }
  InstanceRef() = controller;
  return controller;
}

// Makes the toast object and guarantees that a controller exists whenever the result is not null;
// both InstantiateToaster forms rely on that when they use InstanceRef() unchecked.
Toaster* ToasterController::CreateToaster() {
  Foundation::CoreApplication* app =
      Foundation::CoreApplication::HasInstance() ? Foundation::CoreApplication::Instance() : nullptr;
  const std::shared_ptr<Foundation::InterfaceSkin> skin = app != nullptr ? app->InterfaceSkin : nullptr;
  if (!skin || skin->toasterPrefab.empty()) {
    KelvLogger::Warning(_kModuleName, "No toast template in the interface skin: the toast is not shown");
    return nullptr;
  }
  // The toast template is tried before the controller is made, so a bad path does not leave an
  // empty controller behind.
  if (!LoadInterfaceTemplate(skin->toasterPrefab, _kModuleName)) {
    KelvLogger::Warning(_kModuleName, "The toast template \"" + skin->toasterPrefab + "\" is missing: the toast is not shown");
    return nullptr;
  }
  ToasterController* controller = GetOrCreate();
  if (controller == nullptr) {
    KelvLogger::Warning(_kModuleName, "The template \"ToasterController\" is missing: the toast is not shown");
    return nullptr;
  }
  ostrel::GameObject* go = InstantiateInterfaceTemplate(skin->toasterPrefab, _kModuleName);
  auto* toaster = go != nullptr ? go->GetComponent<Toaster>() : nullptr;
  if (toaster == nullptr) {
    KelvLogger::Warning(_kModuleName, "The toast template \"" + skin->toasterPrefab + "\" has no Toaster");
    // The template loaded but carries no Toaster, so the useless copy is destroyed.
    if (go != nullptr) ostrel::Object::Destroy(go);
    return nullptr;
  }
  return toaster;
}

Toaster* ToasterController::InstantiateToaster(std::string_view title, std::string_view message, bool showCloseButton,
                                               bool adaptSizeToContent, Anchor anchor) {
  Toaster* toaster = CreateToaster();
  if (toaster == nullptr) return nullptr;
  // Fills the toast first, because PushToaster computes its size from the content.
  toaster->Init(title, message, showCloseButton, adaptSizeToContent);
  InstanceRef()->PushToaster(toaster, anchor);
  return toaster;
}

Toaster* ToasterController::InstantiateToaster(ostrel::canvas::RectTransform* customContent, bool showCloseButton,
                                               Anchor anchor) {
  Toaster* toaster = CreateToaster();
  if (toaster == nullptr) return nullptr;
  toaster->Init(customContent, showCloseButton);
  InstanceRef()->PushToaster(toaster, anchor);
  return toaster;
}

void ToasterController::DismissToaster(Toaster* toaster) {
  if (toaster == nullptr) return;
  if (ToasterController* controller = GetOrCreate()) controller->Dismiss(toaster);
}

void ToasterController::DismissAllToasters() {
  ToasterController* controller = GetOrCreate();
  if (controller == nullptr) return;
  // AllToasters returns a copy, which matters because Dismiss erases from the lists being walked.
  for (Toaster* t : controller->AllToasters()) controller->Dismiss(t);
}

void ToasterController::DestroyInstance() {
  if (ToasterController* controller = InstanceRef().get()) ostrel::Object::Destroy(controller->gameObject());
  // Emptied right away, so a toast requested next gets a new controller and not the one being
  // destroyed.
  InstanceRef() = ostrel::Ref<ToasterController>();
}

// Goes anchor by anchor, oldest first. Fading toasts are not included, since Dismiss has already
// taken them out of the lists.
std::vector<Toaster*> ToasterController::AllToasters() const {
  std::vector<Toaster*> out;
  for (const auto& list : _toastersAtAnchor)
    for (const auto& t : list)
      if (t) out.push_back(t.get());
  return out;
}

const std::vector<ostrel::Ref<Toaster>>& ToasterController::ToastersAt(Anchor anchor) const {
  return _toastersAtAnchor[Index(anchor)];
}

// Zero is also the real target of the newest toast in a stack, so the result alone does not tell
// an unknown toast from that one.
Vector2 ToasterController::TargetPositionOf(const Toaster* toaster) const {
  auto it = _targetPositionOfToaster.find(toaster);
  return it != _targetPositionOfToaster.end() ? it->second : Vector2::zero;
}

// Appends at the back, which LayoutAnchor treats as the newest. The maps are keyed by the bare
// pointer, and Dismiss removes the entries again.
void ToasterController::PushToaster(Toaster* toaster, Anchor anchor) {
  const int a = Index(anchor);
  _toastersAtAnchor[a].emplace_back(toaster);
  _anchorOfToaster[toaster] = anchor;
  ostrel::Ref<ToasterController> self(this);
  // Only marks the anchor; the layout waits for the next Step, so several changes before it cost
  // one pass.
  _dimensionSubscription[toaster] = toaster->OnToasterRequiresDimensionUpdate.Add([self](Toaster* t) {
    ToasterController* c = self.get();
    if (c == nullptr) return;
    auto it = c->_anchorOfToaster.find(t);
    if (it != c->_anchorOfToaster.end()) c->_anchorNeedsLayout[Index(it->second)] = true;
  });

  ostrel::canvas::RectTransform* rect = toaster->rectTransform();
  auto container = _anchorToContainer.find(anchor);
  if (container != _anchorToContainer.end() && container->second)
    toaster->transform()->SetParent(container->second->transform(), false);
  else
    toaster->transform()->SetParent(transform(), false);
  // With the same point for both anchors and the pivot, an anchored position of zero puts the
  // toast flush against its edge.
  const Vector2 point = AnchorPoint(anchor);
  rect->SetAnchors(point, point);
  rect->SetPivot(point);
  toaster->transform()->SetLocalScale(ostrel::Vector3::one);

  const Vector2 size = toaster->ComputePreferredSize();
  rect->SetSizeDelta(size);
  // One full toast size beyond the edge, with y pointing up: a 400 by 100 toast starts at (0, 100)
  // for TopLeft, (-400, 0) for MiddleLeft and (0, -100) for BottomLeft.
  Vector2 start;
  if (IsTop(anchor)) start = Vector2(0.0f, size.y);
  else if (anchor == Anchor::MiddleLeft) start = Vector2(-size.x, 0.0f);
  else if (anchor == Anchor::MiddleRight) start = Vector2(size.x, 0.0f);
  else start = Vector2(0.0f, -size.y);
  _targetPositionOfToaster[toaster] = start;
  rect->SetAnchoredPosition(start);
  _anchorNeedsLayout[a] = true;
}

void ToasterController::Dismiss(Toaster* toaster) {
  if (toaster == nullptr) return;
  auto at = _anchorOfToaster.find(toaster);
  if (at == _anchorOfToaster.end()) return;  // not (or no longer) on display
  const Anchor anchor = at->second;
  // Recorded before FadeOut, whose completion may run immediately and looks for the toast in this
  // list.
  _toastersToBeDestroyed.emplace_back(toaster);
  auto sub = _dimensionSubscription.find(toaster);
  if (sub != _dimensionSubscription.end()) {
    toaster->OnToasterRequiresDimensionUpdate.Remove(sub->second);
    _dimensionSubscription.erase(sub);
  }
  std::erase_if(_toastersAtAnchor[Index(anchor)],
                [toaster](const ostrel::Ref<Toaster>& t) { return !t || t.get() == toaster; });
  _anchorOfToaster.erase(at);
  _targetPositionOfToaster.erase(toaster);
  // The remaining toasts close the gap on the next Step, while the dismissed one fades where it
  // stands because Step no longer visits it.
  _anchorNeedsLayout[Index(anchor)] = true;

  ostrel::Ref<ToasterController> self(this);
  ostrel::Ref<Toaster> fading(toaster);
  toaster->FadeOut([self, fading] {
    ToasterController* c = self.get();
    if (c == nullptr) return;
    std::erase_if(c->_toastersToBeDestroyed,
                  [&fading](const ostrel::Ref<Toaster>& t) { return !t || t == fading; });
    if (Toaster* t = fading.get()) ostrel::Object::Destroy(t->gameObject());
    // The controller ends only when nothing is shown or fading and it still holds the slot;
    // otherwise DestroyInstance would take down a different, current controller.
    if (c->_anchorOfToaster.empty() && c->_toastersToBeDestroyed.empty() && InstanceRef().get() == c)
      DestroyInstance();
  });
}

// Walks from newest to oldest, adding up sizes away from the edge. Three toasts 100 high get 0,
// -100 and -200 at a top anchor, and 0, 100 and 200 at a bottom one. Sizes apply at once; only
// positions are animated.
void ToasterController::LayoutAnchor(Anchor anchor) {
  const int a = Index(anchor);
  _anchorNeedsLayout[a] = false;
  Vector2 offset = Vector2::zero;
  auto& list = _toastersAtAnchor[a];
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    Toaster* toaster = it->get();
    if (toaster == nullptr) continue;
    _targetPositionOfToaster[toaster] = offset;
    const Vector2 size = toaster->ComputePreferredSize();
    toaster->rectTransform()->SetSizeDelta(size);
    if (IsTop(anchor)) offset.y -= size.y;
    else if (anchor == Anchor::MiddleLeft) offset.x += size.x;
    else if (anchor == Anchor::MiddleRight) offset.x -= size.x;
    else offset.y += size.y;
  }
}

void ToasterController::Step(float deltaTime) {
  // Layout comes first so that the movement below already heads for the new targets.
  for (int a = 0; a < kAnchorCount; ++a)
    if (_anchorNeedsLayout[a]) LayoutAnchor(static_cast<Anchor>(a));
  // The share of the remaining distance covered in this step: speed 2 over 0.1 s covers 0.2 of it.
  // The sign of the speed is dropped, and the limit of 1 keeps a long frame from overshooting the
  // target.
  const float t = std::clamp(std::fabs(animationSpeed) * deltaTime, 0.0f, 1.0f);
  for (const auto& list : _toastersAtAnchor) {
    for (const auto& ref : list) {
      Toaster* toaster = ref.get();
      if (toaster == nullptr) continue;
      ostrel::canvas::RectTransform* rect = toaster->rectTransform();
      const Vector2 p = rect->anchoredPosition();
      const Vector2 target = TargetPositionOf(toaster);
      rect->SetAnchoredPosition(p + (target - p) * t);
    }
  }
}

void ToasterController::Update() { Step(ostrel::Time::deltaTime()); }

// --- The core's toaster seam ------------------------------------------------------------

void ToasterService::InstantiateToaster(std::string_view title, std::string_view message, bool showCloseButton,
                                        bool fitToContent, Foundation::ToasterAnchor anchor) {
  // The returned toast is dropped, so a caller of this interface learns of a failure only through
  // the log.
  ToasterController::InstantiateToaster(title, message, showCloseButton, fitToContent, anchor);
}

}  // namespace KelvaneNet::UserInterface
