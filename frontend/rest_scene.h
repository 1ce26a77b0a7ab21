#pragma once
// The rest screen between two adventures: the hero row with each hero's XP,
// the lore total, the epilogue (back to the map), save and quit, Continue to
// the role selection and Embark; and the role selection, where each hero
// takes a role of its own from a panel floating at the hero's card. Every
// hero needs a role before the party may embark; Embark clamps each hero's
// XP in its role at zero, may award the Reed Singer title, and launches the
// next adventure (or, with none left, returns to the title screen).

#include <memory>
#include <string>
#include <vector>

#include "content/localization_packet.h"
#include "content/models.h"
#include "frontend/rest_views.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/color.h"
#include "scenario/services.h"

namespace ostrel {
class ParticleSystem;
}
namespace ostrel::ui {
class TweenAlpha;
class UIButton;
class UIGrid;
class UILabel;
class UIScrollView;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class ItemMiniView;

class UIRestScene : public ostrel::Behaviour, public IUIRestScene {
 public:
  static constexpr int kReedSingerTitleId = 5;
  static constexpr const char* kSelectRoles = "UI_SELECT_ROLES";
  static constexpr const char* kEditRoles = "UI_CHANGE_ROLES";
  static constexpr const char* kSaveError = "Unable to save game due to game state!";
  static constexpr const char* kTutorialTag = "RestScene_Tutorial";

  // Forward hides the main menu, reverse shows it.
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelMain;
  std::vector<ostrel::Ref<ostrel::ui::UILabel>> LoreLabels;
  // Looked up by name when unset; the menu moves hold the interface's blocker.
  ostrel::Ref<ostrel::GameObject> InputBlocker;
  ostrel::Ref<ostrel::GameObject> PanelMessageDialog;
  ostrel::Ref<UILocalizationPacket> LabelEmbark;
  ostrel::Ref<ostrel::ui::UIButton> ButtonEmbark;
  // The award message; the interface's main dialog unless a test sets one.
  IMessagePopup* MessageDialog = nullptr;
  // Forward hides the hero row, reverse shows it.
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelHeroesTweenAlpha;
  ostrel::Ref<ostrel::GameObject> SelectedHighlight;
  ostrel::Ref<ostrel::ui::UIGrid> HeroGrid;
  std::vector<ostrel::Ref<RestHeroView>> HeroViews;
  std::vector<ostrel::Ref<RoleMiniView>> HeroRoles;
  ostrel::Ref<ostrel::ui::TweenAlpha> RoleSelectionTween;
  // Forward shows the role selection, reverse hides it.
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelRoleSelection;
  // The floating role-button panel: forward shows, reverse hides.
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelRoleButtons;
  ostrel::Ref<ostrel::ui::UIButton> BackButton;
  ostrel::Ref<UILocalizationPacket> RoleSelectionTitle;
  std::vector<ostrel::Ref<ostrel::ui::UISprite>> HeroIcons;
  // The skill page: its fade (forward shows), role tabs, skill cards,
  // the marker on the active tab, the heading of the skill list, the titles
  // tab and title lines, and the layouts of the tabs and of both lists.
  ostrel::Ref<ostrel::ui::TweenAlpha> SkillsTween;
  std::vector<ostrel::Ref<RoleMiniView>> RoleViews;
  std::vector<ostrel::Ref<SkillMiniView>> SkillViews;
  ostrel::Ref<ostrel::GameObject> RoleHighlight;
  ostrel::Ref<ostrel::GameObject> TitleRoleSkills;
  ostrel::Ref<ostrel::ui::UIButton> ButtonTitles;
  std::vector<ostrel::Ref<TitleMiniView>> TitleViews;
  ostrel::Ref<ostrel::ui::UIGrid> TableRoles;
  ostrel::Ref<ostrel::ui::UIGrid> GridTitles;
  ostrel::Ref<ostrel::ui::UIGrid> GridSkills;

