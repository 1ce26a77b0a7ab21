#pragma once
// Scenes: named sets of root objects, built by registered builder functions
// and loaded single or additive over frames.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/async_operation.h"
#include "platform/engine/core/event.h"

namespace ostrel {

class GameObject;
namespace detail {
std::vector<GameObject*> AllRootObjects();
}

enum class LoadSceneMode { Single = 0, Additive = 1 };

class Scene {
 public:
  const std::string& name() const { return name_; }
  int buildIndex() const { return build_index_; }
  int handle() const { return handle_; }
  // False while the scene is being built, once unloading has begun, and for the persistent scene
  // only in the sense that it never appears in the loaded-scene list.
  bool isLoaded() const { return loaded_ && !unloading_; }
  bool isPersistent() const { return persistent_; }
  // Root objects in order (objects being destroyed included until they are gone).
  std::vector<GameObject*> GetRootGameObjects() const;
  int rootCount() const { return static_cast<int>(roots_.size() - root_holes_); }
  // Every object of the scene, roots and descendants.
  int objectCount() const { return static_cast<int>(objects_.size()); }

 private:
  friend class Engine;
  friend class GameObject;
  friend class Transform;
  friend class SceneManager;
  friend std::vector<GameObject*> detail::AllRootObjects();
  Scene(std::string name, int buildIndex, int handle) : name_(std::move(name)), build_index_(buildIndex), handle_(handle) {}

  std::string name_;
  int build_index_ = -1;
  int handle_ = 0;
  bool loaded_ = false;
  bool unloading_ = false;
  bool persistent_ = false;
  // Root list upkeep: removal leaves a hole that a later compaction closes, so
  // that removing many roots stays linear while the order is kept.
  void AddRoot(GameObject* go);
  void RemoveRoot(GameObject* go);
  void CompactRoots();
  // Object ownership, by swap-and-pop on the object's index.
  void AdoptObject(std::unique_ptr<GameObject> go);
  std::unique_ptr<GameObject> ReleaseObject(GameObject* go);

  std::vector<std::unique_ptr<GameObject>> objects_;  // every object of the scene, unordered
  std::vector<GameObject*> roots_;                    // root objects in order; nullptr for a hole
  size_t root_holes_ = 0;
};

using SceneBuilder = std::function<void(Scene&)>;

// Scenes the application can load, by name (the "build settings").
class SceneRegistry {
 public:
  // buildIndex -1 numbers scenes in registration order.
  static void Register(const std::string& name, SceneBuilder builder, int buildIndex = -1);
  static void Unregister(const std::string& name);
  static bool Contains(std::string_view name);
  static int BuildIndexOf(std::string_view name);
  static std::vector<std::string> Names();
};

class SceneLoadOperation : public AsyncOperation {
 public:
  const std::string& sceneName() const { return scene_name_; }
  LoadSceneMode mode() const { return mode_; }

 private:
  friend class Engine;
  friend class SceneManager;
  std::string scene_name_;
  LoadSceneMode mode_ = LoadSceneMode::Single;
  bool unload_ = false;
  Scene* target_ = nullptr;  // for unloads
  int stage_ = 0;
};

// Scene operations run one at a time, in the order they were asked for: a
// load reports 0.5, then 0.9 on the next frame, and activates on the frame
// after (when allowSceneActivation is true); an unload completes on the frame
// after the one it was asked in. An operation held at 0.9 by
// allowSceneActivation = false holds every operation queued after it too.
//
// Activating a load builds the scene with Awake held back, runs Awake and
// OnEnable of its objects, then fires activeSceneChanged (when the active
// scene changed) and sceneLoaded. A single load first makes the new scene the
// active one and unloads every other scene (sceneUnloaded for each), so that
// objects created meanwhile land in the new scene. Objects created in a scene
// while it is being unloaded are destroyed with it (with a warning).
class SceneManager {
 public:
  // Starts loading; the load completes over the next frames. Returns nullptr
  // (and logs) for a scene that is not registered.
  static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view name,
                                                             LoadSceneMode mode = LoadSceneMode::Single);
  // From the call on, the scene no longer counts as loaded; when it was the
  // active scene, the first other loaded scene becomes active at once.
  // Unloading the last loaded scene is refused (nullptr, logged).
  static std::shared_ptr<SceneLoadOperation> UnloadSceneAsync(std::string_view name);
  static std::shared_ptr<SceneLoadOperation> UnloadSceneAsync(Scene* scene);

  static Scene* GetActiveScene();
  static bool SetActiveScene(Scene* scene);
  // Loaded scenes (those being unloaded and the persistent scene excluded).
  static int sceneCount();
  static Scene* GetSceneAt(int index);
  static Scene* GetSceneByName(std::string_view name);
  static bool IsSceneLoaded(std::string_view name) { return GetSceneByName(name) != nullptr; }
  static std::vector<Scene*> GetLoadedScenes();
  // The scene that DontDestroyOnLoad moves objects to.
  static Scene* GetPersistentScene();

  static Event<Scene*, LoadSceneMode>& sceneLoaded();
  static Event<Scene*>& sceneUnloaded();
  static Event<Scene*, Scene*>& activeSceneChanged();
};

}  // namespace ostrel
