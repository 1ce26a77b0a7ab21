#pragma once
// The bundle manifest ("manifest.json"):
//   {"bundles": [{"name": "localization/main/en", "file": "localization_main_en.bundle",
//                 "size": 1234, "sha256": "<64 hex digits>",
//                 "dependencies": ["localization/languagesupports"],
//                 "assets": ["Localization/Main/Main_en.bytes"]}]}
// Parsing is strict: a missing or mistyped member, a negative size, a hash
// that is not 64 hex digits, a file name that is not a plain name, a
// duplicate bundle name and an unknown or cyclic dependency each fail the
// whole manifest with a message naming the member.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::bundles {

struct BundleInfo {
  std::string name;                       // "localization/main/en"
  std::string file;                       // file name in a bundle folder
  std::int64_t size = 0;                  // bytes
  std::string sha256;                     // 64 lower-case hex digits
  std::vector<std::string> dependencies;  // bundle names
  std::vector<std::string> assets;        // asset names inside the bundle

  bool operator==(const BundleInfo&) const = default;
};

class Manifest {
 public:
  static constexpr const char* kFileName = "manifest.json";

  Manifest() = default;

  // The manifest, or nullopt with the reason in `error` (when given).
  static std::optional<Manifest> Parse(std::string_view json, std::string* error = nullptr);
  // Validates the same way; nullopt with the reason.
  static std::optional<Manifest> FromBundles(std::vector<BundleInfo> bundles, std::string* error = nullptr);

  // Pretty-printed JSON that Parse reads back.
  std::string ToJson() const;

  const std::vector<BundleInfo>& bundles() const { return bundles_; }
  const BundleInfo* Find(std::string_view name) const;

  // The named bundles with everything they depend on, each dependency before
  // its dependents, each bundle once, otherwise in the order asked. Nullopt
  // (with the reason) when a name is not in the manifest.
  std::optional<std::vector<const BundleInfo*>> WithDependencies(const std::vector<std::string>& names,
                                                                 std::string* error = nullptr) const;

 private:
  std::vector<BundleInfo> bundles_;
};

// A bundle or file name from outside input: a plain file name (no folder
// parts, no "..", no control characters), at most 255 bytes.
bool IsPlainFileName(std::string_view name);
// Bundle names are lower-case paths of plain parts: "localization/main/en".
bool IsValidBundleName(std::string_view name);
bool IsSha256Hex(std::string_view text);

}  // namespace ostrel::bundles
