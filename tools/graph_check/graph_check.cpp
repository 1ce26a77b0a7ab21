// graph-check <folder>: loads every graph file and object template under the
// folder, runs every action's authoring check and the structural rules, and
// prints one line per problem. Exit code 0: no problem; 1: problems; 2: bad use.

#include <filesystem>
#include <iostream>

#include "platform/engine/core/debug.h"
#include "platform/graphs/graph_validator.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: graph-check <folder>\n";
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(argv[1], ec)) {
    std::cerr << "graph-check: " << argv[1] << " is not a folder\n";
    return 2;
  }
  // Every problem is reported as a line below; the engine log would repeat them.
  ostrel::Debug::SetConsoleOutput(false);
  const auto problems = ostrel::graphs::GraphValidator().CheckFolder(argv[1]);
  for (const auto& problem : problems) std::cout << problem.Line() << '\n';
  std::cerr << "graph-check: " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << '\n';
  return problems.empty() ? 0 : 1;
}
