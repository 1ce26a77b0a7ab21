/*
 * Checks the transform helpers against a live engine: small object trees are built, a helper is
 * called, and the resulting component flags, child count or scale are read back. Frames pass only
 * when a test calls Tick, which makes deferred destruction and the bounce's timing repeatable.
 */
#include "sdk/core/transform_extension.h"

#include <gtest/gtest.h>

#include "platform/canvas/canvas.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/world/render.h"

namespace KelvaneNet::Utils::Extensions {
namespace {

using ostrel::GameObject;
using ostrel::Vector3;

class TransformExtensionTest : public testing::Test {
 protected:
  // Creates the object first and then hangs it under the parent, so nested calls can build deeper
  // trees.
  GameObject* Child(GameObject* parent, const char* name) {
    GameObject* child = GameObject::Create(name);
    child->transform()->SetParent(parent->transform());
    return child;
  }
  // The test framework builds a new fixture for each test, so no engine object is carried over
  // from one test to the next.
  ostrel::Engine engine_;
};

TEST_F(TransformExtensionTest, RemoveAllChildrenDetachesAtOnceAndDestroysAtFrameEnd) {
  GameObject* root = GameObject::Create("root");
  // Held as Ref, not as raw pointers, because a Ref can be tested after the object is gone: it
  // turns false once destroyed.
  ostrel::Ref<GameObject> a = Child(root, "a");
  ostrel::Ref<GameObject> b = Child(root, "b");
  TransformExtension::RemoveAllChildren(*root->transform());
  EXPECT_EQ(root->transform()->childCount(), 0);
  EXPECT_TRUE(a);  // still alive until the frame ends
  engine_.Tick(0.02f);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
}

TEST_F(TransformExtensionTest, ShowReachesEveryRendererDepthFirst) {
  GameObject* root = GameObject::Create("root");
  auto* rootRenderer = root->AddComponent<ostrel::MeshRenderer>();
  GameObject* mid = Child(root, "mid");  // no renderer of its own
  // The leaf sits below an object without a renderer, so hiding it proves that the walk goes on
  // through such objects.
  GameObject* leaf = Child(mid, "leaf");
  auto* leafRenderer = leaf->AddComponent<ostrel::SpriteRenderer>();
  TransformExtension::Show(*root->transform(), false);
  EXPECT_FALSE(rootRenderer->enabled());
  EXPECT_FALSE(leafRenderer->enabled());
  TransformExtension::Show(*root->transform(), true);
  EXPECT_TRUE(rootRenderer->enabled());
  EXPECT_TRUE(leafRenderer->enabled());
}

// Stand-ins for the canvas widgets.

TEST_F(TransformExtensionTest, ShowCullsCanvasRenderersAndStopsAtACanvas) {
  GameObject* root = GameObject::Create("root");
  // The label has a canvas renderer but no canvas, so it is culled on its own, while the panel
  // next to it takes the early return.
  auto* label = Child(root, "label")->AddComponent<ostrel::canvas::CanvasRenderer>();
  GameObject* panel = Child(root, "panel");
  auto* canvas = panel->AddComponent<ostrel::canvas::Canvas>();
  auto* inside = Child(panel, "inside")->AddComponent<ostrel::SpriteRenderer>();
  TransformExtension::Show(*root->transform(), false);
  EXPECT_TRUE(label->cull());
  EXPECT_FALSE(canvas->enabled());
  EXPECT_TRUE(inside->enabled());  // the canvas hides its subtree as a whole
  TransformExtension::Show(*root->transform(), true);
  EXPECT_FALSE(label->cull());
  EXPECT_TRUE(canvas->enabled());
}

TEST_F(TransformExtensionTest, BounceSettlesOnTheIdleScale) {
  GameObject* object = GameObject::Create("button");
  ostrel::Transform* t = object->transform();
  auto routine = TransformExtension::Bounce(t, 1.1f, 0.3f, Vector3(2, 2, 2));
  std::vector<float> scales;
  // This tick comes before the first step because that step already reads the frame time; it makes
  // the second sample fall at 0.05 s.
  engine_.Tick(0.05f);
  while (routine.MoveNext()) {
    scales.push_back(t->localScale().x);
    engine_.Tick(0.05f);
  }
  // Steps at 0, 0.05 and so on up to 0.25 s give six samples; the one at 0.3 s, where the factor
  // reaches 1, brings the idle scale checked below.
  ASSERT_GE(scales.size(), 6u);
  EXPECT_NEAR(scales.front(), 2.2f, 1e-5f);
  EXPECT_NEAR(scales[3], 2.2f - 0.2f * 0.5f, 1e-4f);  // half way at 0.15 s
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 2));

  // A duration below 0.3 s ends before the idle scale is reached.
  auto shortBounce = TransformExtension::Bounce(t, 1.5f, 0.1f);
  while (shortBounce.MoveNext()) engine_.Tick(0.05f);
  // The last step comes at 0.1 s with a factor of one third, so x stops near 1.5 - 0.5 / 3 = 1.33.
  EXPECT_GT(t->localScale().x, 1.0f);
}

}  // namespace
}  // namespace KelvaneNet::Utils::Extensions
