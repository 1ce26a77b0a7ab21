/*
 * Runs one play session on top of a bound saved-game record. Party queries and changes resolve
 * through Record and RecordHero, while a Hero holds just its model and index and reaches its
 * changing state back through the current GameData. BindRecord has to come before any party
 * access, since it creates the serializer and pairs each hero with its HeroInfo entry. Saving is a
 * coroutine that captures the session, writes the files, then syncs the cloud slot. The instance
 * Initialize must run before a save, because it creates the message cache the save writes through.
 */
#include "scenario/game_data.h"

#include <algorithm>
#include <set>

#include "content/user_collection.h"
#include "foundation/io_utility.h"
#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "platform/engine/io/file.h"
#include "platform/engine/math/random.h"
#include "platform/engine/text/format.h"
#include "platform/widgets/localization.h"
#include "scenario/adventure.h"
#include "scenario/game_controller.h"
#include "scenario/level_loader.h"
#include "scenario/popup_waits.h"
#include "scenario/save_load_utility.h"
#include "scenario/scene_capture.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using MOSK::Common::IOUtility;
using MOSK::Common::MOSKDebug;
using MOSK::Common::MOSKTools;

namespace {
// One bridge for the process, not one per GameData: the instance Initialize replaces it and
// Shutdown leaves it. A pointer taken from GlobalVariables must therefore not be kept across the
// start of another GameData.
std::unique_ptr<GameFsmVariables> s_globalFsmVariables;

}  // namespace

// --- Hero -------------------------------------------------------------------------------

int Hero::Corruption() const {
  // Without a registered session the getters of Hero answer what GameData answers for a bad index:
  // corruption 0, status Normal, difficulty 1. The setters then do nothing.
  GameData* d = GameData::Current();
  return d ? d->GetCorruption(_index) : 0;
}
void Hero::SetCorruption(int value) {
  if (GameData* d = GameData::Current()) d->SetCorruption(_index, value);
}
HeroStatus Hero::Status() const {
  GameData* d = GameData::Current();
  return d ? d->GetHeroStatus(_index) : HeroStatus::Normal;
}
void Hero::SetStatus(HeroStatus value) {
  if (GameData* d = GameData::Current()) d->SetHeroStatus(_index, value);
}
int Hero::LastStandDifficulty() const {
  GameData* d = GameData::Current();
  return d ? d->GetLastStandDifficulty(_index) : 1;
}
void Hero::SetLastStandDifficulty(int value) {
  if (GameData* d = GameData::Current()) d->SetLastStandDifficulty(_index, value);
}
// Corruption is left as it is.
void Hero::Reset() {
  SetLastStandDifficulty(1);
  SetStatus(HeroStatus::Normal);
}

// --- Start-up and binding ------------------------------------------------------------------

GameFsmVariables* GameData::GlobalVariables() { return s_globalFsmVariables.get(); }

// The session owns the serializer; BindRecord replaces it and Cleanup drops it, so the pointer
// must not be kept across either.
GameSerializer* GameData::Game() {
  GameData* d = GameData::Current();
  return d != nullptr ? d->_game.get() : nullptr;
}

void GameData::Initialize() {
  // The authored globals are in place before their starting values are taken.
  GameFsmVariables::LoadAuthoredGlobals();
  MOSK::Common::GlobalVariablesSerializer::StoreGlobalDefaults();
  s_globalFsmVariables = std::make_unique<GameFsmVariables>();
  MessageCache = std::make_unique<MasterMessageCache>();
  // The lambda looks the record up at each call, so the cache follows later bindings and gets null
  // while none is bound.
  MessageCache->SetSaveGameSource([] { return GameData::Game() ? GameData::Game()->SerializedGame.get() : nullptr; });
  // The list is reused by GetRandomPlayerIndex; four is a starting capacity, not a limit on the
  // party.
  _randPlayerIndices.reserve(4);
  ContentServices::SetGameData(this);
}

