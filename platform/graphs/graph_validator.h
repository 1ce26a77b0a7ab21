#pragma once
// The offline check of authored graphs (what tools/graph-check runs): loads
// graph files and the graph components of object templates, and reports
//   - data that does not load (unknown action types or fields, wrong values),
//   - every action's authoring check (ErrorCheck),
//   - required fields that are not set and variable-only fields given a literal,
//   - references to local variables that do not exist or have another type,
//   - template objects named by a field that must carry a component and lack it,
//   - events a state can send (event fields, fixed names) without a transition,
//   - graphs that receive ADVENTURE_END_VICTORY or ADVENTURE_END_FAILURE
//     without a global transition for it,
//   - global transitions on events the graph does not declare (the game only
//     sends events a graph declares).
// A JSON file is a graph when its top object has "states", an object
// template when it has "components" or "children"; other files are skipped.

#include <map>
#include <string>
#include <vector>

#include "platform/engine/io/reflection.h"
#include "platform/graphs/fsm.h"

namespace ostrel::graphs {

struct GraphProblem {
  std::string file;    // as given (relative to the checked folder)
  std::string object;  // path of the object inside a template, empty for graph files
  std::string fsm;     // graph name, empty for load errors
  std::string state;   // empty for problems of the whole graph
  std::string message;

  // "<file>: [<object>: ]FSM "<fsm>": [state "<state>": ]<message>", or
  // "<file>: <message>" for data that does not load.
  std::string Line() const;
};

class GraphValidator {
 public:
  // The component type names of each local id of an object template.
  using TemplateComponents = std::map<std::string, std::vector<std::string>>;

  // Checks a loaded graph. `data` is the graph's JSON when known: the
  // required-field rule then judges fields by what the author wrote.
  // `components` (inside a template) lets fields that must carry a component
  // be judged; fields that refer to variables are not.
  std::vector<GraphProblem> CheckFsm(Fsm& fsm, const Json* data, const std::string& file,
                                     const std::string& object = {}, const TemplateComponents* components = nullptr);
  // One JSON file (graph, object template, or neither).
  std::vector<GraphProblem> CheckFile(const std::string& fullPath, const std::string& displayName);
  // Every .json file under the folder, in path order. Graph templates named
  // by sub-graphs and components resolve against this folder as the data folder.
  std::vector<GraphProblem> CheckFolder(const std::string& folder);

  // Events that can be sent to a graph by the game and must reach it from any state.
  static const std::vector<std::string>& EndEvents();
};

}  // namespace ostrel::graphs
