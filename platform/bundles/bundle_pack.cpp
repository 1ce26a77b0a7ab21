/*
 * Turns a JSON list of bundles and their source files into packed files plus the manifest that
 * describes them. Each entry is checked, its sources are read into memory, the packed bytes are
 * hashed and written, and a manifest record is collected. The manifest is built and written last,
 * after the bundle files. A failure part way therefore returns nullopt and leaves the bundle files
 * already written in the output folder.
 */
#include "platform/bundles/bundle_pack.h"

#include <nlohmann/json.hpp>

#include "platform/bundles/tar_archive.h"
#include "platform/crypto/digest.h"
#include "platform/crypto/hex.h"
#include "platform/engine/io/file.h"

namespace ostrel::bundles {

namespace {
// PackBundleSet ignores the false result and returns nullopt itself; a null error pointer just
// drops the message.
bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}
}  // namespace

// Flattening keeps the whole set in one folder: "a/b/c" gives "a_b_c.bundle", so no subfolders
// have to be created.
std::string PackedFileName(const std::string& bundleName) {
  std::string out;
  for (char c : bundleName) out += (c == '/') ? '_' : c;
  return out + ".bundle";
}

std::optional<Manifest> PackBundleSet(const std::string& listJson, const std::string& sourceFolder,
                                      const std::string& outputFolder, std::string* error) {
  nlohmann::json root;
  try {
    root = nlohmann::json::parse(listJson);
  } catch (const nlohmann::json::exception& e) {
    Fail(error, std::string("the bundle list is not JSON: ") + e.what());
    return std::nullopt;
  }
  // The contains test has to come first, because operator[] on a missing key would insert a null
  // into this non-const object.
  if (!root.is_object() || !root.contains("bundles") || !root["bundles"].is_array()) {
    Fail(error, "the bundle list has no \"bundles\" list");
    return std::nullopt;
  }
  if (!Directory::CreateDirectory(outputFolder)) {
    Fail(error, "cannot create " + outputFolder);
    return std::nullopt;
  }
  std::vector<BundleInfo> infos;
  for (const auto& entry : root["bundles"]) {
    // entry is const, and there operator[] needs an existing key, so each contains test must stay
    // ahead of the lookup it guards.
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() || !entry.contains("assets") ||
        !entry["assets"].is_array()) {
      Fail(error, "a bundle entry needs a \"name\" and an \"assets\" list");
      return std::nullopt;
    }
    BundleInfo info;
    info.name = entry["name"].get<std::string>();
    info.file = PackedFileName(info.name);
    // A missing member means no dependencies; Manifest::Parse is stricter and demands the list.
    if (entry.contains("dependencies")) {
      for (const auto& dep : entry["dependencies"]) {
        if (!dep.is_string()) {
          Fail(error, "bundle " + info.name + ": a dependency is not a text");
          return std::nullopt;
        }
        info.dependencies.push_back(dep.get<std::string>());
      }
    }
    ArchiveEntries files;
    for (const auto& asset : entry["assets"]) {
      if (!asset.is_object() || !asset.contains("name") || !asset["name"].is_string() || !asset.contains("source") ||
          !asset["source"].is_string()) {
        Fail(error, "bundle " + info.name + ": an asset needs a \"name\" and a \"source\"");
        return std::nullopt;
      }
      const std::string name = asset["name"].get<std::string>();
      const std::string source = Path::Combine(sourceFolder, asset["source"].get<std::string>());
      auto bytes = File::ReadAllBytes(source);
      if (!bytes) {
        Fail(error, "bundle " + info.name + ": cannot read " + source);
        return std::nullopt;
      }
      files[name] = std::move(*bytes);
      info.assets.push_back(name);
    }
    std::string why;
    auto packed = PackBundle(files, &why);
    if (!packed) {
      Fail(error, "bundle " + info.name + ": " + why);
      return std::nullopt;
    }
    info.size = static_cast<std::int64_t>(packed->size());
    // Size and hash describe the packed bytes, not the sources, since a loader compares them with
    // the bundle file.
    info.sha256 = crypto::ToHex(crypto::Sha256(crypto::ByteView(*packed)));
    const std::string path = Path::Combine(outputFolder, info.file);
    // Unchanged bundles keep their file (and its time), so builds stay quiet.
    if (File::ReadAllBytes(path) != packed && !File::WriteAllAtomic(path, *packed)) {
      Fail(error, "cannot write " + path + ": " + File::LastError());
      return std::nullopt;
    }
    infos.push_back(std::move(info));
  }
  std::string why;
  // FromBundles sees the whole set at once, so bad names, duplicates and unknown or cyclic
  // dependencies surface here, after the bundle files are written.
  auto manifest = Manifest::FromBundles(std::move(infos), &why);
  if (!manifest) {
    Fail(error, "the packed set is not a valid manifest: " + why);
    return std::nullopt;
  }
  const std::string manifestPath = Path::Combine(outputFolder, Manifest::kFileName);
  const std::string text = manifest->ToJson();
  // Always written: the build tracks the manifest as the output of the set.
  if (!File::WriteAllAtomic(manifestPath, text)) {
    Fail(error, "cannot write " + manifestPath + ": " + File::LastError());
    return std::nullopt;
  }
  return manifest;
}

}  // namespace ostrel::bundles
