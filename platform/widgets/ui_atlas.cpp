/*
 * Builds atlases from parsed JSON and looks up their sprites by name. FromJson fills spriteList
 * but not the texture, while AddSprite appends to the same list one sprite at a time. GetSprite
 * scans that list from the front, so the first of two sprites with one name wins, and an empty
 * name finds nothing.
 */
#include "platform/widgets/ui_atlas.h"

#include "platform/engine/core/debug.h"

namespace ostrel::ui {

const UISpriteData* UIAtlas::GetSprite(std::string_view name) const {
  if (name.empty()) return nullptr;
  for (const UISpriteData& s : spriteList)
    if (s.name == name) return &s;
  return nullptr;
}

std::vector<std::string> UIAtlas::GetListOfSprites() const {
  std::vector<std::string> names;
  for (const UISpriteData& s : spriteList) names.push_back(s.name);
  return names;
}

// The reference points into spriteList, as does a pointer from GetSprite, so adding another sprite
// may reallocate the vector and leave both dangling.
UISpriteData& UIAtlas::AddSprite(UISpriteData sprite) {
  spriteList.push_back(std::move(sprite));
  return spriteList.back();
}

std::shared_ptr<UIAtlas> UIAtlas::FromJson(const nlohmann::json& json) {
  if (!json.is_object()) {
    Debug::LogError("Atlas data is not an object");
    return nullptr;
  }
  auto atlas = std::make_shared<UIAtlas>(json.value("name", std::string("Atlas")));
  try {
    atlas->pixelSize = json.value("pixelSize", 1.0f);
    if (json.contains("sprites") && json["sprites"].is_array()) {
      for (const auto& s : json["sprites"]) {
        if (!s.is_object() || !s.contains("name") || !s["name"].is_string()) {
          Debug::LogError("Atlas " + atlas->name() + ": a sprite without a name is skipped");
          continue;
        }
        UISpriteData d;
        d.name = s["name"].get<std::string>();
        d.x = s.value("x", 0);
        d.y = s.value("y", 0);
        d.width = s.value("width", 0);
        d.height = s.value("height", 0);
        d.borderLeft = s.value("borderLeft", 0);
        d.borderRight = s.value("borderRight", 0);
        d.borderTop = s.value("borderTop", 0);
        d.borderBottom = s.value("borderBottom", 0);
        d.paddingLeft = s.value("paddingLeft", 0);
        d.paddingRight = s.value("paddingRight", 0);
        d.paddingTop = s.value("paddingTop", 0);
        d.paddingBottom = s.value("paddingBottom", 0);
        atlas->spriteList.push_back(std::move(d));
      }
    }
  } catch (const nlohmann::json::exception& e) {
    // A field of the wrong type, such as a string for "x", throws and ends the reading there.
    // Sprites already appended stay, and the atlas is still returned.
    Debug::LogError("Atlas " + atlas->name() + ": " + e.what());
  }
  return atlas;
}

}  // namespace ostrel::ui
