#include "map/hex_coordinates.h"

#include <gtest/gtest.h>

#include "map/registration.h"
#include "map/services.h"
#include "map/services_testing.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/world/render_fields.h"
#include "platform/engine/core/transform.h"

namespace MOSK::VARN {
namespace {

void ExpectNear(const ostrel::Vector3& a, const ostrel::Vector3& b) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << a << " vs " << b;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << a << " vs " << b;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << a << " vs " << b;
}

TEST(HexCoordinatesTest, CornersWithAndWithoutMesh) {
  ostrel::Engine engine;
  RegisterMapComponents();
  // Without mesh filter and without UV mapping: empty bounds, every corner at the origin.
  ostrel::GameObject* bare = ostrel::GameObject::Create("Bare");
  bare->transform()->SetPosition(ostrel::Vector3(3, 4, 5));
  auto* hex = bare->AddComponent<HexCoordinates>();
  EXPECT_EQ(hex->Bounds(), ostrel::Bounds());
  for (int c = 0; c < 6; ++c) ExpectNear(hex->GetCornerPosition(c, true), ostrel::Vector3(3, 4, 5));

  // With the hex mesh (circumradius 1), scaled 2 and flipped as templates lay hexes.
  ostrel::GameObject* go = ostrel::GameObject::Create("Hex");
  go->transform()->SetPosition(ostrel::Vector3(1, 1, 0));
  go->transform()->SetLocalScale(ostrel::Vector3(2, 2, 2));
  go->transform()->SetRotation(ostrel::Quaternion::Euler(180, 0, 0));
  go->AddComponent<ostrel::MeshFilter>()->SetSharedMesh(ostrel::BuildHexMesh(1.0f));
  auto* h = go->AddComponent<HexCoordinates>();
  ExpectNear(h->GetCornerPosition(1, false), ostrel::Vector3(0, 1, 0));  // pointy top
  ExpectNear(h->GetCornerPosition(0, false), ostrel::Vector3(0.8660254f, 0.5f, 0));
  // Edge 0 is the midpoint of corners 5 and 0.
  ExpectNear(h->GetEdgePosition(0, false),
             (h->GetCornerPosition(5, false) + h->GetCornerPosition(0, false)) * 0.5f);
  ExpectNear(h->GetEdgePosition(0, false), ostrel::Vector3(0.8660254f, 0, 0));
  // World: scaled and mirrored in y (local edge 1 faces -60 degrees).
  ExpectNear(h->GetEdgePosition(1, true), ostrel::Vector3(1 + 0.8660254f, 1 - 1.5f, 0));
  ExpectNear(h->GetCornerPosition(1, true), ostrel::Vector3(1, -1, 0));

  // A UV mapping supplies the bounds when there is no filter, and gives the
  // object its own copy of the mesh with the authored coordinates.
  ostrel::GameObject* mapped = ostrel::GameObject::Create("Mapped");
  std::shared_ptr<ostrel::Mesh> shared = ostrel::BuildHexMesh(3.0f);
  {
    ostrel::DeferredAwakeScope defer;
    auto* uv = mapped->AddComponent<HexUVMapping>();
    uv->SharedMeshOriginal = shared;
    uv->UVs = std::vector<ostrel::Vector2>(7, ostrel::Vector2(0.25f, 0.75f));
    auto* mh = mapped->AddComponent<HexCoordinates>();
    EXPECT_FLOAT_EQ(mh->Bounds().extents.y, 3.0f);
  }
  auto* filter = mapped->GetComponent<ostrel::MeshFilter>();
  ASSERT_NE(filter, nullptr);
  ASSERT_TRUE(filter->sharedMesh());
  EXPECT_NE(filter->sharedMesh(), shared);
  EXPECT_EQ(filter->sharedMesh()->uv()[3], ostrel::Vector2(0.25f, 0.75f));
  EXPECT_NE(shared->uv()[3], ostrel::Vector2(0.25f, 0.75f));
  EXPECT_TRUE(mapped->GetComponent<HexUVMapping>()->IsInitialized());
  EXPECT_EQ(HexUVMapping::Copy(nullptr), nullptr);
}

TEST(MapServicesTest, MissingServicesAreReportedOnceAndTakeTheNeutralPath) {
  MapServices::ResetMissingReports();
  ostrel::LogCapture capture;
  EXPECT_EQ(MapServices::Game(), nullptr);
  EXPECT_EQ(MapServices::Game(), nullptr);
  EXPECT_EQ(MapServices::Cues(), nullptr);
  EXPECT_EQ(capture.Count(ostrel::LogType::Warning), 2u);
  EXPECT_TRUE(capture.Contains("no running game is registered"));
  EXPECT_EQ(MapServices::InitializedHighlights(), nullptr);
  testing::FakeGame game;
  MapServices::SetGame(&game);
  EXPECT_EQ(MapServices::Game(), &game);
  MapServices::SetGame(nullptr);
}

}  // namespace
}  // namespace MOSK::VARN
