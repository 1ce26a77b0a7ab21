/*
 * Runs the frame loop and owns the life cycle of scenes, objects, components and coroutines. Tick
 * drives it all in a fixed order: scene operations, pending Start calls, fixed steps, updates,
 * late updates, drawing hooks, then end-of-frame routines and queued destruction. Scenes own their
 * objects and objects own their components, while the engine keeps flat lists of raw component
 * pointers and queues of weak references. Callbacks may create or destroy things at nearly any
 * point, so passes work on snapshots, leave null slots behind and compact only at the end of a
 * frame. The static scene and object functions act on whichever engine is current.
 */
#include "platform/engine/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>

#include "platform/engine/application.h"
#include "platform/engine/debug.h"
#include "platform/engine/frame_hooks.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"

namespace ostrel {

namespace {
// The engine that static calls such as GameObject::Create act on. Constructing an engine sets it,
// and Tick and Shutdown swap it for the length of the call.
Engine* g_current = nullptr;
constexpr int kMaxFixedStepsPerFrame = 10;
constexpr const char* kPersistentSceneName = "DontDestroyOnLoad";

struct RegisteredScene {
  SceneBuilder builder;
  int buildIndex;
};
// A function-local static is built on first use, so scenes can be registered from static
// initializers in other source files whatever order those run in. std::less<> allows lookup by
// string_view without building a string.
std::map<std::string, RegisteredScene, std::less<>>& SceneTable() {
  static std::map<std::string, RegisteredScene, std::less<>> table;
  return table;
}
int g_next_build_index = 0;
}  // namespace

// ---------------------------------------------------------------- Engine

Engine::Engine() {
  // Engines nest like a stack: each remembers the one that was current before it and the
  // destructor puts that one back. They must therefore be destroyed in reverse order of creation.
  previous_ = g_current;
  g_current = this;
  persistent_scene_.reset(new Scene(kPersistentSceneName, -1, next_scene_handle_++));
  persistent_scene_->persistent_ = true;
  persistent_scene_->loaded_ = true;
  // Objects made before any load land in an untitled scene, as in the editor.
  active_scene_ = NewScene("Untitled", -1);
  active_scene_->loaded_ = true;
}

Engine::~Engine() {
  // Shutdown has to come before the scenes are freed, because it runs OnDisable and OnDestroy
  // while the objects still exist.
  if (!shut_down_) Shutdown();
  scenes_.clear();
  persistent_scene_.reset();
  g_current = previous_;
}

Engine& Engine::Current() {
  if (g_current == nullptr) {
    // A program that forgot to make an engine gets one that lives for the run.
    static Engine* fallback = new Engine();
    return *fallback;
  }
  return *g_current;
}

// For callers that can do without an engine. Unlike Current, it returns null instead of creating
// the fallback.
Engine* Engine::TryCurrent() { return g_current; }

long long Engine::EndOfFrameCounter() { return g_current ? g_current->end_of_frame_counter_ : 0; }
long long Engine::FixedStepCounter() { return g_current ? g_current->fixed_step_counter_ : 0; }

void Engine::SetRealtimeClock(std::function<double()> secondsSinceStartup) {
  realtime_clock_ = std::move(secondsSinceStartup);
  // Picks the origin so that realtime carries on without a jump. With realtime at 4 and a clock
  // reading 100 the origin is 96, and a later reading of 101 gives 5. An empty clock goes back to
  // summing the frame deltas.
  realtime_origin_ = realtime_clock_ ? realtime_clock_() - time_.realtime : 0.0;
}

// Runs one user callback and logs whatever it throws against the context component, so a failing
// callback cannot stop the rest of the frame.
template <typename F>
void Engine::Guard(Component* context, F&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogException(e, context);
  } catch (...) {
    Debug::LogException(std::current_exception(), context);
  }
}

// Loops by index because a callback may add components and make the vector reallocate. Components
// destroyed during the pass leave a null slot instead of shifting the rest, so none is skipped or
// visited twice.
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