void GameData::Shutdown() {
  // A copy that is not the registered one leaves before it can touch the content services or the
  // log.
  if (!IsRegisteredCopy()) return;
  // Cleared only while it still points here, so a session that has registered itself in the
  // meantime is kept.
  if (ContentServices::GameData() == this) ContentServices::SetGameData(nullptr);
  // Lines of play that no save has covered are not written: the log stays in step with SavedGameA.
  if (MessageCache) MessageCache->CloseLogStream(false);
}

void GameData::Initialize(std::shared_ptr<SerializedGame> data) {
  if (GameData* d = GameData::Current()) d->BindRecord(std::move(data));
}

// Replaces serializer and heroes together, so raw Hero pointers from before must not be used
// afterwards. A null record leaves a serializer without a record and an empty party, which Record
// reports as null.
void GameData::BindRecord(std::shared_ptr<SerializedGame> data) {
  _game = std::make_unique<GameSerializer>();
  _game->SerializedGame = data;
  _heroes.clear();
  if (!data) return;
  // Each HeroInfo entry gets a Hero, even if the catalogue has no model for its id: skipping one
  // would break the rule that _heroes[i] belongs to HeroInfo[i]. Ids 1, 77, 2 with 77 unknown give
  // three heroes, the middle one with a null model.
  for (size_t i = 0; i < data->HeroInfo.size(); ++i)
    _heroes.push_back(std::make_shared<Hero>(UserCollectionManager::GetHero(data->HeroInfo[i].Id, false),
                                             static_cast<int>(i)));
}

void GameData::Load(std::shared_ptr<SerializedGame> savedGame, Scene sceneToLoad) {
  if (!savedGame) {
    MOSKDebug::LogError("Cannot load null saved game");
    return;
  }
  // An unbound session needs the serializer and heroes first. A bound one passes the record
  // straight to its existing serializer.
  if (!_game) BindRecord(savedGame);
  _game->Load(std::move(savedGame), sceneToLoad);
}

// The slot index stays as set.
void GameData::Cleanup() {
  _game.reset();
  _heroes.clear();
  if (MessageCache) MessageCache->Clear();
}

SerializedGame* GameData::Record() const { return _game ? _game->SerializedGame.get() : nullptr; }

// --- Saving ---------------------------------------------------------------------------------

bool GameData::CanSave() const {
  // These conditions refuse in whatever scene the player is, so they are tested before the scene
  // is looked at.
  if (ScenarioServices::IsShowingMessage() || ScenarioServices::InputDelay() > 0.0f || _isSaving) return false;
  switch (LevelLoaderScenes::CurrentScene()) {
    case Scene::Rest:
    case Scene::MapRoom:
      return true;
    case Scene::Game: {
      const GameController* gc = GameController::Current();
      // Without a controller there is no setup, round end or camera to wait for.
      if (gc == nullptr) return true;
      const Adventure* adventure = gc->CurrentAdventure();
      // A missing adventure does not block the save; a setup still running, a round being ended or
      // a moving camera does.
      return !(adventure != nullptr && adventure->IsRunningSetup()) && !gc->IsEndingRound() &&
             !ScenarioServices::IsCameraMoving(gc->CurrentCamera());
    }
    default:
      return false;
  }
}

