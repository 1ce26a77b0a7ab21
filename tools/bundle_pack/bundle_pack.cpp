// bundle-pack <bundle list> <source folder> <output folder>
// Packs the bundles the list names (see platform/bundles/bundle_pack.h) and
// writes their manifest. Exit code 0 on success, 1 on a packing error, 2 on
// bad usage.

#include <iostream>

#include "platform/bundles/bundle_pack.h"
#include "platform/engine/io/file.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: bundle-pack <bundle list> <source folder> <output folder>\n";
    return 2;
  }
  const auto list = ostrel::File::ReadAllText(argv[1]);
  if (!list) {
    std::cerr << "bundle-pack: cannot read " << argv[1] << "\n";
    return 2;
  }
  std::string error;
  const auto manifest = ostrel::bundles::PackBundleSet(*list, argv[2], argv[3], &error);
  if (!manifest) {
    std::cerr << "bundle-pack: " << error << "\n";
    return 1;
  }
  std::cout << "bundle-pack: " << manifest->bundles().size() << " bundles in " << argv[3] << "\n";
  return 0;
}