// Advances one frame. This engine is current for the whole call, so static calls made from
// callbacks reach it even when another engine was current before.
void Engine::Tick(float unscaledDelta) {
  if (shut_down_) return;
  Engine* saved = g_current;
  g_current = this;
  Application::SetIsPlaying(true);

  // The negated comparison also catches NaN, which fails every comparison. Negative, NaN and
  // infinite deltas all become a frame of zero length.
  if (!(unscaledDelta >= 0.0f) || !std::isfinite(unscaledDelta)) unscaledDelta = 0.0f;
  TimeState& t = time_;
  t.frameCount += 1;
  t.unscaledDelta = unscaledDelta;
  t.delta = unscaledDelta * t.scale;
  // Moves a fifth of the way towards the new delta each frame: from 0.020, a delta of 0.030 gives
  // 0.022. The first frame has no history and takes the delta as it is.
  t.smoothDelta = t.frameCount == 1 ? t.delta : t.smoothDelta + (t.delta - t.smoothDelta) * 0.2f;
  t.unscaledTime += unscaledDelta;
  t.time += t.delta;
  t.realtime = realtime_clock_ ? realtime_clock_() - realtime_origin_ : t.realtime + unscaledDelta;

  FrameHooks::Run(FramePhase::Input);
  FrameHooks::Run(FramePhase::EarlyUpdate);
  Application::DispatchMainThreadLog();
  // Scene loads finish before any component runs this frame, so components of a newly loaded scene
  // can get Start and Update in the same frame.
  ProcessSceneOperations();

  // Fixed steps.
  RunStarts();
  // Uses the scaled delta, so a time scale of 0 also stops the fixed steps.
  t.fixedAccumulator += t.delta;
  int steps = 0;
  const float frameDelta = t.delta;
  // Takes as many whole steps as fit and carries the rest over. With a step of 0.02 and a frame of
  // 0.05, two steps run and 0.01 stays for the next frame. The 1e-9 keeps rounding from delaying a
  // step that is due, and the check for a positive step prevents an endless loop.
  while (t.fixedDelta > 0.0f && t.fixedAccumulator + 1e-9 >= t.fixedDelta) {
    t.fixedAccumulator -= t.fixedDelta;
    // Ten steps may run. When an eleventh is due, the remaining time is dropped.
    if (steps++ >= kMaxFixedStepsPerFrame) {
      t.fixedAccumulator = 0.0;  // fall behind rather than spiral
      break;
    }
    t.inFixedStep = true;
    t.fixedTime += t.fixedDelta;
    // During a step, delta reads as the fixed step, so code that multiplies by delta works in
    // FixedUpdate too. The frame's own value is put back after each step.
    t.delta = t.fixedDelta;
    ForEachLiveComponent([this](Component* c) {
      if (c->started_ && c->isActiveAndEnabled()) Guard(c, [c] { c->FixedUpdate(); });
    });
    // Raised after the FixedUpdate calls and before the resume. A wait stamped with the earlier
    // count then passes the strict comparison in IsReady within this same step.
    ++fixed_step_counter_;
    ResumeRoutines(RoutinePhase::FixedUpdate);
    t.inFixedStep = false;
    t.delta = frameDelta;
  }

  // A second pass, so that components created during the fixed steps get their Start before their
  // first Update.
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
  // Must go up before the resume below, because IsReady only accepts waits stamped with a smaller
  // count.
  ++end_of_frame_counter_;
  ResumeRoutines(RoutinePhase::EndOfFrame);
  // Destruction comes after the last callbacks and routines of the frame, so an object passed to
  // Destroy without a delay stays usable until here. Compaction follows, to close the slots this
  // leaves.
  RunDueDestroys();
  CompactComponents();
  // Finished routines are removed only here. Earlier in the frame the resume loops index into this
  // list, and erasing would shift entries under them.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(),
                                 [](const std::shared_ptr<CoroutineState>& s) { return s->done; }),
                  routines_.end());
  FrameHooks::Run(FramePhase::PostFrame);
  g_current = saved;
}

void Engine::TickFrames(int frames, float unscaledDelta) {
  for (int i = 0; i < frames; ++i) Tick(unscaledDelta);
}

// Calls Start once on each component that is awake, active and enabled. The others stay queued
// until a later call finds them ready.
void Engine::RunStarts() {
  // Start may create components that also need Start this frame.
  for (int guard = 0; guard < 8 && !pending_start_.empty(); ++guard) {
    std::vector<Ref<Component>> due;
    std::vector<Ref<Component>> waiting;
    for (auto& ref : pending_start_) {
      Component* c = ref.get();
      if (c == nullptr || c->destroyed_ || c->started_) continue;
      if (c->awoken_ && c->isActiveAndEnabled())
        due.push_back(ref);
      else
        waiting.push_back(ref);
    }
    // Replaced before any Start runs, so components registered during this round join the queue
    // and are picked up by the next one.
    pending_start_ = std::move(waiting);
    // Without this, a queue holding only inactive components would be rescanned in every round.
    if (due.empty()) break;
    for (auto& ref : due) {
      Component* c = ref.get();
      // Checked again because an earlier Start in this batch may have destroyed or disabled this
      // component.
      if (c == nullptr || c->destroyed_ || c->started_) continue;
      if (!c->isActiveAndEnabled()) {
        pending_start_.push_back(ref);
        continue;
      }
      // Set before the call, so a Start that throws is not run again.
      c->started_ = true;
      Guard(c, [c] { c->Start(); });
    }
  }
}

// Closes the null slots while keeping the order. Each component's live_index_ must follow its
// move, because destruction uses it to find the slot directly.
void Engine::CompactComponents() {
  if (dead_components_ == 0) return;
  size_t out = 0;
  for (size_t i = 0; i < live_components_.size(); ++i) {
    Component* c = live_components_[i];
    if (c == nullptr) continue;
    c->live_index_ = out;
    live_components_[out++] = c;
  }
  live_components_.resize(out);
  dead_components_ = 0;
}

size_t Engine::routineCount() const {
  size_t n = 0;
  // Finished routines stay in the list until the end of the frame, so the list's size alone would
  // count too many.
  for (const auto& r : routines_)
    if (!r->done) ++n;
  return n;
}

// Reaches active and enabled components whether or not their Start has run, unlike the update
// passes.
void Engine::NotifyFocus(bool hasFocus) {
  ForEachLiveComponent([this, hasFocus](Component* c) {
    if (c->isActiveAndEnabled()) Guard(c, [c, hasFocus] { c->OnApplicationFocus(hasFocus); });
  });
}

