/*
 * Tests the camera's conversions, viewport and registry on a simulated 800 by 600 window. Expected
 * pixels are worked out by hand for simple poses, while tilted and inset cameras are checked by
 * going to the screen and back, and by casting physics rays from the resulting pixel. The later
 * tests cover custom projections, target textures, lookup by tag and depth, and a change of
 * resolution.
 */
#include "platform/engine/world/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/core/engine.h"
#include "platform/engine/world/physics.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/core/transform.h"

namespace ostrel {
namespace {

class CameraTest : public ::testing::Test {
 protected:
  // Screen state is static and outlives a test, so it is reset on both sides; the fixed size makes
  // the pixel values below exact.
  void SetUp() override {
    Screen::ResetForTests();
    Screen::BackendSetWindowSize(800, 600);
  }
  void TearDown() override { Screen::ResetForTests(); }

  Camera* MakeCamera(const char* name, Vector3 position, Vector3 euler) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition(position);
    go->transform()->SetEulerAngles(euler);
    return go->AddComponent<Camera>();
  }

  // Built before SetUp and destroyed after TearDown, so each test starts with its own engine and
  // the objects it creates have one to live in.
  Engine engine;
};

// The tolerance is absolute and applies to each component, so pixels and world distances in one
// vector share it.
void ExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
  EXPECT_NEAR(a.x, b.x, tolerance);
  EXPECT_NEAR(a.y, b.y, tolerance);
  EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST_F(CameraTest, KnownProjections) {
  Camera* cam = MakeCamera("cam", Vector3::zero, Vector3::zero);
  cam->SetFieldOfView(90.0f);
  const float aspect = 800.0f / 600.0f;
  EXPECT_FLOAT_EQ(cam->aspect(), aspect);

  // Straight ahead is the centre; z is the distance along the forward axis.
  ExpectNear(cam->WorldToScreenPoint(Vector3(0, 0, 10)), Vector3(400, 300, 10), 1e-3f);
  // With a 90 degree vertical field the top edge at distance 10 is y = 10.
  ExpectNear(cam->WorldToScreenPoint(Vector3(10 * aspect, 10, 10)), Vector3(800, 600, 10), 1e-2f);
  ExpectNear(cam->WorldToScreenPoint(Vector3(-10 * aspect, -10, 10)), Vector3(0, 0, 10), 1e-2f);
  // At distance 10 the half width is 10 * aspect, so 5 * aspect is halfway from centre to right
  // edge: 0.5 + 0.25 = 0.75.
  ExpectNear(cam->WorldToViewportPoint(Vector3(5 * aspect, 0, 10)), Vector3(0.75f, 0.5f, 10), 1e-4f);

  cam->SetOrthographic(true);
  cam->SetOrthographicSize(5.0f);
  // The size is half the height, so (5 * aspect, 5) is the top right corner at whatever depth; 7
  // only comes back as z.
  ExpectNear(cam->WorldToScreenPoint(Vector3(5 * aspect, 5, 7)), Vector3(800, 600, 7), 1e-2f);
  ExpectNear(cam->WorldToScreenPoint(Vector3(0, -5, 3)), Vector3(400, 0, 3), 1e-2f);

  // The right half of the screen.
  cam->SetRect(Rect(0.5f, 0.0f, 0.5f, 1.0f));
  EXPECT_EQ(cam->pixelRect(), Rect(400, 0, 400, 600));
  EXPECT_FLOAT_EQ(cam->aspect(), 400.0f / 600.0f);
  // The centre moves to 400 + 400 / 2 = 600, though the point is still straight ahead.
  ExpectNear(cam->WorldToScreenPoint(Vector3(0, 0, 2)), Vector3(600, 300, 2), 1e-3f);
  // (500 - 400) / 400 and 150 / 600 both give 0.25.
  ExpectNear(cam->ScreenToViewportPoint(Vector3(500, 150, 1)), Vector3(0.25f, 0.25f, 1), 1e-6f);
  ExpectNear(cam->ViewportToScreenPoint(Vector3(0.25f, 0.25f, 1)), Vector3(500, 150, 1), 1e-4f);
}

TEST_F(CameraTest, FacingAndHandedness) {
  // Looking along +x: world +z is to the camera's left, +y is up.
  Camera* cam = MakeCamera("cam", Vector3(1, 2, 3), Vector3(0, 90, 0));
  ExpectNear(cam->WorldToScreenPoint(Vector3(11, 2, 3)), Vector3(400, 300, 10), 1e-3f);
  // Two units along +z moves the point left, which fails if the view matrix mirrors x.
  EXPECT_LT(cam->WorldToScreenPoint(Vector3(11, 2, 5)).x, 400.0f);
  EXPECT_GT(cam->WorldToScreenPoint(Vector3(11, 4, 3)).y, 300.0f);
  // Behind the camera the distance is negative.
  EXPECT_LT(cam->WorldToScreenPoint(Vector3(-9, 2, 3)).z, 0.0f);
  // The view matrix uses the OpenGL convention: in front means negative z.
  EXPECT_NEAR(cam->worldToCameraMatrix().MultiplyPoint3x4(Vector3(11, 2, 3)).z, -10.0f, 1e-4f);
}

// One camera setup for the round trip test; the name labels failures and also names the camera's
// object.
struct RoundTripCase {
  const char* name;
  bool orthographic;
  Rect viewport;
  Vector3 position;
  Vector3 euler;
};

TEST_F(CameraTest, RoundTripsThroughScreenAndRays) {
  const RoundTripCase cases[] = {
      {"perspective full", false, Rect(0, 0, 1, 1), Vector3(0, 10, -10), Vector3(45, 0, 0)},
      {"perspective inset", false, Rect(0.1f, 0.2f, 0.5f, 0.6f), Vector3(3, 12, -7), Vector3(60, 30, 10)},
      {"orthographic full", true, Rect(0, 0, 1, 1), Vector3(0, 20, 0), Vector3(90, 0, 0)},
      {"orthographic inset", true, Rect(0.25f, 0.0f, 0.5f, 0.8f), Vector3(-4, 15, -2), Vector3(70, -20, 5)},
  };
  const Vector3 points[] = {Vector3(0, 0, 0), Vector3(2.5f, 0.0f, 1.5f), Vector3(-3.0f, 1.0f, 2.0f)};
  // Runs on across the cases, so each of the 12 targets gets its own name.
  int round = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Camera* cam = MakeCamera(c.name, c.position, c.euler);
    cam->SetOrthographic(c.orthographic);
    cam->SetOrthographicSize(8.0f);
    cam->SetRect(c.viewport);
    // The forward axis meets the centre of the camera's own rectangle.
    const Vector2 centre = cam->pixelRect().center();
    // For the perspective inset the rectangle is (80, 120, 400, 360), so the expected centre is
    // (280, 300).
    ExpectNear(cam->WorldToScreenPoint(cam->transform()->position() + cam->transform()->forward() * 6.0f),
               Vector3(centre.x, centre.y, 6.0f), 1e-3f);
    for (const Vector3& p : points) {
      const Vector3 screen = cam->WorldToScreenPoint(p);
      // The checks below need a point beyond the near plane: a ray starts there, and a nearer
      // point would lie behind its origin.
      ASSERT_GT(screen.z, cam->nearClipPlane());
      ExpectNear(cam->ScreenToWorldPoint(screen), p, 2e-3f);
      ExpectNear(cam->ViewportToWorldPoint(cam->WorldToViewportPoint(p)), p, 2e-3f);

      // The ray through the point's pixel passes through the point...
      const Ray ray = cam->ScreenPointToRay(screen);
      const Vector3 toPoint = p - ray.origin;
      const float along = Vector3::Dot(toPoint, ray.direction);
      EXPECT_GT(along, 0.0f);
      // Taking away the part along the ray leaves the perpendicular offset, which holds only for a
      // direction of unit length.
      EXPECT_LT((toPoint - ray.direction * along).magnitude(), 2e-3f);
      // ...starting on the near plane.
      EXPECT_NEAR(cam->WorldToScreenPoint(ray.origin).z, cam->nearClipPlane(), 1e-3f);

      // And a ray cast from that pixel hits a small box placed at the point.
      GameObject* target = GameObject::Create("target" + std::to_string(round++));
      target->transform()->SetPosition(p);
      target->SetLayer(8);
      auto* box = target->AddComponent<SphereCollider>();
      box->SetRadius(0.05f);
      RaycastHit hit;
      // The mask admits only layer 8, the layer given to the target.
      ASSERT_TRUE(Physics::Raycast(ray, &hit, 1000.0f, 1 << 8));
      EXPECT_EQ(hit.collider(), box);
      // The hit lies on the surface of a sphere of radius 0.05 centred on p, so it may be that far
      // from p, plus a little rounding.
      EXPECT_LT((hit.point - p).magnitude(), 0.051f);
      // Destroyed at once, so that this sphere cannot stop the rays cast at later points.
      Object::DestroyImmediate(target);
    }
    Object::DestroyImmediate(cam->gameObject());
  }
}

