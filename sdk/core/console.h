#pragma once
// The in-app console: the newest engine log lines, newest first, for a debug
// page. Lines arrive on any thread and are queued under a re-entrant lock;
// the main thread pushes them once per frame.

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/debug.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Foundation {

class Console {
 public:
  static constexpr std::string_view _kModuleName = "Console";

  class Item {
   public:
    static Item CreateItem(std::string_view logString, std::string_view stackTrace, ostrel::LogType type);

    const std::string& CompleteLogString() const { return _completeLogString; }
    const std::string& CompleteStackTrace() const { return _completeStackTrace; }
    const std::string& KelvLoggerModule() const { return _kelvLoggerModule; }
    const std::string& KelvLoggerMessage() const { return _kelvLoggerMessage; }
    const std::string& TopOfStackTrace() const { return _topOfStackTrace; }
    Utils::KelvLogger::Severity Severity() const { return _severity; }

   private:
    std::string _completeLogString;
    std::string _completeStackTrace;
    std::string _kelvLoggerModule;
    std::string _kelvLoggerMessage;
    std::string _topOfStackTrace;
    Utils::KelvLogger::Severity _severity = Utils::KelvLogger::Severity::Debug;
  };

  using ConsoleDidReload = std::function<void()>;
  using ConsoleDidInsertAtIndex = std::function<void(int index, const Item& item)>;
  using ConsoleDidRemoveAtIndex = std::function<void(int index, const Item& item)>;

  explicit Console(int maximumSize);
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Bind(ConsoleDidReload reload, ConsoleDidInsertAtIndex insert, ConsoleDidRemoveAtIndex remove);
  void UnBind();

  void StartListening();
  void StopListening();
  // Any thread: builds the item here, then queues it.
  void DidReceiveLogMessageThreaded(std::string_view logString, std::string_view stackTrace, ostrel::LogType type);
  // Main thread: pushes at once.
  void DidReceiveLogMessage(std::string_view logString, std::string_view stackTrace, ostrel::LogType type);
  // Main thread, once per frame: pushes the queued items in order. A line
  // logged while the drain runs (by a listener) is pushed in the same drain.
  void HandleThreadedLogMessages();

  int Size() const { return static_cast<int>(_items.size()); }
  const Item& ItemAtIndex(int index) const { return _items.at(static_cast<size_t>(index)); }
  void Clear();

 private:
  void _Push(Item item);

  int _maximumSize;
  std::deque<Item> _items;  // newest first (pushed at the front); main thread only
  std::vector<Item> _threadedItems;
  std::recursive_mutex _threadedItemsLock;
  ConsoleDidReload _consoleDidReload;
  ConsoleDidInsertAtIndex _consoleDidInsertAtIndex;
  ConsoleDidRemoveAtIndex _consoleDidRemoveAtIndex;
  int _listener = 0;
};

}  // namespace KelvaneNet::Foundation
