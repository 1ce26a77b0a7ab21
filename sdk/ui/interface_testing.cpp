/*
 * Builds a complete shell for a test and takes it down again. The constructor sets the
 * process-wide services and input axes first, then builds the shell, and adds the event system
 * last; the destructor clears the shared state that would otherwise reach the next test. One such
 * shell at a time is therefore the rule.
 */
#include "sdk/ui/interface_testing.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/world/input.h"
#include "sdk/core/key_value_store.h"
#include "sdk/core/preferences.h"
#include "sdk/ui/interface_services.h"
#include "sdk/ui/sso_templates.h"
#include "sdk/ui/templates.h"
#include "sdk/ui/toasts.h"

namespace KelvaneNet::UserInterface::Testing {

std::shared_ptr<Foundation::InterfaceSkin> BuiltInSkin() {
  auto skin = ostrel::ScriptableObject::CreateInstance<Foundation::InterfaceSkin>();
  skin->toasterPrefab = std::string(kToasterTemplate);
  skin->alertControllerPrefab = std::string(kAlertControllerTemplate);
  skin->ssoPrefab = std::string(SSO::kSSOTemplate);
  skin->updateEmailPopUpPrefab = std::string(SSO::kUpdateEmailPopUpTemplate);
  skin->validatedAccountPopUpPrefab = std::string(SSO::kValidatedAccountPopUpTemplate);
  return skin;
}

InterfaceShell::InterfaceShell(bool skin, const std::function<void(Foundation::CoreApplicationOptions&)>& configure) {
  Foundation::SdkServices::SetOnlineServices(&online);
  InstallSdkInterfaceServices();
  ostrel::Input::SetAxes(NavigationInputAxes());
  Foundation::CoreApplicationOptions options;
  options.networkParameters = ostrel::ScriptableObject::CreateInstance<Foundation::NetworkParameters>();
  if (skin) options.interfaceSkin = BuiltInSkin();
  // Runs after the skin is set, so a test can replace the skin as well as the other options.
  if (configure) configure(options);
  shell = Foundation::BuildCoreApplication(options);
  // A shell without a skin falls back to the (empty) shipped default; drop it.
  if (!skin && shell != nullptr) shell->InterfaceSkin = nullptr;
  // The screen's diagonal would decide otherwise; tests start from the regular mode.
  if (shell != nullptr && shell->Preferences() != nullptr)
    shell->Preferences()->SetInterfaceDisplayMode(DisplayMode::Regular);
  manager = UINavigationManager::Current();
  // After the shell, so the manager's upkeep runs before the dispatcher's frame.
  ostrel::GameObject* go = ostrel::GameObject::Create("EventSystem");
  // Keeps the event system across scene loads, so the pointer in `events` outlives them.
  ostrel::Object::DontDestroyOnLoad(go);
  events = go->AddComponent<ostrel::canvas::EventSystem>();
}

InterfaceShell::~InterfaceShell() {
  ToasterController::DestroyInstance();
  UninstallSdkInterfaceServices();
  // The fake services are a member of this object, so the global pointer must be cleared before
  // they are destroyed.
  Foundation::SdkServices::SetOnlineServices(nullptr);
  Foundation::KeyValueStore::ResetInstance();
}

}  // namespace KelvaneNet::UserInterface::Testing
