/*
 * Declares one controller per wizard page, together with the tiles, toggles, cards and columns
 * that the player clicks. The clickable pieces hold the model or flag they stand for, while the
 * controller keeps the selection, enables Continue and runs the show and hide routines. The result
 * event carries just a direction, so it does not say which page comes next. The hero and item
 * pages are tied more closely: the hero page holds a reference to the item page, and the chosen
 * cards fly onto its columns. Models are held as plain pointers, so they must outlive the pages'
 * use of them.
 */
#pragma once
// The pages of the new-campaign wizard: campaign, difficulty, heroes,
// starting items and party name. Each page reports Continue or Back through
// its MenuNavResult; GameSetupController decides what follows and builds
// the save record from what the pages chose.

#include <functional>
#include <string>
#include <vector>

#include "frontend/menu_screen.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/math/vector.h"
#include "scenario/save_records.h"

namespace ostrel::ui {
// Forward declarations are enough because the widgets appear below only as pointers or Ref
// arguments. Code that reaches into a widget has to include that widget's own header.
class TweenAlpha;
class TweenPosition;
class TweenScale;
class UIButton;
class UICenterOnChild;
class UIInput;
class UILabel;
class UIPanel;
class UISprite;
class UITexture;
class UIWidget;
}  // namespace ostrel::ui

namespace MOSK::VARN {

class CampaignModel;
class HeroModel;
class ItemModel;

class GameSetupController;
class ItemMiniView;
class SlidingElement;
class CurtainFading;

// What the pages share: the result event, the sliding Back, Continue and
// title, and the page's panel.
class WizardPageBase : public ostrel::Behaviour {
 public:
  static constexpr float kFadeTime = 0.35f;

  // True means Continue and false means Back. A press that a page refuses, such as Continue with
  // an unusable party name, raises nothing.
  ostrel::Event<bool> MenuNavResult;
  ostrel::Ref<SlidingElement> ButtonContinue;
  ostrel::Ref<SlidingElement> ButtonBack;
  ostrel::Ref<SlidingElement> SpriteTitle;
  ostrel::Ref<ostrel::ui::UIPanel> PagePanel;

  // The Continue element's button (null without one).
  ostrel::ui::UIButton* ContinueButton() const;
  // A page can lack the button, so callers go through this pair instead of using the result of
  // ContinueButton unchecked.
  void SetContinueEnabled(bool enabled);
  bool ContinueEnabled() const;

 protected:
  // Raises MenuNavResult when something listens.
  void Raise(bool proceeded);
  // Back from the left, Continue from the right, waits for the title from the top.
  ostrel::Routine SlideIn();
  ostrel::Routine SlideOut();
};

// --- Campaign page -------------------------------------------------------------------------

class CampaignSelectController;

// One tile of the campaign strip. A tile is not bound to one campaign for life:
// SetupCampaignSelection may be called again to give it another model.
class CampaignSelection : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UITexture> CampaignImage;
  ostrel::Ref<ostrel::ui::UISprite> SpriteExteriorHighlight;
  ostrel::Ref<ostrel::ui::UISprite> SpriteInteriorHighlight;
  ostrel::Ref<ostrel::GameObject> TutorialBanner;
  ostrel::Ref<ostrel::GameObject> NewGraphic;
  ostrel::Ref<ostrel::ui::UILabel> LabelName;

  // Null until SetupCampaignSelection has run.
  CampaignModel* Model() const { return _model; }
  void SetupCampaignSelection(CampaignModel* campaign);
  void HighlightVisibility(bool visible);
  bool HighlightVisible() const;
  void LoadImage();
  void UnloadImage();
  void Clicked();

 private:
  // Not owned. The campaign has to stay alive for as long as the tile shows it.
  CampaignModel* _model = nullptr;
};