bool GameData::WriteSaveFiles(int index, SerializedGame& record, bool saveBackup, bool streamWasOpen) {
  const std::string logPath = SaveLoadUtility::GetLogFilePath(index, false);
  // Follows the step being done, so the handler can name the file that failed. It is declared
  // outside the try block to be visible there.
  std::string current = logPath;
  try {
    // The lines first: a save must never cover lines that are not in its log.
    if (!streamWasOpen && !MessageCache->OpenLogStream(logPath, true))
      throw MOSK::Common::IOException("cannot open: " + ostrel::File::LastError());
    // Failures told by a return value become exceptions, so they end in the same handler as those
    // thrown by the file helpers and skip the later steps.
    if (!MessageCache->FlushLogStream())
      throw MOSK::Common::IOException("cannot write the pending lines: " + ostrel::File::LastError());
    // Measured after the flush, so it includes the lines just written, and stored before the
    // record is turned into text, or the file would carry the length of an earlier save. A log
    // holding just "[3|1|KEPT|0]" and its newline gives 13.
    const std::optional<uint64_t> logSize = ostrel::File::Size(logPath);
    if (!logSize) throw MOSK::Common::IOException("cannot read its length: " + ostrel::File::LastError());
    record.LogLength = static_cast<int64_t>(*logSize);
    // One text serves both files, so a backup and the main save of the same run are identical.
    const std::string text = WriteSavedGame(record);
    // The backup pair before the main file: SavedGameB and LogB.txt always pair.
    if (saveBackup) {
      current = SaveLoadUtility::GetLogFilePath(index, true);
      IOUtility::CopyFile(logPath, current);
      current = SaveLoadUtility::GetFilePath(index, true);
      IOUtility::WriteToFile(text, current, false);
    }
    current = SaveLoadUtility::GetFilePath(index, false);
    IOUtility::WriteToFile(text, current, false);
  } catch (const std::exception& e) {
    // Nothing is rolled back: files written before the failing step stay as they are.
    MOSKDebug::LogError("Save failed: " + current + ": " + e.what());
    _lastSaveError = current + ": " + e.what();
    return false;
  }
  return true;
}

// The flag _isSaving is up from the capture to the end of the cloud step, which makes CanSave
// refuse meanwhile. Capture and disk writes run without suspending; other code can run in between
// only during the cloud step. With writeToDisk false the record is still captured in memory and
// the cloud step still follows.
ostrel::Routine GameData::CoroutineSave(bool writeToDisk, bool saveBackup) {
  // Slot and record are fixed here for the whole routine: the current slot may change while the
  // cloud step waits, and the shared pointer keeps the record alive through a rebinding.
  const int index = _currentSaveIndex;
  std::shared_ptr<SerializedGame> record = _game ? _game->SerializedGame : nullptr;
  if (!record) {
    MOSKDebug::LogError("GameData has not been initialized");
    co_return;
  }
  _isSaving = true;
  _lastSaveIndex = index;
  _lastSaveError.clear();
  // Tells WriteSaveFiles whether it has to open the log itself.
  const bool streamWasOpen = MessageCache->IsStreamOpen();
  // A backup a failed save was asked for is written by the next one.
  const bool backup = saveBackup || (writeToDisk && _backupPending);
  bool ok = true;
  try {
    // Caught here because an escaping exception would skip the end of the routine and leave
    // _isSaving set, so CanSave would go on refusing.
    _game->Save(LevelLoaderScenes::CurrentScene());
  } catch (const std::exception& e) {
    MOSKDebug::LogError(std::string("Save failed while capturing the session: ") + e.what());
    _lastSaveError = e.what();
    ok = false;
  }
  if (ok && writeToDisk) ok = WriteSaveFiles(index, *record, backup, streamWasOpen);
  _lastSaveSucceeded = ok;
  // A failed save that wanted a backup leaves it owed; the next disk save writes it even with
  // saveBackup false, and success clears the debt. If that one fails too, the debt stays. A save
  // in memory alone does not change it.
  if (writeToDisk) _backupPending = !ok && backup;
  if (ok) {
    // The routine may be run by another component; the session must still be there when it resumes.
    const ostrel::Ref<GameData> self(this);
    // The outcome is already settled, so a failed sync is logged without turning a finished save
    // into a failed one.
    try {
      auto cloud = CoroutineUpdateCloudSlot(index, record->SlotGUID);
      co_await std::move(cloud);
    } catch (const std::exception& e) {
      // Once the session is gone no member may be touched, not even the saving flag.
      if (!self) co_return;
      MOSKDebug::LogError(std::string("Cloud sync of the slot failed: ") + e.what());
      // The cloud routine closes the log before syncing, and an exception skips its own reopening,
      // so the stream is restored here.
      if (!MessageCache->IsStreamOpen())
        MessageCache->OpenLogStream(SaveLoadUtility::GetLogFilePath(index, false), true);
    }
    if (!self) co_return;
  }
  _isSaving = false;
}

