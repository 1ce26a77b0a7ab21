/*
 * Reads, checks, writes and queries the bundle manifest. Parse turns JSON into BundleInfo records
 * and checks member types, then hands them to FromBundles, where Validate checks the values and
 * the relations between bundles. Records built in code enter through FromBundles directly. A
 * filled Manifest therefore has unique names, known dependencies and no cycles, and
 * WithDependencies relies on that. A default-constructed Manifest is simply empty.
 */
#include "platform/bundles/manifest.h"

#include <functional>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

namespace ostrel::bundles {

namespace {

using Json = nlohmann::ordered_json;

bool Fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Gives paths such as "bundles[0].size" for error messages; the index counts from 0 in list order.
std::string Where(size_t index, std::string_view member) {
  return "bundles[" + std::to_string(index) + "]." + std::string(member);
}

// Appends as it goes, so on failure out may hold the items before the bad one; Parse then drops
// the whole record.
bool ReadStringList(const Json& entry, size_t index, const char* member, std::vector<std::string>& out,
                    std::string* error) {
  auto it = entry.find(member);
  if (it == entry.end()) return Fail(error, "missing member " + Where(index, member));
  if (!it->is_array()) return Fail(error, Where(index, member) + " is not a list");
  for (size_t i = 0; i < it->size(); ++i) {
    const Json& item = (*it)[i];
    if (!item.is_string())
      return Fail(error, Where(index, member) + "[" + std::to_string(i) + "] is not a text");
    out.push_back(item.get<std::string>());
  }
  return true;
}

bool ReadString(const Json& entry, size_t index, const char* member, std::string& out, std::string* error) {
  auto it = entry.find(member);
  if (it == entry.end()) return Fail(error, "missing member " + Where(index, member));
  if (!it->is_string()) return Fail(error, Where(index, member) + " is not a text");
  out = it->get<std::string>();
  return true;
}

// Works in three passes because a bundle may depend on one listed later: names are collected
// first, then dependencies are looked up, then cycles are searched. The first problem found ends
// the check.
bool Validate(const std::vector<BundleInfo>& bundles, std::string* error) {
  std::map<std::string, size_t, std::less<>> byName;
  for (size_t i = 0; i < bundles.size(); ++i) {
    const BundleInfo& b = bundles[i];
    if (!IsValidBundleName(b.name)) return Fail(error, Where(i, "name") + " \"" + b.name + "\" is not a bundle name");
    if (!IsPlainFileName(b.file)) return Fail(error, Where(i, "file") + " \"" + b.file + "\" is not a plain file name");
    if (b.size < 0) return Fail(error, Where(i, "size") + " is negative");
    if (!IsSha256Hex(b.sha256)) return Fail(error, Where(i, "sha256") + " is not 64 lower-case hex digits");
    for (const std::string& asset : b.assets) {
      if (asset.empty() || asset.size() > 1024) return Fail(error, Where(i, "assets") + " holds an empty or overlong name");
    }
    // emplace does not overwrite, so the later of two bundles with the same name is the one
    // reported.
    if (!byName.emplace(b.name, i).second) return Fail(error, Where(i, "name") + " \"" + b.name + "\" is a duplicate");
  }
  for (size_t i = 0; i < bundles.size(); ++i) {
    for (const std::string& dep : bundles[i].dependencies) {
      if (byName.find(dep) == byName.end())
        return Fail(error, Where(i, "dependencies") + " names the unknown bundle \"" + dep + "\"");
    }
  }
  // Cycles: depth-first with colours.
  std::vector<int> colour(bundles.size(), 0);
  // 0 is unvisited, 1 is on the current path, 2 is finished. With x -> y -> z -> x, the walk marks
  // x, y and z as 1, and z then finds x still at 1, which is a cycle. A bundle shared by two
  // branches is at 2 when the second branch meets it, and passes. The lambda is held in a
  // std::function so that it can call itself.
  std::function<bool(size_t)> visit = [&](size_t i) -> bool {
    colour[i] = 1;
    for (const std::string& dep : bundles[i].dependencies) {
      // The lookup cannot miss, because the pass above has found each dependency in byName.
      size_t j = byName.find(dep)->second;
      if (colour[j] == 1)
        return Fail(error, Where(i, "dependencies") + " of \"" + bundles[i].name + "\" form a cycle through \"" + dep + "\"");
      if (colour[j] == 0 && !visit(j)) return false;
    }
    colour[i] = 2;
    return true;
  };
  // Starts again from each unvisited bundle, since one walk reaches only what its starting bundle
  // depends on.
  for (size_t i = 0; i < bundles.size(); ++i) {
    if (colour[i] == 0 && !visit(i)) return false;
  }
  return true;
}

}  // namespace

bool IsPlainFileName(std::string_view name) {
  if (name.empty() || name.size() > 255 || name == "." || name == "..") return false;
  for (char c : name) {
    // Where char is signed, UTF-8 bytes from 0x80 up are negative and would count as control
    // characters; the cast lets them through.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':') return false;
  }
  return true;
}

bool IsValidBundleName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  size_t start = 0;
  // The test is <= so that a trailing slash is caught: for "a/" start becomes 2, equal to the
  // size, and the empty last part is refused. For "a/b" start ends at 4 and the loop stops.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (!IsPlainFileName(part)) return false;
    start = end + 1;
  }
  return true;
}

