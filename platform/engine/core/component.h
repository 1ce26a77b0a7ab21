#pragma once
// Components: the behaviour attached to scene objects, with the engine's
// lifecycle callbacks. See engine.h for the frame order.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/core/object.h"

namespace ostrel {

class GameObject;
class Transform;
class Coroutine;
class Routine;

class Component : public Object {
 public:
  Component() = default;
  ~Component() override = default;

  GameObject* gameObject() const { return game_object_; }
  Transform* transform() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view tag) const;

  template <typename T> T* GetComponent() const;
  template <typename T> std::vector<T*> GetComponents() const;
  template <typename T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <typename T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <typename T> T* GetComponentInParent(bool includeInactive = false) const;
  template <typename T> std::vector<T*> GetComponentsInParent(bool includeInactive = false) const;

  // Whether lifecycle callbacks reach this component (a Behaviour that is
  // disabled gets none but Awake and OnDestroy).
  virtual bool IsEnabledForCallbacks() const { return true; }

  // True once the object is active in the hierarchy and the component enabled.
  bool isActiveAndEnabled() const;

  // Lifecycle. Every component gets them; most override a few.
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationFocus(bool /*hasFocus*/) {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

  // Named messages: a component answers a message name with a handler; an
  // object's SendMessage reaches every component that answers it.
  using MessageHandler = std::function<void(const std::any& argument)>;
  void AddMessageHandler(std::string name, MessageHandler handler);
  void RemoveMessageHandler(const std::string& name);
  // True when this component answered (ran a handler for) the message.
  bool ReceiveMessage(const std::string& name, const std::any& argument);

  // The engine's bookkeeping (read by tests and tools).
  bool awoken() const { return awoken_; }
  bool started() const { return started_; }

 private:
  friend class GameObject;
  friend class Engine;
  friend class Behaviour;
  friend class DeferredAwakeScope;
  GameObject* game_object_ = nullptr;
  bool awoken_ = false;
  bool started_ = false;
  bool enable_called_ = false;  // OnEnable ran without a matching OnDisable
  bool start_queued_ = false;   // waits in the engine's list of components due for Start
  bool destroy_pending_ = false;
  bool destroy_called_ = false;  // OnDestroy ran (or is running)
  bool destroyed_ = false;
  size_t live_index_ = static_cast<size_t>(-1);
  std::unique_ptr<std::map<std::string, MessageHandler, std::less<>>> message_handlers_;
};

// A component that can be enabled and disabled and that hosts routines.
class Behaviour : public Component {
 public:
  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  bool IsEnabledForCallbacks() const override { return enabled_; }

  // Runs `routine` at once up to its first suspension; later resumes follow
  // the frame order. The routine ends when this component is destroyed or
  // its object deactivated (not when the component is only disabled).
  // Starting on an inactive or destroyed object logs an error and gives an
  // empty handle.
  Coroutine StartCoroutine(Routine routine);
  // Ends the routine (only one started on this component). A routine that
  // stops itself runs on to its next suspension and is never resumed.
  void StopCoroutine(const Coroutine& coroutine);
  void StopAllCoroutines();

 private:
  friend class Engine;
  bool enabled_ = true;
  size_t running_routines_ = 0;  // routines started here that have not ended
};

using MonoBehaviour = Behaviour;

}  // namespace ostrel
