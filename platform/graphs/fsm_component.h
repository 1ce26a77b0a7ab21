#pragma once
// The component that runs one graph on a scene object. An object may carry
// several, told apart by their graph's name ("FSM" by default).
//
// Lifecycle: the graph initialises at Awake and starts at Start, so a graph
// on an object created inactive starts when the object is first activated.
// With restartOnEnable (the default) disabling the component or its object
// stops the graph and enabling it again starts it anew in its start state;
// without it the graph only pauses.
//
// In object templates the component reads its graph from the field "fsm"
// (the graph's data) or copies it from a graph template named by
// "fsmTemplate" (a resource path such as "graphs/Patrol").

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm.h"

namespace ostrel::graphs {

class FsmTemplate;

class FsmComponent : public Behaviour {
 public:
  FsmComponent();
  ~FsmComponent() override;

  Fsm* fsm() const { return fsm_.get(); }
  // Replaces the graph (stopping the old one) and binds the new one to this component.
  void SetFsm(std::unique_ptr<Fsm> fsm);
  // The graph becomes a copy of the template's graph.
  void SetFsmTemplate(const std::shared_ptr<FsmTemplate>& fsmTemplate);

  const std::string& FsmName() const { return fsm_->name(); }
  void SetFsmName(std::string name) { fsm_->SetName(std::move(name)); }
  const std::string& FsmDescription() const { return fsm_->description(); }
  // The resource path the graph was copied from, when any.
  const std::string& fsmTemplatePath() const { return fsm_template_; }

  // The graph of that name on the object, or null.
  static FsmComponent* FindFsmOnGameObject(const GameObject* object, std::string_view fsmName);
  // Every graph component on the object, in order.
  static std::vector<FsmComponent*> GetFsmsOnGameObject(const GameObject* object);
  // Graph components of every loaded scene (active objects), in scene order.
  static std::vector<FsmComponent*> FindAll();

  // Contacts reaching the owner (the physics layer calls these).
  void OnTriggerEnter(GameObject* other) { Contact(kTriggerEnter, other); }
  void OnTriggerStay(GameObject* other) { Contact(kTriggerStay, other); }
  void OnTriggerExit(GameObject* other) { Contact(kTriggerExit, other); }
  void OnCollisionEnter(GameObject* other) { Contact(kCollisionEnter, other); }
  void OnCollisionStay(GameObject* other) { Contact(kCollisionStay, other); }
  void OnCollisionExit(GameObject* other) { Contact(kCollisionExit, other); }
  void OnControllerColliderHit(GameObject* other) { Contact(kControllerColliderHit, other); }

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void Update() override;
  void FixedUpdate() override;
  void LateUpdate() override;
  void OnDisable() override;

 private:
  friend const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<FsmComponent>);
  void Contact(ContactKind kind, GameObject* other);
  void ApplyTemplatePath();

  std::unique_ptr<Fsm> fsm_;
  std::string fsm_template_;
  bool start_ran_ = false;
  bool template_applied_ = false;
};

// Fields in data: "fsm" (the graph) and "fsmTemplate" (a graph template path).
const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<FsmComponent>);

// Hosts routines started "on the owner" so that they outlive the graph.
class FsmRoutineHost : public Behaviour {};

}  // namespace ostrel::graphs

namespace ostrel {
// The graph data of a component field.
template <>
struct JsonCodec<std::unique_ptr<graphs::Fsm>> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const std::unique_ptr<graphs::Fsm>& fsm);
  static void Read(const Json& json, std::unique_ptr<graphs::Fsm>& fsm, const std::string& path);
};
}  // namespace ostrel
