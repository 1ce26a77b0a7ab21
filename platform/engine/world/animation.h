#pragma once
// Animation components.
//
// Animation plays named clip states (the engine's legacy animation): each
// state has a time, a speed, a wrap mode and a weight; playing advances the
// time by the scaled frame time times the speed, samples the clip's curves
// onto the object and fires the clip's events that were passed. States are
// stepped once per frame after Update and before LateUpdate.
//
// Animator holds named parameters (bool, int, float, trigger) and the name
// of the state it was told to play; there is no state graph behind it.

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/animation_curve.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/object.h"

namespace ostrel {

class GameObject;
class Animation;
class AnimationState;

// An event at a time of a clip. When the playing time passes it, every
// component of the animated object that implements AnimationEventReceiver
// gets it, and then the callback when one is set.
struct AnimationEvent {
  float time = 0.0f;
  std::string functionName;
  std::string stringParameter;
  float floatParameter = 0.0f;
  int intParameter = 0;
  std::function<void(const AnimationEvent&)> callback;

  // Set while the event is delivered.
  AnimationState* animationState = nullptr;
};

class AnimationEventReceiver {
 public:
  virtual ~AnimationEventReceiver() = default;
  virtual void OnAnimationEvent(const AnimationEvent& event) = 0;
};

class AnimationClip : public Object {
 public:
  explicit AnimationClip(std::string name = "", float length = 0.0f);

  // Seconds. Grows to cover curves and events added later.
  float length() const { return length_; }
  void SetLength(float length) { length_ = length < 0.0f ? 0.0f : length; }
  float frameRate() const { return frame_rate_; }
  void SetFrameRate(float fps) { frame_rate_ = fps > 0.0f ? fps : frame_rate_; }
  WrapMode wrapMode() const { return wrap_mode_; }
  void SetWrapMode(WrapMode mode) { wrap_mode_ = mode; }
  bool legacy() const { return true; }

  // A curve driving a property of the object at relativePath ("" is the
  // animated object itself, "Child/Grandchild" a descendant). Built-in
  // properties: "localPosition.x|y|z", "localScale.x|y|z",
  // "localEulerAngles.x|y|z" (also with the "m_Local..." spellings) and
  // "active" (> 0.5 is active). Other names need a setter.
  void SetCurve(std::string relativePath, std::string property, AnimationCurve curve);
  void SetCurve(std::string relativePath, std::string property, AnimationCurve curve,
                std::function<void(GameObject&, float)> setter);
  void ClearCurves() { curves_.clear(); }
  size_t curveCount() const { return curves_.size(); }

  void AddEvent(AnimationEvent event);
  const std::vector<AnimationEvent>& events() const { return events_; }

  // Applies every curve at the time to the object and its descendants.
  void SampleAnimation(GameObject& root, float time) const;

 private:
  struct Binding {
    std::string path;
    std::string property;
    AnimationCurve curve;
    std::function<void(GameObject&, float)> setter;
  };
  float length_ = 0.0f;
  float frame_rate_ = 60.0f;
  WrapMode wrap_mode_ = WrapMode::Default;
  std::vector<Binding> curves_;
  std::vector<AnimationEvent> events_;
};

enum class PlayMode { StopSameLayer = 0, StopAll = 4 };
enum class AnimationBlendMode { Blend = 0, Additive = 1 };

class AnimationState {
 public:
  const std::string& name() const { return name_; }
  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  float length() const { return clip_ ? clip_->length() : 0.0f; }

  // Seconds; for looping modes it keeps growing past the length.
  float time() const { return time_; }
  void SetTime(float t);
  // time / length (0 for an empty clip); setting it sets the time.
  float normalizedTime() const;
  void SetNormalizedTime(float t);
  // Negative plays backwards.
  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }
  float normalizedSpeed() const;
  void SetNormalizedSpeed(float s);
  float weight() const { return weight_; }
  void SetWeight(float w) { weight_ = w; }
  // Playing state; Animation::Play enables, stopping disables.
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  // Default takes the clip's mode, then the component's.
  WrapMode wrapMode() const { return wrap_mode_; }
  void SetWrapMode(WrapMode mode) { wrap_mode_ = mode; }
  int layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  AnimationBlendMode blendMode() const { return blend_mode_; }
  void SetBlendMode(AnimationBlendMode mode) { blend_mode_ = mode; }

 private:
  friend class Animation;
  std::string name_;
  std::shared_ptr<AnimationClip> clip_;
  float time_ = 0.0f;
  float speed_ = 1.0f;
  float weight_ = 1.0f;
  bool enabled_ = false;
  WrapMode wrap_mode_ = WrapMode::Default;
  int layer_ = 0;
  AnimationBlendMode blend_mode_ = AnimationBlendMode::Blend;
  bool fire_start_events_ = false;  // events at the start time fire on the first step
};

class Animation : public Behaviour {
 public:
  Animation() = default;
  ~Animation() override;

  // The default clip (played by Play() and on enable when playAutomatically).
  const std::shared_ptr<AnimationClip>& clip() const { return clip_; }
  void SetClip(std::shared_ptr<AnimationClip> clip);
  bool playAutomatically() const { return play_automatically_; }
  void SetPlayAutomatically(bool value) { play_automatically_ = value; }
  WrapMode wrapMode() const { return wrap_mode_; }
  void SetWrapMode(WrapMode mode);
  // Steps also while the object is off screen (kept for data; always steps).
  bool animatePhysics() const { return animate_physics_; }
  void SetAnimatePhysics(bool value) { animate_physics_ = value; }

