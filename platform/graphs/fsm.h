#pragma once
// The state-graph runtime: graphs (Fsm) of named states, each with ordered
// actions and transitions from event names to states, plus global
// transitions that lead to a state from any state.
//
// Execution:
// - Entering a state clears its actions' finished flags and calls OnEnter of
//   each in order. When the state is left during OnEnter, the remaining
//   actions are not entered.
// - Each frame every unfinished action gets OnUpdate (OnFixedUpdate and
//   OnLateUpdate when it asks for them). When all actions of the state have
//   finished, the graph takes the state's FINISHED transition (checked after
//   the entry pass and after each step, never inside Finish itself, so "finish
//   then send an event" ends in the event's transition).
// - An event is delivered at once, in the caller's stack: it is offered to the
//   active state's actions (an action may consume it), then the state's own
//   transition or else a global transition is taken: OnExit of every entered
//   action, then the target is entered. An event without a transition is
//   ignored. "FINISHED" sent as an event behaves like the FINISHED transition.
// - Every visit of a state has a token; Finish, events and callbacks that
//   belong to a visit that is over do nothing. Delayed events an action
//   scheduled are cancelled when its state is left.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/game_object.h"
#include "platform/engine/core/routine.h"
#include "platform/graphs/fsm_fields.h"
#include "platform/graphs/fsm_variables.h"

namespace ostrel::graphs {

class Fsm;
class FsmState;
class FsmComponent;

namespace detail {
// Shared between a graph and the handles to it; cleared when the graph dies.
struct FsmLife {
  Fsm* fsm = nullptr;
};
struct DelayedEventState {
  std::string eventName;
  double dueTime = 0.0;     // scaled game time
  uint64_t visit = 0;       // the visit it is tied to, 0 for none
  bool sent = false;
  bool cancelled = false;
};
}  // namespace detail

// Identifies one visit of one state. Safe to keep after the graph is gone.
class FsmVisitToken {
 public:
  FsmVisitToken() = default;
  // The graph still exists, runs, and is still in this visit.
  bool IsCurrent() const;
  Fsm* fsm() const;  // null once the graph is gone
  uint64_t visit() const { return visit_; }

 private:
  friend class Fsm;
  friend class FsmStateAction;
  std::weak_ptr<detail::FsmLife> life_;
  uint64_t visit_ = 0;
};

// Handle of an event scheduled for later.
class DelayedEvent {
 public:
  DelayedEvent() = default;
  bool valid() const { return static_cast<bool>(state_); }
  // The event has been delivered (whether or not it led anywhere).
  bool sent() const { return state_ && state_->sent; }
  bool cancelled() const { return state_ && state_->cancelled; }
  bool pending() const { return state_ && !state_->sent && !state_->cancelled; }
  void Cancel() {
    if (state_ && !state_->sent) state_->cancelled = true;
  }
  const std::string& eventName() const;
  static bool WasSent(const DelayedEvent& e) { return e.sent(); }

 private:
  friend class Fsm;
  friend class FsmStateAction;
  std::shared_ptr<detail::DelayedEventState> state_;
};

// Contacts an action can ask to receive.
enum ContactKind : uint32_t {
  kTriggerEnter = 1u << 0,
  kTriggerStay = 1u << 1,
  kTriggerExit = 1u << 2,
  kCollisionEnter = 1u << 3,
  kCollisionStay = 1u << 4,
  kCollisionExit = 1u << 5,
  kControllerColliderHit = 1u << 6,
};

// Base of every graph action. One object per action entry, created once; its
// fields keep their values between visits.
class FsmStateAction {
 public:
  FsmStateAction() = default;
  virtual ~FsmStateAction() = default;
  FsmStateAction(const FsmStateAction&) = delete;
  FsmStateAction& operator=(const FsmStateAction&) = delete;