std::string GameData::SaveFailedText(int saveIndex, const std::string& reason) {
  // Slots are numbered from one on screen. A missing text or one with broken
  // placeholders still names the slot and the reason.
  const std::string slot = std::to_string(saveIndex + 1);
  const std::string text = ostrel::ui::Localization::Get("UI_ERROR_SAVE_FAILED");
  // With index 0 and reason "R", a text that cannot be used comes out as the text followed by "
  // (1: R)".
  std::optional<std::string> formatted = ostrel::TryFormat(text, {slot, reason});
  // A text can format without error and still leave the reason out, so the result is searched for
  // it.
  if (formatted && formatted->find(reason) != std::string::npos) return *formatted;
  MOSKDebug::LogError("The text of UI_ERROR_SAVE_FAILED does not name the slot and the reason: " + text);
  return text + " (" + slot + ": " + reason + ")";
}

ostrel::Routine GameData::CoroutineShowSaveFailed() {
  if (_lastSaveSucceeded) co_return;
  // Read now and kept in this routine, so a save that runs while the dialog is busy does not
  // change what is shown.
  const std::string text = SaveFailedText(_lastSaveIndex, _lastSaveError);
  IUIGame* ui = ScenarioServices::UIGame();
  IMessagePopup* popup = ui != nullptr ? ui->MessageDialog() : nullptr;
  const ostrel::Ref<GameData> self(this);
  // The lambda borrows text from this routine's frame, which lives until the await below has
  // ended.
  ostrel::Routine show = ShowWhenFree(popup, WhileAlive(self), [popup, &text] {
    return ScenarioServices::ShowNormalMessage(popup, text, [] {});
  });
  co_await std::move(show);
}

bool GameData::OpenSavedLog(const SerializedGame& record) {
  if (!MessageCache) return false;
  return MessageCache->OpenSavedLogStream(SaveLoadUtility::GetLogFilePath(_currentSaveIndex, false), record.LogLength);
}

// Returns with the log untouched unless a controller exists, is initialized and can sync. The GUID
// is taken by value so that it lives in the routine's own frame across the wait.
ostrel::Routine GameData::CoroutineUpdateCloudSlot(int saveIndex, std::string slotGUID) {
  ICloudSaveController* cloud = ScenarioServices::CloudSaveOrWarn();
  if (cloud == nullptr || !cloud->IsInitialized() || !cloud->CanSyncFiles()) co_return;
  // The sync works on files no stream of ours holds open. Lines logged meanwhile stay in memory
  // until a later save flushes them.
  MessageCache->CloseLogStream(false);
  const ostrel::Ref<GameData> self(this);
  auto sync = cloud->CoroutineSyncCloudSlot(saveIndex, std::move(slotGUID));
  co_await std::move(sync);
  if (!self) co_return;
  // Reopens the slot that was synced, even if the current slot has changed during the wait.
  MessageCache->OpenLogStream(SaveLoadUtility::GetLogFilePath(saveIndex, false), true);
}

// --- Party ------------------------------------------------------------------------------------

SerializedHero* GameData::RecordHero(int heroIndex) const {
  SerializedGame* record = Record();
  if (record == nullptr || heroIndex < 0 || heroIndex >= static_cast<int>(record->HeroInfo.size())) {
    MOSKDebug::LogError("No hero at party index " + std::to_string(heroIndex));
    return nullptr;
  }
  return &record->HeroInfo[static_cast<size_t>(heroIndex)];
}

// An index outside the party is an ordinary question here and gives null without the error
// RecordHero logs.
Hero* GameData::GetHero(int playerIndex) const {
  if (playerIndex < 0 || playerIndex >= PlayerCount()) return nullptr;
  return _heroes[static_cast<size_t>(playerIndex)].get();
}

Hero* GameData::GetHero(const HeroModel* model) const {
  // Heroes without a model are passed over, so asking for null finds nobody.
  for (const auto& h : _heroes)
    if (h && h->Model() != nullptr && h->Model() == model) return h.get();
  return nullptr;
}

