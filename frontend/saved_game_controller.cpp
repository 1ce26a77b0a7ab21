/*
 * Builds and runs the page that lists saved games as rows, reports the chosen slot through
 * SelectionResult, and deletes slots on request. LoadPage reads each slot's main and backup save,
 * takes a SaveSlot from the pool, wires its events to the page and fills it through LoadModel. A
 * click on a row raises an event, the page updates _indexSelected and starts the select and
 * unselect coroutines, which call back into the row to play its tabs. IsSelected and IsAnimating
 * on the rows gate further clicks, so each animation has to end in the OnFinished calls that clear
 * IsAnimating.
 */
#include "frontend/saved_game_controller.h"

#include <algorithm>

#include "content/user_collection.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/mosktools.h"
#include "foundation/widgets/ui_tween_show_hide.h"
#include "foundation/widgets/widget_extensions.h"
#include "frontend/frontend_audio.h"
#include "frontend/menu_animations.h"
#include "frontend/cloud_save_access.h"
#include "frontend/widget_building.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/date_time.h"
#include "platform/engine/text/format.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_drag_scroll_view.h"
#include "platform/widgets/ui_grid.h"
#include "platform/widgets/ui_scroll_view.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "scenario/save_load_utility.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using MOSK::Common::MOSKTools;
using MOSK::Common::WidgetExtensions;
using ostrel::Color;
using ostrel::Vector3;
namespace B = MOSK::VARN::Build;

namespace {

// Switches an object, or the object a component sits on, on or off. A null reference is skipped,
// so optional widgets need no check at the call.
template <class T>
void SetOn(const ostrel::Ref<T>& c, bool on) {
  if constexpr (std::is_same_v<T, ostrel::GameObject>) {
    if (c) c->SetActive(on);
  } else {
    if (c) c->gameObject()->SetActive(on);
  }
}

void EnableButton(const ostrel::Ref<ostrel::ui::UIButton>& b, bool on) {
  if (b) b->SetIsEnabled(on);
}

// A view's tab: hidden behind the slot's right edge, sliding kTabTravel out.
ostrel::ui::TweenPosition* Tab(ostrel::GameObject* parent, const std::string& name, const std::string& caption,
                               float y, SaveSlot* slot, void (SaveSlot::*handler)(),
                               ostrel::Ref<ostrel::ui::UIButton>* button) {
  // The start position lies behind the face: a tab 120 wide centred at x 300 spans 240 to 360, and
  // a border 720 wide centred on the row also ends at 360. The tween ends kTabTravel further
  // right.
  const Vector3 in(300.0f, y, 0.0f);
  // The click handler keeps a reference and tests it when the click comes, because the row may be
  // gone by then.
  ostrel::Ref<SaveSlot> self(slot);
  ostrel::ui::UIButton* b = B::Button(parent, name, caption, 120, 32, 1, in, [self, handler] {
    if (self) (self.get()->*handler)();
  });
  *button = b;
  return B::PositionTween(b->gameObject(), in, in + Vector3(SaveSlot::kTabTravel, 0, 0));
}

}  // namespace

// --- The slot view -------------------------------------------------------------------------

