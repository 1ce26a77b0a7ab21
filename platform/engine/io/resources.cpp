/*
 * Finds files under the data folder, turns them into typed assets through registered loaders, and
 * caches the results by type and resolved path. A load copies the type's loader, normalizes the
 * path, resolves it to a file (exact spelling first, then ignoring ASCII case) and reads it only
 * on a cache miss. Loaders, cache and queued work live in one Registry guarded by one mutex, and
 * helpers that take a Registry expect that mutex to be held. Deferred work, such as completing
 * asynchronous operations, is queued and run by a single EarlyUpdate hook.
 */
#include "platform/engine/io/resources.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/text/utf.h"

namespace ostrel {

namespace fs = std::filesystem;

// ---------------------------------------------------------------------------
// Assets.

std::string TextAsset::DecodeText(const std::vector<uint8_t>& b) {
  const size_t n = b.size();
  // Skips the two mark bytes and joins pairs. FF FE 41 00 with bigEndian false gives 0x41 | (0x00
  // << 8), the letter A. With one more byte, n is 5, the loop still takes one pair, and the odd
  // byte becomes a single U+FFFD.
  auto utf16 = [&](bool bigEndian) {
    std::u16string units;
    units.reserve((n - 2) / 2);
    for (size_t i = 2; i + 1 < n; i += 2)
      units.push_back(static_cast<char16_t>(bigEndian ? (b[i] << 8) | b[i + 1] : b[i] | (b[i + 1] << 8)));
    if ((n - 2) % 2 != 0) units.push_back(u'\uFFFD');  // a dangling byte
    return Utf16ToUtf8(units);
  };
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return utf16(false);
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return utf16(true);
  std::string_view text(reinterpret_cast<const char*>(b.data()), n);
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  if (IsValidUtf8(text)) return std::string(text);
  // The round trip through UTF-16 is what replaces malformed bytes. Valid text has already
  // returned unchanged above.
  return Utf16ToUtf8(Utf8ToUtf16(text));
}

// Decodes from the member bytes_, since the parameter has been moved from by then. This relies on
// bytes_ being declared before text_, as members are initialized in declaration order.
TextAsset::TextAsset(std::string name, std::vector<uint8_t> bytes)
    : Object(std::move(name)), bytes_(std::move(bytes)), text_(DecodeText(bytes_)) {}

// For subclasses that have decoded the text already, so that it is not decoded twice.
TextAsset::TextAsset(std::string name, std::vector<uint8_t> bytes, std::string text)
    : Object(std::move(name)), bytes_(std::move(bytes)), text_(std::move(text)) {}

JsonAsset::JsonAsset(std::string name, std::vector<uint8_t> bytes, std::string text,
                     nlohmann::ordered_json json)
    : TextAsset(std::move(name), std::move(bytes), std::move(text)), json_(std::move(json)) {}

// ---------------------------------------------------------------------------
// Registry and cache.

namespace {

struct LoaderInfo {
  std::string typeName;
  std::vector<std::string> extensions;
  std::function<std::shared_ptr<Object>(const std::string&, const std::vector<uint8_t>&)> load;
};

using CacheKey = std::pair<std::type_index, std::string>;

struct Registry {
  // Recursive because LoadFile runs loaders with the lock held, and a loader may load or register
  // other assets on the same thread.
  std::recursive_mutex mutex;
  std::unordered_map<std::type_index, LoaderInfo> loaders;
  std::vector<std::type_index> order;  // registration order, for Exists
  std::map<CacheKey, std::shared_ptr<Object>> cache;
  std::vector<std::function<void()>> pending;
  // 0 until QueueForNextFrame has installed its frame hook.
  int hookId = 0;

