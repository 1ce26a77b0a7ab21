#pragma once
// Small helpers the whole game uses: unique insertion, random picks and
// shuffles, cached numeral texts, parenting and instantiation, component
// lookups, tween playback and the routines that wait for a tween, and a few
// platform questions.
//
// Random sources: the members without a generator argument draw from the
// engine's shared source (ostrel::Random); the overloads that take a
// generator draw only from it, so a seeded generator repeats its results.
//
// "Absent" lists and objects are null pointers; elements are absent when they
// are null pointers, empty Ref/shared_ptr/unique_ptr handles or empty optionals.

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/enum_extension.h"
#include "foundation/exceptions.h"
#include "foundation/moskdebug.h"
#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/text/format.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/random.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/core/type_name.h"
#include "platform/engine/math/vector.h"

namespace ostrel {
class Material;
namespace ui {
class TweenScale;
class TweenColor;
class TweenAlpha;
class TweenRotation;
class TweenTransform;
}  // namespace ui
}  // namespace ostrel

namespace MOSK::Common {

namespace detail {

template <typename T>
struct Presence {
  static bool Of(const T&) { return true; }
};
template <typename T>
struct Presence<T*> {
  static bool Of(T* const& v) { return v != nullptr; }
};
template <>
struct Presence<std::nullptr_t> {
  static bool Of(const std::nullptr_t&) { return false; }
};
template <typename T>
struct Presence<ostrel::Ref<T>> {
  static bool Of(const ostrel::Ref<T>& v) { return static_cast<bool>(v); }
};
template <typename T>
struct Presence<std::shared_ptr<T>> {
  static bool Of(const std::shared_ptr<T>& v) { return static_cast<bool>(v); }
};
template <typename T>
struct Presence<std::unique_ptr<T>> {
  static bool Of(const std::unique_ptr<T>& v) { return static_cast<bool>(v); }
};
template <typename T>
struct Presence<std::optional<T>> {
  static bool Of(const std::optional<T>& v) { return v.has_value(); }
};

template <typename T>
bool IsPresent(const T& value) {
  return Presence<std::remove_cvref_t<T>>::Of(value);
}

template <typename T>
bool IsNonEmptyText(const T& value) {
  using U = std::remove_cvref_t<T>;
  if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>)
    return value != nullptr && value[0] != '\0';
  else if constexpr (std::is_same_v<U, std::optional<std::string>>)
    return value.has_value() && !value->empty();
  else
    return !std::string_view(value).empty();
}

}  // namespace detail

// What the tween helpers need of a tween of the widget toolkit. The default
// forwards to the toolkit's members; a tween type with other names
// specialises it.
template <typename Tween>
struct TweenOps {
  static bool IsEnabled(const Tween& t) { return t.enabled(); }
  static void SetFactor(Tween& t, float factor) { t.SetTweenFactor(factor); }
  static void Play(Tween& t, bool forward) { t.Play(forward); }
  static void ResetToBeginning(Tween& t) { t.ResetToBeginning(); }
  static float Duration(const Tween& t) { return t.duration; }
  template <typename V>
  static void SetRange(Tween& t, const V& from, const V& to) {
    t.from = from;
    t.to = to;
  }
  static void SetDuration(Tween& t, float duration) { t.duration = duration; }
  template <typename V>
  static void SetValue(Tween& t, const V& value) { t.SetValue(value); }
};

// How the three-argument StartTween starts a tween of this type.
enum class TweenStart { WithDuration, Reset, Rotation, Transform };
template <typename Tween>
struct TweenKind {
  static constexpr TweenStart kStart = TweenStart::WithDuration;
};

template <>
struct TweenKind<ostrel::ui::TweenScale> {
  static constexpr TweenStart kStart = TweenStart::Reset;
};
template <>
struct TweenKind<ostrel::ui::TweenColor> {
  static constexpr TweenStart kStart = TweenStart::Reset;
};
template <>
struct TweenKind<ostrel::ui::TweenAlpha> {
  static constexpr TweenStart kStart = TweenStart::Reset;
};
template <>
struct TweenKind<ostrel::ui::TweenRotation> {
  static constexpr TweenStart kStart = TweenStart::Rotation;
};
template <>
struct TweenKind<ostrel::ui::TweenTransform> {
  static constexpr TweenStart kStart = TweenStart::Transform;
};

