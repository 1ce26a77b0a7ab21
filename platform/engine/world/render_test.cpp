/*
 * Exercises shaders, materials, renderers, meshes, sprites, particle systems and lights through
 * their public calls. The tests that create GameObjects construct an Engine first and then attach
 * components to the objects. Much of the checking is about sharing: whether a write through one
 * handle shows up in another, and when a renderer or filter swaps a shared asset for its own copy.
 * Time passes only when a test calls TickFrames, so the particle checks depend on the exact sum of
 * the ticks.
 */
#include "platform/engine/world/render.h"

#include <gtest/gtest.h>

#include "platform/engine/core/engine.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

// The lookup of 3 expects an empty name, which holds as long as PropertyToID hands out no such id
// here.
TEST(RenderTest, PropertyIdsAreStableAndNamed) {
  const int a = Shader::PropertyToID("_SepiaFactor");
  EXPECT_EQ(Shader::PropertyToID("_SepiaFactor"), a);
  EXPECT_NE(Shader::PropertyToID("_Alpha"), a);
  EXPECT_EQ(Shader::IDToPropertyName(a), "_SepiaFactor");
  EXPECT_EQ(Shader::IDToPropertyName(3), "");
}

TEST(RenderTest, MaterialsReadShaderDefaultsAndQueues) {
  // The declared defaults are what a material reports until it sets a value of its own, so _Alpha
  // reads 1 below without having been written.
  auto shader = Shader::Register("Board/Sepia", 2000, {{"_SepiaFactor", 0.0f}, {"_Alpha", 1.0f}},
                                 {{"_Color", Color(1, 1, 1, 1)}}, {"_MainTex"});
  Material m(shader);
  EXPECT_EQ(m.name(), "Board/Sepia");
  EXPECT_TRUE(m.HasProperty("_Alpha"));
  EXPECT_TRUE(m.HasProperty("_MainTex"));
  EXPECT_FALSE(m.HasProperty("_FillAmount"));
  EXPECT_FLOAT_EQ(m.GetFloat("_Alpha"), 1.0f);  // the shader's default
  m.SetFloat("_SepiaFactor", 0.75f);
  // _FillAmount isn't declared by the shader; writing it by id stores it on the material, which is
  // why HasProperty turns from false to true.
  m.SetFloat(Shader::PropertyToID("_FillAmount"), 0.5f);
  EXPECT_FLOAT_EQ(m.GetFloat("_SepiaFactor"), 0.75f);
  EXPECT_TRUE(m.HasProperty("_FillAmount"));  // set on the material
  // Reading a property that neither the shader nor the material has gives 0 rather than an error.
  EXPECT_FLOAT_EQ(m.GetFloat("_Missing"), 0.0f);
  m.SetInt("_Steps", 3);
  EXPECT_EQ(m.GetInt("_Steps"), 3);
  // An int property can be read back as a float, so 3 comes out as 3.0.
  EXPECT_FLOAT_EQ(m.GetFloat("_Steps"), 3.0f);

  EXPECT_EQ(m.renderQueue(), 2000);
  m.SetRenderQueue(2002);
  EXPECT_EQ(m.renderQueue(), 2002);
  // A raw queue of -1 means the shader's own queue applies, so the effective value falls back to
  // 2000. Other negative numbers are stored as -1 too, as -7 shows.
  m.SetRenderQueue(-1);
  EXPECT_EQ(m.renderQueue(), 2000);
  EXPECT_EQ(m.rawRenderQueue(), -1);
  m.SetRenderQueue(-7);
  EXPECT_EQ(m.rawRenderQueue(), -1);

  auto tex = std::make_shared<Texture2D>(2, 2);
  // The main texture is another way to reach _MainTex, and color() below does the same for _Color,
  // which can also be read as a vector.
  m.SetMainTexture(tex);
  m.SetMainTextureOffset(Vector2(0.5f, 0));
  EXPECT_EQ(m.mainTexture(), tex);
  EXPECT_EQ(m.GetTexture("_MainTex"), tex);
  EXPECT_EQ(m.mainTextureOffset(), Vector2(0.5f, 0));
  EXPECT_EQ(m.mainTextureScale(), Vector2(1, 1));
  EXPECT_EQ(m.color(), Color(1, 1, 1, 1));
  m.SetColor(Color(0.2f, 0.3f, 0.4f, 0.5f));
  EXPECT_EQ(m.GetVector("_Color"), Vector4(0.2f, 0.3f, 0.4f, 0.5f));

  // A copy is independent; copying properties leaves the queue alone.
  Material copy(m);
  EXPECT_NE(copy.GetInstanceID(), m.GetInstanceID());
  copy.SetFloat("_SepiaFactor", 0.1f);
  EXPECT_FLOAT_EQ(m.GetFloat("_SepiaFactor"), 0.75f);
  Material other("Unlit/Texture");
  // The 3000 and the keyword are set before the copy to show the difference: the queue survives,
  // while the keyword set is replaced by that of the source, which has none.
  other.SetRenderQueue(3000);
  other.EnableKeyword("FOG_ON");
  other.CopyPropertiesFromMaterial(copy);
  EXPECT_FLOAT_EQ(other.GetFloat("_SepiaFactor"), 0.1f);
  EXPECT_EQ(other.renderQueue(), 3000);
  EXPECT_FALSE(other.IsKeywordEnabled("FOG_ON"));  // keywords come from the source
}

