/*
 * Drives the engine's frame loop and keeps the scenes, game objects, components and coroutines
 * that it works on. Tick runs a frame in fixed order: input hooks, queued scene operations, Start
 * calls, fixed steps, Update, LateUpdate, drawing, end-of-frame routines, then the destroys that
 * have come due. Callbacks may create, move or destroy things at nearly every step, so the passes
 * go by index or by Ref, and a destroyed component leaves a null hole in the live list. Dead
 * objects wait in a graveyard until no operation is running. The static calls on Object,
 * GameObject and SceneManager reach this state through Engine::Current().
 */
#include "platform/engine/core/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

namespace {
// Head of a chain of engines linked by previous_. Tick and Shutdown point it at their own engine
// while they run, so static calls made in callbacks reach the engine that is running them.
Engine* g_current = nullptr;
// With a fixed step of 0.02 s, a frame of 0.5 s asks for 25 steps: ten run and the remaining
// backlog is dropped.
constexpr int kMaxFixedStepsPerFrame = 10;
// Rounds of destroying objects that callbacks keep creating in a scene being unloaded.
constexpr int kMaxUnloadRounds = 16;
// Larger than any list can be, so the "i >= size()" checks reject an object that sits in no list.
constexpr size_t kNoIndex = static_cast<size_t>(-1);
constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

struct RegisteredScene {
  SceneBuilder builder;
  int buildIndex;
};
// A function-local static is built on first use, so scenes can be registered while other globals
// are still being initialised. std::less<> allows lookups by string_view without making a string.
std::map<std::string, RegisteredScene, std::less<>>& SceneTable() {
  static std::map<std::string, RegisteredScene, std::less<>> table;
  return table;
}
// One above the highest index registered so far. Unregistering a scene does not lower it, so an
// automatic index is not handed out twice.
int g_next_build_index = 0;

// The object and its descendants, parents before children, whatever their state.
void CollectSubtree(GameObject* go, std::vector<GameObject*>& out) {
  out.push_back(go);
  for (Transform* child : go->transform()->children()) CollectSubtree(child->gameObject(), out);
}
}  // namespace

// ---------------------------------------------------------------- Scene lists

std::vector<GameObject*> Scene::GetRootGameObjects() const {
  std::vector<GameObject*> out;
  out.reserve(roots_.size() - root_holes_);
  for (GameObject* go : roots_)
    if (go != nullptr) out.push_back(go);
  return out;
}

// The object remembers its slot, which lets RemoveRoot find it without a search. Any code that
// moves entries of roots_ has to update root_index_ too.
void Scene::AddRoot(GameObject* go) {
  go->root_index_ = roots_.size();
  roots_.push_back(go);
}

// Keeps the order of the other roots. A root in the middle becomes a null hole instead of shifting
// the rest, so the stored indexes of the others stay right.
void Scene::RemoveRoot(GameObject* go) {
  const size_t i = go->root_index_;
  // An object that is not a root here has a stale index or kNoIndex, and the call does nothing.
  // Bury relies on this when it passes children.
  if (i >= roots_.size() || roots_[i] != go) return;
  go->root_index_ = kNoIndex;
  if (i + 1 == roots_.size()) {
    roots_.pop_back();
  } else {
    roots_[i] = nullptr;
    ++root_holes_;
  }
  // Trims holes at the end, so the last slot is never null. Removing B from [A, null, B] first
  // leaves [A, null], then [A] with no holes counted.
  while (!roots_.empty() && roots_.back() == nullptr) {
    roots_.pop_back();
    --root_holes_;
  }
  // Compacting costs a walk over the whole list, so it waits for more than 32 holes that fill over
  // half of it: 33 holes in 65 slots compact, 33 in 66 do not.
  if (root_holes_ > 32 && root_holes_ * 2 > roots_.size()) CompactRoots();
}

// Packs in place and keeps the order. The write position never passes the read position, so no
// root is overwritten before it has been read.
void Scene::CompactRoots() {
  if (root_holes_ == 0) return;
  size_t out = 0;
  for (GameObject* go : roots_) {
    if (go == nullptr) continue;
    go->root_index_ = out;
    roots_[out++] = go;
  }
  roots_.resize(out);
  root_holes_ = 0;
}

// Takes ownership only. Whether the object is also a root is up to the caller, which calls AddRoot
// for objects without a parent.
void Scene::AdoptObject(std::unique_ptr<GameObject> go) {
  go->scene_ = this;
  go->scene_index_ = objects_.size();
  objects_.push_back(std::move(go));
}

// Gives up ownership in constant time by moving the last object into the gap, so objects_ is not
// in creation order; roots_ is the ordered list. Returns null if this scene does not own the
// object.
std::unique_ptr<GameObject> Scene::ReleaseObject(GameObject* go) {
  const size_t i = go->scene_index_;
  if (i >= objects_.size() || objects_[i].get() != go) return nullptr;
  std::unique_ptr<GameObject> owned = std::move(objects_[i]);
  // When the object is itself the last one, its slot has just been emptied, and writing
  // scene_index_ through it would dereference null.
  if (i + 1 != objects_.size()) {
    objects_[i] = std::move(objects_.back());
    objects_[i]->scene_index_ = i;
  }
  objects_.pop_back();
  go->scene_index_ = kNoIndex;
  return owned;
}

// ---------------------------------------------------------------- Engine

Engine::Engine() {
  // The newest engine becomes the current one, and the one before it is remembered so that the
  // destructor can put it back.
  previous_ = g_current;
  g_current = this;
  // Held outside scenes_, so LoadedScenes() does not list it and a Single load, which unloads what
  // is in scenes_, leaves its objects alone.
  persistent_scene_.reset(new Scene(kPersistentSceneName, -1, next_scene_handle_++));
  persistent_scene_->persistent_ = true;
  persistent_scene_->loaded_ = true;
  // Objects made before any load land in an untitled scene, as in the editor.
  active_scene_ = NewScene("Untitled", -1);
  active_scene_->loaded_ = true;
}

// Shutdown has to come first because its callbacks still need the scenes and the routine list.
// Only after that is the memory released.
Engine::~Engine() {
  if (!shut_down_) Shutdown();
  FlushGraveyard();
  routines_.clear();
  scenes_.clear();
  persistent_scene_.reset();
  // Leave the chain of current engines, wherever this one sits in it.
  if (g_current == this) {
    g_current = previous_;
  } else {
    // Engines may be destroyed out of order. With the chain C, B, A and C current, destroying B
    // links C straight to A.
    for (Engine* e = g_current; e != nullptr; e = e->previous_) {
      if (e->previous_ == this) {
        e->previous_ = previous_;
        break;
      }
    }
  }
}

Engine& Engine::Current() {
  if (g_current == nullptr) {
    // A program that never made an engine gets one that lives for the run.
    static Engine* fallback = nullptr;
    // The constructor makes the new engine current by itself, so only a later visit needs the
    // assignment below.
    if (fallback == nullptr) fallback = new Engine();
    else g_current = fallback;
  }
  return *g_current;
}

// Unlike Current() this never creates an engine, so a search such as AllRootObjects() can come
// back empty without starting one.
Engine* Engine::TryCurrent() { return g_current; }

long long Engine::EndOfFrameCounter() { return g_current ? g_current->end_of_frame_counter_ : 0; }
long long Engine::FixedStepCounter() { return g_current ? g_current->fixed_step_counter_ : 0; }

void Engine::SetRealtimeClock(std::function<double()> secondsSinceStartup) {
  realtime_clock_ = std::move(secondsSinceStartup);
  // Picks the origin so that realtime continues without a jump. If realtime stands at 4 and the
  // new clock reads 100, the origin is 96, and a reading of 101 gives 5. An empty function goes
  // back to adding up frame deltas in Tick.
  realtime_origin_ = realtime_clock_ ? realtime_clock_() - time_.realtime : 0.0;
}

