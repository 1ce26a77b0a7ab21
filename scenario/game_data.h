#pragma once
// The session: the bound save-game record of the campaign being played, the
// party's heroes, the message log, the save slot the session writes to, and
// the bridge to the global graph variables. Every question about the party is
// answered from the bound record, and every change is made in it, so the next
// save writes whatever the session changed.
//
// Saving commits a save with its log: the pending lines are flushed into
// LogA.txt first, the record notes the log's length, then (with a backup)
// LogA.txt is copied to LogB.txt and SavedGameB replaced, and SavedGameA is
// replaced last. Each file is replaced atomically, so a kill at any point
// leaves every save with a log that holds at least the lines it covers; the
// resume cuts the log back to that length. The cloud save then syncs the slot
// with the log closed.
//
// A write that fails is logged with its path and reason: the routine skips the
// remaining writes and the cloud step, reports LastSaveSucceeded false with the
// reason in LastSaveError and clears the saving flag, so the next save can run
// (it also writes the backup a failed save was asked for). The callers show
// the failure with CoroutineShowSaveFailed.

#include <memory>
#include <string>
#include <vector>

#include "content/models.h"
#include "content/services.h"
#include "foundation/singleton_behaviour.h"
#include "platform/engine/core/routine.h"
#include "scenario/game_fsm_variables.h"
#include "scenario/game_serializer.h"
#include "scenario/master_message_cache.h"
#include "scenario/save_records.h"

namespace MOSK::VARN {

class GameData;

// One party member: its model and its place in the party. Its changing state
// lives in the record and is reached through GameData.
class Hero {
 public:
  Hero(HeroModel* model, int index) : _model(model), _index(index) {}

  HeroModel* Model() const { return _model.get(); }
  int Index() const { return _index; }
  int Corruption() const;
  void SetCorruption(int value);
  HeroStatus Status() const;
  void SetStatus(HeroStatus value);
  int LastStandDifficulty() const;
  void SetLastStandDifficulty(int value);
  // LastStandDifficulty 1, then status Normal.
  void Reset();

 private:
  ostrel::Ref<HeroModel> _model;
  int _index;
};

class GameData : public MOSK::Common::SingletonBehaviour<GameData>, public IGameDataServices {
 public:
  // The bridge to the global graph variables; null before the first GameData starts.
  static GameFsmVariables* GlobalVariables();
  // The instance's serializer; null without an instance or a bound record.
  static GameSerializer* Game();
  // The registered instance; null when none is (never searches or logs).
  static GameData* Current() { return IsInitialized() ? Instance() : nullptr; }

  // Start-up: the authored globals and their starting values, the bridge and the log.
  void Initialize() override;
  void Shutdown() override;

  // Binds a record (nothing without an instance); heroes from its HeroInfo.
  static void Initialize(std::shared_ptr<SerializedGame> data);
  void Load(std::shared_ptr<SerializedGame> savedGame, Scene sceneToLoad);
  void Cleanup();
  int CurrentSaveIndex() const { return _currentSaveIndex; }
  void SetCurrentSaveIndex(int index) { _currentSaveIndex = index; }
  MasterMessageCache* GetCurrentMessageCache() { return MessageCache.get(); }
  SerializedGame* Record() const;

  // --- Saving ---
  bool IsSaving() const { return _isSaving; }
  // Whether a save may start now (advisory: the routine does not consult it).
  bool CanSave() const;
  ostrel::Routine CoroutineSave(bool writeToDisk, bool saveBackup);
  ostrel::Routine CoroutineUpdateCloudSlot(int saveIndex, std::string slotGUID);
  // The outcome of the last save routine's writes.
  bool LastSaveSucceeded() const { return _lastSaveSucceeded; }
  // Why the last save failed ("" after a success).
  const std::string& LastSaveError() const { return _lastSaveError; }
  // Shows the failure of the last save in the message dialog (its slot and
  // reason) once the dialog is free; nothing after a success.
  ostrel::Routine CoroutineShowSaveFailed();
  // The text of that message for a slot index and a reason.
  static std::string SaveFailedText(int saveIndex, const std::string& reason);
  // Opens the slot's LogA.txt for a resumed save, cut back to what it covers.
  bool OpenSavedLog(const SerializedGame& record);

