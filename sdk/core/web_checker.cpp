/*
 * Decides whether an address answers and then runs one of two follow-ups. Both overloads share the
 * same probe: it asks the device state first, sends a GET only if some connection is reported, and
 * writes its verdict through a pointer into the caller's coroutine frame. The default host is
 * process-wide state behind a mutex.
 */
#include "sdk/core/web_checker.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "platform/engine/core/application.h"
#include "platform/engine/web/web_request.h"

namespace KelvaneNet::Utils {

namespace {
std::mutex gHostMutex;
std::string gHost(WebChecker::kDefaultHost);
}  // namespace

std::string WebChecker::DefaultTargetURL() {
  std::lock_guard lock(gHostMutex);
  return "https://" + gHost + "/generate";
}

void WebChecker::SetDefaultHost(std::string host) {
  std::lock_guard lock(gHostMutex);
  // An empty host restores the built-in one.
  gHost = host.empty() ? std::string(kDefaultHost) : std::move(host);
}

bool WebChecker::IsNetworkReachable() {
  const ostrel::NetworkReachability reachability = ostrel::Application::internetReachability();
  return reachability == ostrel::NetworkReachability::ReachableViaCarrierDataNetwork ||
         reachability == ostrel::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// `reachable` must stay valid until the routine ends; it is set to false first, so an early exit
// reads as unreachable.
ostrel::Routine WebChecker::Probe(std::string targetURL, bool* reachable) {
  *reachable = false;
  if (!IsNetworkReachable()) co_return;
  // A plain GET: no header of ours, TLS verification on.
  std::shared_ptr<ostrel::WebRequest> request = ostrel::WebRequest::Get(std::move(targetURL));
  // A timeout ends as a connection error and so yields unreachable.
  request->timeout = kTimeoutSeconds;
  auto operation = request->SendWebRequest();
  while (!request->isDone()) co_await ostrel::NextFrame{};
  // Any answer, even an HTTP error or an unreadable body, means reachable.
  *reachable = request->result() != ostrel::WebRequest::Result::ConnectionError;
}

ostrel::Routine WebChecker::WebRequest(RoutineFactory connectionSuccess, RoutineFactory connectionError,
                                       std::string targetURL) {
  bool reachable = false;
  ostrel::Routine probe = Probe(std::move(targetURL), &reachable);
  co_await std::move(probe);
  // The factories are parameters held in this frame, so captures used by the chosen routine stay
  // alive until it finishes.
  RoutineFactory& chosen = reachable ? connectionSuccess : connectionError;
  if (chosen) {
    ostrel::Routine outcome = chosen();
    co_await std::move(outcome);
  }
}

ostrel::Routine WebChecker::WebRequest(std::function<void()> connectionSuccess, std::function<void()> connectionError,
                                       std::string targetURL) {
  bool reachable = false;
  ostrel::Routine probe = Probe(std::move(targetURL), &reachable);
  co_await std::move(probe);
  std::function<void()>& chosen = reachable ? connectionSuccess : connectionError;
  if (chosen) chosen();
}

}  // namespace KelvaneNet::Utils
