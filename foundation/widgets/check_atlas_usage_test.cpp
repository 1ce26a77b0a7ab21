/*
 * Builds a small widget tree against two atlases and checks which usage rows CheckAtlasUsage
 * lists, in which order and with which counts. Rows reduces the usage list to name and count so
 * that whole results can be compared at once.
 */
#include "foundation/widgets/check_atlas_usage.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/widgets/ui_atlas.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::Common {
namespace {

using namespace ostrel;
using namespace ostrel::ui;

// Adds the sprites in the given order, which the expected rows rely on.
std::shared_ptr<UIAtlas> Atlas(const std::string& name, std::vector<std::string> sprites) {
  auto atlas = std::make_shared<UIAtlas>(name);
  for (const auto& s : sprites) {
    UISpriteData data;
    data.name = s;
    data.width = data.height = 8;
    atlas->AddSprite(data);
  }
  return atlas;
}

struct Row {
  std::string name;
  int count;
};

std::vector<Row> Rows(const CheckAtlasUsage& check) {
  std::vector<Row> rows;
  for (const SpriteUsage& u : check.usageList) {
    // Checks on every conversion that the stored count agrees with the widget list beside it.
    EXPECT_EQ(u.count, static_cast<int>(u.sprites.size()));
    rows.push_back({u.spriteName, u.count});
  }
  return rows;
}

// Lets the vector comparisons work on rows; PrintTo makes a failed one readable, as in "frame:2".
bool operator==(const Row& a, const Row& b) { return a.name == b.name && a.count == b.count; }
void PrintTo(const Row& r, std::ostream* os) { *os << r.name << ":" << r.count; }

TEST(CheckAtlasUsageTest, CountsTheWidgetsShowingEachSpriteInAtlasOrder) {
  Engine engine;
  auto atlas = Atlas("ui", {"frame", "unused", "button"});
  auto other = Atlas("other", {"frame"});
  GameObject* root = GameObject::Create("root");
  auto* check = root->AddComponent<CheckAtlasUsage>();
  check->atlas = atlas;
  UITools::AddSprite(root, atlas, "button", 1);
  GameObject* hidden = UITools::AddChild(root, "hidden");
  UISprite* inactive = UITools::AddSprite(hidden, atlas, "frame", 2);
  UITools::AddSprite(UITools::AddChild(root, "panel"), atlas, "frame", 3);
  UITools::AddSprite(root, other, "frame", 4);  // the same name from another atlas
  hidden->SetActive(false);
  UITools::AddSprite(GameObject::Create("elsewhere"), atlas, "unused", 5);  // not under the component

  check->CollectSprites();
  // Button, the hidden frame, the panel frame and the frame from the other atlas are gathered; the
  // widget under "elsewhere" is outside the tree. Only two of the three frames use the audited
  // atlas, hence frame 2.
  EXPECT_EQ(check->sprites.size(), 4u);
  EXPECT_EQ(Rows(*check), (std::vector<Row>{{"frame", 2}, {"unused", 0}, {"button", 1}}));
  bool sawInactive = false;
  for (const auto& s : check->usageList[0].sprites) sawInactive = sawInactive || s.get() == inactive;
  EXPECT_TRUE(sawInactive);

  check->ClearSprites();
  EXPECT_TRUE(check->usageList.empty());
  check->m_includeInactive = false;
  check->CollectSprites();
  // The hidden frame now drops out, leaving only the one in the panel.
  EXPECT_EQ(Rows(*check), (std::vector<Row>{{"frame", 1}, {"unused", 0}, {"button", 1}}));

  // Collections append; the used and unused ones keep only their kind.
  check->ClearSprites();
  check->m_includeInactive = true;
  check->CollectSpritesUsed();
  EXPECT_EQ(Rows(*check), (std::vector<Row>{{"frame", 2}, {"button", 1}}));
  check->CollectUnusedSprites();
  // No clear in between, so the unused row follows the used ones instead of taking its place in
  // atlas order.
  EXPECT_EQ(Rows(*check), (std::vector<Row>{{"frame", 2}, {"button", 1}, {"unused", 0}}));

  check->atlas.reset();
  check->ClearSprites();
  check->CollectSprites();  // no atlas: nothing to list
  EXPECT_TRUE(check->usageList.empty());
}

}  // namespace
}  // namespace MOSK::Common