TEST_F(CameraTest, OrthographicRaysAreParallel) {
  Camera* cam = MakeCamera("cam", Vector3(0, 10, 0), Vector3(90, 0, 0));
  cam->SetOrthographic(true);
  const Ray a = cam->ScreenPointToRay(Vector3(10, 10, 0));
  const Ray b = cam->ScreenPointToRay(Vector3(700, 500, 0));
  ExpectNear(a.direction, Vector3::down, 1e-5f);
  ExpectNear(b.direction, Vector3::down, 1e-5f);
  // With size 5, 600 pixels span 10 units, so origins 690 by 490 pixels apart are about 14 units
  // apart.
  EXPECT_GT((a.origin - b.origin).magnitude(), 1.0f);
}

TEST_F(CameraTest, CustomProjectionMatrixIsUsedBothWays) {
  Camera* cam = MakeCamera("cam", Vector3(0, 0, -5), Vector3::zero);
  // Aspect 2 and 40 degrees differ from the camera's own 4/3 and 60, so the way back fails if it
  // uses the lens fields instead of this matrix.
  cam->SetProjectionMatrix(Matrix4x4::Perspective(40.0f, 2.0f, 0.5f, 200.0f));
  const Vector3 p(1.0f, -0.5f, 4.0f);
  const Vector3 s = cam->WorldToScreenPoint(p);
  ExpectNear(cam->ScreenToWorldPoint(s), p, 2e-3f);
  cam->ResetProjectionMatrix();
  // The point is 9 units ahead: x is about 461 with the custom matrix and about 458 with the
  // default lens.
  EXPECT_NE(cam->WorldToScreenPoint(p).x, s.x);
}