bool IsSha256Hex(std::string_view text) {
  if (text.size() != 64) return false;
  for (char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::optional<Manifest> Manifest::FromBundles(std::vector<BundleInfo> bundles, std::string* error) {
  if (!Validate(bundles, error)) return std::nullopt;
  Manifest m;
  m.bundles_ = std::move(bundles);
  return m;
}

std::optional<Manifest> Manifest::Parse(std::string_view text, std::string* error) {
  Json root;
  try {
    root = Json::parse(text);
  } catch (const nlohmann::json::exception& e) {
    Fail(error, std::string("not JSON: ") + e.what());
    return std::nullopt;
  }
  if (!root.is_object()) {
    Fail(error, "the manifest is not a JSON object");
    return std::nullopt;
  }
  auto list = root.find("bundles");
  if (list == root.end()) {
    Fail(error, "missing member bundles");
    return std::nullopt;
  }
  if (!list->is_array()) {
    Fail(error, "bundles is not a list");
    return std::nullopt;
  }
  // A bound on outside input before anything is allocated per entry.
  if (list->size() > 100000) {
    Fail(error, "bundles lists more than 100000 entries");
    return std::nullopt;
  }
  std::vector<BundleInfo> bundles;
  bundles.reserve(list->size());
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& entry = (*list)[i];
    if (!entry.is_object()) {
      Fail(error, "bundles[" + std::to_string(i) + "] is not an object");
      return std::nullopt;
    }
    BundleInfo b;
    if (!ReadString(entry, i, "name", b.name, error) || !ReadString(entry, i, "file", b.file, error))
      return std::nullopt;
    auto size = entry.find("size");
    if (size == entry.end()) {
      Fail(error, "missing member " + Where(i, "size"));
      return std::nullopt;
    }
    // The library stores parsed non-negative whole numbers as unsigned, and is_number_integer is
    // true for them as well. This branch must come first so that values above INT64_MAX are
    // refused before the cast.
    if (size->is_number_unsigned()) {
      const auto value = size->get<std::uint64_t>();
      if (value > static_cast<std::uint64_t>(INT64_MAX)) {
        Fail(error, Where(i, "size") + " is too large");
        return std::nullopt;
      }
      b.size = static_cast<std::int64_t>(value);
    } else if (size->is_number_integer()) {
      // Negative numbers land here: -1 is taken over for now and refused by Validate with a
      // message of its own.
      b.size = size->get<std::int64_t>();
    } else {
      Fail(error, Where(i, "size") + " is not a whole number");
      return std::nullopt;
    }
    if (!ReadString(entry, i, "sha256", b.sha256, error) ||
        !ReadStringList(entry, i, "dependencies", b.dependencies, error) ||
        !ReadStringList(entry, i, "assets", b.assets, error))
      return std::nullopt;
    bundles.push_back(std::move(b));
  }
  return FromBundles(std::move(bundles), error);
}

std::string Manifest::ToJson() const {
  Json list = Json::array();
  for (const BundleInfo& b : bundles_) {
    // ordered_json keeps insertion order, so the members appear in the file in the order assigned
    // here.
    Json entry = Json::object();
    entry["name"] = b.name;
    entry["file"] = b.file;
    entry["size"] = b.size;
    entry["sha256"] = b.sha256;
    entry["dependencies"] = b.dependencies;
    entry["assets"] = b.assets;
    list.push_back(std::move(entry));
  }
  Json root = Json::object();
  root["bundles"] = std::move(list);
  return root.dump(2) + "\n";
}

// Searches in list order. The pointer refers into bundles_, so it is valid only while this
// Manifest lives unchanged.
const BundleInfo* Manifest::Find(std::string_view name) const {
  for (const BundleInfo& b : bundles_) {
    if (b.name == name) return &b;
  }
  return nullptr;
}

// A post-order walk: a bundle is appended after its dependencies. If top needs mid and base, and
// mid needs base, asking for top gives base, mid, top.
std::optional<std::vector<const BundleInfo*>> Manifest::WithDependencies(const std::vector<std::string>& names,
                                                                         std::string* error) const {
  std::vector<const BundleInfo*> out;
  // Pointers can stand for bundles because names are unique and Find returns the same element for
  // the same name.
  std::set<const BundleInfo*> added;
  // The manifest has no cycles (validated), so plain recursion ends.
  std::function<void(const BundleInfo&)> add = [&](const BundleInfo& b) {
    if (added.count(&b)) return;
    // Find cannot return null here, as validation has resolved each dependency name.
    for (const std::string& dep : b.dependencies) add(*Find(dep));
    if (added.insert(&b).second) out.push_back(&b);
  };
  for (const std::string& name : names) {
    const BundleInfo* b = Find(name);
    if (!b) {
      Fail(error, "the bundle \"" + name + "\" is not in the manifest");
      return std::nullopt;
    }
    add(*b);
  }
  return out;
}

}  // namespace ostrel::bundles
