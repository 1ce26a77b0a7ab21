#pragma once
// An opened bundle: the files of its archive by asset name, turned into
// assets on request by the engine's loader of the asked type (text assets,
// textures and sprites, data assets for ".asset" files, audio clips once a
// layer registers them). Assets are made once per (type, name) until Unload.
// Names match exactly, else without regard to ASCII case.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/bundles/tar_archive.h"
#include "platform/engine/core/object.h"
#include "platform/engine/io/resources.h"

namespace ostrel::bundles {

class AssetBundle {
 public:
  // Nullopt-like null with the reason in `error` for a file that cannot be
  // read or an archive ReadTar refuses.
  static std::shared_ptr<AssetBundle> LoadFromFile(std::string name, const std::string& path,
                                                   std::string* error = nullptr);
  static std::shared_ptr<AssetBundle> LoadFromMemory(std::string name, const std::vector<std::uint8_t>& bytes,
                                                     std::string* error = nullptr);

  const std::string& name() const { return name_; }
  bool isLoaded() const { return loaded_; }
  bool Contains(std::string_view assetName) const;
  std::vector<std::string> GetAllAssetNames() const;
  // The stored bytes of an asset; null when missing or unloaded.
  const std::vector<std::uint8_t>* GetBytes(std::string_view assetName) const;

  // Null when the bundle is unloaded, has no such asset, or the type's loader
  // cannot read it (the loader logs why).
  template <typename T>
  std::shared_ptr<T> GetAsset(std::string_view assetName) {
    return std::dynamic_pointer_cast<T>(GetErased(typeid(T), assetName, [](const std::string& file, const std::vector<std::uint8_t>& bytes) {
      return std::static_pointer_cast<Object>(Resources::Decode<T>(file, bytes));
    }));
  }

  // Releases the archive contents and the assets made from them. Holders of
  // an asset keep their copy.
  void Unload();

  explicit AssetBundle(std::string name, ArchiveEntries entries);

 private:
  using Decoder = std::shared_ptr<Object> (*)(const std::string&, const std::vector<std::uint8_t>&);
  std::shared_ptr<Object> GetErased(std::type_index type, std::string_view assetName, Decoder decode);
  const std::string* FindName(std::string_view assetName) const;

  std::string name_;
  ArchiveEntries entries_;
  std::map<std::pair<std::type_index, std::string>, std::shared_ptr<Object>> assets_;
  bool loaded_ = true;
};

}  // namespace ostrel::bundles