SaveSlot* SaveSlot::Build(ostrel::GameObject* parent, const std::string& name) {
  // Creates a complete row with empty texts. It holds no save until LoadModel fills it, and nobody
  // hears its clicks until LoadPage adds the listeners.
  ostrel::GameObject* root = B::Object(parent, name, {}, false);
  auto* slot = root->AddComponent<SaveSlot>();
  ostrel::Ref<SaveSlot> self(slot);
  // The tabs sit under the slot's face (lower depths) and slide out to the right.
  slot->TweenResumeTab = Tab(root, "TabResume", ostrel::ui::Localization::Get("UI_SAVESLOT_RESUME"), 36.0f, slot,
                             &SaveSlot::OnButtonResumeClicked, &slot->ButtonResumeTab);
  slot->TweenResetTab = Tab(root, "TabReset", ostrel::ui::Localization::Get("UI_SAVESLOT_RESET"), 0.0f, slot,
                            &SaveSlot::OnButtonResetAdventureClicked, &slot->ButtonResetTab);
  slot->TweenDeleteTab = Tab(root, "TabDelete", ostrel::ui::Localization::Get("UI_SAVESLOT_DELETE"), -36.0f, slot,
                             &SaveSlot::OnButtonDeleteSlotClicked, &slot->ButtonDeleteTab);
  // Only the reset tab ends its own animation from its tween; for the other two the page's
  // coroutines call the OnFinished methods. The tween also finishes after sliding back in, so the
  // test on selection and direction keeps the button from being enabled on a closed row.
  slot->TweenResetTab->AddOnFinished([self] {
    if (self && self->IsSelected && self->TweenResetTab && self->TweenResetTab->direction() == ostrel::ui::UITweener::Direction::Forward)
      self->OnFinishedShowReset();
  });

  slot->SpriteBorder = B::Sprite(root, "Border", "Panel", 720, 110, 4, B::kPanel);
  ostrel::ui::UIButton* face = nullptr;
  {
    ostrel::GameObject* go = slot->SpriteBorder->gameObject();
    ostrel::ui::UITools::AddWidgetCollider(go);
    face = go->AddComponent<ostrel::ui::UIButton>();
    face->hover = Color(0.28f, 0.21f, 0.15f, 1.0f);
    face->pressed = Color(0.16f, 0.12f, 0.09f, 1.0f);
    // The disabled colour equals the panel's normal colour, so a row that can't be chosen isn't
    // tinted differently.
    face->disabledColor = B::kPanel;
    ostrel::ui::EventDelegate::Add(face->onClick, [self] {
      if (self) self->OnButtonSlotClicked();
    });
  }
  slot->SlotButton = face;
  ostrel::ui::UISprite* highlight = B::Sprite(root, "HighlightInterior", "Frame", 704, 94, 5, Color(1.0f, 0.85f, 0.5f, 1.0f));
  highlight->SetAlpha(0.0f);
  slot->TweenHighlightInterior = B::AlphaTween(highlight->gameObject(), 0.0f, 1.0f);
  // Highlight and darkener both start fully transparent. PlayTabs drives the darkener up to 0.3
  // together with the tabs, while the page fades the highlight.
  ostrel::ui::UISprite* darkener = B::Sprite(root, "Darkener", "White", 708, 98, 5, Color(0, 0, 0, 0.0f));
  slot->TweenDarkener = B::AlphaTween(darkener->gameObject(), 0.0f, 0.3f);

  slot->SaveEmpty = B::Object(root, "SaveEmpty");
  B::Label(slot->SaveEmpty.get(), "LabelEmpty", ostrel::ui::Localization::Get("UI_SAVESLOT_EMPTY"), 22, 400, 40, 6,
           B::kInk);
  slot->SaveInformation = B::Object(root, "SaveInformation");
  slot->MiddleContent = B::Object(slot->SaveInformation.get(), "MiddleContent");
  ostrel::GameObject* middle = slot->MiddleContent.get();
  slot->LabelPartyName = B::Label(middle, "LabelPartyName", "", 26, 300, 36, 6, B::kInk, Vector3(-180, 28, 0));
  slot->LabelPartyName->SetAlignment(ostrel::ui::UILabel::Alignment::Left);
  slot->LabelCampaignName = B::Label(middle, "LabelCampaignName", "", 18, 300, 26, 6, B::kFrame, Vector3(-180, -4, 0));
  slot->LabelCampaignName->SetAlignment(ostrel::ui::UILabel::Alignment::Left);
  slot->LabelSavedTime = B::Label(middle, "LabelSavedTime", "", 16, 300, 24, 6, B::kInk, Vector3(-180, -32, 0));
  slot->LabelSavedTime->SetAlignment(ostrel::ui::UILabel::Alignment::Left);
  slot->LabelDifficulty = B::Label(middle, "LabelDifficulty", "", 16, 140, 24, 6, B::kFrame, Vector3(230, 30, 0));
  ostrel::GameObject* heroes = B::Object(middle, "HeroTable", Vector3(150, -14, 0));
  for (int i = 0; i < kPortraits; ++i) {
    // Places are 50 apart starting at -100, so i = 0 sits at -100, i = 2 at 0 and i = 3 at 50.
    // Frame and portrait share this parent, which lets LoadModel hide both by switching one
    // object.
    ostrel::GameObject* place = B::Object(heroes, "Hero_" + std::to_string(i), Vector3(-100.0f + 50.0f * i, 0, 0));
    B::Sprite(place, "Frame", "Frame", 46, 46, 6, B::kFrame);
    auto* image = ostrel::ui::UITools::AddWidget<ostrel::ui::UITexture>(place, 7, "Portrait");
    image->SetDimensions(40, 40);
    slot->HeroImages.push_back(image);
  }
  slot->KelvConnectSynced = B::Sprite(root, "KelvConnectSynced", "Check", 24, 24, 7, Color(0.45f, 0.85f, 0.45f, 1.0f),
                                      Vector3(336, 38, 0))->gameObject();
  slot->KelvConnectNotSynced = B::Sprite(root, "KelvConnectNotSynced", "Cross", 24, 24, 7,
                                         Color(0.6f, 0.55f, 0.5f, 1.0f), Vector3(336, 38, 0))->gameObject();
  {
    // Only the synced icon gets a collider and a button, so the help panel can't be opened from
    // the other icon.
    ostrel::GameObject* sync = slot->KelvConnectSynced.get();
    ostrel::ui::UITools::AddWidgetCollider(sync);
    auto* b = sync->AddComponent<ostrel::ui::UIButton>();
    ostrel::ui::EventDelegate::Add(b->onClick, [self] {
      if (self) self->OnKelvConnectClicked();
    });
  }
  // The help is a sibling of MiddleContent under SaveInformation: it can take the place of the
  // texts, and it disappears with them when the slot is empty.
  slot->KelvConnectAssistance = B::Object(slot->SaveInformation.get(), "KelvConnectAssistance", {}, false);
  B::Label(slot->KelvConnectAssistance.get(), "LabelHelp", ostrel::ui::Localization::Get("UI_SAVESLOT_SYNC_HELP"), 16,
           460, 50, 6, B::kInk, Vector3(-60, 10, 0));
  B::Button(slot->KelvConnectAssistance.get(), "ButtonCopyGUID", ostrel::ui::Localization::Get("UI_SAVESLOT_COPY_ID"),
            160, 32, 6, Vector3(240, -24, 0), [self] {
              if (self) self->OnCopyGUIDClicked();
            });
  slot->LabelGUIDCopied = B::Label(slot->KelvConnectAssistance.get(), "LabelGUIDCopied",
                                   ostrel::ui::Localization::Get("UI_SAVESLOT_ID_COPIED"), 16, 160, 24, 6, B::kFrame,
                                   Vector3(60, -24, 0))->gameObject();
  slot->LabelGUIDCopied->SetActive(false);
  root->SetActive(true);
  return slot;
}

// Ticks outside the range of DateTime give "--" before a date is built from them, and so does a
// failure in formatting. The language decides the order of day and month: 9 March starts with
// 03/09 for "en" and with 09/03 for any other language.
std::string SaveSlot::FormatSavedTime(int64_t ticks, const std::string& language) {
  if (ticks < 0 || ticks > ostrel::DateTime::kMaxTicks) return "--";
  const ostrel::DateTime when(ticks);
  try {
    return ostrel::Format(language == "en" ? "{0:MM/dd/yyyy HH:mm}" : "{0:dd/MM/yyyy HH:mm}", when);
  } catch (const std::exception&) {
    return "--";
  }
}

// Only 1 and 2 have keys of their own; any other number, negative ones included, reads as normal.
std::string SaveSlot::DifficultyKey(int difficulty) {
  return difficulty == 2 ? "UI_DIFFICULTY_ADVENTURE" : difficulty == 1 ? "UI_DIFFICULTY_HARD" : "UI_DIFFICULTY_NORMAL";
}