// Runs one callback and logs whatever it throws, so a failing component does not stop the pass for
// the others. The BusyScope also covers the handlers, because they ask the context whether it is
// alive after the callback may have destroyed it. A dead context is left out of the log.
template <typename F>
void Engine::Guard(Component* context, F&& fn) {
  BusyScope busy(*this);
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogException(e, context != nullptr && context->IsAlive() ? context : nullptr);
  } catch (...) {
    Debug::LogException(std::current_exception(), context != nullptr && context->IsAlive() ? context : nullptr);
  }
}

// Goes by index because a callback may add components and make the vector reallocate. Destroyed
// ones are null holes. Tick compacts the list only after its passes, since shifting entries under
// this loop would skip some and leave count too large.
template <typename F>
void Engine::ForEachLiveComponent(F&& fn) {
  // Components added during the pass are not visited before the next frame.
  const size_t count = live_components_.size();
  for (size_t i = 0; i < count; ++i) {
    Component* c = live_components_[i];
    if (c == nullptr || c->destroyed_) continue;
    fn(c);
  }
}

void Engine::FlushGraveyard() {
  // Destructors may destroy more; keep going until nothing is left.
  while (!dead_components_.empty() || !dead_objects_.empty()) {
    // The lists are moved out first, so that whatever a destructor buries goes into the emptied
    // members and not into the vectors being drained.
    std::vector<std::unique_ptr<Component>> components = std::move(dead_components_);
    std::vector<std::unique_ptr<GameObject>> objects = std::move(dead_objects_);
    dead_components_.clear();
    dead_objects_.clear();
    // Operations started by a destructor then count as nested ones. Components go before objects,
    // so a component destroyed on its own is freed before a game object of the same batch.
    ++busy_depth_;
    while (!components.empty()) components.pop_back();
    while (!objects.empty()) objects.pop_back();  // children were queued after their parents
    --busy_depth_;
  }
}

void Engine::Tick(float unscaledDelta) {
  if (shut_down_) return;
  Engine* saved = g_current;
  g_current = this;
  {
    BusyScope busy(*this);
    Application::SetIsPlaying(true);

    // The negated comparison also catches NaN, which would otherwise spread into every clock below
    // and stay there.
    if (!(unscaledDelta >= 0.0f) || !std::isfinite(unscaledDelta)) unscaledDelta = 0.0f;
    TimeState& t = time_;
    t.frameCount += 1;
    t.unscaledDelta = unscaledDelta;
    t.delta = unscaledDelta * t.scale;
    // Moves a fifth of the way towards the new delta: from 0.020 with a delta of 0.030 it goes to
    // 0.022. The first frame has nothing to smooth and takes its delta as it is.
    t.smoothDelta = t.frameCount == 1 ? t.delta : t.smoothDelta + (t.delta - t.smoothDelta) * 0.2f;
    t.unscaledTime += unscaledDelta;
    t.time += t.delta;
    t.realtime = realtime_clock_ ? realtime_clock_() - realtime_origin_ : t.realtime + unscaledDelta;

    FrameHooks::Run(FramePhase::Input);
    FrameHooks::Run(FramePhase::EarlyUpdate);
    Application::DispatchMainThreadLog();
    // Runs ahead of RunStarts, so components of a scene activated here get Start and their first
    // Update in this same frame.
    ProcessSceneOperations();

    // Fixed steps.
    RunStarts();
    // Uses the scaled delta, so a time scale of 0 adds nothing and brings no new fixed steps.
    t.fixedAccumulator += t.delta;
    int steps = 0;
    const float frameDelta = t.delta;
    // A step of zero or less would never use up the accumulator, hence the first test. The small
    // tolerance keeps a step from slipping to the next frame through rounding.
    while (t.fixedDelta > 0.0f && t.fixedAccumulator + 1e-9 >= t.fixedDelta) {
      t.fixedAccumulator -= t.fixedDelta;
      if (steps++ >= kMaxFixedStepsPerFrame) {
        t.fixedAccumulator = 0.0;  // fall behind rather than spiral
        break;
      }
      t.inFixedStep = true;
      t.fixedTime += t.fixedDelta;
      // Code that reads the delta during a fixed step gets the fixed step length. The frame's own
      // value is put back after the step, before Update needs it.
      t.delta = t.fixedDelta;
      ForEachLiveComponent([this](Component* c) {
        if (c->started_ && c->isActiveAndEnabled()) Guard(c, [c] { c->FixedUpdate(); });
      });
      // Raised before the resume because IsReady wants a stamp below the counter. A wait stamped 7
      // is ready at 8, while one stamped 8 during this resume has to wait for the step that makes
      // it 9.
      ++fixed_step_counter_;
      ResumeRoutines(RoutinePhase::FixedUpdate);
      t.inFixedStep = false;
      t.delta = frameDelta;
    }

    // Fixed steps may have created or enabled components. This second pass gives them Start before
    // their first Update.
    RunStarts();
    ForEachLiveComponent([this](Component* c) {
      if (c->started_ && c->isActiveAndEnabled()) Guard(c, [c] { c->Update(); });
    });
    ResumeRoutines(RoutinePhase::Update);

    FrameHooks::Run(FramePhase::PreLateUpdate);
    ForEachLiveComponent([this](Component* c) {
      if (c->started_ && c->isActiveAndEnabled()) Guard(c, [c] { c->LateUpdate(); });
    });

    FrameHooks::Run(FramePhase::Draw);
    // Same order as for the fixed steps: the counter goes up first, so a routine that waits for
    // the end of the frame again while being resumed here waits for the next frame.
    ++end_of_frame_counter_;
    ResumeRoutines(RoutinePhase::EndOfFrame);
    // Destroys wait until here, so an object passed to Destroy during Update still gets its
    // LateUpdate and is still there for the Draw hooks of this frame.
    RunDueDestroys();
    CompactComponents();
    // Finished routines are erased here, outside of any pass, because ResumeRoutines and
    // StopRoutinesOf walk the list by index.
    routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                   [](const std::shared_ptr<CoroutineState>& s) { return s->done; }),
                    routines_.end());
    FrameHooks::Run(FramePhase::PostFrame);
  }
  g_current = saved;
}

void Engine::TickFrames(int frames, float unscaledDelta) {
  for (int i = 0; i < frames; ++i) Tick(unscaledDelta);
}

void Engine::RunStarts() {
  // Components enabled during a Start are started in the same pass.
  while (!pending_start_.empty()) {
    // The queue is moved out so that a Start which enables other components can add to it while
    // this batch is walked.
    std::vector<Ref<Component>> due = std::move(pending_start_);
    pending_start_.clear();
    for (auto& ref : due) {
      Component* c = ref.get();
      if (c == nullptr) continue;
      // Cleared before the checks below, otherwise EnableComponent would take a skipped component
      // as still queued and it would never get its Start.
      c->start_queued_ = false;
      // One that is not active and enabled now is queued again by its next OnEnable.
      if (c->destroyed_ || c->started_ || !c->awoken_ || !c->isActiveAndEnabled()) continue;
      // Set before the call, so Start runs once even if it throws or disables and enables its own
      // component. After a throw the component still gets its updates.
      c->started_ = true;
      Guard(c, [c] { c->Start(); });
    }
  }
}

// Closes the holes and keeps the order, so callbacks go on running in the order of registration.
// live_index_ must follow each move, as the destroy code clears a component's slot through it.
void Engine::CompactComponents() {
  if (live_holes_ == 0) return;
  size_t out = 0;
  for (size_t i = 0; i < live_components_.size(); ++i) {
    Component* c = live_components_[i];
    if (c == nullptr) continue;
    c->live_index_ = out;
    live_components_[out++] = c;
  }
  live_components_.resize(out);
  live_holes_ = 0;
}

// Finished routines stay listed until the end of the frame, so the size of the list would be too
// high.
size_t Engine::routineCount() const {
  size_t n = 0;
  for (const auto& r : routines_)
    if (!r->done) ++n;
  return n;
}

