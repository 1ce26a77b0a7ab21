/*
 * Takes a full-screen cutscene through three stages in order: load, play and unload. Loading hides
 * the animated parts, fetches the picture and the narration clips, starts the music and sets
 * _isLoaded. Playing returns at once without that flag; otherwise it reveals the parts one after
 * another, then waits on IsPlaying until the continue button clears it. Unloading stops the
 * narration and releases the picture. BuildCutsceneScreen puts the widgets under the panel and the
 * controller under the host, so hiding the screen leaves the controller active.
 */
#include "game_ui/cutscene_controller.h"

#include <algorithm>
#include <utility>

#include "content/language_support.h"
#include "content/models.h"
#include "content/ui_localization_packet.h"
#include "content/user_collection.h"
#include "foundation/moskdebug.h"
#include "foundation/moskplayerprefs.h"
#include "foundation/widgets/widget_extensions.h"
#include "game_ui/audio_controller.h"
#include "game_ui/interface_art.h"
#include "game_ui/sliding_element.h"
#include "game_ui/varn_audio_extension.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/text/utf.h"
#include "platform/widgets/event_delegate.h"
#include "platform/widgets/localization.h"
#include "platform/widgets/tweens.h"
#include "platform/widgets/ui_button.h"
#include "platform/widgets/ui_label.h"
#include "platform/widgets/ui_sprite.h"
#include "platform/widgets/ui_tools.h"
#include "scenario/game_data.h"
#include "scenario/save_records.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {

using ostrel::GameObject;
using ostrel::Vector3;
namespace ui = ostrel::ui;

namespace {

// Null until the controller exists, so callers test the result and go on silently without sound.
Common::AudioController* Audio() {
  return Common::AudioController::IsInitialized() ? Common::AudioController::Instance() : nullptr;
}

bool VoiceoverOn() {
  Common::AudioController* audio = Audio();
  return audio != nullptr && audio->IsVoiceoverON();
}

bool EnglishFallbackOn() {
  Common::AudioController* audio = Audio();
  return audio != nullptr && audio->PlayEnglishVoiceoverIfUnavailable();
}

// The campaign of the current save, when the players own it.
CampaignModel* SaveCampaign() {
  // Each link may be missing: no current game, no record, or a campaign that is not owned. All of
  // them end in null, which turns the narration off.
  GameData* data = GameData::Current();
  SerializedGame* record = data != nullptr ? data->Record() : nullptr;
  return record != nullptr ? UserCollectionManager::GetCampaign(record->CampaignId, true) : nullptr;
}

// The asset name of an authored path: its last segment without the extension.
std::string AssetName(const std::string& path) {
  // The folders go first, so a dot in a folder name cannot cut the result: "a.b/theme.ogg" gives
  // "theme". Only the last dot counts, so "theme.v2.ogg" gives "theme.v2".
  std::string name = path.substr(path.find_last_of('/') == std::string::npos ? 0 : path.find_last_of('/') + 1);
  if (const size_t dot = name.find_last_of('.'); dot != std::string::npos) name.resize(dot);
  return name;
}

PersistentGameObject* Persistent() {
  return PersistentGameObject::IsInitialized() ? PersistentGameObject::Instance() : nullptr;
}

// Waits while a tween plays (a finished tween switches itself off).
ostrel::Routine WaitForTween(ui::UITweener* tween) {
  // A null tween ends the wait at once, and so does one that is destroyed or hidden while it
  // plays, so the caller cannot hang on a missing border.
  ostrel::Ref<ui::UITweener> ref(tween);
  while (ref && ref->enabled() && ref->gameObject()->activeInHierarchy()) co_await ostrel::NextFrame{};
}

}  // namespace

std::vector<CutsceneController::NarrationClipRef> CutsceneController::NarrationLoads(
    bool voiceover, const CampaignModel* campaign, const std::string& clipName, const std::string& language,
    bool englishFallback) {
  std::vector<NarrationClipRef> loads;
  if (!voiceover || campaign == nullptr || clipName.empty()) return loads;
  // CoroutinePlayCutscene looks the clips up under the same lower-case code, so the two
  // conversions must stay alike.
  const std::string code = ostrel::ToLowerInvariant(campaign->AssetBundleCode);
  loads.push_back({code, language, clipName});
  // The language test keeps an English player from loading the same clip twice.
  if (language != "en" && englishFallback) loads.push_back({code, "en", clipName});
  return loads;
}

