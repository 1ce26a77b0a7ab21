#pragma once
// The message log of a save slot: in memory as pages (one per play of an
// adventure) of messages grouped by round, on disk as the slot's append-only
// LogA.txt, one compressed line per message.
//
// New lines wait in a pending list until the next flush. Opening the file
// rebuilds the pages from it and from the lines still pending, so the memory
// always mirrors the file plus what is still to be written. A last line torn
// by a crash is cut away when the file is opened for appending.
//
// A save records how many bytes of the log it covers. Opening the log of a
// resumed save cuts it back to that length: lines flushed by a save that was
// killed before its SavedGameA was replaced belong to no save and go.

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/io/file.h"
#include "content/log_entry.h"
#include "content/message_line.h"

namespace MOSK::VARN {

struct SerializedGame;
class IA_LocalizationPacket;

class LogPage {
 public:
  LogPage(int advId, int pageIndex) : AdventureId(advId), PageIndex(pageIndex) {}
  void Clear();

  int AdventureId;
  int PageIndex;
  std::map<int, std::vector<std::string>> MessagesByRound;
};

class FullLog {
 public:
  int PageCount() const { return static_cast<int>(AllPages.size()); }
  void Clear();
  bool IsNullOrEmpty() const { return AllPages.empty(); }
  LogPage& AddPage(int advId, int pageIndex);
  bool ContainsPage(int advId, int pageIndex) const;
  std::map<int, std::vector<std::string>>* GetMessagesByRound(int advId, int pageIndex);
  // By position (-1: the last page, only when it belongs to advId); null past the end.
  const std::map<int, std::vector<std::string>>* GetMessagesByPageIndex(int advId, int pageIndex) const;
  int GetPageRoundCount(int pageIndex) const;

  std::vector<LogPage> AllPages;
};

class MasterMessageCache {
 public:
  static constexpr int kMessageGroupStartingCapacity = 64;

  // The session's bound save game, or null.
  using SaveGameSource = std::function<const SerializedGame*()>;

  MasterMessageCache();

  void SetSaveGameSource(SaveGameSource source) { save_game_ = std::move(source); }

  // Adds the key's text to the page of the adventure's current play and round,
  // and queues its line.
  void AddMessage(const std::string& key, int adventureId, int round, int extraInfo);
  // The same for a resolved packet: its text, and its line.
  void AddMessage(const IA_LocalizationPacket* messagePacket, int adventureId, int round, int extraInfo);

  // The line codec is the content library's (extraInfo does not enter a line).
  // The line of a key without inserts; nullopt for an empty key.
  static std::optional<std::string> CompressKey(const std::string& messageKey, int index1, int index2, int extraInfo);
  // Nullopt for no packet.
  static std::optional<std::string> CompressMessage(const IA_LocalizationPacket* messagePacket, int index1,
                                                    int index2, int extraInfo);
  // Nullopt for an empty or malformed text.
  static std::optional<MOSK::Common::LogEntry> DecompressMessage(std::string_view compressedMessage);

  // Rebuilds the memory from the file and the pending lines, then opens the
  // file for appending (emptied first when append is false). False when the
  // file cannot be opened.
  bool OpenLogStream(const std::string& filePath, bool append);
  // Opens the log of a resumed save for appending, first cut back to the
  // `coveredBytes` its save covers (negative: a save from before the length
  // was recorded, nothing is cut). A log shorter than that is kept as it is.
  bool OpenSavedLogStream(const std::string& filePath, int64_t coveredBytes);
  // Writes the pending lines and flushes; without an open file they are
  // dropped. False (logged) when the write fails; the lines then stay pending.
  bool FlushLogStream();
  // Flushes when asked, then drops the pending lines and the memory and closes.
  bool CloseLogStream(bool flush);
  void Reload(const std::string& filePath);
  // The memory from the file alone; the pending lines are dropped.
  void Load(const std::string& filePath);
  void Clear() { _allMessages.Clear(); }

  bool IsStreamOpen() const { return _fileStream.IsOpen(); }
  int PageCount() const { return _allMessages.PageCount(); }
  const std::vector<std::string>* GetMessages(int advId, int pageIndex, int round) const;
  int GetPageRoundCount(int pageIndex) const { return _allMessages.GetPageRoundCount(pageIndex); }
  // Opens the page of the adventure's current play (its logged count), so that
  // the pages in memory equal those a reload of the file gives.
  void AddFirstPage(int advId);

  const std::vector<std::string>& pendingLines() const { return _pendingMessages; }
  const FullLog& fullLog() const { return _allMessages; }

 private:
  int CurrentPageIndex(int adventureId) const;
  void AddText(int adventureId, int pageIndex, int round, std::string text);
  // The file's whole lines into memory; the length of a last line that lacks
  // its line feed (0 for none) is left in `tornBytes`. False when the file
  // exists but cannot be read.
  bool ReadFileIntoMemory(const std::string& filePath, std::map<int, int>& pageCounts, std::optional<int>& previous,
                          uint64_t& tornBytes);
  void TakeLine(const std::string& line, std::map<int, int>& pageCounts, std::optional<int>& previous);

  FullLog _allMessages;
  std::vector<std::string> _pendingMessages;
  ostrel::AppendStream _fileStream;
  SaveGameSource save_game_;
};

}  // namespace MOSK::VARN