// The chapter shown is the one being played, hence the + 1: with two completed adventures the
// label ends in 3. When the campaign id isn't known the caller's text comes back as it was.
std::string SaveSlot::CampaignLabel(const SerializedGame& model, const std::string& unchanged) {
  CampaignModel* campaign = UserCollectionManager::GetCampaign(model.CampaignId, false);
  if (campaign == nullptr) return unchanged;
  return ostrel::ui::Localization::Get(campaign->TitleKey) + " - " +
         ostrel::ui::Localization::Get("UI_CHAPTER_ABBREVIATED") +
         std::to_string(model.CompletedAdventureIds.size() + 1);
}

// Fills the row and brings it back to its closed state. Rows are reused from the pool, so tabs,
// fades, flags and portraits left from an earlier use have to be reset here. DisplayBackup must be
// set before the call, since the colour of the resume tab depends on it. A null model shows the
// empty face.
void SaveSlot::LoadModel(int slotIndex, std::shared_ptr<SerializedGame> model, bool isNew, bool backupExists) {
  SlotIndex = slotIndex;
  SetOn(SaveEmpty, model == nullptr);
  SetOn(SaveInformation, model != nullptr);
  Core::CloudSave::CloudSaveController* cloud = FrontEndCloudSave();
  _isSynced = cloud != nullptr && cloud->IsSlotSynced(slotIndex);
  SetKelvConnectSync(_isSynced);
  SwitchKelvConnectAssistance(false);
  for (auto* t : {TweenDeleteTab.get(), TweenResumeTab.get(), TweenResetTab.get()})
    if (t) {
      // The tween is stopped before it is sampled at 0, so a slide still under way can't move the
      // tab out again after the reset.
      t->SetEnabled(false);
      t->Sample(0.0f, false);
    }
  if (TweenDarkener) {
    TweenDarkener->SetEnabled(false);
    TweenDarkener->Sample(0.0f, false);
  }
  if (TweenHighlightInterior) {
    TweenHighlightInterior->SetEnabled(false);
    TweenHighlightInterior->SetValue(0.0f);
  }
  EnableButton(ButtonDeleteTab, false);
  EnableButton(ButtonResumeTab, false);
  EnableButton(ButtonResetTab, false);
  IsSelected = IsAnimating = false;
  // The reset tab loads the backup, so it exists only when there is a valid one. PlayTabs skips it
  // while it is inactive.
  SetOn(ButtonResetTab, backupExists);
  // The resume tab is disabled during each slide. With a normal save the disabled colour is set to
  // the default one so that this doesn't show; with a backup on display the tab stays disabled and
  // gets its own colour to say so.
  if (ButtonResumeTab) {
    if (DisplayBackup)
      ButtonResumeTab->disabledColor =
          Color(kBackupResumeColour[0], kBackupResumeColour[1], kBackupResumeColour[2], kBackupResumeColour[3]);
    else
      ButtonResumeTab->disabledColor = ButtonResumeTab->defaultColor();
    ButtonResumeTab->UpdateColor(true);
  }
  // An empty slot can be chosen only for a new game; when loading, a row without a model doesn't
  // react to clicks.
  EnableButton(SlotButton, isNew || model != nullptr);
  if (model) {
    if (LabelPartyName) LabelPartyName->SetText(model->PartyName);
    if (LabelCampaignName) LabelCampaignName->SetText(CampaignLabel(*model, LabelCampaignName->text()));
    if (LabelSavedTime) LabelSavedTime->SetText(FormatSavedTime(model->Timestamp, MOSK::Common::MOSKPlayerPrefs::GetString("PREF_LANGUAGE", "en")));
    for (size_t i = 0; i < HeroImages.size(); ++i) {
      ostrel::ui::UITexture* image = HeroImages[i].get();
      if (image == nullptr) continue;
      // Three heroes in the save leave places 0 to 2 visible and hide the rest, frames included.
      image->transform()->parent()->gameObject()->SetActive(model->HeroInfo.size() > i);
      // The old texture is dropped first, so a hero id that isn't found shows no portrait instead
      // of the one from the row's earlier use.
      image->SetMainTexture(nullptr);
      if (model->HeroInfo.size() > i)
        if (HeroModel* hero = UserCollectionManager::GetHero(model->HeroInfo[i].Id, false))
          image->SetMainTexture(hero->Icon.Asset());
    }
    if (LabelDifficulty) LabelDifficulty->SetText(ostrel::ui::Localization::Get(DifficultyKey(model->CampaignDifficulty)));
  }
  // The pointer is moved only now because the lines above still read from it.
  Model = std::move(model);
}

// Plays the active tabs and the darkener in one direction. It leaves the flags alone; ShowTabs and
// HideTabs set them.
void SaveSlot::PlayTabs(bool forward) {
  for (auto* t : {TweenDeleteTab.get(), TweenResumeTab.get(), TweenResetTab.get()})
    if (t != nullptr && t->gameObject()->activeSelf()) {
      if (forward) MOSKTools::ResetPlayForward(t);
      else MOSKTools::ResetPlayReverse(t);
    }
  if (forward) MOSKTools::ResetPlayForward(TweenDarkener.get());
  else MOSKTools::ResetPlayReverse(TweenDarkener.get());
}

// Opens the row. The tab buttons stay disabled and IsAnimating blocks clicks until the OnFinished
// methods run.
void SaveSlot::ShowTabs() {
  PlayTabs(true);
  IsSelected = IsAnimating = true;
}

// Closes the row. The buttons go dead before the slide starts, so a tab can't be pressed on its
// way in. IsSelected is cleared here, which makes the later OnFinished calls leave the buttons
// disabled and only end the animation.
void SaveSlot::HideTabs() {
  EnableButton(ButtonDeleteTab, false);
  EnableButton(ButtonResumeTab, false);
  EnableButton(ButtonResetTab, false);
  PlayTabs(false);
  IsSelected = false;
  IsAnimating = true;
}

