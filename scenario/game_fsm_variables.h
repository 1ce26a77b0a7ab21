#pragma once
// The game's typed bridge to ten global graph variables. Each is found once by
// its exact name and kept as a handle, so reads and writes go straight to the
// variable the graphs see. The value each had when the first bridge was made
// is kept as its default for the resets.
//
// A variable missing from the global store is logged when the bridge is made;
// its property then reads the recorded default (0, false, "") and drops
// writes, with one error per variable.

#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "platform/graphs/fsm_variables.h"

namespace MOSK::VARN {

class GameFsmVariables {
 public:
  using FsmVariables = ostrel::graphs::FsmVariables;
  using FsmInt = ostrel::graphs::FsmIntVariable;
  using FsmBool = ostrel::graphs::FsmBoolVariable;
  using FsmString = ostrel::graphs::FsmStringVariable;
  using FsmFloat = ostrel::graphs::FsmFloatVariable;

  static constexpr std::string_view kPlayerCount = "PlayerCount";
  static constexpr std::string_view kRound = "Round";
  static constexpr std::string_view kEnemyPoints = "EnemyPoints";
  static constexpr std::string_view kThreat = "Threat";
  static constexpr std::string_view kLore = "Campaign/Lore";
  static constexpr std::string_view kIsTutorial = "IsTutorial";
  static constexpr std::string_view kPartyName = "PartyName";
  static constexpr std::string_view kDarknessMessageOverride = "DarknessMessageOverride";
  static constexpr std::string_view kIsDarkness = "IsDarkness";
  static constexpr std::string_view kCorruptionPresence = "CorruptionPresence";

  GameFsmVariables();

  int PlayerCount() const;
  void SetPlayerCount(int value);
  int Round() const;
  void SetRound(int value);
  int EnemyPoints() const;
  void SetEnemyPoints(int value);
  int AdventureThreat() const;
  void SetAdventureThreat(int value);
  int Lore() const;
  void SetLore(int value);
  bool IsTutorial() const;
  void SetIsTutorial(bool value);
  std::string PartyName() const;
  void SetPartyName(std::string value);
  std::string DarknessMessageOverrideKey() const;
  void SetDarknessMessageOverrideKey(std::string value);
  bool IsDarkness() const;
  void SetIsDarkness(bool value);
  bool CorruptionPresence() const;
  void SetCorruptionPresence(bool value);

  // PlayerCount = playerCount; EnemyPoints, Round, AdventureThreat, IsDarkness
  // and the darkness message override back to their defaults.
  void ResetGameSceneVariables(int playerCount);
  // The above, then IsTutorial, PartyName and Lore. CorruptionPresence is kept.
  void ResetAll(int playerCount);

  static int GetDefaultFsmIntValue(std::string_view name);
  static bool GetDefaultFsmBoolValue(std::string_view name);
  // Empty (the null of the tables) when absent.
  static std::string GetDefaultFsmStringValue(std::string_view name);
  static float GetDefaultFsmFloatValue(std::string_view name);

  // Lookups in the global store, or in the given one. A missing source logs
  // "Global Variables source is null." and gives a free-standing variable
  // (int, bool, float) or null (string); a missing name logs and gives null.
  static std::shared_ptr<FsmInt> FindFsmInt(std::string_view name);
  static std::shared_ptr<FsmBool> FindFsmBool(std::string_view name);
  static std::shared_ptr<FsmString> FindFsmString(std::string_view name);
  static std::shared_ptr<FsmFloat> FindFsmFloat(std::string_view name);
  static std::shared_ptr<FsmInt> FindFsmInt(const FsmVariables* source, std::string_view name);
  static std::shared_ptr<FsmBool> FindFsmBool(const FsmVariables* source, std::string_view name);
  static std::shared_ptr<FsmString> FindFsmString(const FsmVariables* source, std::string_view name);
  static std::shared_ptr<FsmFloat> FindFsmFloat(const FsmVariables* source, std::string_view name);

  // Adds the authored global variables of data/graphs/GlobalVariables.json to
  // the global store (those already there keep their values). Once per run;
  // false, with the error logged, when the file is missing or malformed.
  static bool LoadAuthoredGlobals();
  static bool LoadGlobalsFile(const std::string& path, FsmVariables& target);

 private:
  template <class T>
  T Read(const std::shared_ptr<ostrel::graphs::FsmVariable<T>>& handle, std::string_view name) const;
  template <class T>
  void Write(const std::shared_ptr<ostrel::graphs::FsmVariable<T>>& handle, std::string_view name, T value) const;
  void ReportUnbridged(std::string_view name) const;

  std::shared_ptr<FsmInt> _playerCount;
  std::shared_ptr<FsmInt> _round;
  std::shared_ptr<FsmInt> _enemyPoints;
  std::shared_ptr<FsmInt> _adventureThreat;
  std::shared_ptr<FsmInt> _lore;
  std::shared_ptr<FsmBool> _isTutorial;
  std::shared_ptr<FsmString> _partyName;
  std::shared_ptr<FsmString> _darknessMessageOverride;
  std::shared_ptr<FsmBool> _isDarkness;
  std::shared_ptr<FsmBool> _corruptionPresence;
  // The unbridged names already reported.
  mutable std::set<std::string, std::less<>> reported_;
};

}  // namespace MOSK::VARN
