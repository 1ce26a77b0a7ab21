#pragma once
// The hero menu: the in-game dialog about the party, with three pages.
// Status shows a portrait per hero (name, last-stand difficulty, corruption),
// the party's lore and runs the last stands; the chronicle shows the message
// log one round at a time and pages through the campaign's completed
// adventures; the inventory shows each hero's three items and the shared ones.
// The dialog keeps no game state: it reads and writes the session.
//
// A last stand runs in the dialog's own popup, one step after the other:
// confirmation and kind (only when a player starts it by a portrait tap),
// the test, its result, possible titles, then the end (and a defeat when no
// hero is left standing).

#include <memory>
#include <string>
#include <vector>

#include "content/enums.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/color.h"
#include "scenario/services.h"

namespace ostrel {
class GameObject;
class Transform;
}  // namespace ostrel
namespace ostrel::ui {
class UIGrid;
class UILabel;
class UITexture;
}  // namespace ostrel::ui

class IA_LocalizationPacket;

namespace MOSK::VARN {

class Hero;
class InfiniteListPopulator;
class ItemMiniView;
class MessagePopup;
class UIHeroMenuDialog;
class UILocalizationPacket;
class UI_Game;

// One hero's card on the status page; a tap starts a last stand.
class UIHeroPortrait : public ostrel::Behaviour {
 public:
  static inline const ostrel::Color kDefeatedTint = ostrel::Color(0.5f, 0.5f, 0.5f, 1.0f);

  ostrel::Ref<ostrel::GameObject> LastStandDisplay;
  ostrel::Ref<ostrel::ui::UILabel> LabelDifficulty;
  ostrel::Ref<ostrel::ui::UITexture> TextureHero;
  ostrel::Ref<UILocalizationPacket> LabelName;
  ostrel::Ref<ostrel::GameObject> CorruptionDisplay;
  ostrel::Ref<ostrel::ui::UILabel> LabelCorruption;
  // The dialog a tap asks.
  ostrel::Ref<UIHeroMenuDialog> Dialog;

  // The hero is kept by its index and looked up in the session, so that a
  // party replaced since the load never leaves a dangling hero.
  void Load(Hero* hero);
  void Unload();
  void UpdateVisuals();
  void OnButtonPortraitClicked();
  Hero* Model() const;

 private:
  int _heroIndex = -1;
};

// A hero's name that grows under the pointer (no screen uses it yet).
class UIHeroLore : public ostrel::Behaviour {
 public:
  ostrel::Ref<UILocalizationPacket> LabelName;

  void Load(Hero* hero, bool unused);
  void Unload();
  void OnHeroLoreClicked() {}
  void OnHoverOver();
  void OnHoverOut();
  Hero* Model() const;

 private:
  int _heroIndex = -1;
};

class UIHeroMenuDialog : public Common::UITweenShowHide, public IHeroMenuDialog {
 public:
  static constexpr int kSlotsPerHero = 3;
  static constexpr int kTitleLastHeroStanding = 21;
  static constexpr int kTitleSeasoned = 13;
  static constexpr const char* kNoLastStandTest = "Unable to select a last stand test";
  static inline const ostrel::Color kCaptionColor = ostrel::Color(1, 1, 1, 1);

