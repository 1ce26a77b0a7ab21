/*
 * Plays keyframe clips on scene objects and runs a lighter state clock with named parameters.
 * Enabled components list themselves in two shared registries, and one hook before LateUpdate
 * steps a snapshot of each. For an Animation, a step advances each enabled state, samples its clip
 * onto the GameObject's hierarchy, then fires the events that the time interval crossed. Handlers
 * may change states or destroy the component, so the code checks that it is still alive after
 * calling them. An Animator step moves only the current state's time; it writes no pose and reads
 * no parameters.
 */
#include "platform/engine/world/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/frame_hooks.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

namespace {

// Function-local statics are built on first use, so the registry doesn't depend on the order in
// which static objects in different files are initialised. The pointers are raw and non-owning: a
// component has to leave the list before it dies.
std::vector<Animation*>& Animations() {
  static std::vector<Animation*> list;
  return list;
}

std::vector<Animator*>& Animators() {
  static std::vector<Animator*> list;
  return list;
}

// Does nothing when the item is absent, so OnDisable and the destructor can both call it for the
// same component.
template <typename T>
void Unlist(std::vector<T*>& list, T* item) {
  list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

// Animation runs after Update and before LateUpdate, once per frame.
void StepAll() {
  const float scaled = Time::deltaTime(), unscaled = Time::unscaledDeltaTime();
  // Stepping runs event handlers that can enable, disable or destroy components, which would
  // invalidate iterators into the live registry. The loop therefore walks a copy of checked
  // references. A component enabled during this loop gets its first step next frame.
  std::vector<Ref<Animation>> animations(Animations().begin(), Animations().end());
  for (auto& a : animations)
    if (Animation* anim = a.get(); anim && anim->isActiveAndEnabled()) anim->Step(scaled);
  // Copied only after the animations have stepped, so an Animator enabled by one of their events
  // is already stepped in this frame.
  std::vector<Ref<Animator>> animators(Animators().begin(), Animators().end());
  for (auto& a : animators)
    if (Animator* anim = a.get(); anim && anim->isActiveAndEnabled()) anim->Step(unscaled, scaled);
}

// Registers the hook during static initialisation. Only the side effect matters; the returned
// value is not read here.
[[maybe_unused]] const int g_step_hook = FrameHooks::Add(FramePhase::PreLateUpdate, StepAll);

}  // namespace

// ---------------------------------------------------------------- AnimationClip

AnimationClip::AnimationClip(std::string name, float length) : Object(std::move(name)) { SetLength(length); }

// Passing no setter also clears one stored earlier for the same path and property, so sampling
// goes back to the built-in properties.
void AnimationClip::SetCurve(std::string relativePath, std::string property, AnimationCurve curve) {
  SetCurve(std::move(relativePath), std::move(property), std::move(curve), nullptr);
}

// Path and property together identify a binding: a second curve for the same pair replaces the
// first along with its setter. The clip length only grows here. With length 1, a curve whose last
// key is at 2.5 makes it 2.5, and replacing that curve with a shorter one leaves it at 2.5.
void AnimationClip::SetCurve(std::string relativePath, std::string property, AnimationCurve curve,
                             std::function<void(GameObject&, float)> setter) {
  if (curve.length() > 0) length_ = std::max(length_, curve[curve.length() - 1].time);
  for (auto& b : curves_) {
    if (b.path == relativePath && b.property == property) {
      b.curve = std::move(curve);
      b.setter = std::move(setter);
      return;
    }
  }
  curves_.push_back({std::move(relativePath), std::move(property), std::move(curve), std::move(setter)});
}

void AnimationClip::AddEvent(AnimationEvent event) {
  length_ = std::max(length_, event.time);
  // Keeps events sorted by time, which FireEvents relies on to deliver them in order. The upper
  // bound places a new event after those with an equal time, so ties keep the order in which they
  // were added.
  auto at = std::upper_bound(events_.begin(), events_.end(), event.time,
                             [](float t, const AnimationEvent& e) { return t < e.time; });
  events_.insert(at, std::move(event));
}

namespace {

// Sets a built-in property; false for a name it does not know.
bool SetBuiltIn(GameObject& go, std::string_view property, float value) {
  Transform* t = go.transform();
  // Returns 0, 1 or 2 for a property ending in ".x", ".y" or ".z", and -1 otherwise. The size
  // check comes first because the second-last character is read.
  auto axisOf = [](std::string_view p) -> int {
    if (p.size() < 2 || p[p.size() - 2] != '.') return -1;
    char c = p.back();
    return c == 'x' ? 0 : c == 'y' ? 1 : c == 'z' ? 2 : -1;
  };
  if (property == "active" || property == "m_IsActive") {
    // A curve yields floats, so the flag is a threshold: 0.6 activates the object, exactly 0.5
    // deactivates it.
    go.SetActive(value > 0.5f);
    return true;
  }
  const int axis = axisOf(property);
  if (axis < 0) return false;
  std::string_view base = property.substr(0, property.size() - 2);
  if (base == "localPosition" || base == "m_LocalPosition") {
    // Reads the whole vector and changes one component, so separate x, y and z curves combine and
    // an axis without a curve keeps its value.
    Vector3 p = t->localPosition();
    p[axis] = value;
    t->SetLocalPosition(p);
    return true;
  }
  if (base == "localScale" || base == "m_LocalScale") {
    Vector3 s = t->localScale();
    s[axis] = value;
    t->SetLocalScale(s);
    return true;
  }
  if (base == "localEulerAngles" || base == "m_LocalEulerAngles" || base == "localEulerAnglesRaw") {
    Vector3 e = t->localEulerAngles();
    e[axis] = value;
    t->SetLocalEulerAngles(e);
    return true;
  }
  return false;
}

}  // namespace

// Applies the curves in binding order at a time that the caller has already wrapped. An empty path
// means the root itself. A binding's own setter takes precedence over a built-in property of the
// same name.
void AnimationClip::SampleAnimation(GameObject& root, float time) const {
  for (const Binding& b : curves_) {
    GameObject* target = &root;
    if (!b.path.empty()) {
      Transform* t = root.transform()->Find(b.path);
      if (t == nullptr) continue;  // a missing child is skipped, as in the engine
      target = t->gameObject();
    }
    const float value = b.curve.Evaluate(time);
    if (b.setter) {
      b.setter(*target, value);
    } else if (!SetBuiltIn(*target, b.property, value)) {
      Debug::LogWarning("AnimationClip '" + name() + "': property '" + b.property + "' has no setter.");
    }
  }
}

// ---------------------------------------------------------------- AnimationState

void AnimationState::SetTime(float t) {
  // A NaN or infinite time would spread through all later stepping, so it is ignored and the old
  // time stays.
  if (std::isfinite(t)) time_ = t;
}

// The stored time is not wrapped, so a looping state can go past 1: time 3 on a 2-second clip
// gives 1.5. A zero length gives 0 instead of a division by zero.
float AnimationState::normalizedTime() const {
  const float len = length();
  return len > 0.0f ? time_ / len : 0.0f;
}

void AnimationState::SetNormalizedTime(float t) {
  if (std::isfinite(t)) time_ = t * length();
}

// Speed in clip lengths per second: speed 1 on a 2-second clip is 0.5.
float AnimationState::normalizedSpeed() const {
  const float len = length();
  return len > 0.0f ? speed_ / len : 0.0f;
}

void AnimationState::SetNormalizedSpeed(float s) { speed_ = s * length(); }

// ---------------------------------------------------------------- Animation

Animation::~Animation() { Unlist(Animations(), this); }

// The clip also becomes a state under its own name, since playback works on states. A state that
// already has this name keeps the clip it holds. States of earlier default clips stay in the list.
void Animation::SetClip(std::shared_ptr<AnimationClip> clip) {
  clip_ = std::move(clip);
  if (clip_ && Find(clip_->name()) == nullptr) AddClip(clip_, clip_->name());
}

// Overwrites any wrap mode set on individual states. States added later start with this mode too,
// through AddClip.
void Animation::SetWrapMode(WrapMode mode) {
  wrap_mode_ = mode;
  for (auto& s : states_) s->wrap_mode_ = mode;
}

void Animation::AddClip(std::shared_ptr<AnimationClip> clip, std::string name) {
  if (!clip) {
    Debug::LogError("Animation.AddClip: no clip.", this);
    return;
  }
  if (name.empty()) name = clip->name();
  if (AnimationState* existing = Find(name)) {
    // Only the clip is swapped. The state keeps its time, speed, layer and enabled flag, and
    // pointers to it stay valid.
    existing->clip_ = std::move(clip);
    return;
  }
  // States are held by unique_ptr, so their addresses survive growth of the vector. GetState hands
  // out such pointers, and FireEvents holds a reference while handlers may add clips.
  auto state = std::make_unique<AnimationState>();
  state->name_ = std::move(name);
  state->clip_ = std::move(clip);
  state->wrap_mode_ = wrap_mode_;
  states_.push_back(std::move(state));
}

// Matches the state's name, which may differ from its clip's name. It destroys the state, so
// pointers obtained from GetState or states() become invalid. The default clip is not changed.
void Animation::RemoveClip(std::string_view name) {
  states_.erase(std::remove_if(states_.begin(), states_.end(),
                               [name](const std::unique_ptr<AnimationState>& s) { return s->name_ == name; }),
                states_.end());
}

AnimationState* Animation::Find(std::string_view name) const {
  for (const auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

AnimationState* Animation::GetState(std::string_view name) { return Find(name); }

std::vector<AnimationState*> Animation::states() {
  std::vector<AnimationState*> out;
  for (auto& s : states_) out.push_back(s.get());
  return out;
}

// Goes through the state name, so it plays whatever clip that state now holds. Without a default
// clip the first state added is used.
bool Animation::Play(PlayMode mode) {
  if (!clip_) {
    if (!states_.empty()) return Play(states_.front()->name_, mode);
    Debug::LogWarning("Animation.Play: there is no default clip.", this);
    return false;
  }
  return Play(clip_->name(), mode);
}

// Starting a state that is already enabled doesn't restart it: its time runs on and its start
// events are not armed again. Use Rewind or Stop first for a fresh start.
bool Animation::Play(std::string_view name, PlayMode mode) {
  AnimationState* s = Find(name);
  if (s == nullptr) {
    Debug::LogWarning("The animation state " + std::string(name) +
                          " could not be played because it couldn't be found!",
                      this);
    return false;
  }
  for (auto& other : states_) {
    if (other.get() == s) continue;
    // StopAll stops the other states on all layers; any other mode stops just those sharing this
    // state's layer.
    if (mode == PlayMode::StopAll || other->layer_ == s->layer_) {
      other->enabled_ = false;
      other->time_ = 0.0f;
    }
  }
  if (!s->enabled_) {
    // Backward playback from time 0 would finish at once, so it begins at the end: speed -1 on a
    // 2-second clip starts at 2.
    if (s->speed_ < 0.0f && s->time_ == 0.0f) s->time_ = s->length();
    // FireEvents normally leaves out the start of an interval, because the previous step covered
    // it. The first step has no previous one, so this flag includes an event lying exactly at the
    // start time.
    s->fire_start_events_ = true;
  }
  s->enabled_ = true;
  s->weight_ = 1.0f;
  return true;
}

// The fade length is ignored: the switch is immediate, with the same result as Play.
bool Animation::CrossFade(std::string_view name, float /*fadeLength*/, PlayMode mode) { return Play(name, mode); }

// Unlike Play, it leaves the other states running. For an unknown name, Play logs the warning and
// returns false.
bool Animation::Blend(std::string_view name, float targetWeight, float /*fadeLength*/) {
  AnimationState* s = Find(name);
  if (s == nullptr) return Play(name);
  if (!s->enabled_) s->fire_start_events_ = true;
  s->enabled_ = true;
  s->weight_ = targetWeight;
  return true;
}

void Animation::Stop() {
  for (auto& s : states_) {
    s->enabled_ = false;
    s->time_ = 0.0f;
  }
}

void Animation::Stop(std::string_view name) {
  if (AnimationState* s = Find(name)) {
    s->enabled_ = false;
    s->time_ = 0.0f;
  }
}

void Animation::Rewind() {
  for (auto& s : states_) {
    s->time_ = 0.0f;
    // Only running states are armed here; a stopped one is armed when Play or Blend enables it.
    s->fire_start_events_ = s->enabled_;
  }
}

void Animation::Rewind(std::string_view name) {
  if (AnimationState* s = Find(name)) {
    s->time_ = 0.0f;
    s->fire_start_events_ = s->enabled_;
  }
}

// Tests the enabled flag, not progress. Step clears that flag at the end for one-shot playback
// only, so a looping or clamping state counts as playing until something stops it.
bool Animation::isPlaying() const {
  return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled_; });
}

bool Animation::IsPlaying(std::string_view name) const {
  const AnimationState* s = Find(name);
  return s != nullptr && s->enabled_;
}

// The most specific setting wins: state, then clip, then component, and Once when all three are
// Default.
WrapMode Animation::EffectiveWrap(const AnimationState& s) const {
  if (s.wrap_mode_ != WrapMode::Default) return s.wrap_mode_;
  if (s.clip_ && s.clip_->wrapMode() != WrapMode::Default) return s.clip_->wrapMode();
  if (wrap_mode_ != WrapMode::Default) return wrap_mode_;
  return WrapMode::Once;
}

namespace {

// Clip time of an unwrapped playing time.
float WrapTime(WrapMode mode, float t, float length) {
  if (length <= 0.0f) return 0.0f;
  switch (mode) {
    case WrapMode::Loop: return Mathf::Repeat(t, length);
    case WrapMode::PingPong: return Mathf::PingPong(t, length);
    default: return Mathf::Clamp(t, 0.0f, length);
  }
}

}  // namespace

// The state's time stays unwrapped and is wrapped only for this lookup, since FireEvents needs the
// unwrapped value to count cycles.
void Animation::SampleState(AnimationState& s) {
  if (!s.clip_ || gameObject() == nullptr) return;
  s.clip_->SampleAnimation(*gameObject(), WrapTime(EffectiveWrap(s), s.time_, s.length()));
}

// States are applied in list order, so when two enabled ones drive the same property, the later
// one's value remains.
void Animation::Sample() {
  for (auto& s : states_)
    if (s->enabled_) SampleState(*s);
}

// Collects the events between two unwrapped times, then delivers them. The interval excludes its
// start unless includeFrom is set, so consecutive steps that share a boundary don't fire the same
// event twice.
void Animation::FireEvents(AnimationState& s, float from, float to, bool includeFrom) {
  if (!s.clip_ || s.clip_->events().empty()) return;
  const float length = s.length();
  const WrapMode mode = EffectiveWrap(s);
  // Walk the unwrapped interval cycle by cycle; each piece maps to an
  // interval of clip time (reversed on the way back of a ping-pong).
  std::vector<AnimationEvent> due;
  // Takes clip times in playing direction: b below a means moving backward. The far end b counts,
  // while the near end a counts only when inclusiveA is set. Going from 0.2 to 0.5 without it
  // takes events at 0.3 and 0.5 but not at 0.2.
  auto collect = [&](float a, float b, bool inclusiveA) {
    if (a == b && !inclusiveA) return;  // no time passed
    const float lo = std::min(a, b), hi = std::max(a, b);
    const bool forward = b >= a;
    std::vector<AnimationEvent> piece;
    for (const AnimationEvent& e : s.clip_->events()) {
      const bool atStart = forward ? e.time == lo : e.time == hi;
      bool inside = e.time > lo && e.time < hi;
      if (forward ? e.time == hi : e.time == lo) inside = true;
      if (atStart && inclusiveA) inside = true;
      if (inside) piece.push_back(e);
    }
    // The clip's events are sorted ascending, so a backward piece is flipped to deliver them in
    // the order they were passed.
    if (!forward) std::reverse(piece.begin(), piece.end());
    due.insert(due.end(), piece.begin(), piece.end());
  };
  const bool looping = (mode == WrapMode::Loop || mode == WrapMode::PingPong) && length > 0.0f;
  if (!looping) {
    // Both ends are clamped, so once a clamping state has run past its end the two are equal and
    // no further events fire.
    collect(Mathf::Clamp(from, 0.0f, length), Mathf::Clamp(to, 0.0f, length), includeFrom);
  } else {
    const double period = length;
    const bool forward = to >= from;
    double a = from;
    // One piece lies within one cycle. With Loop and length 1, going from 0.9 to 1.2 gives the
    // pieces 0.9 to 1 and 0 to 0.2. The limit bounds the work when a huge step or a tiny clip
    // would span a great many cycles.
    for (int piece = 0; piece < 64; ++piece) {
      // Going backward, a time exactly on a boundary belongs to the cycle below it. At a = 1 with
      // period 1, ceil(1) - 1 is cycle 0, whose edge is 0; floor would give cycle 1 and an edge
      // equal to a, so the walk would not advance.
      const double cycle = forward ? std::floor(a / period) : std::ceil(a / period) - 1.0;
      const double edge = forward ? (cycle + 1.0) * period : cycle * period;
      const double b = forward ? std::min<double>(to, edge) : std::max<double>(to, edge);
      // Odd cycles of a ping-pong run back. With length 1, time 1.2 is in cycle 1 at local 0.2,
      // which maps to clip time 0.8. The fabs makes cycle -1 count as odd too.
      const bool reversed = mode == WrapMode::PingPong && std::fmod(std::fabs(cycle), 2.0) == 1.0;
      auto map = [&](double t) {
        const double local = t - cycle * period;
        return static_cast<float>(reversed ? period - local : local);
      };
      // A new cycle starts a new instant, so its first time counts.
      collect(map(a), map(b), piece == 0 ? includeFrom : true);
      // Exact comparison works because min or max returns the value of `to` itself in the last
      // piece.
      if (b == to) break;
      a = b;
    }
  }
  if (due.empty()) return;
  // Delivery works on copies of the events and checks this reference after each receiver, because
  // a handler may edit the clip or destroy this component. Receivers on the GameObject run before
  // the event's own callback, and a std::exception from one is logged without stopping the rest.
  Ref<Animation> self(this);
  for (AnimationEvent& e : due) {
    if (!self || gameObject() == nullptr) return;
    e.animationState = &s;
    for (Component* c : gameObject()->GetAllComponents()) {
      if (auto* receiver = dynamic_cast<AnimationEventReceiver*>(c)) {
        try {
          receiver->OnAnimationEvent(e);
        } catch (const std::exception& ex) {
          Debug::LogException(ex, c);
        }
        if (!self) return;
      }
    }
    if (e.callback) {
      try {
        e.callback(e);
      } catch (const std::exception& ex) {
        Debug::LogException(ex, this);
      }
    }
  }
}

void Animation::Step(float dt) {
  Ref<Animation> self(this);
  // Index loop: an event may add or remove states.
  for (size_t i = 0; i < states_.size(); ++i) {
    AnimationState& s = *states_[i];
    if (!s.enabled_) continue;
    const float length = s.length();
    const WrapMode mode = EffectiveWrap(s);
    const float from = s.time_;
    float to = from + dt * s.speed_;
    const bool includeFrom = s.fire_start_events_;
    // Cleared before any handler runs, so a Play or Rewind made inside a handler can arm it again
    // for the next step.
    s.fire_start_events_ = false;
    const bool once = mode == WrapMode::Once || mode == WrapMode::Default;
    bool finished = false;
    if (once) {
      if (s.speed_ >= 0.0f && to >= length) {
        // The overshoot is cut off: from 0.95 with dt 0.1 on a 1-second clip ends at exactly 1, so
        // the final pose is sampled and an event at 1 still fires.
        to = length;
        finished = true;
      } else if (s.speed_ < 0.0f && to <= 0.0f) {
        to = 0.0f;
        finished = true;
      }
    }
    // Time and pose are updated before the events fire, so handlers see the object as it is at the
    // new time.
    s.time_ = to;
    SampleState(s);
    // Copied because an event may remove the state, after which `s` must not be used.
    std::string name = s.name_;
    FireEvents(s, from, to, includeFrom);
    if (!self) return;
    if (finished) {
      // The state may have been replaced by an event; find it again.
      if (AnimationState* again = Find(name); again != nullptr && again->time_ == to) {
        again->enabled_ = false;
        again->time_ = 0.0f;
      }
    }
  }
}

void Animation::Awake() {
  if (clip_ && Find(clip_->name()) == nullptr) AddClip(clip_, clip_->name());
}

// The search prevents a double entry, which would step the component twice per frame. Disabling
// keeps the states' times and flags, so a state still enabled continues where it was instead of
// restarting.
void Animation::OnEnable() {
  if (std::find(Animations().begin(), Animations().end(), this) == Animations().end())
    Animations().push_back(this);
  if (play_automatically_ && clip_) Play();
}

void Animation::OnDisable() { Unlist(Animations(), this); }

// ---------------------------------------------------------------- Animator

int Animator::StringToHash(std::string_view name) {
  uint32_t h = 2166136261u;
  for (unsigned char c : name) {
    h ^= c;
    h *= 16777619u;
  }
  return static_cast<int>(h);
}

int AnimatorControllerParameter::nameHash() const { return Animator::StringToHash(name); }

// Before a state is played the name is empty and nothing matches, not even an empty argument.
bool AnimatorStateInfo::IsName(std::string_view n) const { return !name.empty() && name == n; }

Animator::~Animator() { Unlist(Animators(), this); }

// Declaring a name again replaces its definition and resets its current value to the new default.
void Animator::AddParameter(const AnimatorControllerParameter& p) {
  const int id = p.nameHash();
  Value v{p.type, p.defaultFloat, p.defaultInt, p.defaultBool};
  auto it = std::find_if(declared_.begin(), declared_.end(),
                         [&](const AnimatorControllerParameter& d) { return d.name == p.name; });
  if (it != declared_.end())
    *it = p;
  else
    declared_.push_back(p);
  values_[id] = v;
}

void Animator::AddParameter(std::string name, AnimatorControllerParameterType type) {
  AnimatorControllerParameter p;
  p.name = std::move(name);
  p.type = type;
  AddParameter(p);
}

namespace {
// Gives warnings a readable name: the caller's if known, else the declared name with this hash,
// else text such as "Hash 42".
std::string ParameterName(const std::vector<AnimatorControllerParameter>& declared, int id, std::string_view name) {
  if (!name.empty()) return std::string(name);
  for (const auto& p : declared)
    if (p.nameHash() == id) return p.name;
  return "Hash " + std::to_string(id);
}
}  // namespace

// Shared by the getters and setters. An unknown id or a wrong type logs a warning and returns
// null; getters then return false or zero and setters do nothing.
const Animator::Value* Animator::Lookup(int id, std::string_view name, AnimatorControllerParameterType type,
                                        const char* what) const {
  auto it = values_.find(id);
  if (it == values_.end()) {
    Debug::LogWarning("Parameter '" + ParameterName(declared_, id, name) + "' does not exist.", this);
    return nullptr;
  }
  // Bool and Trigger both live in the value's `b` field, so either kind of access is accepted for
  // either type.
  const bool boolish = type == AnimatorControllerParameterType::Bool || type == AnimatorControllerParameterType::Trigger;
  const bool matches = it->second.type == type ||
                       (boolish && (it->second.type == AnimatorControllerParameterType::Bool ||
                                    it->second.type == AnimatorControllerParameterType::Trigger));
  if (!matches) {
    Debug::LogWarning(std::string("Parameter type '") + what + "' does not match for '" +
                          ParameterName(declared_, id, name) + "'.",
                      this);
    return nullptr;
  }
  return &it->second;
}

Animator::Value* Animator::Lookup(int id, std::string_view name, AnimatorControllerParameterType type,
                                  const char* what) {
  // Casting const away is allowed because this overload is called on a non-const Animator, whose
  // values are themselves non-const.
  return const_cast<Value*>(static_cast<const Animator*>(this)->Lookup(id, name, type, what));
}

namespace {
constexpr auto kBool = AnimatorControllerParameterType::Bool;
constexpr auto kInt = AnimatorControllerParameterType::Int;
constexpr auto kFloat = AnimatorControllerParameterType::Float;
constexpr auto kTrigger = AnimatorControllerParameterType::Trigger;
}  // namespace

bool Animator::GetBool(std::string_view name) const {
  const Value* v = Lookup(StringToHash(name), name, kBool, "Bool");
  return v && v->b;
}
bool Animator::GetBool(int id) const {
  const Value* v = Lookup(id, "", kBool, "Bool");
  return v && v->b;
}
void Animator::SetBool(std::string_view name, bool value) {
  if (Value* v = Lookup(StringToHash(name), name, kBool, "Bool")) v->b = value;
}
void Animator::SetBool(int id, bool value) {
  if (Value* v = Lookup(id, "", kBool, "Bool")) v->b = value;
}
int Animator::GetInteger(std::string_view name) const {
  const Value* v = Lookup(StringToHash(name), name, kInt, "Int");
  return v ? v->i : 0;
}
int Animator::GetInteger(int id) const {
  const Value* v = Lookup(id, "", kInt, "Int");
  return v ? v->i : 0;
}
void Animator::SetInteger(std::string_view name, int value) {
  if (Value* v = Lookup(StringToHash(name), name, kInt, "Int")) v->i = value;
}
void Animator::SetInteger(int id, int value) {
  if (Value* v = Lookup(id, "", kInt, "Int")) v->i = value;
}
float Animator::GetFloat(std::string_view name) const {
  const Value* v = Lookup(StringToHash(name), name, kFloat, "Float");
  return v ? v->f : 0.0f;
}
float Animator::GetFloat(int id) const {
  const Value* v = Lookup(id, "", kFloat, "Float");
  return v ? v->f : 0.0f;
}
void Animator::SetFloat(std::string_view name, float value) {
  if (Value* v = Lookup(StringToHash(name), name, kFloat, "Float")) v->f = value;
}
void Animator::SetFloat(int id, float value) {
  if (Value* v = Lookup(id, "", kFloat, "Float")) v->f = value;
}
// Step doesn't clear triggers, so the value stays true until code resets it.
void Animator::SetTrigger(std::string_view name) {
  if (Value* v = Lookup(StringToHash(name), name, kTrigger, "Trigger")) v->b = true;
}
void Animator::SetTrigger(int id) {
  if (Value* v = Lookup(id, "", kTrigger, "Trigger")) v->b = true;
}
void Animator::ResetTrigger(std::string_view name) {
  if (Value* v = Lookup(StringToHash(name), name, kTrigger, "Trigger")) v->b = false;
}
void Animator::ResetTrigger(int id) {
  if (Value* v = Lookup(id, "", kTrigger, "Trigger")) v->b = false;
}

// Adding a name again replaces its length and loop flag. A negative length becomes 0.
void Animator::AddState(std::string name, float length, bool loop) {
  states_[std::move(name)] = StateInfo{length < 0.0f ? 0.0f : length, loop};
}

// A finite normalizedTime jumps there: 0.25 of a 2-second state is 0.5 seconds. A non-finite one
// means "unspecified": the same state runs on, a different one starts at 0. An unregistered name
// is accepted with length 0.
void Animator::Play(std::string_view stateName, int /*layer*/, float normalizedTime) {
  const bool same = state_ == stateName;
  state_ = std::string(stateName);
  float length = 0.0f;
  if (auto it = states_.find(stateName); it != states_.end()) length = it->second.length;
  if (std::isfinite(normalizedTime))
    state_time_ = normalizedTime * length;
  else if (!same)
    state_time_ = 0.0f;
}

// Passes time 0, so even the state already playing restarts.
void Animator::CrossFade(std::string_view stateName, float /*normalizedTransitionDuration*/, int layer) {
  Play(stateName, layer, 0.0f);
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int /*layer*/) const {
  AnimatorStateInfo info;
  info.name = state_;
  info.shortNameHash = StringToHash(state_);
  info.speed = speed_;
  auto it = states_.find(state_);
  // An unregistered or zero-length state reports itself as complete, so code waiting for
  // normalizedTime to reach 1 doesn't wait forever.
  if (it == states_.end() || it->second.length <= 0.0f) {
    info.normalizedTime = 1.0f;
    return info;
  }
  info.length = it->second.length;
  info.normalizedTime = state_time_ / it->second.length;
  // At 5 seconds into a 2-second state, a looping one reports 2.5 and a non-looping one 1.
  if (!it->second.loop) info.normalizedTime = std::min(info.normalizedTime, 1.0f);
  return info;
}

// Restores declared defaults and keeps the registered states. With no current state, Step leaves
// the time alone until the next Play.
void Animator::Rebind() {
  values_.clear();
  for (const auto& p : declared_) values_[p.nameHash()] = Value{p.type, p.defaultFloat, p.defaultInt, p.defaultBool};
  state_.clear();
  state_time_ = 0.0f;
}

void Animator::Step(float unscaledDt, float scaledDt) {
  const float dt = update_mode_ == AnimatorUpdateMode::UnscaledTime ? unscaledDt : scaledDt;
  if (!state_.empty()) state_time_ += dt * speed_;
}

void Animator::OnEnable() {
  if (std::find(Animators().begin(), Animators().end(), this) == Animators().end()) Animators().push_back(this);
}

void Animator::OnDisable() {
  Unlist(Animators(), this);
  // Only the time is reset; the current state and the parameter values survive, so re-enabling
  // resumes that state from its start.
  if (!keep_state_on_disable_) {
    state_time_ = 0.0f;
  }
}

}  // namespace ostrel