int GameData::GetPlayerIndex(const Hero* hero) const {
  for (size_t i = 0; i < _heroes.size(); ++i)
    if (_heroes[i].get() == hero) return static_cast<int>(i);
  return -1;
}

// Collects the candidates first and draws once, so no retry is needed: with heroes 0 and 2 Normal
// and 1 Defeated, healthyOnly draws from {0, 2}. No candidate gives -1, which callers must check
// before using it as an index.
int GameData::GetRandomPlayerIndex(bool healthyOnly) {
  _randPlayerIndices.clear();
  for (size_t i = 0; i < _heroes.size(); ++i) {
    if (!_heroes[i]) continue;
    if (healthyOnly && GetHeroStatus(static_cast<int>(i)) != HeroStatus::Normal) continue;
    MOSKTools::AddUniqueItem(_randPlayerIndices, static_cast<int>(i));
  }
  if (_randPlayerIndices.empty()) return -1;
  return _randPlayerIndices[static_cast<size_t>(ostrel::Random::Range(0, static_cast<int>(_randPlayerIndices.size())))];
}

HeroStatus GameData::GetHeroStatus(int heroIndex) const {
  const SerializedHero* h = RecordHero(heroIndex);
  return h ? static_cast<HeroStatus>(h->Status) : HeroStatus::Normal;
}

void GameData::SetHeroStatus(int heroIndex, HeroStatus status) {
  if (SerializedHero* h = RecordHero(heroIndex)) h->Status = static_cast<int>(status);
}

// Changes the status alone; unlike Hero::Reset it leaves the last stand difficulty.
void GameData::ResetHeroStatus() {
  for (size_t i = 0; i < _heroes.size(); ++i)
    if (_heroes[i]) SetHeroStatus(static_cast<int>(i), HeroStatus::Normal);
}

// Uses the player count of the global variables, not PlayerCount of this class, which counts
// heroes. A count of 2 gives 2; other counts, or a missing bridge, give 1.
int GameData::DefaultStartingActivation() const {
  return s_globalFsmVariables && s_globalFsmVariables->PlayerCount() == 2 ? 2 : 1;
}

// Hands out the record's own list, so editing it edits what the next save writes.
std::vector<int>* GameData::GroupItemIds() const {
  SerializedGame* r = Record();
  return r ? &r->ItemIds : nullptr;
}

std::vector<int> GameData::GroupItemNoMountsIds() const {
  std::vector<int> out;
  if (const std::vector<int>* items = GroupItemIds()) {
    for (int id : *items) {
      // Order and duplicates are kept: {1, 2, 99, 1}, with 2 a mount and 99 unknown, gives {1, 1}.
      const ItemModel* item = UserCollectionManager::GetItem(id, false);
      if (item != nullptr && !item->IsMount()) out.push_back(id);
    }
  }
  return out;
}

std::vector<int>* GameData::GetHeroItems(int heroIndex) const {
  SerializedHero* h = RecordHero(heroIndex);
  return h ? &h->HeroItemIds : nullptr;
}

// Searches depth first with its own stack. For a chain Ring, RingPlus, RingMax and back to Ring,
// owning RingMax is found at the third item; owning none, the fourth pop is Ring again, is
// skipped, and the empty stack ends the search with false.
bool GameData::IsItemInInventory(const ItemModel* item, bool checkUpgrades) const {
  const std::vector<int>* items = GroupItemIds();
  if (items == nullptr || item == nullptr) return false;
  // Authored upgrade chains may loop; each item is looked at once.
  std::set<const ItemModel*> visited;
  std::vector<const ItemModel*> stack{item};
  while (!stack.empty()) {
    const ItemModel* current = stack.back();
    stack.pop_back();
    if (current == nullptr || !visited.insert(current).second) continue;
    if (std::find(items->begin(), items->end(), current->Id()) != items->end()) return true;
    // The first pop is the item itself, so without upgrades the answer is settled here.
    if (!checkUpgrades) return false;
    // In order: the first upgrade is searched first.
    for (auto it = current->Upgrades.rbegin(); it != current->Upgrades.rend(); ++it) stack.push_back(it->get());
  }
  return false;
}