class MOSKTools {
 public:
  // ===== Collections ==========================================================

  // Adds the item unless an equal one is there; true when added.
  template <typename C, typename I>
  static bool AddUniqueItem(C& collection, I&& item) {
    if (std::find(collection.begin(), collection.end(), item) != collection.end()) return false;
    collection.insert(collection.end(), std::forward<I>(item));
    return true;
  }
  // Adds the pair when the key is absent; an existing key keeps its value.
  template <typename M, typename K, typename V>
  static bool AddUniqueItem(M& dictionary, K&& key, V&& value)
    requires requires { typename M::mapped_type; }
  {
    return dictionary.try_emplace(std::forward<K>(key), std::forward<V>(value)).second;
  }

  // Every item of the source, in order, duplicates included; nothing when
  // either is absent.
  template <typename Target, typename Source>
  static void AddRangeSafe(Target* target, const Source* source) {
    if (target == nullptr || source == nullptr) return;
    for (const auto& item : *source) target->insert(target->end(), item);
  }
  template <typename Target, typename Source>
    requires(!std::is_pointer_v<Target> && !std::is_pointer_v<Source>)
  static void AddRangeSafe(Target& target, const Source& source) {
    AddRangeSafe(&target, &source);
  }

  // Whether an element equals the item; an absent item matches the first
  // absent element. False for an absent array.
  template <typename C, typename V>
  static bool Contains(const C* array, const V& item) {
    if (array == nullptr) return false;
    for (const auto& e : *array) {
      if constexpr (requires { e == item; }) {
        if (e == item) return true;
      } else if (!detail::IsPresent(item) && !detail::IsPresent(e)) {
        return true;
      }
    }
    return false;
  }
  template <typename C, typename V>
    requires(!std::is_pointer_v<C>)
  static bool Contains(const C& array, const V& item) {
    return Contains(&array, item);
  }

  template <typename L>
  static int CountNotNull(const L* list) {
    if (list == nullptr) return 0;
    int n = 0;
    for (const auto& e : *list)
      if (detail::IsPresent(e)) ++n;
    return n;
  }
  template <typename L>
    requires(!std::is_pointer_v<L>)
  static int CountNotNull(const L& list) {
    return CountNotNull(&list);
  }

  // Entries that are neither absent nor empty texts.
  template <typename L>
  static int CountNotNullEmpty(const L* list) {
    if (list == nullptr) return 0;
    int n = 0;
    for (const auto& e : *list)
      if (detail::IsNonEmptyText(e)) ++n;
    return n;
  }
  template <typename L>
    requires(!std::is_pointer_v<L>)
  static int CountNotNullEmpty(const L& list) {
    return CountNotNullEmpty(&list);
  }

  // The first present entry, else the default value.
  template <typename L>
  static auto FirstNotNull(const L& list) -> std::remove_cvref_t<decltype(*std::begin(list))> {
    for (const auto& e : list)
      if (detail::IsPresent(e)) return e;
    return {};
  }

  // The first index whose entry equals the element; -1 when none.
  template <typename L, typename V>
  static int GetIndexOfElement(const L& list, const V& element) {
    int i = 0;
    for (const auto& e : list) {
      if (detail::IsPresent(e) && e == element) return i;
      ++i;
    }
    return -1;
  }

  template <typename C>
  static bool IsNullOrEmpty(const C* collection) {
    return collection == nullptr || std::size(*collection) <= 0;
  }
  template <typename C>
    requires(!std::is_pointer_v<C>)
  static bool IsNullOrEmpty(const C& collection) {
    return IsNullOrEmpty(&collection);
  }

  // ===== Random picks (engine source) =========================================

  // [0, 1], both ends included.
  static float RandomPercent();
  // [min, max], both ends included.
  static int RandomInt(int min, int max);
  // [mid - range, mid + range], both ends included.
  static int RandomVariance(int mid, int range);
  static bool RandomBool();

  // -1 for an absent list; otherwise an index in [0, count) (0 for an empty list).
  template <typename L>
  static int GetRandomIndex(const L* list) {
    if (list == nullptr) return -1;
    return ostrel::Random::Range(0, static_cast<int>(std::size(*list)));
  }
  template <typename L>
    requires(!std::is_pointer_v<L>)
  static int GetRandomIndex(const L& list) {
    return GetRandomIndex(&list);
  }

