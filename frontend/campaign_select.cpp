/*
 * Runs a campaign selection page: a row of tiles, a detail panel for the chosen campaign, and
 * Continue and Back buttons. The first CoroutineShow builds the tiles through LoadCampaignBar, and
 * AlignCampaignSelections then sets them up and selects the first; later shows reuse them. A click
 * climbs from the tile to the page, where CampaignClicked moves the highlight, LoadCampaignDisplay
 * refills the panel and SetCampaignAvailability decides whether Continue works. AllCampaigns and
 * CampaignSelections share their indexes, and _selectedIndex points into both. The result leaves
 * through MenuNavResult, true for Continue and false for Back.
 */
#include <algorithm>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/wizard_pages.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/save_load_utility.h"
#include "scenario/services.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

using MOSK::Common::WidgetExtensions;
using ostrel::ui::Localization;

namespace {

// An empty reference is skipped, so callers need not test optional objects. This overload takes
// the GameObject itself; the template below reaches it through the widget.
void SetOn(const ostrel::Ref<ostrel::GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

template <class W>
void SetOn(const ostrel::Ref<W>& w, bool on) {
  if (w) w->gameObject()->SetActive(on);
}

// Gives nullptr for a sprite without a path or without an asset. HasPath is asked first, so Asset
// is not requested for a sprite that names nothing. The cast is unchecked and relies on the
// sprite's texture being an ostrel::Texture.
std::shared_ptr<ostrel::Texture> TextureOf(RuntimeSprite& sprite) {
  std::shared_ptr<ostrel::Sprite> s = sprite.HasPath() ? sprite.Asset() : nullptr;
  return s ? std::static_pointer_cast<ostrel::Texture>(s->texture()) : nullptr;
}

}  // namespace

// --- The shared page parts -----------------------------------------------------------------

ostrel::ui::UIButton* WizardPageBase::ContinueButton() const {
  // Looked up at each call and not cached. Callers must handle nullptr, which stands both for a
  // missing element and for an element without a UIButton.
  return ButtonContinue ? ButtonContinue->GetComponent<ostrel::ui::UIButton>() : nullptr;
}

void WizardPageBase::SetContinueEnabled(bool enabled) {
  if (ostrel::ui::UIButton* b = ContinueButton()) b->SetIsEnabled(enabled);
}

// A missing button counts as disabled.
bool WizardPageBase::ContinueEnabled() const {
  ostrel::ui::UIButton* b = ContinueButton();
  return b != nullptr && b->isEnabled();
}

void WizardPageBase::Raise(bool proceeded) {
  if (!MenuNavResult.empty()) MenuNavResult.Invoke(proceeded);
}

// The two button slides run beside the title's, but only the title is awaited, so it alone decides
// when the caller goes on. Without a title the routine ends as soon as the button slides are
// started.
ostrel::Routine WizardPageBase::SlideIn() {
  // The slides run on the page: an inactive element cannot host its own.
  if (ButtonBack) StartCoroutine(ButtonBack->SlideButtonFromLeft(true, false));
  if (ButtonContinue) StartCoroutine(ButtonContinue->SlideButtonFromRight(true));
  if (SpriteTitle) {
    SpriteTitle->gameObject()->SetActive(true);
    ostrel::Routine title = SpriteTitle->SlideTitleFromTop(true);
    co_await std::move(title);
  }
}

// Parts that are already inactive are skipped, so a page hidden before its buttons came in does
// not slide them out. As in SlideIn, only the title holds up the caller.
ostrel::Routine WizardPageBase::SlideOut() {
  if (ButtonBack && ButtonBack->gameObject()->activeSelf()) StartCoroutine(ButtonBack->SlideButtonFromLeft(false, false));
  if (ButtonContinue && ButtonContinue->gameObject()->activeSelf())
    StartCoroutine(ButtonContinue->SlideButtonFromRight(false));
  if (SpriteTitle && SpriteTitle->gameObject()->activeSelf()) {
    ostrel::Routine title = SpriteTitle->SlideTitleFromTop(false);
    co_await std::move(title);
  }
}

// --- Tiles ----------------------------------------------------------------------------------

void CampaignSelection::SetupCampaignSelection(CampaignModel* campaign) {
  _model = campaign;
  // A null campaign hides both marks and leaves the old name in place. The two marks are
  // independent here, so a new tutorial campaign shows both on its tile.
  SetOn(NewGraphic, campaign != nullptr && campaign->IsNew());
  SetOn(TutorialBanner, campaign != nullptr && campaign->HasTutorial);
  if (LabelName && campaign != nullptr) LabelName->SetText(Localization::Get(campaign->TitleKey));
}

void CampaignSelection::HighlightVisibility(bool visible) {
  SetOn(SpriteExteriorHighlight, visible);
  SetOn(SpriteInteriorHighlight, visible);
}

// Reads the exterior sprite alone; HighlightVisibility sets both sprites together, so one answers
// for the pair.
bool CampaignSelection::HighlightVisible() const {
  return SpriteExteriorHighlight && SpriteExteriorHighlight->gameObject()->activeSelf();
}

void CampaignSelection::LoadImage() {
  // Needs the model from SetupCampaignSelection; a tile without one keeps its present texture.
  if (_model == nullptr || !CampaignImage) return;
  CampaignImage->SetMainTexture(TextureOf(_model->ThumbnailImage));
}

void CampaignSelection::UnloadImage() {
  if (CampaignImage) CampaignImage->SetMainTexture(nullptr);
}

// Climbs the parents to the nearest object that carries the page, so the tile needs no stored link
// to it. Without such a parent the click does nothing.
void CampaignSelection::Clicked() {
  for (ostrel::Transform* t = transform()->parent(); t != nullptr; t = t->parent()) {
    if (auto* page = t->gameObject()->GetComponent<CampaignSelectController>()) {
      page->CampaignClicked(this);
      // CampaignClicked returns early for the campaign already selected, so the highlight is set
      // here to cover that case too.
      HighlightVisibility(true);
      return;
    }
  }
}

// --- The detail panel -----------------------------------------------------------------------

void CampaignDisplay::HideAll() {
  SetOn(SpriteBackground, false);
  SetOn(SpriteCampaignArt, false);
  SetOn(LabelTitle, false);
  SetOn(LabelDescription, false);
  SetOn(LanguageWarning, false);
  SetOn(SpriteProductRequired, false);
  if (LabelProductRequired) LabelProductRequired->gameObject()->SetActive(false);
  SetOn(SpriteCampaignArtGradient, false);
  if (TweenFrame) TweenFrame->gameObject()->SetActive(false);
}

// Shows at most one banner, and the tutorial one wins: a campaign that is both new and a tutorial
// gets only the tutorial banner. Both are cleared first so that nothing stays from the previous
// campaign.
void CampaignDisplay::SetBannersVisibility(const CampaignModel* campaign) {
  SetOn(SpriteTutorialBanner, false);
  SetOn(SpriteNewBanner, false);
  if (campaign == nullptr) return;
  if (campaign->HasTutorial) SetOn(SpriteTutorialBanner, true);
  else if (campaign->IsNew()) SetOn(SpriteNewBanner, true);
}

ostrel::Routine CampaignDisplay::FadeInDisplay() {
  ostrel::Ref<CampaignDisplay> self(this);
  // Started without waiting, so that the background fades together with the art.
  if (SpriteBackground) StartCoroutine(WidgetExtensions::FadeIn(SpriteBackground.get(), WizardPageBase::kFadeTime));
  if (SpriteCampaignArt) {
    ostrel::Routine art = WidgetExtensions::FadeIn(SpriteCampaignArt.get(), WizardPageBase::kFadeTime);
    co_await std::move(art);
  } else {
    // Without art the routine still lasts one fade time, which keeps the steps after it in
    // CoroutineShow from starting while the background is fading.
    co_await ostrel::WaitForSeconds(WizardPageBase::kFadeTime);
  }
}

ostrel::Routine CampaignDisplay::FadeOutDisplay() {
  if (SpriteBackground) StartCoroutine(WidgetExtensions::FadeOut(SpriteBackground.get(), WizardPageBase::kFadeTime, false));
  if (SpriteCampaignArt) {
    ostrel::Routine art = WidgetExtensions::FadeOut(SpriteCampaignArt.get(), WizardPageBase::kFadeTime, false);
    co_await std::move(art);
  }
}

// The description starts after the title has finished, so with both labels present the text takes
// two fades.
ostrel::Routine CampaignDisplay::FadeInTextAndTitle() {
  ostrel::Ref<CampaignDisplay> self(this);
  if (LabelTitle) {
    ostrel::Routine r = WidgetExtensions::FadeIn(LabelTitle.get(), WizardPageBase::kFadeTime);
    co_await std::move(r);
  }
  // The panel can be destroyed while the title fades, so its members are read again only after
  // this test.
  if (!self) co_return;
  if (LabelDescription) {
    ostrel::Routine r = WidgetExtensions::FadeIn(LabelDescription.get(), WizardPageBase::kFadeTime);
    co_await std::move(r);
  }
}

ostrel::Routine CampaignDisplay::SlideInFrame() {
  if (TweenFrame) {
    TweenFrame->gameObject()->SetActive(true);
    // Rewound before playing, so the frame slides in again on later shows and does not stay at its
    // end position.
    TweenFrame->ResetToBeginning();
    TweenFrame->PlayForward();
  }
  if (SpriteCampaignArtGradient) {
    ostrel::Routine r = WidgetExtensions::FadeIn(SpriteCampaignArtGradient.get(), WizardPageBase::kFadeTime);
    co_await std::move(r);
  }
}

// --- The page -------------------------------------------------------------------------------

void CampaignSelectController::Show() {
  // Activated before StartCoroutine, because an inactive object cannot host the routine. The
  // adventure panel is closed so that Continue can open it afresh.
  gameObject()->SetActive(true);
  SetOn(PanelAdventureSelect, false);
  StartCoroutine(CoroutineShow());
}

// Coroutines are stopped before the widgets are hidden; otherwise a CoroutineShow still under way
// could turn them on again.
void CampaignSelectController::Hide() {
  // Behind the black fade: at once.
  StopAllCoroutines();
  HideAll();
  gameObject()->SetActive(false);
}

void CampaignSelectController::HideAll() {
  if (MainCampaignDisplay) MainCampaignDisplay->HideAll();
  SetOn(ButtonContinue, false);
  SetOn(ButtonBack, false);
  SetOn(SpriteTitle, false);
  if (CampaignSelectionPanel) {
    // Alpha goes to zero as well, so that the panel is still transparent when CoroutineShow
    // activates it just before its fade.
    CampaignSelectionPanel->SetAlpha(0.0f);
    CampaignSelectionPanel->gameObject()->SetActive(false);
  }
  SetOn(LeftArrow, false);
  SetOn(RightArrow, false);
}

void CampaignSelectController::InitializePage() {
  SelectedCampaign = nullptr;
  // Set before any tile exists. From then on CoroutineShow takes the reuse branch, even if
  // LoadCampaignBar returns early.
  _initialized = true;
  _campaignSelectionIndex = 0;
  _selectedIndex = -1;
  AllCampaigns.clear();
  // Raw pointers are kept, so the models must be owned elsewhere for as long as the page uses
  // them.
  for (const auto& c : UserCollectionManager::GetCampaigns(false, false)) AllCampaigns.push_back(c.get());
  // Filled with empty references up front, so that tile i always belongs to AllCampaigns[i], even
  // where no tile gets made.
  CampaignSelections.assign(AllCampaigns.size(), ostrel::Ref<CampaignSelection>());
}

void CampaignSelectController::LoadCampaignBar() {
  InitializePage();
  if (!CampaignMasterTable || !CampaignSelectionPrefab) return;
  for (size_t i = 0; i < AllCampaigns.size(); ++i) {
    // A null campaign leaves a gap at its index, which is why the loops over CampaignSelections
    // test each entry.
    if (AllCampaigns[i] == nullptr) continue;
    CampaignSelection* tile = CampaignSelectionPrefab(CampaignMasterTable.get(), AllCampaigns[i], static_cast<int>(i));
    // Leaves before the grid is laid out and before AlignCampaignSelections starts, so no campaign
    // is selected on this path.
    if (tile == nullptr) {
      ostrel::Debug::LogError("Campaign page: the tile template has no campaign tile");
      return;
    }
    CampaignSelections[i] = ostrel::Ref<CampaignSelection>(tile);
  }
  if (auto* grid = CampaignMasterTable->GetComponent<ostrel::ui::UIGrid>()) grid->Reposition();
  StartCoroutine(AlignCampaignSelections());
}

// Finishes what LoadCampaignBar began, one frame end later, so that it works on positions the grid
// has already set.
ostrel::Routine CampaignSelectController::AlignCampaignSelections() {
  ostrel::Ref<CampaignSelectController> self(this);
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  for (size_t i = 0; i < CampaignSelections.size(); ++i) {
    CampaignSelection* tile = CampaignSelections[i].get();
    if (tile == nullptr) continue;
    ostrel::Vector3 p = tile->transform()->localPosition();
    // Only the height is reset; x and z keep the values from the layout.
    tile->transform()->SetLocalPosition(ostrel::Vector3(p.x, 0.0f, p.z));
    tile->SetupCampaignSelection(AllCampaigns[i]);
  }
  // The first tile is taken by its place in the table and not from CampaignSelections[0], which
  // may be an empty gap. With no tiles it stays nullptr, and LoadCampaignDisplay then just logs.
  CampaignSelection* first = nullptr;
  if (CampaignMasterTable && CampaignMasterTable->transform()->childCount() > 0)
    first = CampaignMasterTable->transform()->GetChild(0)->gameObject()->GetComponent<CampaignSelection>();
  LoadCampaignDisplay(first);
}

// Makes the tile the selected one and refills the detail panel from its model. It turns the new
// highlight on but does not clear the old one, which is the job of CampaignClicked.
void CampaignSelectController::LoadCampaignDisplay(CampaignSelection* tile) {
  if (tile == nullptr) {
    ostrel::Debug::Log("Trying to load NULL campaign.");
    return;
  }
  SelectedCampaign = tile->Model();
  // Found by searching the list; a tile that is not in it leaves -1, which the callers' range
  // checks treat as no selection.
  _selectedIndex = -1;
  for (size_t i = 0; i < CampaignSelections.size(); ++i)
    if (CampaignSelections[i].get() == tile) _selectedIndex = static_cast<int>(i);
  tile->HighlightVisibility(true);
  if (MainCampaignDisplay && SelectedCampaign) {
    CampaignDisplay* d = MainCampaignDisplay.get();
    if (d->LabelTitle) d->LabelTitle->SetText(Localization::Get(SelectedCampaign->TitleKey));
    if (d->LabelDescription) d->LabelDescription->SetText(Localization::Get(SelectedCampaign->DescriptionKey));
    if (d->SpriteCampaignArt) d->SpriteCampaignArt->SetMainTexture(TextureOf(SelectedCampaign->Image));
    d->SetBannersVisibility(SelectedCampaign);
  }
  SetCampaignAvailability();
}

// Works out whether Continue may be pressed: the required product must be owned, the language
// supported, a save slot free and a first adventure present. It also sets the matching notices.
// LoadCampaignDisplay calls it on selection, and CoroutineShow calls it again because HideAll has
// switched those notices off.
void CampaignSelectController::SetCampaignAvailability() {
  CampaignModel* campaign = SelectedCampaign;
  if (campaign == nullptr) return;
  CampaignDisplay* d = MainCampaignDisplay.get();
  bool productPresent = true;
  ProductModel* product = campaign->RequiredProduct.get();
  if (product != nullptr) {
    if (d && d->SpriteProductRequired) {
      d->SpriteProductRequired->gameObject()->SetActive(true);
      d->SpriteProductRequired->SetMainTexture(TextureOf(product->Image));
    }
    if (d && d->LabelProductRequired && !d->ProductRequiredKey.empty()) {
      std::string text = Localization::Get(d->ProductRequiredKey);
      const std::string name = Localization::Get(product->NameKey);
      // The search resumes after the inserted name, so a name that itself contains the marker
      // cannot loop forever. The 12 is the length of PRODUCT_NAME: in "Needs PRODUCT_NAME" the
      // marker is found at 6 and characters 6 to 17 are replaced.
      for (size_t at = text.find("PRODUCT_NAME"); at != std::string::npos; at = text.find("PRODUCT_NAME", at + name.size()))
        text.replace(at, 12, name);
      d->LabelProductRequired->SetText(text);
    }
    productPresent = UserCollectionManager::IsOwned(product);
  } else if (d && d->SpriteProductRequired) {
    d->SpriteProductRequired->gameObject()->SetActive(false);
  }
  // The product line is shown only while the product is missing.
  if (d && d->LabelProductRequired) d->LabelProductRequired->gameObject()->SetActive(product != nullptr && !productPresent);
  // The sprite was switched on above before ownership was known, so an owned product hides it
  // again. Sprite and line thus show together, and only for a missing product.
  if (d && d->SpriteProductRequired && productPresent) d->SpriteProductRequired->gameObject()->SetActive(false);

  bool languageSupported = true;
  // The id -1 skips the language check here and the adventure check below; OnButtonContinue gives
  // it the adventure panel instead. Without LanguageCheck or a persistent object the language
  // counts as supported.
  if (campaign->Id() != -1) {
    if (LanguageCheck) languageSupported = LanguageCheck(campaign);
    else if (PersistentGameObject::IsInitialized())
      languageSupported = PersistentGameObject::Instance()->IsCurrentLanguageSupportedForCampaign(campaign);
  }
  const bool available = productPresent && languageSupported;
  bool canContinue = available;
  if (available) {
    const size_t slots = SaveLoadUtility::GetExistingIndexes(true).size();
    // The limit itself is already full: with kSaveSlotLimit saves Continue is blocked and the
    // popup shown, with one fewer it is allowed. The popup stays hidden for an unavailable
    // campaign, whose own notice gives the reason.
    canContinue = slots < static_cast<size_t>(kSaveSlotLimit);
    SetOn(MaxSavesPopup, !canContinue);
  } else {
    SetOn(MaxSavesPopup, false);
  }
  // Finishing needs the campaign's first adventure.
  const bool hasAdventure = !campaign->Adventures.empty() && campaign->Adventures.front();
  if (!hasAdventure && campaign->Id() != -1) {
    // The flag belongs to the page and not to the campaign, so one error is logged however many
    // campaigns lack an adventure.
    if (!_warnedNoAdventures) ostrel::Debug::LogError("Campaign page: campaign " + std::to_string(campaign->Id()) + " has no adventure");
    _warnedNoAdventures = true;
    canContinue = false;
  }
  SetContinueEnabled(canContinue);
  if (d && d->LanguageWarning) d->LanguageWarning->SetActive(!languageSupported);
}

// Selecting the same campaign again is ignored, which avoids a second sound and a needless refill.
void CampaignSelectController::CampaignClicked(CampaignSelection* tile) {
  if (tile == nullptr || tile->Model() == SelectedCampaign) return;
  // The old highlight must go off before LoadCampaignDisplay overwrites _selectedIndex, the only
  // record of which tile had it.
  if (_selectedIndex >= 0 && _selectedIndex < static_cast<int>(CampaignSelections.size()) && CampaignSelections[_selectedIndex])
    CampaignSelections[_selectedIndex]->HighlightVisibility(false);
  VARN_AudioExtension::PlayHighlightSound(FrontEndAudio());
  LoadCampaignDisplay(tile);
  SetArrowVisibility();
}

// Below kArrowsFrom tiles neither arrow shows. From there on the first tile hides the left arrow
// and the last hides the right one: of 10 tiles, index 0 has only right and index 9 only left.
void CampaignSelectController::SetArrowVisibility() {
  const int count = static_cast<int>(CampaignSelections.size());
  SetOn(LeftArrow, count >= kArrowsFrom && _selectedIndex > 0);
  SetOn(RightArrow, count >= kArrowsFrom && _selectedIndex < count - 1);
}

void CampaignSelectController::OnLeftArrowClicked() {
  const int to = _selectedIndex - 1;
  // Stops at the end of the row; the selection does not wrap round.
  if (to < 0 || to >= static_cast<int>(CampaignSelections.size())) return;
  CampaignClicked(CampaignSelections[to].get());
  if (CampaignSelections[_selectedIndex]) CampaignSelections[_selectedIndex]->HighlightVisibility(true);
  TranslateCampaignSelection();
}

void CampaignSelectController::OnRightArrowClicked() {
  const int to = _selectedIndex + 1;
  if (to < 0 || to >= static_cast<int>(CampaignSelections.size())) return;
  CampaignClicked(CampaignSelections[to].get());
  if (CampaignSelections[_selectedIndex]) CampaignSelections[_selectedIndex]->HighlightVisibility(true);
  TranslateCampaignSelection();
}

// Keeps the selected tile inside a window of kWindowWidth tiles that starts at
// _campaignSelectionIndex. It moves one step per call, which is enough for the arrows because they
// change the selection by one.
void CampaignSelectController::TranslateCampaignSelection() {
  if (!CampaignMasterTable) return;
  const int d = _selectedIndex - _campaignSelectionIndex;
  ostrel::Transform* t = CampaignMasterTable->transform();
  ostrel::Vector3 p = t->localPosition();
  // With the window at 0, selecting index kWindowWidth gives d equal to the width. The table moves
  // left one step and the window starts at 1, so the tile becomes the last visible one.
  if (d >= kWindowWidth) {
    t->SetLocalPosition(ostrel::Vector3(p.x - kScrollStep, p.y, p.z));
    ++_campaignSelectionIndex;
  } else if (d < 0) {
    t->SetLocalPosition(ostrel::Vector3(p.x + kScrollStep, p.y, p.z));
    --_campaignSelectionIndex;
  }
}

void CampaignSelectController::OnButtonContinue() {
  if (SelectedCampaign == nullptr) return;
  // For id -1 the first press only opens the adventure panel. The next press finds it active,
  // falls through and reports the result.
  if (SelectedCampaign->Id() == -1 && PanelAdventureSelect && !PanelAdventureSelect->activeSelf()) {
    PanelAdventureSelect->SetActive(true);
    return;
  }
  if (MenuNavResult.empty()) return;
  SetOn(PanelAdventureSelect, false);
  Raise(true);
}

void CampaignSelectController::OnButtonBack() { Raise(false); }

ostrel::Routine CampaignSelectController::CoroutineShow() {
  ostrel::Ref<CampaignSelectController> self(this);
  // Kept as a local so that the hold lasts through the waits until the routine ends.
  InputHold hold = ScenarioServices::HoldInput();
  if (_initialized) {
    // Selecting the same tile again refreshes texts, art and availability, which may have changed
    // since the page was last shown.
    if (_selectedIndex >= 0 && _selectedIndex < static_cast<int>(CampaignSelections.size()))
      LoadCampaignDisplay(CampaignSelections[_selectedIndex].get());
  } else {
    LoadCampaignBar();
  }
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  gameObject()->SetActive(true);
  CampaignDisplay* d = MainCampaignDisplay.get();
  if (d) SetOn(d->SpriteCampaignArt, false);
  SetOn(MaxSavesPopup, false);
  for (auto& tile : CampaignSelections)
    if (tile) tile->LoadImage();
  // SelectedCampaign is still null when there are no campaigns, since nothing was selected.
  if (d && d->SpriteCampaignArt && SelectedCampaign) d->SpriteCampaignArt->SetMainTexture(TextureOf(SelectedCampaign->Image));
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  // Clears the page once the textures are set, so that the parts below appear one after another
  // from an empty screen: panel, tiles, buttons and title, frame, then text.
  HideAll();
  if (d) {
    ostrel::Routine r = d->FadeInDisplay();
    co_await std::move(r);
  }
  if (!self) co_return;
  if (CampaignSelectionPanel) {
    CampaignSelectionPanel->gameObject()->SetActive(true);
    ostrel::Routine r = WidgetExtensions::FadeIn(CampaignSelectionPanel.get(), kFadeTime);
    co_await std::move(r);
  }
  if (!self) co_return;
  {
    ostrel::Routine r = SlideIn();
    co_await std::move(r);
  }
  if (!self) co_return;
  if (d) {
    ostrel::Routine r = d->SlideInFrame();
    co_await std::move(r);
  }
  if (!self) co_return;
  // Must follow HideAll and SlideIn, because it brings back the product and language notices and
  // sets the state of Continue.
  SetCampaignAvailability();
  SetArrowVisibility();
  if (d) {
    ostrel::Routine r = d->FadeInTextAndTitle();
    co_await std::move(r);
  }
}

// The animated counterpart of Hide. Buttons and title leave first, then the tiles and the detail
// panel fade together, and the page is deactivated last because it hosts these routines.
ostrel::Routine CampaignSelectController::CoroutineHide() {
  ostrel::Ref<CampaignSelectController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  {
    ostrel::Routine r = SlideOut();
    co_await std::move(r);
  }
  if (!self) co_return;
  VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
  if (CampaignSelectionPanel) StartCoroutine(WidgetExtensions::FadeOut(CampaignSelectionPanel.get(), kFadeTime, false));
  if (MainCampaignDisplay) {
    ostrel::Routine r = MainCampaignDisplay->FadeOutDisplay();
    co_await std::move(r);
  }
  if (!self) co_return;
  HideAll();
  gameObject()->SetActive(false);
}

// Takes the textures off the tiles and the art but keeps the tiles and the selection. The next
// CoroutineShow asks for the textures again.
void CampaignSelectController::UnloadRuntimeAssets() {
  for (auto& tile : CampaignSelections) {
    if (!tile) continue;
    tile->UnloadImage();
    if (tile->Model()) tile->Model()->Image.Unload();
  }
  if (MainCampaignDisplay && MainCampaignDisplay->SpriteCampaignArt) MainCampaignDisplay->SpriteCampaignArt->SetMainTexture(nullptr);
}

}  // namespace MOSK::VARN
