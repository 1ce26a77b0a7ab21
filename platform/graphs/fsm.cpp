/*
 * Runs graphs of named states: a start, an event or a finished state leads to EnterState, which
 * gives the entry a fresh visit number and calls the actions' hooks in order. Hooks can call
 * straight back into the graph, so the loops keep the visit number they began with and stop as
 * soon as the current one differs. Event offers an event to the entered actions and then passes it
 * to TakeTransition, which leaves the old state before it enters the new one. Init must link and
 * bind the actions before the first entry, and Start sees to that. Tokens and delayed-event
 * handles share small state blocks with the graph, so they can outlive it.
 */
#include "platform/graphs/fsm.h"

#include <algorithm>
#include <exception>

#include "platform/engine/core/debug.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/time.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_component.h"

namespace ostrel::graphs {

namespace {

// Gives accessors that return a const reference something lasting to refer to when there is no
// name.
const std::string kEmptyName;

// Without a running engine the clock stands at 0, so an event delayed by 0.5 s stays pending while
// one with no delay is due at the next Update.
double Now() { return Engine::TryCurrent() != nullptr ? Time::timeAsDouble() : 0.0; }

// Binds the variable references of one action to the graph's local variables
// or to the global store.
class BindingScope : public FieldScope {
 public:
  BindingScope(Fsm& fsm, FsmState* state, FsmStateAction* action) : fsm_(fsm), state_(state), action_(action) {}

  void OnVariableField(FsmFieldBase& field, const std::string& path) override {
    // Literal fields need no variable, and a bound field keeps the variable it has.
    if (!field.UsesVariable() || field.IsBound()) return;
    FsmVariables& store = field.IsGlobal() ? FsmVariables::GlobalVariables() : fsm_.variables();
    std::shared_ptr<NamedVariable> variable = store.FindShared(field.variableName());
    if (!variable) {
      // Globals may be created by the game after the graph initialised: they bind on first use.
      if (!field.IsGlobal()) Report(path, "no variable \"" + field.variableName() + "\"");
      return;
    }
    // A bind that fails is only reported: the field stays unbound and the action is still
    // initialised.
    if (!field.Bind(variable)) {
      Report(path, std::string(field.IsGlobal() ? "global " : "") + "variable \"" + field.variableName() +
                       "\" has type " + std::string(VariableTypeName(variable->type())) + ", the field needs " +
                       std::string(VariableTypeName(field.variableType())));
    }
  }

 private:
  void Report(const std::string& path, const std::string& message) {
    Debug::LogError(fsm_.Describe() + ": state \"" + (state_ != nullptr ? state_->name() : std::string()) +
                        "\": " + action_->name() + "." + path + ": " + message,
                    fsm_.owner());
  }

