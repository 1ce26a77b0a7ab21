#pragma once
#include <functional>
// Test support of the SDK interface: a shell on the real interface services
// (navigation manager with the default input, the root layer, the toaster),
// fake online services, a skin naming the built-in templates, the navigation
// input map, the regular display mode and one EventSystem. Headless: pair
// it with an engine.

#include <memory>

#include "platform/canvas/event_system.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "sdk/core/core_application.h"
#include "sdk/core/sdk_services_testing.h"
#include "sdk/ui/navigation.h"

namespace KelvaneNet::UserInterface::Testing {

// A skin whose toast and alert name the built-in templates.
std::shared_ptr<Foundation::InterfaceSkin> BuiltInSkin();

class InterfaceShell {
 public:
  // `skin` false leaves the shell without one (the toasts' neutral path).
  // `configure` adjusts the shell's options before it is built.
  explicit InterfaceShell(bool skin = true,
                          const std::function<void(Foundation::CoreApplicationOptions&)>& configure = {});
  ~InterfaceShell();
  InterfaceShell(const InterfaceShell&) = delete;
  InterfaceShell& operator=(const InterfaceShell&) = delete;

  Foundation::CoreApplication* shell = nullptr;
  UINavigationManager* manager = nullptr;
  ostrel::canvas::EventSystem* events = nullptr;

  Foundation::Testing::CallLog log = std::make_shared<std::vector<std::string>>();
  Foundation::Testing::FakeOnlineServices online{log};

 private:
  ostrel::testing::TemporaryPlayerPrefs prefs_;
};

}  // namespace KelvaneNet::UserInterface::Testing
