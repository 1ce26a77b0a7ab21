#pragma once
// Screen-shape questions of the game's layouts, and the last DPI tester.

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/screen.h"

namespace MOSK::Common {

class UITools {
 public:
  // Width below height.
  static bool IsPortrait() { return ostrel::Screen::width() < ostrel::Screen::height(); }
};

// Reports the device's DPI to layouts; the last one created is the instance.
class DpiTester : public ostrel::Behaviour {
 public:
  static DpiTester* Instance() { return _instance.get(); }
  float DeviceDpi() const { return _deviceDpi; }
  void SetDeviceDpi(float dpi) { _deviceDpi = dpi; }

  void Awake() override { _instance = this; }

 private:
  static inline ostrel::Ref<DpiTester> _instance;
  float _deviceDpi = 96.0f;
};

}  // namespace MOSK::Common
