#pragma once
// A sprite atlas: named rectangles of one texture, with borders for sliced
// drawing and a pixel size that scales them.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/core/object.h"
#include "platform/engine/world/texture.h"

namespace ostrel::ui {

struct UISpriteData {
  std::string name;
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  int borderLeft = 0;
  int borderRight = 0;
  int borderTop = 0;
  int borderBottom = 0;
  int paddingLeft = 0;
  int paddingRight = 0;
  int paddingTop = 0;
  int paddingBottom = 0;
  bool hasBorder() const { return (borderLeft | borderRight | borderTop | borderBottom) != 0; }
};

class UIAtlas : public Object {
 public:
  explicit UIAtlas(std::string name) : Object(std::move(name)) {}

  float pixelSize = 1.0f;
  std::shared_ptr<Texture> texture;
  std::vector<UISpriteData> spriteList;

  // Null when the atlas has no sprite of that name.
  const UISpriteData* GetSprite(std::string_view name) const;
  std::vector<std::string> GetListOfSprites() const;
  UISpriteData& AddSprite(UISpriteData sprite);

  // {"name": "...", "pixelSize": 1, "sprites": [{"name", "x", "y", "width", "height",
  //  "borderLeft", ...}]}. Entries without a name are skipped with a logged error.
  static std::shared_ptr<UIAtlas> FromJson(const nlohmann::json& json);
};

}  // namespace ostrel::ui
