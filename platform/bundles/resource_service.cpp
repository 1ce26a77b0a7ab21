/*
 * Opens the bundles a manifest describes, from the cache, the service's folder or the shipped
 * folder, after checking their bytes. LoadBundles queues an operation that a shared frame hook
 * runs in an early-update pass, while LoadBundlesNow runs one at once; both go through Run. Run
 * takes the dependency order from the manifest, reuses bundles that are still open, and locates
 * and verifies the others. The queue and the registry of named services are shared by the whole
 * process.
 */
#include "platform/bundles/resource_service.h"

#include <algorithm>
#include <mutex>

#include "platform/bundles/bundle_cache.h"
#include "platform/bundles/bundle_settings.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/io/file.h"
#include "platform/engine/core/frame_hooks.h"

namespace ostrel::bundles {

namespace {

// A queued load does not keep its service alive, but it does keep the operation until the pass has
// handled it.
struct Pending {
  std::weak_ptr<ResourceService> service;
  std::shared_ptr<BundleLoadOperation> op;
};

// hook stays 0 until the first LoadBundles, so one frame hook serves the loads of all services.
struct Queue {
  std::vector<Pending> pending;
  int hook = 0;
};

Queue& queue() {
  static Queue q;
  return q;
}

// std::less<> allows lookup by string_view without building a string.
std::map<std::string, std::shared_ptr<ResourceService>, std::less<>>& services() {
  static std::map<std::string, std::shared_ptr<ResourceService>, std::less<>> s;
  return s;
}

}  // namespace

ResourceService::ResourceService(std::string folder, Manifest manifest, bool useCache)
    : folder_(std::move(folder)), manifest_(std::move(manifest)), useCache_(useCache) {}

// Reads and validates the manifest only; a missing bundle file shows up when it is loaded.
std::shared_ptr<ResourceService> ResourceService::Create(std::string folder, bool useCache, std::string* error) {
  const std::string path = Path::Combine(folder, BundleSettings::ManifestFileName());
  const auto text = File::ReadAllText(path);
  if (!text) {
    if (error) *error = "no manifest at " + path;
    return nullptr;
  }
  std::string why;
  auto manifest = Manifest::Parse(*text, &why);
  if (!manifest) {
    if (error) *error = "manifest " + path + ": " + why;
    return nullptr;
  }
  return std::make_shared<ResourceService>(std::move(folder), std::move(*manifest), useCache);
}

namespace {
// The bytes are read once: checked against the manifest, then opened.
std::shared_ptr<AssetBundle> OpenVerified(const BundleInfo& info, const std::string& path, std::string* error) {
  // error must not be null in this function. Sizes are compared before reading, so a wrong or
  // oversized file is refused without being loaded into memory.
  const auto size = File::Size(path);
  if (!size) {
    *error = "no file at " + path;
    return nullptr;
  }
  // The cast keeps the value, because manifest validation refuses negative sizes.
  if (*size != static_cast<std::uint64_t>(info.size)) {
    *error = "size " + std::to_string(*size) + " where the manifest says " + std::to_string(info.size);
    return nullptr;
  }
  if (*size > BundleCache::kMaxBundleBytes) {
    *error = "the file is too large";
    return nullptr;
  }
  const auto bytes = File::ReadAllBytes(path);
  if (!bytes) {
    *error = "cannot read " + path + ": " + File::LastError();
    return nullptr;
  }
  if (!BundleCache::Verify(info, *bytes, error, false)) return nullptr;
  return AssetBundle::LoadFromMemory(info.name, *bytes, error);  // refuses a bad archive
}
}  // namespace

// If several bundles list the asset, the first in manifest order wins.
const BundleInfo* ResourceService::BundleOfAsset(std::string_view assetName) const {
  for (const BundleInfo& b : manifest_.bundles()) {
    if (std::find(b.assets.begin(), b.assets.end(), assetName) != b.assets.end()) return &b;
  }
  return nullptr;
}

// Looks for a file without checking its content, which is left to OpenVerified. An empty result
// means that no place has it.
std::string ResourceService::LocateBundle(const BundleInfo& info) const {
  if (useCache_ && BundleCache::IsCached(info)) return BundleCache::PathFor(info);
  const std::string inFolder = Path::Combine(folder_, info.file);
  if (File::Exists(inFolder)) return inFolder;
  // A bundle the manifest shares with the shipped set may be read from there.
  if (useCache_) {
    const std::string shipped = BundleSettings::ReadOnlyFolder();
    // Avoids looking at the same path twice when the service already reads the shipped folder.
    if (!shipped.empty() && shipped != folder_) {
      const std::string path = Path::Combine(shipped, info.file);
      if (File::Exists(path)) return path;
    }
  }
  return "";
}

std::shared_ptr<BundleLoadOperation> ResourceService::LoadBundles(std::vector<std::string> names, int priority) {
  auto op = std::make_shared<BundleLoadOperation>();
  op->names_ = std::move(names);
  op->priority = priority;
  Queue& q = queue();
  // weak_from_this needs a service owned by a shared_ptr, as Create makes it; otherwise lock fails
  // and the operation ends with an error.
  q.pending.push_back({weak_from_this(), op});
  if (q.hook == 0) {
    q.hook = FrameHooks::Add(FramePhase::EarlyUpdate, [] {
      Queue& queued = queue();
      if (queued.pending.empty()) return;
      std::vector<Pending> work;
      // Emptying the queue first means that a load queued during this pass waits for a later one
      // and cannot disturb the loop.
      work.swap(queued.pending);
      // Higher priority goes first and ties keep request order: priorities 0, 5, 0 run as second,
      // first, third.
      std::stable_sort(work.begin(), work.end(),
                       [](const Pending& a, const Pending& b) { return a.op->priority > b.op->priority; });
      for (Pending& p : work) {
        if (auto service = p.service.lock()) {
          service->Run(*p.op);
        } else {
          p.op->error_ = "the resource service is gone";
        }
        // Reached after a failure too, so the operation does not stay pending.
        p.op->Finish();
      }
    });
  }
  return op;
}

// Bypasses the queue, so it overtakes loads already waiting.
std::shared_ptr<BundleLoadOperation> ResourceService::LoadBundlesNow(std::vector<std::string> names) {
  auto op = std::make_shared<BundleLoadOperation>();
  op->names_ = std::move(names);
  Run(*op);
  op->Finish();
  return op;
}

void ResourceService::Run(BundleLoadOperation& op) {
  std::string why;
  auto order = manifest_.WithDependencies(op.names_, &why);
  if (!order) {
    op.error_ = why;
    return;
  }
  // Keeps the bundles alive during the loop. An early return leaves op.bundles_ unset and gives up
  // this hold on them.
  std::vector<std::shared_ptr<AssetBundle>> opened;
  for (const BundleInfo* info : *order) {
    auto it = open_.find(info->name);
    if (it != open_.end()) {
      // open_ holds weak references: if the bundle has expired or been unloaded, its file is
      // located and opened again.
      if (auto bundle = it->second.lock(); bundle && bundle->isLoaded()) {
        opened.push_back(bundle);
        continue;
      }
    }
    std::shared_ptr<AssetBundle> bundle;
    std::string path = LocateBundle(*info);
    // Comparing paths tells whether the cache was chosen; a bad copy in a folder is not evicted
    // and fails the load below.
    if (useCache_ && !path.empty() && path == BundleCache::PathFor(*info)) {
      bundle = OpenVerified(*info, path, &why);
      if (!bundle) {
        // A damaged cached copy goes, so that the next pass fetches it again;
        // meanwhile a copy in the folders may serve.
        Debug::LogWarning("bundle " + info->name + ": the cached copy is evicted: " + why);
        BundleCache::Evict(*info);
        path = LocateBundle(*info);
      }
    }
    if (!bundle) {
      if (path.empty()) {
        op.error_ = "bundle " + info->name + ": " + info->file + " is in neither the cache nor " + folder_;
        return;
      }
      bundle = OpenVerified(*info, path, &why);
      if (!bundle) {
        op.error_ = "bundle " + info->name + " at " + path + ": " + why;
        return;
      }
    }
    open_[info->name] = bundle;
    opened.push_back(std::move(bundle));
  }
  op.bundles_ = std::move(opened);
}

void ServiceRegistry::Register(const std::string& name, std::shared_ptr<ResourceService> service) {
  // Replaces a service already registered under this name.
  services()[name] = std::move(service);
}

std::shared_ptr<ResourceService> ServiceRegistry::Find(std::string_view name) {
  auto it = services().find(name);
  return it == services().end() ? nullptr : it->second;
}

void ServiceRegistry::Unregister(std::string_view name) {
  auto it = services().find(name);
  // Erases by iterator because std::map has no erase by string_view before C++23.
  if (it != services().end()) services().erase(it);
}

void ServiceRegistry::Clear() { services().clear(); }

}  // namespace ostrel::bundles
