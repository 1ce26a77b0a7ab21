#include "scenario/scene_capture.h"

#include <map>

#include "foundation/moskdebug.h"
#include "foundation/mosktools.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/core/type_name.h"
#include "platform/graphs/fsm.h"
#include "platform/graphs/fsm_component.h"
#include "platform/graphs/fsm_variables.h"

namespace MOSK::Common {

using ostrel::GameObject;
using ostrel::Vector3;
using ostrel::graphs::Fsm;
using ostrel::graphs::FsmComponent;
using ostrel::graphs::FsmVariables;

namespace {

template <class Entry, class T>
void UpdateByName(std::vector<Entry>& entries, std::string_view name, const T& value) {
  for (Entry& e : entries)
    if (e.Name == name) e.Value = value;
}

template <class Entry>
void CopyKind(std::vector<Entry>& mine, const std::vector<Entry>& theirs) {
  // An own array shorter than the other's is grown, so the copy never reads past it.
  if (mine.size() < theirs.size()) mine.resize(theirs.size());
  for (size_t i = 0; i < theirs.size(); ++i) {
    if (!mine[i].Name.empty()) {
      mine[i].Value = theirs[i].Value;
    } else {
      mine[i] = theirs[i];
    }
  }
}

// The record's array of the kind of T.
template <class T>
auto& ArrayOf(SavedFsm& record) {
  if constexpr (std::is_same_v<T, bool>) return record.BoolVars;
  else if constexpr (std::is_same_v<T, int>) return record.IntVars;
  else if constexpr (std::is_same_v<T, float>) return record.FloatVars;
  else if constexpr (std::is_same_v<T, std::string>) return record.StringVars;
  else return record.Vec3Vars;
}

// The capture rule shared by graphs and globals: one slot per variable, an
// existing slot updated by the variable's name, an empty one filled.
template <class T>
void CaptureKind(const FsmVariables& variables, SavedFsm& record, bool growArray) {
  const auto list = variables.GetVariables<T>();
  if (list.empty()) return;
  auto& array = ArrayOf<T>(record);
  if (array.empty() || (growArray && array.size() < list.size())) array.resize(std::max(array.size(), list.size()));
  for (size_t i = 0; i < list.size() && i < array.size(); ++i) {
    if (!array[i].Name.empty()) {
      UpdateByName(array, list[i]->name(), list[i]->Value());
    } else {
      array[i].Name = list[i]->name();
      array[i].Value = list[i]->Value();
    }
  }
}

std::string DescribeObject(const GameObject* object) {
  return object->name() + " (" + ostrel::TypeName<GameObject>() + ")";
}

}  // namespace

// --- SavedFsm ------------------------------------------------------------------------

void SavedFsm::UpdateBool(std::string_view name, bool value) { UpdateByName(BoolVars, name, value); }
void SavedFsm::UpdateInt(std::string_view name, int value) { UpdateByName(IntVars, name, value); }
void SavedFsm::UpdateFloat(std::string_view name, float value) { UpdateByName(FloatVars, name, value); }
void SavedFsm::UpdateString(std::string_view name, const std::string& value) { UpdateByName(StringVars, name, value); }
void SavedFsm::UpdateVector3(std::string_view name, const Vector3& value) { UpdateByName(Vec3Vars, name, value); }

void SavedFsm::Copy(const SavedFsm* other) {
  if (other == nullptr) return;
  Name = other->Name;
  ActiveStateName = other->ActiveStateName;
  CopyKind(BoolVars, other->BoolVars);
  CopyKind(IntVars, other->IntVars);
  CopyKind(FloatVars, other->FloatVars);
  CopyKind(StringVars, other->StringVars);
  CopyKind(Vec3Vars, other->Vec3Vars);
}

SavedFsm* SerializedScene::FindFsm(std::string_view path) {
  for (SavedFsm& f : FSMSaveData)
    if (f.GameObjectPath == path) return &f;
  return nullptr;
}

SavedTransform* SerializedScene::FindTransform(std::string_view path) {
  for (SavedTransform& t : TransformSaveData)
    if (t.GameObjectPath == path) return &t;
  return nullptr;
}

// --- SerializerBase --------------------------------------------------------------------

Vector3 SerializerBase::Position() const { return transform()->position(); }
ostrel::Quaternion SerializerBase::Rotation() const { return transform()->rotation(); }
Vector3 SerializerBase::Scale() const { return transform()->localScale(); }

const std::string& SerializerBase::FullObjectName() {
  if (_fullNamePath.empty()) _fullNamePath = MOSKTools::GetFullName(gameObject());
  return _fullNamePath;
}

SavedTransform SerializerBase::SaveTransform() {
  _serializedTransform.GameObjectPath = FullObjectName();
  _serializedTransform.Position = Position();
  _serializedTransform.Rotation = Rotation();
  _serializedTransform.Scale = Scale();
  return _serializedTransform;
}

void SerializerBase::LoadTransform(const SavedTransform* saved) {
  if (saved == nullptr) return;
  transform()->SetLocalScale(saved->Scale);
  transform()->SetPositionAndRotation(saved->Position, saved->Rotation);
}

void SerializerBase::PrintLoadError(std::string_view message, const GameObject* object) {
  if (object != nullptr) {
    MOSKDebug::LogError("Load Error: " + DescribeObject(object) + ": " + std::string(message), object);
  } else {
    MOSKDebug::LogError("Load Error: " + std::string(message));
  }
}

void SerializerBase::PrintSaveError(std::string_view message, const GameObject* object) {
  if (object != nullptr) {
    MOSKDebug::LogError("Save Error: " + DescribeObject(object) + ": " + std::string(message), object);
  } else {
    MOSKDebug::LogError("Save Error: " + std::string(message));
  }
}

// --- FsmSerializer -----------------------------------------------------------------------

namespace {
// Adventure templates carry the serializer beside their mission graph, so that
// a save point records the graph's state and variables.
[[maybe_unused]] const bool g_fsmSerializerRegistered = [] {
  ostrel::ComponentRegistry::Register<FsmSerializer>();
  return true;
}();
}  // namespace

void FsmSerializer::Initialize() {
  if (_initialized) return;
  _initialized = true;
  for (FsmComponent* c : FsmComponent::GetFsmsOnGameObject(gameObject())) _allFsms.emplace_back(c);
}

void FsmSerializer::StartFSMs() {
  for (const auto& ref : _allFsms)
    if (FsmComponent* c = ref.get(); c != nullptr && c->fsm() != nullptr) c->fsm()->Start();
}

FsmComponent* FsmSerializer::GetGraphFsm(std::string_view name) const {
  if (name.empty() || !_initialized) return nullptr;
  for (const auto& ref : _allFsms)
    if (FsmComponent* c = ref.get(); c != nullptr && c->FsmName() == name) return c;
  return nullptr;
}

int FsmSerializer::IndexOfFSM(const FsmComponent* fsm) const {
  if (fsm == nullptr || !_initialized) return -1;
  for (size_t i = 0; i < _allFsms.size(); ++i)
    if (_allFsms[i].get() == fsm) return static_cast<int>(i);
  return -1;
}

SavedFsm* FsmSerializer::GetCachedFsm(std::string_view name) {
  for (SavedFsm& f : _cachedFsms)
    if (f.Name == name) return &f;
  return nullptr;
}

const std::vector<SavedFsm>& FsmSerializer::Save() {
  Initialize();
  if (!_cached) {
    _cachedFsms.assign(_allFsms.size(), SavedFsm{});
    _cached = true;
  }
  for (size_t i = 0; i < _allFsms.size() && i < _cachedFsms.size(); ++i) {
    if (FsmComponent* c = _allFsms[i].get()) {
      SerializeFsm(c, _cachedFsms[i]);
      _cachedFsms[i].GameObjectPath = FullObjectName();
    }
  }
  return _cachedFsms;
}

bool FsmSerializer::SerializeFsm(const FsmComponent* component, SavedFsm& record) {
  if (component == nullptr || component->fsm() == nullptr) return false;
  const Fsm& fsm = *component->fsm();
  record.Name = fsm.name();
  record.ActiveStateName = fsm.ActiveStateName();
  CaptureKind<bool>(fsm.variables(), record, true);
  CaptureKind<int>(fsm.variables(), record, true);
  CaptureKind<float>(fsm.variables(), record, true);
  CaptureKind<std::string>(fsm.variables(), record, true);
  CaptureKind<Vector3>(fsm.variables(), record, true);
  return true;
}

std::optional<SavedFsm> FsmSerializer::SerializeFsm(const FsmComponent* component) {
  SavedFsm record;
  if (!SerializeFsm(component, record)) return std::nullopt;
  return record;
}

void FsmSerializer::LoadActiveState(FsmComponent* component, const std::string& stateName) {
  if (component == nullptr || component->fsm() == nullptr) return;
  Fsm& fsm = *component->fsm();
  fsm.Stop();
  if (stateName.empty()) return;
  if (fsm.FindState(stateName) != nullptr) {
    fsm.SetStartState(stateName);
  } else {
    PrintLoadWarning("Unable to find state: " + stateName, component->gameObject());
  }
}

namespace {

// Sets the graph's variables of one kind from the saved entries, keeping the
// cached record in step. Missing variables are skipped.
template <class T, class Entry>
void RestoreKind(Fsm& fsm, const std::vector<Entry>& saved, SavedFsm* cache) {
  for (const Entry& entry : saved) {
    if (auto* variable = fsm.variables().template Find<T>(entry.Name)) {
      variable->SetValue(entry.Value);
      if (cache != nullptr) UpdateByName(ArrayOf<T>(*cache), entry.Name, entry.Value);
    }
  }
}

}  // namespace

void FsmSerializer::Load(const SavedFsm* saved) {
  if (saved == nullptr) return;
  if (!_cached) Save();
  FsmComponent* component = GetGraphFsm(saved->Name);
  if (component == nullptr) {
    PrintLoadError("Unable to find FSM: " + saved->Name, gameObject());
    return;
  }
  SavedFsm* cache = GetCachedFsm(saved->Name);
  if (cache == nullptr) {
    PrintLoadError("Unable to find cached FSM: " + saved->Name, gameObject());
    return;
  }
  cache->Name = saved->Name;
  cache->ActiveStateName = saved->ActiveStateName;
  LoadActiveState(component, saved->ActiveStateName);
  Fsm& fsm = *component->fsm();
  const auto& vars = fsm.variables();
  // Count mismatches and missing variables are warnings, which emit nothing.
  if (!vars.GetVariables<bool>().empty() && !saved->BoolVars.empty()) RestoreKind<bool>(fsm, saved->BoolVars, cache);
  if (!vars.GetVariables<int>().empty() && !saved->IntVars.empty()) RestoreKind<int>(fsm, saved->IntVars, cache);
  RestoreKind<float>(fsm, saved->FloatVars, cache);
  if (!vars.GetVariables<std::string>().empty()) RestoreKind<std::string>(fsm, saved->StringVars, cache);
  if (!vars.GetVariables<Vector3>().empty()) RestoreKind<Vector3>(fsm, saved->Vec3Vars, cache);
}

void FsmSerializer::Load(const std::vector<SavedFsm>& saved) {
  if (!_cached) Save();
  for (const SavedFsm& s : saved) Load(&s);
}

void FsmSerializer::RestoreFsm(FsmComponent* component, const SavedFsm* saved) {
  if (saved == nullptr || component == nullptr || component->fsm() == nullptr) return;
  LoadActiveState(component, saved->ActiveStateName);
  Fsm& fsm = *component->fsm();
  RestoreKind<bool>(fsm, saved->BoolVars, nullptr);
  RestoreKind<int>(fsm, saved->IntVars, nullptr);
  RestoreKind<float>(fsm, saved->FloatVars, nullptr);
  RestoreKind<std::string>(fsm, saved->StringVars, nullptr);
  RestoreKind<Vector3>(fsm, saved->Vec3Vars, nullptr);
  fsm.Start();
}

// --- SceneSerializer -----------------------------------------------------------------------

void SceneSerializer::RegisterAll(ostrel::Transform* root) {
  if (root == nullptr) return;
  GameObject* go = root->gameObject();
  if (auto* fsm = go->GetComponent<FsmSerializer>()) Register(fsm);
  if (auto* t = go->GetComponent<ITransformSerializer>()) Register(t);
  for (ostrel::Transform* child : std::vector<ostrel::Transform*>(root->children())) RegisterAll(child);
}

void SceneSerializer::UnregisterAll(ostrel::Transform* root) {
  if (root == nullptr) return;
  GameObject* go = root->gameObject();
  if (auto* fsm = go->GetComponent<FsmSerializer>()) Unregister(fsm);
  if (auto* t = go->GetComponent<ITransformSerializer>()) Unregister(t);
  for (ostrel::Transform* child : std::vector<ostrel::Transform*>(root->children())) UnregisterAll(child);
}

void SceneSerializer::Register(FsmSerializer* serializer) {
  if (serializer == nullptr) return;
  if (IsRegistered(serializer)) {
    MOSKDebug::LogError("Trying to add duplicate of serializer on " + serializer->FullObjectName());
    return;
  }
  _fsmSerializers.emplace_back(serializer);
  serializer->RegisteredSceneSerializer = this;
}

void SceneSerializer::Register(ITransformSerializer* serializer) {
  if (serializer == nullptr) return;
  for (const auto& [ref, s] : _transformSerializers)
    if (s == serializer && ref) return;
  auto* component = dynamic_cast<ostrel::Component*>(serializer);
  if (component == nullptr) return;
  _transformSerializers.emplace_back(component, serializer);
}

void SceneSerializer::Unregister(FsmSerializer* serializer) {
  std::erase_if(_fsmSerializers, [&](const auto& ref) { return ref.get() == serializer; });
}

void SceneSerializer::Unregister(ITransformSerializer* serializer) {
  std::erase_if(_transformSerializers, [&](const auto& entry) { return entry.second == serializer; });
}

bool SceneSerializer::IsRegistered(const FsmSerializer* serializer) const {
  if (serializer == nullptr) return false;
  for (const auto& ref : _fsmSerializers)
    if (ref.get() == serializer) return true;
  return false;
}

const SerializedScene& SceneSerializer::Save() {
  _serializedScene.FSMSaveData.clear();
  for (const auto& ref : _fsmSerializers)
    if (FsmSerializer* s = ref.get())
      for (const SavedFsm& f : s->Save()) _serializedScene.FSMSaveData.push_back(f);
  _serializedScene.TransformSaveData.clear();
  for (const auto& [ref, s] : _transformSerializers)
    if (ref) _serializedScene.TransformSaveData.push_back(s->SaveTransform());
  return _serializedScene;
}

void SceneSerializer::Load(const SerializedScene& scene) {
  // Copy first: the record may be our own.
  const SerializedScene record = scene;
  for (const SavedTransform& t : record.TransformSaveData) {
    if (GameObject* go = GameObject::Find(t.GameObjectPath))
      if (auto* s = go->GetComponent<ITransformSerializer>()) s->LoadTransform(&t);
  }
  for (const SavedFsm& f : record.FSMSaveData) {
    if (GameObject* go = GameObject::Find(f.GameObjectPath))
      if (auto* s = go->GetComponent<FsmSerializer>()) s->Load(&f);
  }
  for (const SavedFsm& f : record.FSMSaveData) {
    if (GameObject* go = GameObject::Find(f.GameObjectPath)) {
      go->SetActive(true);
      if (auto* s = go->GetComponent<FsmSerializer>()) s->StartFSMs();
    }
  }
  _serializedScene = record;
}

// --- GlobalVariablesSerializer ----------------------------------------------------------------

namespace {

bool s_hasStoredGlobalsDefaults = false;
std::map<std::string, bool, std::less<>> s_globalBoolStartingValues;
std::map<std::string, int, std::less<>> s_globalIntStartingValues;
std::map<std::string, std::string, std::less<>> s_globalStringStartingValues;
std::map<std::string, Vector3, std::less<>> s_globalVector3StartingValues;

template <class T, class Map>
void StoreKind(Map& map) {
  for (auto* v : FsmVariables::GlobalVariables().GetVariables<T>()) MOSKTools::AddUniqueItem(map, v->name(), v->Value());
}

template <class T, class Map>
void RestoreKindDefaults(const Map& map) {
  for (auto* v : FsmVariables::GlobalVariables().GetVariables<T>()) {
    auto it = map.find(v->name());
    if (it != map.end()) v->SetValue(it->second);
  }
}

template <class T, class Entry>
void LoadGlobalKind(const std::vector<Entry>& saved, SavedFsm& cache, std::string_view kindName,
                    void (*report)(std::string_view)) {
  for (const Entry& entry : saved) {
    if (auto* v = FsmVariables::GlobalVariables().Find<T>(entry.Name)) {
      v->SetValue(entry.Value);
      UpdateByName(ArrayOf<T>(cache), entry.Name, entry.Value);
    } else {
      report("Unable to find global " + std::string(kindName) + " variable: " + entry.Name);
    }
  }
}

}  // namespace

const SavedFsm& GlobalVariablesSerializer::Save() {
  _captured = true;
  const FsmVariables& globals = FsmVariables::GlobalVariables();
  // The kept arrays are made once with the count of that time and never grown.
  CaptureKind<bool>(globals, _cachedFsm, false);
  CaptureKind<int>(globals, _cachedFsm, false);
  CaptureKind<float>(globals, _cachedFsm, false);
  CaptureKind<std::string>(globals, _cachedFsm, false);
  CaptureKind<Vector3>(globals, _cachedFsm, false);
  return _cachedFsm;
}

void GlobalVariablesSerializer::Load(const SavedFsm* saved) {
  if (saved == nullptr) return;
  if (!_captured) Save();
  const SavedFsm record = *saved;
  LoadGlobalKind<bool>(record.BoolVars, _cachedFsm, "bool", &PrintGlobalsLoadError);
  LoadGlobalKind<int>(record.IntVars, _cachedFsm, "int", &PrintGlobalsLoadError);
  LoadGlobalKind<float>(record.FloatVars, _cachedFsm, "float", &PrintGlobalsLoadError);
  LoadGlobalKind<std::string>(record.StringVars, _cachedFsm, "string", &PrintGlobalsLoadError);
  LoadGlobalKind<Vector3>(record.Vec3Vars, _cachedFsm, "Vector3", &PrintGlobalsLoadError);
}

void GlobalVariablesSerializer::StoreGlobalDefaults() {
  if (s_hasStoredGlobalsDefaults) return;
  s_hasStoredGlobalsDefaults = true;
  StoreKind<bool>(s_globalBoolStartingValues);
  StoreKind<int>(s_globalIntStartingValues);
  StoreKind<std::string>(s_globalStringStartingValues);
  StoreKind<Vector3>(s_globalVector3StartingValues);
}

void GlobalVariablesSerializer::RestoreGlobalDefaults() {
  if (!s_hasStoredGlobalsDefaults) {
    MOSKDebug::LogError(
        "Cannot restore global variables if they haven't been stored. Call StoreGlobalVariables() first");
    return;
  }
  RestoreKindDefaults<bool>(s_globalBoolStartingValues);
  RestoreKindDefaults<int>(s_globalIntStartingValues);
  RestoreKindDefaults<std::string>(s_globalStringStartingValues);
  RestoreKindDefaults<Vector3>(s_globalVector3StartingValues);
}

bool GlobalVariablesSerializer::HasStoredGlobalsDefaults() { return s_hasStoredGlobalsDefaults; }

void GlobalVariablesSerializer::PrintGlobalsLoadError(std::string_view text) {
  MOSKDebug::LogError("Globals Load Error: " + std::string(text));
}

}  // namespace MOSK::Common