  void Add(std::type_index type, LoaderInfo info) {
    // A type enters the order once. Registering it again replaces the loader but keeps its
    // position and adds no duplicate.
    if (loaders.find(type) == loaders.end()) order.push_back(type);
    loaders[type] = std::move(info);
  }
};

std::string FileStem(const std::string& fullPath) {
  return Path::GetFileNameWithoutExtension(fullPath);
}

void RegisterBuiltIns(Registry& r) {
  // The final "" also lets a path carrying its full file name match: "a.json" finds nothing as
  // "a.json.txt" and so on, then matches as "a.json" + "".
  r.Add(typeid(TextAsset),
        {TypeName<TextAsset>(),
         {".txt", ".json", ".csv", ".xml", ".xlf", ".bytes", ".html", ".htm", ".yaml", ".fnt", ""},
         [](const std::string& fullPath, const std::vector<uint8_t>& bytes) {
           return std::make_shared<TextAsset>(FileStem(fullPath), bytes);
         }});
  // Shares ".json" with TextAsset. The cache key includes the type, so one file can be cached as
  // two separate objects.
  r.Add(typeid(JsonAsset),
        {TypeName<JsonAsset>(),
         {".json"},
         [](const std::string& fullPath,
            const std::vector<uint8_t>& bytes) -> std::shared_ptr<Object> {
           // Decoded before parsing so the parser sees UTF-8 without a mark, then handed on as the
           // asset's text.
           std::string text = TextAsset::DecodeText(bytes);
           try {
             auto json = nlohmann::ordered_json::parse(text);
             return std::make_shared<JsonAsset>(FileStem(fullPath), bytes, std::move(text),
                                                std::move(json));
           } catch (const nlohmann::json::exception& e) {
             Debug::LogError("Resources: cannot parse JSON \"" + fullPath + "\": " + e.what());
             return nullptr;
           }
         }});
}

// Built on first use with the built-in loaders already in place, so no caller sees it without
// them. It is never deleted and therefore stays usable while other static objects are destroyed at
// exit.
Registry& registry() {
  static Registry* r = [] {
    auto* created = new Registry();
    RegisterBuiltIns(*created);
    return created;
  }();
  return *r;
}

// Paths in messages: NUL bytes shown as "\0".
std::string Printable(std::string_view path) { return Replace(path, std::string_view("\0", 1), "\\0"); }

// "a//b/./c" -> "a/b/c". std::nullopt for a path that could leave the data
// folder. An empty result is the folder itself.
std::optional<std::string> Normalize(std::string_view path) {
  if (path.find('\0') != std::string_view::npos) return std::nullopt;
  // Must be tested before splitting, which drops empty parts and would turn "/a" into the
  // acceptable "a".
  if (!path.empty() && path[0] == '/') return std::nullopt;
  std::string out;
  for (const std::string& part : Split(path, '/', true)) {
    if (part == ".") continue;
    // Refuses any "..", even in "a/../b", which would stay inside the folder.
    if (part == "..") return std::nullopt;
    if (!out.empty()) out.push_back('/');
    out.append(part);
  }
  return out;
}

// Directory iteration has no defined order, so sorting makes the case-insensitive searches pick
// the same entry each time. A missing or unreadable folder gives an empty list instead of an
// exception.
std::vector<fs::directory_entry> SortedEntries(const fs::path& dir) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(*it);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  return entries;
}

// The error_code overload makes a missing or inaccessible path count as false rather than throw.
bool IsFile(const fs::path& p) {
  std::error_code ec;
  return fs::is_regular_file(p, ec);
}

bool IsDirectory(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(p, ec);
}

// The folder for the parts, each matched exactly or else without ASCII case.
std::optional<fs::path> ResolveFolder(const fs::path& root, const std::vector<std::string>& parts) {
  fs::path dir = root;
  // Each part is settled before the next, without going back to try another folder. No parts at
  // all gives the root.
  for (const std::string& part : parts) {
    if (IsDirectory(dir / part)) {
      dir /= part;
      continue;
    }
    bool found = false;
    // With both "DATA" and "Data" present and "data" asked for, "DATA" wins because upper case
    // sorts first.
    for (const auto& entry : SortedEntries(dir)) {
      if (IsDirectory(entry.path()) && EqualsAsciiIgnoreCase(entry.path().filename().string(), part)) {
        dir = entry.path();
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return dir;
}

std::optional<fs::path> ResolveFile(const std::string& rel,
                                    const std::vector<std::string>& extensions) {
  const fs::path root(Application::dataPath());
  // Tries exact spelling with every extension before any case-insensitive match, so for {".txt",
  // ".json"} and "hero" an exact "hero.json" beats "Hero.txt". This also avoids listing folders in
  // the usual case.
  for (const auto& ext : extensions) {
    fs::path p = root / (rel + ext);
    if (IsFile(p)) return p;
  }
  std::vector<std::string> parts = Split(rel, '/');
  // Needs at least one part, which callers ensure by refusing an empty path beforehand.
  const std::string base = parts.back();
  parts.pop_back();
  const auto dir = ResolveFolder(root, parts);
  if (!dir) return std::nullopt;
  const auto entries = SortedEntries(*dir);
  // Extensions are the outer loop so that their priority outranks file order: for "a", "a.TXT" is
  // chosen over "A.json" when ".txt" is listed first.
  for (const auto& ext : extensions) {
    for (const auto& entry : entries) {
      if (EqualsAsciiIgnoreCase(entry.path().filename().string(), base + ext) && IsFile(entry.path()))
        return entry.path();
    }
  }
  return std::nullopt;
}

std::shared_ptr<Object> LoadFile(Registry& r, std::type_index type, const LoaderInfo& loader,
                                 const fs::path& file) {
  const std::string fullPath = file.string();
  // Keyed by the resolved path, not the requested one, so different spellings that resolve to the
  // same path share one asset.
  CacheKey key{type, fullPath};
  if (auto it = r.cache.find(key); it != r.cache.end()) return it->second;
  auto bytes = File::ReadAllBytes(fullPath);
  if (!bytes) {
    Debug::LogError("Resources: cannot read \"" + fullPath + "\": " + File::LastError());
    return nullptr;
  }
  std::shared_ptr<Object> asset;
  try {
    asset = loader.load(fullPath, *bytes);
  } catch (const std::exception& e) {
    Debug::LogError("Resources: loading \"" + fullPath + "\" as " + loader.typeName +
                    " failed: " + e.what());
    return nullptr;
  }
  // A failed load is not cached, so the next request reads the file again.
  if (!asset) return nullptr;
  // Loaders may leave the name empty. The file's stem is then used.
  if (asset->name().empty()) asset->SetName(FileStem(fullPath));
  r.cache.emplace(std::move(key), asset);
  return asset;
}

std::string Extension(const std::string& fileName) {
  const size_t dot = fileName.rfind('.');
  // A leading dot does not start an extension: ".json" has none, while "a.tar.gz" has ".gz".
  if (dot == std::string::npos || dot == 0) return {};
  return fileName.substr(dot);
}

bool HasExtension(const std::string& fileName, const std::vector<std::string>& extensions) {
  const std::string ext = Extension(fileName);
  for (const auto& e : extensions)
    if (EqualsAsciiIgnoreCase(ext, e)) return true;
  return false;
}

// Lets the callback queued by UnloadUnusedAssets complete the operation.
class UnloadOperation : public AsyncOperation {
 public:
  void Finish() { Complete(); }
};

// A copy of the type's loader (a loader may register another type while it
// runs); logs an error when the type has none. Called with the lock held.
std::optional<LoaderInfo> LoaderFor(Registry& r, const std::type_info& type) {
  auto loader = r.loaders.find(type);
  if (loader == r.loaders.end()) {
    Debug::LogError("Resources: no loader for type " + TypeNameOf(type));
    return std::nullopt;
  }
  return loader->second;
}

}  // namespace

// Assets cached by a replaced loader stay in the cache. The new one applies to files loaded
// afterwards.
void Resources::RegisterErased(std::type_index type, std::string typeName,
                               std::vector<std::string> extensions, ErasedLoader loader) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.Add(type, {std::move(typeName), std::move(extensions), std::move(loader)});
}

// Holds the lock only while copying the loader, then runs it unlocked, unlike LoadErased, which
// keeps the lock through the whole load.
std::shared_ptr<Object> Resources::DecodeErased(const std::type_info& type, const std::string& fileName,
                                                const std::vector<uint8_t>& bytes) {
  std::optional<LoaderInfo> info;
  {
    auto& r = registry();
    std::lock_guard lock(r.mutex);
    info = LoaderFor(r, type);
  }
  if (!info) return nullptr;
  try {
    return info->load(fileName, bytes);
  } catch (const std::exception& e) {
    Debug::LogError("Resources: cannot read \"" + Printable(fileName) + "\" as " + info->typeName + ": " + e.what());
    return nullptr;
  }
}

std::shared_ptr<Object> Resources::LoadErased(const std::type_info& type, std::string_view path,
                                              bool warnMissing) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // A copy, so the function being run survives even if the loader replaces its own type's
  // registration.
  const std::optional<LoaderInfo> info = LoaderFor(r, type);
  if (!info) return nullptr;
  const auto rel = Normalize(path);
  // An empty path names the data folder itself, which is no file. LoadAllErased accepts it as the
  // whole tree.
  if (!rel || rel->empty()) {
    Debug::LogError("Resources: invalid resource path \"" + Printable(path) +
                    "\" (a path inside the data folder is required)");
    return nullptr;
  }
  const auto file = ResolveFile(*rel, info->extensions);
  if (!file) {
    if (warnMissing) Debug::LogWarning("Resources: no " + info->typeName + " at \"" + *rel + "\"");
    return nullptr;
  }
  return LoadFile(r, type, *info, *file);
}

std::vector<std::shared_ptr<Object>> Resources::LoadAllErased(const std::type_info& type,
                                                              std::string_view folder) {
  std::vector<std::shared_ptr<Object>> out;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const std::optional<LoaderInfo> loader = LoaderFor(r, type);
  if (!loader) return out;
  const auto rel = Normalize(folder);
  if (!rel) {
    Debug::LogError("Resources: invalid resource folder \"" + Printable(folder) + "\"");
    return out;
  }
  const fs::path root(Application::dataPath());
  const auto dir = rel->empty() ? std::optional<fs::path>(root) : ResolveFolder(root, Split(*rel, '/'));
  // A folder that does not exist gives an empty result without a log entry.
  if (!dir) return out;
  const LoaderInfo& info = *loader;

  // All paths are gathered before the first loader runs, so loading does not happen in the middle
  // of the directory walk.
  std::vector<std::pair<std::string, fs::path>> files;  // (relative path, file)
  std::error_code ec;
  for (fs::recursive_directory_iterator it(*dir, fs::directory_options::skip_permission_denied, ec),
       end;
       !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.empty() && name[0] == '.') {
      // Hidden files and folders (editor and version-control data).
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (!IsFile(it->path()) || !HasExtension(name, info.extensions)) continue;
    // The generic form uses "/" on every platform, which keeps the sort order the same everywhere.
    files.emplace_back(fs::relative(it->path(), root, ec).generic_string(), it->path());
  }
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [relPath, file] : files) {
    // Goes through the same cache as a single load, so files loaded earlier come back as the same
    // objects.
    if (auto asset = LoadFile(r, type, info, file)) out.push_back(std::move(asset));
  }
  return out;
}

