#pragma once
// Why the start-up could not bring every asset bundle up to date. The loading
// screen names it (the string tables' "STARTUP_PROBLEM_*" keys, with built-in
// English before the tables are loaded) and so does the log.

#include <string>

namespace MOSK::VARN {

// In rising order of what the player must do about it.
enum class StartupProblem { None = 0, Offline = 1, ServerError = 2, DamagedInstallation = 3, OutOfSpace = 4 };

// The one of the two a message names.
StartupProblem Worse(StartupProblem a, StartupProblem b);
// The cause of a failed fetch: a full disk wins; then a shipped bundle is a
// damaged installation, a connection error means offline, the rest is the
// server's.
StartupProblem ClassifyFetchFailure(bool shipped, bool connectionError, const std::string& error);

// "offline", "server error", "damaged installation", "out of space" ("" for None).
const char* StartupProblemName(StartupProblem problem);
// "STARTUP_PROBLEM_OFFLINE", ... ("" for None).
const char* StartupProblemKey(StartupProblem problem);
// The text of the key in the current language, else the built-in English.
std::string StartupProblemText(StartupProblem problem);

}  // namespace MOSK::VARN
