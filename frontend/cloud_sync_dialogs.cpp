/*
 * Shows the cloud sync messages and asks which copy of a conflicting save to keep.
 * KelvConnectSyncUI registers itself with the cloud save controller in Awake and passes calls on
 * to three dialogs and two plain panels. The conflict dialog only records the player's answer;
 * TakeConflictChoice is meant to be polled for it and clears it on reading. The dialogs are built
 * by CloudSyncTemplate::Install, which reads a JSON layout, tries it out on a scratch object and
 * then fills the interface's holders and wires the buttons.
 */
#include "frontend/cloud_sync_dialogs.h"

#include <algorithm>
#include <cmath>

#include "foundation/moskplayerprefs.h"
#include "foundation/mosktools.h"
#include "frontend/frontend_audio.h"
#include "frontend/widget_building.h"
#include "frontend/widget_sso_manager.h"
#include "game_ui/ui_game.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/text/date_time.h"
#include "platform/engine/text/format.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_localize.h"
#include "platform/widgets/ui_panel.h"
#include "platform/widgets/ui_sprite.h"
#include "scenario/services.h"

namespace MOSK::VARN {

using ostrel::GameObject;
using ostrel::ui::TweenAlpha;

namespace {

constexpr const char* kLanguagePref = "PREF_LANGUAGE";

// Hides a page as every dialog here does: the fade plays backwards and its
// end runs `done` once.
void FadeOut(TweenAlpha* tween, std::function<void()> done) {
  // Without a tween there is no end to wait for, so `done` runs at once and the page still gets
  // hidden.
  if (tween == nullptr) {
    done();
    return;
  }
  // Drops the handler of an earlier fade; otherwise hiding twice would leave two handlers to run.
  tween->onFinished.clear();
  tween->AddOnFinished(std::move(done), true);
  MOSK::Common::MOSKTools::ResetPlayReverse(tween);
}

// Activated first so that the tween can run on it. Clearing onFinished matters when a page is
// shown again during its fade out: the pending handler would deactivate it once the new fade
// ended.
void FadeIn(GameObject* go, TweenAlpha* tween) {
  go->SetActive(true);
  if (tween == nullptr) return;
  tween->onFinished.clear();
  MOSK::Common::MOSKTools::ResetPlayForward(tween);
}

// A function-local static is created at first use, so it does not depend on the order in which
// files initialise their globals.
ostrel::Ref<KelvConnectSyncUI>& CurrentRef() {
  static ostrel::Ref<KelvConnectSyncUI> current;
  return current;
}

}  // namespace

// --- Conflict -------------------------------------------------------------------------

bool UISaveSlotConflict::IsVisible() const { return gameObject()->activeInHierarchy(); }

// Puts placeholders in the labels and forgets the last answer. The answer must go, because both
// buttons ignore presses while one is stored.
void UISaveSlotConflict::Reset() {
  if (LabelSlotIndex) LabelSlotIndex->SetText("-1");
  if (LabelPartyName) LabelPartyName->SetText("Party Name");
  if (LabelLocalLastModified) LabelLocalLastModified->SetText("9999999999999999999");
  if (LabelRemoteLastModified) LabelRemoteLastModified->SetText("9999999999999999999");
  _uploadToCloudChoice.reset();
}

// Builds two lines: the translated "last modified" text with newer or older in bold, then the full
// date. The date follows the player's language preference, or "en" when none is saved.
std::string UISaveSlotConflict::LastModifiedText(bool newer, int64_t ticks) {
  const std::string culture = Common::MOSKPlayerPrefs::GetString(kLanguagePref, "en");
  std::string when;
  try {
    when = ostrel::DateTime(ticks).ToString("F", culture);
  } catch (const std::exception& e) {
    // A culture without data: the invariant pattern still tells the time.
    ostrel::Debug::LogWarning(std::string("UISaveSlotConflict: ") + e.what());
    when = ostrel::DateTime(ticks).ToString("F");
  }
  return ostrel::Format("{0} - [b]{1}[/b]\n{2}", ostrel::ui::Localization::Get("CLOUD_LAST_MODIFIED"),
                        ostrel::ui::Localization::Get(newer ? "CLOUD_NEWER" : "CLOUD_OLDER"), when);
}

void UISaveSlotConflict::FillConflictUI(int slotIndex, const std::string& partyName, int64_t localTimestamp,
                                        int64_t remoteTimestamp) {
  if (LabelSlotIndex) LabelSlotIndex->SetText(std::to_string(slotIndex));
  if (LabelPartyName) LabelPartyName->SetText(partyName);
  // Equal times: the local copy is called the newer one.
  const bool localNewer = localTimestamp >= remoteTimestamp;
  // The second call gets the negated flag, so exactly one side is marked newer. Local 500 and
  // remote 400 mark the local copy newer; 400 and 500 mark the remote one.
  if (LabelLocalLastModified) LabelLocalLastModified->SetText(LastModifiedText(localNewer, localTimestamp));
  if (LabelRemoteLastModified) LabelRemoteLastModified->SetText(LastModifiedText(!localNewer, remoteTimestamp));
}

void UISaveSlotConflict::Show() {
  VARN_AudioExtension::PlayDefaultWindowOpen(FrontEndAudio());
  FadeIn(gameObject(), PanelSaveSlotConflict.get());
}

// The object stays active until the fade ends, so IsVisible remains true during it. The handler
// holds a reference and tests it, as the dialog may be destroyed before the fade is over.
void UISaveSlotConflict::Hide() {
  VARN_AudioExtension::PlayDefaultWindowClose(FrontEndAudio());
  ostrel::Ref<UISaveSlotConflict> self(this);
  FadeOut(PanelSaveSlotConflict.get(), [self] {
    if (self) self->OnSaveConflictHidden();
  });
}

void UISaveSlotConflict::OnSaveConflictHidden() { gameObject()->SetActive(false); }

// The first press counts and later ones on either button are ignored until the answer is taken or
// reset. The dialog stays open; closing it is left to HideConflict.
void UISaveSlotConflict::OnUploadToKelvConnect() {
  if (_uploadToCloudChoice) return;
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), true);
  _uploadToCloudChoice = true;
}

