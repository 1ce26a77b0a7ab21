// graph-check <folder>: loads every graph file and object template under the
// folder, runs every action's authoring check and the structural rules, and
// prints one line per problem. Exit code 0: no problem; 1: problems; 2: bad use.
// A folder with content/ has its content database and English string tables
// loaded first, so that checks of models and localization keys can judge.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "content/content_loader.h"
#include "content/user_collection.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/widgets/localization.h"
#include "platform/graphs/graph_validator.h"

namespace {

// The folder's content and English tables; nothing for a folder without content/.
std::shared_ptr<MOSK::VARN::ContentSet> LoadContent(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder / "content", ec)) return nullptr;
  ostrel::Application::SetDataPath(folder.string());
  std::shared_ptr<MOSK::VARN::ContentSet> set = MOSK::VARN::ContentSet::Load("content");
  if (set) {
    set->MakeCurrent();
    if (set->database() != nullptr) {
      MOSK::VARN::UserCollectionManager::Initialize(set->database());
      MOSK::VARN::UserCollectionManager::LoadUserCollection();
    }
  }
  std::vector<fs::path> tables;
  if (fs::is_directory(folder / "localization", ec))
    for (fs::recursive_directory_iterator it(folder / "localization", ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file(ec) && it->path().filename().string().ends_with("_en.csv")) tables.push_back(it->path());
  std::sort(tables.begin(), tables.end());
  bool first = true;
  for (const fs::path& path : tables) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    ostrel::ui::Localization::LoadCSV(text.str(), !first, false);
    first = false;
  }
  return set;
}

}  // namespace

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
  const auto content = LoadContent(argv[1]);
  const auto problems = ostrel::graphs::GraphValidator().CheckFolder(argv[1]);
  for (const auto& problem : problems) std::cout << problem.Line() << '\n';
  std::cerr << "graph-check: " << problems.size() << (problems.size() == 1 ? " problem" : " problems") << '\n';
  return problems.empty() ? 0 : 1;
}