  // Default value for an absent or empty list; the only element of a list of
  // one without a draw.
  template <typename L>
  static auto GetRandomElement(const L* list) -> std::remove_cvref_t<decltype((*list)[0])> {
    if (list == nullptr || std::size(*list) == 0) return {};
    if (std::size(*list) == 1) return (*list)[0];
    return (*list)[static_cast<size_t>(ostrel::Random::Range(0, static_cast<int>(std::size(*list))))];
  }
  template <typename L>
    requires(!std::is_pointer_v<L>)
  static auto GetRandomElement(const L& list) {
    return GetRandomElement(&list);
  }

  // Removes and returns a random element. An absent or empty list gives the
  // default value and logs an error (it has nothing to remove).
  template <typename L>
  static auto GetRandomElementAndRemove(L* list) -> std::remove_cvref_t<decltype((*list)[0])> {
    if (list == nullptr || list->empty()) {
      MOSKDebug::LogError("GetRandomElementAndRemove: the list is empty");
      return {};
    }
    const int index = GetRandomIndex(static_cast<const L*>(list));
    auto value = std::move((*list)[static_cast<size_t>(index)]);
    list->erase(list->begin() + index);
    return value;
  }
  template <typename L>
    requires(!std::is_pointer_v<L>)
  static auto GetRandomElementAndRemove(L& list) {
    return GetRandomElementAndRemove(&list);
  }

  // Uniform shuffle in place: for each index i in ascending order one draw j
  // in [i, count), then entries i and j swap. A list of n entries takes n
  // draws, so a seeded generator gives the same order for the same seed.
  template <typename L>
    requires(!std::is_pointer_v<L>)
  static void Randomize(L& list) {
    struct Engine {
      int Range(int min, int max) { return ostrel::Random::Range(min, max); }
    } source;
    Shuffle(list, source);
  }
  template <typename L>
  static void Randomize(L* list) {
    if (list != nullptr) Randomize(*list);
  }
  // The same with draws from `generator` (anything with Range(int, int) in
  // [min, max), such as ostrel::Xorshift128).
  template <typename L, typename G>
    requires(!std::is_pointer_v<L>)
  static void Randomize(L& list, G& generator) {
    Shuffle(list, generator);
  }
  template <typename L, typename G>
  static void Randomize(L* list, G& generator) {
    if (list != nullptr) Shuffle(*list, generator);
  }

  // Index chosen with probability weight / total; an index of weight 0 is
  // never chosen and a total of 0 gives -1. Throws ArgumentNullException
  // "Weights cannot be null" for an absent sequence and ArgumentException
  // "Weight cannot be negative" (before any draw).
  static int GetRandomWeightedIndex(const std::vector<float>* weights);
  static int GetRandomWeightedIndex(std::span<const float> weights);
  static int GetRandomWeightedIndex(const std::vector<int>* weights);
  static int GetRandomWeightedIndex(std::span<const int> weights);

  // A number in [min, max] pulled towards `bias` by up to `influence`.
  static int GetBiasedRandomNum(int min, int max, float bias, float influence);

  // ===== Texts and numbers ======================================================

  // -99 to 99 come from tables filled once (copies of these short texts never
  // allocate); other numbers are formatted on each call.
  static std::string GetNumeralString(int number);
  // The tables: entry k is "k"; entry k of the negative one is "-k" ("0" at 0).
  static const std::array<std::string, 100>& PositiveNumericLiterals();
  static const std::array<std::string, 100>& NegativeNumericLiterals();

  // First character upper-cased; "" for an empty text.
  static std::string ToCapital(std::string_view text);
  // "RRGGBB..." to a colour with alpha 1. Throws ostrel::FormatError for a
  // pair that is not hexadecimal and std::out_of_range for a shorter text.
  static ostrel::Color HexToColor(std::string_view hex);
  // name, or name + " (n)" from `duplicateCount` on, skipping candidates a
  // sibling already has (ignoring case). The name itself for absent siblings.
  static std::string GetUniqueName(std::string_view name, const std::vector<ostrel::Transform*>* siblings,
                                   int duplicateCount = 0);
  // The member with exactly this name; otherwise logs "Unable to parse enum
  // from string Val: ... Reason: ..." and gives the default value.
  template <typename E>
  static E ParseEnumFromString(std::string_view text) {
    if (auto value = TryParseEnum<E>(text)) return *value;
    ostrel::Debug::Log("Unable to parse enum from string Val: " + std::string(text) +
                       " Reason: Requested value '" + std::string(text) + "' was not found.");
    return E{};
  }
  // Names from the root to the object joined with "/". Throws
  // NullReferenceException for an absent object.
  static std::string GetFullName(const ostrel::GameObject* object);

