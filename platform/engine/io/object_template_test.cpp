/*
 * Checks object templates end to end: JSON text or a builder function becomes a template,
 * Instantiate turns it into live objects, and the assertions compare each copy with its source.
 * The components in game::board are the test subjects; they append their Awake and OnEnable calls
 * to one list owned by the fixture, so order can be compared as plain strings. The fixture
 * registers the component types first, because a data template is checked against the registry
 * while it loads. Later tests cover error messages, loading from disk and the registry by itself.
 */
#include "platform/engine/io/object_template.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/engine/core/application.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/core/transform.h"

namespace game::board {

// Does not own the list. It points at the running fixture's events between SetUp and TearDown and
// is null otherwise, so the components test it before writing.
std::vector<std::string>* g_events = nullptr;

class Marker : public ostrel::Behaviour {
 public:
  // Printed in the Awake event, which shows whether the field was set in time: kBoard's 4 gives
  // "Marker.Marker.Awake(4)", while a late write would give 0.
  int Value = 0;
  void Awake() override {
    if (g_events) g_events->push_back(gameObject()->name() + ".Marker.Awake(" + std::to_string(Value) + ")");
  }
};
OSTREL_FIELDS(Marker, Value)

class Tile : public ostrel::Behaviour {
 public:
  int Id = 0;
  float Speed = 1.0f;
  std::vector<int> Exits;
  // The JSON may name the component type or just the object; an object without a Marker is refused
  // while the template loads.
  ostrel::Ref<Marker> Target;
  // A GameObject reference resolves to the named object itself, not to one of its components.
  ostrel::Ref<ostrel::GameObject> Anchor;
  // kBoard points this at "deep", whose component list has no Transform, so it covers the
  // Transform that comes with the object.
  ostrel::Ref<ostrel::Transform> Pivot;
  ostrel::Ref<Marker> Nearest;  // by object: the first Marker on it
  std::vector<ostrel::Ref<Marker>> Spawns;
  std::map<std::string, ostrel::Ref<ostrel::GameObject>> Named;

  // What the fields held when Awake ran.
  int awake_id = -1;
  // Stays false if Target is still empty when Awake runs, even if the reference is filled in
  // later.
  bool awake_saw_target = false;
  void Awake() override {
    awake_id = Id;
    awake_saw_target = static_cast<bool>(Target);
    if (g_events) g_events->push_back(gameObject()->name() + ".Tile.Awake(" + std::to_string(Id) + ")");
  }
  void OnEnable() override {
    if (g_events) g_events->push_back(gameObject()->name() + ".Tile.OnEnable");
  }
};
// awake_id and awake_saw_target are not listed because they are results, not template data. The
// order of the names is also the key order that the FieldsToJson test expects.
OSTREL_FIELDS(Tile, Id, Speed, Exits, Target, Anchor, Pivot, Nearest, Spawns, Named)

// A plain component (cannot be disabled) without fields.
class Plain : public ostrel::Component {};

}  // namespace game::board

namespace ostrel {
namespace {

using game::board::Marker;
using game::board::Plain;
using game::board::Tile;

class ObjectTemplateTest : public ::testing::Test {
 protected:
  // Runs before each test, so the same three types are registered again and again within one
  // process.
  void SetUp() override {
    ComponentRegistry::Register<Tile>();
    ComponentRegistry::Register<Marker>();
    ComponentRegistry::Register<Plain>();
    game::board::g_events = &events;
  }
  // events is declared after engine and is therefore destroyed before it. With the pointer cleared
  // here, a callback during engine teardown finds null instead of a dead vector.
  void TearDown() override { game::board::g_events = nullptr; }

  Engine engine;
  std::vector<std::string> events;
};

// The root has no "name", so it takes the template's. Its references point at ids that occur
// further down in the text, so they cannot be resolved in a single pass from the top. Holder is
// inactive and Deep's Tile is disabled, which lets the tests tell those two states apart.
constexpr const char* kBoard = R"({
  "id": "root",
  "tag": "Board",
  "layer": 5,
  "position": {"x": 1, "y": 2, "z": 3},
  "components": [
    {"type": "game.board.Tile", "fields": {
      "Id": 7, "Speed": 2.5, "Exits": [1, 2],
      "Target": {"component": "game.board.Marker", "object": "marker"},
      "Anchor": {"object": "marker"},
      "Pivot": {"object": "deep"},
      "Nearest": {"object": "marker"},
      "Spawns": [{"object": "marker"}, null, {"component": "game.board.Marker", "object": "marker"}],
      "Named": {"deep": {"object": "deep"}, "self": {"object": "root"}}}}
  ],
  "children": [
    {"id": "marker", "name": "Marker", "euler": {"x": 0, "y": 90, "z": 0},
     "components": [{"type": "game.board.Marker", "fields": {"Value": 4}}]},
    {"name": "Holder", "active": false, "scale": {"x": 2, "y": 2, "z": 2},
     "children": [{"id": "deep", "name": "Deep",
                   "components": [{"type": "game.board.Tile", "enabled": false, "fields": {"Id": 9}}]}]}
  ]
})";

