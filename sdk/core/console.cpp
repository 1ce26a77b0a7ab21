/*
 * Parses engine log lines into items and keeps the newest ones, up to a cap, for a view attached
 * through callbacks. Lines from the engine's listener are parsed on the thread that logged them
 * and wait in a locked queue. A drain then moves them into the item list, where the insert and
 * remove callbacks run and where an Error or Fatal item may ask the application delegate to show
 * the console page.
 */
#include "sdk/core/console.h"

#include "platform/engine/core/application.h"
#include "sdk/core/core_application.h"

namespace KelvaneNet::Foundation {

using LogSeverity = Utils::KelvLogger::Severity;

namespace {
// The result is a view into the argument, valid only as long as that text; blank text gives an
// empty view.
std::string_view Trim(std::string_view text) {
  const char* blanks = " \t\r\n\v\f";
  size_t begin = text.find_first_not_of(blanks);
  if (begin == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(blanks);
  return text.substr(begin, end - begin + 1);
}

// Counts from 0 up to Fatal, so a severity placed after Fatal in the enum would not be found. The
// name must match exactly, including case.
std::optional<LogSeverity> SeverityFromName(std::string_view name) {
  for (int i = 0; i <= static_cast<int>(LogSeverity::Fatal); ++i) {
    auto severity = static_cast<LogSeverity>(i);
    if (name == Utils::KelvLogger::SeverityName(severity)) return severity;
  }
  return std::nullopt;
}
}  // namespace

Console::Item Console::Item::CreateItem(std::string_view logString, std::string_view stackTrace, ostrel::LogType type) {
  Item item;
  item._completeLogString = std::string(logString);
  item._completeStackTrace = std::string(stackTrace);

  std::vector<std::string_view> pieces;
  size_t start = 0;
  // Runs one step past the end so that the last piece is closed too. Empty pieces are dropped:
  // "[t][Info][M] hi" gives "t", "Info", "M" and " hi".
  for (size_t i = 0; i <= logString.size(); ++i) {
    if (i == logString.size() || logString[i] == '[' || logString[i] == ']') {
      if (i > start) pieces.push_back(logString.substr(start, i - start));
      start = i + 1;
    }
  }
  std::optional<LogSeverity> severity;
  // Four pieces mean time, severity, module and message. Brackets inside the message split it
  // further, and the parts are trimmed and joined, so " a [b] c" becomes "abc".
  if (pieces.size() >= 4) {
    severity = SeverityFromName(pieces[1]);
    item._kelvLoggerModule = std::string(pieces[2]);
    for (size_t i = 3; i < pieces.size(); ++i) item._kelvLoggerMessage += Trim(pieces[i]);
  }
  // Reached by plain lines and also by lines whose severity name is unknown; the latter keep their
  // module and message.
  if (!severity) {
    switch (type) {
      case ostrel::LogType::Error:
      case ostrel::LogType::Assert:
      case ostrel::LogType::Exception:
        severity = LogSeverity::Error;
        break;
      case ostrel::LogType::Warning:
        severity = LogSeverity::Warning;
        break;
      case ostrel::LogType::Log:
        severity = LogSeverity::Debug;
        break;
    }
  }
  item._severity = severity.value_or(LogSeverity::Debug);

  start = 0;
  for (size_t i = 0; i <= stackTrace.size(); ++i) {
    if (i == stackTrace.size() || stackTrace[i] == '\r' || stackTrace[i] == '\n') {
      std::string_view line = stackTrace.substr(start, i - start);
      start = i + 1;
      if (line.find("KelvLogger") == std::string_view::npos &&
          line.find(ostrel::Debug::kLogRoutineName) == std::string_view::npos) {
        item._topOfStackTrace = std::string(line);
        break;
      }
    }
  }
  return item;
}

Console::Console(int maximumSize) : _maximumSize(maximumSize) {}

Console::~Console() { StopListening(); }

void Console::Bind(ConsoleDidReload reload, ConsoleDidInsertAtIndex insert, ConsoleDidRemoveAtIndex remove) {
  _consoleDidReload = std::move(reload);
  _consoleDidInsertAtIndex = std::move(insert);
  _consoleDidRemoveAtIndex = std::move(remove);
}

void Console::UnBind() {
  _consoleDidReload = nullptr;
  _consoleDidInsertAtIndex = nullptr;
  _consoleDidRemoveAtIndex = nullptr;
}

void Console::StartListening() {
  // Zero means not registered. Without this check a second call would register twice and queue
  // each line twice.
  if (_listener != 0) return;
  _listener = ostrel::Application::AddLogMessageReceivedThreaded(
      [this](const std::string& line, const std::string& stack, ostrel::LogType type) {
        DidReceiveLogMessageThreaded(line, stack, type);
      });
}

void Console::StopListening() {
  if (_listener == 0) return;
  ostrel::Application::RemoveLogMessageReceivedThreaded(_listener);
  _listener = 0;
}

void Console::DidReceiveLogMessageThreaded(std::string_view logString, std::string_view stackTrace,
                                           ostrel::LogType type) {
  // Parsed before the lock is taken, so other logging threads wait only for the append.
  Item item = Item::CreateItem(logString, stackTrace, type);
  std::lock_guard lock(_threadedItemsLock);
  _threadedItems.push_back(std::move(item));
}

void Console::DidReceiveLogMessage(std::string_view logString, std::string_view stackTrace, ostrel::LogType type) {
  _Push(Item::CreateItem(logString, stackTrace, type));
}

void Console::HandleThreadedLogMessages() {
  std::lock_guard lock(_threadedItemsLock);
  // An index loop: a listener's own log line is appended while we push.
  for (size_t i = 0; i < _threadedItems.size(); ++i) {
    // A copy, not a reference: a callback that logs during the push appends to this vector and may
    // reallocate it.
    Item item = _threadedItems[i];
    _Push(std::move(item));
  }
  _threadedItems.clear();
}

void Console::_Push(Item item) {
  const auto severity = item.Severity();
  _items.push_front(std::move(item));
  if (_consoleDidInsertAtIndex) _consoleDidInsertAtIndex(0, _items.front());
  // With a cap of 2, the third item is first reported as inserted at 0, then the oldest as removed
  // from 2, the index it held before the removal.
  while (static_cast<int>(_items.size()) > _maximumSize && !_items.empty()) {
    Item removed = std::move(_items.back());
    _items.pop_back();
    if (_consoleDidRemoveAtIndex) _consoleDidRemoveAtIndex(static_cast<int>(_items.size()), removed);
  }
  if (severity == LogSeverity::Error || severity == LogSeverity::Fatal) {
    // HasInstance comes first because Instance logs when there is none. During a drain that line
    // could be queued as a new Error and lead straight back here.
    CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
    CoreApplicationDelegate* delegate = app ? app->CoreApplicationDelegate() : nullptr;
    if (delegate && delegate->debugToolsParameters && delegate->debugToolsParameters->showConsoleOnError)
      delegate->DisplayConsoleContent();
  }
}

// Only the shown items go; lines still waiting in the queue appear with the next drain.
void Console::Clear() {
  _items.clear();
  if (_consoleDidReload) _consoleDidReload();
}

}  // namespace KelvaneNet::Foundation
