/*
 * Holds the contents of a tar archive in memory and hands them out by name, as raw bytes or as
 * decoded objects. Loading from a file ends in LoadFromMemory, and a failure gives null with a
 * message. Contains, GetBytes and GetErased look names up through FindName, so they accept the
 * same spellings, and decoded objects stay cached until Unload.
 */
#include "platform/bundles/asset_bundle.h"

#include "platform/engine/io/file.h"
#include "platform/engine/text/utf.h"

namespace ostrel::bundles {

namespace {
// Bundles are read whole; a bound before the allocation.
constexpr std::uint64_t kMaxBundleFileBytes = 512ull << 20;
}  // namespace

AssetBundle::AssetBundle(std::string name, ArchiveEntries entries)
    : name_(std::move(name)), entries_(std::move(entries)) {}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromFile(std::string name, const std::string& path, std::string* error) {
  const auto size = File::Size(path);
  if (!size) {
    if (error) *error = "bundle " + name + ": no file at " + path;
    return nullptr;
  }
  if (*size > kMaxBundleFileBytes) {
    if (error) *error = "bundle " + name + ": the file is too large";
    return nullptr;
  }
  const auto bytes = File::ReadAllBytes(path);
  if (!bytes) {
    if (error) *error = "bundle " + name + ": cannot read " + path + ": " + File::LastError();
    return nullptr;
  }
  return LoadFromMemory(std::move(name), *bytes, error);
}

std::shared_ptr<AssetBundle> AssetBundle::LoadFromMemory(std::string name, const std::vector<std::uint8_t>& bytes,
                                                         std::string* error) {
  std::string why;
  auto entries = ReadTar(bytes, &why);
  if (!entries) {
    if (error) *error = "bundle " + name + ": " + why;
    return nullptr;
  }
  return std::make_shared<AssetBundle>(std::move(name), std::move(*entries));
}

const std::string* AssetBundle::FindName(std::string_view assetName) const {
  if (!loaded_) return nullptr;
  auto it = entries_.find(std::string(assetName));
  // An exact match wins over one that differs in case. The result is the stored spelling and
  // points into entries_, so it is valid only until Unload.
  if (it != entries_.end()) return &it->first;
  for (const auto& [name, data] : entries_) {
    if (EqualsAsciiIgnoreCase(name, assetName)) return &name;
  }
  return nullptr;
}

bool AssetBundle::Contains(std::string_view assetName) const { return FindName(assetName) != nullptr; }

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  if (!loaded_) return names;
  for (const auto& [name, data] : entries_) names.push_back(name);
  return names;
}

const std::vector<std::uint8_t>* AssetBundle::GetBytes(std::string_view assetName) const {
  const std::string* name = FindName(assetName);
  return name ? &entries_.at(*name) : nullptr;
}

std::shared_ptr<Object> AssetBundle::GetErased(std::type_index type, std::string_view assetName, Decoder decode) {
  const std::string* name = FindName(assetName);
  if (!name) return nullptr;
  // The key uses the stored name, so requests that differ in case share one object, while each
  // type gets its own.
  auto key = std::make_pair(type, *name);
  auto it = assets_.find(key);
  if (it != assets_.end()) return it->second;
  auto asset = decode(*name, entries_.at(*name));
  // A failed decode is not remembered, so the next request tries again.
  if (asset) assets_.emplace(std::move(key), asset);
  return asset;
}

void AssetBundle::Unload() {
  // From here on lookups find nothing. Pointers from GetBytes dangle after the clear, but objects
  // still held by callers live on.
  loaded_ = false;
  entries_.clear();
  assets_.clear();
}

}  // namespace ostrel::bundles