// A null type means the extensions of all loaders. Invalid paths and unknown types answer false
// without logging.
bool Resources::ExistsErased(const std::type_info* type, std::string_view path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto rel = Normalize(path);
  if (!rel || rel->empty()) return false;
  std::vector<std::string> extensions;
  if (type != nullptr) {
    auto loader = r.loaders.find(*type);
    if (loader == r.loaders.end()) return false;
    extensions = loader->second.extensions;
  } else {
    // Merges the lists without repeats, so a file name is not probed twice. With just the built-in
    // loaders this gives TextAsset's 11 extensions, as JsonAsset's ".json" is already among them.
    for (const auto& t : r.order) {
      for (const auto& ext : r.loaders[t].extensions)
        if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
          extensions.push_back(ext);
    }
  }
  return ResolveFile(*rel, extensions).has_value();
}

bool Resources::Exists(std::string_view path) { return ExistsErased(nullptr, path); }

// Uses the same resolution as a load, but an invalid path or unknown type gives nullopt silently.
std::optional<std::string> Resources::FilePathErased(const std::type_info& type, std::string_view path) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  const auto rel = Normalize(path);
  if (!rel || rel->empty()) return std::nullopt;
  auto loader = r.loaders.find(type);
  if (loader == r.loaders.end()) return std::nullopt;
  const auto file = ResolveFile(*rel, loader->second.extensions);
  if (!file) return std::nullopt;
  return file->string();
}