void Engine::NotifyFocus(bool hasFocus) {
  BusyScope busy(*this);
  // There is no check of started_ here, so a component can get this call before its Start. The
  // same goes for NotifyPause.
  ForEachLiveComponent([this, hasFocus](Component* c) {
    if (c->isActiveAndEnabled()) Guard(c, [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
  });
}

void Engine::NotifyPause(bool paused) {
  BusyScope busy(*this);
  ForEachLiveComponent([this, paused](Component* c) {
    if (c->isActiveAndEnabled()) Guard(c, [c, paused] { c->OnApplicationPause(paused); });
  });
}

void Engine::Shutdown() {
  // The second flag stops a callback from starting the shutdown again while it is under way.
  if (shut_down_ || shutting_down_) return;
  Engine* saved = g_current;
  g_current = this;
  {
    BusyScope busy(*this);
    shutting_down_ = true;
    Application::SetQuitting(true);
    // Every active component hears of the quit while all scenes are still whole; the teardown
    // comes after.
    ForEachLiveComponent([this](Component* c) {
      if (c->isActiveAndEnabled()) Guard(c, [c] { c->OnApplicationQuit(); });
    });
    // Tear down every scene, the persistent one last. A callback may create
    // objects in a scene already torn down, so go round until all are empty.
    for (int round = 0; round < kMaxUnloadRounds; ++round) {
      // Collected anew each round, because callbacks during an unload can change the scene list.
      std::vector<Scene*> scenes;
      for (auto& scene : scenes_) scenes.push_back(scene.get());
      scenes.push_back(persistent_scene_.get());
      bool any = false;
      for (Scene* scene : scenes) {
        if (scene->objects_.empty()) continue;
        any = true;
        UnloadSceneNow(scene);
      }
      if (!any) break;
    }
    for (Scene* scene : LoadedScenes()) scene->loaded_ = false;
    // Ending the routines runs the destructors of their locals.
    std::vector<std::shared_ptr<CoroutineState>> routines = std::move(routines_);
    // Local destructors run below may start or stop routines, so the loop works on its own vector.
    // A routine that called Shutdown itself is still executing; FinishRoutine passes over it, and
    // StepRoutine frees it once MoveNext returns.
    routines_.clear();
    for (auto& r : routines) {
      MarkRoutineDone(*r);
      FinishRoutine(*r);
    }
    shut_down_ = true;
    shutting_down_ = false;
    Application::SetIsPlaying(false);
  }
  g_current = saved;
}

// ---------------------------------------------------------------- objects

Scene* Engine::CreationScene() {
  // A builder's objects belong to the scene being built, whichever is active. Otherwise the active
  // scene is used unless it is being unloaded, then the first loaded one, and the persistent scene
  // as the last resort.
  if (building_scene_ != nullptr) return building_scene_;
  if (active_scene_ != nullptr && !active_scene_->unloading_) return active_scene_;
  for (auto& s : scenes_)
    if (s->isLoaded()) return s.get();
  return persistent_scene_.get();
}

GameObject* Engine::NewObject(std::string name, Scene* scene) {
  if (scene == nullptr) scene = CreationScene();
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* go = owned.get();
  scene->AdoptObject(std::move(owned));
  scene->AddRoot(go);
  auto transform = std::make_unique<Transform>();
  // Set before AddComponent, which refuses a Transform other than transform_, and before
  // RegisterComponent, which knows the transform by this pointer.
  go->transform_ = transform.get();
  go->AddComponent(std::move(transform));
  return go;
}

// Puts a new component on the live list and wakes it if its object is active. On an inactive
// object Awake waits until SetHierarchyActive turns the object on; inside a DeferredAwakeScope it
// waits for the scope to end.
void Engine::RegisterComponent(Component* c) {
  if (c == c->game_object_->transform_) {
    // Transforms take no frame callbacks.
    c->started_ = true;
  } else {
    c->live_index_ = live_components_.size();
    live_components_.push_back(c);
  }
  if (defer_awake_depth_ > 0) {
    deferred_awake_.push_back(Ref<Component>(c));
    return;
  }
  if (c->game_object_->active_in_hierarchy_) RunAwakeAndEnable(c);
}

// Awake runs once and does not depend on the enabled flag; OnEnable does. The flag is set before
// the call, so activating the object again from within Awake does not repeat it.
void Engine::RunAwakeAndEnable(Component* c) {
  if (c->destroyed_) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    Guard(c, [c] { c->Awake(); });
  }
  // Awake may have destroyed its own component or asked for that. In both cases OnEnable and Start
  // are left out.
  if (c->destroyed_ || c->destroy_pending_) return;
  EnableComponent(c);
}

// May be called at any time: the checks make it do nothing until the component is awake, enabled
// and on an active object. enable_called_ pairs the callbacks, so there is one OnEnable for each
// OnDisable.
void Engine::EnableComponent(Component* c) {
  if (c->enable_called_ || c->destroyed_ || !c->awoken_ || !c->IsEnabledForCallbacks() ||
      !c->game_object_->active_in_hierarchy_)
    return;
  c->enable_called_ = true;
  // A component switched off and on again before RunStarts is still in the queue, and
  // start_queued_ keeps it from being added twice.
  if (!c->started_ && !c->start_queued_) {
    c->start_queued_ = true;
    pending_start_.emplace_back(c);
  }
  Guard(c, [c] { c->OnEnable(); });
}

void Engine::DisableComponent(Component* c) {
  // A component that never got OnEnable gets no OnDisable. Clearing the flag before the callback
  // keeps a nested call from repeating it.
  if (!c->enable_called_) return;
  c->enable_called_ = false;
  Guard(c, [c] { c->OnDisable(); });
}

// Updates the flags of the whole subtree before any callback runs, so callbacks see the final
// state. Objects whose state really changed go into on or off. If a parent is turned off, a child
// that was already off by itself is in neither list.
void Engine::RefreshActiveInHierarchy(GameObject* go, std::vector<GameObject*>& on,
                                      std::vector<GameObject*>& off) {
  Transform* parent = go->transform_->parent_;
  bool parentActive = parent == nullptr || parent->gameObject()->active_in_hierarchy_;
  bool now = go->active_self_ && parentActive;
  if (now != go->active_in_hierarchy_) {
    go->active_in_hierarchy_ = now;
    (now ? on : off).push_back(go);
  }
  for (Transform* child : go->transform_->children_) RefreshActiveInHierarchy(child->gameObject(), on, off);
}

void Engine::SetHierarchyActive(GameObject* root) {
  BusyScope busy(*this);
  std::vector<GameObject*> on, off;
  RefreshActiveInHierarchy(root, on, off);
  // A callback may flip the state again (SetActive from OnEnable or
  // OnDisable); the nested call then does the work, and this one stops
  // where the object's state no longer matches.
  std::vector<Ref<GameObject>> offRefs(off.begin(), off.end());
  // Callbacks may destroy objects further down the lists. The Refs let the loops below notice that
  // and skip them.
  std::vector<Ref<GameObject>> onRefs(on.begin(), on.end());
  for (auto& ref : offRefs) {
    GameObject* go = ref.get();
    if (go == nullptr || go->active_in_hierarchy_) continue;
    std::vector<Ref<Component>> comps;
    for (Component* c : go->GetAllComponents()) comps.emplace_back(c);
    for (auto& cref : comps) {
      Component* c = cref.get();
      if (c == nullptr) continue;
      if (go->active_in_hierarchy_) break;
      // Turning an object off ends the coroutines of its behaviours. Disabling just the behaviour
      // through SetEnabled does not.
      if (auto* b = dynamic_cast<Behaviour*>(c)) StopRoutinesOf(b);
      DisableComponent(c);
    }
  }
  for (auto& ref : onRefs) {
    GameObject* go = ref.get();
    if (go == nullptr || !go->active_in_hierarchy_) continue;
    // The whole object is queued as it stands. The end of the DeferredAwakeScope checks again
    // whether it is still active.
    if (defer_awake_depth_ > 0) {
      for (Component* c : go->GetAllComponents()) deferred_awake_.push_back(Ref<Component>(c));
      continue;
    }
    std::vector<Ref<Component>> comps;
    for (Component* c : go->GetAllComponents()) comps.emplace_back(c);
    for (auto& cref : comps) {
      Component* c = cref.get();
      if (c == nullptr) continue;
      if (!go->active_in_hierarchy_) break;
      RunAwakeAndEnable(c);
    }
  }
}

// Only queues the destroy; RunDueDestroys carries it out. A request without delay marks the
// target, and repeats are dropped. A delayed one leaves no mark, so a later Destroy without delay
// can still get ahead of it.
void Engine::RequestDestroy(Object* object, float delay) {
  if (object == nullptr || !object->IsAlive()) return;
  // Written as a negation so that NaN counts as no delay, like zero and negative values.
  if (!(delay > 0.0f)) {
    delay = 0.0f;
    if (auto* go = dynamic_cast<GameObject*>(object)) {
      if (go->destroy_pending_ || go->destroyed_) return;
      go->destroy_pending_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
      if (dynamic_cast<Transform*>(c) != nullptr) {
        Debug::LogError("Can't destroy Transform component of '" + c->gameObject()->name() +
                            "'. Destroy the game object instead.",
                        c);
        return;
      }
      if (c->destroy_pending_ || c->destroyed_) return;
      c->destroy_pending_ = true;
    }
  }
  // The due time is in scaled game time: at time 10 a delay of 2 falls due at 12, and a time scale
  // of 0 holds it back.
  pending_destroys_.push_back({Ref<Object>(object), time_.time + delay});
}

void Engine::RunDueDestroys() {
  BusyScope busy(*this);
  // OnDestroy may ask for more destroys; those due now run in this frame too.
  for (int round = 0; round < kMaxUnloadRounds && !pending_destroys_.empty(); ++round) {
    std::vector<PendingDestroy> due;
    std::vector<PendingDestroy> later;
    for (auto& p : pending_destroys_) {
      if (p.dueTime <= time_.time + 1e-9)
        due.push_back(std::move(p));
      else
        later.push_back(std::move(p));
    }
    // Stored before anything is destroyed, so requests made by callbacks join this list and are
    // looked at in the next round. What is left after the last round waits for the next frame.
    pending_destroys_ = std::move(later);
    if (due.empty()) break;
    for (auto& p : due) {
      Object* o = p.target.get();
      if (o == nullptr) continue;
      if (auto* go = dynamic_cast<GameObject*>(o))
        DestroyObjectNow(go);
      else if (auto* c = dynamic_cast<Component*>(o))
        DestroyComponentNow(c);
      else if (!o->DestroyAsAsset())
        Debug::LogWarning("Destroy ignored: '" + o->name() + "' is not a scene object, component or data asset.");
    }
  }
}

// The order is routines, OnDisable, OnDestroy, and only then removal, so the callbacks still find
// the component on its object. One that never had Awake gets no OnDestroy.
void Engine::DestroyComponentNow(Component* c) {
  if (c == nullptr || c->destroyed_) return;
  if (c == c->game_object_->transform_) {
    Debug::LogError("Can't destroy Transform component of '" + c->gameObject()->name() +
                        "'. Destroy the game object instead.",
                    c);
    return;
  }
  BusyScope busy(*this);
  if (auto* b = dynamic_cast<Behaviour*>(c)) StopRoutinesOf(b);
  DisableComponent(c);
  if (c->awoken_ && !c->destroy_called_) {
    c->destroy_called_ = true;
    Guard(c, [c] { c->OnDestroy(); });
  }
  // OnDestroy may have destroyed the whole object, this component with it.
  if (c->destroyed_) return;
  c->destroyed_ = true;
  // The slot is emptied and not erased, because a ForEachLiveComponent pass may be walking the
  // list right now.
  if (c->live_index_ < live_components_.size() && live_components_[c->live_index_] == c) {
    live_components_[c->live_index_] = nullptr;
    ++live_holes_;
  }
  auto& list = c->game_object_->components_;
  for (size_t i = list.size(); i-- > 0;) {
    if (list[i].get() != c) continue;
    std::unique_ptr<Component> owned = std::move(list[i]);
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
    owned->MarkDead();
    // The component may be destroying itself from one of its own methods, so it goes to the
    // graveyard instead of being freed under the running call.
    dead_components_.push_back(std::move(owned));
    break;
  }
}

// Destroys the object with everything below it. Every OnDisable in the subtree runs before the
// first OnDestroy, so no component meets an already torn down neighbour in OnDisable. With
// callbacks false both are left out.
void Engine::DestroyObjectNow(GameObject* root, bool callbacks) {
  if (root == nullptr || root->destroyed_) return;
  BusyScope busy(*this);
  std::vector<GameObject*> all;
  CollectSubtree(root, all);
  // Marked before any callback: a nested destroy of one of these objects returns at once, and
  // AddComponent refuses to add to them.
  for (GameObject* go : all) go->destroyed_ = true;

  // Callbacks may destroy other objects (even an ancestor, whose teardown then
  // takes this subtree too); the flags keep every callback to one call, and
  // the graveyard keeps the memory until the outermost operation ends.
  for (GameObject* go : all) {
    for (Component* c : go->GetAllComponents()) {
      if (auto* b = dynamic_cast<Behaviour*>(c)) StopRoutinesOf(b);
      if (callbacks) DisableComponent(c);
    }
  }
  if (callbacks) {
    for (GameObject* go : all) {
      for (Component* c : go->GetAllComponents()) {
        if (c->awoken_ && !c->destroy_called_) {
          c->destroy_called_ = true;
          Guard(c, [c] { c->OnDestroy(); });
        }
      }
    }
  }
  for (GameObject* go : all) {
    for (auto& c : go->components_) {
      c->destroyed_ = true;
      if (c->live_index_ < live_components_.size() && live_components_[c->live_index_] == c.get()) {
        live_components_[c->live_index_] = nullptr;
        ++live_holes_;
      }
    }
  }
  // Detach the root, then hand the subtree to the graveyard.
  Transform* t = root->transform_;
  if (t->parent_ != nullptr) {
    auto& siblings = t->parent_->children_;
    // Searched from the back, where a newly added child is found at once. The base() of the
    // following reverse iterator is the forward iterator to the same element, which erase needs.
    auto it = std::find(siblings.rbegin(), siblings.rend(), t);
    if (it != siblings.rend()) siblings.erase(std::next(it).base());
    t->parent_ = nullptr;
  } else if (root->scene_ != nullptr) {
    root->scene_->RemoveRoot(root);
  }
  for (GameObject* go : all) {
    for (auto& c : go->components_) c->MarkDead();
    go->MarkDead();
    if (go->scene_ != nullptr) {
      // ReleaseObject returns null if the teardown of an ancestor, started from a callback, has
      // already taken this object. It is then not buried twice.
      if (std::unique_ptr<GameObject> owned = go->scene_->ReleaseObject(go)) dead_objects_.push_back(std::move(owned));
    }
  }
}

void Engine::MoveToScene(GameObject* root, Scene* scene) {
  // Read up front because AdoptObject overwrites scene_, while RemoveRoot below has to go to the
  // old scene.
  Scene* from = root->scene_;
  if (from == scene) return;
  std::vector<GameObject*> all;
  CollectSubtree(root, all);
  for (GameObject* go : all) {
    if (go->scene_ == nullptr) continue;
    if (std::unique_ptr<GameObject> owned = go->scene_->ReleaseObject(go)) scene->AdoptObject(std::move(owned));
  }
  if (root->transform_->parent_ == nullptr) {
    // Removal must come before AddRoot, which overwrites the root_index_ that RemoveRoot looks up.
    // An object with a parent is in no root list, so only its ownership moves.
    if (from != nullptr) from->RemoveRoot(root);
    scene->AddRoot(root);
  }
}

// ---------------------------------------------------------------- routines

Coroutine Engine::StartRoutine(Behaviour* owner, Routine routine) {
  if (!routine.valid()) return Coroutine();
  auto state = std::make_shared<CoroutineState>();
  state->routine = std::move(routine);
  if (owner != nullptr) {
    state->owner = Ref<Behaviour>(owner);
    state->hasOwner = true;
    // MarkRoutineDone lowers this count again. StopRoutinesOf uses it to skip owners without
    // routines and to stop searching early.
    ++owner->running_routines_;
  }
  Coroutine handle(state);
  // Listed before it runs, so that it can stop itself (StopAllCoroutines) at once.
  routines_.push_back(state);
  StepRoutine(state);
  return handle;
}

// The one place where a routine becomes done, so both counters change once per routine.
// ResumeRoutines watches routines_ended_ to see whether a waiting routine could now go on.
void Engine::MarkRoutineDone(CoroutineState& state) {
  if (state.done) return;
  state.done = true;
  ++routines_ended_;
  if (state.hasOwner)
    if (Behaviour* o = state.owner.get())
      if (o->running_routines_ > 0) --o->running_routines_;
}

// Runs the routine to its next wait. An exception is logged and ends it. If the routine was
// stopped while it ran, its frame is freed here, after MoveNext has returned and executing is back
// at zero.
void Engine::StepRoutine(const std::shared_ptr<CoroutineState>& state) {
  BusyScope busy(*this);
  ++state->executing;
  try {
    state->routine.MoveNext();
  } catch (const std::exception& e) {
    Debug::LogException(e, state->owner.get());
    MarkRoutineDone(*state);
  } catch (...) {
    Debug::LogException(std::current_exception(), state->owner.get());
    MarkRoutineDone(*state);
  }
  --state->executing;
  if (state->routine.done() || state->stopRequested) MarkRoutineDone(*state);
  if (state->done && state->executing == 0) FinishRoutine(*state);
}

void Engine::FinishRoutine(CoroutineState& state) {
  // Destroying the frame runs the routine's local destructors; never while it runs.
  if (state.executing == 0 && state.routine.valid()) {
    // Moved into a local first, so the state already holds an empty routine when the destructors
    // of the frame run, and a nested call finds nothing left to free.
    Routine ended = std::move(state.routine);
    state.routine = Routine();
  }
}

// A routine may stop itself. It is then only marked as done, and StepRoutine frees its frame once
// it has returned.
void Engine::StopRoutine(const std::shared_ptr<CoroutineState>& state) {
  if (!state || state->done) return;
  state->stopRequested = true;
  MarkRoutineDone(*state);
  FinishRoutine(*state);
}

void Engine::StopRoutinesOf(const Behaviour* owner) {
  if (owner == nullptr || owner->running_routines_ == 0) return;
  for (size_t i = 0; i < routines_.size() && owner->running_routines_ > 0; ++i) {
    // A copy of the pointer, because freeing a frame runs local destructors that may start
    // routines and make the vector reallocate.
    std::shared_ptr<CoroutineState> state = routines_[i];
    if (state->done || !state->hasOwner) continue;
    if (state->owner.get() == owner) StopRoutine(state);
  }
}

// Tells whether a waiting routine may go on in this phase. End-of-frame and fixed-step waits go by
// counters in their own phase; the others are looked at in Update only. A wait for a frame, time
// or condition needs a later frame, but a wait for a coroutine or operation can end in the same
// frame.
bool Engine::IsReady(const YieldInstruction& y, RoutinePhase phase) const {
  switch (y.kind) {
    case YieldKind::EndOfFrame:
      return phase == RoutinePhase::EndOfFrame && y.phaseStamp < end_of_frame_counter_;
    case YieldKind::FixedUpdate:
      return phase == RoutinePhase::FixedUpdate && y.phaseStamp < fixed_step_counter_;
    default:
      break;
  }
  if (phase != RoutinePhase::Update) return false;
  const bool laterFrame = time_.frameCount > y.frame;
  switch (y.kind) {
    case YieldKind::None:
    case YieldKind::NextFrame:
      return laterFrame;
    case YieldKind::Seconds:
      return laterFrame && time_.time + 1e-9 >= y.target;
    case YieldKind::SecondsRealtime:
      return laterFrame && time_.realtime + 1e-9 >= y.target;
    case YieldKind::Until:
      // A missing predicate counts as fulfilled, here and for While, so the routine goes on in the
      // next frame instead of hanging.
      return laterFrame && (!y.predicate || y.predicate());
    case YieldKind::While:
      return laterFrame && (!y.predicate || !y.predicate());
    case YieldKind::Coroutine:
      return !y.coroutine || y.coroutine->done;
    case YieldKind::AsyncOperation:
      return !y.operation || y.operation->isDone();
    case YieldKind::Routine:
      return false;  // the nested routine's own wait decides
    default:
      return false;
  }
}

void Engine::ResumeRoutines(RoutinePhase phase) {
  BusyScope busy(*this);
  // Routines started during the pass wait for the next one.
  const size_t count = routines_.size();
  // Looks at one routine: stops it if its owner is gone or its object inactive, otherwise steps it
  // if its wait is over. A disabled owner on an active object does not stop it.
  auto visit = [&](size_t i, bool joinsOnly) {
    // The list keeps every state alive until the end of the frame; a copy of
    // the pointer is only taken for a routine that runs.
    if (i >= routines_.size()) return;  // the engine shut down from a routine
    CoroutineState* state = routines_[i].get();
    if (state->done) return;
    if (state->hasOwner) {
      Behaviour* owner = state->owner.get();
      if (owner == nullptr || !owner->gameObject()->activeInHierarchy()) {
        StopRoutine(routines_[i]);
        return;
      }
    }
    const YieldInstruction& y = state->routine.Current();
    if (joinsOnly && y.kind != YieldKind::Coroutine) return;
    bool ready = false;
    try {
      // The predicate is foreign code that may throw or shut the engine down, so the index is
      // checked again before each later use of the list.
      ready = IsReady(y, phase);
    } catch (const std::exception& e) {
      Debug::LogException(e, state->owner.get());
      if (i < routines_.size()) StopRoutine(routines_[i]);
      return;
    } catch (...) {
      Debug::LogException(std::current_exception(), state->owner.get());
      if (i < routines_.size()) StopRoutine(routines_[i]);
      return;
    }
    if (ready && i < routines_.size()) {
      std::shared_ptr<CoroutineState> running = routines_[i];
      StepRoutine(running);
    }
  };
  // Noted before the first pass, so routines that end during it set off the join loop below.
  size_t ended = routines_ended_;
  for (size_t i = 0; i < count; ++i) visit(i, false);
  if (phase != RoutinePhase::Update) return;
  // A routine that awaits another one resumes in the frame the other ends,
  // wherever the two stand in the list.
  while (routines_ended_ != ended) {
    ended = routines_ended_;
    for (size_t i = 0; i < count; ++i) visit(i, true);
  }
}

// ---------------------------------------------------------------- scenes

Scene* Engine::NewScene(const std::string& name, int buildIndex) {
  scenes_.push_back(std::unique_ptr<Scene>(new Scene(name, buildIndex, next_scene_handle_++)));
  return scenes_.back().get();
}

std::vector<Scene*> Engine::LoadedScenes() const {
  std::vector<Scene*> out;
  for (const auto& s : scenes_)
    if (s->isLoaded()) out.push_back(s.get());
  return out;
}

// Destroys everything in the scene but keeps the Scene itself, so sceneUnloaded handlers can still
// read it; RemoveScene frees it afterwards. Each round takes the roots present at that time, and
// further rounds pick up what callbacks created.
void Engine::UnloadSceneNow(Scene* scene) {
  if (scene == nullptr) return;
  BusyScope busy(*this);
  scene->unloading_ = true;
  for (int round = 0; round < kMaxUnloadRounds && !scene->objects_.empty(); ++round) {
    if (round == 1) {
      Debug::LogWarning("Objects were created in the scene '" + scene->name() +
                        "' while it was being unloaded (from OnDestroy or OnDisable?); they are destroyed with it.");
    }
    // Roots in reverse: later objects were made later and may refer to earlier ones.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* go : scene->roots_)
      if (go != nullptr) roots.emplace_back(go);
    for (auto it = roots.rbegin(); it != roots.rend(); ++it) {
      GameObject* go = it->get();
      // One that a callback moved to another scene stays.
      if (go != nullptr && go->scene_ == scene && go->transform_->parent_ == nullptr) DestroyObjectNow(go);
    }
  }
  if (!scene->objects_.empty()) {
    Debug::LogError("Objects kept being created in the scene '" + scene->name() +
                    "' while it was being unloaded; the rest are destroyed without callbacks.");
    while (!scene->objects_.empty()) Bury(scene->objects_.back().get());
  }
  scene->loaded_ = false;
}

// Takes one object down without OnDisable or OnDestroy. It does not go into children: the caller's
// loop runs until the scene owns nothing, so each child gets its own turn.
void Engine::Bury(GameObject* go) {
  go->destroyed_ = true;
  for (auto& c : go->components_) {
    if (auto* b = dynamic_cast<Behaviour*>(c.get())) StopRoutinesOf(b);
    c->destroyed_ = true;
    if (c->live_index_ < live_components_.size() && live_components_[c->live_index_] == c.get()) {
      live_components_[c->live_index_] = nullptr;
      ++live_holes_;
    }
    c->MarkDead();
  }
  go->MarkDead();
  Scene* scene = go->scene_;
  if (scene == nullptr) return;
  scene->RemoveRoot(go);
  std::unique_ptr<GameObject> owned = scene->ReleaseObject(go);
  go->scene_ = nullptr;
  if (owned) dead_objects_.push_back(std::move(owned));
}

// Frees the scene. If it was active, the first other loaded scene takes over, and the event is
// raised before the erase so that handlers get a valid old scene. With no other scene loaded, the
// active scene becomes null and no event is raised.
void Engine::RemoveScene(Scene* scene) {
  if (active_scene_ == scene) {
    Scene* next = nullptr;
    for (auto& s : scenes_)
      if (s.get() != scene && s->isLoaded()) {
        next = s.get();
        break;
      }
    active_scene_ = next;
    if (next != nullptr) SceneManager::activeSceneChanged().Invoke(scene, next);
  }
  scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [scene](const auto& p) { return p.get() == scene; }),
                scenes_.end());
}

