#pragma once
// Built-in resources: read-only files under Application::dataPath(), named by
// their path relative to that folder, with "/" and without extension
// ("content/heroes/Hero_01", "_version"). Each asset type has a loader with
// the extensions it reads, tried in order; later layers register their own
// types (textures, audio, object templates) with RegisterLoader.
//
// Loaded assets are cached by (type, file), so loading twice gives the same
// object until UnloadAsset or UnloadUnusedAssets drops the cache entry.
// When an exact path is missing, the path is matched without regard to ASCII
// case (the data may come from a case-insensitive file system).
//
// A path that would leave the data folder (".." parts, an absolute path, a
// NUL) is refused with a logged error. A missing resource gives nullptr; the
// typed loads log a warning, Exists does not. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/async_operation.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/type_name.h"

namespace ostrel {

// A text or binary file. `text()` is UTF-8: a byte-order mark is removed,
// UTF-16 (by its mark) converted, malformed bytes replaced by U+FFFD; `bytes()`
// is the file as stored.
class TextAsset : public Object {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes);
  const std::string& text() const { return text_; }
  const std::vector<uint8_t>& bytes() const { return bytes_; }

  // The text of file bytes as text() gives it.
  static std::string DecodeText(const std::vector<uint8_t>& bytes);

 protected:
  TextAsset(std::string name, std::vector<uint8_t> bytes, std::string text);

 private:
  std::vector<uint8_t> bytes_;
  std::string text_;
};

// A JSON data file, parsed with its key order kept.
class JsonAsset : public TextAsset {
 public:
  JsonAsset(std::string name, std::vector<uint8_t> bytes, std::string text,
            nlohmann::ordered_json json);
  const nlohmann::ordered_json& json() const { return json_; }

 private:
  nlohmann::ordered_json json_;
};

// An asynchronous load; the asset is read on the first EarlyUpdate after the
// request. Reading asset() before then loads it at once and completes.
template <typename T>
class ResourceRequest : public AsyncOperation {
 public:
  std::shared_ptr<T> asset() {
    if (!isDone()) Finish();
    return asset_;
  }
  const std::string& path() const { return path_; }

 private:
  friend class Resources;
  explicit ResourceRequest(std::string path) : path_(std::move(path)) {}
  void Finish();

  std::string path_;
  std::shared_ptr<T> asset_;
};

class Resources {
 public:
  template <typename T>
  using Loader =
      std::function<std::shared_ptr<T>(const std::string& fullPath, const std::vector<uint8_t>& bytes)>;

  // Extensions with the dot (".json"); "" matches a file without extension.
  // A loader returns nullptr (after logging why) for a file it cannot read.
  // Registering a type again replaces its loader.
  template <typename T>
  static void RegisterLoader(std::vector<std::string> extensions, Loader<T> loader) {
    static_assert(std::is_base_of_v<Object, T>, "assets derive from Object");
    RegisterErased(typeid(T), TypeName<T>(), std::move(extensions),
                   [loader = std::move(loader)](const std::string& fullPath,
                                                const std::vector<uint8_t>& bytes) {
                     return std::shared_ptr<Object>(loader(fullPath, bytes));
                   });
  }

  template <typename T>
  static std::shared_ptr<T> Load(std::string_view path) {
    return std::static_pointer_cast<T>(LoadErased(typeid(T), path, true));
  }

  template <typename T>
  static std::shared_ptr<ResourceRequest<T>> LoadAsync(std::string_view path) {
    std::shared_ptr<ResourceRequest<T>> request(new ResourceRequest<T>(std::string(path)));
    // The pending list holds the request, so it completes even when the caller
    // only keeps a completion callback.
    QueueForNextFrame([request]() {
      if (!request->isDone()) request->Finish();
    });
    return request;
  }

  // Every resource of the type in the folder and its sub-folders ("" is the
  // whole data folder), sorted by path. Files the loader rejects are skipped.
  template <typename T>
  static std::vector<std::shared_ptr<T>> LoadAll(std::string_view folder) {
    std::vector<std::shared_ptr<T>> out;
    for (auto& asset : LoadAllErased(typeid(T), folder)) out.push_back(std::static_pointer_cast<T>(asset));
    return out;
  }

  // What the type's loader makes of file bytes that come from elsewhere (an
  // asset bundle): not cached, no file read, the extension not checked.
  // nullptr when no loader is registered for the type (logged) or when the
  // loader refuses the bytes.
  template <typename T>
  static std::shared_ptr<T> Decode(const std::string& fileName, const std::vector<uint8_t>& bytes) {
    return std::dynamic_pointer_cast<T>(DecodeErased(typeid(T), fileName, bytes));
  }

  // Whether a file for the path exists with an extension of any loader.
  static bool Exists(std::string_view path);
  template <typename T>
  static bool Exists(std::string_view path) {
    return ExistsErased(&typeid(T), path);
  }

  // The file a load of the path would read (the loader's extensions, the
  // same case-insensitive match), without reading it; nullopt when there is
  // none or the type has no loader. Lets a caller read and decode the file
  // elsewhere, off the main thread.
  template <typename T>
  static std::optional<std::string> FilePath(std::string_view path) {
    return FilePathErased(typeid(T), path);
  }

  // Drops the asset from the cache; holders keep their copy, and the next
  // Load reads the file again.
  static void UnloadAsset(const Object* asset);
  static void UnloadAsset(const std::shared_ptr<Object>& asset) { UnloadAsset(asset.get()); }
  // Drops every cache entry nobody else holds. The operation completes on the
  // next frame's EarlyUpdate.
  static AsyncOperationPtr UnloadUnusedAssets();
  // Number of cached assets (for tests and diagnostics).
  static size_t cachedCount();

 private:
  using ErasedLoader =
      std::function<std::shared_ptr<Object>(const std::string&, const std::vector<uint8_t>&)>;
  static void RegisterErased(std::type_index type, std::string typeName,
                             std::vector<std::string> extensions, ErasedLoader loader);
  static std::shared_ptr<Object> LoadErased(const std::type_info& type, std::string_view path,
                                            bool warnMissing);
  static std::shared_ptr<Object> DecodeErased(const std::type_info& type, const std::string& fileName,
                                              const std::vector<uint8_t>& bytes);
  static std::vector<std::shared_ptr<Object>> LoadAllErased(const std::type_info& type,
                                                            std::string_view folder);
  static bool ExistsErased(const std::type_info* type, std::string_view path);
  static std::optional<std::string> FilePathErased(const std::type_info& type, std::string_view path);
  static void QueueForNextFrame(std::function<void()> work);

  template <typename T>
  friend class ResourceRequest;
};

template <typename T>
void ResourceRequest<T>::Finish() {
  asset_ = Resources::Load<T>(path_);
  Complete();
}

}  // namespace ostrel