// The large panel that presents the selected campaign: art, texts, banners and notices. The
// controller decides which notice applies; this class holds the widgets and the routines that move
// and fade them.
class CampaignDisplay : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UITexture> SpriteCampaignArt;
  ostrel::Ref<ostrel::ui::UISprite> SpriteBackground;
  ostrel::Ref<ostrel::ui::UILabel> LabelTitle;
  ostrel::Ref<ostrel::ui::UILabel> LabelDescription;
  // Visible when LanguageCheck turns down an owned campaign, and Continue is then disabled as
  // well.
  ostrel::Ref<ostrel::GameObject> LanguageWarning;
  ostrel::Ref<ostrel::ui::UITexture> SpriteProductRequired;
  ostrel::Ref<ostrel::ui::UILabel> LabelProductRequired;
  // The localization key of the product-required line ("PRODUCT_NAME" is replaced).
  std::string ProductRequiredKey;
  ostrel::Ref<ostrel::GameObject> SpriteTutorialBanner;
  ostrel::Ref<ostrel::GameObject> SpriteNewBanner;
  ostrel::Ref<ostrel::ui::UISprite> SpriteCampaignArtGradient;
  ostrel::Ref<ostrel::ui::TweenPosition> TweenFrame;

  void HideAll();
  void SetBannersVisibility(const CampaignModel* campaign);
  ostrel::Routine FadeInDisplay();
  ostrel::Routine FadeOutDisplay();
  ostrel::Routine FadeInTextAndTitle();
  ostrel::Routine SlideInFrame();
};

// Keeps two positions: the selected campaign and the first one inside the visible window. The
// strip scrolls only when the selection leaves the window. With four campaigns, going right from 0
// to 1 and 2 moves nothing, and the step to 3 shifts the table by -240.
class CampaignSelectController : public WizardPageBase, public ISelectionMenu {
 public:
  static constexpr int kWindowWidth = 3;
  // Table movement in local x for one campaign, so it has to match the spacing of the tiles in the
  // strip.
  static constexpr float kScrollStep = 240.0f;
  // One more than kWindowWidth: three tiles fit in the window together, so both arrows stay hidden
  // until there is a fourth.
  static constexpr int kArrowsFrom = 4;
  // Nine used slots still allow Continue; the tenth disables it and brings up MaxSavesPopup. A
  // slot with a negative index is not counted.
  static constexpr int kSaveSlotLimit = 10;

  // Makes one tile under the table (the tile template).
  std::function<CampaignSelection*(ostrel::GameObject* table, CampaignModel* campaign, int index)> CampaignSelectionPrefab;
  ostrel::Ref<ostrel::ui::UIPanel> CampaignSelectionPanel;
  ostrel::Ref<ostrel::GameObject> CampaignMasterTable;
  ostrel::Ref<CampaignDisplay> MainCampaignDisplay;
  ostrel::Ref<ostrel::GameObject> LeftArrow;
  ostrel::Ref<ostrel::GameObject> RightArrow;
  ostrel::Ref<ostrel::GameObject> MaxSavesPopup;
  // Used by the campaign with id -1, where it stands between the first press of Continue and the
  // second.
  ostrel::Ref<ostrel::GameObject> PanelAdventureSelect;
  // Whether the current language covers a campaign's texts; unset: the persistent object's tables.
  std::function<bool(const CampaignModel*)> LanguageCheck;

  // Survives a visit to the difficulty page, so coming back highlights the same tile. The pointer
  // does not own the campaign.
  CampaignModel* SelectedCampaign = nullptr;
  std::vector<CampaignModel*> AllCampaigns;
  // Built once and reused on later visits. Filling it on each show would double the strip, giving
  // six tiles for three campaigns.
  std::vector<ostrel::Ref<CampaignSelection>> CampaignSelections;

  void Show() override;
  void Hide() override;
  ostrel::GameObject* Root() override { return gameObject(); }
  ostrel::Routine CoroutineShow();
  ostrel::Routine CoroutineHide();
  void HideAll();

