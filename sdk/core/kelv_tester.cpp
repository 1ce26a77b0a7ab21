/*
 * Sends failed checks and direct reports to one handler. Everything passes through Call, which
 * uses the handler that was set or falls back to the default one. The default logs first, then
 * shows a toast for Error and Fatal in debug builds, and throws last when the failure is Fatal.
 * The handler is shared by all threads, and its mutex is held only while it is copied or replaced.
 */
#include "sdk/core/kelv_tester.h"

#include <mutex>

#include "platform/engine/core/main_thread.h"
#include "sdk/core/event_manager.h"
#include "sdk/core/sdk_services.h"

namespace KelvaneNet::Utils {

namespace {

void DefaultHandler(KelvTester::Severity severity, std::string_view module, std::string_view message,
                    std::optional<int> code) {
  // Serves as log module, toast title and start of the exception text: Shell with code 42 becomes
  // "Shell-42".
  std::string moduleText(module);
  if (code) {
    moduleText += '-';
    moduleText += std::to_string(*code);
  }
  KelvLogger::Log(severity, moduleText, message);
  const bool serious = severity == KelvTester::Severity::Error || severity == KelvTester::Severity::Fatal;
  // Toasts are interface objects: only the main thread makes them, so a
  // failure on another thread is queued for the next main-thread update.
  if (serious && KelvLogger::IsDebugBuild()) {
    // Owns copies of both texts, since the caller's views may be gone when a queued toast runs.
    // The toaster is looked up at that time too, and without one nothing is shown.
    auto toast = [title = moduleText, text = std::string(message)] {
      if (auto* toaster = Foundation::SdkServices::Toaster())
        toaster->InstantiateToaster(title, text, true, true, Foundation::ToasterAnchor::TopLeft);
    };
    if (ostrel::MainThread::IsCurrent()) {
      toast();
    } else if (auto* events = Foundation::EventManager::Instance()) {
      events->QueueEvent(toast, "KelvTester.Toast");
    }
  }
  if (severity == KelvTester::Severity::Fatal) {
    throw KelvTesterFatalError(moduleText + " - " + std::string(message));
  }
}

std::mutex gHandlerMutex;
// Empty means that the default handler is in use.
KelvTester::TestFailedConditionHandler gHandler;

}  // namespace

const KelvTester::TestFailedConditionHandler& KelvTester::DefaultFailedConditionHandler() {
  static const TestFailedConditionHandler handler = DefaultHandler;
  return handler;
}

KelvTester::TestFailedConditionHandler KelvTester::FailedConditionHandler() {
  std::lock_guard lock(gHandlerMutex);
  return gHandler;
}

void KelvTester::SetFailedConditionHandler(TestFailedConditionHandler handler) {
  std::lock_guard lock(gHandlerMutex);
  gHandler = std::move(handler);
}

void KelvTester::Call(Severity severity, std::string_view module, std::string_view message, std::optional<int> code) {
  // Calling a copy keeps the mutex free, so a handler may report again or replace itself without
  // deadlock.
  TestFailedConditionHandler handler = FailedConditionHandler();
  if (handler) {
    handler(severity, module, message, code);
  } else {
    DefaultFailedConditionHandler()(severity, module, message, code);
  }
}

bool KelvTester::Test(bool condition, Severity severity, std::string_view module, std::string_view message,
                      std::optional<int> code) {
  if (!condition) Call(severity, module, message, code);
  return condition;
}

bool KelvTester::Test(bool condition, Severity severity, std::string_view module,
                      const KelvLogger::LazyString& message, std::optional<int> code) {
  // The text is built only on failure. An empty function yields an empty message, where calling it
  // would throw bad_function_call.
  if (!condition) Call(severity, module, message ? message() : std::string(), code);
  return condition;
}

void KelvTester::ReportWarning(std::string_view module, std::string_view message, std::optional<int> code) {
  Call(Severity::Warning, module, message, code);
}
void KelvTester::ReportError(std::string_view module, std::string_view message, std::optional<int> code) {
  Call(Severity::Error, module, message, code);
}
void KelvTester::ReportFatal(std::string_view module, std::string_view message, std::optional<int> code) {
  // Does not return under the default handler, which throws; a replacement may return normally.
  Call(Severity::Fatal, module, message, code);
}

}  // namespace KelvaneNet::Utils
