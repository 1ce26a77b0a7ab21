#pragma once
// The checks of a data folder's content, for tools/content-check: every file
// loads as a model, every link resolves (and products list no empty enemy),
// every resource path loads as its kind, ids and tile hash ids are unique per
// kind, upgrades have no cycles, every text key is in the English tables,
// texts number their placeholders from {0} without gaps and use at most five,
// each French table has the keys and placeholders of its English one,
// and "_version" reads "<version>#<number>".

#include <string>
#include <vector>

#include "content/content_loader.h"

namespace MOSK::VARN {

class ContentChecker {
 public:
  // Checks the data folder (it becomes the data path). Problems come in a
  // fixed order: loading, then each asset in file order, then the tables,
  // then the version text.
  std::vector<ContentProblem> CheckFolder(const std::string& dataFolder);
};

}  // namespace MOSK::VARN