  // Usually raises true straight away. For campaign id -1 the first press only opens
  // PanelAdventureSelect, and the second closes it and raises true.
  void OnButtonContinue();
  void OnButtonBack();
  void OnLeftArrowClicked();
  void OnRightArrowClicked();
  void CampaignClicked(CampaignSelection* tile);
  // Besides filling the display, this brings Continue and the notices up to date for the tile's
  // campaign. It can be called again for the same tile after the slots or the collection have
  // changed.
  void LoadCampaignDisplay(CampaignSelection* tile);
  // A missing product outranks full slots: Continue is disabled, but MaxSavesPopup stays hidden
  // even with ten saves. A campaign without adventures cannot continue either.
  void SetCampaignAvailability();
  // The first campaign has no left arrow and the last has no right arrow, so an arrow is visible
  // only when there is somewhere to go.
  void SetArrowVisibility();
  void TranslateCampaignSelection();
  void LoadCampaignBar();
  void InitializePage();
  void UnloadRuntimeAssets();

  int SelectedIndex() const { return _selectedIndex; }
  int WindowStart() const { return _campaignSelectionIndex; }
  bool Initialized() const { return _initialized; }

 private:
  ostrel::Routine AlignCampaignSelections();
  bool _initialized = false;
  // -1 means that nothing has been selected yet; otherwise it counts from 0 along the strip.
  int _selectedIndex = -1;
  // First campaign of the visible window. With four campaigns it is 0 or 1, since a window of
  // three starting at 1 already ends at the last one.
  int _campaignSelectionIndex = 0;
  bool _warnedNoAdventures = false;
};

// --- Difficulty page -----------------------------------------------------------------------

class DifficultyToggle : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::GameObject> EffectsParent;
  ostrel::Ref<SlidingElement> Slider;
  ostrel::Ref<ostrel::ui::TweenScale> ScaleButton;
  ostrel::Ref<ostrel::ui::TweenScale> ScaleEffects;
  // While this is true, clicks on the toggle are ignored, so a quick second click cannot undo the
  // selection in the middle of its animation.
  bool IsAnimating = false;
  // Changes with the click rather than at the end of the animation, so it can be true while
  // IsAnimating is still true.
  bool Value = false;

  ostrel::Routine CoroutineSelectAnimation();

 protected:
  // A routine cut short by the page's deactivation leaves no toggle deaf.
  void OnDisable() override { IsAnimating = false; }
};

// The three toggles act as a group in which at most one is on, and none is also a valid state:
// clicking the selected toggle clears it and disables Continue. Returning from a later page starts
// again with none selected.
class CampaignDifficultySelection : public WizardPageBase, public ISelectionMenu {
 public:
  static constexpr float kClickBlockTime = 0.35f;
  static constexpr float kHideSettleTime = 0.4f;

  // Starts as Normal even though no toggle is on, so this value alone does not show that the
  // player chose anything. Ask AnySelected for that.
  GameDifficulty SelectedDifficulty = GameDifficulty::Normal;
  ostrel::Ref<DifficultyToggle> NormalDiff;
  ostrel::Ref<DifficultyToggle> HardDiff;
  ostrel::Ref<DifficultyToggle> AdventureDiff;
  ostrel::Ref<ostrel::ui::UILabel> LabelDifficulty;
  ostrel::Ref<ostrel::ui::UILabel> LabelDescription;

  // The wizard starts CoroutineShow itself.
  void Show() override {}
  void Hide() override;
  ostrel::GameObject* Root() override { return gameObject(); }
  ostrel::Routine CoroutineShow();
  ostrel::Routine CoroutineHide();

