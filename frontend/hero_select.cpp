/*
 * Runs the wizard page on which the player picks a party from a scrolling grid of hero cards.
 * Initialize sorts the heroes and creates the cards once; clicking a card fills the first free
 * party slot or, if its hero is already in the party, empties that slot. The slots hold the
 * selection, and the glow on the cards is restored from them. Continue writes the chosen ids to
 * the setup data. Coroutines show and hide the page, with portraits flying to and from the
 * starting items, and test that the page still exists before they go on after a wait.
 */
#include <algorithm>

#include "content/models.h"
#include "content/user_collection.h"
#include "foundation/mosktools.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/frontend_ui.h"
#include "frontend/game_setup_controller.h"
#include "frontend/menu_animations.h"
#include "frontend/wizard_pages.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/text_compare.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_center_on_child.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/save_records.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKTools;
using MOSK::Common::WidgetExtensions;
using ostrel::ui::Localization;

namespace {

// Null when the record names no texture; the callers then hide the widget. The cast is unchecked,
// so the asset has to be a texture.
std::shared_ptr<ostrel::Texture> TextureOf(RuntimeTexture& texture) {
  return texture.HasPath() ? std::static_pointer_cast<ostrel::Texture>(texture.Asset()) : nullptr;
}

// The collation tag of the interface language ("French" -> "fr").
std::string LocaleOfLanguage(const std::string& language) {
  for (const std::string& code : FrontEndLanguages::Codes())
    if (FrontEndLanguages::GetWidgetLanguageForCode(code).value_or("") == language) return code;
  return "en";
}

void RepositionGrid(ostrel::GameObject* grid) {
  if (grid == nullptr) return;
  if (auto* g = grid->GetComponent<ostrel::ui::UIGrid>()) g->Reposition();
}

}  // namespace

// --- A card ---------------------------------------------------------------------------------

bool HeroSelectionSlot::IsSelected() const { return SelectedGlow && SelectedGlow->activeInHierarchy(); }

void HeroSelectionSlot::LoadHeroModel(HeroModel* hero) {
  gameObject()->SetActive(true);
  _model = hero;
  if (hero == nullptr) return;
  if (LabelName) LabelName->SetText(Localization::Get(hero->NameKey));
  if (HeroPortrait) {
    std::shared_ptr<ostrel::Texture> portrait = TextureOf(hero->Portrait);
    HeroPortrait->gameObject()->SetActive(portrait != nullptr);
    HeroPortrait->SetMainTexture(portrait);
  }
}

// The portrait and icon are reached through the model, so they must be released before _model is
// cleared. Dropping HeroController makes later clicks on this card do nothing.
void HeroSelectionSlot::Unload() {
  if (_model != nullptr) {
    _model->Portrait.Unload();
    _model->Icon.Unload();
  }
  _model = nullptr;
  if (HeroPortrait) HeroPortrait->SetMainTexture(nullptr);
  HeroController = ostrel::Ref<HeroSelectController>();
}

void HeroSelectionSlot::DisplaySelected() {
  if (TweenSelectedScale) TweenSelectedScale->Play(true);
  // The glow is also the state: IsSelected() reads whether it is active.
  if (SelectedGlow) SelectedGlow->SetActive(true);
}

void HeroSelectionSlot::DisplayUnselected() {
  if (TweenSelectedScale) TweenSelectedScale->Play(false);
  if (SelectedGlow) SelectedGlow->SetActive(false);
}

void HeroSelectionSlot::Show(bool tween) {
  if (!Widget) return;
  gameObject()->SetActive(true);
  if (tween) {
    StartCoroutine(WidgetExtensions::FadeIn(Widget.get(), WizardPageBase::kFadeTime));
  } else {
    Widget->SetAlpha(1.0f);
  }
}

// With keepActive the card turns invisible but stays active in its place, where the portrait
// flights can still read its position. A fade is started just on an active card; otherwise the
// final state is set at once.
void HeroSelectionSlot::Hide(bool tween, bool keepActive) {
  if (!Widget) return;
  if (tween && gameObject()->activeInHierarchy()) {
    StartCoroutine(WidgetExtensions::FadeOut(Widget.get(), WizardPageBase::kFadeTime, keepActive));
  } else {
    Widget->SetAlpha(0.0f);
    gameObject()->SetActive(keepActive);
  }
}

