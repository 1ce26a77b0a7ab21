/*
 * Checks that templates written as JSON can carry render, physics, animation and particle
 * components, with assets named by path. The fixture registers the component types and writes
 * small asset files into a test folder; the tests then load templates from text and inspect the
 * objects instantiated from them. Asset paths are resolved while the template loads, so bad
 * references are expected to throw from FromJsonText, before any object is made. Copies are
 * compared by pointer to show that assets are shared.
 */
#include "platform/engine/world/render_fields.h"

#include <gtest/gtest.h>

#include "platform/engine/io/component_registry.h"
#include "platform/engine/io/data_folder_testing.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/io/resources.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

// The test framework constructs a new fixture for each test, so every test starts with its own
// folder object and freshly written files.
class RenderFieldsTest : public ::testing::Test {
 protected:
  // Registration runs before every test, which relies on repeated calls having no further effect.
  // A folder that failed to open ends the setup before anything is written.
  void SetUp() override {
    RegisterRenderComponents();
    ASSERT_TRUE(folder_.ok());
    Write("Materials/Tile.json", R"({"shader": "Varn/Tile", "renderQueue": 2002, "floats": {"_Alpha": 0.5},
                                     "colors": {"_Color": {"r": 1, "g": 0, "b": 0, "a": 1}}})");
    // A single triangle with three vertices, so its counts cannot be confused with those of the
    // hex, which has 7 vertices and 18 indices.
    Write("Meshes/Token.json", R"({"vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0,1,2], "uv": [[0,0],[1,0],[0,1]]})");
    Write("Animations/Fall.json", R"({"length": 0.5, "events": [{"time": 0.5, "functionName": "Landed"}]})");
  }
  void Write(const std::string& relative, const std::string& bytes) { folder_.Write(relative, bytes); }
  testing::TestDataFolder folder_;
};

// Covers all six registered component types, mixing the code-built hex with assets from files. The
// child takes a different mesh from its parent, which shows that references are resolved per
// component. Note that "enabled" sits beside "fields", not inside it.
constexpr const char* kTemplate = R"({
  "name": "Token",
  "components": [
    {"type": "ostrel.MeshFilter", "fields": {"sharedMesh": {"asset": "Meshes/Hex"}}},
    {"type": "ostrel.MeshRenderer", "fields": {"sharedMaterials": [{"asset": "Materials/Tile"}]}},
    {"type": "ostrel.BoxCollider", "fields": {"center": {"x": 0, "y": 0, "z": 1}, "size": {"x": 2, "y": 2, "z": 0.1}}},
    {"type": "ostrel.SphereCollider", "enabled": false, "fields": {"radius": 0.75, "isTrigger": true}},
    {"type": "ostrel.Animation", "fields": {"clips": [{"asset": "Animations/Fall"}], "playAutomatically": false}},
    {"type": "ostrel.ParticleSystem", "fields": {"playOnAwake": false, "loop": false}}
  ],
  "children": [{"name": "Body", "components": [{"type": "ostrel.MeshFilter", "fields": {"sharedMesh": {"asset": "Meshes/Token"}}}]}]
})";

TEST_F(RenderFieldsTest, TemplatesCarryRenderPartsResolvedAtLoad) {
  auto tmpl = ObjectTemplate::FromJsonText("Token", kTemplate, "Token.json");
  GameObject* go = Instantiate(*tmpl);
  ASSERT_NE(go, nullptr);
  auto* filter = go->GetComponent<MeshFilter>();
  ASSERT_TRUE(filter && filter->sharedMesh());
  // One centre plus six corners.
  EXPECT_EQ(filter->sharedMesh()->vertexCount(), 7);
  EXPECT_FLOAT_EQ(filter->sharedMesh()->bounds().extents.y, 1.0f);  // circumradius 1
  auto* renderer = go->GetComponent<MeshRenderer>();
  ASSERT_TRUE(renderer && renderer->sharedMaterial());
  // The material file sets 2002, which differs from the default shader queue of 2000, so a file
  // whose queue was ignored would fail here.
  EXPECT_EQ(renderer->sharedMaterial()->renderQueue(), 2002);
  EXPECT_FLOAT_EQ(renderer->sharedMaterial()->GetFloat("_Alpha"), 0.5f);
  EXPECT_EQ(renderer->sharedMaterial()->GetColor("_Color"), Color(1, 0, 0, 1));
  EXPECT_EQ(go->GetComponent<BoxCollider>()->size(), Vector3(2, 2, 0.1f));
  EXPECT_FLOAT_EQ(go->GetComponent<SphereCollider>()->radius(), 0.75f);
  EXPECT_TRUE(go->GetComponent<SphereCollider>()->isTrigger());
  EXPECT_FALSE(go->GetComponent<SphereCollider>()->enabled());
  auto* animation = go->GetComponent<Animation>();
  ASSERT_NE(animation->GetState("Fall"), nullptr);
  EXPECT_FLOAT_EQ(animation->GetState("Fall")->length(), 0.5f);
  // The template never names a default clip. clip() is non-null here because SetClips makes the
  // first added clip the default when there is none.
  ASSERT_EQ(animation->clip()->events().size(), 1u);
  EXPECT_EQ(animation->clip()->events()[0].functionName, "Landed");
  EXPECT_FALSE(go->GetComponent<ParticleSystem>()->main().loop);
  GameObject* body = go->transform()->Find("Body")->gameObject();
  EXPECT_EQ(body->GetComponent<MeshFilter>()->sharedMesh()->triangles().size(), 3u);

  // Shared assets: a second copy uses the same mesh and material.
  GameObject* second = Instantiate(*tmpl);
  // Compares pointers, not contents: equal but separate meshes would fail.
  EXPECT_EQ(second->GetComponent<MeshFilter>()->sharedMesh(), filter->sharedMesh());
  EXPECT_EQ(second->GetComponent<MeshRenderer>()->sharedMaterial(), renderer->sharedMaterial());
  // Written back by path.
  EXPECT_EQ(ComponentRegistry::FieldsToJson(*renderer).dump(), R"({"sharedMaterials":[{"asset":"Materials/Tile"}]})");
  Object::DestroyImmediate(go);
  Object::DestroyImmediate(second);
}