// Serves both directions in spite of its name: after ShowTabs it enables the button, after
// HideTabs it keeps it disabled, and in both cases it lets clicks through again.
void SaveSlot::OnFinishedShowDelete() {
  EnableButton(ButtonDeleteTab, IsSelected);
  IsAnimating = false;
}

// While the row displays a backup there is no main save to resume, so this tab stays disabled and
// the reset tab is the way to load.
void SaveSlot::OnFinishedShowResume() {
  EnableButton(ButtonResumeTab, IsSelected && !DisplayBackup);
  IsAnimating = false;
}

void SaveSlot::OnFinishedShowReset() {
  EnableButton(ButtonResetTab, IsSelected);
  IsAnimating = false;
}

void SaveSlot::SetKelvConnectSync(bool synced) {
  SetOn(KelvConnectSynced, synced);
  SetOn(KelvConnectNotSynced, !synced);
}

// Swaps the texts of the save for the help panel or back. The "copied" note is hidden both ways,
// so it shows only after a copy made since the panel was last switched.
void SaveSlot::SwitchKelvConnectAssistance(bool show) {
  SetOn(MiddleContent, !show);
  SetOn(KelvConnectAssistance, show);
  SetOn(LabelGUIDCopied, false);
}

bool SaveSlot::IsAssistanceOpen() const { return KelvConnectAssistance && KelvConnectAssistance->activeSelf(); }

void SaveSlot::OnButtonSlotClicked() {
  if (IsAnimating) return;
  SlotClicked.Invoke(this);
}

void SaveSlot::OnButtonDeleteSlotClicked() {
  if (IsAnimating) return;
  DeleteClicked.Invoke(this);
}

namespace {
// A last click later than now is from an earlier run of the clock (a new
// engine in the same process): it does not hold the next click back.
bool DebounceElapsed(float lastClicked) {
  if (lastClicked > ostrel::Time::realtimeSinceStartup()) return true;
  return MOSKTools::HasDelayElapsed(lastClicked, SaveSlot::kClickDebounce);
}
}  // namespace

// Resume and reset share one time stamp, so a click on one also holds back the other. The stamp is
// renewed even when the click is dropped: rapid clicks keep extending the wait, and only the first
// of them raises the event.
void SaveSlot::OnButtonResumeClicked() {
  if (IsAnimating) return;
  const bool raise = DebounceElapsed(s_timeLastClicked);
  s_timeLastClicked = ostrel::Time::realtimeSinceStartup();
  if (raise) ResumeClicked.Invoke(this, false);
}

// Works like the resume click but raises the event with true, for the backup.
void SaveSlot::OnButtonResetAdventureClicked() {
  if (IsAnimating) return;
  const bool raise = DebounceElapsed(s_timeLastClicked);
  s_timeLastClicked = ostrel::Time::realtimeSinceStartup();
  if (raise) ResetClicked.Invoke(this, true);
}

// Toggles the help panel of a synced row and first closes what is open on the other rows, so that
// selection and help are not open side by side.
void SaveSlot::OnKelvConnectClicked() {
  if (!_isSynced) return;
  if (SavedGameControllerRef) {
    for (auto& view : SavedGameControllerRef->SaveSlots) {
      if (!view || view.get() == this) continue;
      if (view->IsSelected) {
        view->HideTabs();
        if (SavedGameControllerRef->TweenSelectedSlot)
          StartCoroutine(WidgetExtensions::FadeOut(SavedGameControllerRef->TweenSelectedSlot->gameObject()->GetComponent<ostrel::ui::UIWidget>(),
                                                   SavedGameController::kFrameFadeTime, false));
        if (view->TweenHighlightInterior)
          StartCoroutine(WidgetExtensions::FadeOut(view->TweenHighlightInterior->gameObject()->GetComponent<ostrel::ui::UIWidget>(),
                                                   SavedGameController::kFrameFadeTime, true));
        // Nothing waits for the fades in this handler, so the finishing methods are called
        // straight away. Without them IsAnimating would stay set on that row, and OnSlotClicked
        // refuses clicks while any row is animating.
        view->OnFinishedShowDelete();
        view->OnFinishedShowResume();
      } else if (view->IsAssistanceOpen()) {
        view->SwitchKelvConnectAssistance(false);
      }
    }
    // If this row is the selected one it closes too, and the page must forget its index.
    if (IsSelected) {
      HideTabs();
      OnFinishedShowDelete();
      OnFinishedShowResume();
      SavedGameControllerRef->_indexSelected = SavedGameController::kInvalidSaveSlot;
    }
  }
  SwitchKelvConnectAssistance(!IsAssistanceOpen());
}

// Puts an identifier on the clipboard that joins the cloud identity and the save's GUID: identity
// "abc" and GUID "42" give "VARN:abc/42". A row that isn't synced or has no model copies nothing.
void SaveSlot::OnCopyGUIDClicked() {
  if (!_isSynced || !Model) return;
  Core::CloudSave::CloudSaveController* cloud = FrontEndCloudSave();
  const std::string identity = cloud != nullptr ? cloud->AWSIdentityId() : std::string();
  const std::string text = "VARN:" + ostrel::Format("{0}/{1}", identity, Model->SlotGUID);
  ostrel::Application::SetSystemCopyBuffer(text);
  SetOn(LabelGUIDCopied, true);
}

// --- The page ------------------------------------------------------------------------------------

SaveSlot* SavedGameController::SpawnSlot() {
  // Takes the row pooled last. Entries whose view no longer exists are popped and passed over, and
  // a new row is built only when the pool runs dry.
  while (!PoolSaveSlots.empty()) {
    ostrel::Ref<SaveSlot> slot = PoolSaveSlots.back();
    PoolSaveSlots.pop_back();
    if (slot) {
      slot->gameObject()->SetActive(true);
      return slot.get();
    }
  }
  ostrel::GameObject* parent = CascadingSaveSlots ? CascadingSaveSlots->gameObject() : gameObject();
  return SaveSlot::Build(parent, "SlotView_" + std::to_string(spawned_++));
}