void HeroSelectionSlot::OnClicked() {
  if (HeroController) HeroController->OnSelectionSlotSelected(this);
}

// --- A party slot ---------------------------------------------------------------------------

void HeroPartySlot::Load(HeroSelectionSlot* card) {
  if (card == nullptr) return;
  Load(card->Model());
}

// A null hero deactivates the slot's object instead of filling it. For a real hero isSelected and
// _model are set together, which SlotHolding relies on.
void HeroPartySlot::Load(HeroModel* hero) {
  if (hero == nullptr) {
    gameObject()->SetActive(false);
    return;
  }
  gameObject()->SetActive(true);
  if (MyButton) MyButton->SetIsEnabled(true);
  isSelected = true;
  _model = hero;
  if (HeroIcon) {
    // Without an icon the slot shows the hero's name on its lit face.
    std::shared_ptr<ostrel::Texture> icon = TextureOf(hero->Icon);
    HeroIcon->gameObject()->SetActive(icon != nullptr);
    HeroIcon->SetMainTexture(icon);
  }
  if (LabelName) LabelName->SetText(Localization::Get(hero->NameKey));
  // A lit face for a filled slot.
  if (Frame) {
    Frame->SetSpriteName("Button");
    Frame->SetColor(ostrel::Color(0.62f, 0.45f, 0.22f, 1.0f));
  }
}

// Empties the slot but leaves its object active, with a dim face and a disabled button, ready for
// the next hero.
void HeroPartySlot::Unload() {
  if (MyButton) MyButton->SetIsEnabled(false);
  _model = nullptr;
  isSelected = false;
  if (HeroIcon) HeroIcon->gameObject()->SetActive(false);
  if (LabelName) LabelName->SetText("");
  if (Frame) {
    Frame->SetSpriteName("Panel");
    Frame->SetColor(ostrel::Color(0.35f, 0.30f, 0.26f, 1.0f));
  }
}

void HeroPartySlot::OnClicked() {
  if (isSelected && HeroController) HeroController->OnPartySlotSelected(this);
}

// --- The page -------------------------------------------------------------------------------

void HeroSelectController::OnDestroy() {
  // The callback leads back into this page, so it is detached before the page goes.
  if (HeroCenter) HeroCenter->onCenter = nullptr;
  WizardPageBase::OnDestroy();
}

int HeroSelectController::StartingIndex() const {
  // A ScreenResolution() of 1.5 or less asks for card 1, a larger value for card 2. The bounds can
  // override this: four cards allow just index 1, so both cases start there.
  const int wanted = MOSKTools::ScreenResolution() <= 1.5f ? 1 : 2;
  const auto [low, high] = CentreBounds(static_cast<int>(HeroSelectionSlots.size()));
  return std::clamp(wanted, low, std::max(low, high));
}

// First and last index that may sit in the centre. From four cards on, at least one card stays to
// the left and two to the right: ten cards give 1 to 7. Fewer cards have a single place, the
// middle rounded down: three give 1, two give 0, and none gives 0 as well.
std::pair<int, int> HeroSelectController::CentreBounds(int count) {
  if (count < 4) {
    const int middle = std::max(0, (count - 1) / 2);
    return {middle, middle};
  }
  return {1, count - 3};
}

// Just records that a move is due; ResetCenter carries it out when the page is shown.
void HeroSelectController::UpdateCenteringIndex() {
  const int start = StartingIndex();
  if (_currentIndex != start) {
    _currentIndex = start;
    _recentering = true;
  }
}

