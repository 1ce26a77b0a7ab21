#pragma once
// Loads scenes additively, can hold a preloaded scene back until it is shown,
// swaps the active scene and covers the swap with a full-screen fade drawn in
// the engine's immediate-mode pass. Interaction is ignored while it runs.

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/event.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/world/texture.h"

namespace KelvaneNet::Foundation {

class SceneTransitionManager : public ostrel::Behaviour {
 public:
  enum class TransitionType { None = 0, FadeOut = 1, FadeIn = 2, FadeOutIn = 3 };

  static constexpr std::string_view _debugModuleName = "SceneTransitionManager";

  ostrel::Event<std::string> SceneWillLoad;
  ostrel::Event<ostrel::Scene*> SceneDidLoad;
  ostrel::Event<ostrel::Scene*> SceneWillUnload;
  ostrel::Event<ostrel::Scene*> SceneDidUnload;

  // Authored colour of the cover.
  ostrel::Color fadingColor{0.0f, 0.0f, 0.0f, 1.0f};

  void DisplayScene(const std::string& sceneName, TransitionType type, float duration, bool forceReload = false);
  void PreLoadScene(const std::string& sceneName);
  bool IsCurrentScene(std::string_view sceneName) const;

  bool IsTransitioning() const { return _isTransitioning; }
  // Every set asks the navigation manager to begin or end ignoring input.
  void SetIsTransitioning(bool value);
  bool IsInstantTransition() const;

  void StartFadeOut();
  void StartFadeIn();
  void PauseFade();
  void StopFade();
  std::shared_ptr<ostrel::Texture2D> FadingTexture();

  float fadingAlpha() const { return _fadingAlpha; }
  int fadingDirection() const { return _fadingDirection; }
  bool HasPendingLoad(std::string_view sceneName) const { return _loadingOperations.count(std::string(sceneName)) > 0; }

  // The immediate-mode pass: advances the fade (once per frame) and draws it.
  void OnGUI();

  void OnEnable() override;
  void OnDisable() override;

 private:
  ostrel::Routine LoadScene(std::string sceneName, bool allowSceneActivation);
  void StartLoad(const std::string& sceneName, bool allowSceneActivation);
  void FinishLoadingScene(const std::string& sceneName);
  void SetSceneActive(ostrel::Scene* scene);
  void EndTransition();
  bool ReplacedSceneGone() const;

  std::map<std::string, std::shared_ptr<ostrel::SceneLoadOperation>, std::less<>> _loadingOperations;
  bool _isTransitioning = false;
  TransitionType _transitionType = TransitionType::None;
  float _transitionSpeed = 0.0f;
  std::string _nextSceneName;
  std::shared_ptr<ostrel::Texture2D> _fadingTexture;
  float _fadingAlpha = 0.0f;
  int _fadingDirection = 0;
  int _replacedSceneHandle = 0;  // the scene the last swap replaced; 0 none
  bool _swapUnderCover = false;  // an already-loaded scene waits for the full cover
  int _lastFadeFrame = -1;
  int _drawer = 0;
};

}  // namespace KelvaneNet::Foundation