// Removes the listeners, hides the row and puts it in the pool. It doesn't touch SaveSlots or
// Elements: the caller must drop the row from both, otherwise it could be pooled twice and then
// handed out for two slots.
void SavedGameController::Despawn(SaveSlot* slot) {
  if (slot == nullptr) return;
  slot->SlotClicked.Clear();
  slot->ResumeClicked.Clear();
  slot->ResetClicked.Clear();
  slot->DeleteClicked.Clear();
  slot->gameObject()->SetActive(false);
  slot->gameObject()->SetName("SlotView_pooled");
  PoolSaveSlots.emplace_back(slot);
}

// The object is activated before the coroutine starts, because an inactive object can't host one.
void SavedGameController::Show() {
  gameObject()->SetActive(true);
  StartCoroutine(CoroutineShow());
}

// Closes the page at once, without slides or fades; CoroutineHide is the animated way. Coroutines
// are stopped first so that none goes on working with rows that are back in the pool.
void SavedGameController::Hide() {
  StopAllCoroutines();
  _slotToDelete = nullptr;
  _slotToReset = nullptr;
  _indexSelected = kInvalidSaveSlot;
  for (auto& s : SaveSlots) Despawn(s.get());
  SaveSlots.clear();
  if (CascadingSaveSlots) CascadingSaveSlots->Elements.clear();
  gameObject()->SetActive(false);
}

// Has to run after a change of _indexSelected, since the button doesn't follow the index by
// itself.
void SavedGameController::UpdateContinueButton() {
  if (!ButtonContinue) return;
  if (auto* b = ButtonContinue->gameObject()->GetComponent<ostrel::ui::UIButton>())
    b->SetIsEnabled(_indexSelected >= 0);
}

// Opens the page: state and rows are set up in the first frame, then buttons and title slide in,
// then the rows fall. The input hold is a local, so it lasts until the coroutine ends, early
// returns included.
ostrel::Routine SavedGameController::CoroutineShow() {
  ostrel::Ref<SavedGameController> self(this);
  // The hold starts with the show: the transition that opened the page drops its own after this.
  InputHold hold = ScenarioServices::HoldInput();
  _slotToReset = nullptr;
  _slotToDelete = nullptr;
  _indexSelected = kInvalidSaveSlot;
  SetOn(ButtonContinue, IsNew);
  UpdateContinueButton();
  gameObject()->SetActive(true);
  LoadPage();
  if (PageTitle) PageTitle->SetText(ostrel::ui::Localization::Get(IsNew ? "UI_SAVESLOT_SELECT" : "UI_SAVESLOT_LOAD"));
  co_await ostrel::WaitForEndOfFrame{};
  // The page may be destroyed during a wait, so self is tested after it before any member is used.
  if (!self) co_return;
  // CoroutineHide leaves the panel faded out; without this a page shown a second time would stay
  // invisible.
  if (PagePanel) PagePanel->SetAlpha(1.0f);
  if (CascadingSaveSlots) CascadingSaveSlots->gameObject()->SetActive(false);
  // The slides run on the page: an inactive button cannot host its own.
  if (ButtonBack) StartCoroutine(ButtonBack->SlideButtonFromLeft(true, false));
  if (IsNew && ButtonContinue) StartCoroutine(ButtonContinue->SlideButtonFromRight(true));
  if (SpriteTitle) {
    SpriteTitle->gameObject()->SetActive(true);
    ostrel::Routine title = SpriteTitle->SlideTitleFromTop(true);
    co_await std::move(title);
  }
  if (!self) co_return;
  if (CascadingSaveSlots) {
    ostrel::Routine fall = CascadingSaveSlots->CoroutineFallFromTop();
    co_await std::move(fall);
  }
}

// Chooses what a row shows. With a valid main save that one is shown, and backupValid only decides
// on the reset tab. With only a valid backup, the backup becomes the model and displayBackup is
// set. With neither, the model stays null.
SlotChoice SavedGameController::ReadSlot(int index) {
  SlotChoice choice;
  // Valid JSON that is no save record (a wrong type) reads as nothing.
  std::shared_ptr<SerializedGame> backup =
      SaveLoadUtility::IsSaveFileValid(index, true) ? SaveLoadUtility::LoadSaveGame(index, true) : nullptr;
  choice.backupValid = backup != nullptr;
  if (SaveLoadUtility::IsSaveFileValid(index, false)) choice.model = SaveLoadUtility::LoadSaveGame(index, false);
  if (!choice.model && backup) {
    choice.model = backup;
    choice.displayBackup = true;
  }
  return choice;
}