TEST(RenderTest, RendererInstancesItsMaterialOnceAndKeepsSharedOnesShared) {
  Engine engine;
  auto shared = std::make_shared<Material>("Standard");
  shared->SetName("Tile");
  GameObject* a = GameObject::Create("a");
  GameObject* b = GameObject::Create("b");
  auto* ra = a->AddComponent<MeshRenderer>();
  auto* rb = b->AddComponent<MeshRenderer>();
  ra->SetSharedMaterial(shared);
  rb->SetSharedMaterial(shared);

  rb->sharedMaterial()->SetFloat("_Alpha", 0.5f);  // every user sees it
  EXPECT_FLOAT_EQ(ra->sharedMaterial()->GetFloat("_Alpha"), 0.5f);

  // The first material() call clones the shared material, adds " (Instance)" to the name and puts
  // the clone in the renderer's slot, so sharedMaterial() returns the clone from then on. The
  // clone is taken after _Alpha became 0.5, and later writes to it don't reach the original.
  auto own = ra->material();
  EXPECT_NE(own, shared);
  EXPECT_EQ(own->name(), "Tile (Instance)");
  EXPECT_EQ(ra->material(), own);  // made once
  EXPECT_EQ(ra->sharedMaterial(), own);
  own->SetFloat("_Alpha", 0.1f);
  EXPECT_FLOAT_EQ(shared->GetFloat("_Alpha"), 0.5f);
  EXPECT_EQ(rb->sharedMaterial(), shared);

  ra->SetSharedMaterial(shared);  // back to the shared one: a later read copies again
  EXPECT_NE(ra->material(), own);
  // With no material assigned there is nothing to clone, so the result is null.
  EXPECT_EQ(GameObject::Create("bare")->AddComponent<MeshRenderer>()->material(), nullptr);

  MaterialPropertyBlock block;
  block.SetColor("_Color", Color::red);
  rb->SetPropertyBlock(block);
  MaterialPropertyBlock read;
  // The block is filled beforehand to prove that GetPropertyBlock replaces the contents instead of
  // merging into them.
  read.SetFloat("_Old", 1.0f);
  rb->GetPropertyBlock(read);
  EXPECT_FALSE(read.HasProperty("_Old"));
  EXPECT_EQ(read.GetColor("_Color"), Color::red);
  EXPECT_TRUE(rb->HasPropertyBlock());
}

TEST(RenderTest, MeshBoundsAndRendererBounds) {
  Engine engine;
  auto mesh = std::make_shared<Mesh>("hex");
  // The bounds take the extremes of each axis separately: x from -1 to 3, y from -1 to 1, z from
  // -2 to 2. No single vertex sits at either corner.
  mesh->SetVertices({Vector3(-1, 0, -2), Vector3(3, 1, 0), Vector3(0, -1, 2)});
  EXPECT_EQ(mesh->bounds().min(), Vector3(-1, -1, -2));
  EXPECT_EQ(mesh->bounds().max(), Vector3(3, 1, 2));
  {
    LogCapture log;
    // Two indices don't make a whole triangle, and in the next call index 3 lies past the last
    // vertex, 2. Each refusal logs one error.
    EXPECT_FALSE(mesh->SetTriangles({0, 1}));
    EXPECT_FALSE(mesh->SetTriangles({0, 1, 3}));
    EXPECT_EQ(log.Count(LogType::Error), 2u);
  }
  EXPECT_TRUE(mesh->SetTriangles({0, 1, 2}));
  mesh->RecalculateNormals();
  ASSERT_EQ(mesh->normals().size(), 3u);
  EXPECT_NEAR(mesh->normals()[0].magnitude(), 1.0f, 1e-5f);

  GameObject* go = GameObject::Create("tile");
  go->transform()->SetPosition(Vector3(10, 0, 0));
  go->transform()->SetLocalScale(Vector3(2, 2, 2));
  auto* filter = go->AddComponent<MeshFilter>();
  auto* renderer = go->AddComponent<MeshRenderer>();
  // Without a mesh the bounds shrink to a point at the object's position.
  EXPECT_EQ(renderer->bounds().size(), Vector3::zero);
  EXPECT_EQ(renderer->bounds().center, Vector3(10, 0, 0));
  filter->SetSharedMesh(mesh);
  // Each corner is scaled by 2 and then moved by 10 along x: -1 becomes 8 and 3 becomes 16.
  EXPECT_EQ(renderer->bounds().min(), Vector3(8, -2, -4));
  EXPECT_EQ(renderer->bounds().max(), Vector3(16, 2, 4));

  // mesh() copies once; the shared mesh is untouched by edits.
  auto own = filter->mesh();
  EXPECT_NE(own, mesh);
  EXPECT_EQ(filter->mesh(), own);
  {
    LogCapture log;
    // One vertex is left while the triangle still refers to 0, 1 and 2, so the call logs an error.
    own->SetVertices({Vector3::zero});
    EXPECT_EQ(log.Count(LogType::Error), 1u);
  }
  EXPECT_EQ(mesh->vertexCount(), 3);
  EXPECT_TRUE(own->triangles().empty());  // indices past the new vertices were dropped
}

