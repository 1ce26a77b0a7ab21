// A save killed at each of its file steps: a child process saves round 1 of a
// slot (with the backup), then saves round 2 and is killed right after one
// chosen write, flush or rename of SavedGameA, SavedGameB, LogA.txt or
// LogB.txt. After each kill the slot is resumed the way the game resumes it,
// from SavedGameA and, through a restore, from SavedGameB: the save's round
// and the last round of its log must agree and the log must hold every line
// of the rounds the save covers.
//
// The kill points come from this program's own write, fsync and rename: the
// program defines them, so the libraries' calls land here first and go on to
// the kernel through syscall().
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "scenario/game_data.h"
#include "scenario/save_load_utility.h"
#include "scenario/save_records.h"

namespace {

enum class Op { None, Write, HalfWrite, Fsync, Rename };

// The armed kill point of a child (none in the test itself).
struct KillPoint {
  Op op = Op::None;
  const char* file = "";
};
KillPoint g_kill;

// The slot file a path names: "SavedGameA" for ".../SavedGames/0/SavedGameA"
// and for its temporaries ".../SavedGameA.tmp-<pid>-<n>"; "" outside slot 0.
std::string SlotFileOf(const std::string& path) {
  const std::string marker = "/SavedGames/0/";
  const size_t at = path.find(marker);
  if (at == std::string::npos) return "";
  std::string name = path.substr(at + marker.size());
  if (const size_t tmp = name.find(".tmp-"); tmp != std::string::npos) name.erase(tmp);
  return name;
}

std::string PathOfFd(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char target[4096];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  return n > 0 ? std::string(target, static_cast<size_t>(n)) : std::string();
}

bool Armed(Op op, const std::string& path) {
  return g_kill.op == op && SlotFileOf(path) == g_kill.file;
}

[[noreturn]] void Die() {
  ::kill(::getpid(), SIGKILL);
  for (;;) ::pause();
}

}  // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
  if (g_kill.op == Op::HalfWrite && count > 1 && Armed(Op::HalfWrite, PathOfFd(fd))) {
    ::syscall(SYS_write, fd, buffer, count / 2);
    Die();
  }
  const ssize_t n = ::syscall(SYS_write, fd, buffer, count);
  if (g_kill.op == Op::Write && Armed(Op::Write, PathOfFd(fd))) Die();
  return n;
}

extern "C" int fsync(int fd) {
  const int rc = static_cast<int>(::syscall(SYS_fsync, fd));
  if (g_kill.op == Op::Fsync && Armed(Op::Fsync, PathOfFd(fd))) Die();
  return rc;
}

