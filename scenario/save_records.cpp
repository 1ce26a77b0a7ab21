/*
 * Converts a SerializedGame to and from the text of a slot file and checks the values of a record
 * that was read. ReadSavedGame deals with syntax and JSON types; CheckSavedGameValues then deals
 * with values that have the right type but no meaning, repairing some in place and refusing the
 * record for an unknown hero. Repairs are logged, while the reason for a refusal is handed back
 * through `error`. The adventure's lookups by id share one linear search.
 */
#include "scenario/save_records.h"

#include <algorithm>

#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "platform/crypto/random_bytes.h"
#include "platform/engine/text/date_time.h"
#include "platform/engine/io/json_utility.h"

namespace MOSK::VARN {

namespace {
// Returns a pointer into the list itself, so edits reach the record. It becomes invalid once the
// list grows or is replaced. With repeated ids the earliest record wins.
template <class R>
R* FirstWithId(std::vector<R>& records, int id) {
  for (R& r : records)
    if (r.Id == id) return &r;
  return nullptr;
}
}  // namespace

SerializedSection* SerializedAdventure::GetSerializedSection(int sectionId) { return FirstWithId(Sections, sectionId); }
SerializedTile* SerializedAdventure::GetSerializedTile(int id) { return FirstWithId(Tiles, id); }
SerializedEncounter* SerializedAdventure::GetSerializedEncounter(int id) { return FirstWithId(Encounters, id); }
SerializedTerrain* SerializedAdventure::GetSerializedTerrain(int id) { return FirstWithId(Terrain, id); }
SerializedToken* SerializedAdventure::GetSerializedToken(int id) { return FirstWithId(NormalTokens, id); }

std::string NewSlotGuid() { return ostrel::crypto::NewGuidHex(); }

int64_t LocalNowTicks() { return ostrel::DateTime::Now().Ticks(); }

int SerializedGame::GetAmountOfTimeAdventureIsLogged(int AdvId) const {
  const auto completed = std::count(CompletedAdventureIds.begin(), CompletedAdventureIds.end(), AdvId);
  // With 7 completed twice and also current the result is 2 + 1 = 3.
  return static_cast<int>(completed) + (CurrentAdventureId == AdvId ? 1 : 0);
}

std::optional<SerializedGame> ReadSavedGame(std::string_view text, std::string* error) {
  SerializedGame game;
  try {
    const ostrel::Json json = ostrel::JsonUtility::Parse(text);
    // Text such as [1, 2] parses without error but has no fields to read.
    if (!json.is_object()) {
      if (error != nullptr) *error = "the save is not a JSON object";
      return std::nullopt;
    }
    // Overwrites just the keys that are present. If a wrong type throws halfway, the partly filled
    // record is local and is dropped.
    ostrel::JsonUtility::FromJsonValueOverwrite(json, game);
  } catch (const ostrel::JsonError& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
  return game;
}

// Needs lo <= hi. For example, 12000 within 0..9999 is logged and becomes 9999.
int ClampSavedValue(int value, int lo, int hi, const std::string& what) {
  if (value >= lo && value <= hi) return value;
  const int clamped = value < lo ? lo : hi;
  MOSK::Common::MOSKDebug::LogError("Saved " + what + " " + std::to_string(value) + " is out of range " +
                                    std::to_string(lo) + ".." + std::to_string(hi) + "; " + std::to_string(clamped) +
                                    " is used");
  return clamped;
}

// Call it on a record that may be thrown away: after false, the difficulty may have been changed
// and the heroes before the unknown one have been moved out of HeroInfo.
bool CheckSavedGameValues(SerializedGame& game, const std::string& file, std::string* error) {
  using MOSK::Common::MOSKDebug;
  // A range test suffices because the difficulties are numbered without gaps from Normal to
  // Adventure; a new last value must be entered here too.
  if (game.CampaignDifficulty < static_cast<int>(GameDifficulty::Normal) ||
      game.CampaignDifficulty > static_cast<int>(GameDifficulty::Adventure)) {
    MOSKDebug::LogError(file + ": CampaignDifficulty " + std::to_string(game.CampaignDifficulty) +
                        " is not a difficulty; Normal is used");
    game.CampaignDifficulty = static_cast<int>(GameDifficulty::Normal);
  }
  std::vector<SerializedHero> heroes;
  heroes.reserve(game.HeroInfo.size());
  for (size_t i = 0; i < game.HeroInfo.size(); ++i) {
    SerializedHero& hero = game.HeroInfo[i];
    // Uses the position in the file, not in the filtered list, so the message leads to the right
    // entry.
    const std::string field = "HeroInfo[" + std::to_string(i) + "]";
    if (UserCollectionManager::GetHero(hero.Id, false) == nullptr) {
      if (error != nullptr) *error = field + ".Id " + std::to_string(hero.Id) + " is no hero of the catalogue";
      MOSKDebug::LogError(file + ": " + field + ".Id " + std::to_string(hero.Id) +
                          " is no hero of the catalogue; the save is refused");
      return false;
    }
    bool repeated = false;
    // Ids 5, 6, 5 leave 5 and 6. The repeat is dropped before its status is looked at.
    for (const SerializedHero& kept : heroes) repeated = repeated || kept.Id == hero.Id;
    if (repeated) {
      MOSKDebug::LogError(file + ": " + field + " repeats hero " + std::to_string(hero.Id) + "; the first is kept");
      continue;
    }
    if (hero.Status != static_cast<int>(HeroStatus::Normal) && hero.Status != static_cast<int>(HeroStatus::Defeated)) {
      MOSKDebug::LogError(file + ": " + field + ".Status " + std::to_string(hero.Status) +
                          " is not a hero status; Normal is used");
      hero.Status = static_cast<int>(HeroStatus::Normal);
    }
    heroes.push_back(std::move(hero));
  }
  game.HeroInfo = std::move(heroes);
  return true;
}

std::string WriteSavedGame(const SerializedGame& game) { return ostrel::JsonUtility::ToJson(game, true); }

}  // namespace MOSK::VARN