void Engine::NotifyPause(bool paused) {
  ForEachLiveComponent([this, paused](Component* c) {
    if (c->isActiveAndEnabled()) Guard(c, [c, paused] { c->OnApplicationPause(paused); });
  });
}

// Later calls return at once, so an explicit Shutdown followed by the destructor is fine. Quit
// callbacks come first, while every scene is still intact.
void Engine::Shutdown() {
  if (shut_down_) return;
  Engine* saved = g_current;
  g_current = this;
  Application::SetQuitting(true);
  ForEachLiveComponent([this](Component* c) {
    if (c->isActiveAndEnabled()) Guard(c, [c] { c->OnApplicationQuit(); });
  });
  // Tear down every scene, the persistent one last.
  for (auto& scene : scenes_) UnloadSceneNow(scene.get());
  UnloadSceneNow(persistent_scene_.get());
  // Destroying the scenes has stopped the routines that have owners. This also marks those without
  // one as done, so handles still held elsewhere do not read as running.
  for (auto& r : routines_) r->done = true;
  routines_.clear();
  shut_down_ = true;
  Application::SetIsPlaying(false);
  g_current = saved;
}

// ---------------------------------------------------------------- objects

Scene* Engine::CreationScene() {
  if (building_scene_ != nullptr) return building_scene_;
  if (active_scene_ != nullptr) return active_scene_;
  return persistent_scene_.get();
}

// The scene takes ownership and the object starts as a root. Its Transform is the first component,
// and transform_ is set before AddComponent because registering may run callbacks right away.
GameObject* Engine::NewObject(std::string name, Scene* scene) {
  if (scene == nullptr) scene = CreationScene();
  std::unique_ptr<GameObject> owned(new GameObject(std::move(name)));
  GameObject* go = owned.get();
  go->scene_ = scene;
  scene->objects_.push_back(std::move(owned));
  scene->roots_.push_back(go);
  auto transform = std::make_unique<Transform>();
  go->transform_ = transform.get();
  go->AddComponent(std::move(transform));
  return go;
}

// Needs game_object_ to be set already, which AddComponent does. Inside a DeferredAwakeScope the
// component is only queued. Otherwise Awake and OnEnable run before this returns, if the object is
// active.
void Engine::RegisterComponent(Component* c) {
  c->live_index_ = live_components_.size();
  live_components_.push_back(c);
  pending_start_.push_back(Ref<Component>(c));
  if (defer_awake_depth_ > 0) {
    deferred_awake_.push_back(Ref<Component>(c));
    return;
  }
  if (c->game_object_->active_in_hierarchy_) RunAwakeAndEnable(c);
}

// Awake runs once per component, even for a disabled one, and OnEnable only when it is enabled on
// an active object. Both flags are set before their call, so a nested activation cannot repeat it.
void Engine::RunAwakeAndEnable(Component* c) {
  if (c->destroyed_) return;
  if (!c->awoken_) {
    c->awoken_ = true;
    Guard(c, [c] { c->Awake(); });
  }
  // A component that asked for its own destruction in Awake gets no OnEnable.
  if (c->destroyed_ || c->destroy_pending_) return;
  if (!c->enable_called_ && c->IsEnabledForCallbacks() && c->game_object_->active_in_hierarchy_) {
    c->enable_called_ = true;
    Guard(c, [c] { c->OnEnable(); });
  }
}

// Pairs each OnDisable with an earlier OnEnable. A component that was never enabled, or is already
// disabled, gets nothing.
void Engine::DisableComponent(Component* c) {
  if (!c->enable_called_) return;
  c->enable_called_ = false;
  Guard(c, [c] { c->OnDisable(); });
}

// Recomputes the cached flag from the top down, so a parent's new value is in place before its
// children read it. Only objects whose value changed are listed: a child switched off by its own
// flag stays off when its parent is activated, and is left out.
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

// Updates every flag in the subtree before the first callback, so callbacks see the final state.
// Objects going off are handled before those coming on.
void Engine::SetHierarchyActive(GameObject* root, bool /*wasActive*/) {
  std::vector<GameObject*> on, off;
  RefreshActiveInHierarchy(root, on, off);
  std::vector<Ref<GameObject>> offRefs(off.begin(), off.end());
  std::vector<Ref<GameObject>> onRefs(on.begin(), on.end());
  // Weak references, because a callback may destroy objects further down the list.
  for (auto& ref : offRefs) {
    GameObject* go = ref.get();
    if (go == nullptr) continue;
    for (Component* c : go->GetAllComponents()) {
      // Routines stop before OnDisable, and even on a disabled behaviour, because their life
      // follows the object's active state.
      if (auto* b = dynamic_cast<Behaviour*>(c)) StopRoutinesOf(b);
      DisableComponent(c);
    }
  }
  for (auto& ref : onRefs) {
    GameObject* go = ref.get();
    // An earlier callback may have switched this object off again, in which case it must not wake
    // up.
    if (go == nullptr || !go->active_in_hierarchy_) continue;
    if (defer_awake_depth_ > 0) {
      for (Component* c : go->GetAllComponents()) deferred_awake_.push_back(Ref<Component>(c));
      continue;
    }
    std::vector<Ref<Component>> comps;
    for (Component* c : go->GetAllComponents()) comps.emplace_back(c);
    for (auto& cref : comps) {
      Component* c = cref.get();
      if (c == nullptr || !go->active_in_hierarchy_) continue;
      RunAwakeAndEnable(c);
    }
  }
}

