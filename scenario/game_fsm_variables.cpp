/*
 * Ten global graph variables are reached through typed handles, with a record of starting values
 * beside them. The constructor runs Bridge for each name: Lookup finds the variable in the global
 * store, and its current value goes into a static table for its type. Getters and setters then
 * pass through Read and Write, which use the handle or, when it is null, fall back on that table.
 * The resets write table values back through the same setters. The tables are shared by all
 * instances, so the authored globals have to be loaded before the first instance is built.
 */
#include "scenario/game_fsm_variables.h"

#include <map>

#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/io/json_utility.h"
#include "platform/graphs/fsm_json.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKDebug;
using MOSK::Common::MOSKTools;
using ostrel::graphs::FsmVariable;

namespace {

// The transparent std::less<> lets find take a string_view without building a std::string for each
// lookup.
template <class T>
using Table = std::map<std::string, T, std::less<>>;

// Created by the first bridge of their type, kept for the run.
std::unique_ptr<Table<int>> s_globalIntVariablesDefaults;
std::unique_ptr<Table<bool>> s_globalBoolVariablesDefaults;
std::unique_ptr<Table<std::string>> s_globalStringVariablesDefaults;
std::unique_ptr<Table<float>> s_globalFloatVariablesDefaults;

// Uses find rather than operator[], so asking for an unknown name adds no entry. A table not yet
// created and a name not in it both give T{}: 0, false, 0.0 or an empty string.
template <class T>
T DefaultOf(const std::unique_ptr<Table<T>>& table, std::string_view name) {
  if (!table) return T{};
  auto it = table->find(name);
  return it == table->end() ? T{} : it->second;
}

// Returns a reference to the pointer itself, so that Bridge can create the table in place. The
// last branch serves float; any further type would fail to compile there, because the return types
// would not match.
template <class T>
std::unique_ptr<Table<T>>& DefaultsTable() {
  if constexpr (std::is_same_v<T, int>) return s_globalIntVariablesDefaults;
  else if constexpr (std::is_same_v<T, bool>) return s_globalBoolVariablesDefaults;
  else if constexpr (std::is_same_v<T, std::string>) return s_globalStringVariablesDefaults;
  else return s_globalFloatVariablesDefaults;
}

template <class T>
T DefaultFor(std::string_view name) {
  return DefaultOf(DefaultsTable<T>(), name);
}

// The lookup is by type as well as name: a name held as a string is reported as not existing when
// asked for as an int. The free-standing variable made for a null source belongs to no store, so
// graphs do not see writes to it.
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

// Finds the global variable and records its value as the default (the first
// value seen stays).
template <class T>
std::shared_ptr<FsmVariable<T>> Bridge(std::string_view name) {
  // This must stay a reference: the table made on the next line has to land in the static pointer,
  // where DefaultFor will look for it.
  std::unique_ptr<Table<T>>& table = DefaultsTable<T>();
  if (!table) table = std::make_unique<Table<T>>();
  auto variable = Lookup<T>(&ostrel::graphs::FsmVariables::GlobalVariables(), name);
  // A later bridge finds the name already in the table and changes nothing. If Round was 1 at the
  // first bridge and is 6 when a second one is built, the default stays 1. A missing variable
  // records nothing, so its default stays T{} until some bridge finds it.
  if (variable) MOSKTools::AddUniqueItem(*table, variable->name(), variable->Value());
  return variable;
}

}  // namespace

// Handles are looked up here and nowhere else in the class. A variable added to the store
// afterwards is not picked up by this instance, whose handle stays null.
GameFsmVariables::GameFsmVariables()
    : _playerCount(Bridge<int>(kPlayerCount)),
      _round(Bridge<int>(kRound)),
      _enemyPoints(Bridge<int>(kEnemyPoints)),
      _adventureThreat(Bridge<int>(kThreat)),
      _lore(Bridge<int>(kLore)),
      _isTutorial(Bridge<bool>(kIsTutorial)),
      _partyName(Bridge<std::string>(kPartyName)),
      _darknessMessageOverride(Bridge<std::string>(kDarknessMessageOverride)),
      _isDarkness(Bridge<bool>(kIsDarkness)),
      _corruptionPresence(Bridge<bool>(kCorruptionPresence)) {}