void UISaveSlotConflict::OnDownloadToDevice() {
  if (_uploadToCloudChoice) return;
  VARN_AudioExtension::PlayDefaultButtonSound(FrontEndAudio(), false);
  // False is an answer too, so it must be told apart from an empty optional, which means not
  // answered yet.
  _uploadToCloudChoice = false;
}

// --- Unable to sync ---------------------------------------------------------------------

void UIUnableToSync::SetReason(const std::string& key) {
  // Takes a localization key and not the finished text.
  if (LabelReason) LabelReason->SetText(ostrel::ui::Localization::Get(key));
}

void UIUnableToSync::Show() { FadeIn(gameObject(), PanelUnableToSync.get()); }

// Deactivation waits for the fade, with the same reference test as in the conflict dialog.
void UIUnableToSync::Hide() {
  ostrel::Ref<UIUnableToSync> self(this);
  FadeOut(PanelUnableToSync.get(), [self] {
    if (self) self->OnUnableToSyncHidden();
  });
}

void UIUnableToSync::Reset() {
  if (LabelReason) LabelReason->SetText("");
}

bool UIUnableToSync::IsVisible() const { return gameObject()->activeInHierarchy(); }

void UIUnableToSync::OnUnableToSyncHidden() { gameObject()->SetActive(false); }

// --- No connection ----------------------------------------------------------------------

void UINoConnection::Show() { FadeIn(gameObject(), PanelNoConnection.get()); }

// Follows the same pattern: fade out first, then deactivate if the dialog still exists.
void UINoConnection::Hide() {
  ostrel::Ref<UINoConnection> self(this);
  FadeOut(PanelNoConnection.get(), [self] {
    if (self) self->OnNoConnectionHidden();
  });
}

bool UINoConnection::IsVisible() const { return gameObject()->activeInHierarchy(); }

void UINoConnection::OnNoConnectionHidden() { gameObject()->SetActive(false); }

// --- The controller's view ------------------------------------------------------------------

KelvConnectSyncUI* KelvConnectSyncUI::Current() { return CurrentRef().get(); }

// Registers in two places: Current() for the front end and SetDialogs for the cloud save
// controller.
void KelvConnectSyncUI::Awake() {
  CurrentRef() = this;
  CloudSave::VarnCloudSaveController::SetDialogs(this);
}

// Each registration is cleared only if it still points here. If another instance has registered
// since, it keeps its place.
void KelvConnectSyncUI::OnDestroy() {
  if (CloudSave::VarnCloudSaveController::Dialogs() == this) CloudSave::VarnCloudSaveController::SetDialogs(nullptr);
  if (CurrentRef().get() == this) CurrentRef().Reset();
}