  // The inventory page: its fade (forward shows), the hero cards (hero h's
  // items on cards 3h to 3h + 2), the group cards, the upgrade choices and
  // their marker, the upgrade dialog and the replacement effect.
  static constexpr int kSlotsPerHero = 3;
  static constexpr size_t kFilteredItemsCapacity = 32;
  static constexpr const char* kUpgradeInstruction = "UI_UPGRADE_INSTRUCTION_FORMATTED";
  static constexpr const char* kNoUpgrades = "No upgrades available for: ";
  static inline const ostrel::Color kTabHighlightColor = ostrel::Color(1.0f, 0.75f, 0.2266f, 1.0f);
  ostrel::Ref<ostrel::ui::TweenAlpha> InventoryTween;
  std::vector<ostrel::Ref<ItemMiniView>> Items_HeroInventory;
  std::vector<ostrel::Ref<ItemMiniView>> Items_GroupInventory;
  std::vector<ostrel::Ref<ItemMiniView>> Items_UpgradeItems;
  ostrel::Ref<ostrel::GameObject> UpgradeHighlight;
  ostrel::Ref<UILocalizationPacket> LabelUpgradeConfirmation;
  ostrel::Ref<ostrel::ui::UIButton> ButtonUpgradeConfirmation;
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelItemUpgrade;
  ostrel::Ref<ostrel::ui::TweenAlpha> PanelReplaceFX;
  ostrel::Ref<ostrel::ui::UIScrollView> GroupInventoryView;
  ostrel::Ref<ostrel::ui::UIScrollView> UpgradeView;
  ostrel::Ref<ItemMiniView> FXMiniview;
  ostrel::Ref<ostrel::ParticleSystem> FXParticles;
  ostrel::Ref<ostrel::GameObject> InventoryHighlight;
  ostrel::Ref<ostrel::GameObject> Content_GroupItems;
  ostrel::Ref<ostrel::GameObject> Content_HeroItems;
  ostrel::Ref<ostrel::GameObject> TabHighlight;
  ostrel::Ref<ostrel::ui::UIButton> ButtonHeroInventory;
  ostrel::Ref<ostrel::ui::UIButton> ButtonGroupInventory;
  ostrel::Ref<ostrel::ui::UILabel> LabelHeroInventory;
  ostrel::Ref<ostrel::ui::UILabel> LabelGroupInventory;
  ostrel::Ref<ostrel::GameObject> GONoItems;
  // One heading per hero column of the hero tab.
  std::vector<ostrel::Ref<ostrel::ui::UILabel>> HeroInventoryNames;

  static UIRestScene* Current() { return s_current; }

  // --- IUIRestScene ---
  void ResetScene() override;

  void UnselectHeroViews();
  void UnselectRoleViews();
  void RevealFirstMenu();
  void RevealSecondMenu();
  static bool IsTutorial();
  // To the graph of the object tagged "RestScene_Tutorial", in a tutorial campaign only.
  static void SendEvent(const std::string& eventName);
  static int GetReedSingerPlayerIndex();

  void OnContinueClicked();
  void OnBackClicked();
  void OnEmbarkButtonClicked();
  void OnSaveAndQuitClicked();
  void OnEpilogueClicked();
  void DisplayHeroRoles(MiniViewBase<>* view);
  void DisplayHeroSkills(MiniViewBase<>* view);
  void OnRoleSelected(MiniViewBase<>* view);

  // The skill page.
  void DisplaySkillPage(Hero* hero);
  void LoadSkills(RoleModel* role);
  void LoadTitles(Hero* hero);
  void ShowSkills(bool visible);
  void OnSkillSelected(SkillMiniView* view);
  void OnTitleButtonSelected();
  void OnSkillPageClosed();
  void OnSkillRoleSelected(MiniViewBase<>* view);
  bool IsSkillEditable(const SkillModel* skill) const { return skill != nullptr && _curAvailableXP >= skill->Cost; }
  RoleMiniView* CurrentSelectedRole() const { return _curSelectedRole.get(); }
  int CurrentAvailableXP() const { return _curAvailableXP; }

