#pragma once
// The service-status view shown in a toast at the top centre of the screen:
// the status monitor's toaster seam (online/services.h), with the view's
// built-in template.

#include <functional>
#include <string_view>

#include "online/services.h"
#include "platform/engine/core/object.h"
#include "sdk/ui/infrastructure_status_view.h"
#include "sdk/ui/toasts.h"

namespace KelvaneNet::UserInterface {

inline constexpr std::string_view kInfrastructureStatusTemplate = "KelvConnect/VarnInfrastructureStatus";

class StatusToaster : public Network::IStatusToaster {
 public:
  static constexpr std::string_view _kModuleName = "InfrastructureStatusController";
  static StatusToaster& Instance();

  bool ShowStatusToast(const Network::InfrastructureStatusMonitor& monitor, std::function<void()> onRemoved) override;
  void RefreshStatusToast(const Network::InfrastructureStatusMonitor& monitor) override;
  void DismissStatusToast() override;

  Toaster* CurrentToaster() const { return _toaster.get(); }
  InfrastructureStatusController* CurrentView() const { return _view.get(); }

 private:
  ostrel::Ref<Toaster> _toaster;
  ostrel::Ref<InfrastructureStatusController> _view;
  std::function<void()> _onRemoved;
};

// Registers the status view's template. Safe to call again.
void RegisterInfrastructureStatusTemplate();

}  // namespace KelvaneNet::UserInterface