TEST_F(ObjectTemplateTest, CopiesAreIndependentTreesWithResolvedReferences) {
  auto board = ObjectTemplate::FromJsonText("Board", kBoard, "templates/Board.json");
  GameObject* a = Instantiate(board);
  GameObject* b = Instantiate(board);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(a, b);
  // Both copies get the same checks, so a reference that led into the other copy would fail for at
  // least one of them.
  for (GameObject* copy : {a, b}) {
    EXPECT_EQ(copy->name(), "Board(Clone)");
    EXPECT_EQ(copy->tag(), "Board");
    EXPECT_EQ(copy->layer(), 5);
    EXPECT_EQ(copy->transform()->localPosition(), Vector3(1, 2, 3));
    ASSERT_EQ(copy->transform()->childCount(), 2);
    Transform* marker = copy->transform()->GetChild(0);
    Transform* holder = copy->transform()->GetChild(1);
    EXPECT_EQ(marker->gameObject()->name(), "Marker");  // only the root is renamed
    // Compared with a tolerance because the angle has gone through a quaternion and back.
    EXPECT_NEAR(marker->localEulerAngles().y, 90.0f, 1e-3f);
    EXPECT_FALSE(holder->gameObject()->activeSelf());
    EXPECT_EQ(holder->localScale(), Vector3(2, 2, 2));
    Transform* deep = holder->Find("Deep");
    ASSERT_NE(deep, nullptr);
    EXPECT_FALSE(deep->GetComponent<Tile>()->enabled());
    EXPECT_EQ(deep->GetComponent<Tile>()->Id, 9);

    Tile* tile = copy->GetComponent<Tile>();
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->Id, 7);
    // 2.5 has an exact float form, so plain equality holds.
    EXPECT_EQ(tile->Speed, 2.5f);
    EXPECT_EQ(tile->Exits, (std::vector<int>{1, 2}));
    // References point into the same copy.
    EXPECT_EQ(tile->Target.get(), marker->GetComponent<Marker>());
    EXPECT_EQ(tile->Nearest.get(), marker->GetComponent<Marker>());
    EXPECT_EQ(tile->Anchor.get(), marker->gameObject());
    EXPECT_EQ(tile->Pivot.get(), deep);
    EXPECT_EQ(tile->Target->Value, 4);
    ASSERT_EQ(tile->Spawns.size(), 3u);  // references inside lists and maps resolve too
    EXPECT_EQ(tile->Spawns[0].get(), tile->Target.get());
    // A JSON null keeps its place in the list as an empty reference, which is why the size above
    // is 3 and not 2.
    EXPECT_FALSE(tile->Spawns[1]);
    EXPECT_EQ(tile->Spawns[2].get(), tile->Target.get());
    EXPECT_EQ(tile->Named["deep"].get(), deep->gameObject());
    EXPECT_EQ(tile->Named["self"].get(), copy);
  }
  // Changing one copy leaves the other and the template alone.
  a->GetComponent<Tile>()->Exits.push_back(3);
  EXPECT_EQ(b->GetComponent<Tile>()->Exits.size(), 2u);
  // This third copy is made after the change to the first, so a size of 2 shows that the
  // template's own data was not touched.
  EXPECT_EQ(Instantiate(board)->GetComponent<Tile>()->Exits.size(), 2u);
}

TEST_F(ObjectTemplateTest, AwakeRunsAfterEveryFieldAndReferenceIsSet) {
  auto board = ObjectTemplate::FromJsonText("Board", kBoard);
  GameObject* copy = Instantiate(board);
  Tile* tile = copy->GetComponent<Tile>();
  // 7 comes from the JSON; -1 would mean that Awake had not run, and 0 that it ran before the
  // fields were read.
  EXPECT_EQ(tile->awake_id, 7);
  EXPECT_TRUE(tile->awake_saw_target);
  // Creation order, inactive objects left out; names already carry "(Clone)".
  EXPECT_EQ(events, (std::vector<std::string>{"Board(Clone).Tile.Awake(7)", "Board(Clone).Tile.OnEnable",
                                              "Marker.Marker.Awake(4)"}));
  // Emptied so that the next comparison holds just what activating Holder causes.
  events.clear();
  Transform* deep = copy->transform()->GetChild(1)->GetChild(0);
  // Deep is active itself but sits under the inactive Holder, so its Awake has been waiting for
  // this call.
  copy->transform()->GetChild(1)->gameObject()->SetActive(true);
  EXPECT_EQ(events, (std::vector<std::string>{"Deep.Tile.Awake(9)"}));  // disabled: no OnEnable
  EXPECT_EQ(deep->GetComponent<Tile>()->awake_id, 9);
}

