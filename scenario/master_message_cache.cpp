/*
 * Keeps a game's message log twice: as resolved text in memory, grouped by page and round, and as
 * compressed lines queued for an append-only file. AddMessage feeds both sides; FlushLogStream
 * moves the queue to the file. Opening a log rebuilds the pages by replaying the file's lines and
 * then the queued ones through TakeLine. Pages are not stored in the file: live messages take
 * their page number from the bound save game, while replayed ones derive it from the order of the
 * lines. One stream can be open at a time.
 */
#include "scenario/master_message_cache.h"

#include <filesystem>
#include <sstream>

#include "foundation/moskdebug.h"
#include "platform/engine/core/debug.h"
#include "content/localization_packet.h"
#include "platform/widgets/localization.h"
#include "scenario/save_records.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKDebug;

// --- Pages -----------------------------------------------------------------------

void LogPage::Clear() {
  AdventureId = -1;
  PageIndex = -999;
  for (auto& [round, list] : MessagesByRound) list.clear();
  MessagesByRound.clear();
}

void FullLog::Clear() {
  for (LogPage& page : AllPages) page.Clear();
  AllPages.clear();
}

// Does not look for an existing page with the same ids; callers check first, since the lookups
// stop at the first match and would not reach a duplicate.
LogPage& FullLog::AddPage(int advId, int pageIndex) {
  AllPages.emplace_back(advId, pageIndex);
  return AllPages.back();
}

bool FullLog::ContainsPage(int advId, int pageIndex) const {
  for (const LogPage& p : AllPages)
    if (p.AdventureId == advId && p.PageIndex == pageIndex) return true;
  return false;
}

// Matches the page number stored in the page, unlike GetMessagesByPageIndex, which takes a
// position in AllPages.
std::map<int, std::vector<std::string>>* FullLog::GetMessagesByRound(int advId, int pageIndex) {
  for (LogPage& p : AllPages)
    if (p.AdventureId == advId && p.PageIndex == pageIndex) return &p.MessagesByRound;
  return nullptr;
}

// Here pageIndex is a position in AllPages, counted from 0 over the pages of all adventures, and
// -1 means the last page. advId is compared only for -1: if the last page belongs to another
// adventure the result is null.
const std::map<int, std::vector<std::string>>* FullLog::GetMessagesByPageIndex(int advId, int pageIndex) const {
  if (AllPages.empty()) return nullptr;
  if (pageIndex == -1) {
    const LogPage& last = AllPages.back();
    return last.AdventureId == advId ? &last.MessagesByRound : nullptr;
  }
  if (pageIndex < 0 || pageIndex >= PageCount()) return nullptr;
  return &AllPages[static_cast<size_t>(pageIndex)].MessagesByRound;
}

// Uses the same positions as GetMessagesByPageIndex. It counts the rounds that have an entry, not
// the highest round number: messages in rounds 1 and 4 give 2.
int FullLog::GetPageRoundCount(int pageIndex) const {
  if (AllPages.empty()) return 0;
  if (pageIndex == -1) return static_cast<int>(AllPages.back().MessagesByRound.size());
  if (pageIndex < 0 || pageIndex >= PageCount()) return 0;
  return static_cast<int>(AllPages[static_cast<size_t>(pageIndex)].MessagesByRound.size());
}

// --- Cache ------------------------------------------------------------------------

MasterMessageCache::MasterMessageCache() { _pendingMessages.reserve(kMessageGroupStartingCapacity); }

// The fallback 1 equals the number TakeLine gives to an adventure's first page.
int MasterMessageCache::CurrentPageIndex(int adventureId) const {
  const SerializedGame* game = save_game_ ? save_game_() : nullptr;
  if (game == nullptr) {
    MOSKDebug::LogError("No save game is bound to the message log; the message goes to page 1");
    return 1;
  }
  return game->GetAmountOfTimeAdventureIsLogged(adventureId);
}

// Page and round come into being with their first message, so callers need not prepare either.
void MasterMessageCache::AddText(int adventureId, int pageIndex, int round, std::string text) {
  auto* rounds = _allMessages.GetMessagesByRound(adventureId, pageIndex);
  if (rounds == nullptr) rounds = &_allMessages.AddPage(adventureId, pageIndex).MessagesByRound;
  auto& list = (*rounds)[round];
  if (list.empty()) list.reserve(kMessageGroupStartingCapacity);
  list.push_back(std::move(text));
}

// The line is compressed first, so a message that cannot be compressed reaches neither the pages
// nor the queue. The text is shown at once, but it is in the file only after the next successful
// flush.
void MasterMessageCache::AddMessage(const std::string& key, int adventureId, int round, int extraInfo) {
  std::optional<std::string> line = CompressKey(key, adventureId, round, extraInfo);
  if (!line) return;
  AddText(adventureId, CurrentPageIndex(adventureId), round, ostrel::ui::Localization::Get(key));
  _pendingMessages.push_back(std::move(*line));
}

