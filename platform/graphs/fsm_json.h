#pragma once
// The graph data format (JSON), used by graph files under data/graphs/ and by
// graph components inside object templates:
//
//   { "name": "FSM", "description": "", "startState": "Idle", "restartOnEnable": true,
//     "variables": [{"name": "Count", "type": "int", "value": 0},
//                   {"name": "Spots", "type": "array", "elementType": "vector3", "value": []}],
//     "events": [{"name": "ROUND_START", "global": true}],
//     "globalTransitions": [{"event": "ROUND_START", "to": "Round"}],
//     "states": [{"name": "Idle",
//                 "actions": [{"type": "ostrel.graphs.RandomInt", "fields": {"min": {"value": 1}}}],
//                 "transitions": [{"event": "FINISHED", "to": "Round"}]}] }
//
// Optional graph keys: "watermark", "showStateLabel", "enableDebugFlow",
// "exposedEvents" (names). Variable types: int, float, bool, string, vector3,
// gameObject, object, array. Action types are registered class names (see
// action_registry.h); "fields" holds their field data (see fsm_fields.h).
// Loading applies each action's constructor defaults, then its Reset, then
// the data. Unknown keys, action types and fields, wrongly typed values,
// duplicate names and transitions to missing states are errors naming the
// JSON path.

#include <memory>
#include <string>
#include <string_view>

#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm.h"

namespace ostrel::graphs {

// A graph that does not load: "<source>: <path>: <message>".
class FsmDataError : public JsonError {
 public:
  FsmDataError(std::string source, const JsonError& error);
  const std::string& source() const { return source_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string source_;
  std::string message_;
};

// Reads graph data into `fsm` (a new graph). Throws JsonError naming the path.
void ReadFsmJson(const Json& json, Fsm& fsm, const std::string& path = {});
// The data of a graph. Object references go through the current ReferenceContext.
Json FsmToJsonValue(const Fsm& fsm);

// A new graph from data. Throws FsmDataError with `source` (usually the file).
std::unique_ptr<Fsm> LoadFsm(const Json& json, const std::string& source = {});
std::unique_ptr<Fsm> LoadFsmText(std::string_view text, const std::string& source = {});

// One variable's data ({"name", "type", "value"[, "elementType"]}).
Json VariableToJson(const NamedVariable& variable);
std::shared_ptr<NamedVariable> VariableFromJson(const Json& json, const std::string& path);

}  // namespace ostrel::graphs