  // These handlers differ only in the toggle they pass on, which keeps the rules for selecting,
  // clearing and ignoring a click in Clicked.
  void OnNormalClicked() { Clicked(NormalDiff.get()); }
  void OnHardClicked() { Clicked(HardDiff.get()); }
  void OnAdventureClicked() { Clicked(AdventureDiff.get()); }
  void OnContinueButtonClicked() { Raise(true); }
  void OnButtonBackClicked() { Raise(false); }
  // Losing a selection sounds different by cause: going from Hard to Normal starts just the Normal
  // cue, while switching the selected toggle off starts the button cue. The fire loop fades either
  // way.
  void UnselectDifficulty(DifficultyToggle* toggle, bool playSound);
  void UpdateContinueButtonState();
  bool AnySelected() const;

 private:
  void Clicked(DifficultyToggle* toggle);
  void Select(DifficultyToggle* toggle, GameDifficulty difficulty);
  void UpdateToggle(DifficultyToggle* toggle);
  ostrel::Routine CoroutinePreventClick();
  ostrel::Routine CoroutineKnockingAnimation(SlidingElement* slider, float delay);
};

// --- Hero page ------------------------------------------------------------------------------

class HeroSelectController;

// A hero card in the scrolling grid. It reports clicks to HeroController, which owns the party, so
// a click does not guarantee that the card becomes selected: a full party refuses it.
class HeroSelectionSlot : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UITexture> HeroPortrait;
  ostrel::Ref<ostrel::ui::UILabel> LabelName;
  ostrel::Ref<HeroSelectController> HeroController;
  ostrel::Ref<ostrel::ui::TweenScale> TweenSelectedScale;
  ostrel::Ref<ostrel::GameObject> SelectedGlow;
  ostrel::Ref<ostrel::ui::UIWidget> Widget;

  HeroModel* Model() const { return _model; }
  bool IsSelected() const;
  void LoadHeroModel(HeroModel* hero);
  void Unload();
  void DisplaySelected();
  void DisplayUnselected();
  void Show(bool tween);
  void Hide(bool tween, bool keepActive);
  void OnClicked();

 private:
  HeroModel* _model = nullptr;
};

// One place in the party. A click empties it and leaves the other places where they are.
class HeroPartySlot : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UITexture> HeroIcon;
  ostrel::Ref<ostrel::ui::UILabel> LabelName;
  ostrel::Ref<ostrel::ui::UISprite> Frame;
  // Says whether the place is filled. Check it before using Model.
  bool isSelected = false;
  ostrel::Ref<ostrel::ui::UIButton> MyButton;
  ostrel::Ref<HeroSelectController> HeroController;

  HeroModel* Model() const { return _model; }
  void Load(HeroSelectionSlot* card);
  void Load(HeroModel* hero);
  void Unload();
  void OnClicked();

 private:
  HeroModel* _model = nullptr;
};

class StartingItemController;

// Builds the party from clicked cards and keeps the grid centred within bounds. Slot order is
// party order, and it carries through to the saved heroes and to the columns of the item page.
class HeroSelectController : public WizardPageBase {
 public:
  static constexpr int MAX_PARTY_SIZE = 5;
  // One hero is no party: the button to go on stays disabled until a second is chosen.
  static constexpr int kMinPartySize = 2;
  static constexpr float kSpringStrength = 8.0f;
  // So stiff that the grid appears to jump. It applies to a single move; HeroCenter itself goes on
  // holding kSpringStrength for later ones.
  static constexpr float kInstantSpringStrength = 1000.0f;
  static constexpr float kFlightTime = 0.35f;

  ostrel::Ref<ostrel::ui::UIButton> ButtonNext;
  ostrel::Ref<GameSetupController> SetupController;
  // May contain gaps, and a new hero takes the first. With 901, 902, 903 chosen, emptying the
  // second place and clicking 904 gives 901, 904, 903.
  std::vector<ostrel::Ref<HeroPartySlot>> PartyHeroes;
  // Makes one card under the grid (the card template).
  std::function<HeroSelectionSlot*(ostrel::GameObject* grid, HeroModel* hero)> SelectionSlotPrefab;
  ostrel::Ref<ostrel::ui::UIButton> ButtonLeft;
  ostrel::Ref<ostrel::ui::UIButton> ButtonRight;
  ostrel::Ref<ostrel::GameObject> HeroGrid;
  ostrel::Ref<ostrel::ui::UICenterOnChild> HeroCenter;
  ostrel::Ref<CurtainFading> CurtainFader;
  ostrel::Ref<ostrel::ui::UIPanel> WidgetContainer;
  ostrel::Ref<StartingItemController> StartingItems;
  std::vector<ostrel::Ref<HeroSelectionSlot>> HeroSelectionSlots;

