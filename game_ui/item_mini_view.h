#pragma once
// The item card: the item's name, its icon on a background by type (one- or
// two-handed weapon, armour, mount, trinket) and its level as a roman
// numeral (none for a mount). Without an item the card hides itself; as an
// empty choosable card it shows its none-selected line instead.

#include <string>

#include "game_ui/menu_views.h"

namespace ostrel::ui {
class UILabel;
class UISprite;
class UITexture;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class ItemModel;

class ItemMiniView : public MiniViewBase<ItemModel> {
 public:
  static constexpr const char* IconArmor = "ItemType_Armor";
  static constexpr const char* IconItem = "ItemType_Trinket";
  static constexpr const char* IconWeapon1H = "ItemType_OneHanded";
  static constexpr const char* IconWeapon2H = "ItemType_TwoHanded";
  static constexpr const char* IconMount = "ItemType_Mount";
  static constexpr float kFadeTime = 0.2275f;

  ostrel::Ref<ostrel::ui::UILabel> ItemName;
  ostrel::Ref<ostrel::ui::UISprite> SpriteBackgroundIcon;
  ostrel::Ref<ostrel::ui::UILabel> LabelItemLevel;
  ostrel::Ref<ostrel::ui::UILabel> LabelNoneSelected;
  ostrel::Ref<ostrel::GameObject> HighlightPosition;
  ostrel::Ref<ostrel::GameObject> HighlightSprite;
  // The card's whole face, faded as one.
  ostrel::Ref<ostrel::ui::UIWidget> Widget;

  bool ShouldFade() const { return _shouldFade; }
  void SetShouldFade(bool fade) { _shouldFade = fade; }
  bool IsArmor() const { return _isArmor; }
  // Selection is only remembered here; the screens draw it themselves.
  bool IsSelected() const override { return _isSelected; }
  void SetIsSelected(bool selected) override { _isSelected = selected; }
  void OnMiniViewButtonClicked() override { MiniViewBase<void>::OnMiniViewButtonClicked(); }

  // The choosable empty card.
  void DisplayEmpty(bool isArmor);
  bool IsEmptyChoice() const { return _emptyChoice; }
  // Holds an item and shows it.
  bool HoldsItem() const { return Model() != nullptr; }
  // Counts the loads (a refresh of the same model is one more).
  int LoadCount() const { return _loads; }

  // The background sprite of an item's type.
  static std::string BackgroundFor(const ItemModel* item);

  ostrel::Routine CoroutineLoadImage();
  ostrel::Routine CoroutineFadeMiniView(bool show);

 protected:
  void LoadModel() override;

 private:
  ostrel::ui::UITexture* ImageTexture() const;
  bool _shouldFade = false;
  bool _isArmor = false;
  bool _emptyChoice = false;
  int _loads = 0;
};

}  // namespace MOSK::VARN