// Moves the first operation on by one stage per frame. A load reports 0.5 in the first frame and
// 0.9 in the second, and activates in the third; an unload reports 0.5 and runs in the next frame.
// When one completes, the next in the queue begins in the same frame.
void Engine::ProcessSceneOperations() {
  // One operation at a time, in the order they were asked for.
  while (!scene_ops_.empty()) {
    std::shared_ptr<SceneLoadOperation> op = scene_ops_.front();
    if (op->unload_) {
      if (op->stage_ == 0) {
        op->stage_ = 1;
        op->SetProgress(0.5f);
        return;
      }
      // Taken off the queue before its callbacks run, as these may queue further operations.
      scene_ops_.pop_front();
      Scene* scene = op->target_;
      // A Single load queued earlier may have freed the scene already. The pointer is only
      // compared here and not followed until it is found in the list.
      bool known = std::any_of(scenes_.begin(), scenes_.end(), [scene](const auto& p) { return p.get() == scene; });
      if (known) {
        UnloadSceneNow(scene);
        SceneManager::sceneUnloaded().Invoke(scene);
        RemoveScene(scene);
      }
      op->Complete();
      continue;
    }
    if (op->stage_ == 0) {
      op->stage_ = 1;
      op->SetProgress(0.5f);
      return;
    }
    if (op->stage_ == 1) {
      op->stage_ = 2;
      op->SetProgress(0.9f);
      return;
    }
    // A held activation holds the operations queued after it too.
    if (!op->allowSceneActivation) return;
    scene_ops_.pop_front();
    ActivateLoad(op);
  }
}