// Rebuilds the list from the save slots on disk. SaveSlots and Elements are filled in the same
// order, one entry for each index.
void SavedGameController::LoadPage() {
  for (auto& s : SaveSlots) Despawn(s.get());
  SaveSlots.clear();
  if (CascadingSaveSlots) CascadingSaveSlots->Elements.clear();
  // Slots above the ten a new campaign may use (a cloud download can make them) are listed too.
  for (int index : SaveLoadUtility::GetExistingIndexes(false)) {
    SaveSlot* view = SpawnSlot();
    view->gameObject()->SetName("Slot_" + std::to_string(index));
    if (CascadingSaveSlots) CascadingSaveSlots->Elements.emplace_back(view->transform());
    ostrel::Ref<SavedGameController> self(this);
    // Clearing before adding makes sure that one click reaches the page once.
    view->SlotClicked.Clear();
    view->ResumeClicked.Clear();
    view->ResetClicked.Clear();
    view->DeleteClicked.Clear();
    view->SlotClicked.Add([self](SaveSlot* s) {
      if (self) self->OnSlotClicked(s);
    });
    view->ResumeClicked.Add([self](SaveSlot* s, bool b) {
      if (self) self->OnSlotResumeClicked(s, b);
    });
    view->ResetClicked.Add([self](SaveSlot* s, bool b) {
      if (self) self->OnSlotResetClicked(s, b);
    });
    view->DeleteClicked.Add([self](SaveSlot* s) {
      if (self) self->OnSlotDeleteClicked(s);
    });
    SlotChoice choice = ReadSlot(index);
    // LoadModel reads DisplayBackup, so it is set first.
    view->DisplayBackup = choice.displayBackup;
    view->LoadModel(index, choice.model, IsNew, choice.backupValid);
    view->SavedGameControllerRef = this;
    // Drags and the wheel over a slot scroll the list (ten slots do not fit the page).
    if (SlotList && view->SpriteBorder)
      if (auto* scroll = SlotList->GetComponent<ostrel::ui::UIScrollView>()) {
        ostrel::GameObject* face = view->SpriteBorder->gameObject();
        // A pooled row may already carry the drag component from an earlier use; it is reused, not
        // added a second time.
        auto* drag = face->GetComponent<ostrel::ui::UIDragScrollView>();
        if (drag == nullptr) drag = face->AddComponent<ostrel::ui::UIDragScrollView>();
        drag->scrollView = scroll;
      }
    SaveSlots.emplace_back(view);
  }
  if (CascadingSaveSlots) {
    if (auto* grid = CascadingSaveSlots->gameObject()->GetComponent<ostrel::ui::UIGrid>()) grid->Reposition();
  }
}

// Closes the selected row and tells the caller whether to go on and open the clicked one. False
// means the clicked row was the open one, so the click only closes it. With null as argument, as
// on delete and on hide, a selected row counts as another. Rows passed on the way have their help
// panel closed.
bool SavedGameController::HideSelectedTabs(SaveSlot* clicked) {
  for (auto& view : SaveSlots) {
    if (!view) continue;
    if (view->IsSelected) {
      const bool another = view.get() != clicked;
      StartCoroutine(CoroutineUnselectSlot(view, another));
      return another;
    }
    view->SwitchKelvConnectAssistance(false);
  }
  return true;
}

// Toggles the selection. With slot 3 open, a click on 5 sets the index to 5, closes 3 and opens 5;
// a click on 3 sets the invalid index and only closes it.
void SavedGameController::OnSlotClicked(SaveSlot* slot) {
  if (slot == nullptr) return;
  // One animating row blocks all of them, so that two selections can't run into each other and
  // fight over the shared frame.
  for (auto& view : SaveSlots)
    if (view && view->IsAnimating) return;
  if (slot->IsAssistanceOpen()) return;
  // IsSelected is read before HideSelectedTabs, which starts the coroutine that clears it.
  _indexSelected = slot->IsSelected ? kInvalidSaveSlot : slot->SlotIndex;
  if (HideSelectedTabs(slot)) StartCoroutine(CoroutineSelectSlot(slot));
  UpdateContinueButton();
}

// Opens a row: tabs, highlight and frame start together, and the wait for the frame's fade sets
// the time after which the delete and resume tabs become usable. Without a frame there is no wait.
ostrel::Routine SavedGameController::CoroutineSelectSlot(ostrel::Ref<SaveSlot> slot) {
  ostrel::Ref<SavedGameController> self(this);
  if (!slot) co_return;
  slot->ShowTabs();
  ostrel::Ref<ostrel::ui::TweenAlpha> frame = TweenSelectedSlot;
  if (frame && slot->SpriteBorder) {
    // The page has a single selection frame, which moves from row to row. As a child of the row it
    // travels with it when the list scrolls.
    frame->transform()->SetParent(slot->transform(), true);
    frame->transform()->SetPosition(slot->SpriteBorder->transform()->position());
  }
  VARN_AudioExtension::PlayHighlightSound(FrontEndAudio());
  if (slot->TweenHighlightInterior)
    if (auto* w = slot->TweenHighlightInterior->gameObject()->GetComponent<ostrel::ui::UIWidget>())
      StartCoroutine(WidgetExtensions::FadeIn(w, kFrameFadeTime));
  if (frame)
    if (auto* w = frame->gameObject()->GetComponent<ostrel::ui::UIWidget>()) {
      frame->gameObject()->SetActive(true);
      ostrel::Routine fade = WidgetExtensions::FadeIn(w, kFrameFadeTime);
      co_await std::move(fade);
    }
  if (!self || !slot) co_return;
  if (frame) frame->SetEnabled(false);
  if (slot->TweenHighlightInterior) slot->TweenHighlightInterior->SetEnabled(false);
  // These calls enable the two tabs and clear IsAnimating. The reset tab is enabled by its own
  // tween.
  slot->OnFinishedShowDelete();
  slot->OnFinishedShowResume();
}

// Closes a row. keepFrame is true when another row takes over: the frame is then left for
// CoroutineSelectSlot to move, and the closing sound is left out.
ostrel::Routine SavedGameController::CoroutineUnselectSlot(ostrel::Ref<SaveSlot> slot, bool keepFrame) {
  ostrel::Ref<SavedGameController> self(this);
  if (!slot) co_return;
  slot->HideTabs();
  if (TweenSelectedSlot) TweenSelectedSlot->SetEnabled(false);
  if (slot->TweenHighlightInterior) slot->TweenHighlightInterior->SetEnabled(false);
  if (!keepFrame) {
    if (TweenSelectedSlot)
      if (auto* w = TweenSelectedSlot->gameObject()->GetComponent<ostrel::ui::UIWidget>())
        StartCoroutine(WidgetExtensions::FadeOut(w, kFrameFadeTime, false));
    VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
  }
  if (slot->TweenHighlightInterior)
    if (auto* w = slot->TweenHighlightInterior->gameObject()->GetComponent<ostrel::ui::UIWidget>()) {
      ostrel::Routine fade = WidgetExtensions::FadeOut(w, kFrameFadeTime, true);
      co_await std::move(fade);
    }
  if (!self || !slot) co_return;
  slot->OnFinishedShowDelete();
  slot->OnFinishedShowResume();
}

