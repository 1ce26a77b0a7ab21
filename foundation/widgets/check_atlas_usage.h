#pragma once
// An authoring audit of a sprite atlas, run by hand: which of the atlas's
// sprites the sprite widgets under this scene object show, and which none do.

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace ostrel::ui {
class UIAtlas;
class UISprite;
}  // namespace ostrel::ui

namespace MOSK::Common {

struct SpriteUsage {
  std::string spriteName;
  int count = 0;
  std::vector<ostrel::Ref<ostrel::ui::UISprite>> sprites;
};

class CheckAtlasUsage : public ostrel::Behaviour {
 public:
  bool m_includeInactive = true;
  std::shared_ptr<ostrel::ui::UIAtlas> atlas;
  // The sprite widgets found by the last collection.
  std::vector<ostrel::Ref<ostrel::ui::UISprite>> sprites;
  std::vector<SpriteUsage> usageList;

  void ClearSprites();
  // Appends an entry for every sprite of the atlas, in atlas order.
  void CollectSprites();
  // Appends only the entries of sprites that some widget shows.
  void CollectSpritesUsed();
  // Appends only the entries of sprites that no widget shows.
  void CollectUnusedSprites();

 private:
  enum class Keep { All, Used, Unused };
  void Collect(Keep keep);
};

}  // namespace MOSK::Common
