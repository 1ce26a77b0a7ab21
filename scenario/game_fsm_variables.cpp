#include "scenario/game_fsm_variables.h"

#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "platform/engine/application.h"
#include "platform/engine/file.h"
#include "platform/engine/json_utility.h"
#include "platform/graphs/fsm_json.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKDebug;
using MOSK::Common::MOSKTools;
using ostrel::graphs::FsmVariable;

namespace {

template <class T>
using Table = std::map<std::string, T, std::less<>>;

// Created on the first construction, kept for the run.
std::unique_ptr<Table<int>> s_globalIntVariablesDefaults;
std::unique_ptr<Table<bool>> s_globalBoolVariablesDefaults;
std::unique_ptr<Table<std::string>> s_globalStringVariablesDefaults;
std::unique_ptr<Table<float>> s_globalFloatVariablesDefaults;

template <class T>
T DefaultOf(const std::unique_ptr<Table<T>>& table, std::string_view name) {
  if (!table) return T{};
  auto it = table->find(name);
  return it == table->end() ? T{} : it->second;
}

template <class T>
T DefaultFor(std::string_view name) {
  if constexpr (std::is_same_v<T, int>) return DefaultOf(s_globalIntVariablesDefaults, name);
  else if constexpr (std::is_same_v<T, bool>) return DefaultOf(s_globalBoolVariablesDefaults, name);
  else if constexpr (std::is_same_v<T, std::string>) return DefaultOf(s_globalStringVariablesDefaults, name);
  else return DefaultOf(s_globalFloatVariablesDefaults, name);
}

template <class T>
std::shared_ptr<FsmVariable<T>> Lookup(const ostrel::graphs::FsmVariables* source, std::string_view name) {
  if (source == nullptr) {
    MOSKDebug::LogError("Global Variables source is null.");
    if constexpr (std::is_same_v<T, std::string>) return nullptr;
    else return std::make_shared<FsmVariable<T>>(std::string(name), T{});
  }
  if (auto found = source->FindShared<T>(name)) return found;
  MOSKDebug::LogErrorFormat("Global Variable {0} does not exist in GlobalVariables list. This is required.",
                            std::string(name));
  return nullptr;
}

template <class T>
void Record(std::unique_ptr<Table<T>>& table, const std::shared_ptr<FsmVariable<T>>& variable) {
  if (variable) MOSKTools::AddUniqueItem(*table, variable->name(), variable->Value());
}

}  // namespace

GameFsmVariables::GameFsmVariables() {
  if (!s_globalIntVariablesDefaults) s_globalIntVariablesDefaults = std::make_unique<Table<int>>();
  if (!s_globalBoolVariablesDefaults) s_globalBoolVariablesDefaults = std::make_unique<Table<bool>>();
  if (!s_globalStringVariablesDefaults) s_globalStringVariablesDefaults = std::make_unique<Table<std::string>>();
  if (!s_globalFloatVariablesDefaults) s_globalFloatVariablesDefaults = std::make_unique<Table<float>>();

  _playerCount = FindFsmInt(kPlayerCount);
  Record(s_globalIntVariablesDefaults, _playerCount);
  _round = FindFsmInt(kRound);
  Record(s_globalIntVariablesDefaults, _round);
  _enemyPoints = FindFsmInt(kEnemyPoints);
  Record(s_globalIntVariablesDefaults, _enemyPoints);
  _adventureThreat = FindFsmInt(kThreat);
  Record(s_globalIntVariablesDefaults, _adventureThreat);
  _lore = FindFsmInt(kLore);
  Record(s_globalIntVariablesDefaults, _lore);
  _isTutorial = FindFsmBool(kIsTutorial);
  Record(s_globalBoolVariablesDefaults, _isTutorial);
  _partyName = FindFsmString(kPartyName);
  Record(s_globalStringVariablesDefaults, _partyName);
  _darknessMessageOverride = FindFsmString(kDarknessMessageOverride);
  Record(s_globalStringVariablesDefaults, _darknessMessageOverride);
  _isDarkness = FindFsmBool(kIsDarkness);
  Record(s_globalBoolVariablesDefaults, _isDarkness);
  _corruptionPresence = FindFsmBool(kCorruptionPresence);
  Record(s_globalBoolVariablesDefaults, _corruptionPresence);
}