// Covers both placements: the template's local pose kept under a parent, and a world pose that
// replaces it.
TEST_F(ObjectTemplateTest, InstantiateUnderAParentAndAtAWorldPose) {
  auto board = ObjectTemplate::FromJsonText("Board", kBoard);
  GameObject* parent = GameObject::Create("Parent");
  parent->transform()->SetPosition(Vector3(10, 0, 0));
  GameObject* local = Instantiate(board, parent->transform());
  EXPECT_EQ(local->transform()->parent(), parent->transform());
  EXPECT_EQ(local->transform()->localPosition(), Vector3(1, 2, 3));
  // The parent stands at x = 10 and is neither turned nor scaled, so local (1, 2, 3) becomes world
  // (11, 2, 3).
  EXPECT_EQ(local->transform()->position(), Vector3(11, 2, 3));

  const Quaternion turn = Quaternion::Euler(0, 180, 0);
  GameObject* placed = Instantiate(board, Vector3(5, 5, 5), turn, parent->transform());
  EXPECT_EQ(placed->transform()->parent(), parent->transform());
  // The pose given is a world pose even with a parent: treating it as local would put the copy at
  // (15, 5, 5).
  EXPECT_EQ(placed->transform()->position(), Vector3(5, 5, 5));
  EXPECT_NEAR(Quaternion::Angle(placed->transform()->rotation(), turn), 0.0f, 1e-3f);

  // Has to exist before the call whose error it is meant to catch.
  LogCapture log;
  // The typed empty pointer selects the shared_ptr overload, the one that accepts a missing
  // template.
  EXPECT_EQ(Instantiate(std::shared_ptr<ObjectTemplate>()), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "Instantiate: the template is null"));
}

TEST_F(ObjectTemplateTest, LoadErrorsNameTheFileAndThePath) {
  struct Case {
    const char* json;
    const char* message;
  };
  // Each row pairs a document with the start of its error. Paths count from zero, so a fault in
  // the second child begins with "children[1]", and a fault in the root value itself has no path.
  // The row with "model" also names an id that does not exist, which fixes the order of the
  // checks: the unknown key is reported first.
  const Case cases[] = {
      {R"({"components": [{"type": "game.board.Nope"}]})",
       "components[0].type: unknown component type \"game.board.Nope\""},
      {R"({"components": [{"fields": {}}]})", "components[0]: a component needs \"type\""},
      {R"({"components": [{"type": "game.board.Tile", "fields": {"Idd": 1}}]})",
       "components[0].fields.Idd: unknown field of game.board.Tile"},
      {R"({"children": [{}, {"components": [{"type": "game.board.Tile", "fields": {"Speed": "fast"}}]}]})",
       "children[1].components[0].fields.Speed: expected number, got string"},
      {R"({"components": [{"type": "game.board.Tile", "fields": {"Exits": [1, "2"]}}]})",
       "components[0].fields.Exits[1]: expected integer, got string"},
      {R"({"components": [{"type": "game.board.Tile", "fields": {"Target": {"object": "nobody"}}}]})",
       "components[0].fields.Target.object: unknown local id \"nobody\""},
      {R"({"id": "me", "components": [{"type": "game.board.Tile", "fields": {"Target": {"object": "me"}}}]})",
       "components[0].fields.Target: object \"me\" has no game.board.Marker"},
      {R"({"id": "me", "components": [{"type": "game.board.Tile",
           "fields": {"Target": {"component": "game.board.Tile", "object": "me"}}}]})",
       "components[0].fields.Target: game.board.Tile is not a game.board.Marker"},
      {R"({"components": [{"type": "game.board.Tile", "fields": {"Target": {"component": "game.board.Marker"}}}]})",
       "components[0].fields.Target: an object reference needs \"object\" with a local id"},
      {R"({"components": [{"type": "game.board.Tile", "fields": {"Target": {"object": "a", "model": 3}}}]})",
       "components[0].fields.Target.model: unknown key in an object reference"},
      {R"({"components": [{"type": "game.board.Tile", "fields": {"Anchor": "marker"}}]})",
       "components[0].fields.Anchor: expected object reference, got string"},
      {R"({"components": [{"type": "game.board.Plain", "enabled": false}]})",
       "components[0].enabled: game.board.Plain cannot be disabled"},
      {R"({"components": [{"type": "game.board.Tile", "fields": []}]})",
       "components[0].fields: expected object, got array"},
      {R"({"id": "x", "children": [{"id": "x"}]})", "children[0].id: local id \"x\" is used twice"},
      {R"({"nmae": "typo"})", "nmae: unknown key"},
      {R"({"layer": 40})", "layer: a layer is 0 to 31"},
      {R"({"rotation": {"w": 1}, "euler": {"y": 1}})", "euler: give \"rotation\" or \"euler\", not both"},
      {R"({"rotation": {"w": 0}})", "rotation: not a rotation (zero length)"},
      {R"({"position": [1, 2, 3]})", "position: expected object, got array"},
      {R"({"children": {}})", "children: expected array, got object"},
      {R"({"active": "yes"})", "active: expected boolean, got string"},
      {R"([])", "expected object, got array"},
      {R"({"children": [)", "invalid JSON: "},
  };
  for (const Case& c : cases) {
    // Just TemplateError is caught; an exception of another type leaves the loop and fails the
    // test.
    try {
      ObjectTemplate::FromJsonText("Bad", c.json, "templates/Bad.json");
      // Reached when the bad document loads without an error. It records the failure and lets the
      // remaining rows run.
      ADD_FAILURE() << "loaded: " << c.json;
    } catch (const TemplateError& e) {
      const std::string expected = std::string("templates/Bad.json: ") + c.message;
      // what() is cut to the expected length because the "invalid JSON: " row gives only the
      // beginning of its message. A message shorter than expected still differs.
      EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << c.json;
      EXPECT_EQ(e.source(), "templates/Bad.json");
    }
  }
  // Nothing half-built was left in the scene.
  EXPECT_EQ(GameObject::Find("Bad"), nullptr);
}

