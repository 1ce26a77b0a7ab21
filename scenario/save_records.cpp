#include "scenario/save_records.h"

#include <algorithm>

#include "platform/crypto/random_bytes.h"
#include "platform/engine/text/date_time.h"
#include "platform/engine/io/json_utility.h"

namespace MOSK::VARN {

namespace {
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
  return static_cast<int>(completed) + (CurrentAdventureId == AdvId ? 1 : 0);
}

std::optional<SerializedGame> ReadSavedGame(std::string_view text, std::string* error) {
  SerializedGame game;
  try {
    const ostrel::Json json = ostrel::JsonUtility::Parse(text);
    if (!json.is_object()) {
      if (error != nullptr) *error = "the save is not a JSON object";
      return std::nullopt;
    }
    ostrel::JsonUtility::FromJsonValueOverwrite(json, game);
  } catch (const ostrel::JsonError& e) {
    if (error != nullptr) *error = e.what();
    return std::nullopt;
  }
  return game;
}

std::string WriteSavedGame(const SerializedGame& game) { return ostrel::JsonUtility::ToJson(game, true); }

}  // namespace MOSK::VARN
