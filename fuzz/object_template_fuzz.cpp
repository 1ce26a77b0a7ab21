// Object templates (data/templates, downloaded bundles): loaded, then copied
// into a scene so that references inside them resolve.
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/io/object_template.h"

namespace fuzzboard {

// A second component type, there for Tile's references to point at.
class Marker : public ostrel::Behaviour {
 public:
  int Value = 0;
};
OSTREL_FIELDS(Marker, Value)

class Tile : public ostrel::Behaviour {
 public:
  int Id = 0;
  float Speed = 1.0f;
  std::vector<int> Exits;
  // References to a component, an object and a transform, then the same inside a list and a map,
  // so that each form has to be resolved when the template is copied.
  ostrel::Ref<Marker> Target;
  ostrel::Ref<ostrel::GameObject> Anchor;
  ostrel::Ref<ostrel::Transform> Pivot;
  std::vector<ostrel::Ref<Marker>> Spawns;
  std::map<std::string, ostrel::Ref<ostrel::GameObject>> Named;
};
OSTREL_FIELDS(Tile, Id, Speed, Exits, Target, Anchor, Pivot, Spawns, Named)

}  // namespace fuzzboard

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  varn::fuzz::QuietLog();
  // Registered before the first input, under the type names by which a template can ask for these
  // components.
  ostrel::ComponentRegistry::Register<fuzzboard::Tile>("game.board.Tile");
  ostrel::ComponentRegistry::Register<fuzzboard::Marker>("game.board.Marker");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built on the first input and never deleted, so one engine serves the whole run and no
  // destructor runs at exit.
  static ostrel::Engine* engine = new ostrel::Engine();
  (void)engine;
  try {
    auto original = ostrel::ObjectTemplate::FromJsonText("Fuzz", varn::fuzz::Text(data, size), "fuzz.json");
    if (original) {
      // Destroyed at once, or copies would pile up in the scene from input to input.
      if (ostrel::GameObject* copy = ostrel::Instantiate(*original)) ostrel::Object::DestroyImmediate(copy);
    }
  } catch (const ostrel::JsonError&) {
    // TemplateError and JsonError: a refused template.
  }
  return 0;
}