void Engine::ActivateLoad(const std::shared_ptr<SceneLoadOperation>& op) {
  BusyScope busy(*this);
  // LoadSceneAsync checked the name when it queued the load, but the scene may have been
  // unregistered in the frames since.
  auto entry = SceneTable().find(op->scene_name_);
  if (entry == SceneTable().end()) {
    Debug::LogError("Scene '" + op->scene_name_ + "' was unregistered while it loaded.");
    op->Complete();
    return;
  }
  Scene* previousActive = active_scene_;
  Scene* scene = NewScene(op->scene_name_, entry->second.buildIndex);
  if (op->mode_ == LoadSceneMode::Single) {
    // The new scene is active from here on: objects that the unloads create land in it.
    active_scene_ = scene;
    // Listed first, because RemoveScene erases from scenes_ and callbacks may change it as well.
    std::vector<Scene*> old;
    for (auto& s : scenes_)
      if (s.get() != scene) old.push_back(s.get());
    for (Scene* s : old) {
      if (s == previousActive) previousActive = nullptr;  // about to be freed
      UnloadSceneNow(s);
      SceneManager::sceneUnloaded().Invoke(s);
      RemoveScene(s);
    }
  } else if (active_scene_ == nullptr) {
    active_scene_ = scene;
  }
  // Saved and put back, so that a builder started within another one leaves the outer scene as the
  // place for new objects.
  Scene* savedBuilding = building_scene_;
  building_scene_ = scene;
  // A copy, so the builder can register its own name anew or remove it without destroying the
  // function that is running.
  SceneBuilder builder = entry->second.builder;
  {
    // Awake and OnEnable wait for the end of this block. By then the whole hierarchy exists, the
    // scene counts as loaded and building_scene_ is restored, so objects made in Awake go to the
    // active scene. A builder that throws is logged, and the scene stays with what it had made.
    DeferredAwakeScope scope;
    try {
      if (builder) builder(*scene);
    } catch (const std::exception& e) {
      Debug::LogException(e);
    } catch (...) {
      Debug::LogException(std::current_exception());
    }
    scene->loaded_ = true;
    building_scene_ = savedBuilding;
  }
  // Raised once, after the Awake calls and before sceneLoaded. After a Single load the old scene
  // is passed as null if it was freed above.
  if (active_scene_ != previousActive) SceneManager::activeSceneChanged().Invoke(previousActive, active_scene_);
  SceneManager::sceneLoaded().Invoke(scene, op->mode_);
  op->Complete();
}
// ---------------------------------------------------------------- DeferredAwakeScope

