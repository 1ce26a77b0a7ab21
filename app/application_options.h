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
  std::optional<std::string> bundlesDir;    // the shipped asset bundles
  std::optional<std::string> bundleServer;  // host and bucket of the asset-bundle server
  bool showHelp = false;
  std::vector<std::string> errors;  // unknown or malformed arguments
};

ApplicationOptions ParseCommandLine(const std::vector<std::string>& args);

std::string UsageText();

}  // namespace varn