  // A state named name for the clip (the clip's name when name is empty).
  // Adding a name again replaces its clip.
  void AddClip(std::shared_ptr<AnimationClip> clip, std::string name = "");
  void RemoveClip(std::string_view name);
  int GetClipCount() const { return static_cast<int>(states_.size()); }
  // Null for an unknown name.
  AnimationState* GetState(std::string_view name);
  AnimationState* operator[](std::string_view name) { return GetState(name); }
  // States in the order they were added.
  std::vector<AnimationState*> states();

  // Plays the default clip / the named state from its current time (from
  // the start when it was not playing, or from the end for a negative
  // speed). Other states of the same layer (or all for StopAll) stop. False
  // when there is no such state (logged).
  bool Play(PlayMode mode = PlayMode::StopSameLayer);
  bool Play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
  // Without blending these play at once.
  bool CrossFade(std::string_view name, float fadeLength = 0.3f, PlayMode mode = PlayMode::StopSameLayer);
  bool Blend(std::string_view name, float targetWeight = 1.0f, float fadeLength = 0.3f);
  // Stopping rewinds the state to the start.
  void Stop();
  void Stop(std::string_view name);
  void Rewind();
  void Rewind(std::string_view name);
  bool isPlaying() const;
  bool IsPlaying(std::string_view name) const;
  // Applies the curves of every enabled state at its current time.
  void Sample();

  // Advances every playing state by dt seconds (the frame step does this).
  void Step(float dt);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  AnimationState* Find(std::string_view name) const;
  WrapMode EffectiveWrap(const AnimationState& s) const;
  void FireEvents(AnimationState& s, float from, float to, bool includeFrom);
  void SampleState(AnimationState& s);

  std::shared_ptr<AnimationClip> clip_;
  bool play_automatically_ = true;
  WrapMode wrap_mode_ = WrapMode::Default;
  bool animate_physics_ = false;
  std::vector<std::unique_ptr<AnimationState>> states_;
};

enum class AnimatorControllerParameterType { Float = 1, Int = 3, Bool = 4, Trigger = 9 };
enum class AnimatorUpdateMode { Normal = 0, AnimatePhysics = 1, UnscaledTime = 2 };

struct AnimatorControllerParameter {
  std::string name;
  AnimatorControllerParameterType type = AnimatorControllerParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
  int nameHash() const;
};

struct AnimatorStateInfo {
  int shortNameHash = 0;
  float normalizedTime = 0.0f;
  float length = 0.0f;
  float speed = 1.0f;
  bool IsName(std::string_view name) const;
  std::string name;
};

class Animator : public Behaviour {
 public:
  // A fixed 32-bit hash of the name (FNV-1a), the same in every run.
  static int StringToHash(std::string_view name);

  // Parameters come from the authored controller; AddParameter declares one.
  // Reading or writing an undeclared name logs a warning ("Parameter 'X'
  // does not exist.") and does nothing.
  void AddParameter(const AnimatorControllerParameter& parameter);
  void AddParameter(std::string name, AnimatorControllerParameterType type);
  const std::vector<AnimatorControllerParameter>& parameters() const { return declared_; }
  int parameterCount() const { return static_cast<int>(declared_.size()); }

  bool GetBool(std::string_view name) const;
  bool GetBool(int id) const;
  void SetBool(std::string_view name, bool value);
  void SetBool(int id, bool value);
  int GetInteger(std::string_view name) const;
  int GetInteger(int id) const;
  void SetInteger(std::string_view name, int value);
  void SetInteger(int id, int value);
  float GetFloat(std::string_view name) const;
  float GetFloat(int id) const;
  void SetFloat(std::string_view name, float value);
  void SetFloat(int id, float value);
  void SetTrigger(std::string_view name);
  void SetTrigger(int id);
  void ResetTrigger(std::string_view name);
  void ResetTrigger(int id);
  // A trigger reads as a bool.
  bool IsParameterControlledByCurve(std::string_view) const { return false; }

  // Declares a state's clip length (seconds) and whether it loops, for the
  // times that GetCurrentAnimatorStateInfo reports. A state without a
  // declared length reads as finished (normalized time 1).
  void AddState(std::string name, float length, bool loop = false);

  // Records the state to show; normalizedTime -inf starts it from the
  // beginning unless it is the current state already.
  void Play(std::string_view stateName, int layer = -1, float normalizedTime = -INFINITY);
  void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1);
  AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;

  float speed() const { return speed_; }
  void SetSpeed(float s) { speed_ = s; }
  AnimatorUpdateMode updateMode() const { return update_mode_; }
  void SetUpdateMode(AnimatorUpdateMode m) { update_mode_ = m; }
  bool keepAnimatorStateOnDisable() const { return keep_state_on_disable_; }
  void SetKeepAnimatorStateOnDisable(bool v) { keep_state_on_disable_ = v; }
  // Parameters back to their defaults and the state cleared.
  void Rebind();

  // Advances the state's time (the frame step does this).
  void Step(float unscaledDt, float scaledDt);

  void OnEnable() override;
  void OnDisable() override;
  ~Animator() override;

 private:
  struct Value {
    AnimatorControllerParameterType type;
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };
  // name is only for the warning ("" when called by id).
  Value* Lookup(int id, std::string_view name, AnimatorControllerParameterType type, const char* what);
  const Value* Lookup(int id, std::string_view name, AnimatorControllerParameterType type,
                      const char* what) const;

  std::vector<AnimatorControllerParameter> declared_;
  std::map<int, Value> values_;
  struct StateInfo {
    float length = 0.0f;
    bool loop = false;
  };
  std::map<std::string, StateInfo, std::less<>> states_;
  std::string state_;
  float state_time_ = 0.0f;  // seconds since the state was entered
  float speed_ = 1.0f;
  AnimatorUpdateMode update_mode_ = AnimatorUpdateMode::Normal;
  bool keep_state_on_disable_ = false;
};

}  // namespace ostrel
