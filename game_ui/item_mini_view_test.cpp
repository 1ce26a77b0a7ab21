/*
 * Builds an item card from real engine objects, drives it through SetModel, DisplayEmpty and
 * SetShouldFade, and reads back which parts are active and what they show. The first test runs a
 * table of item kinds, each on a new card. The second keeps one card and walks it through empty,
 * refreshed, hidden and fading states, so its steps depend on their order. Both need an Engine
 * alive before the first object is created.
 */
#include "game_ui/item_mini_view.h"

#include <gtest/gtest.h>

#include "content/models.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"

namespace MOSK::VARN {
namespace {

using ostrel::ui::Localization;

// A card with every part: face, type background, image, name, level (in its own parent) and the none line.
struct Card {
  // The level label sits under its own "Level" object while the other parts hang directly from the
  // root. That lets the tests check the whole level group through level->activeSelf().
  Card() {
    root = ostrel::GameObject::Create("Card");
    view = root->AddComponent<ItemMiniView>();
    view->Widget = ostrel::Ref<ostrel::ui::UIWidget>(ostrel::ui::UITools::AddWidget<ostrel::ui::UISprite>(root, 1, "Face"));
    view->SpriteBackgroundIcon = ostrel::Ref<ostrel::ui::UISprite>(ostrel::ui::UITools::AddWidget<ostrel::ui::UISprite>(root, 2, "Type"));
    view->Image = ostrel::Ref<ostrel::GameObject>(ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(root, 3, "Image")->gameObject());
    view->ItemName = ostrel::Ref<ostrel::ui::UILabel>(ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(root, 3, "Name"));
    level = ostrel::ui::UITools::AddChild(root, "Level");
    view->LabelItemLevel = ostrel::Ref<ostrel::ui::UILabel>(ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(level, 3, "LabelLevel"));
    view->LabelNoneSelected = ostrel::Ref<ostrel::ui::UILabel>(ostrel::ui::UITools::AddWidget<ostrel::ui::UILabel>(root, 3, "None"));
  }
  ~Card() { ostrel::Object::DestroyImmediate(root); }
  ostrel::GameObject* root = nullptr;
  ostrel::GameObject* level = nullptr;
  ItemMiniView* view = nullptr;
};

// The caller holds the model through the shared pointer, and the card is handed the raw pointer
// from item.get(). The id and name key stay the same for each item, so cases differ just in type,
// hands and level.
std::shared_ptr<ItemModel> Item(ItemType type, bool twoHanded, ItemLevel level) {
  auto item = ostrel::ScriptableObject::CreateInstance<ItemModel>();
  item->_id = 7;
  item->Type = type;
  item->Is2Handed = twoHanded;
  item->Level = level;
  item->NameKey = "ITEM_7";
  return item;
}

TEST(ItemMiniViewTest, EachTypeShowsItsBackgroundAndLevel) {
  ostrel::Engine engine;
  Localization::Set("ITEM_7", "Spear");
  struct Case {
    ItemType type;
    bool twoHanded;
    ItemLevel level;
    const char* background;
    bool levelShown;
    const char* numeral;
  };
  // Only weapons appear with both values of twoHanded, because the flag changes their background.
  // The mount row expects a hidden level, so its empty numeral is not compared.
  const std::vector<Case> cases = {
      {ItemType::Weapon, false, ItemLevel::Level_I, "ItemType_OneHanded", true, "[b]I"},
      {ItemType::Weapon, true, ItemLevel::Level_III, "ItemType_TwoHanded", true, "[b]III"},
      {ItemType::Armor, false, ItemLevel::Level_II, "ItemType_Armor", true, "[b]II"},
      {ItemType::Mount, false, ItemLevel::Level_I, "ItemType_Mount", false, ""},
      {ItemType::Item, false, ItemLevel::Level_IV, "ItemType_Trinket", true, "[b]IV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.background);
    Card card;
    auto item = Item(c.type, c.twoHanded, c.level);
    // Starting from the empty state makes the later checks meaningful: SetModel has to switch the
    // none line off and the name back on.
    card.view->DisplayEmpty(true);
    card.view->SetModel(item.get());
    EXPECT_TRUE(card.root->activeSelf());
    EXPECT_FALSE(card.view->LabelNoneSelected->gameObject()->activeSelf());
    EXPECT_TRUE(card.view->ItemName->gameObject()->activeSelf());
    EXPECT_EQ(card.view->ItemName->text(), "Spear");
    EXPECT_EQ(card.view->SpriteBackgroundIcon->spriteName(), c.background);
    EXPECT_EQ(card.level->activeSelf(), c.levelShown);
    if (c.levelShown) {
      EXPECT_EQ(card.view->LabelItemLevel->text(), c.numeral);
    }
    EXPECT_FALSE(card.view->IsEmptyChoice());
  }
}

TEST(ItemMiniViewTest, EmptyHiddenAndTheSameModelAgain) {
  ostrel::Engine engine;
  Card card;
  auto item = Item(ItemType::Weapon, false, ItemLevel::Level_I);
  card.view->SetModel(item.get());
  // The card still has its item here, so this shows that the empty state overrides a loaded model
  // and blanks the level text.
  card.view->DisplayEmpty(false);
  EXPECT_TRUE(card.root->activeSelf());
  EXPECT_TRUE(card.view->IsEmptyChoice());
  EXPECT_FALSE(card.view->IsArmor());
  EXPECT_TRUE(card.view->LabelNoneSelected->gameObject()->activeSelf());
  EXPECT_FALSE(card.view->ItemName->gameObject()->activeSelf());
  EXPECT_FALSE(card.view->SpriteBackgroundIcon->gameObject()->activeSelf());
  EXPECT_EQ(card.view->LabelItemLevel->text(), "");
  card.view->DisplayEmpty(true);
  EXPECT_TRUE(card.view->IsArmor());

  // The same model again refreshes: it loads once more and shows the item again.
  const int loads = card.view->LoadCount();
  card.view->SetModel(item.get());
  // The count is compared with the value read just before, because the earlier SetModel call may
  // have loaded too.
  EXPECT_EQ(card.view->LoadCount(), loads + 1);
  EXPECT_TRUE(card.view->ItemName->gameObject()->activeSelf());
  EXPECT_FALSE(card.view->IsEmptyChoice());

  // No item: hidden at once without a fade, faded out with one.
  card.view->SetModel(nullptr);
  EXPECT_FALSE(card.root->activeSelf());
  card.view->SetModel(item.get());
  card.view->SetShouldFade(true);
  card.view->SetModel(nullptr);
  EXPECT_TRUE(card.root->activeSelf()) << "fading";
  // Twenty frames of 0.02 s make 0.4 s, which is enough for the fade to end and the root to go
  // inactive.
  engine.TickFrames(20, 0.02f);
  EXPECT_FALSE(card.root->activeSelf());
  // Selection is only stored.
  card.view->SetIsSelected(true);
  EXPECT_TRUE(card.view->IsSelected());
}

}  // namespace
}  // namespace MOSK::VARN