void GameFsmVariables::ReportUnbridged(std::string_view name) const {
  if (reported_.try_emplace(std::string(name), true).second)
    MOSKDebug::LogErrorFormat("Global Variable {0} is not bridged: reading its default and dropping writes",
                              std::string(name));
}

template <class T>
T GameFsmVariables::Read(const std::shared_ptr<FsmVariable<T>>& handle, std::string_view name) const {
  if (handle) return handle->Value();
  ReportUnbridged(name);
  return DefaultFor<T>(name);
}

template <class T>
void GameFsmVariables::Write(const std::shared_ptr<FsmVariable<T>>& handle, std::string_view name, T value) const {
  if (handle) handle->SetValue(std::move(value));
  else ReportUnbridged(name);
}

int GameFsmVariables::PlayerCount() const { return Read(_playerCount, kPlayerCount); }
void GameFsmVariables::SetPlayerCount(int v) { Write(_playerCount, kPlayerCount, v); }
int GameFsmVariables::Round() const { return Read(_round, kRound); }
void GameFsmVariables::SetRound(int v) { Write(_round, kRound, v); }
int GameFsmVariables::EnemyPoints() const { return Read(_enemyPoints, kEnemyPoints); }
void GameFsmVariables::SetEnemyPoints(int v) { Write(_enemyPoints, kEnemyPoints, v); }
int GameFsmVariables::AdventureThreat() const { return Read(_adventureThreat, kThreat); }
void GameFsmVariables::SetAdventureThreat(int v) { Write(_adventureThreat, kThreat, v); }
int GameFsmVariables::Lore() const { return Read(_lore, kLore); }
void GameFsmVariables::SetLore(int v) { Write(_lore, kLore, v); }
bool GameFsmVariables::IsTutorial() const { return Read(_isTutorial, kIsTutorial); }
void GameFsmVariables::SetIsTutorial(bool v) { Write(_isTutorial, kIsTutorial, v); }
std::string GameFsmVariables::PartyName() const { return Read(_partyName, kPartyName); }
void GameFsmVariables::SetPartyName(std::string v) { Write(_partyName, kPartyName, std::move(v)); }
std::string GameFsmVariables::DarknessMessageOverrideKey() const {
  return Read(_darknessMessageOverride, kDarknessMessageOverride);
}
void GameFsmVariables::SetDarknessMessageOverrideKey(std::string v) {
  Write(_darknessMessageOverride, kDarknessMessageOverride, std::move(v));
}
bool GameFsmVariables::IsDarkness() const { return Read(_isDarkness, kIsDarkness); }
void GameFsmVariables::SetIsDarkness(bool v) { Write(_isDarkness, kIsDarkness, v); }
bool GameFsmVariables::CorruptionPresence() const { return Read(_corruptionPresence, kCorruptionPresence); }
void GameFsmVariables::SetCorruptionPresence(bool v) { Write(_corruptionPresence, kCorruptionPresence, v); }

void GameFsmVariables::ResetGameSceneVariables(int playerCount) {
  SetPlayerCount(playerCount);
  SetEnemyPoints(GetDefaultFsmIntValue(kEnemyPoints));
  SetRound(GetDefaultFsmIntValue(kRound));
  SetAdventureThreat(GetDefaultFsmIntValue(kThreat));
  SetIsDarkness(GetDefaultFsmBoolValue(kIsDarkness));
  SetDarknessMessageOverrideKey(GetDefaultFsmStringValue(kDarknessMessageOverride));
}