DeferredAwakeScope::DeferredAwakeScope() { ++Engine::Current().defer_awake_depth_; }

// Scopes nest, and only the outermost one does the work. The depth is zero by then, so components
// added during these Awake calls wake at once in RegisterComponent.
DeferredAwakeScope::~DeferredAwakeScope() {
  Engine& e = Engine::Current();
  if (--e.defer_awake_depth_ > 0) return;
  Engine::BusyScope busy(e);
  // Awake and OnEnable per object, in creation order.
  while (!e.deferred_awake_.empty()) {
    std::vector<Ref<Component>> due = std::move(e.deferred_awake_);
    e.deferred_awake_.clear();
    for (auto& ref : due) {
      Component* c = ref.get();
      // An object switched off in the meantime is skipped and woken by SetHierarchyActive later. A
      // component may be queued twice; the flags in RunAwakeAndEnable make the second visit do
      // nothing.
      if (c == nullptr || !c->game_object_->active_in_hierarchy_) continue;
      e.RunAwakeAndEnable(c);
    }
  }
}

// ---------------------------------------------------------------- Object statics

void Object::Destroy(Object* object, float delaySeconds) {
  if (object == nullptr) return;
  Engine::Current().RequestDestroy(object, delaySeconds);
}

// Runs OnDisable and OnDestroy before it returns, where Destroy leaves them to the end of the
// frame.
void Object::DestroyImmediate(Object* object) {
  if (object == nullptr || !object->IsAlive()) return;
  Engine& e = Engine::Current();
  if (auto* go = dynamic_cast<GameObject*>(object))
    e.DestroyObjectNow(go);
  else if (auto* c = dynamic_cast<Component*>(object))
    e.DestroyComponentNow(c);
  else
    object->DestroyAsAsset();
}