  // Authoring defaults (applied after the constructor's when data is loaded).
  virtual void Reset() {}
  // Once, when the graph initialises (fields are bound by then).
  virtual void Init() {}
  virtual void OnEnter() {}
  virtual void OnUpdate() {}
  virtual void OnFixedUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnExit() {}
  // An event reaching the graph while this action's state is active. True
  // consumes it: no transition is taken.
  virtual bool Event(const FsmEvent& /*event*/) { return false; }
  virtual void DoTriggerEnter(GameObject* /*other*/) {}
  virtual void DoTriggerStay(GameObject* /*other*/) {}
  virtual void DoTriggerExit(GameObject* /*other*/) {}
  virtual void DoCollisionEnter(GameObject* /*other*/) {}
  virtual void DoCollisionStay(GameObject* /*other*/) {}
  virtual void DoCollisionExit(GameObject* /*other*/) {}
  virtual void DoControllerColliderHit(GameObject* /*other*/) {}
  // The authoring check: an error text, empty when the action is well formed.
  virtual std::string ErrorCheck() { return {}; }
  // Events the action sends by a fixed name (event fields are found from the
  // data); the validator checks that the state has transitions for them.
  virtual std::vector<std::string> FixedEventNames() const { return {}; }

  // Marks the action finished for the current visit; nothing when the
  // action's state is not active.
  void Finish();
  // Finishes only while `token`'s visit is current.
  void Finish(const FsmVisitToken& token);
  bool Finished() const { return finished_; }

  // The current visit of this action's state (invalid when not active).
  FsmVisitToken VisitToken() const;
  bool IsCurrentVisit(const FsmVisitToken& token) const;
  // The visit began when the graph started (or restarted) in this state.
  bool EnteredAsStartState() const;
  // The action's state is the active one.
  bool IsActive() const;

  // Sends an event to the action's own graph. Ignored once the visit is over.
  void SendEvent(const FsmEvent& event);
  void SendEvent(const std::string& eventName) { SendEvent(FsmEvent(eventName)); }
  void SendEvent(const char* eventName) { SendEvent(FsmEvent(eventName)); }
  // Schedules an event on the own graph; cancelled when this state is left.
  DelayedEvent SendEventDelayed(const FsmEvent& event, float seconds);
  void SendEventToTarget(const FsmEventTarget& target, std::string_view eventName);

  // A routine owned by the graph: stops when the graph stops or goes away.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(const Coroutine& coroutine);
  // A routine on the owner object: runs to its end.
  Coroutine StartCoroutineOnOwner(Routine routine);

  Fsm* fsm() const { return fsm_; }
  FsmState* state() const { return state_; }
  FsmComponent* component() const;
  GameObject* owner() const;
  GameObject* GetOwnerDefaultTarget(const FsmOwnerDefault& target) const;
  // The action's type name ("MOSK.Common.Actions.WaitForFSM").
  std::string name() const;
  // Position in its state, -1 when not in one.
  int index() const;

  bool handlesFixedUpdate() const { return handles_fixed_update_; }
  bool handlesLateUpdate() const { return handles_late_update_; }
  uint32_t handledContacts() const { return handled_contacts_; }

 protected:
  void SetHandlesFixedUpdate(bool on) { handles_fixed_update_ = on; }
  void SetHandlesLateUpdate(bool on) { handles_late_update_ = on; }
  void SetHandledContacts(uint32_t kinds) { handled_contacts_ = kinds; }

 private:
  friend class Fsm;
  friend class FsmState;
  Fsm* fsm_ = nullptr;
  FsmState* state_ = nullptr;
  uint64_t visit_ = 0;  // the visit in which it was last entered
  bool finished_ = false;
  bool entered_ = false;
  bool initialized_ = false;
  bool handles_fixed_update_ = false;
  bool handles_late_update_ = false;
  uint32_t handled_contacts_ = 0;
};

struct FsmTransition {
  std::string eventName;
  std::string toState;
};

struct FsmEventDeclaration {
  std::string name;
  bool isGlobal = false;
};

class FsmState {
 public:
  explicit FsmState(std::string name) : name_(std::move(name)) {}
  FsmState(const FsmState&) = delete;
  FsmState& operator=(const FsmState&) = delete;

  const std::string& name() const { return name_; }
  const std::string& description() const { return description_; }
  void SetDescription(std::string text) { description_ = std::move(text); }
  Fsm* fsm() const { return fsm_; }

