#pragma once
// The capture of the running adventure into its kept save record and the
// restore of an adventure from a saved game. The session's serializer runs
// them while a game controller lives.
//
// The record's lists of sections, tiles and map encounters are found by id,
// so a record once made stays: sections keep their first capture, tiles keep
// their place and refresh only visibility and exploration, encounters and
// battleboard nodes are refreshed at every capture. Within one capture a
// second section, tile, space or node with an id already captured is logged
// and left out; a file's later records of an id are logged, not restored,
// and dropped from the kept record at its next capture.
//
// A non-generated group saves its maxima without bonuses, because the
// restore adds the saved bonuses again on top of them.
//
// Records come from files: counts, array lengths and enumeration values are
// checked before use; what does not fit is logged and left out or clamped.

#include "scenario/save_records.h"
#include "scenario/scene_capture.h"

namespace MOSK::VARN {

class EnemyLogic;

// Captures GameController's current adventure into `record` (nothing without one).
void CaptureAdventure(SerializedAdventure& record);

// Restores the heads-up display texts and the current adventure from the
// game's record; `scene` loads the record's scene data (may be null).
void RestoreAdventure(const SerializedGame& game, MOSK::Common::SceneSerializer* scene);

// The enemy logic components under the object tagged "SpawnPoints", or the
// object named "SpawnPoints"; empty when neither exists.
std::vector<EnemyLogic*> GetSpawnPointsInScene();

}  // namespace MOSK::VARN