std::string CutsceneController::NarrationLanguage() {
  // English returns before the tables are consulted, so it works even when none are loaded. Any
  // other code must match the locale of a known language: with English and French tables "fr"
  // passes, while "de" falls back to "en". The warning comes with each call, and both loading and
  // playing call this.
  const std::string stored = Common::MOSKPlayerPrefs::GetString(kPrefLanguage, "en");
  if (stored == "en") return stored;
  // The stored value names a bundle: only a language of the string tables may.
  for (const std::string& language : ui::Localization::knownLanguages())
    if (CollationLocale(language) == stored) return stored;
  ostrel::Debug::LogWarning("Unknown narration language \"" + stored + "\": the English narration is used");
  return "en";
}

void CutsceneController::Awake() { FrontEndServices::SetCutsceneController(this); }

void CutsceneController::OnDestroy() {
  // Clears the registration only if it is still this object, so a controller registered later is
  // not dropped by the end of an older one.
  if (FrontEndServices::CutsceneController() == this) FrontEndServices::SetCutsceneController(nullptr);
}

void CutsceneController::SetActive(bool on) {
  if (Screen) Screen->SetActive(on);
}

ostrel::Routine CutsceneController::CoroutineLoadCutscene(const Common::CutsceneModel* cutscene, std::string titleKey,
                                                          bool isNewGame) {
  // Cleared before anything else, so a load that fails or is cut short leaves nothing for
  // CoroutinePlayCutscene to play.
  _isLoaded = false;
  if (cutscene == nullptr) {
    Common::MOSKDebug::LogError("Cutscene is null");
    co_return;
  }
  // The component can be destroyed while the routine is suspended. Members may be touched after a
  // co_await only once this reference has been tested again.
  ostrel::Ref<CutsceneController> self(this);
  co_await ostrel::WaitForEndOfFrame{};
  if (!self) co_return;
  if (ButtonContinue) ButtonContinue->gameObject()->SetActive(false);
  // An earlier play leaves the box at its full height. Setting it back to the tween's start value,
  // 60 as built here, lets it open from the closed size again.
  if (TweenTextContainer) {
    if (auto* sprite = TweenTextContainer->GetComponent<ui::UIWidget>()) sprite->SetHeight(TweenTextContainer->from);
  }
  if (TextContainer) TextContainer->gameObject()->SetActive(false);
  for (ui::TweenPosition* border : {TweenTopBorder.get(), TweenBottomBorder.get()})
    if (border != nullptr) border->gameObject()->SetActive(false);
  if (WidgetText) WidgetText->gameObject()->SetActive(false);
  // The model is shared content: loading its picture caches it there.
  auto* model = const_cast<Common::CutsceneModel*>(cutscene);
  {
    ostrel::Routine picture = model->Texture.LoadAsync();
    co_await std::move(picture);
  }
  if (!self) co_return;
  // The picture is shown only once its texture is in place.
  if (CutsceneImage) {
    CutsceneImage->SetMainTexture(model->Texture.Asset());
    CutsceneImage->gameObject()->SetActive(true);
  }
  if (ContinueButtonText) ContinueButtonText->UpdateLocalization(isNewGame ? kContinueNewGameKey : kContinueKey);
  if (CutsceneTitle) CutsceneTitle->UpdateLocalization(titleKey);
  if (CutsceneText) CutsceneText->UpdateLocalization(cutscene->TextKey);

  const std::string language = NarrationLanguage();
  PersistentGameObject* persistent = Persistent();
  for (const NarrationClipRef& clip :
       NarrationLoads(VoiceoverOn(), SaveCampaign(), cutscene->NarrationClip, language, EnglishFallbackOn())) {
    // The clips are kept by the persistent object; without it the cutscene still loads, but has no
    // narration.
    if (persistent == nullptr) break;
    ostrel::Routine load = persistent->CoroutineLoadNarrationClip(clip.campaign, clip.language, clip.clip);
    co_await std::move(load);
    if (!self) co_return;
  }
  // The music starts at the end of loading, before the borders move, and is asked for by bare
  // asset name instead of the authored path.
  if (Common::AudioController* audio = Audio())
    VARN_AudioExtension::PlayCutsceneMusic(audio, AssetName(model->MusicClip.Path), false);
  // Both are set last, after every wait, so IsLoaded never reports a cutscene whose picture or
  // narration is still on its way.
  _loadedCutscene = cutscene;
  _isLoaded = true;
}

