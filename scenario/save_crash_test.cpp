// Crash safety of the save slot: a child process saves in a loop and is
// killed with SIGKILL at a random moment, again and again. After every kill
// the slot's files must read as whole records no older than the last save the
// child reported complete, and LogA.txt must hold the line of every such save.
//
// The seed is printed; VARN_CRASH_SEED repeats a run, VARN_CRASH_KILLS changes
// the number of kills.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/game_object.h"
#include "scenario/game_data.h"
#include "scenario/save_load_utility.h"

namespace MOSK::VARN {
namespace {

namespace fs = std::filesystem;
using S = SaveLoadUtility;

constexpr int kSaveSlot = 0;
constexpr int kRestoreSlot = 1;

std::optional<SerializedGame> ReadRecord(const std::string& path) {
  std::optional<std::string> text = ostrel::File::ReadAllText(path);
  if (!text) return std::nullopt;
  return ReadSavedGame(*text);
}

void Report(int fd, const std::string& line) {
  const std::string text = line + "\n";
  // One write per line: a pipe write this small is atomic.
  [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
}

// The child: resumes the slot and saves forever (a backup every fifth save),
// reporting each completed save; in restore mode it alternates a backup save
// and a restore from that backup on its own slot.
[[noreturn]] void Child(const std::string& home, int fd, bool restoreMode) {
  ostrel::Debug::SetConsoleOutput(false);
  ostrel::Application::SetPersistentDataPath(home);
  ostrel::Engine engine;
  auto* go = ostrel::GameObject::Create("GameData");
  GameData* data = go->AddComponent<GameData>();
  const int slot = restoreMode ? kRestoreSlot : kSaveSlot;
  data->SetCurrentSaveIndex(slot);
  auto record = std::make_shared<SerializedGame>();
  if (auto previous = ReadRecord(S::GetFilePath(slot, false))) *record = *previous;
  record->CurrentAdventureId = 1;
  GameData::Initialize(record);
  Report(fd, "ready");
  for (;;) {
    const int n = ++record->LastUsedSeed;
    const bool backup = restoreMode || n % 5 == 0;
    data->MessageCache->AddMessage("SAVE_" + std::to_string(n), 1, 1, 0);
    ostrel::Routine save = data->CoroutineSave(true, backup);
    while (save.MoveNext()) {
    }
    if (!data->LastSaveSucceeded()) _exit(3);
    Report(fd, (backup ? "B " : "A ") + std::to_string(n));
    if (restoreMode) {
      if (!S::RestoreSlotFromBackup(slot)) _exit(4);
      Report(fd, "R " + std::to_string(n));
    }
  }
}

struct Reported {
  int lastSave = 0;
  int lastBackup = 0;
  bool ready = false;
};

Reported ReadReports(int fd, std::string& carry) {
  Reported r;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    carry.append(buffer, static_cast<size_t>(n));
  }
  std::istringstream lines(carry);
  std::string kind;
  int value = 0;
  while (lines >> kind) {
    if (kind == "ready") {
      r.ready = true;
      continue;
    }
    lines >> value;
    if (kind == "A" || kind == "B") r.lastSave = value;
    if (kind == "B") r.lastBackup = value;
  }
  return r;
}

TEST(SaveCrashTest, SlotSurvivesKillsAtRandomMoments) {
  const char* seedText = std::getenv("VARN_CRASH_SEED");
  const unsigned seed = seedText ? static_cast<unsigned>(std::strtoul(seedText, nullptr, 10))
                                 : static_cast<unsigned>(std::random_device{}());
  const char* killsText = std::getenv("VARN_CRASH_KILLS");
  const int kills = killsText ? std::atoi(killsText) : 300;
  std::printf("crash test seed %u (VARN_CRASH_SEED=%u repeats it), %d kills\n", seed, seed, kills);
  std::mt19937 rng(seed);

  char tmpl[] = "/tmp/varn-crash-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string home = tmpl;
  ostrel::Application::SetPersistentDataPath(home);

  int reportedSaves = 0;  // the newest save any child reported complete (or found in SavedGameA)
  int lastBackup = 0;
  std::set<int> completed;
  const auto start = std::chrono::steady_clock::now();
  for (int kill = 0; kill < kills; ++kill) {
    const bool restoreMode = kill % 4 == 3;
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipeFds[0]);
      Child(home, pipeFds[1], restoreMode);
    }
    ::close(pipeFds[1]);
    // Wait for the child to be ready, then let it save for a random while.
    std::string carry;
    char c = 0;
    while (carry.find("ready\n") == std::string::npos && ::read(pipeFds[0], &c, 1) == 1) carry += c;
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 9000)(rng)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself (status " << status << ") at kill " << kill;
    const Reported r = ReadReports(pipeFds[0], carry);
    ::close(pipeFds[0]);
    ASSERT_TRUE(r.ready);

    if (restoreMode) {
      // Killed between saves and restores: the main save still reads whole, and so does the backup.
      if (S::SaveExists(kRestoreSlot, false)) {
        auto a = ReadRecord(S::GetFilePath(kRestoreSlot, false));
        ASSERT_TRUE(a.has_value()) << "restore slot's main save torn at kill " << kill;
        if (r.lastSave > 0) {
          EXPECT_GE(a->LastUsedSeed, r.lastSave) << kill;
        }
      }
      if (S::SaveExists(kRestoreSlot, true)) {
        ASSERT_TRUE(ReadRecord(S::GetFilePath(kRestoreSlot, true)).has_value()) << kill;
      }
      continue;
    }

    if (r.lastSave > 0) {
      for (int n = reportedSaves + 1; n <= r.lastSave; ++n) completed.insert(n);
    }
    if (r.lastBackup > 0) lastBackup = r.lastBackup;
    if (!completed.empty()) {
      auto a = ReadRecord(S::GetFilePath(kSaveSlot, false));
      ASSERT_TRUE(a.has_value()) << "SavedGameA does not read as a whole record after kill " << kill;
      ASSERT_GE(a->LastUsedSeed, *completed.rbegin()) << "SavedGameA is older than the last completed save, kill "
                                                      << kill;
    }
    if (lastBackup > 0) {
      auto b = ReadRecord(S::GetFilePath(kSaveSlot, true));
      ASSERT_TRUE(b.has_value()) << "SavedGameB does not read as a whole record after kill " << kill;
      ASSERT_GE(b->LastUsedSeed, lastBackup) << kill;
    }
    reportedSaves = std::max(reportedSaves, r.lastSave);
    // A later child resumes from SavedGameA, which may hold a save it was not told about.
    if (auto a = ReadRecord(S::GetFilePath(kSaveSlot, false))) reportedSaves = std::max(reportedSaves, a->LastUsedSeed);
  }

  // Every completed save's line is in LogA.txt, in one piece.
  std::ifstream log(S::GetLogFilePath(kSaveSlot, false));
  std::set<int> logged;
  std::string line;
  while (std::getline(log, line)) {
    auto m = MasterMessageCache::DecompressMessage(line);
    if (m && m->MessageKey.rfind("SAVE_", 0) == 0) logged.insert(std::atoi(m->MessageKey.c_str() + 5));
  }
  for (int n : completed) ASSERT_TRUE(logged.count(n)) << "LogA.txt lacks the line of completed save " << n;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%d kills, %zu completed saves checked, %.2f s\n", kills, completed.size(), seconds);
  EXPECT_GT(completed.size(), 0u);
  ostrel::Application::SetPersistentDataPath("");
  fs::remove_all(home);
}

}  // namespace
}  // namespace MOSK::VARN
