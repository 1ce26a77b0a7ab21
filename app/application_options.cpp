/*
 * Makes one left-to-right pass over the arguments, fills an ApplicationOptions, and holds the
 * usage text as one literal. A bad argument does not stop the pass: it adds a sentence to the
 * errors list and parsing goes on, so the caller receives the good options and every complaint
 * together. A flag given twice keeps its last valid value.
 */
#include "app/application_options.h"

#include <charconv>

namespace varn {

namespace {
// Accepts zero and up, and leaves out untouched on failure. from_chars skips no leading blanks and
// stops at the first non-digit, so the comparison with the end of the text is what rejects "12x";
// empty and overflowing text come back as an error code.
bool ParseCount(const std::string& text, int& out) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) return false;
  out = value;
  return true;
}
}  // namespace

ApplicationOptions ParseCommandLine(const std::vector<std::string>& args) {
  ApplicationOptions options;
  // args[0] is the program.
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Call once per argument, since the spaced form advances i past the value it takes.
    // "--data=/d" gives "/d", and "--data=" gives an empty string without an error.
    auto value = [&](const char* flag) -> std::optional<std::string> {
      std::string prefix = std::string(flag) + "=";
      if (arg.rfind(prefix, 0) == 0) return arg.substr(prefix.size());
      if (arg == flag) {
        if (i + 1 < args.size()) return args[++i];
        options.errors.push_back(std::string(flag) + " needs a value");
        return std::nullopt;
      }
      return std::nullopt;
    };
    // Only looks, consuming nothing. "--framesX" matches neither form and ends up as an unknown
    // argument.
    auto is = [&](const char* flag) { return arg == flag || arg.rfind(std::string(flag) + "=", 0) == 0; };

    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.showHelp = true;
    } else if (is("--frames")) {
      // An empty result here has already been reported by the lambda, so no second error is added.
      if (auto v = value("--frames")) {
        int n = 0;
        if (ParseCount(*v, n))
          options.frames = n;
        else
          options.errors.push_back("--frames takes a whole number of frames, not '" + *v + "'");
      }
    } else if (is("--data")) {
      if (auto v = value("--data")) options.dataDir = *v;
    } else if (is("--home")) {
      if (auto v = value("--home")) options.homeDir = *v;
    } else if (is("--input")) {
      if (auto v = value("--input")) options.inputScript = *v;
    } else if (is("--bundles")) {
      if (auto v = value("--bundles")) options.bundlesDir = *v;
    } else if (is("--bundle-server")) {
      if (auto v = value("--bundle-server")) options.bundleServer = *v;
    } else {
      options.errors.push_back("unknown argument '" + arg + "'");
    }
  }
  return options;
}

std::string UsageText() {
  return "usage: varn [--headless] [--frames N] [--data DIR] [--home DIR] [--input FILE]\n"
         "            [--bundles DIR] [--bundle-server URL]\n"
         "  --headless   run without a window; input comes from a script\n"
         "  --frames N   quit after N frames\n"
         "  --data DIR   folder of the built-in data (default: data/ beside the program)\n"
         "  --home DIR   folder for saves, preferences and logs (default: $VARN_HOME or\n"
         "               $XDG_DATA_HOME/varn or ~/.local/share/varn); the cache goes\n"
         "               to DIR/cache\n"
         "  --input FILE a JSON script of timed input events for headless runs\n"
         "  --bundles DIR        the shipped asset bundles (default: bundles in the data\n"
         "                       folder, else the build's packed bundles)\n"
         "  --bundle-server URL  https host and bucket of the asset-bundle server\n"
         "                       (default: none; start-up then uses the cached bundles)\n";
}

}  // namespace varn