TEST_F(ObjectTemplateTest, DeepNestingIsRefused) {
  Json node = Json::object();
  // 101 wraps around the innermost object give 102 nested objects, which is over the limit of 100
  // whether the root counts as level 0 or 1.
  for (int i = 0; i < ObjectTemplate::kMaxDepth + 1; ++i) {
    Json parent = Json::object();
    // The chain built so far moves into a new parent, which then takes its place, so each pass
    // adds one level at the top.
    parent["children"] = Json::array({std::move(node)});
    node = std::move(parent);
  }
  EXPECT_THROW(ObjectTemplate::FromJson("Deep", node), TemplateError);
}

// Builder templates follow the same rule as data templates: nothing wakes until the builder has
// returned.
TEST_F(ObjectTemplateTest, BuilderTemplatesBuildBeforeAwake) {
  auto hud = ObjectTemplate::FromBuilder("Hud", [](GameObject& root) {
    GameObject* child = GameObject::Create("Counter");
    child->transform()->SetParent(root.transform(), false);
    // The Tile is added before Target and Id are assigned, yet Awake must see both. This fails if
    // AddComponent wakes components at once during a build.
    auto* tile = root.AddComponent<Tile>();
    tile->Target = child->AddComponent<Marker>();
    tile->Id = 3;
  });
  GameObject* copy = Instantiate(hud);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Hud(Clone)");
  EXPECT_EQ(copy->GetComponent<Tile>()->awake_id, 3);
  EXPECT_TRUE(copy->GetComponent<Tile>()->awake_saw_target);

  LogCapture log;
  auto broken = ObjectTemplate::FromBuilder("Broken", [](GameObject& root) {
    // Gives the copy a component that could wake, so that the empty event list below means
    // something.
    root.AddComponent<Tile>();
    throw std::runtime_error("no sprite");
  });
  // The Hud copy above has already logged its own Awake and OnEnable.
  events.clear();
  EXPECT_EQ(Instantiate(broken), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "Instantiate Broken: the builder failed: no sprite"));
  EXPECT_EQ(GameObject::Find("Broken"), nullptr);
  EXPECT_TRUE(events.empty());  // the half-built copy never woke

  ObjectTemplate::Register("ui/Hud", [](GameObject& root) { root.SetTag("Hud"); });
  auto registered = ObjectTemplate::Load("ui/Hud");
  ASSERT_NE(registered, nullptr);
  EXPECT_TRUE(registered->isBuilder());
  EXPECT_EQ(Instantiate(registered)->tag(), "Hud");
  // The registration was made through a static function and would otherwise still be there for
  // later tests in this process.
  ObjectTemplate::Unregister("ui/Hud");
}