  // ===== Components and hierarchy ================================================

  template <typename T>
  static bool HasComponent(const ostrel::GameObject* object) {
    return object != nullptr && object->GetComponent<T>() != nullptr;
  }
  template <typename T>
  static bool HasComponent(const ostrel::Component* component) {
    return component != nullptr && HasComponent<T>(component->gameObject());
  }
  // Whether a component of type T on the same object passes the filter.
  template <typename T>
  static bool HasComponent(const ostrel::Component* component, const std::function<bool(T*)>& filter) {
    if (component == nullptr) throw ArgumentNullException("Component cannot be null");
    if (!filter) throw ArgumentNullException("Filter function cannot be null");
    for (T* c : component->gameObject()->GetComponents<T>())
      if (c != nullptr && filter(c)) return true;
    return false;
  }

  // The component, or null after logging "Could not find component of type ...".
  template <typename T>
  static T* GetSafeComponent(const ostrel::GameObject* object) {
    if (object == nullptr) {
      ostrel::Debug::LogError("Could not find component of type " + ostrel::TypeName<T>() +
                              " on object null");
      return nullptr;
    }
    T* found = object->GetComponent<T>();
    if (found == nullptr)
      ostrel::Debug::LogError("Could not find component of type " + ostrel::TypeName<T>() +
                                  " on object " + DescribeObject(object),
                              object);
    return found;
  }
  template <typename T>
  static T* GetSafeComponent(const ostrel::Component* component) {
    return GetSafeComponent<T>(component != nullptr ? component->gameObject() : nullptr);
  }

  // With inactive ones included, warns when more than one matches and gives the first.
  template <typename T>
  static T* GetComponentInChildren(const ostrel::GameObject* object, bool includeInactive) {
    if (object == nullptr) return nullptr;
    if (!includeInactive) return object->GetComponentInChildren<T>(false);
    std::vector<T*> all = object->GetComponentsInChildren<T>(true);
    if (all.empty()) return nullptr;
    if (all.size() > 1)
      ostrel::Debug::LogWarning(ostrel::Format("{0}: Node has more than 1 {1} components",
                                               object->name(), ostrel::TypeName<T>()),
                                object);
    return all.front();
  }
  template <typename T>
  static T* GetComponentInChildren(const ostrel::Component* component, bool includeInactive) {
    return component == nullptr ? nullptr : GetComponentInChildren<T>(component->gameObject(), includeInactive);
  }

  // The T on the scene object of an interface that a component implements.
  template <typename T, typename I>
  static T* GetComponentFromInterface(I* object) {
    if (auto* c = dynamic_cast<ostrel::Component*>(object)) return c->GetComponent<T>();
    return nullptr;
  }

  static void ParentObject(ostrel::GameObject* parent, ostrel::GameObject* child);
  // Parents (taking the parent's layer) when a parent is given, then sets the
  // local pose either way. Nothing for an absent child.
  static void ParentObject(ostrel::GameObject* parent, ostrel::GameObject* child,
                           const ostrel::Vector3& localPosition, const ostrel::Quaternion& localRotation,
                           const ostrel::Vector3& localScale);
  static void SetParent(ostrel::Transform* child, ostrel::Transform* parent,
                        const ostrel::Vector3& localPosition, const ostrel::Quaternion& localRotation,
                        const ostrel::Vector3& localScale);
  static void SetParent(ostrel::Transform* child, ostrel::Transform* parent,
                        const ostrel::Vector3& localPosition, const ostrel::Quaternion& localRotation);
  static void SetParentDefault(ostrel::Transform* child, ostrel::Transform* parent);

