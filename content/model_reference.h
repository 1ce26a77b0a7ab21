#pragma once
// A model named in graph data: {"model": "ProductModel", "id": 0}, or null for
// an empty entry. The reference keeps the id and finds the model through the
// catalogue's all view when it is read, so graphs load (and graph-check runs)
// before the content does. Kinds the catalogue has no view of (activations,
// virtues, cutscenes) are found in the current content set.

#include <string>
#include <string_view>

#include "content/content_loader.h"
#include "content/user_collection.h"
#include "platform/engine/io/reflection.h"

namespace MOSK::VARN {

template <class T>
T* FindModelById(int id) {
  using UCM = UserCollectionManager;
  if constexpr (std::is_same_v<T, ProductModel>) return UCM::GetProduct(id, false);
  else if constexpr (std::is_same_v<T, CampaignModel>) return UCM::GetCampaign(id, false);
  else if constexpr (std::is_same_v<T, AdventureModel>) return UCM::GetAdventure(id, false);
  else if constexpr (std::is_same_v<T, HeroModel>) return UCM::GetHero(id, false);
  else if constexpr (std::is_same_v<T, ItemModel>) return UCM::GetItem(id, false);
  else if constexpr (std::is_same_v<T, EnemyModel>) return UCM::GetEnemy(id, false);
  else if constexpr (std::is_same_v<T, EnemyBonusModel>) return UCM::GetEnemyBonus(id, false);
  else if constexpr (std::is_same_v<T, EncounterModel>) return UCM::GetEncounter(id, false);
  else if constexpr (std::is_same_v<T, EncounterGroupModel>) return UCM::GetEncounterGroup(id, false);
  else if constexpr (std::is_same_v<T, TileModel>) return UCM::GetTile(id, false);  // by HashId
  else if constexpr (std::is_same_v<T, TerrainNodeModel>) return UCM::GetTerrainNode(id, false);
  else if constexpr (std::is_same_v<T, RoleModel>) return UCM::GetRole(id, false);
  else if constexpr (std::is_same_v<T, SkillModel>) return UCM::GetSkill(id, false);
  else if constexpr (std::is_same_v<T, TitleModel>) return UCM::GetTitle(id, false);
  else if constexpr (std::is_same_v<T, LastStandModel>) return UCM::GetLastStand(id, false);
  else {
    ContentSet* set = ContentSet::Current();
    return set != nullptr ? set->FindById<T>(id) : nullptr;
  }
}

// "ProductModel" for MOSK.VARN.ProductModel.
std::string ModelKindName(const std::string& dottedTypeName);

template <class T>
class ModelReference {
 public:
  ModelReference() = default;
  explicit ModelReference(int id) : id_(id), set_(true) {}
  ModelReference(const T* model) {  // NOLINT: implicit like a pointer
    if (model != nullptr) {
      if constexpr (std::is_same_v<T, TileModel>) id_ = model->HashId;
      else id_ = model->Id();
      set_ = true;
    }
  }

  // An entry was authored (it may still name a model that does not exist).
  bool IsSet() const { return set_; }
  int id() const { return id_; }
  // The model, or null for an empty entry or an unknown id.
  T* Get() const { return set_ ? FindModelById<T>(id_) : nullptr; }
  T* operator->() const { return Get(); }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  int id_ = 0;
  bool set_ = false;
};

}  // namespace MOSK::VARN

template <class T>
struct ostrel::JsonCodec<MOSK::VARN::ModelReference<T>> {
  static constexpr FieldKind kind = FieldKind::Custom;

  static Json Write(const MOSK::VARN::ModelReference<T>& ref) {
    if (!ref.IsSet()) return Json(nullptr);
    Json out = Json::object();
    out["model"] = MOSK::VARN::ModelKindName(TypeName<T>());
    out["id"] = ref.id();
    return out;
  }

  static void Read(const Json& json, MOSK::VARN::ModelReference<T>& ref, const std::string& path) {
    if (json.is_null()) {
      ref = MOSK::VARN::ModelReference<T>();
      return;
    }
    const Json& object = json_detail::ExpectObject(json, path);
    static constexpr std::string_view kKeys[] = {"model", "id"};
    json_detail::CheckKeys(object, kKeys, path);
    const std::string wanted = MOSK::VARN::ModelKindName(TypeName<T>());
    std::string model;
    auto modelIt = object.find("model");
    if (modelIt == object.end()) throw JsonError(path, "a model reference needs \"model\" and \"id\"");
    json_detail::ReadString(*modelIt, model, JsonPathField(path, "model"));
    if (model != wanted) throw JsonError(JsonPathField(path, "model"), "expected a " + wanted + ", got \"" + model + "\"");
    auto idIt = object.find("id");
    if (idIt == object.end()) throw JsonError(path, "a model reference needs \"model\" and \"id\"");
    int id = 0;
    JsonCodec<int>::Read(*idIt, id, JsonPathField(path, "id"));
    ref = MOSK::VARN::ModelReference<T>(id);
  }
};