// Each entry in the shared list counts, and each hero holding the item adds one. With a maximum of
// 2, one shared and one held make 2, and 2 < 2 is false.
bool GameData::IsItemAvailable(const ItemModel* item) const {
  if (item == nullptr) return false;
  int count = 0;
  if (const std::vector<int>* items = GroupItemIds())
    count += static_cast<int>(std::count(items->begin(), items->end(), item->Id()));
  if (const SerializedGame* r = Record()) {
    for (const SerializedHero& h : r->HeroInfo)
      if (std::find(h.HeroItemIds.begin(), h.HeroItemIds.end(), item->Id()) != h.HeroItemIds.end()) ++count;
  }
  return count < UserCollectionManager::GetItemMaxCount(item->Id());
}

bool GameData::IsHardcore() const {
  const SerializedGame* r = Record();
  return r != nullptr && r->IsHardcore;
}

GameDifficulty GameData::GetDifficulty() const {
  const SerializedGame* r = Record();
  return r ? static_cast<GameDifficulty>(r->CampaignDifficulty) : GameDifficulty::Normal;
}

void GameData::AddTitleToHero(int heroIndex, int titleId) {
  if (SerializedHero* h = RecordHero(heroIndex)) MOSKTools::AddUniqueItem(h->UnlockedTitleIds, titleId);
}

std::vector<int>* GameData::GetUnlockedTitleIds(int heroIndex) const {
  SerializedHero* h = RecordHero(heroIndex);
  return h ? &h->UnlockedTitleIds : nullptr;
}

std::vector<int> GameData::GetAllUnlockedTitles() const {
  std::vector<int> out;
  const SerializedGame* r = Record();
  if (r == nullptr) return out;
  // Bounded by both sizes, since HeroInfo may have changed after binding. A title two heroes share
  // appears twice: {4} and {4} give {4, 4}.
  for (int i = 0; i < PlayerCount() && i < static_cast<int>(r->HeroInfo.size()); ++i) {
    const auto& titles = r->HeroInfo[static_cast<size_t>(i)].UnlockedTitleIds;
    out.insert(out.end(), titles.begin(), titles.end());
  }
  return out;
}

std::vector<int>* GameData::GetSkillIds(int heroIndex) const {
  SerializedHero* h = RecordHero(heroIndex);
  return h ? &h->EquippedSkillIds : nullptr;
}

void GameData::AddSkill(int heroIndex, const SkillModel* skill) {
  if (skill == nullptr) return;
  if (SerializedHero* h = RecordHero(heroIndex)) MOSKTools::AddUniqueItem(h->EquippedSkillIds, skill->Id());
}

void GameData::RemoveSkill(int heroIndex, const SkillModel* skill) {
  if (skill == nullptr) return;
  if (SerializedHero* h = RecordHero(heroIndex)) {
    // Erasing the first match is enough because AddSkill does not add an id twice.
    auto it = std::find(h->EquippedSkillIds.begin(), h->EquippedSkillIds.end(), skill->Id());
    if (it != h->EquippedSkillIds.end()) h->EquippedSkillIds.erase(it);
  }
}

bool GameData::CheckIfPartyHasSkill(int skillId) const {
  const SerializedGame* r = Record();
  if (r == nullptr) return false;
  for (const SerializedHero& h : r->HeroInfo)
    if (std::find(h.EquippedSkillIds.begin(), h.EquippedSkillIds.end(), skillId) != h.EquippedSkillIds.end())
      return true;
  return false;
}