// The cards are built once, until ResetSelectionSlots clears the flag. Later calls only refresh
// the centring and so keep the player's choices.
void HeroSelectController::Initialize() {
  if (!_initialized) {
    // The count has to match the number of filled slots, so it is zeroed in the same pass that
    // unloads them.
    _curNumSelected = 0;
    HeroSelectionSlots.clear();
    _allHeroes.clear();
    // These are plain pointers into the collection: the heroes must outlive the cards and slots
    // that use them.
    for (const auto& h : UserCollectionManager::GetHeroes(true))
      if (h) _allHeroes.push_back(h.get());
    // A copy sorted by the names the user reads; the catalogue keeps its order.
    const std::string language = LocaleOfLanguage(Localization::language());
    // The sort is stable, so heroes with equal names keep their catalogue order. The result
    // becomes the order of the cards, and so of the indices used for centring.
    std::stable_sort(_allHeroes.begin(), _allHeroes.end(), [&](const HeroModel* a, const HeroModel* b) {
      return ostrel::CompareCulture(Localization::Get(a->NameKey), Localization::Get(b->NameKey), language) < 0;
    });
    _displayableHeroes = _allHeroes;
    for (auto& slot : PartyHeroes)
      if (slot) slot->Unload();
    LoadHeroPage(_displayableHeroes);
    if (ButtonNext) ButtonNext->SetIsEnabled(false);
    _initialized = true;
  }
  UpdateCenteringIndex();
}

void HeroSelectController::LoadHeroPage(const std::vector<HeroModel*>& heroes) {
  ostrel::Ref<HeroSelectController> self(this);
  // The centring widget may call after the page is gone, so the callback tests a reference where a
  // bare this would dangle.
  if (HeroCenter) HeroCenter->onCenter = [self](ostrel::GameObject* go) {
    if (self) self->OnCenter(go);
  };
  if (!HeroGrid || !SelectionSlotPrefab) return;
  for (HeroModel* hero : heroes) {
    HeroSelectionSlot* card = SelectionSlotPrefab(HeroGrid.get(), hero);
    if (card == nullptr) continue;
    HeroSelectionSlots.push_back(ostrel::Ref<HeroSelectionSlot>(card));
    card->LoadHeroModel(hero);
    card->HeroController = self;
  }
  RepositionGrid(HeroGrid.get());
}

// Undoes the card building so that the next Initialize starts afresh, for instance with names in
// another language. Emptying the party slots and the count is left to that call.
void HeroSelectController::ResetSelectionSlots() {
  if (!_initialized) return;
  for (auto& card : HeroSelectionSlots) {
    if (!card) continue;
    card->Unload();
    ostrel::Object::Destroy(card->gameObject());
  }
  HeroSelectionSlots.clear();
  _displayableHeroes.clear();
  _allHeroes.clear();
  _initialized = false;
}

// Heroes are compared by address, and a slot counts only while isSelected is set.
HeroPartySlot* HeroSelectController::SlotHolding(const HeroModel* hero) const {
  if (hero == nullptr) return nullptr;
  for (const auto& slot : PartyHeroes)
    if (slot && slot->isSelected && slot->Model() == hero) return slot.get();
  return nullptr;
}

void HeroSelectController::OnSelectionSlotSelected(HeroSelectionSlot* card) {
  if (card == nullptr) return;
  // A second click on a card takes its hero out again, which also keeps one hero from filling two
  // slots.
  if (HeroPartySlot* holding = SlotHolding(card->Model())) {
    OnPartySlotSelected(holding);
    return;
  }
  if (_curNumSelected >= MAX_PARTY_SIZE) return;
  for (auto& slot : PartyHeroes) {
    // The first free slot is used, so a gap is filled before later slots: with slots 0 and 2
    // taken, the next hero goes to slot 1.
    if (!slot || slot->isSelected) continue;
    ++_curNumSelected;
    if (ButtonNext) ButtonNext->SetIsEnabled(_curNumSelected >= kMinPartySize);
    VARN_AudioExtension::PlayHighlightSound(FrontEndAudio());
    slot->Load(card);
    card->DisplaySelected();
    return;
  }
}

void HeroSelectController::OnPartySlotSelected(HeroPartySlot* slot) {
  if (slot == nullptr) return;
  // Must precede slot->Unload(), which clears the model needed to find the card.
  for (auto& card : HeroSelectionSlots) {
    if (card && card->Model() == slot->Model()) {
      VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
      card->DisplayUnselected();
      break;
    }
  }
  slot->Unload();
  _curNumSelected = std::max(0, _curNumSelected - 1);
  if (ButtonNext) ButtonNext->SetIsEnabled(_curNumSelected > 1);
}