  Fsm& fsm_;
  FsmState* state_;
  FsmStateAction* action_;
};

// These are the event names a transition must use to react to a contact. DeliverContact sends them
// and handledContacts compares against them, so both must read this one table. A value outside the
// enum gives an empty name, which Event rejects.
std::string_view ContactEventName(ContactKind kind) {
  switch (kind) {
    case kTriggerEnter: return "TRIGGER ENTER";
    case kTriggerStay: return "TRIGGER STAY";
    case kTriggerExit: return "TRIGGER EXIT";
    case kCollisionEnter: return "COLLISION ENTER";
    case kCollisionStay: return "COLLISION STAY";
    case kCollisionExit: return "COLLISION EXIT";
    case kControllerColliderHit: return "CONTROLLER COLLIDER HIT";
  }
  return {};
}

}  // namespace

// ---------------------------------------------------------------- tokens and handles

bool FsmVisitToken::IsCurrent() const {
  // The token holds the block weakly, and the graph's destructor also clears the pointer in it, so
  // both are tested. Comparing numbers is enough because the visit counter only rises: a state
  // left and entered again has another number.
  auto life = life_.lock();
  if (!life || life->fsm == nullptr || visit_ == 0) return false;
  const Fsm* fsm = life->fsm;
  return fsm->started() && fsm->currentVisit() == visit_;
}

Fsm* FsmVisitToken::fsm() const {
  auto life = life_.lock();
  return life ? life->fsm : nullptr;
}

const std::string& DelayedEvent::eventName() const { return state_ ? state_->eventName : kEmptyName; }

// ---------------------------------------------------------------- actions

void FsmStateAction::Finish() {
  // Only sets a flag, which CheckFinished reads after the current pass. If the state was left and
  // entered again in the meantime, a late callback calling this would finish the new visit; the
  // overload with a token prevents that.
  if (IsActive()) finished_ = true;
}

void FsmStateAction::Finish(const FsmVisitToken& token) {
  if (IsCurrentVisit(token)) finished_ = true;
}

FsmVisitToken FsmStateAction::VisitToken() const {
  FsmVisitToken token;
  if (fsm_ == nullptr) return token;
  token.life_ = fsm_->life_;
  // Visit 0 makes a token that is never current, though its fsm() still finds the graph.
  token.visit_ = IsActive() ? fsm_->current_visit_ : 0;
  return token;
}

bool FsmStateAction::IsCurrentVisit(const FsmVisitToken& token) const {
  // Visit numbers are counted per graph, so visit 3 of another graph must not pass for visit 3 of
  // this one.
  return token.visit_ != 0 && token.fsm() == fsm_ && IsActive() && fsm_->current_visit_ == token.visit_;
}

bool FsmStateAction::EnteredAsStartState() const { return state_ != nullptr && state_->entered_as_start_; }

bool FsmStateAction::IsActive() const {
  // The state is still active while its OnExit hooks run, so this holds there too. An action added
  // to a state that is already active has visit 0 and does not count as active until the next
  // entry.
  return fsm_ != nullptr && state_ != nullptr && fsm_->started_ && fsm_->active_ == state_ &&
         visit_ == fsm_->current_visit_;
}

void FsmStateAction::SendEvent(const FsmEvent& event) {
  if (event.IsNone() || !IsActive()) return;
  fsm_->Event(event.name());
}

DelayedEvent FsmStateAction::SendEventDelayed(const FsmEvent& event, float seconds) {
  // The returned empty handle reports neither pending, sent nor cancelled.
  if (event.IsNone() || !IsActive()) return {};
  DelayedEvent handle = fsm_->SendEventDelayed(event.name(), seconds);
  // The graph's own SendEventDelayed leaves the visit at 0, which outlives state changes. Stamping
  // the visit here is what lets ExitState cancel the event.
  handle.state_->visit = fsm_->current_visit_;
  return handle;
}

void FsmStateAction::SendEventToTarget(const FsmEventTarget& target, std::string_view eventName) {
  if (!IsActive()) return;
  fsm_->SendEventToTarget(target, eventName);
}

Coroutine FsmStateAction::StartCoroutine(Routine routine) {
  // The routine is tied to the graph and not to the visit: leaving the state does not stop it. An
  // action that needs this keeps the handle and stops it in OnExit, or checks a visit token in the
  // routine.
  if (fsm_ == nullptr) return {};
  return fsm_->StartCoroutine(std::move(routine));
}

void FsmStateAction::StopCoroutine(const Coroutine& coroutine) {
  if (fsm_ != nullptr) fsm_->StopCoroutine(coroutine);
}

Coroutine FsmStateAction::StartCoroutineOnOwner(Routine routine) {
  if (fsm_ == nullptr) return {};
  return fsm_->StartCoroutineOnOwner(std::move(routine));
}

FsmComponent* FsmStateAction::component() const { return fsm_ != nullptr ? fsm_->component() : nullptr; }

GameObject* FsmStateAction::owner() const { return fsm_ != nullptr ? fsm_->owner() : nullptr; }

GameObject* FsmStateAction::GetOwnerDefaultTarget(const FsmOwnerDefault& target) const {
  if (target.ownerOption == FsmOwnerDefault::Option::UseOwner) return owner();
  return target.gameObject.Value().get();
}

std::string FsmStateAction::name() const {
  // An unregistered action falls back to its C++ type name, so messages can still name it.
  if (const ActionTypeInfo* info = FsmActionRegistry::FindFor(*this)) return info->name;
  return TypeNameOf(typeid(*this));
}

int FsmStateAction::index() const {
  if (state_ == nullptr) return -1;
  const auto& list = state_->actions();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

// ---------------------------------------------------------------- states

FsmStateAction* FsmState::AddAction(std::unique_ptr<FsmStateAction> action) {
  if (!action) return nullptr;
  FsmStateAction* raw = action.get();
  actions_.push_back(std::move(action));
  raw->state_ = this;
  raw->fsm_ = fsm_;
  // Init runs once per graph, so an action added afterwards has to be bound and initialised here.
  // Before that, Init picks it up with the others.
  if (fsm_ != nullptr && fsm_->initialized_) fsm_->InitAction(raw);
  return raw;
}

FsmState& FsmState::AddTransition(std::string eventName, std::string toState) {
  // A state holds at most one transition per event: adding DONE to A and then DONE to B leaves a
  // single entry that leads to B. The target name is not checked, so the target state may be added
  // later; TakeTransition looks it up when the event comes.
  for (FsmTransition& t : transitions_) {
    if (t.eventName == eventName) {
      t.toState = std::move(toState);
      return *this;
    }
  }
  transitions_.push_back({std::move(eventName), std::move(toState)});
  return *this;
}

const FsmTransition* FsmState::FindTransition(std::string_view eventName) const {
  for (const FsmTransition& t : transitions_)
    if (t.eventName == eventName) return &t;
  return nullptr;
}

bool FsmState::IsActive() const { return fsm_ != nullptr && fsm_->started() && fsm_->activeState() == this; }

// ---------------------------------------------------------------- graph: shape

Fsm::Fsm() : Fsm(std::string(kDefaultName)) {}

Fsm::Fsm(std::string name) : name_(std::move(name)), life_(std::make_shared<detail::FsmLife>()) { life_->fsm = this; }

Fsm::~Fsm() {
  // Cleared first, so that code running while the members are destroyed already finds no graph
  // through a token. OnExit is not called from here.
  life_->fsm = nullptr;
  // Handles kept elsewhere share these records and would otherwise report pending for good.
  for (auto& d : delayed_) d->cancelled = true;
}

FsmState* Fsm::AddState(std::string name) {
  if (name.empty()) {
    Debug::LogError(Describe() + ": a state needs a name");
    return nullptr;
  }
  // Transitions and the start state refer to states by name, so a name has to be unique in the
  // graph.
  if (FindState(name) != nullptr) {
    Debug::LogError(Describe() + ": there is a state \"" + name + "\" already");
    return nullptr;
  }
  states_.push_back(std::make_unique<FsmState>(std::move(name)));
  FsmState* state = states_.back().get();
  state->fsm_ = this;
  // The first state added is the start state until SetStartState picks another.
  if (start_state_.empty()) start_state_ = state->name_;
  return state;
}

FsmState* Fsm::FindState(std::string_view name) const {
  for (const auto& s : states_)
    if (s->name_ == name) return s.get();
  return nullptr;
}

bool Fsm::SetStartState(std::string_view name) {
  if (FindState(name) == nullptr) return false;
  start_state_ = std::string(name);
  return true;
}

void Fsm::DeclareEvent(std::string name, bool isGlobal) {
  for (FsmEventDeclaration& e : events_) {
    if (e.name == name) {
      // Declaring an event again can make it global but never local.
      e.isGlobal = e.isGlobal || isGlobal;
      return;
    }
  }
  events_.push_back({std::move(name), isGlobal});
}

const FsmEventDeclaration* Fsm::FindEvent(std::string_view name) const {
  for (const FsmEventDeclaration& e : events_)
    if (e.name == name) return &e;
  return nullptr;
}

void Fsm::AddGlobalTransition(std::string eventName, std::string toState) {
  // As in a state, a second transition on the same event redirects the first.
  for (FsmTransition& t : global_transitions_) {
    if (t.eventName == eventName) {
      t.toState = std::move(toState);
      return;
    }
  }
  global_transitions_.push_back({std::move(eventName), std::move(toState)});
}

const FsmTransition* Fsm::FindGlobalTransition(std::string_view eventName) const {
  for (const FsmTransition& t : global_transitions_)
    if (t.eventName == eventName) return &t;
  return nullptr;
}

bool Fsm::UsesEvent(std::string_view eventName) const {
  return FindEvent(eventName) != nullptr && FindGlobalTransition(eventName) != nullptr;
}

GameObject* Fsm::owner() const { return component_ != nullptr ? component_->gameObject() : nullptr; }

const std::string& Fsm::ActiveStateName() const { return active_ != nullptr ? active_->name_ : kEmptyName; }

std::string Fsm::Describe() const {
  std::string out;
  // For an object at "Room/Door", a parent graph "Main" and a sub-graph "Lock" the text is
  // "Room/Door: Main/Lock". Just the direct parent is named.
  if (GameObject* go = owner()) out = go->GetPath() + ": ";
  if (parent_ != nullptr) out += parent_->name() + "/";
  out += name_;
  return out;
}

FsmVisitToken Fsm::CurrentVisitToken() const {
  FsmVisitToken token;
  token.life_ = life_;
  token.visit_ = active_ != nullptr ? current_visit_ : 0;
  return token;
}

// ---------------------------------------------------------------- graph: lifecycle

template <class F>
void Fsm::CallAction(FsmStateAction* action, const char* hook, F&& fn) {
  // An exception must not get past this point: it would skip the hooks of the remaining actions
  // and leave exiting_ or depth_ set in the callers. The action keeps its state, so one that threw
  // in OnEnter still gets updates and OnExit.
  try {
    fn();
  } catch (const std::exception& e) {
    Debug::LogError(Describe() + ": " + action->name() + "." + hook + " failed: " + e.what(), owner());
  } catch (...) {
    Debug::LogError(Describe() + ": " + action->name() + "." + hook + " failed", owner());
  }
}

void Fsm::BindAction(FsmState* state, FsmStateAction* action) {
  action->state_ = state;
  action->fsm_ = this;
}

void Fsm::InitAction(FsmStateAction* action) {
  if (action->initialized_) return;
  // Set before the hooks run, so each action is initialised once even when both AddAction and the
  // loop in Init reach it.
  action->initialized_ = true;
  BindingScope scope(*this, action->state_, action);
  try {
    // Fields are bound before Init is called so that the hook can read them. A failure here is
    // logged and Init is called all the same.
    FsmActionRegistry::VisitFields(*action, &scope);
  } catch (const JsonError& e) {
    Debug::LogError(Describe() + ": " + action->name() + ": its fields could not be bound: " + e.what(), owner());
  }
  CallAction(action, "Init", [action] { action->Init(); });
}

void Fsm::Init() {
  if (initialized_) return;
  // Set before any hook runs, so that an action added from another action's Init is initialised at
  // once by AddAction.
  initialized_ = true;
  // An empty start name quietly falls back to the first state, while an unknown one is logged as
  // well.
  if ((start_state_.empty() || FindState(start_state_) == nullptr) && !states_.empty()) {
    if (!start_state_.empty()) {
      Debug::LogError(Describe() + ": no start state \"" + start_state_ + "\"; starting in \"" + states_[0]->name_ + "\"",
                      owner());
    }
    start_state_ = states_[0]->name_;
  }
  // All actions are linked before the first Init hook, so a hook can already reach the graph and
  // state of any other action.
  for (auto& state : states_) {
    state->fsm_ = this;
    for (size_t i = 0; i < state->actions_.size(); ++i) BindAction(state.get(), state->actions_[i].get());
  }
  for (auto& state : states_) {
    // Indexed because an Init hook may add actions to the list while it is walked, which would
    // invalidate iterators.
    for (size_t i = 0; i < state->actions_.size(); ++i) InitAction(state->actions_[i].get());
  }
}

void Fsm::Start() {
  if (started_) return;
  Init();
  FsmState* start = FindState(start_state_);
  if (start == nullptr) {
    if (!states_.empty()) Debug::LogError(Describe() + ": no start state to enter", owner());
    return;
  }
  // Must come before EnterState: IsActive and Event both test it, and an OnEnter hook may finish
  // its action or send an event.
  started_ = true;
  finished_ = false;
  EnterState(start, true);
}

void Fsm::Stop() {
  // When an OnExit hook calls this, ExitState is already on the stack and goes on to the remaining
  // hooks, so it must not be started a second time.
  if (active_ != nullptr && !exiting_) ExitState(active_);
  active_ = nullptr;
  current_visit_ = 0;
  started_ = false;
  // Takes in events tied to no visit, which ExitState leaves alone. The flag tells handles held
  // elsewhere; clearing the list alone would not.
  for (auto& d : delayed_) d->cancelled = true;
  delayed_.clear();
  StopRoutines();
}

void Fsm::Restart() {
  Stop();
  Start();
}

void Fsm::Finish() {
  // Sends no FINISHED event: this ends the graph, not a state. The next successful Start clears
  // the mark.
  Stop();
  finished_ = true;
}

void Fsm::EnterState(FsmState* state, bool asStart) {
  // The depth counts entries nested on the stack, where OnEnter or a finished state sends an event
  // that enters the next state. With 100 entries open, the 101st is refused. Transitions spread
  // over separate frames do not add up, since each entry lowers the count on its way out.
  if (depth_ >= kMaxTransitionDepth) {
    Debug::LogError(Describe() + ": more than " + std::to_string(kMaxTransitionDepth) +
                        " transitions in one step (states that finish at once in a loop?); the graph stops",
                    owner());
    Stop();
    return;
  }
  ++depth_;
  active_ = state;
  // Numbers start at 1, which leaves 0 to mean no visit. A transition from a state to itself gets
  // a new number too, so the loops notice it although the active state is the same object.
  const uint64_t visit = ++visit_counter_;
  current_visit_ = visit;
  state->entered_as_start_ = asStart;
  // Every action is stamped before the first OnEnter. Those that are not reached keep entered_
  // false and so get no OnExit.
  for (auto& a : state->actions_) {
    a->finished_ = false;
    a->entered_ = false;
    a->visit_ = visit;
  }
  for (size_t i = 0; i < state->actions_.size(); ++i) {
    // The previous OnEnter moved the graph on. The nested entry has already run in full by now, so
    // the rest of this state is dropped.
    if (current_visit_ != visit) break;
    FsmStateAction* action = state->actions_[i].get();
    // Set before the hook, so that an action whose OnEnter leaves the state still gets its OnExit.
    action->entered_ = true;
    CallAction(action, "OnEnter", [action] { action->OnEnter(); });
  }
  // A state whose actions all finish in OnEnter, or that has no actions, is left right here and
  // not a frame later.
  if (current_visit_ == visit) CheckFinished(visit);
  --depth_;
}

void Fsm::ExitState(FsmState* state) {
  const uint64_t visit = current_visit_;
  // While this is set, Event refuses events and Stop does not start another exit.
  exiting_ = true;
  for (size_t i = 0; i < state->actions_.size(); ++i) {
    FsmStateAction* action = state->actions_[i].get();
    // Actions that were never entered in this visit have nothing to undo.
    if (!action->entered_ || action->visit_ != visit) continue;
    action->entered_ = false;
    CallAction(action, "OnExit", [action] { action->OnExit(); });
  }
  exiting_ = false;
  // Runs after the hooks, so an event that an action schedules in OnExit is cancelled as well.
  CancelDelayedEvents(visit);
  active_ = nullptr;
  current_visit_ = 0;
}

void Fsm::ChangeState(FsmState* target) {
  if (active_ != nullptr) ExitState(active_);
  if (!started_) return;  // an exit hook stopped the graph
  EnterState(target, false);
}

void Fsm::CheckFinished(uint64_t visit) {
  // FINISHED goes out once per visit. If an action consumes it or no transition takes it, the
  // state stays active and later frames do not send it again.
  if (!started_ || active_ == nullptr || current_visit_ != visit || finished_fired_visit_ == visit) return;
  for (const auto& a : active_->actions_)
    if (!a->finished_) return;
  finished_fired_visit_ = visit;
  Event(FsmEvent::kFinished);
}

bool Fsm::Event(std::string_view eventName) {
  if (!started_ || active_ == nullptr || eventName.empty()) return false;
  if (exiting_) {
    Debug::LogWarning(Describe() + ": event \"" + std::string(eventName) + "\" sent while leaving state \"" +
                          active_->name_ + "\" is ignored",
                      owner());
    return false;
  }
  FsmState* state = active_;
  const uint64_t visit = current_visit_;
  const FsmEvent event{std::string(eventName)};
  for (size_t i = 0; i < state->actions_.size(); ++i) {
    FsmStateAction* action = state->actions_[i].get();
    // An event sent from the second of three OnEnter hooks is offered to the first two actions
    // only. Finished actions are still asked, because only entry counts here.
    if (!action->entered_) continue;
    bool consumed = false;
    CallAction(action, "Event", [&] { consumed = action->Event(event); });
    // The action itself moved or stopped the graph. The event counts as having led somewhere and
    // must not be applied to the new state as well.
    if (current_visit_ != visit || !started_) return true;
    if (consumed) return false;
  }
  return TakeTransition(eventName);
}

bool Fsm::TakeTransition(std::string_view eventName) {
  // The state's own transition comes first, so a state can override a global transition on the
  // same event.
  const FsmTransition* transition = active_->FindTransition(eventName);
  if (transition == nullptr) transition = FindGlobalTransition(eventName);
  if (transition == nullptr) return false;
  FsmState* target = FindState(transition->toState);
  // An unknown target is found before anything is left, so the current state stays active.
  if (target == nullptr) {
    Debug::LogError(Describe() + ": the transition on \"" + std::string(eventName) + "\" leads to no state \"" +
                        transition->toState + "\"",
                    owner());
    return false;
  }
  ChangeState(target);
  return true;
}

void Fsm::Update() {
  if (!started_) return;
  // Done before the actions, so a state entered by a due event gets its first OnUpdate in the same
  // frame.
  ProcessDelayedEvents();
  if (!started_ || active_ == nullptr) return;
  FsmState* state = active_;
  const uint64_t visit = current_visit_;
  for (size_t i = 0; i < state->actions_.size(); ++i) {
    FsmStateAction* action = state->actions_[i].get();
    if (!action->entered_ || action->finished_) continue;
    CallAction(action, "OnUpdate", [action] { action->OnUpdate(); });
    // The actions of a newly entered state wait for the next frame.
    if (current_visit_ != visit) return;
  }
  CheckFinished(visit);
}

void Fsm::FixedUpdate() {
  if (!started_ || active_ == nullptr) return;
  FsmState* state = active_;
  const uint64_t visit = current_visit_;
  for (size_t i = 0; i < state->actions_.size(); ++i) {
    FsmStateAction* action = state->actions_[i].get();
    // Fixed steps go only to actions that asked for them. Delayed events are not looked at here;
    // they wait for Update.
    if (!action->entered_ || action->finished_ || !action->handles_fixed_update_) continue;
    CallAction(action, "OnFixedUpdate", [action] { action->OnFixedUpdate(); });
    if (current_visit_ != visit) return;
  }
  CheckFinished(visit);
}

void Fsm::LateUpdate() {
  if (!started_ || active_ == nullptr) return;
  FsmState* state = active_;
  const uint64_t visit = current_visit_;
  for (size_t i = 0; i < state->actions_.size(); ++i) {
    FsmStateAction* action = state->actions_[i].get();
    if (!action->entered_ || action->finished_ || !action->handles_late_update_) continue;
    CallAction(action, "OnLateUpdate", [action] { action->OnLateUpdate(); });
    if (current_visit_ != visit) return;
  }
  // Checked in this step too, so an action that finishes in OnLateUpdate does not hold the state
  // until the next frame.
  CheckFinished(visit);
}

// ---------------------------------------------------------------- events

DelayedEvent Fsm::SendEventDelayed(std::string_view eventName, float seconds) {
  DelayedEvent handle;
  handle.state_ = std::make_shared<detail::DelayedEventState>();
  handle.state_->eventName = std::string(eventName);
  // A negative delay counts as 0. Even then the event waits for the next Update and is not sent
  // from here. At time 10.0 a delay of 0.25 gives 10.25.
  handle.state_->dueTime = Now() + std::max(0.0f, seconds);
  delayed_.push_back(handle.state_);
  return handle;
}

void Fsm::ProcessDelayedEvents() {
  if (delayed_.empty()) return;
  const double now = Now();
  std::vector<std::shared_ptr<detail::DelayedEventState>> due;
  std::vector<std::shared_ptr<detail::DelayedEventState>> waiting;
  // Due events are moved out before any is sent, because a hook may schedule more or stop the
  // graph, and both change delayed_. An event scheduled during delivery therefore waits for a
  // later Update even with no delay, so rescheduling cannot loop here. The small tolerance absorbs
  // rounding in the time sums. Order is that of scheduling: one due at 2.0 and scheduled first
  // goes before one due at 1.9 when both are due in the same frame.
  for (auto& d : delayed_) {
    if (d->cancelled || d->sent) continue;
    (d->dueTime <= now + 1e-9 ? due : waiting).push_back(d);
  }
  delayed_ = std::move(waiting);
  for (size_t i = 0; i < due.size(); ++i) {
    auto& d = due[i];
    if (d->cancelled) continue;
    // An earlier event of this batch stopped the graph. Stop reaches only the events in delayed_,
    // so the rest of the batch is cancelled here.
    if (!started_) {
      d->cancelled = true;
      continue;
    }
    // Set before delivery, so a hook that cancels the handle during the event no longer has an
    // effect.
    d->sent = true;
    Event(d->eventName);
  }
}

void Fsm::CancelDelayedEvents(uint64_t visit) {
  // Visit 0 marks events tied to no visit; matching on it would cancel those.
  if (visit == 0) return;
  for (auto& d : delayed_)
    if (d->visit == visit) d->cancelled = true;
  delayed_.erase(std::remove_if(delayed_.begin(), delayed_.end(), [](const auto& d) { return d->cancelled; }),
                 delayed_.end());
}

void Fsm::SendEventToTarget(const FsmEventTarget& target, std::string_view eventName) {
  auto resolve = [&]() -> GameObject* {
    if (target.gameObject.ownerOption == FsmOwnerDefault::Option::UseOwner) return owner();
    return target.gameObject.gameObject.Value().get();
  };
  switch (target.target) {
    case FsmEventTarget::EventTarget::Self: Event(eventName); return;
    case FsmEventTarget::EventTarget::GameObject: {
      GameObject* go = resolve();
      if (go == nullptr) return;
      std::vector<Ref<FsmComponent>> targets;
      // The receivers are collected first because handling an event can add or destroy components.
      // Each is tested again when its turn comes.
      for (FsmComponent* c : FsmComponent::GetFsmsOnGameObject(go)) targets.emplace_back(c);
      for (auto& c : targets) {
        if (!c || c->fsm() == nullptr) continue;
        if (target.excludeSelf && c->fsm() == this) continue;
        c->fsm()->Event(eventName);
      }
      return;
    }
    case FsmEventTarget::EventTarget::GameObjectFsm: {
      GameObject* go = resolve();
      if (go == nullptr) return;
      FsmComponent* c = FsmComponent::FindFsmOnGameObject(go, target.fsmName.Value());
      if (c == nullptr || c->fsm() == nullptr) return;
      if (target.excludeSelf && c->fsm() == this) return;
      c->fsm()->Event(eventName);
      return;
    }
    case FsmEventTarget::EventTarget::BroadcastAll: BroadcastEvent(eventName, target.excludeSelf ? this : nullptr); return;
  }
}

void Fsm::BroadcastEvent(std::string_view eventName, const Fsm* exclude) {
  std::vector<Ref<FsmComponent>> targets;
  for (FsmComponent* c : FsmComponent::FindAll()) targets.emplace_back(c);
  for (auto& c : targets) {
    // Graphs that are not started need no test here, since Event ignores them.
    if (!c || c->fsm() == nullptr || c->fsm() == exclude) continue;
    c->fsm()->Event(eventName);
  }
}

void Fsm::DeliverContact(ContactKind kind, GameObject* other) {
  if (!started_ || active_ == nullptr) return;
  FsmState* state = active_;
  const uint64_t visit = current_visit_;
  for (size_t i = 0; i < state->actions_.size(); ++i) {
    FsmStateAction* action = state->actions_[i].get();
    // The kinds are bits: an action handling trigger enter and exit has 1 | 4 = 5, and a trigger
    // stay (2) gives 5 & 2 = 0, so it is skipped. Finished actions still receive contacts.
    if (!action->entered_ || (action->handled_contacts_ & kind) == 0) continue;
    CallAction(action, "contact", [&] {
      switch (kind) {
        case kTriggerEnter: action->DoTriggerEnter(other); break;
        case kTriggerStay: action->DoTriggerStay(other); break;
        case kTriggerExit: action->DoTriggerExit(other); break;
        case kCollisionEnter: action->DoCollisionEnter(other); break;
        case kCollisionStay: action->DoCollisionStay(other); break;
        case kCollisionExit: action->DoCollisionExit(other); break;
        case kControllerColliderHit: action->DoControllerColliderHit(other); break;
      }
    });
    // A contact that made an action leave the state is used up: the next state does not see it as
    // an event.
    if (current_visit_ != visit) return;
  }
  Event(ContactEventName(kind));
}

uint32_t Fsm::handledContacts() const {
  // Covers all states and not just the active one, so the result does not change as the graph
  // moves between states. Transitions named after a contact count as well: a lone transition on
  // "TRIGGER EXIT" gives 4.
  uint32_t kinds = 0;
  for (const auto& s : states_) {
    for (const auto& a : s->actions_) kinds |= a->handled_contacts_;
    for (const auto& t : s->transitions_) {
      for (uint32_t k = kTriggerEnter; k <= kControllerColliderHit; k <<= 1)
        if (t.eventName == ContactEventName(static_cast<ContactKind>(k))) kinds |= k;
    }
  }
  for (const auto& t : global_transitions_) {
    for (uint32_t k = kTriggerEnter; k <= kControllerColliderHit; k <<= 1)
      if (t.eventName == ContactEventName(static_cast<ContactKind>(k))) kinds |= k;
  }
  return kinds;
}

// ---------------------------------------------------------------- routines

Coroutine Fsm::StartCoroutine(Routine routine) {
  if (component_ == nullptr) {
    Debug::LogError(Describe() + ": a routine through the graph needs the graph's component");
    return {};
  }
  Coroutine handle = component_->StartCoroutine(std::move(routine));
  // Finished routines are dropped at each start, which keeps the list from growing over a long
  // run.
  routines_.erase(std::remove_if(routines_.begin(), routines_.end(), [](const Coroutine& c) { return c.isDone(); }),
                  routines_.end());
  if (!handle.isDone()) routines_.push_back(handle);
  return handle;
}

void Fsm::StopCoroutine(const Coroutine& coroutine) {
  if (component_ != nullptr && coroutine.valid()) component_->StopCoroutine(coroutine);
}

Coroutine Fsm::StartCoroutineOnOwner(Routine routine) {
  GameObject* go = owner();
  if (go == nullptr) {
    Debug::LogError(Describe() + ": a routine on the owner needs an owner object");
    return {};
  }
  // The host component on the object runs the routine and the handle is not put in routines_, so
  // Stop leaves it alone. One host serves all graphs of the object.
  FsmRoutineHost* host = go->GetComponent<FsmRoutineHost>();
  if (host == nullptr) host = go->AddComponent<FsmRoutineHost>();
  return host->StartCoroutine(std::move(routine));
}

void Fsm::StopRoutines() {
  // Taken out of the member first, so the loop does not depend on a list that code run by a
  // stopping routine could change.
  std::vector<Coroutine> running = std::move(routines_);
  routines_.clear();
  if (component_ == nullptr) return;
  for (const Coroutine& c : running)
    if (!c.isDone()) component_->StopCoroutine(c);
}

// ---------------------------------------------------------------- copies

void Fsm::CopyFrom(const Fsm& source) {
  // Copying onto itself would clear the states before they are read.
  if (&source == this) return;
  // The active state's OnExit needs its actions, so this comes before the states are cleared. For
  // the same reason this must not be called from a hook of this graph's own actions: they are
  // destroyed here.
  Stop();
  name_ = source.name_;
  description_ = source.description_;
  watermark_ = source.watermark_;
  show_state_label_ = source.show_state_label_;
  enable_debug_flow_ = source.enable_debug_flow_;
  restart_on_enable_ = source.restart_on_enable_;
  states_.clear();
  for (const auto& s : source.states_) {
    auto state = std::make_unique<FsmState>(s->name_);
    state->description_ = s->description_;
    state->fsm_ = this;
    state->transitions_ = s->transitions_;
    for (const auto& a : s->actions_) {
      std::unique_ptr<FsmStateAction> copy = FsmActionRegistry::Clone(*a);
      // An action that cannot be cloned is left out, and those after it move up one index.
      if (!copy) continue;
      copy->state_ = state.get();
      copy->fsm_ = this;
      state->actions_.push_back(std::move(copy));
    }
    states_.push_back(std::move(state));
  }
  start_state_ = source.start_state_;
  events_ = source.events_;
  exposed_events_ = source.exposed_events_;
  global_transitions_ = source.global_transitions_;
  variables_.CopyFrom(source.variables_);
  // The new actions are not bound yet; the next Init binds them to this graph's variables. The
  // component, the parent and the visit counter stay as they are, so tokens from before the copy
  // cannot match a later visit.
  initialized_ = false;
  finished_ = false;
  finished_fired_visit_ = 0;
}

std::unique_ptr<Fsm> Fsm::Clone() const {
  // The clone has no component or parent, and so no owner, until they are set.
  auto copy = std::make_unique<Fsm>(name_);
  copy->CopyFrom(*this);
  return copy;
}

}  // namespace ostrel::graphs