  // The inventory page.
  void OnInventoryClicked();
  void OnInventoryClosed();
  void OnHeroInventoryClicked(bool noSound);
  void OnGroupInventoryClicked();
  void OnInventoryItemSelected(MiniViewBase<>* view);
  void OnUpgradeItemSelected(MiniViewBase<>* view);
  void OnUpgradeItemConfirmed();
  void HideItemUpgradeDialog();
  // Some item could be exchanged for an upgrade now (the inventory indicator).
  bool IsAnyItemUpgradable();
  static bool HeroHasLevel4ItemEquipped(const std::vector<int>* itemIds);
  // The upgrade dialog opens for a hero's item / for a group item.
  static bool CanUpgradeHeroItem(const ItemModel* item, const std::vector<int>* heroItemIds);
  static bool CanUpgradeGroupItem(const ItemModel* item);
  // Both refill one shared list: the answer is valid until the next call.
  const std::vector<ItemModel*>& GetGroupItems();
  const std::vector<ItemModel*>& GetAllHeroItems();
  bool IsHeroInventoryVisible() const;
  void ShowInventoryPage(bool visible);
  void ShowItemUpgradeDialog();
  void SetInventoryHighlight(bool heroTab);
  void LoadHeroInventoryItems();
  void LoadGroupInventoryItems(const std::vector<ItemModel*>& items);
  void LoadUpgradesForItem(ItemModel* item);
  ItemModel* CurrentUpgradeItem() const { return _curUpgradeItem; }
  bool IsUpgradeEffectPlaying() const { return _upgradeEffectPlaying; }
  // Builds the page under the screen's root; the indicator goes on the Inventory button.
  void BuildInventoryPage(ostrel::GameObject* root, ostrel::GameObject* inventoryButton);

  Hero* CurrentSelectedHero() const { return _curSelectedHero; }
  bool IsFirstVisit() const { return _firstVisit; }
  static bool IsInputBlocked() { return ScenarioServices::InputHolds() > 0; }
  // The roles offered, in the order the buttons show them.
  const std::vector<RoleModel*>& OfferedRoles() const { return _offeredRoles; }

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

 private:
  enum class Handler { None, Roles, Skills };
  // The menu a reveal was opening; switching the interface's panels off stops
  // the routine, so it starts again when the screen is back.
  enum class Reveal { None, First, Second };
  Reveal _pendingReveal = Reveal::None;
  void LoadHeroes(bool showXP);
  void SetHandler(RestHeroView* view, Handler handler);
  void DisplayRoleSelection(RestHeroView* view);
  RestHeroView* GetNextEmptyHero() const;
  void UnselectHeroRoles();
  void ClearSelections();
  void HideRoleSelectionWindow();
  void UpdateLoreLabels(int lore);
  void UpdateEmbarkState();
  static bool AnyHeroWithoutRole();
  IMessagePopup* Dialog() const;
  ostrel::Routine CoroutineRevealFirstMenu();
  ostrel::Routine CoroutineRevealSecondMenu();
  ostrel::Routine CoroutineToRoleSelection();
  ostrel::Routine CoroutineFromRoleSelection();
  ostrel::Routine CoroutineMoveRoleButtons(ostrel::Vector3 target);
  ostrel::Routine CoroutineHideRoleSelection();
  ostrel::Routine CoroutineEmbark();
  ostrel::Routine CoroutineItemUpgradeFX(ItemModel* from, ItemModel* to);

  Hero* _curSelectedHero = nullptr;
  bool _firstVisit = false;
  // Set by Embark until the next ResetScene, so a second click launches nothing.
  bool _embarking = false;
  std::vector<RoleModel*> _offeredRoles;
  std::vector<int> _viewHooks;
  std::vector<Handler> _viewHandlers;
  std::vector<int> _roleHooks;
  std::vector<int> _tabHooks;
  ostrel::Ref<RoleMiniView> _curSelectedRole;
  int _curAvailableXP = 0;
  ostrel::Ref<ItemMiniView> _curHeroInventoryItem;
  ItemModel* _curGroupInventoryItem = nullptr;
  ItemModel* _curUpgradeItem = nullptr;
  std::unique_ptr<IA_LocalizationPacket> _messageUpgradeInstruction;
  std::vector<ItemModel*> _filteredItems = [] {
    std::vector<ItemModel*> v;
    v.reserve(kFilteredItemsCapacity);
    return v;
  }();
  std::vector<int> _inventoryHooks;
  std::vector<int> _upgradeHooks;
  bool _upgradeEffectPlaying = false;
  static inline UIRestScene* s_current = nullptr;
};

}  // namespace MOSK::VARN