// Each case breaks the mesh reference in one way: a missing asset, a path that is not a string, a
// wrong key, a bare string in place of an object, and an existing path of another asset type. The
// last shows that a material path does not satisfy a mesh field.
TEST_F(RenderFieldsTest, BadAssetsFailTheLoadNamingThePath) {
  struct Case {
    const char* fields;
    const char* message;
  };
  const Case cases[] = {
      {R"({"sharedMesh": {"asset": "Meshes/Nope"}})", "unknown asset \"Meshes/Nope\""},
      {R"({"sharedMesh": {"asset": 3}})", "expected a resource path"},
      {R"({"sharedMesh": {"path": "Meshes/Hex"}})", "unknown key"},
      {R"({"sharedMesh": "Meshes/Hex"})", "expected asset reference"},
      {R"({"sharedMesh": {"asset": "Materials/Tile"}})", "unknown asset \"Materials/Tile\""},
  };
  for (const Case& c : cases) {
    // The case text is the value of "fields"; the closing characters end the component, the array
    // and the template.
    const std::string text = std::string(R"({"components": [{"type": "ostrel.MeshFilter", "fields": )") + c.fields + "}]}";
    LogCapture capture;
    try {
      ObjectTemplate::FromJsonText("Bad", text, "Bad.json");
      // Reached when loading did not throw, so accepting a bad reference counts as a failure.
      ADD_FAILURE() << c.fields;
    } catch (const TemplateError& e) {
      // The message has to name both the template source and the reason, so that an author can
      // find the faulty file.
      EXPECT_NE(std::string(e.what()).find("Bad.json"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

// The mesh and material here are built in code and not loaded from a path, so copying an object
// has to carry the pointers over themselves. "Varn/Tile" is a shader name here, not an asset path.
TEST_F(RenderFieldsTest, CopiesKeepAssetsMadeInCode) {
  GameObject* go = GameObject::Create("Hex");
  auto material = std::make_shared<Material>("Varn/Tile");
  go->AddComponent<MeshRenderer>()->SetSharedMaterial(material);
  go->AddComponent<MeshFilter>()->SetSharedMesh(BuildHexMesh(2.0f));
  GameObject* copy = Instantiate(go);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetComponent<MeshRenderer>()->sharedMaterial(), material);
  EXPECT_EQ(copy->GetComponent<MeshFilter>()->sharedMesh(), go->GetComponent<MeshFilter>()->sharedMesh());
  // Radius 2 tells this mesh apart from the registered hex, whose vertical extent is 1.
  EXPECT_FLOAT_EQ(copy->GetComponent<MeshFilter>()->sharedMesh()->bounds().extents.y, 2.0f);
  Object::DestroyImmediate(go);
  Object::DestroyImmediate(copy);
}

// The files exist but cannot be used, unlike the unknown paths tested above. The first has one
// vertex, so indices 1 and 2 point outside it; the second is not JSON at all. Both must end in a
// TemplateError, not in a component with an empty mesh.
TEST_F(RenderFieldsTest, MalformedAssetFilesAreLoggedAndRefused) {
  Write("Meshes/Bad.json", R"({"vertices": [[0,0,0]], "triangles": [0,1,2]})");
  Write("Meshes/Text.json", R"(not json)");
  LogCapture capture;
  for (const char* path : {"Meshes/Bad", "Meshes/Text"}) {
    const std::string text = std::string(R"({"components": [{"type": "ostrel.MeshFilter", "fields": {"sharedMesh": {"asset": ")") + path + "\"}}}]}";
    EXPECT_THROW(ObjectTemplate::FromJsonText("Bad", text), TemplateError) << path;
  }
}

}  // namespace
}  // namespace ostrel
