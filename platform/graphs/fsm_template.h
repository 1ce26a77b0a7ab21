#pragma once
// Graph templates: graphs kept as data (files under data/graphs/) that graph
// components and sub-graphs copy. A template's own graph never runs.
//
// The template control names a template and overrides of its variables:
//   {"template": "graphs/Patrol",
//    "overrides": [{"name": "Speed", "value": {"value": 2.5}},
//                  {"name": "Target", "value": {"var": "Enemy"}}]}
// An override's value is a literal ({"value": ...}) or the current value of a
// variable of the graph that runs the sub-graph ({"var": ...}, {"global": ...}),
// read each time the overrides are applied.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/core/object.h"
#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm.h"

namespace ostrel::graphs {

class FsmTemplate : public Object, public std::enable_shared_from_this<FsmTemplate> {
 public:
  explicit FsmTemplate(std::string name);

  // Throws FsmDataError (with `source`) when the data does not load.
  static std::shared_ptr<FsmTemplate> FromJson(std::string name, const Json& json, std::string source = {});
  static std::shared_ptr<FsmTemplate> FromFsm(std::string name, std::unique_ptr<Fsm> fsm);
  // Makes Resources::Load<FsmTemplate>("graphs/Patrol") read data/graphs/Patrol.json;
  // a file that does not load logs its error and gives no template.
  static void RegisterResourceLoader();
  // The template at a resource path; null (logged) when missing or broken.
  static std::shared_ptr<FsmTemplate> Load(std::string_view path);

  const Fsm& fsm() const { return *fsm_; }
  Fsm& fsm() { return *fsm_; }
  const std::string& source() const { return source_; }

 private:
  std::unique_ptr<Fsm> fsm_;
  std::string source_;
};

struct FsmVarOverride {
  std::string name;
  Json value;  // {"value": ...}, {"var": "Name"} or {"global": "Name"}
};

class FsmTemplateControl {
 public:
  FsmTemplateControl() = default;
  FsmTemplateControl(const FsmTemplateControl& other)
      : fsmTemplate(other.fsmTemplate), fsmVarOverrides(other.fsmVarOverrides), template_(other.template_) {}
  FsmTemplateControl& operator=(const FsmTemplateControl& other) {
    fsmTemplate = other.fsmTemplate;
    fsmVarOverrides = other.fsmVarOverrides;
    template_ = other.template_;
    return *this;
  }

  // Resource path of the template ("graphs/Patrol"); empty for none.
  std::string fsmTemplate;
  std::vector<FsmVarOverride> fsmVarOverrides;

  // A template given by code (instead of a path).
  void SetTemplate(std::shared_ptr<FsmTemplate> fsmTemplateAsset);
  // The template, loaded from its path on first use; null for none.
  std::shared_ptr<FsmTemplate> GetTemplate() const;
  bool HasTemplate() const { return template_ || !fsmTemplate.empty(); }

  // A new graph copied from the template (null without one), given a fresh id.
  std::unique_ptr<Fsm> InstantiateFsm();
  // The id of the last graph made from this control (0 before the first).
  int ID() const { return id_; }

  // Refreshes the override values from `source` (the graph that runs the
  // sub-graph) and writes them into `target`'s variables. Problems are logged.
  void ApplyOverrides(Fsm& target, const Fsm* source) const;

 private:
  mutable std::shared_ptr<FsmTemplate> template_;
  int id_ = 0;
};

}  // namespace ostrel::graphs

namespace ostrel {
template <>
struct JsonCodec<graphs::FsmTemplateControl> {
  static constexpr FieldKind kind = FieldKind::Custom;
  static Json Write(const graphs::FsmTemplateControl& control);
  static void Read(const Json& json, graphs::FsmTemplateControl& control, const std::string& path);
};
}  // namespace ostrel
