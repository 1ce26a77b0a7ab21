#pragma once
// The frame loop. One Engine is current at a time (the application's, or a
// test's). One frame of Tick(dt) runs, in order:
//   1. input snapshot (FramePhase::Input hooks)
//   2. polling of requests and asynchronous operations, scene loads
//      (FramePhase::EarlyUpdate hooks), queued main-thread log delivery
//   3. Start of new components, then fixed steps: FixedUpdate and routines
//      awaiting WaitForFixedUpdate, per 0.02 s of accumulated game time
//   4. Start of components created since, then Update
//   5. routines waiting on a frame, a time, a condition, a routine or an operation
//   6. FramePhase::PreLateUpdate hooks, LateUpdate
//   7. drawing (FramePhase::Draw hooks)
//   8. routines awaiting WaitForEndOfFrame
//   9. destroys that are due (Destroy and Destroy with a delay)
//  10. FramePhase::PostFrame hooks
// An exception leaving a callback, a routine or a frame hook is logged and the
// frame goes on.
//
// Start runs once, before the first FixedUpdate or Update the component gets:
// a component enabled during Update, LateUpdate or a routine gets Start (and
// no LateUpdate before it) on the next frame; one enabled during Start or
// FixedUpdate gets it before this frame's Update.
//
// Destroying: Destroy waits for step 9; DestroyImmediate acts at once. Both
// end the routines of the destroyed behaviours, call OnDisable on the enabled
// components and then OnDestroy on those that had Awake, parents before
// children. Memory of objects destroyed from inside a callback is kept until
// the callback returns, so an object may destroy itself (or its parent) from
// its own Update.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/core/scene.h"

namespace ostrel {

class Engine {
 public:
  Engine();
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // The engine that calls reach: the one ticking, else the one made last and
  // still alive. A program that never made one gets one that lives for the run.
  static Engine& Current();
  static Engine* TryCurrent();

  // Runs one frame with `unscaledDelta` seconds of elapsed real time.
  void Tick(float unscaledDelta);
  // Runs `frames` frames of `unscaledDelta` each.
  void TickFrames(int frames, float unscaledDelta);

  // Source of realtimeSinceStartup; without one it advances by the ticked deltas.
  void SetRealtimeClock(std::function<double()> secondsSinceStartup);

  // Application events, forwarded to every component of the loaded scenes.
  void NotifyFocus(bool hasFocus);
  void NotifyPause(bool paused);
  // OnApplicationQuit to every component, then every scene is torn down.
  void Shutdown();
  bool isShutDown() const { return shut_down_; }

  // Counters that routines stamp their waits with.
  static long long EndOfFrameCounter();
  static long long FixedStepCounter();

  // Number of routines running (for tests and diagnostics).
  size_t routineCount() const;

  struct TimeState {
    float delta = 0.0f;
    float unscaledDelta = 0.0f;
    float smoothDelta = 0.0f;
    float scale = 1.0f;
    double time = 0.0;
    double unscaledTime = 0.0;
    double realtime = 0.0;
    float fixedDelta = 0.02f;
    float maximumDelta = 1.0f / 3.0f;
    double fixedTime = 0.0;
    double fixedAccumulator = 0.0;
    bool inFixedStep = false;
    int frameCount = 0;
  };
  TimeState& timeState() { return time_; }

 private:
  friend class GameObject;
  friend class Component;
  friend class Behaviour;
  friend class Transform;
  friend class Object;
  friend class SceneManager;
  friend class DeferredAwakeScope;
  friend class Time;
  friend std::vector<GameObject*> detail::AllRootObjects();


  enum class RoutinePhase { Update, FixedUpdate, EndOfFrame };

  // Keeps freed memory of destroyed objects until the outermost engine
  // operation or callback returns.
  class BusyScope {
   public:
    explicit BusyScope(Engine& engine) : engine_(engine) { ++engine_.busy_depth_; }
    ~BusyScope() {
      if (--engine_.busy_depth_ == 0) engine_.FlushGraveyard();
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

   private:
    Engine& engine_;
  };