// Adds a temporary data folder, so that templates are read from real files through Resources.
class TemplateResourcesTest : public ObjectTemplateTest {
 protected:
  void SetUp() override {
    ObjectTemplateTest::SetUp();
    // A writable array and not a pointer to a literal, because mkdtemp replaces the six X
    // characters in place.
    char tmpl[] = "/tmp/ostrel-templates-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    std::filesystem::create_directories(dir_ + "/templates");
    Application::SetDataPath(dir_);
  }
  void TearDown() override {
    // The data path is set through a static function, so it is reset before the folder behind it
    // disappears.
    Application::SetDataPath("");
    std::filesystem::remove_all(dir_);
    ObjectTemplateTest::TearDown();
  }
  void Write(const std::string& relative, const std::string& text) {
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // when Write returns.
    std::ofstream(dir_ + "/" + relative, std::ios::binary) << text;
  }
  std::string dir_;
};

TEST_F(TemplateResourcesTest, DataTemplatesLoadThroughResources) {
  // The three leading bytes are a UTF-8 byte order mark, which the loader has to skip before
  // parsing.
  Write("templates/Board.json", std::string("\xEF\xBB\xBF") + kBoard);
  Write("templates/Broken.json", R"({"components": [{"type": "game.board.Tile", "fields": {"Id": "seven"}}]})");
  auto board = ObjectTemplate::Load("templates/Board");
  ASSERT_NE(board, nullptr);
  EXPECT_FALSE(board->isBuilder());
  // The name is the last part of the path, without folder or extension.
  EXPECT_EQ(board->name(), "Board");
  EXPECT_EQ(Instantiate(board)->name(), "Board(Clone)");
  // Compares pointers: an equal but newly parsed template would fail.
  EXPECT_EQ(Resources::Load<ObjectTemplate>("templates/Board"), board);  // cached

  LogCapture log;
  EXPECT_EQ(ObjectTemplate::Load("templates/Broken"), nullptr);
  EXPECT_TRUE(log.Contains(LogType::Error, "templates/Broken.json: components[0].fields.Id: expected integer, got string"));
  EXPECT_EQ(ObjectTemplate::Load("templates/Missing"), nullptr);
}

TEST_F(ObjectTemplateTest, RegistryCreatesByNameAndReachesFields) {
  EXPECT_TRUE(ComponentRegistry::Contains("game.board.Tile"));
  EXPECT_EQ(ComponentRegistry::Create("game.board.Unknown"), nullptr);
  // Create hands over ownership of a component that no GameObject holds yet.
  std::unique_ptr<Component> made = ComponentRegistry::Create("game.board.Marker");
  ASSERT_NE(dynamic_cast<Marker*>(made.get()), nullptr);
  const auto names = ComponentRegistry::Names();
  EXPECT_NE(std::find(names.begin(), names.end(), "game.board.Plain"), names.end());

  GameObject* go = GameObject::Create("Fields");
  Tile* tile = go->AddComponent<Tile>();
  // 4.5 is exact as a float, so it also prints as 4.5 in the dump below.
  ComponentRegistry::SetField(*tile, "Speed", Json(4.5));
  EXPECT_EQ(tile->Speed, 4.5f);
  EXPECT_EQ(ComponentRegistry::GetField(*tile, "Exits"), Json::array());
  // Compared as text to fix the key order as well as the values. Unset references print as null,
  // empty lists and maps as [] and {}.
  EXPECT_EQ(ComponentRegistry::FieldsToJson(*tile).dump(),
            R"({"Id":0,"Speed":4.5,"Exits":[],"Target":null,"Anchor":null,"Pivot":null,"Nearest":null,"Spawns":[],"Named":{}})");
  EXPECT_THROW(ComponentRegistry::SetField(*tile, "Nope", Json(1)), JsonError);
  EXPECT_THROW(ComponentRegistry::GetField(*go->transform(), "x"), JsonError);  // not registered
  const ComponentRegistry::Entry* entry = ComponentRegistry::FindFor(*tile);
  ASSERT_NE(entry, nullptr);
  // The declared type is Ref<Marker>, but reflection reports one kind for object references.
  EXPECT_EQ(entry->fields->FindField("Target")->kind(), FieldKind::ObjectRef);
}

}  // namespace
}  // namespace ostrel