// Lists products the save needs and the player doesn't own, each id once. Ids unknown to the
// collection are skipped: with ids 3, 3 and 8, where 3 isn't owned and 8 is, the result is just 3.
std::vector<int> SavedGameController::MissingProducts(const SerializedGame& model) {
  std::vector<int> out;
  for (int id : model.ProductIds) {
    ProductModel* product = UserCollectionManager::GetProduct(id, false);
    if (product != nullptr && !UserCollectionManager::IsOwned(product) && std::find(out.begin(), out.end(), id) == out.end())
      out.push_back(id);
  }
  return out;
}

// The opposite check: products in the collection's list that the save doesn't name. If the list
// holds 1 and 4 and the save names 1, the result is 4.
std::vector<int> SavedGameController::AddedProducts(const SerializedGame& model) {
  std::vector<int> out;
  for (const auto& product : UserCollectionManager::GetProducts(true, true)) {
    if (!product) continue;
    const int id = product->Id();
    if (std::find(model.ProductIds.begin(), model.ProductIds.end(), id) == model.ProductIds.end() &&
        std::find(out.begin(), out.end(), id) == out.end())
      out.push_back(id);
  }
  return out;
}

// Writes one name per line up to kMaxNamedProducts, then a line with the number left over: two ids
// above the limit give more = 2. Exactly at the limit there is no such line.
std::string SavedGameController::MissingProductsText(const std::vector<int>& productIds) {
  std::string text;
  int named = 0;
  for (int id : productIds) {
    if (named == kMaxNamedProducts) break;
    ProductModel* product = UserCollectionManager::GetProduct(id, false);
    if (product == nullptr) continue;
    text += ostrel::ui::Localization::Get(product->NameKey) + "\n";
    ++named;
  }
  if (productIds.size() > static_cast<size_t>(kMaxNamedProducts)) {
    const int more = static_cast<int>(productIds.size()) - kMaxNamedProducts;
    // The format comes from the localization table, so a text that doesn't format is logged and
    // its line left out, while the names are still shown.
    try {
      text += ostrel::Format(ostrel::ui::Localization::Get("UI_MISSING_PRODUCTS_MORE_FORMAT"), more);
    } catch (const std::exception& e) {
      ostrel::Debug::LogError(std::string("UI_MISSING_PRODUCTS_MORE_FORMAT does not format: ") + e.what());
    }
  }
  return text;
}

std::string SavedGameController::AddedProductsText(const std::vector<int>& productIds) {
  std::string text;
  for (int id : productIds)
    if (ProductModel* product = UserCollectionManager::GetProduct(id, false))
      text += ostrel::ui::Localization::Get(product->NameKey) + "\n";
  return text;
}

// Leads to loading in three stages: missing products stop it with a dialog, added products ask
// first, and only with neither is the result sent at once. Both the resume tab and the confirmed
// reset come through here and differ in loadBackup.
void SavedGameController::OnSlotResumeClicked(SaveSlot* slot, bool loadBackup) {
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  // Kept for the added-products dialog, whose continue button gets no argument and has to know
  // later which file was meant.
  _isLoadingBackup = loadBackup;
  if (_indexSelected < -1 || slot == nullptr || !slot->Model) return;
  const std::vector<int> missing = MissingProducts(*slot->Model);
  if (!missing.empty()) {
    ShowMissingProductDialog(missing);
    return;
  }
  const std::vector<int> added = AddedProducts(*slot->Model);
  if (!added.empty()) {
    ShowAddedProductDialog(added);
    return;
  }
  SelectionResult.Invoke(true, _indexSelected, false, loadBackup, false);
}

void SavedGameController::ShowMissingProductDialog(const std::vector<int>& productIds) {
  if (LabelAllMissingProducts) LabelAllMissingProducts->SetText(MissingProductsText(productIds));
  SetOn(MissingProductDialog, true);
  if (MissingProductDialog)
    if (auto* fade = MissingProductDialog->GetComponent<ostrel::ui::TweenAlpha>()) MOSKTools::ResetPlayForward(fade);
}

// Closes the dialog without sending a result: a save with missing products isn't loaded.
void SavedGameController::OnMissingProductDialogClicked() {
  SetOn(MissingProductDialog, false);
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
}

void SavedGameController::ShowAddedProductDialog(const std::vector<int>& productIds) {
  if (LabelAddedProducts) LabelAddedProducts->SetText(AddedProductsText(productIds));
  if (AddingProductDialog) {
    AddingProductDialog->gameObject()->SetActive(true);
    MOSKTools::ResetPlayForward(AddingProductDialog.get());
  }
}

// Fades the dialog out, then switches it off and forgets the backup choice. The dialog is held in
// a local so that it can still be switched off if the page is gone after the wait.
ostrel::Routine SavedGameController::CoroutineHideAddedProducts() {
  ostrel::Ref<SavedGameController> self(this);
  ostrel::Ref<ostrel::ui::TweenAlpha> dialog = AddingProductDialog;
  if (dialog) {
    ostrel::Routine back = MOSKTools::CoroutinePlayReverse(dialog.get());
    co_await std::move(back);
  }
  if (dialog) dialog->gameObject()->SetActive(false);
  if (self) self->_isLoadingBackup = false;
}

void SavedGameController::OnAddedProductContinueClicked() {
  // Copied first, because the coroutine started next clears the flag.
  const bool backup = _isLoadingBackup;
  StartCoroutine(CoroutineHideAddedProducts());
  SelectionResult.Invoke(true, _indexSelected, false, backup, false);
}

void SavedGameController::OnAddedProductBackClicked() { StartCoroutine(CoroutineHideAddedProducts()); }

// Only remembers the row and asks; OnResetConfirmed does the work. The event's flag isn't needed,
// since the confirmation passes true itself.
void SavedGameController::OnSlotResetClicked(SaveSlot* slot, bool) {
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  _slotToReset = slot;
  if (DialogResetAdventureWarning) DialogResetAdventureWarning->ShowTween();
}