// Accepts an object or one of its components and moves the whole tree to the persistent scene,
// which a Single load does not unload.
void Object::DontDestroyOnLoad(Object* object) {
  if (object == nullptr || !object->IsAlive()) return;
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (go == nullptr)
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
  if (go == nullptr || go->destroyed_) return;
  // The whole tree goes: a child takes its root along.
  Transform* root = go->transform()->root();
  Engine& e = Engine::Current();
  e.MoveToScene(root->gameObject(), e.persistent_scene_.get());
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) : Object(std::move(name)) {}
// NewObject adds the transform as the first component, so popping from the back reaches it last.
GameObject::~GameObject() {
  // The transform goes last: other components may still look at it.
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::Create(std::string name, Scene* scene) {
  return Engine::Current().NewObject(std::move(name), scene);
}

// Takes ownership even when it refuses: a rejected component is freed on return and the result is
// null. The link to the object is set before RegisterComponent, which reads it and may run Awake
// right away.
Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (destroyed_) {
    Debug::LogError("Cannot add a component to the destroyed object '" + name() + "'.");
    return nullptr;
  }
  if (transform_ != nullptr && component.get() != transform_ && dynamic_cast<Transform*>(component.get()) != nullptr) {
    Debug::LogError("Can't add component 'Transform' to '" + name() + "' because such a component is already added.",
                    this);
    return nullptr;
  }
  Component* raw = component.get();
  raw->game_object_ = this;
  components_.push_back(std::move(component));
  Engine::Current().RegisterComponent(raw);
  return raw;
}

// A snapshot that callers can walk while callbacks add or remove components. Callers that may
// outlast a removal wrap the pointers in Refs.
std::vector<Component*> GameObject::GetAllComponents() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_)
    if (!c->destroyed_) out.push_back(c.get());
  return out;
}

// Changes the object's own flag. Under an inactive parent nothing changes in the hierarchy, so no
// callbacks run until the parent is turned on.
void GameObject::SetActive(bool active) {
  if (destroyed_ || active_self_ == active) return;
  active_self_ = active;
  Engine::Current().SetHierarchyActive(this);
}

namespace {
// Resolves a path by its first name and the rest: "Arm/Hand" looks for an active object "Arm" and
// then for "Hand" from its transform. Matches at the roots win over deeper ones, and a leading
// slash limits the search to the roots.
GameObject* FindByPath(const std::vector<GameObject*>& roots, std::string_view path) {
  bool rooted = !path.empty() && path.front() == '/';
  if (rooted) path.remove_prefix(1);
  size_t slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  auto matchFrom = [&](GameObject* start) -> GameObject* {
    if (!start->activeInHierarchy() || start->name() != first) return nullptr;
    if (rest.empty()) return start;
    Transform* t = start->transform()->Find(rest);
    return t != nullptr && t->gameObject()->activeInHierarchy() ? t->gameObject() : nullptr;
  };
  for (GameObject* root : roots)
    if (GameObject* g = matchFrom(root)) return g;
  if (rooted) return nullptr;
  // An unrooted path may start anywhere in the hierarchy.
  GameObject* found = nullptr;
  for (GameObject* root : roots) {
    std::vector<GameObject*> stack{root};
    while (!stack.empty() && found == nullptr) {
      GameObject* go = stack.back();
      stack.pop_back();
      if (!go->activeInHierarchy()) continue;
      if (GameObject* g = matchFrom(go)) {
        found = g;
        break;
      }
      auto& kids = go->transform()->children();
      // Pushed in reverse so that the first child is popped first, which makes the search visit
      // objects in hierarchy order.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    if (found) break;
  }
  return found;
}
}  // namespace

GameObject* GameObject::Find(std::string_view nameOrPath) {
  std::vector<GameObject*> roots = detail::AllRootObjects();
  if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(roots, nameOrPath);
  for (GameObject* root : roots) {
    GameObject* found = nullptr;
    root->ForEachInHierarchy(
        [&](GameObject* go) {
          // The walk cannot be cut short, so the null check keeps the first match.
          if (found == nullptr && go->name() == nameOrPath) found = go;
        },
        false);
    if (found) return found;
  }
  return nullptr;
}

GameObject* GameObject::FindWithTag(std::string_view tag) {
  for (GameObject* root : detail::AllRootObjects()) {
    GameObject* found = nullptr;
    root->ForEachInHierarchy(
        [&](GameObject* go) {
          if (found == nullptr && go->tag_ == tag) found = go;
        },
        false);
    if (found) return found;
  }
  return nullptr;
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* root : detail::AllRootObjects())
    root->ForEachInHierarchy(
        [&](GameObject* go) {
          if (go->tag_ == tag) out.push_back(go);
        },
        false);
  return out;
}

namespace {
// Uses Refs because a handler may destroy components further down the list. The |= does not
// short-circuit, so each remaining component gets the message even after one has answered.
bool DeliverToObject(GameObject* go, const std::string& name, const std::any& argument) {
  bool answered = false;
  std::vector<Ref<Component>> comps;
  for (Component* c : go->GetAllComponents()) comps.emplace_back(c);
  for (auto& ref : comps)
    if (Component* c = ref.get()) answered |= c->ReceiveMessage(name, argument);
  return answered;
}

bool CheckReceiver(bool answered, const GameObject* go, const std::string& name,
                   GameObject::SendMessageOptions options) {
  if (!answered && options == GameObject::SendMessageOptions::RequireReceiver)
    Debug::LogError("SendMessage " + name + " has no receiver!", go);
  return answered;
}
}  // namespace

bool GameObject::SendMessage(const std::string& name, const std::any& argument, SendMessageOptions options) {
  return CheckReceiver(DeliverToObject(this, name, argument), this, name, options);
}

bool GameObject::BroadcastMessage(const std::string& name, const std::any& argument, SendMessageOptions options,
                                  bool includeInactive) {
  // The targets are fixed before the first delivery, so handlers may move or destroy objects
  // without upsetting the walk.
  std::vector<Ref<GameObject>> targets;
  ForEachInHierarchy([&targets](GameObject* go) { targets.emplace_back(go); }, includeInactive);
  bool answered = false;
  for (auto& ref : targets)
    if (GameObject* go = ref.get()) answered |= DeliverToObject(go, name, argument);
  return CheckReceiver(answered, this, name, options);
}

bool GameObject::SendMessageUpwards(const std::string& name, const std::any& argument, SendMessageOptions options) {
  std::vector<Ref<GameObject>> targets;
  // Starts with the object itself. The chain of parents is recorded first, so a handler that
  // changes a parent does not redirect the message.
  for (Transform* t = transform_; t != nullptr; t = t->parent()) targets.emplace_back(t->gameObject());
  bool answered = false;
  for (auto& ref : targets)
    if (GameObject* go = ref.get()) answered |= DeliverToObject(go, name, argument);
  return CheckReceiver(answered, this, name, options);
}

// The map is made on first use, so components without handlers carry only an empty pointer. There
// is one handler per name, and a second one replaces the first.
void Component::AddMessageHandler(std::string name, MessageHandler handler) {
  if (!message_handlers_) message_handlers_ = std::make_unique<std::map<std::string, MessageHandler, std::less<>>>();
  (*message_handlers_)[std::move(name)] = std::move(handler);
}

void Component::RemoveMessageHandler(const std::string& name) {
  if (message_handlers_) message_handlers_->erase(name);
}