void HeroSelectController::OnButtonContinue() {
  if (SetupController && SetupController->DataModel) {
    std::vector<SerializedHero> party;
    // The party is stored in slot order, not in the order of the clicks, and replaces the earlier
    // list as a whole.
    for (auto& slot : PartyHeroes)
      if (slot && slot->isSelected && slot->Model()) party.emplace_back(slot->Model()->Id());
    SetupController->DataModel->HeroInfo = std::move(party);
  }
  Raise(true);
}

// Leaves _currentIndex alone: OnCenter sets it, called through the centring widget's onCenter or,
// without that widget, directly from here.
void HeroSelectController::CenterOn(int index) {
  if (index < 0 || index >= static_cast<int>(HeroSelectionSlots.size()) || !HeroSelectionSlots[index]) return;
  if (HeroCenter) HeroCenter->CenterOn(HeroSelectionSlots[index]->transform());
  else OnCenter(HeroSelectionSlots[index]->gameObject());
}

void HeroSelectController::OnPageRight() {
  // Tests the end of the hero list alone; a step beyond the centre bounds is turned back by
  // OnCenter.
  if (_currentIndex + 1 < static_cast<int>(_displayableHeroes.size())) {
    CenterOn(_currentIndex + 1);
    VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  }
}

void HeroSelectController::OnPageLeft() {
  if (_currentIndex - 1 >= 0) {
    CenterOn(_currentIndex - 1);
    VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  }
}

void HeroSelectController::OnCenter(ostrel::GameObject* centred) {
  // An object that is not a card leaves -1, which lies below any low bound and so leads to the
  // first valid card.
  _currentIndex = -1;
  for (size_t i = 0; i < HeroSelectionSlots.size(); ++i)
    if (HeroSelectionSlots[i] && HeroSelectionSlots[i]->gameObject() == centred) _currentIndex = static_cast<int>(i);
  const int count = static_cast<int>(HeroSelectionSlots.size());
  const auto [low, high] = CentreBounds(count);
  // Out of range: one move to the nearest valid card, which reports back here in range.
  if (count > 0 && _currentIndex < low) {
    CenterOn(low);
    return;
  }
  // With ten cards the bounds are 1 and 7, so centring card 8 goes back to card 7.
  if (count > 0 && _currentIndex > high) {
    CenterOn(high);
    return;
  }
  if (ButtonLeft) ButtonLeft->SetIsEnabled(_currentIndex > low);
  if (ButtonRight) ButtonRight->SetIsEnabled(_currentIndex < high);
}

void HeroSelectController::ResetCenter(bool instant) {
  if (!_recentering) return;
  // The strength is raised for this one move and put back below, so that later moves by the player
  // keep the normal spring.
  if (HeroCenter && instant) HeroCenter->springStrength = kInstantSpringStrength;
  CenterOn(StartingIndex());
  _recentering = false;
  if (HeroCenter) HeroCenter->springStrength = kSpringStrength;
}

ostrel::Routine HeroSelectController::CoroutineShow() {
  ostrel::Ref<HeroSelectController> self(this);
  // Being a local, the hold lasts until the coroutine ends, by whichever co_return.
  InputHold hold = ScenarioServices::HoldInput();
  if (WidgetContainer) WidgetContainer->SetAlpha(0.0f);
  if (CurtainFader && CurtainFader->Panel()) CurtainFader->Panel()->SetAlpha(0.0f);
  gameObject()->SetActive(true);
  for (auto& card : HeroSelectionSlots) {
    if (!card) continue;
    card->Show(false);
    // CoroutineHide turns the glows off, while the party slots keep the choice; the glows are
    // restored from them here.
    if (SlotHolding(card->Model())) card->DisplaySelected();
  }
  RepositionGrid(HeroGrid.get());
  // The cards have just been activated and laid out; centring waits for the frame to end.
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  if (PagePanel) PagePanel->SetAlpha(1.0f);
  ResetCenter(false);
  {
    ostrel::Routine r = SlideIn();
    co_await std::move(r);
  }
  if (!self) co_return;
  VARN_AudioExtension::PlayCurtainAnimation(FrontEndAudio());
  if (CurtainFader) {
    if (CurtainFader->Panel()) CurtainFader->Panel()->SetAlpha(1.0f);
    ostrel::Routine r = CurtainFader->FadeIn();
    co_await std::move(r);
  }
  if (!self) co_return;
  if (WidgetContainer) {
    ostrel::Routine r = WidgetExtensions::FadeIn(WidgetContainer.get(), kFadeTime);
    co_await std::move(r);
  }
}

