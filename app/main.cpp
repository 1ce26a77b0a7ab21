/*
 * Turns the command line into a run: help exits with 0, bad options are listed on the error stream
 * and exit with 2, and otherwise RunApplication supplies the exit code.
 */
#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "app/application_options.h"
#include "app/run_application.h"
#include "platform/engine/core/application.h"

namespace {
// Does no more than store an atomic flag, which the frame loop tests before each frame.
void OnSignal(int) { varn::RequestQuitFromSignal(); }
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  varn::ApplicationOptions options = varn::ParseCommandLine(args);
  if (options.showHelp) {
    std::cout << varn::UsageText();
    return 0;
  }
  if (!options.errors.empty()) {
    for (const auto& e : options.errors) std::cerr << "varn: " << e << "\n";
    std::cerr << varn::UsageText();
    return 2;
  }
  ostrel::Application::SetCommandLineArgs(argc, argv);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  return varn::RunApplication(options);
}
