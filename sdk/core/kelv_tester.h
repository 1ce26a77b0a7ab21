#pragma once
// Checks of conditions the SDK expects to hold. A failed check goes to a
// replaceable handler; the default one logs, toasts errors in development
// builds and raises for fatal failures.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Utils {

// Raised by the default handler for a Fatal failure: "module - message".
class KelvTesterFatalError : public ostrel::Exception {
 public:
  using ostrel::Exception::Exception;
};

class KelvTester {
 public:
  using Severity = KelvLogger::Severity;
  using TestFailedConditionHandler =
      std::function<void(Severity severity, std::string_view module, std::string_view message,
                         std::optional<int> code)>;

  // Returns the condition; when it is false the handler gets the failure.
  static bool Test(bool condition, Severity severity, std::string_view module, std::string_view message,
                   std::optional<int> code = std::nullopt);
  static bool Test(bool condition, Severity severity, std::string_view module, const KelvLogger::LazyString& message,
                   std::optional<int> code = std::nullopt);

  static void ReportWarning(std::string_view module, std::string_view message, std::optional<int> code = std::nullopt);
  static void ReportError(std::string_view module, std::string_view message, std::optional<int> code = std::nullopt);
  static void ReportFatal(std::string_view module, std::string_view message, std::optional<int> code = std::nullopt);

  static TestFailedConditionHandler FailedConditionHandler();
  static void SetFailedConditionHandler(TestFailedConditionHandler handler);
  static const TestFailedConditionHandler& DefaultFailedConditionHandler();

 private:
  static void Call(Severity severity, std::string_view module, std::string_view message, std::optional<int> code);
};

}  // namespace KelvaneNet::Utils
