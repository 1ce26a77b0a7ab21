#pragma once
// Toasts: small panels that slide in at one of eight screen anchors, stack
// with the earlier ones of their anchor (the newest at the edge) and fade out
// when dismissed. One ToasterController, made from the built-in template
// "ToasterController" on the first request, owns the stacks; it goes once the
// last toast has faded and comes back with the next one.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"
#include "sdk/core/sdk_services.h"
#include "sdk/ui/interface_preferences.h"

namespace KelvaneNet::UserInterface {

class ResponsiveFont;
class Toaster;

using Anchor = Foundation::ToasterAnchor;
inline constexpr int kAnchorCount = 8;

// Anchor minimum, maximum and pivot of a toast at the anchor.
ostrel::Vector2 AnchorPoint(Anchor anchor);

struct AnchorContainer {
  Anchor anchor = Anchor::TopLeft;
  ostrel::Ref<ostrel::canvas::RectTransform> container;
};

struct DisplayModeDefaultSize {
  DisplayMode displayMode = DisplayMode::Unknown;
  ostrel::Vector2 defaultSize;
};

class Toaster : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "Toaster";
  enum class ContentType { Message = 0, Custom = 1 };

  ostrel::Ref<ostrel::canvas::RichTextLabel> _titleLabel;
  ostrel::Ref<ostrel::canvas::RichTextLabel> _messageLabel;
  ostrel::Ref<ostrel::canvas::Button> _closeButton;
  ostrel::Ref<ostrel::canvas::Button> _contentButton;
  ostrel::Ref<ostrel::canvas::RectTransform> _customContentContainer;
  ostrel::Vector2 _defaultSize = ostrel::Vector2(400.0f, 100.0f);
  std::vector<DisplayModeDefaultSize> _displayModeDefaultSizes;
  float fadeDuration = 0.15f;

  ostrel::Event<Toaster*> OnToasterClicked;
  ostrel::Event<Toaster*> OnToasterRequiresDimensionUpdate;
  ostrel::Event<Toaster*> OnToasterWillBeRemoved;

  void Init(std::string_view title, std::string_view message, bool showCloseButton, bool adaptSizeToContent);
  void Init(ostrel::canvas::RectTransform* customContent, bool showCloseButton);
  void Dismiss();
  ostrel::Vector2 ComputePreferredSize();
  void FadeOut(std::function<void()> completion);
  void OnCloseButtonClicked();
  void OnToasterContentClicked();
  UserInterface::ResponsiveFont* ResponsiveFont();

  ContentType contentType() const { return _contentType; }
  const std::string& message() const { return _message; }
  ostrel::canvas::RectTransform* rectTransform() const;

  void Awake() override;
  void OnEnable() override;
  void Update() override;
  void OnDestroy() override;

 private:
  ostrel::Routine FadeOutRoutine(std::function<void()> completion);

  std::map<DisplayMode, ostrel::Vector2> _displayModeToDefaultSize;
  ContentType _contentType = ContentType::Message;
  bool _adaptSizeToContent = false;
  std::string _message;
  ostrel::Ref<ostrel::canvas::RectTransform> _customContent;
  ostrel::Vector2 _customContentReferenceSize;
  ostrel::Ref<UserInterface::ResponsiveFont> _responsiveFont;
  bool _fontLookedUp = false;
  bool _fontWatched = false;
};

class ToasterController : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "ToasterController";
  static constexpr std::string_view kTemplatePath = "ToasterController";

  std::vector<AnchorContainer> _anchorContainers;
  float animationSpeed = 1.0f;

  // A message toast pushed to the anchor; none (logged) without a skin or template.
  static Toaster* InstantiateToaster(std::string_view title, std::string_view message, bool showCloseButton,
                                     bool adaptSizeToContent, Anchor anchor);
  static Toaster* InstantiateToaster(ostrel::canvas::RectTransform* customContent, bool showCloseButton,
                                     Anchor anchor);
  static void DismissToaster(Toaster* toaster);
  static void DismissAllToasters();
  static void DestroyInstance();
  // The live instance, if any (none is made).
  static ToasterController* Instance();

  std::vector<Toaster*> AllToasters() const;
  const std::vector<ostrel::Ref<Toaster>>& ToastersAt(Anchor anchor) const;
  ostrel::Vector2 TargetPositionOf(const Toaster* toaster) const;
  size_t fadingCount() const { return _toastersToBeDestroyed.size(); }
  bool anchorNeedsLayout(Anchor anchor) const { return _anchorNeedsLayout[static_cast<int>(anchor)]; }

  void PushToaster(Toaster* toaster, Anchor anchor);
  void Dismiss(Toaster* toaster);
  // Lays out the marked anchors and moves every toast (the frame's update).
  void Step(float deltaTime);

  void Awake() override;
  void Update() override;
  void OnDestroy() override;

 private:
  static ToasterController* GetOrCreate();
  static Toaster* CreateToaster();
  void LayoutAnchor(Anchor anchor);

  std::map<Anchor, ostrel::Ref<ostrel::canvas::RectTransform>> _anchorToContainer;
  std::vector<ostrel::Ref<Toaster>> _toastersAtAnchor[kAnchorCount];
  std::map<const Toaster*, Anchor> _anchorOfToaster;
  std::map<const Toaster*, ostrel::Vector2> _targetPositionOfToaster;
  std::map<const Toaster*, int> _dimensionSubscription;
  bool _anchorNeedsLayout[kAnchorCount] = {};
  std::vector<ostrel::Ref<Toaster>> _toastersToBeDestroyed;
};

// The SDK core's toaster seam: the tester's error toasts go here.
class ToasterService : public Foundation::IToaster {
 public:
  void InstantiateToaster(std::string_view title, std::string_view message, bool showCloseButton, bool fitToContent,
                          Foundation::ToasterAnchor anchor) override;
};

}  // namespace KelvaneNet::UserInterface
