#pragma once
// References from content models to built-in resources (pictures, sounds,
// object and graph templates). A reference is its authored path ("Assets/
// Resources/Textures/Tiles/100A.png"); the resource is loaded on first use,
// cached, and unloaded explicitly, so browsing the catalogue does not load
// every picture. In content files a reference is its path string.

#include <memory>
#include <string>
#include <string_view>

#include "foundation/moskdebug.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/core/routine.h"

#include "platform/engine/io/object_template.h"
#include "platform/engine/io/scriptable_object.h"
#include "platform/engine/world/texture.h"
#include "platform/graphs/fsm_template.h"

#include "platform/audio/audio_clip.h"

// What every kind shares, for tools that walk models.
class RuntimeAssetBase {
 public:
  RuntimeAssetBase() = default;
  explicit RuntimeAssetBase(std::string path) : Path(std::move(path)) {}
  virtual ~RuntimeAssetBase() = default;

  std::string Path;

  bool HasPath() const { return !Path.empty(); }

  // The resource path of an authored path: a leading "Assets/", then a
  // leading "Resources/" and the extension of the last segment removed. A dot
  // in a folder name is kept (only the last segment has an extension).
  static std::string GetTrimmedPath(std::string_view path);
};

template <class T>
class RuntimeAsset : public RuntimeAssetBase {
 public:
  RuntimeAsset() = default;
  explicit RuntimeAsset(std::string path) : RuntimeAssetBase(std::move(path)) {}
  // Forgets the cached resource without unloading it.
  ~RuntimeAsset() override = default;

  // Null without a path; otherwise the cached resource, loading it at once
  // when needed. A failed load is logged and tried again on the next read.
  std::shared_ptr<T> Asset() {
    if (!HasPath()) return nullptr;
    if (_cachedAsset) return _cachedAsset;
    const std::string trimmed = GetTrimmedPath(Path);
    _cachedAsset = ostrel::Resources::Load<T>(trimmed);
    if (!_cachedAsset) MOSK::Common::MOSKDebug::LogError("Unable to load resource at path: " + trimmed);
    return _cachedAsset;
  }

  bool IsLoaded() const { return static_cast<bool>(_cachedAsset); }

  // A new path forgets the cached resource (without unloading it).
  void SetPath(std::string path) {
    if (path == Path) return;
    Path = std::move(path);
    _cachedAsset.reset();
  }

  // Loads in the background; nothing when loaded or without a path. A failed
  // load leaves the reference unloaded without a message.
  ostrel::Routine LoadAsync() {
    if (_cachedAsset || !HasPath()) co_return;
    auto request = ostrel::Resources::LoadAsync<T>(GetTrimmedPath(Path));
    co_await request;
    if (auto asset = request->asset()) _cachedAsset = asset;
  }

  // Releases the cached resource.
  void Unload() {
    if (!_cachedAsset) return;
    ostrel::Resources::UnloadAsset(std::static_pointer_cast<ostrel::Object>(_cachedAsset));
    _cachedAsset.reset();
  }
  void Dispose() { Unload(); }

 private:
  std::shared_ptr<T> _cachedAsset;
};

class RuntimeTexture : public RuntimeAsset<ostrel::Texture2D> {
 public:
  using RuntimeAsset::RuntimeAsset;
};
class RuntimeSprite : public RuntimeAsset<ostrel::Sprite> {
 public:
  using RuntimeAsset::RuntimeAsset;
};
class RuntimeGameObject : public RuntimeAsset<ostrel::ObjectTemplate> {
 public:
  using RuntimeAsset::RuntimeAsset;
};
class RuntimeScriptableObject : public RuntimeAsset<ostrel::ScriptableObject> {
 public:
  using RuntimeAsset::RuntimeAsset;
};
class RuntimeFsmTemplate : public RuntimeAsset<ostrel::graphs::FsmTemplate> {
 public:
  using RuntimeAsset::RuntimeAsset;
};
class RuntimeAudioClip : public RuntimeAsset<ostrel::audio::AudioClip> {
 public:
  using RuntimeAsset::RuntimeAsset;
};

template <class R>
  requires std::is_base_of_v<RuntimeAssetBase, R>
struct ostrel::JsonCodec<R> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const R& ref) { return Json(ref.Path); }
  static void Read(const Json& json, R& ref, const std::string& path) {
    std::string text;
    json_detail::ReadString(json, text, path);
    ref.SetPath(std::move(text));
  }
};