  // A copy at the world pose; with `trimCloneSuffix` the engine's "(Clone)"
  // is taken off its name.
  static ostrel::GameObject* Instantiate(const ostrel::ObjectTemplate* original,
                                         const ostrel::Vector3& position,
                                         const ostrel::Quaternion& rotation, bool trimCloneSuffix);
  static ostrel::GameObject* Instantiate(const std::shared_ptr<ostrel::ObjectTemplate>& original,
                                         const ostrel::Vector3& position,
                                         const ostrel::Quaternion& rotation, bool trimCloneSuffix) {
    return Instantiate(original.get(), position, rotation, trimCloneSuffix);
  }
  // A copy at the world pose, then parented keeping that pose, with scale one
  // and the parent's layer.
  static ostrel::GameObject* InstantiateAtWorld(ostrel::GameObject* parent,
                                                const ostrel::ObjectTemplate* original,
                                                const ostrel::Vector3& position,
                                                const ostrel::Quaternion& rotation);

  // Sets the shared material of the transform's renderer (when it has one),
  // then of every descendant, depth first in child order.
  static void SetSharedMaterialRecursive(ostrel::Transform* transform,
                                         const std::shared_ptr<ostrel::Material>& material);

  // ===== Tweens ===================================================================
  // Tween is a tween type of the widget toolkit (see TweenOps and TweenKind).

  // Position tweens: from start to end over the tween's own duration.
  // Scale, colour and alpha tweens: current value, range, reset to the
  // beginning, forward. Rotation tweens take Euler angles in degrees and
  // start from their rotation. Transform tweens take two transforms.
  template <typename Tween, typename V>
  static void StartTween(Tween* tween, const V& start, const V& end) {
    if (tween == nullptr) return;
    constexpr TweenStart kind = TweenKind<Tween>::kStart;
    if constexpr (kind == TweenStart::WithDuration) {
      StartTween(tween, start, end, TweenOps<Tween>::Duration(*tween));
    } else if constexpr (kind == TweenStart::Rotation) {
      TweenOps<Tween>::SetValue(*tween, ostrel::Quaternion::Euler(start));
      TweenOps<Tween>::SetRange(*tween, start, end);
      TweenOps<Tween>::ResetToBeginning(*tween);
      TweenOps<Tween>::Play(*tween, true);
    } else if constexpr (kind == TweenStart::Transform) {
      TweenOps<Tween>::SetRange(*tween, start, end);
      TweenOps<Tween>::ResetToBeginning(*tween);
      TweenOps<Tween>::Play(*tween, true);
    } else {
      StartTweenReset(tween, start, end);
    }
  }
  // Current value and range set, the duration given, factor 0, forward.
  template <typename Tween, typename V>
  static void StartTween(Tween* tween, const V& start, const V& end, float duration) {
    if (tween == nullptr) return;
    TweenOps<Tween>::SetValue(*tween, start);
    TweenOps<Tween>::SetRange(*tween, start, end);
    TweenOps<Tween>::SetDuration(*tween, duration);
    TweenOps<Tween>::SetFactor(*tween, 0.0f);
    TweenOps<Tween>::Play(*tween, true);
  }
  // Current value, range, reset to the beginning, forward.
  template <typename Tween, typename V>
  static void StartTweenReset(Tween* tween, const V& start, const V& end) {
    if (tween == nullptr) return;
    TweenOps<Tween>::SetValue(*tween, start);
    TweenOps<Tween>::SetRange(*tween, start, end);
    TweenOps<Tween>::ResetToBeginning(*tween);
    TweenOps<Tween>::Play(*tween, true);
  }

  template <typename Tween>
  static void ResetPlayForward(Tween* tween) {
    if (tween == nullptr) return;
    TweenOps<Tween>::SetFactor(*tween, 0.0f);
    TweenOps<Tween>::Play(*tween, true);
  }
  template <typename Tween>
  static void ResetPlayReverse(Tween* tween) {
    if (tween == nullptr) return;
    TweenOps<Tween>::SetFactor(*tween, 1.0f);
    TweenOps<Tween>::Play(*tween, false);
  }