// Reveals the screen in sequence: borders, text box, box growth, text, continue button. Each step
// waits for the one before and is skipped when its widget is missing. The narration starts only
// after the button has slid in.
ostrel::Routine CutsceneController::CoroutinePlayCutscene() {
  if (!_isLoaded) co_return;
  ostrel::Ref<CutsceneController> self(this);
  for (ui::TweenPosition* border : {TweenTopBorder.get(), TweenBottomBorder.get()}) {
    if (border == nullptr) continue;
    border->gameObject()->SetActive(true);
    border->ResetToBeginning();
    border->PlayForward();
  }
  {
    // Both borders start together and run for the same 0.5 seconds as built here, so waiting for
    // the bottom one covers the pair.
    ostrel::Routine wait = WaitForTween(TweenBottomBorder.get());
    co_await std::move(wait);
  }
  if (!self) co_return;
  if (TextContainer) {
    TextContainer->gameObject()->SetActive(true);
    ostrel::Routine slide = TextContainer->SlideButtonFromLeft(true, true);
    co_await std::move(slide);
    if (!self) co_return;
  }
  if (TweenTextContainer) {
    TweenTextContainer->gameObject()->SetActive(true);
    TweenTextContainer->ResetToBeginning();
    TweenTextContainer->PlayForward();
    ostrel::Routine wait = WaitForTween(TweenTextContainer.get());
    co_await std::move(wait);
    if (!self) co_return;
  }
  // The text stays hidden until the box has grown, so it never shows outside the closed box.
  if (WidgetText) {
    WidgetText->gameObject()->SetActive(true);
    ostrel::Routine fade = Common::WidgetExtensions::FadeIn(WidgetText.get(), kTextFadeSeconds);
    co_await std::move(fade);
    if (!self) co_return;
  }
  if (ButtonContinue) {
    ButtonContinue->gameObject()->SetActive(true);
    ostrel::Routine slide = ButtonContinue->SlideButtonFromRight(true);
    co_await std::move(slide);
    if (!self) co_return;
  }
  // The narration: the language's clip, else the English one when the fallback is on.
  const Common::CutsceneModel* cutscene = _loadedCutscene;
  CampaignModel* campaign = SaveCampaign();
  PersistentGameObject* persistent = Persistent();
  // The settings are read anew here, not remembered from loading. A clip that was not loaded then
  // is simply not found, and the cutscene plays without narration.
  if (cutscene != nullptr && VoiceoverOn() && campaign != nullptr && persistent != nullptr &&
      !cutscene->NarrationClip.empty()) {
    const std::string code = ostrel::ToLowerInvariant(campaign->AssetBundleCode);
    const std::string language = NarrationLanguage();
    auto clip = persistent->GetNarrationClip(code, language, cutscene->NarrationClip);
    if (!clip && language != "en" && EnglishFallbackOn()) clip = persistent->GetNarrationClip(code, "en", cutscene->NarrationClip);
    if (clip)
      if (Common::AudioController* audio = Audio()) audio->CreateAndPlayFx(kNarrationGroup, clip, 0.0f, 1.0f, 1.0f);
  }
  // The routine now idles one frame at a time until OnContinueButtonClicked clears the flag or the
  // controller is destroyed.
  IsPlaying = true;
  while (self && IsPlaying) co_await ostrel::NextFrame{};
  // One load serves one play: playing again needs another CoroutineLoadCutscene.
  if (self) _isLoaded = false;
}

void CutsceneController::OnContinueButtonClicked() {
  if (Common::AudioController* audio = Audio()) VARN_AudioExtension::PlayDefaultButtonSound(audio, true);
  // Only lowers the flag; CoroutinePlayCutscene notices it on a following frame and ends by
  // itself.
  IsPlaying = false;
}

void CutsceneController::Unload() {
  if (VoiceoverOn())
    if (Common::AudioController* audio = Audio()) audio->StopFx(kNarrationGroup, 0.0f);
  // The widget lets go of the texture before the model unloads it, so it does not keep drawing a
  // released picture.
  if (CutsceneImage) CutsceneImage->SetMainTexture(nullptr);
  if (_loadedCutscene != nullptr) const_cast<Common::CutsceneModel*>(_loadedCutscene)->Texture.Unload();
  if (PersistentGameObject* persistent = Persistent()) {
    persistent->UnloadAssets();
    // Runs on the persistent object, so the reload does not depend on this controller staying
    // alive. It has to follow UnloadAssets to leave the language support loaded.
    persistent->StartCoroutine(persistent->CoroutineLoadLanguageSupportAsset());
  }
}

// --- The screen --------------------------------------------------------------------------------------

