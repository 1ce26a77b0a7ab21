/*
 * Implements actions that a graph state runs: testing and setting bools, drawing random numbers or
 * events, finishing the graph and running a nested graph. Registration makes the classes known to
 * the action registry together with the field rules that authoring checks use. On entry an action
 * does its work and normally finishes at once; it stays active when it repeats every frame, waits
 * for a delayed event or steps a sub-graph. Results are stored before events go out, because an
 * event can move the graph to another state. The ErrorCheck methods judge the authored data and
 * return an empty string when there is nothing to report.
 */
#include "platform/graphs/stock_actions.h"

#include <mutex>

#include "platform/engine/core/application.h"
#include "platform/engine/core/debug.h"
#include "platform/engine/math/random.h"
#include "platform/graphs/action_registry.h"
#include "platform/graphs/fsm_component.h"

namespace ostrel::graphs {

namespace {
constexpr const char* kCategory = "Runtime";
}  // namespace

// The names in Required and VariableOnly must match the field names declared for each class.
// RandomInt's storeResult is both, since a drawn number needs a variable to land in, while
// RunFsm's storeID may stay unset but cannot be a literal.
void RegisterStockActions() {
  FsmActionRegistry::Register<BoolAllTrue>(ActionMeta::In(kCategory).Required({"boolVariables"}));
  FsmActionRegistry::Register<BoolAnyTrue>(ActionMeta::In(kCategory).Required({"boolVariables"}));
  FsmActionRegistry::Register<BoolTest>(ActionMeta::In(kCategory).Required({"boolVariable"}));
  FsmActionRegistry::Register<SetFsmBool>(ActionMeta::In(kCategory).Required({"variableName"}));
  FsmActionRegistry::Register<FinishFsm>(ActionMeta::In(kCategory));
  FsmActionRegistry::Register<RandomEvent>(ActionMeta::In(kCategory));
  FsmActionRegistry::Register<RandomInt>(ActionMeta::In(kCategory).Required({"storeResult"}).VariableOnly({"storeResult"}));
  FsmActionRegistry::Register<SendRandomEvent>(ActionMeta::In(kCategory).Required({"events"}));
  FsmActionRegistry::Register<RunFsm>(ActionMeta::In(kCategory).VariableOnly({"storeID"}));
}

// The once flag makes repeated or concurrent calls register the classes a single time; a caller
// arriving during the first run waits until it is complete.
void FsmActionRegistry::EnsureStockActions() {
  static std::once_flag once;
  std::call_once(once, [] { RegisterStockActions(); });
}

// ---------------------------------------------------------------- bool lists

void BoolAllTrue::Reset() {
  boolVariables.clear();
  sendEvent = {};
  storeResult = FsmBool::None();
  everyFrame = false;
}

// With everyFrame the event goes out on each update while all bools are true, not just when the
// result changes. The result is stored first, so whatever reacts to the event already reads the
// new value.
void BoolAllTrue::Test() {
  bool all = !boolVariables.empty();
  for (const FsmBool& b : boolVariables) all = all && b.Value();
  storeResult.SetValue(all);
  if (all) SendEvent(sendEvent);
}

void BoolAllTrue::OnEnter() {
  Test();
  if (!everyFrame) Finish();
}

void BoolAllTrue::OnUpdate() { Test(); }

std::string BoolAllTrue::ErrorCheck() {
  if (boolVariables.empty()) return "At least one bool variable is required";
  return {};
}

void BoolAnyTrue::Reset() {
  boolVariables.clear();
  sendEvent = {};
  storeResult = FsmBool::None();
  everyFrame = false;
}

// Starting from false makes an empty list give false without a special case. As in BoolAllTrue,
// storing comes before sending.
void BoolAnyTrue::Test() {
  bool any = false;
  for (const FsmBool& b : boolVariables) any = any || b.Value();
  storeResult.SetValue(any);
  if (any) SendEvent(sendEvent);
}

void BoolAnyTrue::OnEnter() {
  Test();
  if (!everyFrame) Finish();
}

void BoolAnyTrue::OnUpdate() { Test(); }

std::string BoolAnyTrue::ErrorCheck() {
  if (boolVariables.empty()) return "At least one bool variable is required";
  return {};
}

// ---------------------------------------------------------------- one bool

void BoolTest::Reset() {
  boolVariable = FsmBool::None();
  isTrue = {};
  isFalse = {};
  everyFrame = false;
}

// One of the two events is chosen on every test, and ErrorCheck accepts a graph that sets just one
// of them, so the other outcome may have no event.
void BoolTest::Test() { SendEvent(boolVariable.Value() ? isTrue : isFalse); }

void BoolTest::OnEnter() {
  Test();
  if (!everyFrame) Finish();
}

void BoolTest::OnUpdate() { Test(); }

std::string BoolTest::ErrorCheck() {
  if (boolVariable.IsNone()) return "Bool Variable is required";
  if (isTrue.IsNone() && isFalse.IsNone()) return "An event for true or for false is required";
  return {};
}

// ---------------------------------------------------------------- bool of another graph

void SetFsmBool::Reset() {
  gameObject = FsmOwnerDefault::Owner();
  fsmName = FsmString(std::string());
  variableName = FsmString(std::string());
  setValue = FsmBool(false);
  everyFrame = false;
}

// Looks up the object, graph and variable anew on each call, so with everyFrame a changed name or
// target takes effect on the next update. A missing object is passed over silently; a missing
// graph or variable is logged.
void SetFsmBool::Apply() {
  GameObject* go = GetOwnerDefaultTarget(gameObject);
  if (go == nullptr) return;
  FsmComponent* target = nullptr;
  if (fsmName.Value().empty()) {
    auto all = FsmComponent::GetFsmsOnGameObject(go);
    if (!all.empty()) target = all.front();
  } else {
    target = FsmComponent::FindFsmOnGameObject(go, fsmName.Value());
  }
  FsmBoolVariable* variable =
      target != nullptr ? target->fsm()->variables().FindBool(variableName.Value()) : nullptr;
  if (variable == nullptr) {
    // Limits the log to one error per action instance, which matters with everyFrame, where the
    // same failure would otherwise be logged on each update.
    if (!reported_) {
      Debug::LogError((fsm() != nullptr ? fsm()->Describe() : std::string()) + ": SetFsmBool: no bool variable \"" +
                          variableName.Value() + "\" in graph \"" + fsmName.Value() + "\" on " + go->GetPath(),
                      go);
      reported_ = true;
    }
    return;
  }
  variable->SetValue(setValue.Value());
}

void SetFsmBool::OnEnter() {
  Apply();
  if (!everyFrame) Finish();
}

void SetFsmBool::OnUpdate() { Apply(); }

std::string SetFsmBool::ErrorCheck() {
  // An empty name is an error just for a literal; a name taken from a variable may still be filled
  // in while the graph runs.
  if (variableName.IsNone() || (!variableName.UsesVariable() && variableName.Value().empty())) {
    return "Variable Name is required";
  }
  return {};
}

// ---------------------------------------------------------------- finishing the graph

void FinishFsm::OnEnter() {
  // Ends the whole graph, not merely this action. When that graph is run by RunFsm, CheckFinished
  // there notices it and sends finishEvent.
  if (fsm() != nullptr) fsm()->Finish();
}

// ---------------------------------------------------------------- random choices

void RandomEvent::Reset() {
  delay = FsmFloat(0.0f);
  noRepeat = FsmBool(false);
}

void RandomEvent::OnEnter() {
  // Drops the handle of an earlier visit, so that OnUpdate cannot finish this visit because of an
  // event sent for a previous one.
  pending_ = {};
  const auto& transitions = state()->transitions();
  if (transitions.empty()) {
    Finish();
    return;
  }
  const int count = static_cast<int>(transitions.size());
  int pick = Random::Range(0, count);
  if (noRepeat.Value() && count > 1 && pick == last_) {
    // Draw among the others, so that the choice stays uniform over them.
    pick = Random::Range(0, count - 1);
    // Skips over the previous pick. With 4 transitions and last_ 1, the second draw gives 0, 1 or
    // 2, which becomes 0, 2 or 3.
    if (pick >= last_) ++pick;
  }
  last_ = pick;
  const std::string event = transitions[static_cast<size_t>(pick)].eventName;
  if (delay.Value() <= 0.0f) {
    SendEvent(event);
    Finish();
  } else {
    pending_ = SendEventDelayed(event, delay.Value());
  }
}

void RandomEvent::OnUpdate() {
  if (pending_.sent()) Finish();
}

std::string RandomEvent::ErrorCheck() {
  if (state() != nullptr && state()->transitions().empty()) return "The state has no transitions to choose from";
  return {};
}

void RandomInt::Reset() {
  min = FsmInt(0);
  max = FsmInt(100);
  storeResult = FsmInt::None();
  inclusiveMax = false;
  noRepeat = false;
}

void RandomInt::OnEnter() {
  const int low = min.Value();
  // The draw excludes its upper bound, so an inclusive maximum is raised by one: 1 to 6 draws from
  // 1 up to but not including 7. INT32_MAX is left as it is because adding one would overflow.
  const int high = inclusiveMax ? (max.Value() == INT32_MAX ? max.Value() : max.Value() + 1) : max.Value();
  int value = Random::Range(low, high);
  // Redraws only when the range holds at least two values; with a single value a repeat is
  // unavoidable. The shift past last_ works as in RandomEvent, and has_last_ keeps the initial 0
  // of last_ from counting as a previous result.
  if (noRepeat && has_last_ && high - low > 1 && value == last_) {
    value = Random::Range(low, high - 1);
    if (value >= last_) ++value;
  }
  last_ = value;
  has_last_ = true;
  storeResult.SetValue(value);
  Finish();
}

std::string RandomInt::ErrorCheck() {
  if (storeResult.IsNone()) return "Store Result is required";
  // Literal bounds can be compared now; a bound held in a variable is known only at run time.
  if (!min.UsesVariable() && !max.UsesVariable() && min.Value() > max.Value()) return "Min must not be greater than Max";
  return {};
}

void SendRandomEvent::Reset() {
  events.clear();
  weights.clear();
  delay = FsmFloat(0.0f);
}

void SendRandomEvent::OnEnter() {
  pending_ = {};
  float total = 0.0f;
  for (size_t i = 0; i < events.size(); ++i) {
    // An event without a matching weight counts as 1. Entries with a weight of zero or less, or
    // with no event, are left out here and in the loop below; both loops must use the same rule or
    // the roll would not fit the total.
    const float w = i < weights.size() ? weights[i].Value() : 1.0f;
    if (w > 0.0f && !events[i].IsNone()) total += w;
  }
  if (total <= 0.0f) {
    Finish();
    return;
  }
  const float roll = Random::Range(0.0f, total);
  float running = 0.0f;
  size_t chosen = events.size();
  for (size_t i = 0; i < events.size(); ++i) {
    const float w = i < weights.size() ? weights[i].Value() : 1.0f;
    if (w <= 0.0f || events[i].IsNone()) continue;
    running += w;
    // Set before the comparison, so if rounding leaves the roll at or above the running sum, the
    // last eligible event is taken and the index stays valid. Example: weights 1, 0, 3 total 4; a
    // roll of 2.5 passes 1, skips the second entry and stops at 4, choosing index 2.
    chosen = i;
    if (roll < running) break;
  }
  if (delay.Value() <= 0.0f) {
    SendEvent(events[chosen]);
    Finish();
  } else {
    pending_ = SendEventDelayed(events[chosen], delay.Value());
  }
}

void SendRandomEvent::OnUpdate() {
  if (pending_.sent()) Finish();
}

std::string SendRandomEvent::ErrorCheck() {
  if (events.empty()) return "At least one event is required";
  if (events.size() != weights.size()) return "Events and Weights must have the same length";
  for (const FsmFloat& w : weights)
    if (!w.UsesVariable() && w.Value() < 0.0f) return "Weights must not be negative";
  return {};
}

// ---------------------------------------------------------------- sub-graphs

void RunFsm::Reset() {
  fsmTemplateControl = FsmTemplateControl();
  storeID = FsmInt::None();
  finishEvent = {};
}

// Creates the sub-graph once, in play mode only, and keeps it for later visits. The handler flags
// are set before the early returns, so they hold even when no sub-graph is made.
void RunFsm::Init() {
  SetHandlesFixedUpdate(true);
  SetHandlesLateUpdate(true);
  SetHandledContacts(kTriggerEnter | kTriggerStay | kTriggerExit | kCollisionEnter | kCollisionStay |
                     kCollisionExit | kControllerColliderHit);
  if (!Application::isPlaying() || !fsmTemplateControl.HasTemplate()) return;
  int depth = 0;
  // Counts this graph and its ancestors, so a top-level graph has depth 1. A graph at depth 16 may
  // still create a sub-graph; one at depth 17 may not, which ends endless self-nesting.
  for (const Fsm* f = fsm(); f != nullptr; f = f->parent()) ++depth;
  if (depth > kMaxNesting) {
    Debug::LogError(fsm()->Describe() + ": sub-graphs nested deeper than " + std::to_string(kMaxNesting) +
                        " levels (a template that runs itself?); \"" + fsmTemplateControl.fsmTemplate +
                        "\" is not run",
                    owner());
    return;
  }
  sub_ = fsmTemplateControl.InstantiateFsm();
  if (!sub_) return;
  sub_->SetComponent(fsm()->component());
  // The parent link must exist before Init, since a RunFsm inside the sub-graph measures its depth
  // by following parents.
  sub_->SetParent(fsm());
  sub_->Init();
}

void RunFsm::OnEnter() {
  if (sub_) {
    // Overrides go in before Start, so the sub-graph's first state already sees them. The check
    // that follows covers a sub-graph that finishes during Start, and the case without one.
    fsmTemplateControl.ApplyOverrides(*sub_, fsm());
    if (!sub_->started()) sub_->Start();
    storeID.SetValue(fsmTemplateControl.ID());
  }
  CheckFinished();
}

void RunFsm::CheckFinished() {
  // Stepping the sub-graph may already have made the parent leave this state; then neither the
  // event nor the finish applies.
  if (!IsActive()) return;
  if (!sub_ || sub_->Finished()) {
    // Taken before sending, because finishEvent may leave the state or enter it again; Finish is
    // then tied to the visit that ended, not to a newer one.
    const FsmVisitToken visit = VisitToken();
    SendEvent(finishEvent);
    Finish(visit);
  }
}

void RunFsm::OnUpdate() {
  if (!sub_) {
    Finish();
    return;
  }
  sub_->Update();
  CheckFinished();
}

void RunFsm::OnFixedUpdate() {
  if (!sub_) {
    Finish();
    return;
  }
  sub_->FixedUpdate();
  CheckFinished();
}

void RunFsm::OnLateUpdate() {
  if (!sub_) {
    Finish();
    return;
  }
  sub_->LateUpdate();
  CheckFinished();
}

void RunFsm::OnExit() {
  // Stops the sub-graph but keeps the object, so the next OnEnter can start it again.
  if (sub_) sub_->Stop();
}

bool RunFsm::Event(const FsmEvent& event) {
  if (!sub_ || !sub_->started()) return false;
  // The parent's own FINISHED and the contact events (forwarded as contacts) stay with the parent.
  if (event.name() == FsmEvent::kFinished) return false;
  const FsmEventDeclaration* declared = fsm()->FindEvent(event.name());
  const FsmEventDeclaration* inner = sub_->FindEvent(event.name());
  // A global declaration in either graph is enough to pass the event on. The return value is false
  // even when the sub-graph received it.
  const bool global = (declared != nullptr && declared->isGlobal) || (inner != nullptr && inner->isGlobal);
  if (global) sub_->Event(event);
  return false;
}

void RunFsm::Forward(ContactKind kind, GameObject* other) {
  if (!sub_) return;
  // Contacts reach the sub-graph only if its mask has the bit for that kind; controller hits are
  // passed on regardless of the mask.
  if (kind == kControllerColliderHit || (sub_->handledContacts() & kind) != 0) sub_->DeliverContact(kind, other);
}

void RunFsm::DoTriggerEnter(GameObject* other) { Forward(kTriggerEnter, other); }
void RunFsm::DoTriggerStay(GameObject* other) { Forward(kTriggerStay, other); }
void RunFsm::DoTriggerExit(GameObject* other) { Forward(kTriggerExit, other); }
void RunFsm::DoCollisionEnter(GameObject* other) { Forward(kCollisionEnter, other); }
void RunFsm::DoCollisionStay(GameObject* other) { Forward(kCollisionStay, other); }
void RunFsm::DoCollisionExit(GameObject* other) { Forward(kCollisionExit, other); }
void RunFsm::DoControllerColliderHit(GameObject* other) { Forward(kControllerColliderHit, other); }

std::string RunFsm::ErrorCheck() {
  // An empty template name is accepted, as the action then just sends finishEvent on entry; a name
  // that resolves to no template is reported.
  if (!fsmTemplateControl.fsmTemplate.empty() && !fsmTemplateControl.GetTemplate()) {
    return "No graph template \"" + fsmTemplateControl.fsmTemplate + "\"";
  }
  return {};
}

}  // namespace ostrel::graphs