  ostrel::Ref<MessagePopup> PopupLastStand;
  ostrel::Ref<ostrel::Transform> TabHighlight;
  ostrel::Ref<ostrel::Transform> TabStatus, TabChronicle, TabInventory;
  ostrel::Ref<ostrel::ui::UILabel> LabelStatus, LabelChronicle, LabelInventory;
  ostrel::Ref<ostrel::GameObject> ParentHeroStatus;
  std::vector<ostrel::Ref<UIHeroPortrait>> HeroPortraits;
  ostrel::Ref<ostrel::ui::UIGrid> GridHeroes;
  ostrel::Ref<ostrel::ui::UILabel> LabelLore;
  ostrel::Ref<ostrel::GameObject> ParentChronicle;
  ostrel::Ref<UILocalizationPacket> LabelAdventureName;
  ostrel::Ref<InfiniteListPopulator> MessageScrollList;
  ostrel::Ref<InfiniteListPopulator> RoundScrollList;
  ostrel::Ref<ostrel::GameObject> ButtonAdventureLeft, ButtonAdventureRight;
  ostrel::Ref<ostrel::GameObject> ParentNoMessages;
  ostrel::Ref<ostrel::GameObject> ParentInventory;
  ostrel::Ref<ostrel::GameObject> Content_HeroInventory, Content_GroupInventory;
  std::vector<ostrel::Ref<ostrel::ui::UITexture>> HeroIcons;
  std::vector<ostrel::Ref<ItemMiniView>> Items_HeroInventory;
  std::vector<ostrel::Ref<ItemMiniView>> Items_GroupInventory;
  ostrel::Ref<ostrel::ui::UIGrid> GridEquipment;
  ostrel::Ref<ostrel::Transform> InventoryTabHighlight;
  ostrel::Ref<ostrel::Transform> ButtonHeroInventory, ButtonGroupInventory;
  ostrel::Ref<ostrel::ui::UILabel> LabelHeroInventory, LabelGroupInventory;
  ostrel::Ref<ostrel::GameObject> GONoItems;

  UIHeroMenuDialog();
  ~UIHeroMenuDialog() override;

  // --- IHeroMenuDialog
  void Load() override;
  void Show(bool tween) override { Common::UITweenShowHide::Show(tween); }
  void PerformLastStand(Hero* hero, int testType) override;

  void PerformLastStandHeroConfirmation(Hero* hero);
  void PerformLastStand(Hero* hero, DamageType type);
  void OnCloseButtonClicked();
  void OnStatusButtonClicked();
  void OnChronicleButtonClicked();
  void OnInventoryButtonClicked();
  void OnHeroInventoryClicked();
  void OnGroupInventoryClicked();
  void OnAdventureLeftButtonClicked();
  void OnAdventureRightButtonClicked();
  void OnChronicleRoundButtonClicked(int round);
  void UnloadAll();
  void HidePopup();
  static std::string GetVirtueKey(int index);

  // A last stand is under way (from its confirmation to its end).
  bool IsLastStandPending() const { return _pendingLastStandHeroIndex >= 0; }
  int PendingLastStandHeroIndex() const { return _pendingLastStandHeroIndex; }
  DamageType PendingLastStandType() const { return _pendingLastStandType; }
  int ChronicleRound() const { return _curChronicleRound; }
  int ChronicleAdventureIndex() const { return _curChronicleAdvIndex; }
  // The page shown: 0 status, 1 chronicle, 2 inventory, -1 none.
  int PageIndex() const { return _pageIndex; }
  // The text of the test in progress ("" before the first).
  std::string LastStandTestText() const;

 private:
  void HideAllPages();
  void SetPageIndexEnabled(int index);
  void LoadChroniclePage();
  void LoadMessagesForRound(int adventureId, int round);
  int ChronicleAdventureId() const;
  void LoadHeroInventory();
  void LoadGroupInventory();
  void MarkInventoryButton(bool heroView);
  void OnLastStandHeroConfirmation(bool confirmed);
  void OnLastStandDamageTypeChosen(bool physical);
  void OnLastStandTestFinished(bool passed);
  void AskLastStandTest();
  ostrel::Routine CoroutineAskTest();
  ostrel::Routine CoroutineAskKind();
  ostrel::Routine CoroutineStartTest(DamageType type);
  ostrel::Routine CoroutineLastStandResult(bool succeeded);
  void AddLog(const std::string& key) const;
  bool PopupShowing() const;
  UIHeroPortrait* PortraitOf(int heroIndex) const;

  int _curChronicleRound = 1;
  int _curChronicleAdvIndex = -1;
  int _pendingLastStandHeroIndex = -1;
  DamageType _pendingLastStandType = DamageType::Physical;
  int _pageIndex = -1;
  int _roundHandler = 0;
  std::unique_ptr<IA_LocalizationPacket> _messageLastStandHeroConfirmation;
  std::unique_ptr<IA_LocalizationPacket> _messageLastStand;
};

// Builds the dialog (hidden) under the display's shared panel, with its own
// last-stand popup, and hands it to the display.
UIHeroMenuDialog* BuildHeroMenuDialog(ostrel::GameObject* parent, UI_Game* hud);

}  // namespace MOSK::VARN
