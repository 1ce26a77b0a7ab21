#pragma once
// Small components that make canvas screens follow the display mode, the
// aspect ratio and the device's safe area: which objects are active, a
// rect's frame, an image's sprite, a layout element's sizes, one common font
// size for several labels, one or two columns of slots, a uniform scale, the
// safe-area anchors, and a developer shortcut for the mode and language.
//
// A per-mode list that is shorter than its objects, or a lookup that finds
// no entry, leaves the objects as they are and logs a Warning naming the
// component's object.

#include <optional>
#include <string_view>
#include <vector>

#include "platform/canvas/graphic.h"
#include "platform/canvas/layout.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/world/texture.h"
#include "sdk/core/localization.h"
#include "sdk/ui/interface_preferences.h"

namespace KelvaneNet::UserInterface {

// The reference aspect of a rect: the x over the y of its lower-left corner
// relative to its pivot (width / height for a centred pivot); none when that
// y is (approximately) 0.
std::optional<float> ReferenceAspectOf(const ostrel::canvas::RectTransform& rect);

// Between sorted aspects: the lower and upper entries around `value` and the
// fraction between them (both the end entry and 0 at or beyond the ends).
struct AspectPick {
  int lower = 0, upper = 0;
  float t = 0.0f;
};
AspectPick PickAspect(const std::vector<float>& sortedAspects, float value);

enum class ModifierStrategy { PerAspect = 0, PerDisplayMode = 1 };

class GameObjectModifier : public ostrel::Behaviour {
 public:
  struct GameObjectSpecification {
    bool active = true;
  };
  struct DisplayModeSpecification {
    DisplayMode displayMode = DisplayMode::Unknown;
    std::vector<GameObjectSpecification> objects;
  };
  struct AspectSpecification {
    float aspect = 1.0f;
    std::vector<DisplayModeSpecification> displayModeSpecifications;
  };

  std::vector<ostrel::Ref<ostrel::GameObject>> _gameObjects;
  ModifierStrategy strategy = ModifierStrategy::PerDisplayMode;
  ostrel::Ref<ostrel::canvas::RectTransform> reference;
  std::vector<AspectSpecification> aspectSpecifications;
  std::vector<DisplayModeSpecification> displayModeSpecifications;

  void SetNeedsUpdate() { _needsUpdate = true; }
  void Apply();

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ApplyEntry(const DisplayModeSpecification* entry);
  float _referenceAspect = 0.0f;
  bool _needsUpdate = false;
  PreferencesSubscription _subscription;
};

class RectTransformModifier : public ostrel::Behaviour {
 public:
  enum Parameters { FrameAndAnchors = 1, Pivot = 2, Rotation = 4, Scale = 8 };
  struct RectTransformSpecification {
    ostrel::Vector2 anchoredPosition;
    ostrel::Vector2 sizeDelta = ostrel::Vector2(100, 100);
    float zPosition = 0.0f;
    ostrel::Vector2 anchorMin = ostrel::Vector2(0.5f, 0.5f);
    ostrel::Vector2 anchorMax = ostrel::Vector2(0.5f, 0.5f);
    ostrel::Vector2 pivot = ostrel::Vector2(0.5f, 0.5f);
    ostrel::Vector3 rotation;
    ostrel::Vector3 scale = ostrel::Vector3::one;
  };
  struct DisplayModeSpecification {
    DisplayMode displayMode = DisplayMode::Unknown;
    RectTransformSpecification rect;
  };
  struct AspectSpecification {
    float aspect = 1.0f;
    std::vector<DisplayModeSpecification> displayModeSpecifications;
  };

  int parameters = FrameAndAnchors;
  ModifierStrategy strategy = ModifierStrategy::PerDisplayMode;
  ostrel::Ref<ostrel::canvas::RectTransform> reference;
  std::vector<AspectSpecification> aspectSpecifications;
  std::vector<DisplayModeSpecification> displayModeSpecifications;

  bool HasFrameAndAnchors() const { return (parameters & FrameAndAnchors) != 0; }
  bool HasPivot() const { return (parameters & Pivot) != 0; }
  bool HasRotation() const { return (parameters & Rotation) != 0; }
  bool HasScale() const { return (parameters & Scale) != 0; }
  void SetNeedsUpdate() { _needsUpdate = true; }
  void Apply();
  // Linear between two entries, t clamped to 0..1.
  static RectTransformSpecification Lerp(const RectTransformSpecification& a, const RectTransformSpecification& b,
                                         float t);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void Update() override;