// Only queues the request, and RunDueDestroys carries it out at the end of a frame. A negative
// delay counts as zero.
void Engine::RequestDestroy(Object* object, float delay) {
  if (object == nullptr || !object->IsAlive()) return;
  // Only requests without a delay mark the target, so repeating one is ignored. A delayed request
  // leaves the target unmarked, and it can still be destroyed sooner.
  if (delay <= 0.0f) {
    if (auto* go = dynamic_cast<GameObject*>(object)) {
      if (go->destroy_pending_) return;
      go->destroy_pending_ = true;
    } else if (auto* c = dynamic_cast<Component*>(object)) {
      if (c->destroy_pending_) return;
      if (dynamic_cast<Transform*>(c) != nullptr) {
        Debug::LogError("Can't destroy Transform component of '" + c->gameObject()->name() +
                        "'. Destroy the game object instead.", c);
        return;
      }
      c->destroy_pending_ = true;
    }
  }
  // The due time is in scaled game time: at time 10 a delay of 2.5 falls due at 12.5, and a paused
  // clock holds it back.
  pending_destroys_.push_back({Ref<Object>(object), time_.time + std::max(0.0f, delay)});
}

void Engine::RunDueDestroys() {
  if (pending_destroys_.empty()) return;
  std::vector<PendingDestroy> due;
  std::vector<PendingDestroy> later;
  for (auto& p : pending_destroys_) {
    if (p.dueTime <= time_.time + 1e-9)
      due.push_back(p);
    else
      later.push_back(p);
  }
  // The queue is replaced before anything is destroyed. A Destroy called from OnDestroy therefore
  // waits for the next frame's pass.
  pending_destroys_ = std::move(later);
  for (auto& p : due) {
    Object* o = p.target.get();
    // The target may already be gone, for example when its parent was destroyed first.
    if (o == nullptr) continue;
    if (auto* go = dynamic_cast<GameObject*>(o))
      DestroyObjectNow(go);
    else if (auto* c = dynamic_cast<Component*>(o))
      DestroyComponentNow(c);
    else
      Debug::LogWarning("Destroy ignored: '" + o->name() + "' is not a scene object or component.");
  }
}

void Engine::DestroyComponentNow(Component* c) {
  if (c == nullptr || c->destroyed_) return;
  // A Transform lives and dies with its object. A delayed request passes the check in
  // RequestDestroy and ends here.
  if (dynamic_cast<Transform*>(c) != nullptr) return;
  if (auto* b = dynamic_cast<Behaviour*>(c)) StopRoutinesOf(b);
  DisableComponent(c);
  // A component that never woke up, such as one on an object that was never active, gets no
  // OnDestroy.
  if (c->awoken_) Guard(c, [c] { c->OnDestroy(); });
  c->destroyed_ = true;
  // Leaves a null slot for CompactComponents, since a pass over the list may be running. The
  // comparison makes sure the slot still belongs to this component.
  if (c->live_index_ < live_components_.size() && live_components_[c->live_index_] == c) {
    live_components_[c->live_index_] = nullptr;
    ++dead_components_;
  }
  GameObject* go = c->game_object_;
  auto& list = go->components_;
  auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
  if (it != list.end()) {
    // Taken out of the list first, so the object no longer holds the component when it is marked
    // dead and freed.
    std::unique_ptr<Component> owned = std::move(*it);
    list.erase(it);
    owned->MarkDead();
  }
}

// Tears down a whole subtree in separate passes: mark, disable, OnDestroy, unregister, detach,
// free. Every object still exists while user callbacks run, so one can refer to another in the
// subtree.
void Engine::DestroyObjectNow(GameObject* root) {
  if (root == nullptr || root->destroyed_) return;
  // Collect the subtree, parents first.
  std::vector<GameObject*> all;
  root->ForEachInHierarchy([&all](GameObject* go) { all.push_back(go); }, true);
  // Marked before any callback, so a nested destroy of the same objects returns early, and
  // SetActive and AddComponent refuse to act on them.
  for (GameObject* go : all) go->destroyed_ = true;

  for (GameObject* go : all) {
    for (Component* c : go->GetAllComponents()) {
      if (auto* b = dynamic_cast<Behaviour*>(c)) StopRoutinesOf(b);
      DisableComponent(c);
    }
  }
  for (GameObject* go : all) {
    for (Component* c : go->GetAllComponents()) {
      if (c->awoken_ && !c->destroyed_) Guard(c, [c] { c->OnDestroy(); });
    }
  }
  for (GameObject* go : all) {
    for (auto& c : go->components_) {
      c->destroyed_ = true;
      if (c->live_index_ < live_components_.size() && live_components_[c->live_index_] == c.get()) {
        live_components_[c->live_index_] = nullptr;
        ++dead_components_;
      }
    }
  }
  // Detach the root, then free the subtree (children first).
  Transform* t = root->transform_;
  // Only the root has a link from outside the subtree. It sits either in its parent's child list
  // or in the scene's root list.
  if (t->parent_ != nullptr) {
    auto& siblings = t->parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), t), siblings.end());
    t->parent_ = nullptr;
  } else if (root->scene_ != nullptr) {
    auto& roots = root->scene_->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
  }
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    GameObject* go = *it;
    for (auto& c : go->components_) c->MarkDead();
    go->MarkDead();
    Scene* scene = go->scene_;
    auto& objects = scene->objects_;
    auto found = std::find_if(objects.begin(), objects.end(), [go](const auto& p) { return p.get() == go; });
    if (found != objects.end()) {
      std::unique_ptr<GameObject> owned = std::move(*found);
      objects.erase(found);
      // The object is out of the scene's list by now. Its components are freed while the object
      // itself is still whole.
      owned->components_.clear();
    }
  }
}