void GameFsmVariables::ResetAll(int playerCount) {
  ResetGameSceneVariables(playerCount);
  SetIsTutorial(GetDefaultFsmBoolValue(kIsTutorial));
  SetPartyName(GetDefaultFsmStringValue(kPartyName));
  SetLore(GetDefaultFsmIntValue(kLore));
}

int GameFsmVariables::GetDefaultFsmIntValue(std::string_view name) { return DefaultFor<int>(name); }
bool GameFsmVariables::GetDefaultFsmBoolValue(std::string_view name) { return DefaultFor<bool>(name); }
std::string GameFsmVariables::GetDefaultFsmStringValue(std::string_view name) { return DefaultFor<std::string>(name); }
float GameFsmVariables::GetDefaultFsmFloatValue(std::string_view name) { return DefaultFor<float>(name); }

std::shared_ptr<GameFsmVariables::FsmInt> GameFsmVariables::FindFsmInt(std::string_view name) {
  return Lookup<int>(&FsmVariables::GlobalVariables(), name);
}
std::shared_ptr<GameFsmVariables::FsmBool> GameFsmVariables::FindFsmBool(std::string_view name) {
  return Lookup<bool>(&FsmVariables::GlobalVariables(), name);
}
std::shared_ptr<GameFsmVariables::FsmString> GameFsmVariables::FindFsmString(std::string_view name) {
  return Lookup<std::string>(&FsmVariables::GlobalVariables(), name);
}
std::shared_ptr<GameFsmVariables::FsmFloat> GameFsmVariables::FindFsmFloat(std::string_view name) {
  return Lookup<float>(&FsmVariables::GlobalVariables(), name);
}
std::shared_ptr<GameFsmVariables::FsmInt> GameFsmVariables::FindFsmInt(const FsmVariables* s, std::string_view n) {
  return Lookup<int>(s, n);
}
std::shared_ptr<GameFsmVariables::FsmBool> GameFsmVariables::FindFsmBool(const FsmVariables* s, std::string_view n) {
  return Lookup<bool>(s, n);
}
std::shared_ptr<GameFsmVariables::FsmString> GameFsmVariables::FindFsmString(const FsmVariables* s,
                                                                            std::string_view n) {
  return Lookup<std::string>(s, n);
}
std::shared_ptr<GameFsmVariables::FsmFloat> GameFsmVariables::FindFsmFloat(const FsmVariables* s,
                                                                          std::string_view n) {
  return Lookup<float>(s, n);
}

bool GameFsmVariables::LoadGlobalsFile(const std::string& path, FsmVariables& target) {
  std::optional<std::string> text = ostrel::File::ReadAllText(path);
  if (!text) {
    MOSKDebug::LogError("Unable to read the global graph variables at " + path + ": " + ostrel::File::LastError());
    return false;
  }
  try {
    const ostrel::Json json = ostrel::JsonUtility::Parse(*text);
    if (!json.is_object() || !json.contains("variables") || !json["variables"].is_array()) {
      MOSKDebug::LogError("The global graph variables at " + path + " have no \"variables\" list");
      return false;
    }
    const ostrel::Json& list = json["variables"];
    for (size_t i = 0; i < list.size(); ++i) {
      auto variable = ostrel::graphs::VariableFromJson(list[i], "variables[" + std::to_string(i) + "]");
      // An existing variable keeps its value (and its handle).
      if (variable && target.Find(variable->name()) == nullptr) target.AddShared(variable);
    }
  } catch (const ostrel::JsonError& e) {
    MOSKDebug::LogError("The global graph variables at " + path + " do not load: " + e.what());
    return false;
  }
  return true;
}

bool GameFsmVariables::LoadAuthoredGlobals() {
  static bool loaded = false;
  static bool result = false;
  if (loaded) return result;
  loaded = true;
  result = LoadGlobalsFile(ostrel::Path::Combine(ostrel::Application::dataPath(), "graphs/GlobalVariables.json"),
                           FsmVariables::GlobalVariables());
  return result;
}

}  // namespace MOSK::VARN
