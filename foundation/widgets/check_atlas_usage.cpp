/*
 * Gathers the sprite widgets at or below this object, then matches them against the atlas entry by
 * entry. The three public collectors differ only in the filter they pass to Collect.
 */
#include "foundation/widgets/check_atlas_usage.h"

#include "platform/engine/core/game_object.h"
#include "platform/widgets/ui_atlas.h"
#include "platform/widgets/ui_sprite.h"

namespace MOSK::Common {

using ostrel::Ref;
using ostrel::ui::UISprite;

void CheckAtlasUsage::ClearSprites() { usageList.clear(); }

void CheckAtlasUsage::CollectSprites() { Collect(Keep::All); }
void CheckAtlasUsage::CollectSpritesUsed() { Collect(Keep::Used); }
void CheckAtlasUsage::CollectUnusedSprites() { Collect(Keep::Unused); }

// Replaces the widget list but appends to usageList, so call ClearSprites first for a fresh
// report.
void CheckAtlasUsage::Collect(Keep keep) {
  sprites.clear();
  for (UISprite* s : gameObject()->GetComponentsInChildren<UISprite>(m_includeInactive)) sprites.emplace_back(s);
  if (!atlas) return;
  for (const ostrel::ui::UISpriteData& data : atlas->spriteList) {
    SpriteUsage usage;
    usage.spriteName = data.name;
    for (const Ref<UISprite>& s : sprites) {
      // A widget shows the sprite when it draws it from this atlas.
      if (s && s->atlas() == atlas && s->spriteName() == data.name) usage.sprites.push_back(s);
    }
    usage.count = static_cast<int>(usage.sprites.size());
    // For Unused the left side is false, so an entry stays only when count > 0 is false too.
    if (keep == Keep::All || (keep == Keep::Used) == (usage.count > 0)) usageList.push_back(std::move(usage));
  }
}

}  // namespace MOSK::Common
