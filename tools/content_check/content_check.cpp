// content-check <data folder>: checks the content database, its resources and
// the English tables of a data folder, and prints one line per problem.
// Exit code 0: no problem; 1: problems; 2: bad use.

#include <filesystem>
#include <iostream>

#include "content/content_check.h"
#include "platform/engine/core/debug.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: content-check <data folder>\n";
    return 2;
  }
  std::error_code ec;
  if (!std::filesystem::is_directory(argv[1], ec)) {
    std::cerr << "content-check: " << argv[1] << " is not a folder\n";
    return 2;
  }
  // Every problem is reported as a line below; the engine log would repeat them.
  ostrel::Debug::SetConsoleOutput(false);
  const auto problems = MOSK::VARN::ContentChecker().CheckFolder(argv[1]);
  for (const auto& problem : problems) std::cout << problem.ToString() << '\n';
  std::cerr << "content-check: " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << '\n';
  return problems.empty() ? 0 : 1;
}
