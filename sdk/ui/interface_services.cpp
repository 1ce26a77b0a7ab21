/*
 * Plugs the interface layer into the core: it registers the templates, then hands the core
 * pointers to one services object and one toaster. Both are function-local statics, built on first
 * use, so the pointers stay valid between install and uninstall and a repeated install passes the
 * same objects. Uninstalling clears the pointers but leaves the templates registered.
 */
#include "sdk/ui/interface_services.h"

#include <memory>

#include "sdk/ui/console_content.h"
#include "sdk/ui/navigation.h"
#include "sdk/ui/templates.h"
#include "sdk/ui/toasts.h"

namespace KelvaneNet::UserInterface {

namespace {
InterfaceServices& Services() {
  static InterfaceServices services;
  return services;
}
ToasterService& Toasts() {
  static ToasterService toaster;
  return toaster;
}
}  // namespace

Foundation::IInteractionGate* InterfaceServices::AddNavigationManager(ostrel::GameObject* object) {
  if (object == nullptr) return nullptr;
  auto* manager = object->AddComponent<UINavigationManager>();
  // Set before the manager starts, so it never reports a missing source.
  manager->navigationInput = std::make_shared<DefaultUINavigationInput>();
  return manager;
}

void InterfaceServices::AddFocusableLayer(ostrel::GameObject* object) {
  if (object != nullptr) object->AddComponent<FocusableLayer>();
}

std::shared_ptr<Foundation::CommunityHubContent> InterfaceServices::CreateConsoleContent() {
  return std::make_shared<ConsoleContent>();
}

void InstallSdkInterfaceServices() {
  RegisterInterfaceTemplates();
  RegisterConsoleTemplates();
  Foundation::SdkServices::SetInterfaceServices(&Services());
  Foundation::SdkServices::SetToaster(&Toasts());
}

void UninstallSdkInterfaceServices() {
  // A toaster that someone else has set since stays in place; the interface services are cleared
  // without such a check.
  if (Foundation::SdkServices::Toaster() == &Toasts()) Foundation::SdkServices::SetToaster(nullptr);
  Foundation::SdkServices::SetInterfaceServices(nullptr);
}

}  // namespace KelvaneNet::UserInterface