 private:
  void ApplyLayout(const RectTransformSpecification& s);
  const RectTransformSpecification* Find(const std::vector<DisplayModeSpecification>& list) const;
  float _referenceAspect = 0.0f;
  bool _needsUpdate = false;
  PreferencesSubscription _subscription;
};

class ImageModifier : public ostrel::Behaviour {
 public:
  struct DisplayModeToSprite {
    DisplayMode displayMode = DisplayMode::Unknown;
    std::shared_ptr<ostrel::Sprite> sprite;
  };
  std::vector<DisplayModeToSprite> displayModeToSprite;
  void Apply();
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  ostrel::Ref<ostrel::canvas::Image> _image;
  PreferencesSubscription _subscription;
};

class LayoutElementModifier : public ostrel::Behaviour {
 public:
  struct DisplayModeToLayoutElement {
    DisplayMode displayMode = DisplayMode::Unknown;
    bool ignoreLayout = false;
    float minWidth = -1, minHeight = -1, preferredWidth = -1, preferredHeight = -1, flexibleWidth = -1,
          flexibleHeight = -1;
    int layoutPriority = 1;
  };
  std::vector<DisplayModeToLayoutElement> displayModeToLayoutElementParameters;
  void Apply();
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  ostrel::Ref<ostrel::canvas::LayoutElement> _layoutElement;
  PreferencesSubscription _subscription;
};

class FontSizeHomogenizer : public ostrel::Behaviour, public ostrel::canvas::IRectTransformListener {
 public:
  static constexpr int _minimalUpdateCount = 2;
  std::vector<ostrel::Ref<ostrel::canvas::RichTextLabel>> labels;

  void SetNeedsFontSizeUpdate() { _updateCount = _minimalUpdateCount; }
  // One pass: the smallest auto size of the candidates, given to all of them.
  void UpdateOnce();
  int updateCount() const { return _updateCount; }
  float stabilizedFontSize() const { return _stabilizedFontSize; }

  void OnEnable() override;
  void OnDisable() override;
  void LateUpdate() override;
  void OnRectTransformDimensionsChange() override { SetNeedsFontSizeUpdate(); }

 private:
  ostrel::Routine UpdateRoutine();
  int _updateCount = 0;
  float _stabilizedFontSize = 0.0f;
  ostrel::Coroutine _routine;
  PreferencesSubscription _subscription;
};

class ColumnsLayoutGroup : public ostrel::Behaviour {
 public:
  static constexpr float kTwoColumnsAspect = 0.99f;
  ostrel::Ref<ostrel::canvas::RectTransform> _aspectReference;
  ostrel::Ref<ostrel::Transform> _verticalSlotContainer, _horizontalLeftSlotContainer, _horizontalRightSlotContainer;
  std::vector<ostrel::Ref<ostrel::Transform>> _verticalSlots, _horizontalLeftSlots, _horizontalRightSlots;
  void Update() override;

 private:
  float _aspect = 0.0f;
};

class ScalerHelper : public ostrel::Behaviour, public ostrel::canvas::IRectTransformListener {
 public:
  ostrel::Vector2 _referenceSize = ostrel::Vector2(100, 100);
  std::vector<ostrel::Ref<ostrel::Transform>> _targets;
  void OnRectTransformDimensionsChange() override;
};

class SafeAreaRectTransform : public ostrel::Behaviour {
 public:
  void Awake() override;
  void Update() override;

 private:
  ostrel::Ref<ostrel::canvas::RectTransform> _rectTransform;
  ostrel::Rect _safeArea = ostrel::Rect(0, 0, 0, 0);
};

class KeyCombinationChecker {
 public:
  // A left or right Alt and a left or right Control are both held.
  static bool IsDebugKeyCombination();
};

// Developer shortcut: with Ctrl+Alt held, S, R and B set the display mode and
// F1 to F9 the language of the shell's language files, in file order. It is
// placed in no shipped template.
class InterfaceSwitcher : public ostrel::Behaviour {
 public:
  std::vector<Foundation::Localization::Language> _languages;
  void Awake() override;
  void Update() override;
};

}  // namespace KelvaneNet::UserInterface