  // --- Party ---
  int PlayerCount() const { return static_cast<int>(_heroes.size()); }
  const std::vector<std::shared_ptr<Hero>>& Players() const { return _heroes; }
  Hero* GetHero(int playerIndex) const;
  Hero* GetHero(const HeroModel* model) const;
  bool IsPlaying(const HeroModel* model) const { return GetHero(model) != nullptr; }
  int GetPlayerIndex(const Hero* hero) const;
  int GetRandomPlayerIndex(bool healthyOnly) override;
  HeroStatus GetHeroStatus(int heroIndex) const;
  void SetHeroStatus(int heroIndex, HeroStatus status);
  void ResetHeroStatus();
  int RemainingHeroActivations() const { return 1; }
  int DefaultStartingActivation() const;
  // The party's shared inventory (the record's list); null when unbound.
  std::vector<int>* GroupItemIds() const;
  // A new list of the inventory's known non-mount items, in order.
  std::vector<int> GroupItemNoMountsIds() const;
  std::vector<int>* GetHeroItems(int heroIndex) const;
  bool IsItemInInventory(const ItemModel* item, bool checkUpgrades) const;
  bool IsItemAvailable(const ItemModel* item) const override;
  bool IsHardcore() const;
  GameDifficulty GetDifficulty() const;
  void AddTitleToHero(int heroIndex, int titleId);
  std::vector<int>* GetUnlockedTitleIds(int heroIndex) const;
  std::vector<int> GetAllUnlockedTitles() const;
  std::vector<int>* GetSkillIds(int heroIndex) const;
  void AddSkill(int heroIndex, const SkillModel* skill);
  void RemoveSkill(int heroIndex, const SkillModel* skill);
  bool CheckIfPartyHasSkill(int skillId) const;
  int GetLastStandDifficulty(int heroIndex) const;
  void SetLastStandDifficulty(int heroIndex, int value);
  int GetLastStandFailureCount() const;
  void SetLastStandFailureCount(int count);
  int GetHeroRoleId(int heroIndex) const;
  void SetHeroRoleId(int heroIndex, int value);
  int GetCorruption(int heroIndex) const;
  void SetCorruption(int heroIndex, int value);
  void ModifyCorruption(int heroIndex, int modifyBy);
  int CheckPartyCorruption(int limit) const;
  int GetAvailableXP(int heroIndex, int roleId) const;
  void SetAvailableXP(int heroIndex, int roleId, int value);
  int GetTotalAvailableXP(int heroIndex) const;
  int OverrideCutsceneId() const;
  void SetOverrideCutsceneId(int value);
  CampaignModel* CurrentCampaign() const;

  // --- What the content library asks ---
  int GetPartySize() const override { return PlayerCount(); }
  const HeroModel* GetPartyHero(int index) const override;
  const RoleModel* GetPartyHeroRole(int index) const override;

  std::unique_ptr<MasterMessageCache> MessageCache;

 private:
  void BindRecord(std::shared_ptr<SerializedGame> data);
  // The record's hero at a valid index; null (logged) otherwise.
  SerializedHero* RecordHero(int heroIndex) const;
  // Writes the save files and the log; false (logged) on the first failure.
  bool WriteSaveFiles(int index, SerializedGame& record, bool saveBackup, bool streamWasOpen);

  std::unique_ptr<GameSerializer> _game;
  std::vector<int> _randPlayerIndices;
  bool _isSaving = false;
  bool _lastSaveSucceeded = true;
  std::string _lastSaveError;
  int _lastSaveIndex = -2;
  // A backup that a failed save was asked for; the next save writes it.
  bool _backupPending = false;
  std::vector<std::shared_ptr<Hero>> _heroes;
  int _currentSaveIndex = -2;
};

}  // namespace MOSK::VARN