// Moves ownership of the whole subtree without running any callbacks. The root lists change only
// when the moved object has no parent, since children are not listed there.
void Engine::MoveToScene(GameObject* root, Scene* scene) {
  Scene* from = root->scene_;
  if (from == scene) return;
  std::vector<GameObject*> all;
  root->ForEachInHierarchy([&all](GameObject* go) { all.push_back(go); }, true);
  for (GameObject* go : all) {
    auto& objects = go->scene_->objects_;
    auto found = std::find_if(objects.begin(), objects.end(), [go](const auto& p) { return p.get() == go; });
    if (found == objects.end()) continue;
    // Takes ownership before the erase, which would otherwise free the object.
    std::unique_ptr<GameObject> owned = std::move(*found);
    objects.erase(found);
    go->scene_ = scene;
    scene->objects_.push_back(std::move(owned));
  }
  if (root->transform_->parent_ == nullptr) {
    auto& roots = from->roots_;
    roots.erase(std::remove(roots.begin(), roots.end(), root), roots.end());
    scene->roots_.push_back(root);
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
  }
  Coroutine handle(state);
  StepRoutine(state);
  if (!state->done) routines_.push_back(state);
  return handle;
}

// Advances a routine by one step and turns an exception into a logged stop. The executing count
// tells StopRoutine that the frame is in use, so a routine that stops itself is released only
// after MoveNext returns.
void Engine::StepRoutine(const std::shared_ptr<CoroutineState>& state) {
  ++state->executing;
  try {
    state->routine.MoveNext();
  } catch (const std::exception& e) {
    Debug::LogException(e, state->owner.get());
    state->done = true;
  } catch (...) {
    Debug::LogException(std::current_exception(), state->owner.get());
    state->done = true;
  }
  --state->executing;
  if (state->routine.done()) state->done = true;
  if (state->stopRequested) state->done = true;
  if (state->done && state->executing == 0) FinishRoutine(*state);
}

void Engine::FinishRoutine(CoroutineState& state) {
  state.done = true;
  // Destroying the frame runs the routine's local destructors; never while it runs.
  if (state.executing == 0) state.routine = Routine();
}

// Marks the routine done at once, so handles see it as stopped. Its frame is released here only if
// it is not running, and otherwise at the end of StepRoutine.
void Engine::StopRoutine(const std::shared_ptr<CoroutineState>& state) {
  if (!state || state->done) return;
  state->stopRequested = true;
  state->done = true;
  if (state->executing == 0) FinishRoutine(*state);
}

void Engine::StopRoutinesOf(const Behaviour* owner) {
  for (size_t i = 0; i < routines_.size(); ++i) {
    // Copies the shared pointer, because releasing a routine runs its local destructors, and those
    // may change the list.
    auto state = routines_[i];
    if (state->done || !state->hasOwner) continue;
    Behaviour* o = state->owner.get();
    if (o == owner) StopRoutine(state);
  }
}

void Engine::StopRoutinesInHierarchy(GameObject* object) {
  object->ForEachInHierarchy(
      [this](GameObject* go) {
        for (auto* b : go->GetComponents<Behaviour>()) StopRoutinesOf(b);
      },
      true);
}

// Decides whether a wait is over in the given phase. End-of-frame and fixed-step waits belong to
// their own phases, and the others are looked at only during Update.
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
  // Keeps a wait made in this frame from ending in the same frame, even with a duration of zero.
  const bool laterFrame = time_.frameCount > y.frame;
  switch (y.kind) {
    case YieldKind::None:
    case YieldKind::NextFrame:
      return laterFrame;
    case YieldKind::Seconds:
      // Runs on scaled time, so it stretches or stops with the time scale. The realtime wait below
      // does not.
      return laterFrame && time_.time + 1e-9 >= y.target;
    case YieldKind::SecondsRealtime:
      return laterFrame && time_.realtime + 1e-9 >= y.target;
    case YieldKind::Until:
      // An empty predicate counts as satisfied, so the routine goes on instead of waiting forever.
      return laterFrame && (!y.predicate || y.predicate());
    case YieldKind::While:
      return laterFrame && (!y.predicate || !y.predicate());
    case YieldKind::Coroutine:
      // Not tied to a later frame, so a waiting routine may go on in the same pass in which the
      // awaited one finished, if it comes later in the list.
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
  // Routines started during this pass have already run their first step, so they are left for the
  // next pass.
  const size_t count = routines_.size();
  for (size_t i = 0; i < count; ++i) {
    std::shared_ptr<CoroutineState> state = routines_[i];
    if (state->done) continue;
    if (state->hasOwner) {
      Behaviour* owner = state->owner.get();
      // Checks the object's active state and not the enabled flag, so disabling a behaviour leaves
      // its routines running.
      if (owner == nullptr || !owner->gameObject()->activeInHierarchy()) {
        StopRoutine(state);
        continue;
      }
    }
    const YieldInstruction& y = state->routine.Current();
    bool ready = false;
    try {
      // A predicate is user code and may throw. The routine is then stopped, or it would throw
      // again every frame.
      ready = IsReady(y, phase);
    } catch (const std::exception& e) {
      Debug::LogException(e, state->owner.get());
      StopRoutine(state);
      continue;
    }
    if (ready) StepRoutine(state);
  }
}