  // Objects.
  Scene* CreationScene();
  GameObject* NewObject(std::string name, Scene* scene);
  void RegisterComponent(Component* component);
  void RunAwakeAndEnable(Component* component);
  void EnableComponent(Component* component);
  void SetHierarchyActive(GameObject* root);
  void RefreshActiveInHierarchy(GameObject* object, std::vector<GameObject*>& turnedOn,
                                std::vector<GameObject*>& turnedOff);
  void DisableComponent(Component* component);
  void DestroyObjectNow(GameObject* object, bool callbacks = true);
  void DestroyComponentNow(Component* component);
  void RequestDestroy(Object* object, float delay);
  void RunDueDestroys();
  void MoveToScene(GameObject* root, Scene* scene);
  // Takes an object out of its scene without callbacks (a teardown that cannot finish otherwise).
  void Bury(GameObject* go);
  void StopRoutinesOf(const Behaviour* owner);
  void FlushGraveyard();

  // Frame parts.
  void RunStarts();
  template <typename F>
  void ForEachLiveComponent(F&& fn);
  void CompactComponents();
  void RunHooks(int phase);

  // Routines.
  Coroutine StartRoutine(Behaviour* owner, Routine routine);
  void StopRoutine(const std::shared_ptr<CoroutineState>& state);
  void MarkRoutineDone(CoroutineState& state);
  void ResumeRoutines(RoutinePhase phase);
  bool IsReady(const YieldInstruction& y, RoutinePhase phase) const;
  void StepRoutine(const std::shared_ptr<CoroutineState>& state);
  void FinishRoutine(CoroutineState& state);

  // Scenes.
  Scene* NewScene(const std::string& name, int buildIndex);
  void ProcessSceneOperations();
  void ActivateLoad(const std::shared_ptr<SceneLoadOperation>& op);
  void UnloadSceneNow(Scene* scene);
  void RemoveScene(Scene* scene);
  std::vector<Scene*> LoadedScenes() const;

  // Guards a callback: an exception is logged with the component as context.
  template <typename F>
  void Guard(Component* context, F&& fn);

  TimeState time_;
  std::function<double()> realtime_clock_;
  double realtime_origin_ = 0.0;

  std::vector<std::unique_ptr<Scene>> scenes_;  // loaded, loading and unloading scenes
  std::unique_ptr<Scene> persistent_scene_;
  Scene* active_scene_ = nullptr;
  Scene* building_scene_ = nullptr;
  int next_scene_handle_ = 1;
  std::deque<std::shared_ptr<SceneLoadOperation>> scene_ops_;

  // Components that get frame callbacks (every one but transforms), in
  // creation order; destroyed ones leave a null until the end of the frame.
  std::vector<Component*> live_components_;
  size_t live_holes_ = 0;
  std::vector<Ref<Component>> pending_start_;  // enabled since the last Start pass
  int defer_awake_depth_ = 0;
  std::vector<Ref<Component>> deferred_awake_;

  struct PendingDestroy {
    Ref<Object> target;
    double dueTime;  // game time; <= now means this frame
  };
  std::vector<PendingDestroy> pending_destroys_;

  // Destroyed objects and components whose memory is freed when no engine
  // operation or callback is running any more.
  int busy_depth_ = 0;
  std::vector<std::unique_ptr<GameObject>> dead_objects_;
  std::vector<std::unique_ptr<Component>> dead_components_;

  std::vector<std::shared_ptr<CoroutineState>> routines_;
  size_t routines_ended_ = 0;  // counts routines that ended, for the same-frame joins
  long long end_of_frame_counter_ = 0;
  long long fixed_step_counter_ = 0;

  bool shut_down_ = false;
  bool shutting_down_ = false;
  Engine* previous_ = nullptr;
};

// Holds back Awake and OnEnable of components created while it lives, so a
// builder or a template can set up a whole tree before any callback runs.
class DeferredAwakeScope {
 public:
  DeferredAwakeScope();
  ~DeferredAwakeScope();
  DeferredAwakeScope(const DeferredAwakeScope&) = delete;
  DeferredAwakeScope& operator=(const DeferredAwakeScope&) = delete;
};

}  // namespace ostrel