void SavedGameController::OnResetConfirmed() {
  if (!_slotToReset) return;
  // The row is taken and the member cleared before anything else happens, so a second confirmation
  // finds nothing to do.
  ostrel::Ref<SaveSlot> slot = _slotToReset;
  _slotToReset = nullptr;
  if (DialogResetAdventureWarning) DialogResetAdventureWarning->HideTween();
  OnSlotResumeClicked(slot.get(), true);
}

void SavedGameController::OnResetCancelled() {
  if (DialogResetAdventureWarning) DialogResetAdventureWarning->HideTween();
  _slotToReset = nullptr;
}

void SavedGameController::OnSlotDeleteClicked(SaveSlot* slot) {
  _slotToDelete = slot;
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  if (DialogDeleteWarning) DialogDeleteWarning->ShowTween();
}

// Removes the slot through the cloud controller when it is online and logged in, otherwise only on
// disk. A slot with neither main nor backup file is logged, but the deletion still goes ahead.
ostrel::Routine SavedGameController::DeleteSlotFiles(int index) {
  if (!SaveLoadUtility::SaveExists(index, false) && !SaveLoadUtility::SaveExists(index, true))
    ostrel::Debug::LogError("Delete: the folder of slot " + std::to_string(index) + " is already gone");
  Core::CloudSave::CloudSaveController* controller = FrontEndCloudSave();
  if (controller != nullptr && controller->HasInternetAndLoggedToKelvConnect()) {
    // The controller removes the local slot once the cloud copy is gone.
    ostrel::Routine cloud = controller->CoroutineManuallyDeleteCloudSlot(index);
    co_await std::move(cloud);
  } else {
    SaveLoadUtility::DeleteSlot(index);
  }
}

// Starts the file deletion, then takes the row out of the page without reloading the list. The
// remaining rows are placed by index: at the fallback height of 120, row 0 sits at y 0 and row 2
// at -240.
void SavedGameController::OnDeleteConfirmed() {
  // One confirmation deletes once: the dialog's slot is taken and cleared.
  if (!_slotToDelete) return;
  ostrel::Ref<SaveSlot> slot = _slotToDelete;
  _slotToDelete = nullptr;
  VARN_AudioExtension::PlayDefaultClickSound(FrontEndAudio());
  if (DialogDeleteWarning) DialogDeleteWarning->HideTween();
  StartCoroutine(DeleteSlotFiles(slot->SlotIndex));
  HideSelectedTabs(nullptr);
  _indexSelected = kInvalidSaveSlot;
  // The row must leave SaveSlots and Elements before it is pooled; left there, the next LoadPage
  // or Hide would pool it again.
  auto it = std::find_if(SaveSlots.begin(), SaveSlots.end(), [&](const ostrel::Ref<SaveSlot>& s) { return s.get() == slot.get(); });
  if (it != SaveSlots.end()) SaveSlots.erase(it);
  if (CascadingSaveSlots) {
    auto& e = CascadingSaveSlots->Elements;
    e.erase(std::remove_if(e.begin(), e.end(), [&](const ostrel::Ref<ostrel::Transform>& t) { return t.get() == slot->transform(); }), e.end());
  }
  // The selection frame may still be a child of this row. It goes back to the page, or it would be
  // switched off and pooled along with the row.
  if (TweenSelectedSlot && TweenSelectedSlot->transform()->parent() == slot->transform())
    TweenSelectedSlot->transform()->SetParent(transform(), true);
  Despawn(slot.get());
  // The remaining views close up.
  for (size_t i = 0; i < SaveSlots.size(); ++i)
    if (SaveSlots[i]) SaveSlots[i]->transform()->SetLocalPosition(Vector3(0, -(CascadingSaveSlots ? CascadingSaveSlots->_cellHeight : 120.0f) * static_cast<float>(i), 0));
  if (SlotList) {
    SlotList->SetActive(false);
    SlotList->SetActive(true);
  }
  UpdateContinueButton();
}

void SavedGameController::OnDeleteCancelled() {
  if (DialogDeleteWarning) DialogDeleteWarning->HideTween();
  _slotToDelete = nullptr;
}

void SavedGameController::OnBackClicked() { SelectionResult.Invoke(false, kInvalidSaveSlot, IsNew, false, false); }

// Continue belongs to the new-game page only and needs a chosen slot. Loading goes through the
// resume tab instead, which passes false where this passes IsNew.
void SavedGameController::OnContinueClicked() {
  if (!IsNew || _indexSelected < 0) return;
  SelectionResult.Invoke(true, _indexSelected, IsNew, false, false);
}

// Closes the page with animation while input is held: the buttons and the title slide out, then
// the panel fades. The rows are pooled only after the fade, so they stay in view until the page is
// dark.
ostrel::Routine SavedGameController::CoroutineHide() {
  ostrel::Ref<SavedGameController> self(this);
  InputHold hold = ScenarioServices::HoldInput();
  _slotToDelete = nullptr;
  _indexSelected = kInvalidSaveSlot;
  HideSelectedTabs(nullptr);
  if (ButtonBack) StartCoroutine(ButtonBack->SlideButtonFromLeft(false, false));
  if (IsNew && ButtonContinue) StartCoroutine(ButtonContinue->SlideButtonFromRight(false));
  if (SpriteTitle) {
    ostrel::Routine title = SpriteTitle->SlideTitleFromTop(false);
    co_await std::move(title);
  }
  if (!self) co_return;
  VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
  if (PagePanel) {
    ostrel::Routine fade = WidgetExtensions::FadeOut(PagePanel.get(), kPageFadeTime, true);
    co_await std::move(fade);
  }
  if (!self) co_return;
  for (auto& s : SaveSlots) Despawn(s.get());
  SaveSlots.clear();
  if (CascadingSaveSlots) CascadingSaveSlots->Elements.clear();
  gameObject()->SetActive(false);
}

}  // namespace MOSK::VARN
