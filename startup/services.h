#pragma once
// What the start-up sequence uses of libraries built after it: the front end
// (language values, the title menu, the map room), the in-game interface
// (message font size, the scene transitioner, the main camera's post
// effect), the SDK (the online-status request on the application shell's
// hub), the scenario runtime (launch scene, save-file upgrade), the audio
// manager (language, relocalization), the engine's service start and the
// user's collection. Each later library registers its implementation; with
// none registered a call logs once and takes the neutral path.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/core/async_operation.h"
#include "platform/engine/world/screen.h"

namespace MOSK::VARN {

class IFrontEndServices {
 public:
  virtual ~IFrontEndServices() = default;
  // UIOptionsPage.GetSystemLanguage.
  virtual ostrel::SystemLanguage GetSystemLanguage(const std::string& language) = 0;
  // StartUpMenuController.Show on the title menu of UI_Game.TitleScreenController.
  virtual void ShowTitleMenu() = 0;
  virtual void MapVisual(bool show) = 0;
  virtual void SetBlur(bool enabled) = 0;
};

class IInterfaceServices {
 public:
  virtual ~IInterfaceServices() = default;
  virtual void SetMessageFontSize(const std::string& fontSize) = 0;
  // The scene transitioner's tween value (1: the screen covered).
  virtual void SetSceneTransitionerValue(float value) = 0;
  virtual void SetSceneTransitionerPanelAlpha(float alpha) = 0;
  // The main camera's post-effect component; false when there is none.
  virtual bool SetMainCameraPostEffectEnabled(bool enabled) = 0;
};

class ISdkServices {
 public:
  virtual ~ISdkServices() = default;
  // CoreApplication.Instance exists.
  virtual bool HasCoreApplication() = 0;
  // CommunityHub.RequireOnlineStatus with InternetConnectionWithPrivateScopeTokenRequiredStatus.
  virtual void RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure,
                                   bool silentFailure) = 0;
};

class IScenarioServices {
 public:
  virtual ~IScenarioServices() = default;
  // The launch scene LevelLoader recorded (a Scene number); nullopt for none.
  virtual std::optional<int> LaunchScene() = 0;
  virtual void UpgradeAllSaveFiles() = 0;
};

class IAudioLanguageServices {
 public:
  virtual ~IAudioLanguageServices() = default;
  virtual ostrel::SystemLanguage CurrentLanguage() = 0;
  virtual void SetCurrentLanguage(ostrel::SystemLanguage language) = 0;
  // The resource optimiser's relocalization from one language name to another.
  virtual void Relocalize(const std::string& fromLanguage, const std::string& toLanguage) = 0;
};

class IEngineServices {
 public:
  virtual ~IEngineServices() = default;
  // The engine's service initialisation; null completes at once.
  virtual std::shared_ptr<ostrel::AsyncOperation> InitializeServices() = 0;
};

class StartupServices {
 public:
  static void SetFrontEnd(IFrontEndServices* s) { front_end_ = s; }
  static void SetInterface(IInterfaceServices* s) { interface_ = s; }
  static void SetSdk(ISdkServices* s) { sdk_ = s; }
  static void SetScenario(IScenarioServices* s) { scenario_ = s; }
  static void SetAudio(IAudioLanguageServices* s) { audio_ = s; }
  static void SetEngine(IEngineServices* s) { engine_ = s; }

  // The calls, neutral without a service.
  static ostrel::SystemLanguage GetSystemLanguage(const std::string& language);  // English
  static void ShowTitleMenu();  // logs that no front end is registered
  static void MapVisual(bool show);
  static void SetBlur(bool enabled);
  static void SetMessageFontSize(const std::string& fontSize);
  static void SetSceneTransitionerValue(float value);
  static void SetSceneTransitionerPanelAlpha(float alpha);
  static bool SetMainCameraPostEffectEnabled(bool enabled);
  // Without the SDK: "Missing CoreApplication Instance" and onFailure.
  static void RequireOnlineStatus(std::function<void()> onSuccess, std::function<void()> onFailure,
                                  bool silentFailure);
  static std::optional<int> LaunchScene();  // none
  static void UpgradeAllSaveFiles();
  static ostrel::SystemLanguage AudioLanguage();  // English
  static void SetAudioLanguage(ostrel::SystemLanguage language);
  static void RelocalizeAudio(const std::string& fromLanguage, const std::string& toLanguage);
  static std::shared_ptr<ostrel::AsyncOperation> InitializeEngineServices();  // completes at once

  // Every service unregistered and every "logged once" forgotten (tests).
  static void Reset();

 private:
  static inline IFrontEndServices* front_end_ = nullptr;
  static inline IInterfaceServices* interface_ = nullptr;
  static inline ISdkServices* sdk_ = nullptr;
  static inline IScenarioServices* scenario_ = nullptr;
  static inline IAudioLanguageServices* audio_ = nullptr;
  static inline IEngineServices* engine_ = nullptr;
};

}  // namespace MOSK::VARN
