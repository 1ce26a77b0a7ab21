/*
 * Works out the interface's aspect, orientation and display mode on request and raises events on
 * change. Orientation is derived from the aspect, so its update refreshes the aspect first, and
 * even a plain read can raise events. The display mode is independent of both: once known it is
 * kept until it is set again.
 */
#include "sdk/core/preferences.h"

#include <string>

#include "platform/engine/world/camera.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/screen.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/utilities.h"

namespace KelvaneNet::Foundation {

namespace {
// A stored mode counts only when it names Small, Regular or Big, or is the
// number of one of them.
Preferences::DisplayMode ParseStoredMode(const std::string& text) {
  if (text == "Small" || text == "1") return Preferences::DisplayMode::Small;
  if (text == "Regular" || text == "2") return Preferences::DisplayMode::Regular;
  if (text == "Big" || text == "3") return Preferences::DisplayMode::Big;
  return Preferences::DisplayMode::Unknown;
}
}  // namespace

// These names are what the setter stores, and ParseStoredMode reads the same spelling back.
// "Unknown" parses to Unknown, so a later read falls through to the device type.
const char* Preferences::DisplayModeName(DisplayMode mode) {
  switch (mode) {
    case DisplayMode::Small: return "Small";
    case DisplayMode::Regular: return "Regular";
    case DisplayMode::Big: return "Big";
    case DisplayMode::Unknown: break;
  }
  return "Unknown";
}

float Preferences::Aspect() {
  UpdateAspect();
  return _aspect;
}

Preferences::Orientation Preferences::InterfaceOrientation() {
  UpdateInterfaceOrientation();
  return _interfaceOrientation;
}

void Preferences::Update() {
  UpdateAspect();
  UpdateInterfaceOrientation();
}

void Preferences::UpdateAspect() {
  ostrel::Camera* camera = ostrel::Camera::main();
  float aspect = _aspect;
  if (camera != nullptr) {
    _cameraSeen = true;
    aspect = camera->aspect();
  } else if (!_cameraSeen) {
    // Without a camera the interface would read 0 (Vertical) on a landscape window.
    const int height = ostrel::Screen::height();
    // A window without height has no aspect: the last one stays and the division by zero is
    // avoided.
    if (height <= 0) return;
    aspect = static_cast<float>(ostrel::Screen::width()) / static_cast<float>(height);
  } else {
    return;
  }
  // The comparison is with the last accepted aspect, so small steps add up until they count as a
  // change.
  if (ostrel::Mathf::Approximately(aspect, _aspect)) return;
  // Stored before the event, so a handler that reads the aspect gets the new one.
  _aspect = aspect;
  AspectDidChange.Invoke();
}

void Preferences::UpdateInterfaceOrientation() {
  UpdateAspect();
  // 1920 by 1080 gives about 1.78, Horizontal; 1080 by 1920 gives 0.5625, Vertical; exactly 1 is
  // Horizontal. The result is never Unknown, so the first update always raises the event.
  const Orientation orientation = _aspect < 1.0f ? Orientation::Vertical : Orientation::Horizontal;
  if (orientation == _interfaceOrientation) return;
  _interfaceOrientation = orientation;
  InterfaceOrientationDidChange.Invoke();
}

Preferences::DisplayMode Preferences::InterfaceDisplayMode() {
  if (_displayMode != DisplayMode::Unknown) return _displayMode;
  if (KeyValueStore::HasKey(_kDisplayModeKey))
    _displayMode = ParseStoredMode(KeyValueStore::GetString(_kDisplayModeKey, ""));
  // Stored text that names no mode leaves Unknown here, and the device decides.
  if (_displayMode != DisplayMode::Unknown) return _displayMode;

  const float diagonal = Utils::Extensions::ScreenExtension::DiagonalLengthInch();
  switch (ostrel::SystemInfo::deviceType()) {
    case ostrel::DeviceType::Handheld:
      // The limit belongs to the larger mode: 7.9 inches is Small, 8.0 is Regular.
      _displayMode = diagonal < 8.0f ? DisplayMode::Small : DisplayMode::Regular;
      break;
    case ostrel::DeviceType::Console:
      _displayMode = DisplayMode::Small;
      break;
    case ostrel::DeviceType::Desktop:
      _displayMode = diagonal < 16.0f ? DisplayMode::Regular : DisplayMode::Big;
      break;
    default:
      // Nothing is kept, so the next read decides again.
      return DisplayMode::Unknown;
  }
  return _displayMode;
}

void Preferences::SetInterfaceDisplayMode(DisplayMode mode) {
  _displayMode = mode;
  KeyValueStore::SetString(_kDisplayModeKey, DisplayModeName(mode));
  InterfaceDisplayModeDidChange.Invoke();
}

bool Preferences::IsDesktop() const { return ostrel::SystemInfo::deviceType() == ostrel::DeviceType::Desktop; }

}  // namespace KelvaneNet::Foundation