void MasterMessageCache::AddMessage(const IA_LocalizationPacket* messagePacket, int adventureId, int round,
                                    int extraInfo) {
  std::optional<std::string> line = CompressMessage(messagePacket, adventureId, round, extraInfo);
  if (!line) return;
  AddText(adventureId, CurrentPageIndex(adventureId), round, messagePacket->LocalizedValue);
  _pendingMessages.push_back(std::move(*line));
}

// The adventure id travels as index1 and the round as index2; TakeLine reads them back as
// PrimaryIndex and SecondaryIndex. extraInfo is not stored.
std::optional<std::string> MasterMessageCache::CompressKey(const std::string& messageKey, int index1, int index2,
                                                           int /*extraInfo*/) {
  return MessageLine::CompressKey(messageKey, index1, index2);
}

std::optional<std::string> MasterMessageCache::CompressMessage(const IA_LocalizationPacket* messagePacket, int index1,
                                                               int index2, int /*extraInfo*/) {
  return MessageLine::CompressMessage(messagePacket, index1, index2);
}

std::optional<MOSK::Common::LogEntry> MasterMessageCache::DecompressMessage(std::string_view compressedMessage) {
  return MessageLine::DecompressMessage(compressedMessage);
}

// Expects a line without its line feed. A new page starts whenever the adventure differs from that
// of the line before: adventures 5, 5, 7, 5 give page 1 of 5 twice, page 1 of 7, then page 2 of 5.
// The caller owns pageCounts and previous, so one numbering can run on over several sources. A
// line that does not parse is skipped and leaves both unchanged.
void MasterMessageCache::TakeLine(const std::string& line, std::map<int, int>& pageCounts,
                                  std::optional<int>& previous) {
  if (line.empty()) return;
  std::optional<MOSK::Common::LogEntry> entry = DecompressMessage(line);
  if (!entry) {
    MOSKDebug::LogError("Unable to parse log message, skipping...", MOSKDebug::StackTraceLogType::None);
    return;
  }
  std::string text = entry->ResolveLocalization();
  const int adventureId = entry->PrimaryIndex;
  if (!previous || *previous != adventureId) ++pageCounts[adventureId];
  AddText(adventureId, pageCounts[adventureId], entry->SecondaryIndex, std::move(text));
  previous = adventureId;
}

// A missing file counts as an empty log and succeeds; false means that the file exists but could
// not be read, and the pages are then already cleared.
bool MasterMessageCache::ReadFileIntoMemory(const std::string& filePath, std::map<int, int>& pageCounts,
                                            std::optional<int>& previous, uint64_t& tornBytes) {
  _allMessages.Clear();
  tornBytes = 0;
  if (!ostrel::File::Exists(filePath)) return true;
  std::optional<std::string> text = ostrel::File::ReadAllText(filePath);
  if (!text) {
    MOSKDebug::LogError("Unable to read the message log " + filePath + ": " + ostrel::File::LastError());
    return false;
  }
  // Only whole lines count: a last line without its line feed was torn by a crash.
  const size_t whole = text->empty() || text->back() == '\n' ? text->size() : text->rfind('\n') + 1;
  // With the text "ab\ncd" whole is 3 and 2 bytes are torn. Without any line feed rfind gives
  // npos, which plus one wraps to 0, so the entire text is torn.
  tornBytes = text->size() - whole;
  size_t start = 0;
  while (start < whole) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos || end > whole) end = whole;
    TakeLine(text->substr(start, end - start), pageCounts, previous);
    start = end + 1;
  }
  return true;
}

// Fills the pages for reading only: no stream is opened, a torn last line stays in the file, and
// queued lines are discarded. A read failure is logged but not returned.
void MasterMessageCache::Load(const std::string& filePath) {
  std::map<int, int> pageCounts;
  std::optional<int> previous;
  uint64_t torn = 0;
  ReadFileIntoMemory(filePath, pageCounts, previous, torn);
  _pendingMessages.clear();
}

namespace {

// Cuts the file to `length` bytes; false (logged) when it cannot be cut.
bool CutLog(const std::string& filePath, uint64_t length) {
  std::error_code ec;
  std::filesystem::resize_file(filePath, length, ec);
  if (!ec) return true;
  MOSKDebug::LogError("Unable to cut the message log " + filePath + " to " + std::to_string(length) +
                      " bytes: " + ec.message());
  return false;
}

}  // namespace

