#pragma once
// Points the preference store at "prefs.json" in a fresh temporary folder
// while it lives, so that a test neither reads nor writes the user's file.

#include <string>

#include "platform/engine/io/temp_files.h"

namespace ostrel::testing {

class TemporaryPlayerPrefs {
 public:
  TemporaryPlayerPrefs();
  // Returns the store to its default file before the folder goes.
  ~TemporaryPlayerPrefs();
  TemporaryPlayerPrefs(const TemporaryPlayerPrefs&) = delete;
  TemporaryPlayerPrefs& operator=(const TemporaryPlayerPrefs&) = delete;

  // False when the folder could not be made (the store is left alone).
  bool ok() const { return folder_.ok(); }
  const std::string& file() const { return file_; }
  const std::string& folder() const { return folder_.path(); }

 private:
  ScopedTemporaryFolder folder_;
  std::string file_;
};

}  // namespace ostrel::testing