TEST(RenderTest, SpriteRendererBounds) {
  Engine engine;
  // At 50 pixels per unit the sprite measures 2 by 1 units, and with the pivot in the corner its
  // centre lies at (1, 0.5). Flipping mirrors it around the pivot, which turns x into -1.
  auto sprite = Sprite::Create(std::make_shared<Texture2D>(100, 50), Rect(0, 0, 100, 50), Vector2(0, 0), 50.0f);
  GameObject* go = GameObject::Create("circle");
  auto* sr = go->AddComponent<SpriteRenderer>();
  sr->SetSprite(sprite);
  EXPECT_EQ(sr->bounds().center, Vector3(1, 0.5f, 0));
  sr->SetFlipX(true);
  EXPECT_EQ(sr->bounds().center, Vector3(-1, 0.5f, 0));
  EXPECT_EQ(sr->color(), Color::white);
}

TEST(RenderTest, ParticleSystemsPlayOnActivationAndRunOut) {
  Engine engine;
  GameObject* go = GameObject::Create("fx");
  // The object is inactive while the system is configured, so playing on awake waits for
  // SetActive(true) and starts with these settings.
  go->SetActive(false);
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->main().loop = false;
  ps->main().duration = 1.0f;
  ps->main().startLifetime = 0.5f;
  GameObject* child = GameObject::Create("sparks");
  child->transform()->SetParent(go->transform());
  auto* childPs = child->AddComponent<ParticleSystem>();
  childPs->main().playOnAwake = false;
  EXPECT_TRUE(ps->isStopped());

  go->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(childPs->isPlaying());
  ps->Emit(5000);
  EXPECT_EQ(ps->particleCount(), 1000);  // the maximum
  engine.TickFrames(11, 0.1f);           // 1.1 s: emission over, particles still alive
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FALSE(ps->isEmitting());
  // At 1.6 s the clock is past the duration of 1.0 plus the lifetime of 0.5, so even a particle
  // born last has expired and the system stops by itself.
  engine.TickFrames(5, 0.1f);
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_TRUE(ps->isStopped());
  EXPECT_EQ(ps->particleCount(), 0);

  ps->Play();  // with children
  EXPECT_TRUE(childPs->isPlaying());
  ps->Emit(3);
  ps->Stop();  // stops emitting; the particles fade
  EXPECT_FALSE(ps->isPlaying());
  EXPECT_FALSE(ps->isStopped());
  EXPECT_TRUE(ps->IsAlive());
  // 0.6 s outlasts the 0.5 s lifetime, so the fading particles are gone and the state moves on to
  // stopped.
  engine.TickFrames(6, 0.1f);
  EXPECT_TRUE(ps->isStopped());
  EXPECT_FALSE(ps->IsAlive(false));

  // Only the child is started here; pausing the stopped parent must still reach it.
  childPs->Play(false);
  ps->Pause();
  EXPECT_TRUE(childPs->isPaused());
  ps->Stop(true, ParticleSystemStopBehavior::StopEmittingAndClear);
  EXPECT_TRUE(childPs->isStopped());

  // Deactivating and activating again restarts it.
  go->SetActive(false);
  go->SetActive(true);
  EXPECT_TRUE(ps->isPlaying());
  EXPECT_FLOAT_EQ(ps->time(), 0.0f);
}

// Out-of-range values are clamped rather than refused: a negative intensity becomes 0 and a spot
// angle of 500 becomes 179, even on a directional light.
TEST(RenderTest, LightState) {
  Engine engine;
  auto* light = GameObject::Create("sun")->AddComponent<Light>();
  EXPECT_EQ(light->type(), LightType::Point);
  light->SetType(LightType::Directional);
  light->SetIntensity(-2.0f);
  EXPECT_FLOAT_EQ(light->intensity(), 0.0f);
  light->SetSpotAngle(500.0f);
  EXPECT_FLOAT_EQ(light->spotAngle(), 179.0f);
  light->SetEnabled(false);
  EXPECT_FALSE(light->enabled());
}

}  // namespace
}  // namespace ostrel
