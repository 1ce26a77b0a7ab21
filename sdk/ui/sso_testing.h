#pragma once
// Test support of the sign-in dialog: the interface services, a real OAuth
// gate on the KelvConnect test server (RestHarness), the built-in skin and
// one EventSystem; helpers that name the shown panel and scan for secrets.

#include <memory>
#include <string>
#include <vector>

#include "online/rest_harness_testing.h"
#include "platform/canvas/event_system.h"
#include "sdk/core/console.h"
#include "sdk/ui/email_popups.h"
#include "sdk/ui/sso_manager.h"

namespace KelvaneNet::UserInterface::SSO::Testing {

class SSOHarness {
 public:
  SSOHarness();
  ~SSOHarness();
  SSOHarness(const SSOHarness&) = delete;
  SSOHarness& operator=(const SSOHarness&) = delete;

  Network::Testing::RestHarness& rest() { return *rest_; }
  Network::OAuthGate& gate() { return rest_->gate(); }
  Network::Testing::KelvConnectTestServer& server() { return rest_->server(); }
  bool Pump(const std::function<bool()>& done, double seconds = 10.0) { return rest_->Pump(done, seconds); }
  // Frames of 0.02 s for `seconds` of game time.
  void Wait(double seconds);

  // Installs the dialog as the gate's sign-in handler and asks for a private
  // token; true once the dialog is up.
  bool OpenThroughGate();
  SSOManager* Dialog() const;
  // "question", "login", "create", "confirm", "validate", "welcome", "ok",
  // "none" (no dialog), or "" (no panel shown); several joined by "+".
  std::string Shown() const;
  // Outcome of the gate's token request: 0 waiting, 1 success, -1 failure.
  int outcome = 0;
  int completions = 0;

  // Every text a user or the log could read: log lines, console items,
  // labels and input-field texts of masked fields excepted.
  std::vector<std::string> ReadableTexts() const;
  // The first secret found in them, or "".
  std::string LeakedSecret(const std::vector<std::string>& extra = {}) const;

 private:
  struct Services {
    Services();
    ~Services();
  };
  Services services_;
  std::unique_ptr<Network::Testing::RestHarness> rest_;
  std::unique_ptr<Foundation::Console> console_;
};

}  // namespace KelvaneNet::UserInterface::SSO::Testing