  void Initialize();
  void ResetSelectionSlots();
  ostrel::Routine CoroutineShow();
  ostrel::Routine CoroutineShowFromItems();
  ostrel::Routine CoroutineHide(bool back);

  void OnButtonContinue();
  void OnButtonBack() { Raise(false); }
  void OnPageLeft();
  void OnPageRight();
  // Works as a switch: an unchosen card joins the party and a chosen one leaves it. A null card,
  // or a sixth hero, changes nothing.
  void OnSelectionSlotSelected(HeroSelectionSlot* card);
  void OnPartySlotSelected(HeroPartySlot* slot);
  // Pulls a card outside CentreBounds back to the nearest allowed one. With six cards, a report of
  // card 0 centres 1 and a report of card 5 centres 3. The paging buttons are then set to match.
  void OnCenter(ostrel::GameObject* centred);
  void ResetCenter(bool instant);

  int CurrentIndex() const { return _currentIndex; }
  int StartingIndex() const;
  int SelectedCount() const { return _curNumSelected; }
  bool Initialized() const { return _initialized; }
  const std::vector<HeroModel*>& DisplayableHeroes() const { return _displayableHeroes; }
  // The centring bounds of N cards: [low, high]; with fewer than four cards both are the middle card.
  static std::pair<int, int> CentreBounds(int count);

  // Moves the object to the world position over the duration (smootherstep).
  static ostrel::Routine CoroutineTranslatePortrait(ostrel::Ref<ostrel::GameObject> go, ostrel::Vector3 end,
                                                    float duration);

 protected:
  void OnDestroy() override;

 private:
  void LoadHeroPage(const std::vector<HeroModel*>& heroes);
  void UpdateCenteringIndex();
  void CenterOn(int index);
  HeroPartySlot* SlotHolding(const HeroModel* hero) const;
  ostrel::Routine CoroutineTransitionToStartingItems();
  // The list is taken by value so that a routine spread over many frames keeps its own copy. The
  // cards in it are still borrowed.
  ostrel::Routine CoroutineFadeOutUnselectedPortraits(std::vector<HeroSelectionSlot*> cards);
  ostrel::Routine CoroutinePlaceSelectedPortraits(std::vector<HeroSelectionSlot*> cards);
  ostrel::Routine CoroutineReplacePortraits();

  bool _initialized = false;
  bool _recentering = false;
  int _curNumSelected = 0;
  int _currentIndex = -1;
  // A list of its own, sorted by displayed name. The sort must not touch the catalogue, whose
  // order other callers see.
  std::vector<HeroModel*> _displayableHeroes;
  std::vector<HeroModel*> _allHeroes;
};

// --- Starting items and party name -----------------------------------------------------------

class ItemSelectionSlot : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::ui::UILabel> HeroName;
  ostrel::Ref<ostrel::ui::UITexture> HeroImage;
  // [0] armour, [1] weapon, [2] second weapon.
  std::vector<ostrel::Ref<ItemMiniView>> ItemSelections;
  ostrel::Ref<ostrel::ui::UIPanel> WidgetItems;
  ostrel::Ref<ostrel::ui::UISprite> SpriteDarkener;
  ostrel::Ref<StartingItemController> OverviewController;

  HeroModel* Model() const { return _model; }
  void ResetDisplay();
  void DisplayHero(HeroModel* hero);
  void OnArmorClicked(ItemMiniView* card);
  void OnWeaponClicked(ItemMiniView* card);

 private:
  HeroModel* _model = nullptr;
  bool _subscribed = false;
};