// ---------------------------------------------------------------- scenes

Scene* Engine::NewScene(const std::string& name, int buildIndex) {
  scenes_.push_back(std::unique_ptr<Scene>(new Scene(name, buildIndex, next_scene_handle_++)));
  return scenes_.back().get();
}

// The persistent scene is not in scenes_, so it is not listed or counted here.
std::vector<Scene*> Engine::LoadedScenes() const {
  std::vector<Scene*> out;
  for (const auto& s : scenes_)
    if (s->isLoaded()) out.push_back(s.get());
  return out;
}

// Destroys the scene's objects but leaves the scene in the list, and RemoveScene frees it later.
// Weak references are needed because destroying one root may destroy another.
void Engine::UnloadSceneNow(Scene* scene) {
  if (scene == nullptr) return;
  scene->unloading_ = true;
  // Roots in reverse: later objects were made later and may refer to earlier ones.
  std::vector<Ref<GameObject>> roots(scene->roots_.begin(), scene->roots_.end());
  for (auto it = roots.rbegin(); it != roots.rend(); ++it)
    if (GameObject* go = it->get()) DestroyObjectNow(go);
  scene->loaded_ = false;
}

// Hands the active role to the first other loaded scene before freeing this one, so handlers of
// the event still get a valid old scene.
void Engine::RemoveScene(Scene* scene) {
  if (active_scene_ == scene) {
    Scene* next = nullptr;
    for (auto& s : scenes_)
      if (s.get() != scene && s->isLoaded()) {
        next = s.get();
        break;
      }
    Scene* old = active_scene_;
    active_scene_ = next;
    if (next != nullptr) SceneManager::activeSceneChanged().Invoke(old, next);
  }
  scenes_.erase(std::remove_if(scenes_.begin(), scenes_.end(), [scene](const auto& p) { return p.get() == scene; }),
                scenes_.end());
}

// Runs at the start of each frame and takes the front operation one stage further. A load shows
// 0.5 in its first frame and 0.9 in its second, and activates in the third at the earliest. An
// operation still in progress holds back those queued behind it.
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
      scene_ops_.pop_front();
      Scene* scene = op->target_;
      // The pointer is only compared here, because an earlier Single load may already have freed
      // the scene.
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
    // Stays at 0.9 until the caller allows activation, and the rest of the queue waits with it.
    if (!op->allowSceneActivation) return;
    scene_ops_.pop_front();

    // Looked up again, since the scene may have been unregistered since the request.
    auto entry = SceneTable().find(op->scene_name_);
    if (entry == SceneTable().end()) {
      Debug::LogError("Scene '" + op->scene_name_ + "' was unregistered while it loaded.");
      op->Complete();
      continue;
    }
    if (op->mode_ == LoadSceneMode::Single) {
      // Works from a copy, because RemoveScene erases from scenes_.
      std::vector<Scene*> old;
      for (auto& s : scenes_) old.push_back(s.get());
      for (Scene* s : old) {
        if (!s->loaded_ && !s->unloading_) continue;  // another scene still loading
        UnloadSceneNow(s);
        SceneManager::sceneUnloaded().Invoke(s);
        // Cleared first, so RemoveScene does not make another old scene active for a moment and
        // announce it.
        if (active_scene_ == s) active_scene_ = nullptr;
        RemoveScene(s);
      }
    }
    Scene* scene = NewScene(op->scene_name_, entry->second.buildIndex);
    // Read after the old scenes are gone. When a Single load has freed the active scene, the event
    // below therefore reports null as the old one.
    Scene* previousActive = active_scene_;
    if (op->mode_ == LoadSceneMode::Single || active_scene_ == nullptr) active_scene_ = scene;
    Scene* savedBuilding = building_scene_;
    building_scene_ = scene;
    // Copied, so the builder stays valid even if it registers or unregisters its own scene while
    // it runs.
    SceneBuilder builder = entry->second.builder;
    {
      // Holds back Awake and OnEnable until the builder is done, so they can find the whole scene.
      // They run when this scope closes, after the scene is marked loaded and before sceneLoaded
      // is raised.
      DeferredAwakeScope scope;
      try {
        if (builder) builder(*scene);
      } catch (const std::exception& e) {
        // The scene still counts as loaded, with whatever the builder had made before it threw.
        Debug::LogException(e);
      }
      scene->loaded_ = true;
      building_scene_ = savedBuilding;
    }
    if (active_scene_ != previousActive) SceneManager::activeSceneChanged().Invoke(previousActive, active_scene_);
    SceneManager::sceneLoaded().Invoke(scene, op->mode_);
    op->Complete();
  }
}

