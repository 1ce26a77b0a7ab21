/*
 * Runs a scene change as two cooperating flows. DisplayScene records the target, starts LoadScene
 * with activation held back and starts the fade; OnGUI then advances the cover frame by frame and,
 * once it is full, releases the load or swaps in a scene that was already loaded. When the load
 * completes, LoadScene makes the scene active and SetSceneActive unloads the one it replaced.
 * OnGUI keeps the cover full until the new scene is active and the replaced one is gone, then
 * uncovers it and ends the transition, which gives interaction back.
 */
#include "sdk/core/scene_transition_manager.h"

#include <cmath>
#include <limits>

#include "platform/engine/text/format.h"
#include "platform/engine/world/immediate_draw.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/core/time.h"
#include "sdk/core/core_application.h"
#include "sdk/core/kelv_logger.h"

namespace KelvaneNet::Foundation {

using Utils::Hashtable;
using Utils::KelvLogger;

namespace {
constexpr std::string_view kModule = SceneTransitionManager::_debugModuleName;
constexpr std::string_view kRequester = "SceneTransitionManager";

const char* TypeName(SceneTransitionManager::TransitionType type) {
  switch (type) {
    case SceneTransitionManager::TransitionType::None: return "None";
    case SceneTransitionManager::TransitionType::FadeOut: return "FadeOut";
    case SceneTransitionManager::TransitionType::FadeIn: return "FadeIn";
    case SceneTransitionManager::TransitionType::FadeOutIn: return "FadeOutIn";
  }
  return "None";
}

// Null when there is no shell or it has no navigation manager; the fade then runs without blocking
// input.
IInteractionGate* Gate() {
  CoreApplication* app = CoreApplication::HasInstance() ? CoreApplication::Instance() : nullptr;
  return app ? app->UINavigationManager() : nullptr;
}
}  // namespace

void SceneTransitionManager::OnEnable() {
  // Zero means not registered, so enabling twice adds one drawer. The callback captures this, so
  // OnDisable has to remove it before the object goes away.
  if (_drawer == 0) _drawer = ostrel::ImmediateDraw::AddDrawer([this] { OnGUI(); });
}

void SceneTransitionManager::OnDisable() {
  if (_drawer != 0) ostrel::ImmediateDraw::RemoveDrawer(_drawer);
  _drawer = 0;
}

void SceneTransitionManager::SetIsTransitioning(bool value) {
  _isTransitioning = value;
  if (IInteractionGate* gate = Gate()) {
    if (value) gate->BeginIgnoringInteractionEvents(kRequester);
    else gate->EndIgnoringInteractionEvents(kRequester);
  }
}

// The answer for type None depends on _isTransitioning, so it changes once the transition has been
// marked as running. The speed test covers a fade that would never advance; a zero duration is not
// such a case, since DisplayScene stores infinity for it.
bool SceneTransitionManager::IsInstantTransition() const {
  return (_isTransitioning && _transitionType == TransitionType::None) ||
         ostrel::Mathf::Approximately(_transitionSpeed, 0.0f);
}

bool SceneTransitionManager::IsCurrentScene(std::string_view sceneName) const {
  ostrel::Scene* active = ostrel::SceneManager::GetActiveScene();
  return active != nullptr && active->name() == sceneName;
}

void SceneTransitionManager::DisplayScene(const std::string& sceneName, TransitionType type, float duration,
                                          bool forceReload) {
  if (_isTransitioning) {
    KelvLogger::Warning(kModule, "Displaying a scene during a transition is not supported");
    return;
  }
  if (!forceReload && IsCurrentScene(sceneName)) {
    KelvLogger::Debug(kModule, "DisplayScene: " + sceneName + " [Already Active]");
    return;
  }
  _nextSceneName = sceneName;
  _transitionType = type;
  if (!(duration > 0.0f)) duration = 0.0f;  // negative (or NaN) counts as 0
  // FadeOutIn fits two halves into the duration: 2 s gives a speed of 2 / 2 = 1 per second, so the
  // cover rises for 1 s and falls for 1 s.
  const float halves = type == TransitionType::FadeOutIn ? 2.0f : 1.0f;
  _transitionSpeed = duration > 0.0f ? halves / duration : std::numeric_limits<float>::infinity();
  _swapUnderCover = false;
  // Forgets the scene replaced by an earlier transition, so that this one does not wait for it.
  _replacedSceneHandle = 0;
  // The order matters for type None: this first query is still false, so the transition starts and
  // input is ignored; the second query is then true, so the load may activate at once and no cover
  // is raised.
  SetIsTransitioning(!IsInstantTransition());
  const bool instant = IsInstantTransition();

  Hashtable extras;
  extras["type"] = TypeName(type);
  extras["duration"] = duration;
  extras["isInstant"] = instant;

  ostrel::Scene* loaded = ostrel::SceneManager::GetSceneByName(sceneName);
  const bool pending = HasPendingLoad(sceneName);
  if (pending && !forceReload) {
    KelvLogger::Debug(kModule, [&] { return "DisplayScene: " + sceneName + " [Loading]"; }, extras);
    // Without a cover no later step would release the held load, so it is released now. Otherwise
    // OnGUI does it at full cover.
    if (instant) FinishLoadingScene(sceneName);
  } else if (loaded == nullptr || forceReload) {
    KelvLogger::Debug(kModule, [&] { return "DisplayScene: " + sceneName + " [Not Loaded]"; }, extras);
    StartLoad(sceneName, instant);
  } else {
    KelvLogger::Debug(kModule, [&] { return "DisplayScene: " + sceneName + " [Already Loaded]"; }, extras);
    if (instant) SetSceneActive(loaded);
    else _swapUnderCover = true;  // no held load to release: swap once the cover is full
  }
  if (!instant) StartFadeOut();
}

void SceneTransitionManager::PreLoadScene(const std::string& sceneName) {
  if (_isTransitioning) {
    KelvLogger::Warning(kModule, "Pre loading a scene during a transition is not supported");
    return;
  }
  if (HasPendingLoad(sceneName)) {
    KelvLogger::Warning(kModule, "Pre loading a scene that is already pre loading is not supported: " + sceneName);
    return;
  }
  StartLoad(sceneName, false);
}

void SceneTransitionManager::StartLoad(const std::string& sceneName, bool allowSceneActivation) {
  ostrel::Routine routine = LoadScene(sceneName, allowSceneActivation);
  // Stepping a load synchronously would never see it finish: without a shell
  // on this thread the routine runs here.
  if (CoreApplication::IsMainThreadWithInstance()) CoreApplication::ExecuteCoroutine(std::move(routine), false);
  else StartCoroutine(std::move(routine));
}

// The name is taken by value because the routine outlives the call that started it; a reference
// could dangle after the first wait.
ostrel::Routine SceneTransitionManager::LoadScene(std::string sceneName, bool allowSceneActivation) {
  KelvLogger::Debug(kModule, "Will load scene: " + sceneName);
  SceneWillLoad.Invoke(sceneName);
  std::shared_ptr<ostrel::SceneLoadOperation> operation =
      ostrel::SceneManager::LoadSceneAsync(sceneName, ostrel::LoadSceneMode::Additive);
  if (!operation) {
    KelvLogger::Error(kModule, "Scene not found during loading");
    // Without this, input would stay ignored and the cover would wait for a scene that never
    // becomes active.
    EndTransition();
    co_return;
  }
  if (!allowSceneActivation) {
    // Held before the first wait, and recorded so that FinishLoadingScene can find it. A held
    // operation does not report done, so the loop below keeps waiting until it is released.
    operation->allowSceneActivation = false;
    _loadingOperations[sceneName] = operation;
  }
  // Starts below zero so that 0% is logged too; after that only a rise is logged, which keeps a
  // held load from logging every frame.
  float lastProgress = -1.0f;
  while (!operation->isDone()) {
    const float progress = operation->progress();
    if (progress > lastProgress) {
      lastProgress = progress;
      KelvLogger::Debug(kModule, [&] { return ostrel::Format("Loading scene: {0} [{1}%]", sceneName, progress * 100.0f); });
    }
    co_await ostrel::NextFrame{};
  }
  ostrel::Scene* found = nullptr;
  // When the active scene is reloaded, two scenes share the name; leaving out the active one finds
  // the fresh copy.
  ostrel::Scene* active = ostrel::SceneManager::GetActiveScene();
  for (ostrel::Scene* scene : ostrel::SceneManager::GetLoadedScenes())
    if (scene->name() == sceneName && scene != active) {
      found = scene;
      break;
    }
  if (found == nullptr) {
    KelvLogger::Error(kModule, "Scene not found during loading");
    EndTransition();
    co_return;
  }
  KelvLogger::Debug(kModule, "Did load scene: " + sceneName);
  // Raised before the swap, so listeners run while the old scene is still loaded.
  SceneDidLoad.Invoke(found);
  SetSceneActive(found);
}

void SceneTransitionManager::FinishLoadingScene(const std::string& sceneName) {
  KelvLogger::Debug(kModule, "Finish loading scene: " + sceneName);
  auto it = _loadingOperations.find(sceneName);
  // Nothing is held when the scene was already loaded, and OnGUI calls this at full cover in that
  // case too.
  if (it == _loadingOperations.end()) return;
  it->second->allowSceneActivation = true;
  _loadingOperations.erase(it);
}

void SceneTransitionManager::SetSceneActive(ostrel::Scene* scene) {
  if (scene == nullptr) return;
  KelvLogger::Debug(kModule, "Set scene active: " + scene->name());
  ostrel::Scene* previous = ostrel::SceneManager::GetActiveScene();
  ostrel::SceneManager::SetActiveScene(scene);
  // A persistent scene stays loaded, so its handle is not recorded; otherwise the cover would wait
  // for it forever.
  if (previous == nullptr || previous == scene || previous->isPersistent()) return;
  // The handle is kept instead of the pointer because the scene may be destroyed while OnGUI still
  // waits for it to go.
  _replacedSceneHandle = previous->handle();
  KelvLogger::Debug(kModule, "Will unload scene: " + previous->name());
  SceneWillUnload.Invoke(previous);
  ostrel::SceneManager::UnloadSceneAsync(previous);
  ostrel::Resources::UnloadUnusedAssets();
  KelvLogger::Debug(kModule, "Did unload scene: " + previous->name());
  // Raised once the unload has been requested; ReplacedSceneGone tells when the scene has really
  // left the loaded list.
  SceneDidUnload.Invoke(previous);
}

// Looks for the one replaced scene and not at how many are loaded, so unrelated additive scenes do
// not hold up the fade. A handle also tells a reloaded scene from its old copy of the same name.
bool SceneTransitionManager::ReplacedSceneGone() const {
  if (_replacedSceneHandle == 0) return true;
  for (ostrel::Scene* scene : ostrel::SceneManager::GetLoadedScenes())
    if (scene->handle() == _replacedSceneHandle) return false;
  return true;
}

void SceneTransitionManager::EndTransition() {
  StopFade();
  _swapUnderCover = false;
  _fadingTexture.reset();
  // A failed preload also ends up here with no transition running; the check avoids an End without
  // a Begin at the gate.
  if (_isTransitioning) SetIsTransitioning(false);
}

void SceneTransitionManager::StartFadeOut() {
  _fadingDirection = 1;
  // FadeIn has no rising half: it starts at 1, so the next step goes past 1 and counts as full
  // cover.
  _fadingAlpha = (_transitionType == TransitionType::FadeOut || _transitionType == TransitionType::FadeOutIn) ? 0.0f : 1.0f;
}

void SceneTransitionManager::StartFadeIn() {
  _fadingDirection = -1;
  // FadeOut has no falling half: it starts at 0, so the next step goes below 0 and ends the
  // transition.
  _fadingAlpha = (_transitionType == TransitionType::FadeIn || _transitionType == TransitionType::FadeOutIn) ? 1.0f : 0.0f;
}

void SceneTransitionManager::PauseFade() {
  _fadingAlpha = 1.0f;
  _fadingDirection = 0;
}

void SceneTransitionManager::StopFade() {
  _fadingAlpha = 0.0f;
  _fadingDirection = 0;
}

// The colour is read when the pixel is filled. The texture is then reused until it is dropped at
// the end of a transition, so a later change of fadingColor reaches the next texture.
std::shared_ptr<ostrel::Texture2D> SceneTransitionManager::FadingTexture() {
  if (!_fadingTexture) {
    _fadingTexture = std::make_shared<ostrel::Texture2D>(1, 1);
    _fadingTexture->SetPixel(0, 0, fadingColor);
    _fadingTexture->Apply();
  }
  return _fadingTexture;
}

void SceneTransitionManager::OnGUI() {
  if (!_isTransitioning) return;
  const int frame = ostrel::Time::frameCount();
  // The pass may be drawn more than once in a frame; the fade must advance by deltaTime only once.
  if (frame != _lastFadeFrame) {
    _lastFadeFrame = frame;
    if (_fadingDirection != 0) {
      // A zero duration jumps to the end of the half instead of making NaN.
      if (std::isinf(_transitionSpeed)) _fadingAlpha = _fadingDirection > 0 ? 2.0f : -1.0f;
      else _fadingAlpha += _transitionSpeed * static_cast<float>(_fadingDirection) * ostrel::Time::deltaTime();
    }
    if (_fadingDirection == 1 && _fadingAlpha > 1.0f) {
      _fadingAlpha = 1.0f;
      _fadingDirection = 0;
      FinishLoadingScene(_nextSceneName);
      if (_swapUnderCover) {
        _swapUnderCover = false;
        SetSceneActive(ostrel::SceneManager::GetSceneByName(_nextSceneName));
      }
    }
    // Direction 0 is the waiting state. Type None enters here directly with alpha 0: StartFadeIn
    // keeps it at 0 and a later frame takes it below 0, which ends the transition without a
    // visible cover.
    if (_fadingDirection == 0 && IsCurrentScene(_nextSceneName) && ReplacedSceneGone()) StartFadeIn();
    if (_fadingDirection == -1 && _fadingAlpha < 0.0f) {
      _fadingAlpha = 0.0f;
      _fadingDirection = 0;
      SetIsTransitioning(false);
    }
  }
  // The step above may have just ended the transition, so nothing more is drawn in this frame.
  if (!_isTransitioning) {
    _fadingTexture.reset();
    return;
  }
  ostrel::Color color = fadingColor;
  color.a = ostrel::Mathf::Clamp01(_fadingAlpha);
  ostrel::ImmediateDraw::DrawFullScreenTexture(FadingTexture(), color, -1000);
}

}  // namespace KelvaneNet::Foundation