extern "C" int rename(const char* from, const char* to) noexcept {
  const int rc = static_cast<int>(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
  if (g_kill.op == Op::Rename && Armed(Op::Rename, to)) Die();
  return rc;
}

namespace MOSK::VARN {
namespace {

namespace fs = std::filesystem;
using S = SaveLoadUtility;

constexpr int kSlot = 0;

// Round n of the save is LastUsedSeed n; its log holds n lines of round n.
void AddRoundLines(GameData* data, int round) {
  for (int i = 0; i < round; ++i) data->MessageCache->AddMessage("ROUND_LINE", 1, round, 0);
}

bool RunSave(GameData* data, bool backup) {
  ostrel::Routine save = data->CoroutineSave(true, backup);
  while (save.MoveNext()) {
  }
  return data->LastSaveSucceeded();
}

// The child goes on with the test's engine and session (a copy of them).
[[noreturn]] void Child(GameData* data, KillPoint point) {
  ostrel::Debug::SetConsoleOutput(false);
  data->MessageCache->CloseLogStream(false);
  data->SetCurrentSaveIndex(kSlot);
  auto record = std::make_shared<SerializedGame>();
  record->CurrentAdventureId = 1;
  GameData::Initialize(record);
  record->LastUsedSeed = 1;
  AddRoundLines(data, 1);
  if (!RunSave(data, true)) _exit(3);
  record->LastUsedSeed = 2;
  AddRoundLines(data, 2);
  g_kill = point;
  if (!RunSave(data, true)) _exit(4);
  _exit(0);
}

struct Resumed {
  int saveRound = -1;
  int lastLogRound = -1;
  // Lines per round in the log after the resume cut it.
  std::vector<int> linesPerRound = std::vector<int>(3, 0);
};

// Resumes the slot as the scene loader does: its SavedGameA, then its log
// opened for appending and cut back to what the save covers.
Resumed Resume(GameData* data, int slot) {
  Resumed r;
  std::shared_ptr<SerializedGame> record = S::LoadSaveGame(slot, false);
  if (!record) return r;
  r.saveRound = record->LastUsedSeed;
  data->SetCurrentSaveIndex(slot);
  GameData::Initialize(record);
  EXPECT_TRUE(data->OpenSavedLog(*record));
  data->MessageCache->CloseLogStream(false);
  std::ifstream log(S::GetLogFilePath(slot, false), std::ios::binary);
  std::string line;
  while (std::getline(log, line)) {
    auto entry = MasterMessageCache::DecompressMessage(line);
    if (!entry) {
      ADD_FAILURE() << "unreadable log line \"" << line << "\"";
      continue;
    }
    r.lastLogRound = entry->SecondaryIndex;
    if (entry->SecondaryIndex >= 0 && entry->SecondaryIndex < 3) ++r.linesPerRound[static_cast<size_t>(entry->SecondaryIndex)];
  }
  return r;
}

class SaveKillPointsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/varn-killpoints-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    home = tmpl;
    ostrel::Application::SetPersistentDataPath(home);
    data = ostrel::GameObject::Create("GameData")->AddComponent<GameData>();
  }
  void TearDown() override {
    ostrel::Object::DestroyImmediate(data->gameObject());
    ostrel::Application::SetPersistentDataPath("");
    fs::remove_all(home);
  }
  ostrel::Engine engine;
  std::string home;
  GameData* data = nullptr;
};

TEST_F(SaveKillPointsTest, EveryKillLeavesSavesThatAgreeWithTheirLogs) {
  struct Case {
    const char* name;
    KillPoint point;
    int mainRound;    // the round SavedGameA resumes at
    int backupRound;  // the round SavedGameB restores to
  };
  const std::vector<Case> cases = {
      {"LogA written", {Op::Write, "LogA.txt"}, 1, 1},
      {"LogA torn mid-line", {Op::HalfWrite, "LogA.txt"}, 1, 1},
      {"LogB copy written", {Op::Write, "LogB.txt"}, 1, 1},
      {"LogB copy flushed", {Op::Fsync, "LogB.txt"}, 1, 1},
      {"LogB renamed", {Op::Rename, "LogB.txt"}, 1, 1},
      {"SavedGameB written", {Op::Write, "SavedGameB"}, 1, 1},
      {"SavedGameB flushed", {Op::Fsync, "SavedGameB"}, 1, 1},
      {"SavedGameB renamed", {Op::Rename, "SavedGameB"}, 1, 2},
      {"SavedGameA written", {Op::Write, "SavedGameA"}, 1, 2},
      {"SavedGameA flushed", {Op::Fsync, "SavedGameA"}, 1, 2},
      {"SavedGameA renamed", {Op::Rename, "SavedGameA"}, 2, 2},
      {"no kill", {Op::None, ""}, 2, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(S::GetSaveGamesDir());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) Child(data, c.point);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.point.op == Op::None) {
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    } else {
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the kill point was never reached";
    }

    // The backup's pair, restored into a copy of the slot before anything is resumed.
    const std::string copy = S::GetSlotIndexDir(1);
    fs::copy(S::GetSlotIndexDir(kSlot), copy);
    ASSERT_TRUE(S::RestoreSlotFromBackup(1));

    const Resumed main = Resume(data, kSlot);
    EXPECT_EQ(main.saveRound, c.mainRound);
    EXPECT_EQ(main.lastLogRound, main.saveRound) << "SavedGameA and LogA.txt disagree";
    EXPECT_EQ(main.linesPerRound, (std::vector<int>{0, 1, main.saveRound >= 2 ? 2 : 0}));

    const Resumed backup = Resume(data, 1);
    EXPECT_EQ(backup.saveRound, c.backupRound);
    EXPECT_EQ(backup.lastLogRound, backup.saveRound) << "SavedGameB and LogB.txt disagree";
    EXPECT_EQ(backup.linesPerRound, (std::vector<int>{0, 1, backup.saveRound >= 2 ? 2 : 0}));
  }
}

}  // namespace
}  // namespace MOSK::VARN