  const std::vector<std::unique_ptr<FsmStateAction>>& actions() const { return actions_; }
  FsmStateAction* AddAction(std::unique_ptr<FsmStateAction> action);
  template <class T, class... Args>
  T* AddAction(Args&&... args) {
    return static_cast<T*>(AddAction(std::make_unique<T>(std::forward<Args>(args)...)));
  }

  const std::vector<FsmTransition>& transitions() const { return transitions_; }
  FsmState& AddTransition(std::string eventName, std::string toState);
  const FsmTransition* FindTransition(std::string_view eventName) const;

  bool IsActive() const;
  // The current (or last) visit began at graph start.
  bool EnteredAsStartState() const { return entered_as_start_; }

 private:
  friend class Fsm;
  friend class FsmStateAction;
  std::string name_;
  std::string description_;
  Fsm* fsm_ = nullptr;
  std::vector<std::unique_ptr<FsmStateAction>> actions_;
  std::vector<FsmTransition> transitions_;
  bool entered_as_start_ = false;
};

class Fsm {
 public:
  // Transitions nested deeper than this in one call (a loop of states that
  // finish at once) stop the graph with an error.
  static constexpr int kMaxTransitionDepth = 100;
  static constexpr std::string_view kDefaultName = "FSM";

  Fsm();
  explicit Fsm(std::string name);
  ~Fsm();
  Fsm(const Fsm&) = delete;
  Fsm& operator=(const Fsm&) = delete;

  // --- Authored shape --------------------------------------------------------
  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& description() const { return description_; }
  void SetDescription(std::string text) { description_ = std::move(text); }
  const std::string& watermark() const { return watermark_; }
  void SetWatermark(std::string text) { watermark_ = std::move(text); }
  bool showStateLabel() const { return show_state_label_; }
  void SetShowStateLabel(bool on) { show_state_label_ = on; }
  bool enableDebugFlow() const { return enable_debug_flow_; }
  void SetEnableDebugFlow(bool on) { enable_debug_flow_ = on; }
  // Restart from the start state when the component is enabled again (on by default).
  bool restartOnEnable() const { return restart_on_enable_; }
  void SetRestartOnEnable(bool on) { restart_on_enable_ = on; }

  FsmState* AddState(std::string name);
  FsmState* FindState(std::string_view name) const;
  const std::vector<std::unique_ptr<FsmState>>& states() const { return states_; }

  // The state the next start enters. Settable at run time; false (unchanged)
  // for a name that is not a state of the graph.
  const std::string& startState() const { return start_state_; }
  bool SetStartState(std::string_view name);

  void DeclareEvent(std::string name, bool isGlobal = false);
  const std::vector<FsmEventDeclaration>& events() const { return events_; }
  const FsmEventDeclaration* FindEvent(std::string_view name) const;
  const std::vector<std::string>& exposedEvents() const { return exposed_events_; }
  void SetExposedEvents(std::vector<std::string> names) { exposed_events_ = std::move(names); }

  void AddGlobalTransition(std::string eventName, std::string toState);
  const std::vector<FsmTransition>& globalTransitions() const { return global_transitions_; }
  const FsmTransition* FindGlobalTransition(std::string_view eventName) const;

  FsmVariables& variables() { return variables_; }
  const FsmVariables& variables() const { return variables_; }

  // The graph declares the event and some global transition is on it (the
  // game sends an event to a graph only then).
  bool UsesEvent(std::string_view eventName) const;

  // --- Binding ---------------------------------------------------------------
  // The component that runs the graph (the parent's for a sub-graph).
  FsmComponent* component() const { return component_; }
  void SetComponent(FsmComponent* component) { component_ = component; }
  GameObject* owner() const;
  Fsm* parent() const { return parent_; }
  void SetParent(Fsm* parent) { parent_ = parent; }
  bool isSubFsm() const { return parent_ != nullptr; }

  // --- Lifecycle ---------------------------------------------------------------
  // Binds actions to their states, resolves their variable fields and calls
  // their Init. Once; Start does it when needed.
  void Init();
  bool initialized() const { return initialized_; }
  // Enters the start state (nothing when already running).
  void Start();
  // Leaves the active state (OnExit), cancels delayed events and stops the
  // graph's routines. The graph is stopped, not finished.
  void Stop();
  void Restart();
  // Stops and marks the graph finished.
  void Finish();
  bool started() const { return started_; }
  bool Finished() const { return finished_; }
  // A started graph that has not finished.
  bool IsRunning() const { return started_ && !finished_; }

