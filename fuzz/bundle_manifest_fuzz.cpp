// Bundle manifests (the shipped folder, the bundle server, the remembered preference).
#include "fuzz/fuzz_support.h"
#include "platform/bundles/manifest.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string why;
  auto manifest = ostrel::bundles::Manifest::Parse(varn::fuzz::Text(data, size), &why);
  if (!manifest) return 0;
  // What a pass does with one: write it back, find bundles and their dependencies.
  (void)ostrel::bundles::Manifest::Parse(manifest->ToJson());
  std::vector<std::string> names;
  for (const auto& info : manifest->bundles()) {
    (void)manifest->Find(info.name);
    names.push_back(info.name);
  }
  (void)manifest->WithDependencies(names, &why);
  return 0;
}
