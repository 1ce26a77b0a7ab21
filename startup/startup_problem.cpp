/*
 * Turns a failed fetch into one of a few causes and each cause into a log name, a localization key
 * and a player's message. The numeric order of the enum decides which of two problems is reported.
 * The message comes from the string tables when they have the key and from the built-in English
 * otherwise.
 */
#include "startup/startup_problem.h"

#include "platform/widgets/localization.h"

namespace MOSK::VARN {

// Compares the enum values, so renumbering them changes which problem wins: Offline (1) against
// OutOfSpace (4) gives OutOfSpace.
StartupProblem Worse(StartupProblem a, StartupProblem b) { return static_cast<int>(a) >= static_cast<int>(b) ? a : b; }

StartupProblem ClassifyFetchFailure(bool shipped, bool connectionError, const std::string& error) {
  // The match is a case-sensitive search within the error text. It comes before the shipped test,
  // so a shipped bundle that fails with "No space left on device" gives OutOfSpace, not
  // DamagedInstallation.
  for (const char* full : {"No space left on device", "Disk quota exceeded", "File too large"})
    if (error.find(full) != std::string::npos) return StartupProblem::OutOfSpace;
  if (shipped) return StartupProblem::DamagedInstallation;
  return connectionError ? StartupProblem::Offline : StartupProblem::ServerError;
}

const char* StartupProblemName(StartupProblem problem) {
  switch (problem) {
    case StartupProblem::None: return "";
    case StartupProblem::Offline: return "offline";
    case StartupProblem::ServerError: return "server error";
    case StartupProblem::DamagedInstallation: return "damaged installation";
    case StartupProblem::OutOfSpace: return "out of space";
  }
  // Reached only by a value outside the enumerators, such as one made by a cast.
  return "";
}

const char* StartupProblemKey(StartupProblem problem) {
  switch (problem) {
    case StartupProblem::None: return "";
    case StartupProblem::Offline: return "STARTUP_PROBLEM_OFFLINE";
    case StartupProblem::ServerError: return "STARTUP_PROBLEM_SERVER";
    case StartupProblem::DamagedInstallation: return "STARTUP_PROBLEM_DAMAGED";
    case StartupProblem::OutOfSpace: return "STARTUP_PROBLEM_SPACE";
  }
  return "";
}

namespace {
// The loading screen can show before any string table is loaded.
const char* BuiltInEnglish(StartupProblem problem) {
  switch (problem) {
    case StartupProblem::None: return "";
    case StartupProblem::Offline:
      return "No internet connection: new content could not be downloaded. Please connect and try again.";
    case StartupProblem::ServerError:
      return "The content server answered with an error: new content could not be downloaded. Please try again later.";
    case StartupProblem::DamagedInstallation:
      return "The installation is damaged: some of the game's files are unreadable. Please reinstall the game.";
    case StartupProblem::OutOfSpace:
      return "Not enough free space on this device to store the game's content. Please free some space and try "
             "again.";
  }
  return "";
}
}  // namespace

std::string StartupProblemText(StartupProblem problem) {
  const char* key = StartupProblemKey(problem);
  // None has an empty key, so it skips the lookup and ends as the empty built-in text.
  if (*key != '\0' && ostrel::ui::Localization::Exists(key)) return ostrel::ui::Localization::Get(key);
  return BuiltInEnglish(problem);
}

}  // namespace MOSK::VARN