// ---------------------------------------------------------------- DeferredAwakeScope

DeferredAwakeScope::DeferredAwakeScope() { ++Engine::Current().defer_awake_depth_; }

DeferredAwakeScope::~DeferredAwakeScope() {
  Engine& e = Engine::Current();
  // Only the outermost scope releases the queue, so scopes can be nested.
  if (--e.defer_awake_depth_ > 0) return;
  // Awake and OnEnable per object, in creation order.
  while (!e.deferred_awake_.empty()) {
    // The batch is moved out first, since callbacks may queue more. The outer loop goes on until
    // nothing is left.
    std::vector<Ref<Component>> due = std::move(e.deferred_awake_);
    e.deferred_awake_.clear();
    for (auto& ref : due) {
      Component* c = ref.get();
      // Components on inactive objects are dropped here and wake up when SetHierarchyActive
      // switches their object on.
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

// Runs the teardown before returning, while Destroy waits for the end of the frame. The pointer
// must not be used afterwards.
void Object::DestroyImmediate(Object* object) {
  if (object == nullptr || !object->IsAlive()) return;
  Engine& e = Engine::Current();
  if (auto* go = dynamic_cast<GameObject*>(object))
    e.DestroyObjectNow(go);
  else if (auto* c = dynamic_cast<Component*>(object))
    e.DestroyComponentNow(c);
}

void Object::DontDestroyOnLoad(Object* object) {
  if (object == nullptr || !object->IsAlive()) return;
  GameObject* go = dynamic_cast<GameObject*>(object);
  if (go == nullptr)
    if (auto* c = dynamic_cast<Component*>(object)) go = c->gameObject();
  if (go == nullptr) return;
  // The whole hierarchy moves, starting from its root, because a child cannot live in a different
  // scene from its parent.
  Transform* root = go->transform()->root();
  Engine& e = Engine::Current();
  e.MoveToScene(root->gameObject(), e.persistent_scene_.get());
}

// ---------------------------------------------------------------- GameObject

GameObject::GameObject(std::string name) : Object(std::move(name)) {}
GameObject::~GameObject() = default;

GameObject* GameObject::Create(std::string name, Scene* scene) {
  return Engine::Current().NewObject(std::move(name), scene);
}

// Takes ownership and returns a plain pointer, or null if refused. Awake and OnEnable may already
// have run by the time it returns.
Component* GameObject::AddComponent(std::unique_ptr<Component> component) {
  if (!component) return nullptr;
  if (destroyed_) {
    Debug::LogError("Cannot add a component to the destroyed object '" + name() + "'.");
    return nullptr;
  }
  Component* raw = component.get();
  raw->game_object_ = this;
  components_.push_back(std::move(component));
  Engine::Current().RegisterComponent(raw);
  return raw;
}

// Returns a copy, so callers can loop over it while callbacks add components to the object.
std::vector<Component*> GameObject::GetAllComponents() const {
  std::vector<Component*> out;
  out.reserve(components_.size());
  for (const auto& c : components_)
    if (!c->destroyed_) out.push_back(c.get());
  return out;
}

void GameObject::SetActive(bool active) {
  if (destroyed_ || active_self_ == active) return;
  active_self_ = active;
  Engine::Current().SetHierarchyActive(this, !active);
}

namespace {
// Splits off the first part and lets Transform::Find follow the rest: "/a/b/c" looks for a root
// "a" and then "b/c" below it. Without a leading slash, roots are tried first and then each active
// object, depth first. Both the start and the result must be active.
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
      // Pushed in reverse so the first sibling is popped first, which keeps matches in hierarchy
      // order.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->gameObject());
    }
    if (found) break;
  }
  return found;
}
}  // namespace

