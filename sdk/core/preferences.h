#pragma once
// How the SDK's interface lays itself out: the main camera's aspect (the
// screen's until a main camera has been seen, then the camera's last), the
// orientation it implies and the display mode (small, regular or big), each
// with a change event.

#include <string_view>

#include "platform/engine/core/event.h"

namespace KelvaneNet::Foundation {

class Preferences {
 public:
  enum class Orientation { Unknown = 0, Horizontal = 1, Vertical = 2 };
  enum class DisplayMode { Unknown = 0, Small = 1, Regular = 2, Big = 3 };

  static constexpr std::string_view _kDisplayModeKey = "DisplayMode";
  static const char* DisplayModeName(DisplayMode mode);

  float Aspect();
  Orientation InterfaceOrientation();
  // Decided on the first read: a stored mode, else by the device type and the
  // screen diagonal. Reading never stores.
  DisplayMode InterfaceDisplayMode();
  // Keeps and stores the mode's name (without a save) and raises the event,
  // also when the mode is unchanged.
  void SetInterfaceDisplayMode(DisplayMode mode);
  bool IsDesktop() const;

  void Update();
  void UpdateAspect();
  void UpdateInterfaceOrientation();

  ostrel::Event<> AspectDidChange;
  ostrel::Event<> InterfaceOrientationDidChange;
  ostrel::Event<> InterfaceDisplayModeDidChange;

 private:
  float _aspect = 0.0f;
  // Until a main camera has been seen the screen gives the aspect.
  bool _cameraSeen = false;
  Orientation _interfaceOrientation = Orientation::Unknown;
  DisplayMode _displayMode = DisplayMode::Unknown;
};

}  // namespace KelvaneNet::Foundation