  FsmState* activeState() const { return active_; }
  // Empty when no state is active.
  const std::string& ActiveStateName() const;

  // --- Frame steps (called by the component, or by the parent for sub-graphs)
  void Update();
  void FixedUpdate();
  void LateUpdate();

  // --- Events -------------------------------------------------------------------
  // Delivers an event now. True when it led to a transition.
  bool Event(std::string_view eventName);
  bool Event(const std::string& eventName) { return Event(std::string_view(eventName)); }
  bool Event(const char* eventName) { return Event(std::string_view(eventName)); }
  bool Event(const FsmEvent& event) { return Event(std::string_view(event.name())); }
  bool SendEvent(std::string_view eventName) { return Event(eventName); }
  // Delivers the event `seconds` of game time from now (at a later Update).
  DelayedEvent SendEventDelayed(std::string_view eventName, float seconds);
  void SendEventToTarget(const FsmEventTarget& target, std::string_view eventName);
  // Every running graph of the loaded scenes.
  static void BroadcastEvent(std::string_view eventName, const Fsm* exclude = nullptr);
  // Contacts on the owner: actions that handle them, then the system event.
  void DeliverContact(ContactKind kind, GameObject* other);
  // The kinds of contact some action of the graph handles.
  uint32_t handledContacts() const;

  // --- Routines --------------------------------------------------------------------
  // Through the graph: stopped by Stop and when the graph goes away.
  Coroutine StartCoroutine(Routine routine);
  void StopCoroutine(const Coroutine& coroutine);
  // On the owner object: runs to its end.
  Coroutine StartCoroutineOnOwner(Routine routine);

  // --- Copies ----------------------------------------------------------------------
  // Makes this graph a deep copy of `source`: shape, events, transitions,
  // variables (new objects with the same values) and actions (new objects
  // read from the source's field data). The copy is bound to this graph
  // only; nothing of it refers to the source. Stops this graph first.
  void CopyFrom(const Fsm& source);
  std::unique_ptr<Fsm> Clone() const;

  // Identity of the current visit (0 when no state is active).
  uint64_t currentVisit() const { return current_visit_; }
  FsmVisitToken CurrentVisitToken() const;
  const std::shared_ptr<detail::FsmLife>& life() const { return life_; }

  // A text that names the graph in messages: "<object path>: <graph name>".
  std::string Describe() const;

 private:
  friend class FsmStateAction;
  friend class FsmState;

  void BindAction(FsmState* state, FsmStateAction* action);
  void InitAction(FsmStateAction* action);
  void EnterState(FsmState* state, bool asStart);
  void ExitState(FsmState* state);
  void ChangeState(FsmState* target);
  void CheckFinished(uint64_t visit);
  void ProcessDelayedEvents();
  void CancelDelayedEvents(uint64_t visit);
  bool TakeTransition(std::string_view eventName);
  template <class F>
  void CallAction(FsmStateAction* action, const char* hook, F&& fn);
  void StopRoutines();

  std::string name_;
  std::string description_;
  std::string watermark_;
  bool show_state_label_ = true;
  bool enable_debug_flow_ = false;
  bool restart_on_enable_ = true;
  std::vector<std::unique_ptr<FsmState>> states_;
  std::string start_state_;
  std::vector<FsmEventDeclaration> events_;
  std::vector<std::string> exposed_events_;
  std::vector<FsmTransition> global_transitions_;
  FsmVariables variables_;

  FsmComponent* component_ = nullptr;
  Fsm* parent_ = nullptr;

  bool initialized_ = false;
  bool started_ = false;
  bool finished_ = false;
  bool exiting_ = false;
  FsmState* active_ = nullptr;
  uint64_t current_visit_ = 0;
  uint64_t visit_counter_ = 0;
  uint64_t finished_fired_visit_ = 0;
  int depth_ = 0;
  std::vector<std::shared_ptr<detail::DelayedEventState>> delayed_;
  std::vector<Coroutine> routines_;
  std::shared_ptr<detail::FsmLife> life_;
};

}  // namespace ostrel::graphs