// Replaces the pages in memory before the stream is open, so they may have changed even when this
// returns false. With append the file's lines are replayed first; otherwise the file is emptied.
bool MasterMessageCache::OpenLogStream(const std::string& filePath, bool append) {
  if (IsStreamOpen()) {
    MOSKDebug::LogError("Cannot open stream while another stream is currently open");
    return false;
  }
  std::map<int, int> pageCounts;
  std::optional<int> previous;
  uint64_t torn = 0;
  if (append) {
    if (!ReadFileIntoMemory(filePath, pageCounts, previous, torn)) return false;
    // A line torn by a crash never comes back whole: it goes, once, instead of
    // being kept in front of the next line and reported at every open.
    if (torn > 0) {
      const uint64_t size = ostrel::File::Size(filePath).value_or(torn);
      if (!CutLog(filePath, size - torn)) return false;
      ostrel::Debug::LogWarning("Cut a torn last line of " + std::to_string(torn) + " bytes from the message log " +
                            filePath);
    }
  } else {
    _allMessages.Clear();
  }
  // The pending lines stay queued for the next flush.
  for (const std::string& line : _pendingMessages) {
    // Reading or clearing has just removed the queued messages from the pages, so they are
    // replayed here after the file's lines, with the same counters, and continue its page
    // numbering. TakeLine works on a copy without the line feed, as the queue keeps the original
    // for the file.
    std::string bare = line;
    if (!bare.empty() && bare.back() == '\n') bare.pop_back();
    TakeLine(bare, pageCounts, previous);
  }
  if (!append && !ostrel::File::WriteAllText(filePath, "")) {
    MOSKDebug::LogError("Unable to empty the message log " + filePath + ": " + ostrel::File::LastError());
    return false;
  }
  if (!_fileStream.Open(filePath)) {
    MOSKDebug::LogError("Unable to open the message log " + filePath + ": " + ostrel::File::LastError());
    return false;
  }
  return true;
}

// Brings the file back to the length known to the save before it is loaded, so later messages do
// not show up again. With 120 bytes in the file and 100 covered, the last 20 are cut. A negative
// coveredBytes skips the comparison, and it is tested before the cast, which would turn it into a
// huge length.
bool MasterMessageCache::OpenSavedLogStream(const std::string& filePath, int64_t coveredBytes) {
  if (IsStreamOpen()) {
    MOSKDebug::LogError("Cannot open stream while another stream is currently open");
    return false;
  }
  const std::optional<uint64_t> size = ostrel::File::Exists(filePath) ? ostrel::File::Size(filePath) : std::nullopt;
  if (coveredBytes >= 0 && size) {
    const uint64_t covered = static_cast<uint64_t>(coveredBytes);
    if (*size > covered) {
      if (!CutLog(filePath, covered)) return false;
      ostrel::Debug::Log("The message log " + filePath + " held " + std::to_string(*size - covered) +
                         " bytes that no save covers; they are dropped");
    } else if (*size < covered) {
      MOSKDebug::LogError("The message log " + filePath + " holds " + std::to_string(*size) + " bytes, fewer than the " +
                          std::to_string(covered) + " its save covers; it is kept as it is");
    }
  }
  // The cut comes first because this call reads the file into the pages; if it fell inside a line,
  // the rest of that line is removed here as torn.
  return OpenLogStream(filePath, true);
}

// Without an open stream the queue is dropped and the call still succeeds.
bool MasterMessageCache::FlushLogStream() {
  if (!IsStreamOpen()) {
    _pendingMessages.clear();
    return true;
  }
  for (const std::string& line : _pendingMessages) {
    if (line.empty()) continue;
    if (!_fileStream.Write(line)) {
      MOSKDebug::LogError("Unable to write the message log " + _fileStream.path() + ": " + ostrel::File::LastError());
      return false;
    }
  }
  if (!_fileStream.Flush()) {
    MOSKDebug::LogError("Unable to flush the message log " + _fileStream.path() + ": " + ostrel::File::LastError());
    return false;
  }
  // Reached only when every write and the flush succeeded; after a failure the whole queue is
  // kept.
  _pendingMessages.clear();
  return true;
}

// Empties the queue and the pages in any case, even when the flush failed, and still tries to
// close the stream. With flush false the queued lines are lost. The result is false if either the
// flush or the close failed.
bool MasterMessageCache::CloseLogStream(bool flush) {
  bool ok = true;
  if (flush) ok = FlushLogStream();
  _pendingMessages.clear();
  _allMessages.Clear();
  if (IsStreamOpen() && !_fileStream.Close()) {
    MOSKDebug::LogError("Unable to close the message log: " + ostrel::File::LastError());
    ok = false;
  }
  return ok;
}

// The order matters: the flush puts queued lines into the file, from which the pages are then
// rebuilt. If no stream was open, the queued lines are dropped instead.
void MasterMessageCache::Reload(const std::string& filePath) {
  CloseLogStream(true);
  OpenLogStream(filePath, true);
}

// Null means that the page or the round is unknown. The pointer leads into the cache, so do not
// keep it across a call that clears or reloads the log.
const std::vector<std::string>* MasterMessageCache::GetMessages(int advId, int pageIndex, int round) const {
  const auto* rounds = _allMessages.GetMessagesByPageIndex(advId, pageIndex);
  if (rounds == nullptr) return nullptr;
  auto it = rounds->find(round);
  return it == rounds->end() ? nullptr : &it->second;
}

// Adds an empty page, so that a lookup with -1 finds this adventure's page before its first
// message instead of the previous adventure's. A repeated call changes nothing while the page
// number stays the same.
void MasterMessageCache::AddFirstPage(int advId) {
  const int pageIndex = CurrentPageIndex(advId);
  if (!_allMessages.ContainsPage(advId, pageIndex)) _allMessages.AddPage(advId, pageIndex);
}

}  // namespace MOSK::VARN