int GameData::GetLastStandDifficulty(int heroIndex) const {
  const SerializedHero* h = RecordHero(heroIndex);
  return h ? h->LastStandDifficulty : 1;
}
void GameData::SetLastStandDifficulty(int heroIndex, int value) {
  if (SerializedHero* h = RecordHero(heroIndex)) h->LastStandDifficulty = value;
}
int GameData::GetLastStandFailureCount() const {
  const SerializedGame* r = Record();
  return r ? r->LastStandsFailed : 0;
}
void GameData::SetLastStandFailureCount(int count) {
  if (SerializedGame* r = Record()) r->LastStandsFailed = count;
}
int GameData::GetHeroRoleId(int heroIndex) const {
  const SerializedHero* h = RecordHero(heroIndex);
  return h ? h->RoleId : -1;
}
void GameData::SetHeroRoleId(int heroIndex, int value) {
  if (SerializedHero* h = RecordHero(heroIndex)) h->RoleId = value;
}
int GameData::GetCorruption(int heroIndex) const {
  const SerializedHero* h = RecordHero(heroIndex);
  return h ? h->Corruption : 0;
}
void GameData::SetCorruption(int heroIndex, int value) {
  if (SerializedHero* h = RecordHero(heroIndex)) h->Corruption = value;
}
// There is no floor or ceiling: 1 modified by -3 gives -2.
void GameData::ModifyCorruption(int heroIndex, int modifyBy) {
  // Wraps like the game's integers instead of overflowing.
  if (SerializedHero* h = RecordHero(heroIndex))
    h->Corruption = static_cast<int>(static_cast<uint32_t>(h->Corruption) + static_cast<uint32_t>(modifyBy));
}

// Gives the index of the first hero above the limit who is not defeated. The limit itself is
// allowed: with limit 3, corruption 3 passes and 4 is reported. No such hero and no record both
// give -1.
int GameData::CheckPartyCorruption(int limit) const {
  const SerializedGame* r = Record();
  if (r == nullptr) return -1;
  for (size_t i = 0; i < r->HeroInfo.size(); ++i) {
    const SerializedHero& h = r->HeroInfo[i];
    if (h.Status != static_cast<int>(HeroStatus::Defeated) && h.Corruption > limit) return static_cast<int>(i);
  }
  return -1;
}

// A missing entry gives -1, and so does an entry that stores -1.
int GameData::GetAvailableXP(int heroIndex, int roleId) const {
  const SerializedHero* h = RecordHero(heroIndex);
  if (h == nullptr) return -1;
  for (const SerializedRole& role : h->AvailableXP)
    if (role.RoleId == roleId) return role.XP;
  return -1;
}

// Overwrites an existing entry in place, keeping one per role, as GetAvailableXP stops at the
// first match.
void GameData::SetAvailableXP(int heroIndex, int roleId, int value) {
  SerializedHero* h = RecordHero(heroIndex);
  if (h == nullptr) return;
  for (SerializedRole& role : h->AvailableXP) {
    if (role.RoleId == roleId) {
      role = SerializedRole(roleId, value);
      return;
    }
  }
  h->AvailableXP.emplace_back(roleId, value);
}

// Negative entries count as nothing: 3, -1 and 2 give 5.
int GameData::GetTotalAvailableXP(int heroIndex) const {
  const SerializedHero* h = RecordHero(heroIndex);
  if (h == nullptr) return 0;
  int total = 0;
  for (const SerializedRole& role : h->AvailableXP)
    if (role.XP >= 0) total += role.XP;
  return total;
}

int GameData::OverrideCutsceneId() const {
  const SerializedGame* r = Record();
  return r ? r->overrideCutsceneId : -1;
}
void GameData::SetOverrideCutsceneId(int value) {
  if (SerializedGame* r = Record()) r->overrideCutsceneId = value;
}

CampaignModel* GameData::CurrentCampaign() const {
  const SerializedGame* r = Record();
  return r ? UserCollectionManager::GetCampaign(r->CampaignId, false) : nullptr;
}

const HeroModel* GameData::GetPartyHero(int index) const {
  const Hero* h = GetHero(index);
  return h ? h->Model() : nullptr;
}

const RoleModel* GameData::GetPartyHeroRole(int index) const {
  // Asked first so that an index outside the party gives null quietly; GetHeroRoleId would log an
  // error for it.
  if (GetHero(index) == nullptr) return nullptr;
  return UserCollectionManager::GetRole(GetHeroRoleId(index), false);
}

}  // namespace MOSK::VARN