namespace {

GameObject* Child(GameObject* parent, const std::string& name, const Vector3& at = Vector3::zero) {
  GameObject* go = ui::UITools::AddChild(parent, name);
  go->transform()->SetLocalPosition(at);
  return go;
}

ui::UISprite* Flat(GameObject* go, const std::string& spriteName, int depth, int w, int h) {
  auto* sprite = go->AddComponent<ui::UISprite>();
  sprite->SetAtlas(InterfaceArt::Atlas());
  sprite->SetSpriteName(spriteName);
  sprite->SetDepth(depth);
  sprite->SetDimensions(w, h);
  return sprite;
}

// The packet sits on the same object as its label, so GetComponent on the returned packet reaches
// the label. Text too long for the given size is shrunk to fit.
UILocalizationPacket* Text(GameObject* parent, const std::string& name, int depth, int w, int h, int size,
                           const Vector3& at) {
  auto* label = ui::UITools::AddWidget<ui::UILabel>(parent, depth, name);
  label->transform()->SetLocalPosition(at);
  label->SetFontName("DejaVu Sans");
  label->SetFontSize(size);
  label->SetOverflowMethod(ui::UILabel::Overflow::ShrinkContent);
  label->SetAlignment(ui::UILabel::Alignment::Center);
  label->SetDimensions(w, h);
  label->SetColor(ostrel::Color(0.96f, 0.93f, 0.86f, 1.0f));
  return label->gameObject()->AddComponent<UILocalizationPacket>();
}

}  // namespace

CutsceneController* BuildCutsceneScreen(GameObject* host, GameObject* panel) {
  if (host == nullptr || panel == nullptr) return nullptr;
  // Declared before the first object is made, so it spans the whole build and the controller's
  // fields are filled in before the scope ends.
  ostrel::DeferredAwakeScope defer;
  GameObject* screen = Child(panel, "CutsceneScreen");
  GameObject* controllerGo = Child(host, "CutsceneController");
  auto* c = controllerGo->AddComponent<CutsceneController>();
  c->Screen = screen;

  GameObject* picture = Child(screen, "Picture");
  auto* texture = picture->AddComponent<ui::UITexture>();
  texture->SetDepth(1);
  texture->SetDimensions(1280, 720);
  c->CutsceneImage = texture;

  // The cinematic borders come in from beyond the top and bottom edges.
  const auto border = [&](const char* name, float y, float fromY) {
    GameObject* go = Child(screen, name, Vector3(0, fromY, 0));
    Flat(go, "Black", 5, 4096, 90);
    auto* tween = go->AddComponent<ui::TweenPosition>();
    tween->from = Vector3(0, fromY, 0);
    tween->to = Vector3(0, y, 0);
    tween->duration = 0.5f;
    // Kept off so that the tween does not run by itself; CoroutinePlayCutscene starts it.
    tween->SetEnabled(false);
    go->SetActive(false);
    return tween;
  };
  c->TweenTopBorder = border("BorderTop", 315, 420);
  c->TweenBottomBorder = border("BorderBottom", -315, -420);

  c->CutsceneTitle = Text(screen, "Title", 8, 900, 60, 40, Vector3(0, 315, 0));

  GameObject* box = Child(screen, "TextContainer", Vector3(-300, -90, 0));
  ui::UISprite* back = Flat(box, "Panel", 6, 560, 60);
  auto* grow = box->AddComponent<ui::TweenHeight>();
  grow->from = 60;
  // The grown box is 300 high and the text 270, which leaves 15 above and below.
  grow->to = 300;
  grow->duration = 0.4f;
  grow->SetEnabled(false);
  (void)back;
  c->TweenTextContainer = grow;
  c->TextContainer = box->AddComponent<SlidingElement>();
  UILocalizationPacket* text = Text(box, "Text", 7, 520, 270, 22, Vector3::zero);
  c->CutsceneText = text;
  // The label itself, seen as a plain widget, so the text can fade in apart from its box.
  c->WidgetText = text->GetComponent<ui::UIWidget>();
  box->SetActive(false);

  GameObject* button = Child(screen, "ButtonContinue", Vector3(480, -300, 0));
  Flat(button, "Button", 9, 240, 56);
  ui::UITools::AddWidgetCollider(button);
  auto* toolkit = button->AddComponent<ui::UIButton>();
  toolkit->duration = 0.0f;
  // The button lives under the panel and the controller under the host, so either may go first.
  // The weak reference turns a late click into nothing.
  ostrel::Ref<CutsceneController> ref(c);
  ui::EventDelegate::Add(toolkit->onClick, [ref] {
    if (ref) ref->OnContinueButtonClicked();
  });
  c->ContinueButtonText = Text(button, "Caption", 10, 224, 44, 22, Vector3::zero);
  c->ButtonContinue = button->AddComponent<SlidingElement>();
  button->SetActive(false);
  screen->SetActive(false);
  return c;
}

}  // namespace MOSK::VARN