// Shares a limited stock among the heroes. Items already on the columns count as used, and earlier
// heroes get their defaults first, so a later hero may start with an empty card.
class StartingItemController : public WizardPageBase, public ISelectionMenu {
 public:
  // Checked against the hero's Traits. Such a hero is offered no two-handed weapon and gets no
  // second weapon card.
  static constexpr int kBurrowkin = 8;
  // A localization key rather than a displayed name, so the check does not depend on the language.
  // This hero keeps the second weapon card even with a two-handed weapon.
  static constexpr const char* kDualWieldHero = "HERO_BELDISSA_NAME";

  ostrel::Ref<GameSetupController> SetupController;
  std::vector<ostrel::Ref<ItemSelectionSlot>> OverviewItems;
  ostrel::Ref<ostrel::ui::UIPanel> PanelItemReplacement;
  std::vector<ostrel::Ref<ItemMiniView>> ItemReplacements;
  ostrel::Ref<ostrel::ui::UILabel> LabelInstructions;

  void Show() override;
  void Hide() override;
  ostrel::GameObject* Root() override { return gameObject(); }
  ostrel::Routine CoroutineShow();
  ostrel::Routine CoroutineHide();

  void LoadPage();
  bool IsItemAvailable(const ItemModel* item) const;
  void OpenReplacementWindow(ItemMiniView* card, ItemSelectionSlot* column);
  void LoadItemSubstitutes(ItemMiniView* card, HeroModel* hero);
  // The item does not always land on the clicked card: a two-handed weapon picked for the second
  // weapon card goes to the main one.
  void OnReplacementSelected(ItemMiniView* candidate);
  void HideReplacementWindow();
  void OnButtonContinue();
  void OnButtonBack() { Raise(false); }

  const std::vector<ItemModel*>& FilteredItems() const { return _filteredItems; }
  // Null once the replacement window has closed.
  ItemMiniView* SelectedCard() const { return _curSelectedItem; }

 protected:
  void OnEnable() override;

 private:
  ostrel::Routine CoroutineShowReplacementWindow(ostrel::Ref<ItemMiniView> card, ostrel::Ref<ItemSelectionSlot> column);
  ostrel::Routine CoroutineHideReplacementWindow();
  std::vector<ItemModel*> _filteredItems;
  ItemSelectionSlot* _curSelectedHero = nullptr;
  ItemMiniView* _curSelectedItem = nullptr;
};

class PartyNameController : public WizardPageBase, public ISelectionMenu {
 public:
  static constexpr int kCharacterLimit = 24;
  static constexpr float kHideTime = 0.4375f;

  ostrel::Ref<GameSetupController> SetupController;
  ostrel::Ref<ostrel::ui::UIInput> PartyName;
  ostrel::Ref<ostrel::ui::TweenAlpha> NameWarningDialogue;

  void Show() override;
  void Hide() override;
  ostrel::GameObject* Root() override { return gameObject(); }
  ostrel::Routine CoroutineShow();
  ostrel::Routine CoroutineHide();

  void LoadPage();
  // When AcceptedName returns nothing usable, the warning appears and MenuNavResult is not raised,
  // so the wizard stays here.
  void OnButtonContinue();
  void OnButtonBack() { Raise(false); }
  // Longer text plays the scribble sound and shorter text the erase sound: from 11 to 12
  // characters is writing, and back to 11 is erasing.
  void OnInputChanged();
  void DisplayWarning();
  void HideWarning();
  bool WarningShown() const;
  // The name as stored: trimmed; empty when refused (the default name, or blank).
  static std::string AcceptedName(const std::string& text);

 private:
  ostrel::Routine CoroutineDisplayWarning();
  ostrel::Routine CoroutineHideWarning();
  bool _isAnimating = false;
  size_t _lastLength = 0;
};

}  // namespace MOSK::VARN