void KelvConnectSyncUI::ShowSyncingPanel() {
  GameObject* panel = PanelKelvConnectSyncing.get();
  if (panel == nullptr) return;
  // Set before the fade starts, so that the end handler of an earlier hide sees the panel as shown
  // and leaves it active.
  _syncingShown = true;
  FadeIn(panel, panel->GetComponent<TweenAlpha>());
  // The title buttons are locked while syncing; HideSyncingPanel unlocks them.
  if (ITitleButtons* buttons = FrontEndServices::TitleButtons()) buttons->SetButtonsInteractivity(false);
}

void KelvConnectSyncUI::HideSyncingPanel() {
  GameObject* panel = PanelKelvConnectSyncing.get();
  if (panel == nullptr) return;
  ITitleButtons* buttons = FrontEndServices::TitleButtons();
  // Comes before the _syncingShown test, so the buttons are released even when the panel was not
  // shown.
  if (buttons != nullptr && !buttons->ButtonsInteractable()) buttons->SetButtonsInteractivity(true);
  // A second call stops here and does not restart the fade out.
  if (!_syncingShown) return;
  _syncingShown = false;
  ostrel::Ref<GameObject> ref(panel);
  FadeOut(panel->GetComponent<TweenAlpha>(), [this, ref] {
    // Shown again meanwhile: stays.
    if (ref && !_syncingShown) ref->SetActive(false);
  });
}

void KelvConnectSyncUI::ShowSyncFailedPanel() {
  GameObject* panel = PanelKelvConnectSyncFailed.get();
  if (panel == nullptr) return;
  FadeIn(panel, panel->GetComponent<TweenAlpha>());
  // A new failure restarts the display time. Without this the older timer would hide the panel too
  // early: a second failure one second before its end would stay for one second only.
  if (_hideFailed) StopCoroutine(_hideFailed);
  _hideFailed = StartCoroutine(CoroutineHideSyncFailed(kSyncFailedSeconds));
}

ostrel::Routine KelvConnectSyncUI::CoroutineHideSyncFailed(float displayTime) {
  co_await ostrel::WaitForSeconds(displayTime);
  // The wait is over, so the handle is dropped before the fade and a later ShowSyncFailedPanel has
  // no old timer to stop.
  _hideFailed = ostrel::Coroutine();
  GameObject* panel = PanelKelvConnectSyncFailed.get();
  if (panel == nullptr) co_return;
  ostrel::Ref<GameObject> ref(panel);
  FadeOut(panel->GetComponent<TweenAlpha>(), [ref] {
    if (ref) ref->SetActive(false);
  });
}

void KelvConnectSyncUI::ShowConflict(int slotIndex, const std::string& partyName, int64_t localTimestamp,
                                     int64_t remoteTimestamp) {
  UISaveSlotConflict* dialog = SaveSlotConflictDialog.get();
  if (dialog == nullptr) return;
  // The question goes above everything: an open sign-in dialog closes first.
  using KelvaneNet::UserInterface::SSO::WidgetSSOManager;
  if (WidgetSSOManager* signIn = WidgetSSOManager::Find(); signIn != nullptr && signIn->IsVisible())
    signIn->OnCloseSSODialog();
  // Reset has to come before FillConflictUI, or its placeholders would overwrite the real values.
  // Show comes last so that the dialog appears already filled.
  dialog->Reset();
  dialog->FillConflictUI(slotIndex, partyName, localTimestamp, remoteTimestamp);
  dialog->Show();
}

bool KelvConnectSyncUI::IsConflictVisible() const {
  const UISaveSlotConflict* dialog = SaveSlotConflictDialog.get();
  return dialog != nullptr && dialog->IsVisible();
}

// Gives nothing while the player has not decided, true for upload and false for download.
std::optional<bool> KelvConnectSyncUI::TakeConflictChoice() {
  UISaveSlotConflict* dialog = SaveSlotConflictDialog.get();
  if (dialog == nullptr) return true;  // no dialog to ask: the newer local copy wins
  std::optional<bool> choice = dialog->UploadToCloudChoice();
  // Reading uses the answer up, so one press is reported once and cannot settle a later conflict.
  if (choice) dialog->SetUploadToCloudChoice(std::nullopt);
  return choice;
}