TEST_F(CameraTest, PixelRectSetterAndTargetTexture) {
  Camera* cam = MakeCamera("cam", Vector3::zero, Vector3::zero);
  cam->SetPixelRect(Rect(80, 0, 640, 600));
  EXPECT_NEAR(cam->rect().x, 0.1f, 1e-6f);
  EXPECT_NEAR(cam->rect().width, 0.8f, 1e-6f);
  // Parts of the viewport outside the screen are cut off.
  cam->SetRect(Rect(0.5f, 0.5f, 1.0f, 1.0f));
  // The far edges at 1.5 are cut to 1, leaving half of each side.
  EXPECT_EQ(cam->pixelRect(), Rect(400, 300, 400, 300));
  cam->SetRect(Rect(0, 0, 1, 1));
  cam->SetTargetTexture(std::make_shared<RenderTexture>(256, 128));
  // The full rectangle now covers the texture, not the 800 by 600 window.
  EXPECT_EQ(cam->pixelRect(), Rect(0, 0, 256, 128));
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
  cam->SetAspect(1.5f);
  EXPECT_FLOAT_EQ(cam->aspect(), 1.5f);
  cam->ResetAspect();
  EXPECT_FLOAT_EQ(cam->aspect(), 2.0f);
}

TEST_F(CameraTest, MainCameraByTagAndRegistryOrder) {
  EXPECT_EQ(Camera::main(), nullptr);
  Camera* ui = MakeCamera("ui", Vector3::zero, Vector3::zero);
  ui->SetDepth(10);
  Camera* board = MakeCamera("board", Vector3::zero, Vector3::zero);
  board->SetDepth(-1);
  EXPECT_EQ(Camera::main(), nullptr);  // nothing tagged yet

  board->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), board);
  ASSERT_EQ(Camera::allCamerasCount(), 2);
  EXPECT_EQ(Camera::allCameras()[0], board);  // lower depth first
  EXPECT_EQ(Camera::allCameras()[1], ui);

  board->SetEnabled(false);
  EXPECT_EQ(Camera::main(), nullptr);
  EXPECT_EQ(Camera::allCamerasCount(), 1);
  // Enabling again gives board a later enable number than ui, but its lower depth still puts it
  // first.
  board->SetEnabled(true);
  // The component stays enabled here; the inactive object alone must hide the camera.
  board->gameObject()->SetActive(false);
  EXPECT_EQ(Camera::main(), nullptr);
  board->gameObject()->SetActive(true);
  EXPECT_EQ(Camera::main(), board);

  // Of two tagged cameras the first in registry order wins.
  ui->gameObject()->SetTag("MainCamera");
  EXPECT_EQ(Camera::main(), board);
  Object::DestroyImmediate(board->gameObject());
  EXPECT_EQ(Camera::main(), ui);

  Camera::SetCurrent(ui);
  EXPECT_EQ(Camera::current(), ui);
  Object::DestroyImmediate(ui->gameObject());
  // The current camera is not cleared by hand: the reference itself must turn null when its target
  // is destroyed.
  EXPECT_EQ(Camera::current(), nullptr);
  EXPECT_EQ(Camera::allCamerasCount(), 0);
}

TEST_F(CameraTest, ScreenSizeChangesReachTheCamera) {
  Camera* cam = MakeCamera("cam", Vector3::zero, Vector3::zero);
  // The camera is not touched after the resize, so a size stored when it was made would fail here.
  Screen::SetResolution(2400, 1080, FullScreenMode::Windowed);
  EXPECT_EQ(cam->pixelWidth(), 2400);
  EXPECT_FLOAT_EQ(cam->aspect(), 2400.0f / 1080.0f);
  ExpectNear(cam->WorldToScreenPoint(Vector3(0, 0, 3)), Vector3(1200, 540, 3), 1e-3f);
}

}  // namespace
}  // namespace ostrel