// A name containing a slash is taken as a path. Any other is compared with the objects in
// hierarchy order, and the first match wins.
GameObject* GameObject::Find(std::string_view nameOrPath) {
  std::vector<GameObject*> roots = detail::AllRootObjects();
  if (nameOrPath.find('/') != std::string_view::npos) return FindByPath(roots, nameOrPath);
  for (GameObject* root : roots) {
    GameObject* found = nullptr;
    root->ForEachInHierarchy(
        [&](GameObject* go) {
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
// Gives every component a chance to answer, even after one has. Weak references cover a handler
// that destroys a later component.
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

// Collects the targets before delivering, so handlers may change the hierarchy. A missing receiver
// is reported once for the whole subtree, not for each object.
bool GameObject::BroadcastMessage(const std::string& name, const std::any& argument, SendMessageOptions options,
                                  bool includeInactive) {
  std::vector<Ref<GameObject>> targets;
  ForEachInHierarchy([&targets](GameObject* go) { targets.emplace_back(go); }, includeInactive);
  bool answered = false;
  for (auto& ref : targets)
    if (GameObject* go = ref.get()) answered |= DeliverToObject(go, name, argument);
  return CheckReceiver(answered, this, name, options);
}

// Starts with this object itself and goes on up to the root.
bool GameObject::SendMessageUpwards(const std::string& name, const std::any& argument, SendMessageOptions options) {
  std::vector<Ref<GameObject>> targets;
  for (Transform* t = transform_; t != nullptr; t = t->parent()) targets.emplace_back(t->gameObject());
  bool answered = false;
  for (auto& ref : targets)
    if (GameObject* go = ref.get()) answered |= DeliverToObject(go, name, argument);
  return CheckReceiver(answered, this, name, options);
}

// One handler per name: adding a second one replaces the first. The map is created on first use,
// so components without handlers cost only a pointer.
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
  for (Transform* t = transform_->parent(); t != nullptr; t = t->parent()) path = t->gameObject()->name() + "/" + path;
  return path;
}

namespace detail {
// Lists the roots of loaded scenes first and those of the persistent scene last, which sets the
// search order of the Find functions. The scene being built is included, so a builder can find
// what it has just made.
std::vector<GameObject*> AllRootObjects() {
  std::vector<GameObject*> out;
  Engine* e = Engine::TryCurrent();
  if (e == nullptr) return out;
  for (const auto& s : e->scenes_)
    if (s->isLoaded() || s.get() == e->building_scene_)
      for (GameObject* go : s->roots_)
        if (!go->destroyed_) out.push_back(go);
  for (GameObject* go : e->persistent_scene_->roots_)
    if (!go->destroyed_) out.push_back(go);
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

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (destroyed_ || game_object_ == nullptr) return;
  Engine& e = Engine::Current();
  if (enabled) {
    // A component that is not awake yet gets its OnEnable from RunAwakeAndEnable instead, so the
    // call is not made before Awake.
    if (game_object_->active_in_hierarchy_ && awoken_ && !enable_called_) {
      enable_called_ = true;
      e.Guard(this, [this] { OnEnable(); });
    }
  } else {
    e.DisableComponent(this);
  }
}

// Needs an active object but not an enabled behaviour. On failure it logs and returns an empty
// handle.
Coroutine Behaviour::StartCoroutine(Routine routine) {
  if (game_object_ == nullptr || destroyed_ || !game_object_->activeInHierarchy()) {
    Debug::LogError("Coroutine couldn't be started because the game object '" +
                        (game_object_ ? game_object_->name() : std::string("?")) + "' is inactive!",
                    this);
    return Coroutine();
  }
  return Engine::Current().StartRoutine(this, std::move(routine));
}

void Behaviour::StopCoroutine(const Coroutine& coroutine) {
  if (!coroutine.valid()) return;
  // A behaviour can stop only the routines it owns itself, so a handle from another one is
  // ignored.
  if (coroutine.state()->owner.get() != this) return;
  Engine::Current().StopRoutine(coroutine.state());
}

void Behaviour::StopAllCoroutines() { Engine::Current().StopRoutinesOf(this); }

// ---------------------------------------------------------------- SceneRegistry / SceneManager

void SceneRegistry::Register(const std::string& name, SceneBuilder builder, int buildIndex) {
  // A negative index means the next free one: after an explicit 5, the next automatic index is 6.
  // The counter never goes back, so automatic indices are not reused after Unregister.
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
  // Pairs sort by build index first and then by name, so scenes sharing an index still come out in
  // a steady order.
  std::vector<std::pair<int, std::string>> sorted;
  for (const auto& [name, entry] : SceneTable()) sorted.emplace_back(entry.buildIndex, name);
  std::sort(sorted.begin(), sorted.end());
  std::vector<std::string> out;
  for (auto& p : sorted) out.push_back(p.second);
  return out;
}

// Only queues the load, and the engine works on it in the coming frames. An unknown name is logged
// and gives null, so the result needs a check before use.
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
  // At least one ordinary scene must stay loaded. The persistent scene does not count towards it.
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
  // The active role moves at once, not when the unload finishes. The scene is already flagged as
  // unloading, so the list offers only the others.
  if (e.active_scene_ == scene) {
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
  // An unknown name becomes null, which the overload above logs and refuses.
  return UnloadSceneAsync(GetSceneByName(name));
}

Scene* SceneManager::GetActiveScene() { return Engine::Current().active_scene_; }

// Returns true without raising the event if the scene is active already. The persistent scene
// cannot be made active.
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

Scene* SceneManager::GetSceneAt(int index) {
  auto scenes = Engine::Current().LoadedScenes();
  if (index < 0 || index >= static_cast<int>(scenes.size())) return nullptr;
  return scenes[static_cast<size_t>(index)];
}

// If several loaded scenes share the name, the one created first is returned.
Scene* SceneManager::GetSceneByName(std::string_view name) {
  for (Scene* s : Engine::Current().LoadedScenes())
    if (s->name() == name) return s;
  return nullptr;
}

std::vector<Scene*> SceneManager::GetLoadedScenes() { return Engine::Current().LoadedScenes(); }

Scene* SceneManager::GetPersistentScene() { return Engine::Current().persistent_scene_.get(); }

// The three events are statics shared by every engine in the process, so a handler stays
// subscribed after the engine it was meant for has gone.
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