// emplace gives true in second just for the first insertion, which limits the error to one per
// name. The set belongs to the instance and is shared by reads and writes, so a getter followed by
// a setter on the same missing variable logs once.
void GameFsmVariables::ReportUnbridged(std::string_view name) const {
  if (reported_.emplace(name).second)
    MOSKDebug::LogErrorFormat("Global Variable {0} is not bridged: reading its default and dropping writes",
                              std::string(name));
}

// The fallback is not necessarily zero: if an earlier instance bridged the variable before it left
// the store, the value recorded then is returned.
template <class T>
T GameFsmVariables::Read(const std::shared_ptr<FsmVariable<T>>& handle, std::string_view name) const {
  if (handle) return handle->Value();
  ReportUnbridged(name);
  return DefaultFor<T>(name);
}

// Can be const because it changes the variable behind the handle, not the handle. T is deduced
// from both the handle and the value, so the two must agree exactly.
template <class T>
void GameFsmVariables::Write(const std::shared_ptr<FsmVariable<T>>& handle, std::string_view name, T value) const {
  if (handle) handle->SetValue(std::move(value));
  else ReportUnbridged(name);
}

// Each accessor below pairs a handle with its own name constant. The compiler checks just the
// type, so a wrong constant would still build, and would show up as the wrong default and the
// wrong name in the error.
int GameFsmVariables::PlayerCount() const { return Read(_playerCount, kPlayerCount); }
void GameFsmVariables::SetPlayerCount(int v) { Write(_playerCount, kPlayerCount, v); }
int GameFsmVariables::Round() const { return Read(_round, kRound); }
void GameFsmVariables::SetRound(int v) { Write(_round, kRound, v); }
int GameFsmVariables::EnemyPoints() const { return Read(_enemyPoints, kEnemyPoints); }
void GameFsmVariables::SetEnemyPoints(int v) { Write(_enemyPoints, kEnemyPoints, v); }
// The property and the variable differ in name here: the graphs know this one as "Threat".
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

// The player count comes from the caller, not from the table. The other values go through the
// setters, so graphs see them at once, and a missing variable is skipped with its one error
// instead of stopping the reset.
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

// The Find methods record no default; that happens only while an instance is being constructed.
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
// With the source given by the caller, null is possible, and the result then depends on the type:
// a new variable for int, bool and float, null for string.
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

// Adds to target entry by entry with no rollback: if a JsonError is thrown part way through the
// list, the variables added before it stay, although the result is false.
bool GameFsmVariables::LoadGlobalsFile(const std::string& path, FsmVariables& target) {
  std::optional<std::string> text = ostrel::File::ReadAllText(path);
  if (!text) {
    MOSKDebug::LogError("Unable to read the global graph variables at " + path + ": " + ostrel::File::LastError());
    return false;
  }
  try {
    const ostrel::Json json = ostrel::JsonUtility::Parse(*text);
    // The order of the tests matters: the key is read only once the root is known to be an object
    // that contains it.
    if (!json.is_object() || !json.contains("variables") || !json["variables"].is_array()) {
      MOSKDebug::LogError("The global graph variables at " + path + " have no \"variables\" list");
      return false;
    }
    const ostrel::Json& list = json["variables"];
    for (size_t i = 0; i < list.size(); ++i) {
      // The label gives the entry's place in the list, "variables[2]" for the third. An entry that
      // yields null is skipped without failing the load. When two entries share a name the first
      // wins, since Find already sees it when the second arrives.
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
  // Set before the load, so a failed attempt counts too: later calls return the stored false
  // without reading the file again.
  loaded = true;
  result = LoadGlobalsFile(ostrel::Path::Combine(ostrel::Application::dataPath(), "graphs/GlobalVariables.json"),
                           FsmVariables::GlobalVariables());
  return result;
}

}  // namespace MOSK::VARN
