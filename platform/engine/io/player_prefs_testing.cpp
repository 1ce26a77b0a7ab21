/*
 * Moves the preference store to a temporary file and back; an empty file_ records that the store
 * was never moved.
 */
#include "platform/engine/io/player_prefs_testing.h"

#include "platform/engine/io/player_prefs.h"

namespace ostrel::testing {

TemporaryPlayerPrefs::TemporaryPlayerPrefs() : folder_({}, "varn-prefs-") {
  if (!folder_.ok()) return;
  file_ = folder_.Path("prefs.json");
  PlayerPrefs::SetFile(file_);
}

TemporaryPlayerPrefs::~TemporaryPlayerPrefs() {
  if (!file_.empty()) PlayerPrefs::SetFile("");
}

}  // namespace ostrel::testing