void KelvConnectSyncUI::HideConflict() {
  if (UISaveSlotConflict* dialog = SaveSlotConflictDialog.get()) dialog->Hide();
}

void KelvConnectSyncUI::ShowUnableToSync(const std::string& reasonKey) {
  UIUnableToSync* dialog = UnableToSyncDialog.get();
  if (dialog == nullptr) return;
  dialog->SetReason(reasonKey);
  dialog->Show();
}

void KelvConnectSyncUI::ShowNoConnection() {
  UINoConnection* dialog = KelvConnectNoConnection.get();
  // Repeated calls while the dialog is up do not restart its fade.
  if (dialog != nullptr && !dialog->IsVisible()) dialog->Show();
}

bool KelvConnectSyncUI::IsNoConnectionShown() const {
  const UINoConnection* dialog = KelvConnectNoConnection.get();
  return dialog != nullptr && dialog->IsVisible();
}

// --- Template ---------------------------------------------------------------------------------

namespace CloudSyncTemplate {

namespace {

// These bounds keep a faulty template from recursing too deeply or making too many objects. Levels
// count from 1, so level 8 is accepted and level 9 throws.
constexpr int kMaxLevels = 8;
constexpr int kMaxChildren = 64;

struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A missing key gives the fallback, while a present but wrong value throws, so mistakes in the
// template are reported and not quietly replaced.
int IntIn(const ostrel::Json& e, const char* key, int fallback, int lo, int hi) {
  if (!e.contains(key)) return fallback;
  const ostrel::Json& v = e.at(key);
  if (!v.is_number()) throw ReadError(std::string("\"") + key + "\" is not a number");
  // Read as a double so that the range is tested before the cast, since converting a value that
  // does not fit an int is undefined. Fractions are cut off: 20.9 becomes 20.
  const double d = v.get<double>();
  if (!std::isfinite(d) || d < lo || d > hi)
    throw ReadError(std::string("\"") + key + "\" is outside " + std::to_string(lo) + ".." + std::to_string(hi));
  return static_cast<int>(d);
}

// A missing key and an empty text both come back empty, so callers cannot tell them apart. The
// limit counts bytes, not characters, and 256 itself is allowed.
std::string Text(const ostrel::Json& e, const char* key) {
  if (!e.contains(key)) return {};
  const ostrel::Json& v = e.at(key);
  if (!v.is_string()) throw ReadError(std::string("\"") + key + "\" is not a text");
  std::string s = v.get<std::string>();
  if (s.size() > 256) throw ReadError(std::string("\"") + key + "\" is longer than 256 bytes");
  return s;
}

// [x, y] (or [w, h]) within lo..hi.
ostrel::Vector2 Pair(const ostrel::Json& e, const char* key, ostrel::Vector2 fallback, float lo, float hi) {
  if (!e.contains(key)) return fallback;
  const ostrel::Json& v = e.at(key);
  if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
    throw ReadError(std::string("\"") + key + "\" is not a pair of numbers");
  const float a = v[0].get<float>(), b = v[1].get<float>();
  // Both numbers share one range. For "size" that is 1 to 4096, so a width or height of 0 is
  // refused.
  if (!std::isfinite(a) || !std::isfinite(b) || a < lo || a > hi || b < lo || b > hi)
    throw ReadError(std::string("\"") + key + "\" is out of range");
  return {a, b};
}

ostrel::Color ColourOf(const ostrel::Json& e, ostrel::Color fallback) {
  if (!e.contains("color")) return fallback;
  const ostrel::Json& v = e.at("color");
  if (!v.is_array() || (v.size() != 3 && v.size() != 4)) throw ReadError("\"color\" is not 3 or 4 numbers");
  // Alpha starts at 1, so three numbers give an opaque colour: [0.5, 0, 0] becomes (0.5, 0, 0, 1).
  float c[4] = {1, 1, 1, 1};
  for (size_t i = 0; i < v.size(); ++i) {
    if (!v[i].is_number()) throw ReadError("\"color\" is not 3 or 4 numbers");
    c[i] = v[i].get<float>();
    // Written as a negated test so that NaN, which fails both comparisons, is refused as well.
    if (!(c[i] >= 0.0f && c[i] <= 1.0f)) throw ReadError("\"color\" is outside 0..1");
  }
  return ostrel::Color(c[0], c[1], c[2], c[3]);
}

// Without a key the label keeps the text it was built with. With one, the key is stored on the
// object and the translation is also set at once.
void Localize(ostrel::ui::UILabel* label, const std::string& key) {
  if (label == nullptr || key.empty()) return;
  label->gameObject()->AddComponent<ostrel::ui::UILocalize>()->key = key;
  label->SetText(ostrel::ui::Localization::Get(key));
}

// Builds one element and then its children by recursion, throwing ReadError at the first mistake.
// Objects made before the throw stay in the scene, so clearing them up is left to the caller.
void BuildNode(GameObject* parent, const ostrel::Json& e, int depthBase, int level) {
  if (level > kMaxLevels) throw ReadError("nested more than " + std::to_string(kMaxLevels) + " levels");
  if (!e.is_object()) throw ReadError("an element is not an object");
  const std::string name = Text(e, "name");
  const std::string kind = Text(e, "kind");
  if (name.empty()) throw ReadError("an element has no name");
  const ostrel::Vector2 at = Pair(e, "position", {0, 0}, -4096, 4096);
  const ostrel::Vector2 size = Pair(e, "size", {100, 40}, 1, 4096);
  // The element's depth is relative to its parent. With a base of 1 and "depth" 3 it lands on 4,
  // and its children start from 5.
  const int depth = depthBase + IntIn(e, "depth", 0, 0, 50);
  const ostrel::Vector3 position(at.x, at.y, 0);
  const int w = static_cast<int>(size.x), h = static_cast<int>(size.y);
  GameObject* go = nullptr;
  // An element without a kind is a group: it only holds children, and its size and depth are
  // checked but not drawn.
  if (kind == "group" || kind.empty()) {
    go = Build::Object(parent, name, position);
  } else if (kind == "sprite") {
    const std::string art = Text(e, "art");
    go = Build::Sprite(parent, name, art.empty() ? "Panel" : art, w, h, depth, ColourOf(e, Build::kPanel), position)
             ->gameObject();
  } else if (kind == "label") {
    const int fontSize = IntIn(e, "fontSize", 20, 8, 96);
    ostrel::ui::UILabel* label =
        Build::Label(parent, name, Text(e, "text"), fontSize, w, h, depth, ColourOf(e, Build::kInk), position);
    Localize(label, Text(e, "key"));
    go = label->gameObject();
  } else if (kind == "button") {
    ostrel::ui::UIButton* button = Build::Button(parent, name, "", w, h, depth, position, nullptr);
    const std::string key = Text(e, "key");
    if (!key.empty()) {
      // One line high, so that the caption sits in the middle of the face.
      const int fontSize = h >= 48 ? 24 : 18;
      // A button 48 high gets font size 24 and a caption of min(44, 24 + 8) = 32. At 40 high it is
      // size 18 and min(36, 18 + 6) = 24. One depth higher keeps the caption in front of the face.
      ostrel::ui::UILabel* caption = Build::Label(button->gameObject(), "Label", "", fontSize, w - 16,
                                                  std::min(h - 4, fontSize + fontSize / 3), depth + 1, Build::kInk);
      Localize(caption, key);
    }
    go = button->gameObject();
  } else {
    throw ReadError("unknown kind \"" + kind + "\" of " + name);
  }
  if (!e.contains("children")) return;
  const ostrel::Json& children = e.at("children");
  if (!children.is_array()) throw ReadError("\"children\" of " + name + " is not a list");
  if (children.size() > kMaxChildren) throw ReadError(name + " has more than 64 children");
  // Children start one depth above this element, so they are drawn over it unless they share its
  // depth by some other parent.
  for (const ostrel::Json& child : children) BuildNode(go, child, depth + 1, level + 1);
}

// Searches depth first and does not compare the root itself. If a name occurs twice, the one met
// first in template order wins, even when it lies deeper than the other.
GameObject* FindBelow(GameObject* root, const std::string& name) {
  if (root == nullptr) return nullptr;
  ostrel::Transform* t = root->transform();
  for (int i = 0; i < t->childCount(); ++i) {
    GameObject* child = t->GetChild(i)->gameObject();
    if (child->name() == name) return child;
    if (GameObject* deeper = FindBelow(child, name)) return deeper;
  }
  return nullptr;
}

// Looks at the first object of that name only; if it lacks the component the result is nullptr.
template <class T>
T* Find(GameObject* root, const std::string& name) {
  GameObject* go = FindBelow(root, name);
  return go != nullptr ? go->GetComponent<T>() : nullptr;
}

// A missing button is just a warning, so the dialog still gets installed, without that action.
void OnClick(GameObject* root, const std::string& name, std::function<void()> handler) {
  if (auto* button = Find<ostrel::ui::UIButton>(root, name))
    ostrel::ui::EventDelegate::Add(button->onClick, std::move(handler));
  else
    ostrel::Debug::LogWarning("KelvConnectSync: the template has no button " + name);
}

// Content of a root of the template built into target (the HUD's object).
void BuildContent(GameObject* target, const ostrel::Json& root) {
  if (!root.is_object()) throw ReadError("a panel is not an object");
  // A panel without children is allowed and adds nothing. Other keys on the root are not read,
  // because target already exists with its own place and size.
  if (!root.contains("children")) return;
  const ostrel::Json& children = root.at("children");
  if (!children.is_array()) throw ReadError("\"children\" of a panel is not a list");
  if (children.size() > kMaxChildren) throw ReadError("a panel has more than 64 children");
  for (const ostrel::Json& child : children) BuildNode(target, child, 1, 1);
}

// A dialog: an inactive object with its fade inside the holder.
GameObject* Dialog(GameObject* holder, const std::string& name, TweenAlpha** fade) {
  GameObject* go = Build::Object(holder, name);
  const auto* holderPanel = holder->GetComponent<ostrel::ui::UIPanel>();
  // Takes the depth of the holder's panel, so the dialog is layered like its holder; 70 serves
  // when the holder has none.
  Build::Panel(go, holderPanel != nullptr ? holderPanel->depth() : 70);
  *fade = Build::AlphaTween(go, 0.0f, 1.0f, KelvConnectSyncUI::kFadeSeconds);
  // Stays inactive until Show, which also makes IsVisible false from the start.
  go->SetActive(false);
  return go;
}

const ostrel::Json& Root(const ostrel::Json& layout, const char* name) {
  if (!layout.contains(name)) throw ReadError(std::string("the template has no ") + name);
  return layout.at(name);
}

}  // namespace

// Builds a single element for other callers and turns any exception into a logged false.
bool BuildElement(GameObject* parent, const ostrel::Json& element, int depthBase) {
  try {
    BuildNode(parent, element, depthBase, 1);
    return true;
  } catch (const std::exception& e) {
    ostrel::Debug::LogError(std::string("KelvConnectSync: ") + e.what());
    return false;
  }
}

// Fills the interface's sync holders from the layout and returns the component that runs them, or
// nullptr after a logged error. Calling it again returns the existing component, so the dialogs
// are not built twice.
KelvConnectSyncUI* Install(UI_Game* hud, const ostrel::Json& layout) {
  if (hud == nullptr) return nullptr;
  if (KelvConnectSyncUI* existing = hud->GetComponent<KelvConnectSyncUI>()) return existing;
  // All five holders are needed; they are checked before anything is created.
  if (!hud->PanelKelvConnectSyncing || !hud->PanelKelvConnectSyncFailed || !hud->SaveSlotConflictDialog ||
      !hud->UnableToSyncDialog || !hud->KelvConnectNoConnection) {
    ostrel::Debug::LogError("KelvConnectSync: the interface has no sync panels");
    return nullptr;
  }
  std::vector<GameObject*> made;
  try {
    if (!layout.is_object()) throw ReadError("the template is not an object");
    // Validated whole before anything is kept: a bad template leaves no half dialog.
    GameObject* scratch = Build::Object(hud->gameObject(), "KelvConnectSyncCheck", {}, false);
    // Listed before it is filled, so that the catch block destroys it if the template throws
    // halfway.
    made.push_back(scratch);
    for (const char* name : {"PanelKelvConnectSyncing", "PanelKelvConnectSyncFailed", "SaveSlotConflictDialog",
                             "UnableToSyncDialog", "KelvConnectNoConnection"})
      BuildContent(scratch, Root(layout, name));
    ostrel::Object::Destroy(scratch);
    // The scratch object is already destroyed, so it must leave the list or a later exception
    // would destroy it a second time.
    made.clear();

    // The same layout has just passed the same checks in the scratch build, so a template mistake
    // should not stop the real one.
    BuildContent(hud->PanelKelvConnectSyncing.get(), Root(layout, "PanelKelvConnectSyncing"));
    BuildContent(hud->PanelKelvConnectSyncFailed.get(), Root(layout, "PanelKelvConnectSyncFailed"));

    // Reused for all three dialogs; each Dialog call overwrites it, so it has to be stored in the
    // component before the next one.
    TweenAlpha* fade = nullptr;
    GameObject* conflictGo = Dialog(hud->SaveSlotConflictDialog.get(), "UISaveSlotConflict", &fade);
    BuildContent(conflictGo, Root(layout, "SaveSlotConflictDialog"));
    auto* conflict = conflictGo->AddComponent<UISaveSlotConflict>();
    conflict->PanelSaveSlotConflict = fade;
    // Names come from the template. A missing label gives nullptr, which the dialog tests before
    // it writes.
    conflict->LabelSlotIndex = Find<ostrel::ui::UILabel>(conflictGo, "LabelSlotIndex");
    conflict->LabelPartyName = Find<ostrel::ui::UILabel>(conflictGo, "LabelPartyName");
    conflict->LabelLocalLastModified = Find<ostrel::ui::UILabel>(conflictGo, "LabelLocalLastModified");
    conflict->LabelRemoteLastModified = Find<ostrel::ui::UILabel>(conflictGo, "LabelRemoteLastModified");
    // The handlers hold a reference and not a bare pointer, so a click after the dialog is gone
    // does nothing.
    ostrel::Ref<UISaveSlotConflict> conflictRef(conflict);
    OnClick(conflictGo, "ButtonUpload", [conflictRef] {
      if (conflictRef) conflictRef->OnUploadToKelvConnect();
    });
    OnClick(conflictGo, "ButtonDownload", [conflictRef] {
      if (conflictRef) conflictRef->OnDownloadToDevice();
    });

    GameObject* unableGo = Dialog(hud->UnableToSyncDialog.get(), "UIUnableToSync", &fade);
    BuildContent(unableGo, Root(layout, "UnableToSyncDialog"));
    auto* unable = unableGo->AddComponent<UIUnableToSync>();
    unable->PanelUnableToSync = fade;
    unable->LabelReason = Find<ostrel::ui::UILabel>(unableGo, "LabelReason");
    ostrel::Ref<UIUnableToSync> unableRef(unable);
    OnClick(unableGo, "ButtonContinue", [unableRef] {
      if (unableRef) unableRef->OnContinueClicked();
    });

    GameObject* offlineGo = Dialog(hud->KelvConnectNoConnection.get(), "UINoConnection", &fade);
    BuildContent(offlineGo, Root(layout, "KelvConnectNoConnection"));
    auto* offline = offlineGo->AddComponent<UINoConnection>();
    offline->PanelNoConnection = fade;
    ostrel::Ref<UINoConnection> offlineRef(offline);
    OnClick(offlineGo, "ButtonContinue", [offlineRef] {
      if (offlineRef) offlineRef->OnContinueClicked();
    });

    // Added last, so that a failure above leaves no component behind to make the next Install
    // return early as if all were done.
    auto* ui = hud->gameObject()->AddComponent<KelvConnectSyncUI>();
    ui->PanelKelvConnectSyncing = hud->PanelKelvConnectSyncing;
    ui->PanelKelvConnectSyncFailed = hud->PanelKelvConnectSyncFailed;
    ui->SaveSlotConflictDialog = conflict;
    ui->UnableToSyncDialog = unable;
    ui->KelvConnectNoConnection = offline;
    return ui;
  } catch (const std::exception& e) {
    for (GameObject* go : made) ostrel::Object::Destroy(go);
    ostrel::Debug::LogError(std::string("KelvConnectSync: ") + e.what());
    return nullptr;
  }
}

KelvConnectSyncUI* Install(UI_Game* hud) {
  auto asset = ostrel::Resources::Load<ostrel::TextAsset>(kResource);
  if (!asset) {
    ostrel::Debug::LogError(std::string("KelvConnectSync: unable to load ") + kResource);
    return nullptr;
  }
  // With exceptions turned off, parse returns a discarded value for bad JSON, which the next test
  // catches.
  const ostrel::Json layout = ostrel::Json::parse(asset->text(), nullptr, false);
  if (layout.is_discarded()) {
    ostrel::Debug::LogError(std::string("KelvConnectSync: ") + kResource + " is not JSON");
    return nullptr;
  }
  return Install(hud, layout);
}

}  // namespace CloudSyncTemplate

}  // namespace MOSK::VARN
