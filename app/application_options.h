#pragma once
// Command line of the varn program.

#include <optional>
#include <string>
#include <vector>

namespace varn {

struct ApplicationOptions {
  bool headless = false;
  std::optional<int> frames;        // run this many frames, then quit
  std::optional<std::string> dataDir;
  std::optional<std::string> homeDir;
  std::optional<std::string> inputScript;  // headless input, see input_script.h
  bool showHelp = false;
  std::vector<std::string> errors;  // unknown or malformed arguments
};

ApplicationOptions ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace varn