ostrel::Routine HeroSelectController::CoroutineHide(bool back) {
  ostrel::Ref<HeroSelectController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  for (auto& card : HeroSelectionSlots)
    if (card) card->DisplayUnselected();
  {
    ostrel::Routine r = SlideOut();
    co_await std::move(r);
  }
  if (!self) co_return;
  // Started but not awaited, so this fade runs alongside the curtain or portrait animation that
  // follows.
  if (WidgetContainer) StartCoroutine(WidgetExtensions::FadeOut(WidgetContainer.get(), kFadeTime, false));
  if (back) {
    VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
    if (CurtainFader && CurtainFader->Panel()) {
      ostrel::Routine r = WidgetExtensions::FadeOut(CurtainFader->Panel(), kFadeTime, false);
      co_await std::move(r);
    }
  } else {
    ostrel::Routine r = CoroutineTransitionToStartingItems();
    co_await std::move(r);
  }
  if (!self) co_return;
  co_await ostrel::WaitForSeconds(kFadeTime / 2.0f);
  if (!self) co_return;
  gameObject()->SetActive(false);
}

ostrel::Routine HeroSelectController::CoroutineTransitionToStartingItems() {
  ostrel::Ref<HeroSelectController> self(this);
  std::vector<HeroSelectionSlot*> selected, unselected;
  // Walking the slots first puts the cards in party order, because card i later flies to overview
  // item i. If slot 0 holds card 5 and slot 1 holds card 2, the result is card 5, then card 2.
  for (auto& slot : PartyHeroes) {
    if (!slot || !slot->isSelected) continue;
    for (auto& card : HeroSelectionSlots)
      if (card && card->Model() == slot->Model()) {
        selected.push_back(card.get());
        break;
      }
  }
  for (auto& card : HeroSelectionSlots)
    if (card && std::find(selected.begin(), selected.end(), card.get()) == selected.end()) unselected.push_back(card.get());
  if (MOSKTools::ScreenResolution() <= 1.5f && CurtainFader) StartCoroutine(CurtainFader->WideClipping());
  {
    ostrel::Routine r = CoroutineFadeOutUnselectedPortraits(unselected);
    co_await std::move(r);
  }
  if (!self) co_return;
  ostrel::Routine r = CoroutinePlaceSelectedPortraits(selected);
  co_await std::move(r);
}

ostrel::Routine HeroSelectController::CoroutineFadeOutUnselectedPortraits(std::vector<HeroSelectionSlot*> cards) {
  // The fades run at the same time, so a single wait of kFadeTime covers them all.
  for (HeroSelectionSlot* card : cards) card->Hide(true, true);
  co_await ostrel::WaitForSeconds(kFadeTime);
}

ostrel::Routine HeroSelectController::CoroutinePlaceSelectedPortraits(std::vector<HeroSelectionSlot*> cards) {
  ostrel::Ref<HeroSelectController> self(this);
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  if (StartingItems) StartingItems->gameObject()->SetActive(true);
  for (size_t i = 0; i < cards.size(); ++i) {
    // Stops at the first missing overview item; the remaining cards stay where they are.
    if (!StartingItems || i >= StartingItems->OverviewItems.size() || !StartingItems->OverviewItems[i]) break;
    const ostrel::Vector3 end = StartingItems->OverviewItems[i]->transform()->position();
    StartCoroutine(CoroutineTranslatePortrait(ostrel::Ref<ostrel::GameObject>(cards[i]->gameObject()), end, kFlightTime));
  }
  co_await ostrel::WaitForSeconds(kFlightTime);
}

