/*
 * Chooses stored settings by display mode, or by aspect and then display mode, and writes them to
 * scene objects. The object and rect modifiers only raise a flag when a preference changes and
 * write in their next Update, so several changes in one frame cost one pass; the image and layout
 * element modifiers write straight from the callback. Font sizes are settled by a coroutine over
 * several frames, while the columns and the safe area poll in Update and act on a change. Aspect
 * lists are sorted once in Awake, which the later searches rely on.
 */
#include "sdk/ui/modifiers.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/input.h"
#include "platform/engine/world/screen.h"
#include "sdk/core/kelv_logger.h"
#include "sdk/core/localization_manager.h"

namespace KelvaneNet::UserInterface {

using ostrel::Vector2;
using ostrel::Vector3;
using Utils::KelvLogger;

namespace {

constexpr std::string_view kModule = "Modifiers";
// The Aspect flag serves modifiers without a reference rect, which compare the shell's aspect. A
// reference rect's own aspect is polled in Update instead.
constexpr int kSubscribed = PreferencesSubscription::Aspect | PreferencesSubscription::DisplayModeChange;

void Broken(const ostrel::Component& c, const std::string& what) {
  KelvLogger::Warning(kModule, c.gameObject()->name() + ": " + what + "; left as it is");
}

// Returns a pointer into the caller's list, so it is good only while that list is unchanged. An
// entry for the exact mode wins, then the last Unknown entry; otherwise the result is null.
template <typename Entry>
const Entry* FindEntry(const std::vector<Entry>& list, DisplayMode mode) {
  const int i = FindDisplayModeEntry(static_cast<int>(list.size()), mode,
                                     [&list](int k) { return list[static_cast<size_t>(k)].displayMode; });
  return i >= 0 ? &list[static_cast<size_t>(i)] : nullptr;
}

// The value the per-aspect strategies compare: the reference's aspect, else the shell's.
float AspectValue(const ostrel::Ref<ostrel::canvas::RectTransform>& reference, float referenceAspect) {
  return reference ? referenceAspect : CurrentAspect();
}

// Tracks the reference's aspect; true when it changed.
bool TrackReference(const ostrel::Ref<ostrel::canvas::RectTransform>& reference, float& stored) {
  // Without a reference, or with one that has no usable aspect, the stored value stays as it was
  // and no update is asked for.
  if (!reference) return false;
  const std::optional<float> aspect = ReferenceAspectOf(*reference);
  if (!aspect || ostrel::Mathf::Approximately(*aspect, stored)) return false;
  stored = *aspect;
  return true;
}

// PickAspect needs ascending aspects. This runs in Awake, so entries assigned later must already
// be in order; equal aspects keep their given order.
template <typename Spec>
void SortByAspect(std::vector<Spec>& list) {
  std::stable_sort(list.begin(), list.end(), [](const Spec& a, const Spec& b) { return a.aspect < b.aspect; });
}

template <typename Spec>
std::vector<float> AspectsOf(const std::vector<Spec>& list) {
  std::vector<float> out;
  out.reserve(list.size());
  for (const Spec& s : list) out.push_back(s.aspect);
  return out;
}

}  // namespace

// A 160 x 100 rect with a centred pivot gives -80 / -50 = 1.6. With the pivot at the bottom edge y
// is 0, and the early return avoids the division.
std::optional<float> ReferenceAspectOf(const ostrel::canvas::RectTransform& rect) {
  const ostrel::Rect r = rect.rect();
  const Vector2 pivot = rect.pivot();
  const float x = -pivot.x * r.width;
  const float y = -pivot.y * r.height;
  if (ostrel::Mathf::Approximately(y, 0.0f)) return std::nullopt;
  return x / y;
}

// For {0.5, 1.5} and 0.9 this gives lower 0, upper 1 and t = 0.4. Values at or beyond the ends
// return before the search, so nothing is extrapolated. An empty list returns indices of 0 that
// must not be used, which is why callers check for it first.
AspectPick PickAspect(const std::vector<float>& sorted, float value) {
  if (sorted.empty()) return {};
  const int last = static_cast<int>(sorted.size()) - 1;
  if (value <= sorted.front()) return {0, 0, 0.0f};
  if (value >= sorted.back()) return {last, last, 0.0f};
  int lower = 0, upper = last;
  for (int i = 0; i <= last; ++i)
    if (sorted[static_cast<size_t>(i)] < value) lower = i;
  // Upper is the first entry not below the value, so a value equal to an inner entry gives t = 1
  // on that entry.
  for (int i = 0; i <= last; ++i)
    if (sorted[static_cast<size_t>(i)] >= value) {
      upper = i;
      break;
    }
  const float span = sorted[static_cast<size_t>(upper)] - sorted[static_cast<size_t>(lower)];
  return {lower, upper, span > 0.0f ? (value - sorted[static_cast<size_t>(lower)]) / span : 0.0f};
}

// --- GameObjectModifier ---------------------------------------------------------------

void GameObjectModifier::Awake() { SortByAspect(aspectSpecifications); }

// The flag is raised here too, because changes made while the component was disabled were not
// heard.
void GameObjectModifier::OnEnable() {
  _subscription.Subscribe(kSubscribed, [this] { _needsUpdate = true; });
  _needsUpdate = true;
}

void GameObjectModifier::OnDisable() {
  if (!Foundation::CoreApplication::IsQuitting()) _subscription.Clear();
}

void GameObjectModifier::Update() {
  // This must come before Apply: the stored aspect starts at 0, and the first pass would otherwise
  // compare 0 with the entries instead of the reference's real aspect.
  if (strategy == ModifierStrategy::PerAspect && TrackReference(reference, _referenceAspect)) _needsUpdate = true;
  if (!_needsUpdate) return;
  // Cleared before Apply, so a failed lookup warns once per request rather than every frame, and a
  // request raised during Apply is kept for the next frame.
  _needsUpdate = false;
  Apply();
}

void GameObjectModifier::Apply() {
  const DisplayMode mode = CurrentDisplayMode();
  if (strategy == ModifierStrategy::PerDisplayMode) {
    ApplyEntry(FindEntry(displayModeSpecifications, mode));
    return;
  }
  if (aspectSpecifications.empty()) {
    Broken(*this, "no aspect entry");
    return;
  }
  const AspectPick pick = PickAspect(AspectsOf(aspectSpecifications), AspectValue(reference, _referenceAspect));
  // Active states cannot be blended, so the nearer entry is taken; exactly halfway, t = 0.5, goes
  // to the upper one.
  const AspectSpecification& chosen = aspectSpecifications[static_cast<size_t>(pick.t < 0.5f ? pick.lower : pick.upper)];
  ApplyEntry(FindEntry(chosen.displayModeSpecifications, mode));
}

void GameObjectModifier::ApplyEntry(const DisplayModeSpecification* entry) {
  if (entry == nullptr) {
    Broken(*this, "no entry for the display mode");
    return;
  }
  // Checked before anything is written, so a short list never leaves the objects half switched.
  // Surplus entries are ignored, and an empty reference still uses up its index.
  if (entry->objects.size() < _gameObjects.size()) {
    Broken(*this, "the list has fewer entries than objects");
    return;
  }
  for (size_t i = 0; i < _gameObjects.size(); ++i)
    if (ostrel::GameObject* go = _gameObjects[i].get()) go->SetActive(entry->objects[i].active);
}

// --- RectTransformModifier ------------------------------------------------------------

void RectTransformModifier::Awake() { SortByAspect(aspectSpecifications); }

void RectTransformModifier::OnEnable() {
  _subscription.Subscribe(kSubscribed, [this] { _needsUpdate = true; });
  _needsUpdate = true;
}

void RectTransformModifier::OnDisable() {
  if (!Foundation::CoreApplication::IsQuitting()) _subscription.Clear();
}

void RectTransformModifier::Update() {
  if (strategy == ModifierStrategy::PerAspect && TrackReference(reference, _referenceAspect)) _needsUpdate = true;
  if (!_needsUpdate) return;
  _needsUpdate = false;
  Apply();
}

const RectTransformModifier::RectTransformSpecification* RectTransformModifier::Find(
    const std::vector<DisplayModeSpecification>& list) const {
  const DisplayModeSpecification* entry = FindEntry(list, CurrentDisplayMode());
  return entry != nullptr ? &entry->rect : nullptr;
}

// Rotation is blended per Euler component, not along the shorter arc: halfway from 350 to 10 is
// 180.
RectTransformModifier::RectTransformSpecification RectTransformModifier::Lerp(const RectTransformSpecification& a,
                                                                              const RectTransformSpecification& b,
                                                                              float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  auto l2 = [t](Vector2 x, Vector2 y) { return x + (y - x) * t; };
  auto l3 = [t](Vector3 x, Vector3 y) { return x + (y - x) * t; };
  RectTransformSpecification s;
  s.anchoredPosition = l2(a.anchoredPosition, b.anchoredPosition);
  s.sizeDelta = l2(a.sizeDelta, b.sizeDelta);
  s.zPosition = a.zPosition + (b.zPosition - a.zPosition) * t;
  s.anchorMin = l2(a.anchorMin, b.anchorMin);
  s.anchorMax = l2(a.anchorMax, b.anchorMax);
  s.pivot = l2(a.pivot, b.pivot);
  s.rotation = l3(a.rotation, b.rotation);
  s.scale = l3(a.scale, b.scale);
  return s;
}

void RectTransformModifier::Apply() {
  if (strategy == ModifierStrategy::PerDisplayMode) {
    const RectTransformSpecification* s = Find(displayModeSpecifications);
    if (s == nullptr) Broken(*this, "no entry for the display mode");
    else ApplyLayout(*s);
    return;
  }
  if (aspectSpecifications.empty()) {
    Broken(*this, "no aspect entry");
    return;
  }
  const AspectPick pick = PickAspect(AspectsOf(aspectSpecifications), AspectValue(reference, _referenceAspect));
  const RectTransformSpecification* lower = Find(aspectSpecifications[static_cast<size_t>(pick.lower)].displayModeSpecifications);
  const RectTransformSpecification* upper = Find(aspectSpecifications[static_cast<size_t>(pick.upper)].displayModeSpecifications);
  // Both neighbours need an entry for the mode, even when t lies close to one of them; a single
  // missing one cancels the whole layout.
  if (lower == nullptr || upper == nullptr) {
    Broken(*this, "no entry for the display mode");
    return;
  }
  ApplyLayout(pick.lower == pick.upper ? *lower : Lerp(*lower, *upper, pick.t));
}

void RectTransformModifier::ApplyLayout(const RectTransformSpecification& s) {
  auto* rect = ostrel::canvas::RectTransform::Of(gameObject());
  // Only the groups whose bit is set in `parameters` are written. With the default, the pivot,
  // rotation and scale of an entry are ignored.
  if (HasFrameAndAnchors()) {
    rect->SetAnchorMin(s.anchorMin);
    rect->SetAnchorMax(s.anchorMax);
    rect->SetSizeDelta(s.sizeDelta);
    // This call is made for z alone and puts 0 in x and y, so the anchored position has to be set
    // after it.
    transform()->SetLocalPosition(Vector3(0, 0, s.zPosition));
    rect->SetAnchoredPosition(s.anchoredPosition);
  }
  if (HasPivot()) rect->SetPivot(s.pivot);
  if (HasRotation()) transform()->SetLocalEulerAngles(s.rotation);
  if (HasScale()) transform()->SetLocalScale(s.scale);
}

// --- ImageModifier, LayoutElementModifier ---------------------------------------------

void ImageModifier::Awake() { _image = GetComponent<ostrel::canvas::Image>(); }

// Aspect plays no part in the sprite choice, so only mode changes are subscribed. Apply uses the
// image found in Awake, and one added afterwards is not picked up.
void ImageModifier::OnEnable() {
  _subscription.Subscribe(PreferencesSubscription::DisplayModeChange, [this] { Apply(); });
  Apply();
}

void ImageModifier::OnDisable() {
  if (!Foundation::CoreApplication::IsQuitting()) _subscription.Clear();
}

void ImageModifier::Apply() {
  const auto* entry = FindEntry(displayModeToSprite, CurrentDisplayMode());
  if (entry == nullptr || !_image) {
    Broken(*this, entry == nullptr ? "no sprite for the display mode" : "no image");
    return;
  }
  _image->SetSprite(entry->sprite);
}

void LayoutElementModifier::Awake() { _layoutElement = GetComponent<ostrel::canvas::LayoutElement>(); }

void LayoutElementModifier::OnEnable() {
  _subscription.Subscribe(PreferencesSubscription::DisplayModeChange, [this] { Apply(); });
  Apply();
}

void LayoutElementModifier::OnDisable() {
  if (!Foundation::CoreApplication::IsQuitting()) _subscription.Clear();
}

void LayoutElementModifier::Apply() {
  const auto* entry = FindEntry(displayModeToLayoutElementParameters, CurrentDisplayMode());
  ostrel::canvas::LayoutElement* element = _layoutElement.get();
  if (entry == nullptr || element == nullptr) {
    Broken(*this, entry == nullptr ? "no layout values for the display mode" : "no layout element");
    return;
  }
  // An entry is a complete set, not a patch: fields left at their defaults are written as well and
  // replace what the element had.
  element->SetIgnoreLayout(entry->ignoreLayout);
  element->SetMinWidth(entry->minWidth);
  element->SetMinHeight(entry->minHeight);
  element->SetPreferredWidth(entry->preferredWidth);
  element->SetPreferredHeight(entry->preferredHeight);
  element->SetFlexibleWidth(entry->flexibleWidth);
  element->SetFlexibleHeight(entry->flexibleHeight);
  element->SetLayoutPriority(entry->layoutPriority);
}

// --- FontSizeHomogenizer --------------------------------------------------------------

void FontSizeHomogenizer::OnEnable() {
  // Language is included because a translated text can need a different size in the same rect.
  _subscription.Subscribe(kSubscribed | PreferencesSubscription::Language, [this] { SetNeedsFontSizeUpdate(); });
  SetNeedsFontSizeUpdate();
}

void FontSizeHomogenizer::OnDisable() {
  if (!Foundation::CoreApplication::IsQuitting()) _subscription.Clear();
}

void FontSizeHomogenizer::LateUpdate() {
  if (_updateCount <= 0) return;
  // A request can arrive while a routine is still working. Stopping that one first keeps two
  // routines from counting down the same `_updateCount`.
  if (_routine.valid() && !_routine.isDone()) StopCoroutine(_routine);
  _routine = StartCoroutine(UpdateRoutine());
}

ostrel::Routine FontSizeHomogenizer::UpdateRoutine() {
  UpdateOnce();
  while (_updateCount > 0) {
    co_await ostrel::NextFrame();
    UpdateOnce();
  }
}

void FontSizeHomogenizer::UpdateOnce() {
  std::vector<ostrel::canvas::RichTextLabel*> candidates;
  for (const auto& ref : labels)
    if (ostrel::canvas::RichTextLabel* label = ref.get(); label != nullptr && label->isActiveAndEnabled() &&
                                                        !label->text().empty())
      candidates.push_back(label);
  // With no candidate the count is left alone, so the passes go on until some label is active and
  // has text.
  if (candidates.empty()) return;
  int smallest = 0;
  for (ostrel::canvas::RichTextLabel* label : candidates) {
    label->SetEnableAutoSizing(true);
    // The mesh is rebuilt now so that the size read next belongs to the current text and rect
    // rather than to an earlier pass.
    label->ForceMeshUpdate();
    const int size = label->finalFontSize();
    if (smallest == 0 || size < smallest) smallest = size;
  }
  // A second loop, because the minimum is known only after every candidate was measured. Auto
  // sizing is turned off so the labels do not grow back to their own sizes.
  for (ostrel::canvas::RichTextLabel* label : candidates) {
    label->SetFontSize(smallest);
    label->SetEnableAutoSizing(false);
  }
  --_updateCount;
  // The last pass must agree with the one before to within 1, or one more is added. Passes of 24
  // and 24 end at 0; 24 and then 20 differ by 4 and set the count back to 1. The comparison needs
  // the old stabilized size, so that is overwritten afterwards.
  if (_updateCount == 0 && std::fabs(static_cast<float>(smallest) - _stabilizedFontSize) > 1.0f) _updateCount = 1;
  _stabilizedFontSize = static_cast<float>(smallest);
}

// --- ColumnsLayoutGroup, ScalerHelper, SafeAreaRectTransform ---------------------------

void ColumnsLayoutGroup::Update() {
  if (!_aspectReference) return;
  const std::optional<float> aspect = ReferenceAspectOf(*_aspectReference);
  // The stored aspect starts at 0, so the first usable aspect sets up the columns. After that,
  // slots are reparented only when the aspect changes.
  if (!aspect || ostrel::Mathf::Approximately(*aspect, _aspect)) return;
  _aspect = *aspect;
  const bool two = _aspect >= kTwoColumnsAspect;
  auto activate = [](const ostrel::Ref<ostrel::Transform>& t, bool on) {
    if (t) t->gameObject()->SetActive(on);
  };
  activate(_verticalSlotContainer, !two);
  activate(_horizontalLeftSlotContainer, two);
  activate(_horizontalRightSlotContainer, two);
  auto move = [](const std::vector<ostrel::Ref<ostrel::Transform>>& slots, const ostrel::Ref<ostrel::Transform>& to) {
    // Without a target container the slots stay under their present parents.
    if (!to) return;
    for (const auto& slot : slots)
      if (slot) slot->SetParent(to.get(), true);
  };
  if (two) {
    move(_horizontalLeftSlots, _horizontalLeftSlotContainer);
    move(_horizontalRightSlots, _horizontalRightSlotContainer);
  } else {
    move(_verticalSlots, _verticalSlotContainer);
  }
}

void ScalerHelper::OnRectTransformDimensionsChange() {
  auto* rect = GetComponent<ostrel::canvas::RectTransform>();
  // A reference size of 0 or less would make the ratios below meaningless, so the targets keep
  // their scale.
  if (rect == nullptr || _referenceSize.x <= 0.0f || _referenceSize.y <= 0.0f) return;
  const ostrel::Rect r = rect->rect();
  // The smaller ratio keeps content of the reference size inside the rect on both axes.
  const float s = std::min(r.width / _referenceSize.x, r.height / _referenceSize.y);
  for (const auto& target : _targets)
    if (target) target->SetLocalScale(Vector3(s, s, s));
}

void SafeAreaRectTransform::Awake() { _rectTransform = ostrel::canvas::RectTransform::Of(gameObject()); }

void SafeAreaRectTransform::Update() {
  const ostrel::Rect area = ostrel::Screen::safeArea();
  auto near = [](float a, float b) { return std::fabs(a - b) <= 0.01f; };
  if (near(area.x, _safeArea.x) && near(area.y, _safeArea.y) && near(area.width, _safeArea.width) &&
      near(area.height, _safeArea.height))
    return;
  _safeArea = area;
  const float w = static_cast<float>(ostrel::Screen::width()), h = static_cast<float>(ostrel::Screen::height());
  if (w <= 0.0f || h <= 0.0f || !_rectTransform) return;
  // Anchors are fractions of the screen: on 2000 x 1000, an area of (100, 0, 1800, 1000) gives
  // (0.05, 0) to (0.95, 1).
  _rectTransform->SetAnchors(Vector2(area.x / w, area.y / h),
                             Vector2((area.x + area.width) / w, (area.y + area.height) / h));
}

// --- Developer shortcut ----------------------------------------------------------------

bool KeyCombinationChecker::IsDebugKeyCombination() {
  using ostrel::Input;
  using ostrel::KeyCode;
  return (Input::GetKey(KeyCode::LeftAlt) || Input::GetKey(KeyCode::RightAlt)) &&
         (Input::GetKey(KeyCode::LeftControl) || Input::GetKey(KeyCode::RightControl));
}

void InterfaceSwitcher::Awake() {
  _languages.clear();
  if (!Foundation::CoreApplication::HasInstance()) return;
  auto* localization = Foundation::CoreApplication::Instance()->LocalizationManager();
  if (localization == nullptr) return;
  for (const auto& file : localization->xliffFiles) {
    if (!file) continue;
    const auto language = Foundation::Localization::XliffUtility::GetXliffTargetLangFromXml(file->text());
    // Repeated languages are dropped, so a function key counts distinct languages, not files: en,
    // fr, en leaves two.
    if (std::find(_languages.begin(), _languages.end(), language) == _languages.end()) _languages.push_back(language);
  }
}

void InterfaceSwitcher::Update() {
  using ostrel::Input;
  using ostrel::KeyCode;
  if (!KeyCombinationChecker::IsDebugKeyCombination()) return;
  Foundation::Preferences* prefs = CurrentPreferences();
  // The modifiers may be held for any time, but the letter counts only in the frame it goes down.
  // Each mode key returns, so S wins over R and R over B.
  if (Input::GetKeyDown(KeyCode::S)) {
    if (prefs != nullptr) prefs->SetInterfaceDisplayMode(DisplayMode::Small);
    return;
  }
  if (Input::GetKeyDown(KeyCode::R)) {
    if (prefs != nullptr) prefs->SetInterfaceDisplayMode(DisplayMode::Regular);
    return;
  }
  if (Input::GetKeyDown(KeyCode::B)) {
    if (prefs != nullptr) prefs->SetInterfaceDisplayMode(DisplayMode::Big);
    return;
  }
  // The empty check also protects `size() - 1` below, which would wrap around for an unsigned 0.
  if (_languages.empty() || !Foundation::CoreApplication::HasInstance()) return;
  auto* localization = Foundation::CoreApplication::Instance()->LocalizationManager();
  if (localization == nullptr) return;
  for (int i = 0; i < 9; ++i) {
    if (!Input::GetKeyDown(static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + i))) continue;
    // Keys past the end choose the last language: with two languages F9 has i = 8 and index 1. The
    // cast above relies on F1 to F9 having consecutive key codes.
    const size_t index = std::min(static_cast<size_t>(i), _languages.size() - 1);
    localization->SetCurrentLanguage(_languages[index]);
  }
}

}  // namespace KelvaneNet::UserInterface
