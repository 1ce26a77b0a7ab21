#pragma once
// Keyboard and gamepad navigation of the SDK's canvas screens. Controls carry
// a Focusable, grouped by the nearest FocusableLayer above them; one
// UINavigationManager on the shell keeps the focus, moves it by explicit links
// or by screen geometry, enters and leaves the edit mode of input fields,
// routes Submit and Cancel, and switches all canvas interaction off while
// anyone asks it to (scene transitions do). The canvas EventSystem stays the
// dispatcher: the manager switches its own arrow-key navigation off every
// frame and mirrors the focus into its selection.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/canvas.h"
#include "platform/canvas/event_system.h"
#include "platform/canvas/input_field.h"
#include "platform/canvas/selectable.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/world/input.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::UserInterface {

class FocusableLayer;
class UINavigationManager;

// The engine's default input map plus the navigation's virtual buttons:
// "Tab", "Shift" (either shift key), "Previous" (joystick button 4), "Next"
// (button 5) and "Edit" (button 2).
std::vector<ostrel::InputAxis> NavigationInputAxes();

enum class Direction { Left = 0, Up = 1, Right = 2, Down = 3, Next = 4, Previous = 5 };
enum class GizmosLevel { Minimalist = 0, HorizontalGradient = 1, VerticalGradient = 2 };

class Focusable : public ostrel::Behaviour {
 public:
  static constexpr std::string_view _kModuleName = "Focusable";

  bool firstFocusable = false;
  ostrel::Ref<Focusable> next;
  ostrel::Ref<Focusable> previous;

  ostrel::canvas::Selectable* Selectable() const { return _selectable.get(); }
  ostrel::canvas::InputField* InputField() const { return _inputField.get(); }
  bool IsInputField() const { return static_cast<bool>(_inputField); }
  // The layer of the nearest ancestor (not this object) that has one, else the manager's root layer.
  UserInterface::FocusableLayer* FocusableLayer() const;
  ostrel::Vector2 ViewportPosition() const;
  // Active, enabled, with an interactable selectable.
  bool IsUsable() const;

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class UINavigationManager;
  void TakeParts();
  ostrel::Ref<ostrel::canvas::Selectable> _selectable;
  ostrel::Ref<ostrel::canvas::InputField> _inputField;
  ostrel::Ref<ostrel::canvas::Canvas> _canvas;
  ostrel::Ref<UserInterface::FocusableLayer> _registeredLayer;
  ostrel::Coroutine _bounce;
};

class FocusableLayer : public ostrel::Behaviour, public Foundation::IFocusableLayer {
 public:
  bool modal = true;
  // Run by Cancel when nothing is focused (a layer "has" one once it has a handler).
  ostrel::Event<> OnBackAction;

  void RegisterFocusable(Focusable* focusable);
  void UnRegisterFocusable(Focusable* focusable);
  const std::vector<ostrel::Ref<Focusable>>& Focusables() const { return _focusables; }
  bool HasBackAction() const { return !OnBackAction.empty(); }

  void OnEnable() override;
  void OnDisable() override;

 private:
  std::vector<ostrel::Ref<Focusable>> _focusables;
  ostrel::Ref<UINavigationManager> _registeredWith;
};

class UINavigationInput {
 public:
  virtual ~UINavigationInput() = default;
  virtual void ProcessInput(UINavigationManager& manager) = 0;
};

// Tab / Shift+Tab, the gamepad's Previous, Next and Edit buttons, the
// dispatcher's submit and cancel buttons and axes, the pointer and typing.
class DefaultUINavigationInput : public UINavigationInput {
 public:
  void ProcessInput(UINavigationManager& manager) override;
  bool horizontalAxisInUse() const { return _horizontalAxisInUse; }
  bool verticalAxisInUse() const { return _verticalAxisInUse; }

 private:
  bool _horizontalAxisInUse = false;
  bool _verticalAxisInUse = false;
};

class UINavigationManager : public ostrel::Behaviour, public Foundation::IInteractionGate {
 public:
  static constexpr std::string_view _kModuleName = "UINavigationManager";
  using ForceToGiveFocus = std::function<bool()>;
  using HighlightFocusable = std::function<void(Focusable*)>;

  // The manager of the current shell, if any.
  static UINavigationManager* Current();

  ForceToGiveFocus forceToGiveFocus;
  HighlightFocusable highlightFocusable;
  std::shared_ptr<UINavigationInput> navigationInput;
  float directionalWeight = 2.0f;
  GizmosLevel gizmosLevel = GizmosLevel::Minimalist;
  ostrel::Event<> OnBackAction;

  UINavigationManager();

  FocusableLayer* RootFocusableLayer();
  void RegisterFocusableLayer(FocusableLayer* layer);
  void UnRegisterFocusableLayer(FocusableLayer* layer);
  const std::vector<ostrel::Ref<FocusableLayer>>& FocusableLayers() const { return _focusableLayers; }

  void MoveFocus(Direction direction);
  void ValidateFocusable();
  void CancelCurrentContext();
  void FindFocusableInputFieldAndEnterEditMode();
  void HandleInputString(std::string_view text);
  void LoseFocus();
  bool HasFocus() const { return static_cast<bool>(_currentFocusable); }
  Focusable* CurrentFocusable() const { return _currentFocusable.get(); }
  bool IsEditingInputField() const { return _isEditingInputField; }
  // The focusables that can take focus this frame.
  const std::vector<ostrel::Ref<Focusable>>& ActiveFocusables() const { return _focusables; }

  // The closest usable focusable from `origin` in a direction (none when there is none).
  Focusable* FindClosest(const Focusable* origin, Direction direction) const;

  void BeginIgnoringInteractionEvents(std::string_view requester) override;
  void EndIgnoringInteractionEvents(std::string_view requester) override;
  int ignoringInteractionEventsRequestCount() const { return _ignoringInteractionEventsRequestCount; }

  std::string PrettyPrint() const;

  // The per-frame upkeep (Update runs it).
  void Upkeep();

  void Start() override;
  void Update() override;

 private:
  void RebuildActiveList();
  void SetFocus(Focusable* focusable);
  void EnterEditMode();
  void LeaveEditMode();
  void DeferFieldActivation();
  bool InActiveList(const Focusable* focusable) const;
  Focusable* FollowLinks(Focusable* from, bool forward) const;
  void ApplyInteractionEvents();
  void DefaultHighlight(Focusable* focusable);

  ostrel::Ref<FocusableLayer> _rootFocusableLayer;
  std::vector<ostrel::Ref<FocusableLayer>> _focusableLayers;
  ostrel::Ref<Focusable> _currentFocusable;
  std::vector<ostrel::Ref<Focusable>> _focusables;
  bool _isEditingInputField = false;
  // The key that asked for the edit would end it in the same frame (a line
  // break in the frame's text): the field opens in the next upkeep.
  bool _activateFieldNextUpkeep = false;
  int _activateFieldFrame = 0;
  int _ignoringInteractionEventsRequestCount = 0;
};

}  // namespace KelvaneNet::UserInterface