  // Routines: start the tween, then resume the caller in the frame in which
  // the tween is found finished (disabled). A tween whose object is destroyed
  // counts as finished.
  template <typename Tween, typename V>
  static ostrel::Routine CoroutineStartTween(Tween* tween, V start, V end, float duration) {
    if (tween == nullptr) co_return;
    ostrel::Ref<Tween> ref(tween);
    StartTween(tween, start, end, duration);
    while (ref && TweenOps<Tween>::IsEnabled(*ref)) co_await ostrel::NextFrame{};
  }
  template <typename Tween>
  static ostrel::Routine CoroutinePlayForward(Tween* tween, bool reset = false) {
    if (tween == nullptr) co_return;
    ostrel::Ref<Tween> ref(tween);
    if (reset) TweenOps<Tween>::SetFactor(*tween, 0.0f);
    TweenOps<Tween>::Play(*tween, true);
    while (ref && TweenOps<Tween>::IsEnabled(*ref)) co_await ostrel::NextFrame{};
  }
  template <typename Tween>
  static ostrel::Routine CoroutinePlayReverse(Tween* tween, bool reset = false) {
    if (tween == nullptr) co_return;
    ostrel::Ref<Tween> ref(tween);
    if (reset) TweenOps<Tween>::SetFactor(*tween, 1.0f);
    TweenOps<Tween>::Play(*tween, false);
    while (ref && TweenOps<Tween>::IsEnabled(*ref)) co_await ostrel::NextFrame{};
  }
  template <typename Tween>
  static ostrel::Routine CoroutinePlay(Tween* tween, bool forward) {
    if (tween == nullptr) co_return;
    ostrel::Ref<Tween> ref(tween);
    TweenOps<Tween>::Play(*tween, forward);
    while (ref && TweenOps<Tween>::IsEnabled(*ref)) co_await ostrel::NextFrame{};
  }
  // Waits while the tween plays, then deactivates the object (at once when
  // there is no tween).
  template <typename Tween>
  static ostrel::Routine CoroutineDisableObjectAfterTweenCompletion(ostrel::GameObject* object, Tween* tween) {
    ostrel::Ref<ostrel::GameObject> target(object);
    ostrel::Ref<Tween> ref(tween);
    while (ref && TweenOps<Tween>::IsEnabled(*ref)) co_await ostrel::NextFrame{};
    if (target) target->SetActive(false);
  }

  // Moves the local position linearly to `finalPosition` over `duration`
  // seconds of game time, one step per frame, ending exactly on it.
  static ostrel::Routine CoroutineAnimateLocalPosition(ostrel::Transform* transform,
                                                       ostrel::Vector3 finalPosition, float duration);

  // ===== Platform and files ====================================================

  // The persistent-data folder.
  static std::string GetWorkingDirectory();
  // Nothing when the source is missing. Creates the target, copies the files
  // (replacing existing ones only when asked) and, when asked, the subfolders.
  static void CopyDirectory(const std::string& source, const std::string& target, bool copySubDirs,
                            bool overwriteExisting);
  // Android devices whose model begins with "amazon" (any case).
  static bool IsAmazon();
  // Real time since start-up minus `lastChecked` is strictly above `delay`.
  static bool HasDelayElapsed(float lastChecked, float delay);
  // Screen width / height.
  static float ScreenResolution();
  // Spheres as (centre x, y, z, radius); touching spheres do not overlap.
  static bool SphereOverlaps(const ostrel::Vector4& a, const ostrel::Vector4& b);

  // Writes "EditorScreenshots/<w>x<h>_<NNNN>.png" under the working folder
  // with the first free number. Needs a backend that can draw (see
  // SetScreenCaptureHandler); headless nothing is written and a warning says so.
  // Returns the path written, or "" when nothing was.
  static std::string MOSKScreenCapture();
  // The backend's frame capture: writes the current frame as PNG to the path
  // and says whether it did. Empty (headless) by default.
  using ScreenCaptureHandler = std::function<bool(const std::string& pngPath)>;
  static void SetScreenCaptureHandler(ScreenCaptureHandler handler);
  // The current frame to a PNG at the path through the handler; false without one.
  static bool CaptureScreen(const std::string& pngPath);

 private:
  template <typename L, typename G>
  static void Shuffle(L& list, G& generator) {
    const int count = static_cast<int>(std::size(list));
    for (int i = 0; i < count; ++i) {
      const int j = generator.Range(i, count);
      if (j != i) {
        using std::swap;
        swap(list[static_cast<size_t>(i)], list[static_cast<size_t>(j)]);
      }
    }
  }
  static std::string DescribeObject(const ostrel::Object* object);
};

}  // namespace MOSK::Common