ostrel::Routine HeroSelectController::CoroutineShowFromItems() {
  ostrel::Ref<HeroSelectController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  gameObject()->SetActive(true);
  // Forced, because UpdateCenteringIndex sets the flag only when the index differs from the start.
  _recentering = true;
  if (WidgetContainer) {
    // The fade out in CoroutineHide does not keep the container active, so it is switched on again
    // here.
    WidgetContainer->gameObject()->SetActive(true);
    WidgetContainer->SetAlpha(0.0f);
  }
  if (CurtainFader && CurtainFader->Panel()) {
    CurtainFader->Panel()->gameObject()->SetActive(true);
    CurtainFader->Panel()->SetAlpha(1.0f);
  }
  // CoroutinePlaceSelectedPortraits moved the chosen cards away. The layout puts them back before
  // their positions serve as targets for the return flight.
  RepositionGrid(HeroGrid.get());
  ResetCenter(true);
  for (auto& card : HeroSelectionSlots)
    if (card) card->Hide(false, true);
  {
    ostrel::Routine r = CoroutineReplacePortraits();
    co_await std::move(r);
  }
  if (!self) co_return;
  if (MOSKTools::ScreenResolution() <= 1.5f && CurtainFader) StartCoroutine(CurtainFader->NarrowClipping());
  for (auto& card : HeroSelectionSlots)
    if (card && SlotHolding(card->Model())) card->DisplaySelected();
  {
    ostrel::Routine r = SlideIn();
    co_await std::move(r);
  }
  if (!self) co_return;
  if (WidgetContainer) {
    ostrel::Routine r = WidgetExtensions::FadeIn(WidgetContainer.get(), kFadeTime);
    co_await std::move(r);
  }
}

// Flies each active overview item to the card of the same hero, then fades the cards in where the
// portraits landed. The starting items are switched off last, once the cards are visible, so that
// no portrait vanishes in between.
ostrel::Routine HeroSelectController::CoroutineReplacePortraits() {
  ostrel::Ref<HeroSelectController> self(this);
  co_await ostrel::WaitForSeconds(kFadeTime);
  if (!self) co_return;
  if (StartingItems) {
    for (auto& column : StartingItems->OverviewItems) {
      if (!column || !column->gameObject()->activeInHierarchy()) continue;
      for (auto& card : HeroSelectionSlots)
        if (card && card->Model() == column->Model()) {
          StartCoroutine(CoroutineTranslatePortrait(ostrel::Ref<ostrel::GameObject>(column->gameObject()),
                                                    card->transform()->position(), kFlightTime));
          break;
        }
    }
  }
  co_await ostrel::WaitForSeconds(kFlightTime);
  if (!self) co_return;
  for (auto& card : HeroSelectionSlots)
    if (card) card->Show(true);
  co_await ostrel::WaitForSeconds(kFadeTime);
  if (!self) co_return;
  if (StartingItems) StartingItems->gameObject()->SetActive(false);
}

// Moves the object along a line fixed at the start, so a target that moves later is not followed.
// The object may be destroyed on the way, which is why the loop tests it on each frame.
ostrel::Routine HeroSelectController::CoroutineTranslatePortrait(ostrel::Ref<ostrel::GameObject> go, ostrel::Vector3 end,
                                                                 float duration) {
  if (!go) co_return;
  const ostrel::Vector3 start = go->transform()->position();
  const float started = ostrel::Time::time();
  while (go) {
    const float elapsed = ostrel::Time::time() - started;
    // Lands on the exact end position, and catches a zero or negative duration before the division
    // below.
    if (elapsed > duration || duration <= 0.0f) {
      go->transform()->SetPosition(end);
      co_return;
    }
    const float t = elapsed / duration;
    // Eases with 6t^5 - 15t^4 + 10t^3, whose speed is zero at both ends: t = 0.25 gives about
    // 0.10, t = 0.5 gives 0.5 and t = 1 gives 1.
    const float f = std::clamp(t * t * t * (10.0f + t * (6.0f * t - 15.0f)), 0.0f, 1.0f);
    go->transform()->SetPosition(start + (end - start) * f);
    co_await ostrel::NextFrame{};
  }
}

}  // namespace MOSK::VARN