bool Component::ReceiveMessage(const std::string& name, const std::any& argument) {
  if (!message_handlers_ || destroyed_) return false;
  auto it = message_handlers_->find(name);
  if (it == message_handlers_->end()) return false;
  MessageHandler handler = it->second;  // the handler may remove itself
  // Messages run only on enabled components of active objects, like the engine.
  if (!isActiveAndEnabled()) return false;
  // A handler that throws is logged by Guard and still counts as having answered.
  Engine::Current().Guard(this, [&] { handler(argument); });
  return true;
}

std::string GameObject::GetPath() const {
  std::string path = name();
  // Builds the path from the leaf up, as in "Root/Arm/Hand", without a leading slash.
  for (Transform* t = transform_->parent(); t != nullptr; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

namespace detail {
// Includes the scene being built, so a builder can find its own objects by name before the scene
// counts as loaded. The persistent scene comes last, so its objects are found after those of the
// other scenes.
std::vector<GameObject*> AllRootObjects() {
  std::vector<GameObject*> out;
  Engine* e = Engine::TryCurrent();
  if (e == nullptr) return out;
  auto add = [&out](const Scene& s) {
    for (GameObject* go : s.roots_)
      if (go != nullptr && !go->destroyed_) out.push_back(go);
  };
  for (const auto& s : e->scenes_)
    if (s->isLoaded() || s.get() == e->building_scene_) add(*s);
  if (!e->persistent_scene_->unloading_) add(*e->persistent_scene_);
  return out;
}
}  // namespace detail

// ---------------------------------------------------------------- Component / Behaviour

Transform* Component::transform() const { return game_object_ ? game_object_->transform() : nullptr; }
const std::string& Component::tag() const { return game_object_->tag(); }
bool Component::CompareTag(std::string_view tag) const { return game_object_->CompareTag(tag); }
bool Component::isActiveAndEnabled() const {
  return !destroyed_ && game_object_ != nullptr && game_object_->active_in_hierarchy_ && IsEnabledForCallbacks();
}

// Before the component is on an object only the flag is stored. Afterwards EnableComponent and
// DisableComponent decide whether a callback is due, so on an inactive object no OnEnable follows
// yet.
void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (destroyed_ || game_object_ == nullptr) return;
  Engine& e = Engine::Current();
  if (enabled) {
    e.EnableComponent(this);
  } else {
    e.DisableComponent(this);
  }
}

Coroutine Behaviour::StartCoroutine(Routine routine) {
  // Asks only whether the object is active, so a disabled behaviour can still start coroutines.
  if (game_object_ == nullptr || destroyed_ || game_object_->destroyed_ || !game_object_->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (game_object_ ? game_object_->name() : std::string("?")) + "' is inactive!",
                    this);
    return Coroutine();
  }
  return Engine::Current().StartRoutine(this, std::move(routine));
}

void Behaviour::StopCoroutine(const Coroutine& coroutine) {
  if (!coroutine.valid()) return;
  // A handle to a routine of another behaviour is ignored.
  if (coroutine.state()->owner.get() != this) return;
  Engine::Current().StopRoutine(coroutine.state());
}

void Behaviour::StopAllCoroutines() { Engine::Current().StopRoutinesOf(this); }

// ---------------------------------------------------------------- SceneRegistry / SceneManager

void SceneRegistry::Register(const std::string& name, SceneBuilder builder, int buildIndex) {
  if (buildIndex < 0) buildIndex = g_next_build_index;
  g_next_build_index = std::max(g_next_build_index, buildIndex + 1);
  SceneTable()[name] = RegisteredScene{std::move(builder), buildIndex};
}

void SceneRegistry::Unregister(const std::string& name) { SceneTable().erase(name); }

bool SceneRegistry::Contains(std::string_view name) { return SceneTable().find(name) != SceneTable().end(); }

int SceneRegistry::BuildIndexOf(std::string_view name) {
  auto it = SceneTable().find(name);
  return it == SceneTable().end() ? -1 : it->second.buildIndex;
}

std::vector<std::string> SceneRegistry::Names() {
  // The table is ordered by name, so pairs are sorted by build index first, with the name deciding
  // between equal indexes.
  std::vector<std::pair<int, std::string>> sorted;
  for (const auto& [name, entry] : SceneTable()) sorted.emplace_back(entry.buildIndex, name);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> out;
  for (auto& p : sorted) out.push_back(p.second);
  return out;
}

// Only queues the load, which moves on in ProcessSceneOperations at the start of later frames. An
// unknown name gives null, so callers must check the result.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view name, LoadSceneMode mode) {
  if (!SceneRegistry::Contains(name)) {
    Debug::LogError("Scene '" + std::string(name) +
                    "' couldn't be loaded because it has not been added to the build settings.");
    return nullptr;
  }
  auto op = std::make_shared<SceneLoadOperation>();
  op->scene_name_ = std::string(name);
  op->mode_ = mode;
  Engine::Current().scene_ops_.push_back(op);
  return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::UnloadSceneAsync(Scene* scene) {
  Engine& e = Engine::Current();
  if (scene == nullptr || scene->persistent_ || !scene->isLoaded()) {
    Debug::LogError("Scene to unload is invalid or not loaded.");
    return nullptr;
  }
  // The engine keeps at least one loaded scene besides the persistent one, which LoadedScenes()
  // leaves out.
  if (e.LoadedScenes().size() <= 1) {
    Debug::LogError("Unloading the last loaded scene '" + scene->name() + "' is not supported.");
    return nullptr;
  }
  // From here on the scene no longer counts as loaded.
  scene->unloading_ = true;
  auto op = std::make_shared<SceneLoadOperation>();
  op->scene_name_ = scene->name();
  op->unload_ = true;
  op->target_ = scene;
  if (e.active_scene_ == scene) {
    // The list no longer holds the scene being unloaded, and the check above made sure that
    // another one is left. The first of these becomes active, so new objects do not land in the
    // dying scene.
    for (Scene* s : e.LoadedScenes()) {
      Scene* old = e.active_scene_;
      e.active_scene_ = s;
      activeSceneChanged().Invoke(old, s);
      break;
    }
  }
  e.scene_ops_.push_back(op);
  return op;
}

std::shared_ptr<SceneLoadOperation> SceneManager::UnloadSceneAsync(std::string_view name) {
  return UnloadSceneAsync(GetSceneByName(name));
}

Scene* SceneManager::GetActiveScene() { return Engine::Current().active_scene_; }

// Returns true without raising the event if the scene is already active.
bool SceneManager::SetActiveScene(Scene* scene) {
  Engine& e = Engine::Current();
  if (scene == nullptr || !scene->isLoaded() || scene->persistent_) return false;
  if (e.active_scene_ != scene) {
    Scene* old = e.active_scene_;
    e.active_scene_ = scene;
    activeSceneChanged().Invoke(old, scene);
  }
  return true;
}

int SceneManager::sceneCount() { return static_cast<int>(Engine::Current().LoadedScenes().size()); }

// The index is a position among the loaded scenes, not a build index, and shifts when an earlier
// scene is unloaded.
Scene* SceneManager::GetSceneAt(int index) {
  auto scenes = Engine::Current().LoadedScenes();
  if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
  return scenes[static_cast<size_t>(index)];
}

Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (Scene* s : Engine::Current().LoadedScenes())
    if (s->name() == name) return s;
  return nullptr;
}

std::vector<Scene*> SceneManager::GetLoadedScenes() { return Engine::Current().LoadedScenes(); }

Scene* SceneManager::GetPersistentScene() { return Engine::Current().persistent_scene_.get(); }

// The three events are function statics shared by all engines, so a handler stays subscribed when
// an engine is destroyed and another is made.
Event<Scene*, LoadSceneMode>& SceneManager::sceneLoaded() {
  static Event<Scene*, LoadSceneMode> event;
  return event;
}
Event<Scene*>& SceneManager::sceneUnloaded() {
  static Event<Scene*> event;
  return event;
}
Event<Scene*, Scene*>& SceneManager::activeSceneChanged() {
  static Event<Scene*, Scene*> event;
  return event;
}

}  // namespace ostrel
