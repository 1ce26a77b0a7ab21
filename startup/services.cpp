/*
 * Passes start-up calls on to the registered services and supplies the outcome when a pointer is
 * null: a default value or no action. Most fallbacks go through Missing, which logs each text
 * once; AudioLanguage and InitializeEngineServices fall back silently. The pointers are static and
 * not owned here, so a service has to stay alive for as long as it is registered.
 */
#include "startup/services.h"

#include "foundation/moskdebug.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/log_once.h"

namespace MOSK::VARN {

namespace {

ostrel::LogOnce g_missing;

// The text is both the key and part of the message, so each caller needs its own wording. The map
// room's visuals and its blur are thus noted separately although both lack the same front end.
void Missing(const std::string& what) {
  g_missing.Log(ostrel::LogType::Log, what, "Start-up: no " + what + " is registered; skipped");
}

}  // namespace

ostrel::SystemLanguage StartupServices::GetSystemLanguage(const std::string& language) {
  if (front_end_) return front_end_->GetSystemLanguage(language);
  Missing("front end (system language)");
  return ostrel::SystemLanguage::English;
}

void StartupServices::ShowTitleMenu() {
  if (front_end_) {
    front_end_->ShowTitleMenu();
    return;
  }
  // Logged every time: it is the one visible end of the start-up sequence.
  ostrel::Debug::Log("Start-up: no front end is registered to show the title menu");
}

void StartupServices::MapVisual(bool show) {
  // Returning the void call leaves the function here, so the note below is reached only without a
  // front end.
  if (front_end_) return front_end_->MapVisual(show);
  Missing("front end (map room visuals)");
}

void StartupServices::SetBlur(bool enabled) {
  if (front_end_) return front_end_->SetBlur(enabled);
  Missing("front end (map room blur)");
}

void StartupServices::SetMessageFontSize(const std::string& fontSize) {
  if (interface_) return interface_->SetMessageFontSize(fontSize);
  Missing("interface (message font size)");
}

void StartupServices::SetSceneTransitionerValue(float value) {
  if (interface_) return interface_->SetSceneTransitionerValue(value);
  Missing("interface (scene transitioner)");
}

void StartupServices::SetSceneTransitionerPanelAlpha(float alpha) {
  if (interface_) return interface_->SetSceneTransitionerPanelAlpha(alpha);
  Missing("interface (scene transitioner panel)");
}

bool StartupServices::SetMainCameraPostEffectEnabled(bool enabled) {
  if (interface_) return interface_->SetMainCameraPostEffectEnabled(enabled);
  Missing("interface (main camera post effect)");
  return false;
}

void StartupServices::RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure,
                                          bool silentFailure) {
  // An SDK without a core application is treated like no SDK at all.
  if (sdk_ && sdk_->HasCoreApplication()) {
    sdk_->RequireOnlineStatus(std::move(onSuccess), std::move(onFailure), silentFailure);
    return;
  }
  Common::MOSKDebug::LogError("Missing CoreApplication Instance");
  // Called before this function returns, not later. The callbacks are moved only in the branch
  // above, so this one is still intact; it may be empty, and calling an empty std::function would
  // throw.
  if (onFailure) onFailure();
}

std::optional<int> StartupServices::LaunchScene() {
  if (scenario_) return scenario_->LaunchScene();
  Missing("scenario runtime (launch scene)");
  return std::nullopt;
}

void StartupServices::UpgradeAllSaveFiles() {
  if (scenario_) return scenario_->UpgradeAllSaveFiles();
  Missing("scenario runtime (save-file upgrade)");
}

ostrel::SystemLanguage StartupServices::AudioLanguage() {
  if (audio_) return audio_->CurrentLanguage();
  return ostrel::SystemLanguage::English;
}

void StartupServices::SetAudioLanguage(ostrel::SystemLanguage language) {
  if (audio_) return audio_->SetCurrentLanguage(language);
  Missing("audio manager (language)");
}

void StartupServices::RelocalizeAudio(const std::string& fromLanguage, const std::string& toLanguage) {
  if (audio_) return audio_->Relocalize(fromLanguage, toLanguage);
  Missing("audio manager (relocalization)");
}

std::shared_ptr<ostrel::AsyncOperation> StartupServices::InitializeEngineServices() {
  if (engine_) return engine_->InitializeServices();
  // Null stands for nothing to wait for, so a caller has to check before it waits on the result.
  return nullptr;
}

void StartupServices::Reset() {
  front_end_ = nullptr;
  interface_ = nullptr;
  sdk_ = nullptr;
  scenario_ = nullptr;
  audio_ = nullptr;
  engine_ = nullptr;
  // Without this, a call already noted as missing would stay silent after the reset.
  g_missing.Forget();
}

}  // namespace MOSK::VARN