void Resources::UnloadAsset(const Object* asset) {
  if (asset == nullptr) return;
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  // The key cannot be derived from the asset, so the whole cache is scanned by address. The scan
  // continues after a hit because a loader may have returned one object for several files.
  for (auto it = r.cache.begin(); it != r.cache.end();) {
    if (it->second.get() == asset) it = r.cache.erase(it);
    else ++it;
  }
}

AsyncOperationPtr Resources::UnloadUnusedAssets() {
  auto& r = registry();
  {
    std::lock_guard lock(r.mutex);
    // Repeat: an asset released here may have held the last other reference
    // to another cached asset.
    bool changed = true;
    // If A holds the last outside reference to B and B comes first in the map, pass one keeps B
    // (count 2) and drops A, pass two drops B, and pass three finds nothing and ends the loop.
    while (changed) {
      changed = false;
      for (auto it = r.cache.begin(); it != r.cache.end();) {
        // A count of 1 means the cache holds the sole reference.
        if (it->second.use_count() == 1) {
          it = r.cache.erase(it);
          changed = true;
        } else {
          ++it;
        }
      }
    }
  }
  auto op = std::make_shared<UnloadOperation>();
  // The entries are already gone at this point. Just the completion waits for the frame, which
  // gives the caller time to attach to the returned operation.
  QueueForNextFrame([op]() { op->Finish(); });
  return op;
}

size_t Resources::cachedCount() {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  return r.cache.size();
}

void Resources::QueueForNextFrame(std::function<void()> work) {
  auto& r = registry();
  std::lock_guard lock(r.mutex);
  r.pending.push_back(std::move(work));
  // One hook serves all queued work and stays installed, so it is added on the first call alone.
  if (r.hookId == 0) {
    r.hookId = FrameHooks::Add(FramePhase::EarlyUpdate, [] {
      auto& reg = registry();
      std::vector<std::function<void()>> due;
      {
        std::lock_guard inner(reg.mutex);
        // Takes the whole list under the lock and runs it after release, so the callbacks do not
        // execute with the mutex held by this hook.
        due.swap(reg.pending);
      }
      // Work queued while these run waits for the next frame.
      for (auto& fn : due) {
        // Caught per item, so one failing callback does not keep the rest of the batch from
        // running.
        try {
          fn();
        } catch (const std::exception& e) {
          Debug::LogException(e);
        }
      }
    });
  }
}

}  // namespace ostrel
