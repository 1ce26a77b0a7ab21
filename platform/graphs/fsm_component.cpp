/*
 * Runs one graph under the engine's component callbacks and converts the graph field to and from
 * JSON. The constructor, SetFsm and the JSON reader each leave a graph in fsm_, so the callbacks
 * use it without a null check. Awake copies the template, if a path was given, and then
 * initialises the graph. Start records that it ran, and that flag decides whether a later enable
 * or a replacement graph may start at once.
 */
#include "platform/graphs/fsm_component.h"

#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/debug.h"
#include "platform/graphs/fsm_json.h"
#include "platform/graphs/fsm_template.h"

namespace ostrel::graphs {

const ::ostrel::TypeInfo& OstrelTypeInfo(::ostrel::detail::Tag<FsmComponent>) {
  static const TypeInfo info = TypeInfoBuilder<FsmComponent>()
                                   .Field("fsm", &FsmComponent::fsm_)
                                   .Field("fsmTemplate", &FsmComponent::fsm_template_)
                                   .Build();
  return info;
}

namespace {
// Object templates name the component by its type name.
[[maybe_unused]] const bool g_registered = [] {
  ComponentRegistry::Register<FsmComponent>();
  return true;
}();
}  // namespace

FsmComponent::FsmComponent() : fsm_(std::make_unique<Fsm>()) { fsm_->SetComponent(this); }

FsmComponent::~FsmComponent() = default;

// Brings the new graph to the point the component has reached: only stored before Awake,
// initialised after it, and also started once Start has run and the component is active. Null
// becomes an empty graph.
void FsmComponent::SetFsm(std::unique_ptr<Fsm> fsm) {
  if (fsm_) fsm_->Stop();
  fsm_ = fsm ? std::move(fsm) : std::make_unique<Fsm>();
  fsm_->SetComponent(this);
  // A graph set from code wins over the template path, which Awake would otherwise copy over it.
  template_applied_ = true;
  if (awoken()) fsm_->Init();
  if (start_ran_ && isActiveAndEnabled()) fsm_->Start();
}

void FsmComponent::SetFsmTemplate(const std::shared_ptr<FsmTemplate>& fsmTemplate) {
  if (!fsmTemplate) {
    Debug::LogError("FsmComponent: no graph template to copy", gameObject());
    return;
  }
  auto copy = std::make_unique<Fsm>();
  copy->SetComponent(this);
  copy->CopyFrom(fsmTemplate->fsm());
  SetFsm(std::move(copy));
}

void FsmComponent::ApplyTemplatePath() {
  if (template_applied_ || fsm_template_.empty()) return;
  // Set before loading, so a missing template is tried and reported once, and the present graph
  // stays.
  template_applied_ = true;
  std::shared_ptr<FsmTemplate> source = FsmTemplate::Load(fsm_template_);
  if (!source) {
    Debug::LogError("FsmComponent: graph template \"" + fsm_template_ + "\" not found", gameObject());
    return;
  }
  fsm_->SetComponent(this);
  // Copying into the existing Fsm keeps pointers handed out by fsm() valid; Awake runs Init
  // afterwards.
  fsm_->CopyFrom(source->fsm());
}

FsmComponent* FsmComponent::FindFsmOnGameObject(const GameObject* object, std::string_view fsmName) {
  if (object == nullptr) return nullptr;
  for (FsmComponent* c : object->GetComponents<FsmComponent>())
    if (c->fsm_ && c->fsm_->name() == fsmName) return c;
  return nullptr;
}

std::vector<FsmComponent*> FsmComponent::GetFsmsOnGameObject(const GameObject* object) {
  if (object == nullptr) return {};
  return object->GetComponents<FsmComponent>();
}

std::vector<FsmComponent*> FsmComponent::FindAll() { return FindObjectsOfType<FsmComponent>(); }

void FsmComponent::Awake() {
  ApplyTemplatePath();
  fsm_->SetComponent(this);
  fsm_->Init();
}

void FsmComponent::OnEnable() {
  // Before Start has run, enabling does nothing here and leaves the first start to Start.
  if (start_ran_ && fsm_->restartOnEnable() && !fsm_->started()) fsm_->Start();
}

void FsmComponent::Start() {
  start_ran_ = true;
  fsm_->Start();
}

void FsmComponent::Update() { fsm_->Update(); }
void FsmComponent::FixedUpdate() { fsm_->FixedUpdate(); }
void FsmComponent::LateUpdate() { fsm_->LateUpdate(); }

void FsmComponent::OnDisable() {
  if (fsm_->restartOnEnable()) fsm_->Stop();
}

void FsmComponent::Contact(ContactKind kind, GameObject* other) { fsm_->DeliverContact(kind, other); }

}  // namespace ostrel::graphs

namespace ostrel {

Json JsonCodec<std::unique_ptr<graphs::Fsm>>::Write(const std::unique_ptr<graphs::Fsm>& fsm) {
  if (!fsm) return Json(nullptr);
  return graphs::FsmToJsonValue(*fsm);
}

void JsonCodec<std::unique_ptr<graphs::Fsm>>::Read(const Json& json, std::unique_ptr<graphs::Fsm>& fsm,
                                                   const std::string& path) {
  auto made = std::make_unique<graphs::Fsm>();
  // Built aside, so a throw while reading leaves the old graph in place; null data gives an empty
  // graph.
  if (!json.is_null()) graphs::ReadFsmJson(json, *made, path);
  if (fsm) made->SetComponent(fsm->component());
  fsm = std::move(made);
}

}  // namespace ostrel
