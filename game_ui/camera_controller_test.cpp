/*
 * Drives the board camera rig, its spring, the viewport letterboxing and the billboard through an
 * engine ticked by hand, then compares the resulting transforms and callback counts. The Rig
 * fixture supplies the engine, temporary preferences, a built rig and, unless told otherwise, a
 * small map with one board centre. Snaps, zooms and orbit steps are checked straight after the
 * call, while animated moves, orbit resets and springs need ticks to advance. A move's first step
 * counts the time of the frame before it, so the tick ahead of a request is part of the
 * arithmetic. Test objects are destroyed while their engine still lives.
 */
#include "game_ui/camera_controller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "foundation/moskplayerprefs.h"
#include "game_ui/board_input.h"
#include "map/map_tile_manager.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/log_capture.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/player_prefs_testing.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/world/screen.h"
#include "scenario/game_controller.h"
#include "startup/persistent_game_object.h"

namespace MOSK::VARN {
namespace {

using ostrel::Quaternion;
using ostrel::Vector3;

// Tolerance for positions, zoom fractions and viewport edges; checks on angles and directions use
// wider ones.
constexpr float kEps = 1e-4f;

// An engine, stored preferences and a world rig over a 10 x 10 map centred
// on the origin (no border), whose nearest board centre is at (2, 1).
struct Rig {
  // Without a map, map and centre stay null, which the destructor allows for. The preferences
  // member already exists when this body runs, so the rig built here reads the temporary store.
  explicit Rig(bool withMap = true) {
    if (withMap) {
      ostrel::GameObject* mapGo = ostrel::GameObject::Create("Map");
      map = mapGo->AddComponent<MapTileManager>();
      map->Border = 0.0f;
      map->SetGlobalBounds(ostrel::Bounds(Vector3::zero, Vector3(10, 10, 0)));
      centre = ostrel::GameObject::Create("BoardCentre")->transform();
      centre->SetPosition(Vector3(2, 1, 0));
      map->AddBattleboard(centre);
    }
    rig = BuildBoardCameraRig("CameraWorld", BoardCameraSlot::World);
    // Leaves 0.1 s as the last frame's time, which a move requested right after construction
    // counts in its first step.
    engine.Tick(0.1f);
  }
  // The members are destroyed only after this body, so the objects go while the engine is still
  // there.
  ~Rig() {
    ostrel::Object::DestroyImmediate(rig->gameObject());
    if (map != nullptr) ostrel::Object::DestroyImmediate(map->gameObject());
    if (centre != nullptr) ostrel::Object::DestroyImmediate(centre->gameObject());
  }
  ostrel::Transform* Focus() const { return rig->FocalPointTransform(); }
  // The angle is the shortest way back to no rotation, without a sign: a focus point turned to 350
  // degrees reads as 10.
  float FocusAngle() const { return Quaternion::Angle(Focus()->rotation(), Quaternion::identity); }
  void Frames(int n, float dt) {
    for (int i = 0; i < n; ++i) engine.Tick(dt);
  }

  // Declared first so that it is constructed before the preferences and destroyed after them.
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  MapTileManager* map = nullptr;
  ostrel::Transform* centre = nullptr;
  CameraController* rig = nullptr;
};

// The fraction is clamped to 0..1 and then mapped linearly onto each range: 0.25 gives 1 + 0.25 x
// 4 = 2 for pan, 1 + 0.25 x 2 = 1.5 for zoom and 5 + 0.25 x 50 = 17.5 for orbit. An unset
// preference gives the same speeds as 0.5.
TEST(CameraControllerTest, SpeedsComeFromThePreferenceFractions) {
  struct Case {
    std::optional<float> fraction;
    float pan, zoom, orbit;
  };
  for (const Case& c : {Case{2.0f, 5, 3, 55}, Case{-1.0f, 1, 1, 5}, Case{std::nullopt, 3, 2, 30},
                        Case{0.5f, 3, 2, 30}, Case{0.25f, 2, 1.5f, 17.5f}}) {
    SCOPED_TRACE(c.fraction ? std::to_string(*c.fraction) : "unset");
    ostrel::Engine engine;
    ostrel::testing::TemporaryPlayerPrefs prefs;
    if (c.fraction) {
      for (const char* key : {CameraController::kPrefPanSpeed, CameraController::kPrefZoomSpeed,
                              CameraController::kPrefOrbitSpeed})
        Common::MOSKPlayerPrefs::SetFloat(key, *c.fraction);
    }
    // The preferences must be stored before this call, because the rig reads them as it wakes; no
    // frame runs before the speeds are checked.
    CameraController* rig = BuildBoardCameraRig("CameraWorld", BoardCameraSlot::World);
    EXPECT_FLOAT_EQ(rig->PanSpeed, c.pan);
    EXPECT_FLOAT_EQ(rig->ZoomSpeed, c.zoom);
    EXPECT_FLOAT_EQ(rig->OrbitSpeed, c.orbit);
    // The options screen's setters go through the same mapping, and back.
    rig->SetPanSpeedPercentage(1.0f);
    rig->SetZoomSpeedPercentage(0.0f);
    rig->SetOrbitSpeedPercentage(0.5f);
    EXPECT_FLOAT_EQ(rig->PanSpeed, 5.0f);
    EXPECT_FLOAT_EQ(rig->ZoomSpeed, 1.0f);
    EXPECT_FLOAT_EQ(rig->OrbitSpeed, 30.0f);
    EXPECT_FLOAT_EQ(rig->OrbitSpeedPercentage(), 0.5f);
    ostrel::Object::DestroyImmediate(rig->gameObject());
  }
}

TEST(CameraControllerTest, ZoomPlacesTheCameraBetweenTheMarkersOnlyWhenTheFractionChanges) {
  Rig r(false);
  ostrel::Transform* parent = r.rig->_cameraParent.get();
  const Vector3 out = r.rig->_zoomOutMax->position();
  const Vector3 in = r.rig->_zoomInMax->position();
  // An authored pose off the markers stays while the fraction does not change.
  parent->SetPosition(Vector3(7, 7, 7));
  // The rig starts at fraction 0, so this request changes nothing and the camera parent is not
  // touched.
  r.rig->ForceZoom(0.0f);
  EXPECT_EQ(parent->position(), Vector3(7, 7, 7));
  EXPECT_FLOAT_EQ(r.rig->ZoomPercentage(), 0.0f);

  r.rig->ForceZoom(0.5f);
  EXPECT_LT((parent->position() - (out + in) * 0.5f).magnitude(), kEps);
  // Held to 1, so the parent lands on the zoom-in marker and does not run past it. The -3 below is
  // held to 0 in the same way.
  r.rig->ForceZoom(1.7f);
  EXPECT_FLOAT_EQ(r.rig->ZoomPercentage(), 1.0f);
  EXPECT_LT((parent->position() - in).magnitude(), kEps);
  EXPECT_TRUE(parent->rotation() == r.rig->_zoomInMax->rotation());
  r.rig->ForceZoom(-3.0f);
  EXPECT_FLOAT_EQ(r.rig->ZoomPercentage(), 0.0f);
  EXPECT_LT((parent->position() - out).magnitude(), kEps);

  // The wheel's zoom is scaled by the zoom speed (2 by default).
  r.rig->Scroll(0.1f);
  EXPECT_NEAR(r.rig->ZoomPercentage(), 0.2f, kEps);

  // An orthographic camera zooms by its size instead.
  r.rig->Camera()->SetOrthographic(true);
  r.rig->ForceZoom(0.4f);
  EXPECT_FLOAT_EQ(r.rig->Camera()->orthographicSize(), 8.0f);
}

TEST(CameraControllerTest, MovesRunTheirCallbackOnceAndEndOnTarget) {
  Rig r;
  const Vector3 start = r.rig->FocalPoint();
  int done = 0;
  const auto count = [&done] { ++done; };

  // A move to where the camera is waits 0.2 s, then calls back.
  r.rig->MoveCameraTo(start, 1.0f, std::nullopt, count);
  EXPECT_TRUE(r.rig->IsCameraMoving());
  r.Frames(1, 0.15f);
  EXPECT_EQ(done, 0);
  r.Frames(1, 0.1f);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(r.rig->IsCameraMoving());

  // Two requests in one frame: the first one's callback runs inside the second.
  int first = 0, second = 0;
  r.rig->MoveCameraTo(Vector3(3, 0, 0), 1.0f, std::nullopt, [&] { ++first; });
  // Replacing a running move reports the replaced one before this call returns. Its count stays at
  // 1 to the end, so it is not reported again when the second move lands.
  r.rig->MoveCameraTo(Vector3(-3, 2, 0), 0.5f, std::nullopt, [&] {
    ++second;
    EXPECT_EQ(r.rig->FocalPoint(), Vector3(-3, 2, 0));
  });
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 0);
  EXPECT_TRUE(r.rig->IsCameraMoving());
  // The request already counted the 0.1 s of the frame before it, so three frames bring the time
  // to about 0.4 of 0.5 s. The four frames after that leave room for rounding and the closing
  // step.
  r.Frames(3, 0.1f);
  EXPECT_TRUE(r.rig->IsCameraMoving());
  EXPECT_EQ(second, 0);
  r.Frames(4, 0.1f);
  EXPECT_FALSE(r.rig->IsCameraMoving());
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 1);

  // A rig that may not move calls back at once.
  r.rig->CanMove = false;
  // The callback comes inside the call, without a frame, so a caller waiting on it is not left
  // hanging. The focus point stays where the last move put it.
  r.rig->MoveCameraTo(Vector3(1, 1, 0), 1.0f, 0.5f, count);
  EXPECT_EQ(done, 2);
  EXPECT_FALSE(r.rig->IsCameraMoving());
  EXPECT_EQ(r.rig->FocalPoint(), Vector3(-3, 2, 0));
}

// Covers the overloads with and without a zoom and with a callback. No frame runs between the
// requests, so the delay is the plain sum 1 + 0.75 = 1.75 until the third second takes it to the
// cap.
TEST(CameraControllerTest, EveryMoveAddsItsDurationToTheInputDelay) {
  Rig r;
  ostrel::LogCapture quiet;  // a bare application object finds no database nor bundles
  auto* persistent = ostrel::GameObject::Create("PersistentGameObject")->AddComponent<PersistentGameObject>();
  r.rig->MoveCameraTo(Vector3(1, 0, 0), 1.0f);
  EXPECT_FLOAT_EQ(persistent->InputDelay(), 1.0f);
  r.rig->MoveCameraTo(Vector3(2, 0, 0), 0.75f, 0.5f);
  EXPECT_FLOAT_EQ(persistent->InputDelay(), 1.75f);
  r.rig->MoveCameraTo(Vector3(3, 0, 0), 1.0f, std::nullopt, [] {});
  EXPECT_FLOAT_EQ(persistent->InputDelay(), PersistentGameObject::MAX_INPUT_DELAY_SECONDS);
  ostrel::Object::DestroyImmediate(persistent->gameObject());
}

TEST(CameraControllerTest, AZoomOnlyMoveFollowsTimeLinearlyAndStopsAtItsLastStep) {
  Rig r;
  r.rig->ForceZoom(0.8f);
  // Without this frame the first step would count the fixture's 0.1 s, and the samples would fall
  // at other times than those listed below.
  r.Frames(1, 0.3f);  // the move's first step counts the last frame's time
  const Vector3 at = r.rig->FocalPoint();
  // The call writes the start value and counts 0.3 s, so the next frame shows t = 0.3: 0.8 - 0.3 x
  // 0.3 = 0.71. After t = 0.9 the time reaches 1.2 and the move ends without writing 0.5, unlike
  // the focus point of a panning move, which ends on its target.
  r.rig->MoveCameraTo(at, 1.0f, 0.5f);
  std::vector<float> zooms;
  for (int i = 0; i < 5; ++i) {
    r.Frames(1, 0.3f);
    zooms.push_back(r.rig->ZoomPercentage());
  }
  // t = 0.3, 0.6, 0.9, then the move ends: the zoom keeps the last step's value.
  const std::vector<float> expected = {0.71f, 0.62f, 0.53f, 0.53f, 0.53f};
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(zooms[i], expected[i], kEps) << i;
  EXPECT_FALSE(r.rig->IsCameraMoving());
  EXPECT_EQ(r.rig->FocalPoint(), at);
}

// At time scale 0 the elapsed time stays 0, yet that already meets a duration of 0, so the move
// ends on the following frame and cannot hang while the game is paused.
TEST(CameraControllerTest, AMoveOfNoDurationEndsOneFrameLaterEvenWhenTimeStands) {
  for (const float scale : {1.0f, 0.0f}) {
    SCOPED_TRACE(scale);
    Rig r;
    ostrel::Time::SetTimeScale(scale);
    r.Frames(1, 0.02f);  // the move's first step counts this frame's (scaled) time
    int done = 0;
    r.rig->MoveCameraTo(Vector3(3, 3, 0), 0.0f, std::nullopt, [&] { ++done; });
    EXPECT_EQ(r.rig->FocalPoint(), Vector3::zero);  // the first step writes the start
    EXPECT_TRUE(r.rig->IsCameraMoving());
    r.Frames(1, 0.02f);
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(r.rig->IsCameraMoving());
    EXPECT_EQ(r.rig->FocalPoint(), Vector3(3, 3, 0));
    r.Frames(3, 0.02f);
    EXPECT_EQ(done, 1);
    // The scale is set through a static call, so it is put back before the next pass or test
    // builds its own rig.
    ostrel::Time::SetTimeScale(1.0f);
  }
}

// The limit applies to the product of speed and input, not to the input alone, and steps add to
// the current angle: 10 - 3 = 7.
TEST(CameraControllerTest, AnOrbitStepTurnsAtMostTenDegrees) {
  Rig r;
  r.rig->OrbitCamera(1.0f);  // 30 x 1, held to 10
  EXPECT_NEAR(r.Focus()->eulerAngles().z, 10.0f, 1e-3f);
  r.rig->OrbitCamera(-0.1f);  // 30 x -0.1 = -3
  EXPECT_NEAR(r.Focus()->eulerAngles().z, 7.0f, 1e-3f);
}

// The reset turns the short way round, so 350 degrees is a turn of only 10 and gets the shortest
// time of the three.
TEST(CameraControllerTest, AResetTakesItsTimeFromTheAngle) {
  struct Case {
    float angle;
    float seconds;
  };
  for (const Case& c : {Case{350.0f, 0.3f}, Case{180.0f, 0.9f}, Case{90.0f, 0.5f}}) {
    SCOPED_TRACE(c.angle);
    Rig r;
    r.Focus()->SetRotation(Quaternion::Euler(0, 0, c.angle));
    const float start = r.FocusAngle();
    r.rig->ResetOrbit();
    // Gives 3, 9 and 5 frames. Rounding matters because the float quotient may fall just under a
    // whole number, and a plain cast would then lose a frame.
    const int half = static_cast<int>(std::lround(c.seconds / 2 / 0.05f));
    r.Frames(half, 0.05f);
    EXPECT_NEAR(r.FocusAngle(), start / 2, 0.5f);
    // The two extra frames let the reset finish even if rounding delays its last step.
    r.Frames(half + 2, 0.05f);
    EXPECT_NEAR(r.FocusAngle(), 0.0f, 1e-3f);
  }
}

TEST(CameraControllerTest, APanOffTheMapSpringsBackOnceOrSnaps) {
  {
    // A rig of its own in an inner scope: the changed camera rotation and this engine are gone
    // before the next rig is built.
    Rig r;
    // Straight down the board's normal nothing pans: the flattened forward is zero.
    r.rig->Camera()->transform()->SetRotation(Quaternion::identity);
    // The sideways pan is scaled by the flattened forward too, so neither part of the drag moves
    // the focus point.
    r.rig->Drag(5, 5);
    EXPECT_EQ(r.rig->FocalPoint(), Vector3::zero);
  }
  Rig r;
  const ostrel::Vector3 f = r.rig->Camera()->transform()->forward();
  // The rig's camera leans up the board: a drag right pans by PanSpeed x |flat forward|.
  r.rig->Drag(1, 0);
  EXPECT_NEAR(r.rig->FocalPoint().x, 3.0f * std::hypot(f.x, f.y), kEps);

  // The border counts as inside.
  r.rig->SnapCameraTo(Vector3(5, -5, 0));
  EXPECT_FALSE(r.rig->ConstrainToBounds(false));
  EXPECT_EQ(r.Focus()->gameObject()->GetComponents<SpringPositionNew>().size(), 0u);

  // Snapping does not pull the focus point back; the small drag that follows does, because Drag
  // ends by checking the bounds. The spring then aims at the nearest board centre, not at the
  // nearest edge of the map.
  r.rig->SnapCameraTo(Vector3(9, 0, 0));
  r.rig->Drag(0.1f, 0);
  auto springs = r.Focus()->gameObject()->GetComponents<SpringPositionNew>();
  ASSERT_EQ(springs.size(), 1u);
  EXPECT_FLOAT_EQ(springs[0]->strength, 4.0f);
  EXPECT_EQ(springs[0]->target, Vector3(2, 1, 0));
  EXPECT_TRUE(springs[0]->worldSpace);
  EXPECT_TRUE(springs[0]->ignoreTimeScale);
  // While it runs no other starts.
  r.rig->SnapCameraTo(Vector3(-9, -9, 0));
  // False here does not mean that the point is on the map, only that no new way back was started.
  EXPECT_FALSE(r.rig->ConstrainToBounds(false));
  EXPECT_EQ(springs[0]->target, Vector3(2, 1, 0));
  EXPECT_EQ(r.Focus()->gameObject()->GetComponents<SpringPositionNew>().size(), 1u);

  // The spring stops short of the target, within 3 % of the way.
  const float distance = (Vector3(-9, -9, 0) - Vector3(2, 1, 0)).magnitude();
  int frames = 0;
  // The frame limit makes a spring that does not settle fail the check below and not loop for
  // ever.
  while (springs[0]->enabled() && frames < 2000) {
    r.Frames(1, 0.02f);
    ++frames;
  }
  EXPECT_FALSE(springs[0]->enabled());
  const float left = (r.rig->FocalPoint() - Vector3(2, 1, 0)).magnitude();
  EXPECT_GT(left, 0.0f);
  EXPECT_LT(left, 0.03f * distance);

  // Without the spring the focus point jumps onto the nearest centre.
  r.rig->SpringConstrain = false;
  // Half a unit inside the upper border, so the drag carries the point past y = 5. The jump to the
  // centre happens within the Drag call, with no frame ticked.
  r.rig->SnapCameraTo(Vector3(4, 4.5f, 0));
  r.rig->Drag(0, 1.0f);
  EXPECT_EQ(r.rig->FocalPoint(), Vector3(2, 1, 0));

  // ClampToBounds moves only to places on the map.
  r.rig->ClampToBounds(Vector3(10, 0, 0));
  EXPECT_EQ(r.rig->FocalPoint(), Vector3(2, 1, 0));
  r.rig->ClampToBounds(Vector3(1, 0, 0));
  EXPECT_EQ(r.rig->FocalPoint(), Vector3(3, 1, 0));
}

TEST(CameraControllerTest, ASpringReportsItsFinishToItsCallbackAndReceiver) {
  ostrel::Engine engine;
  ostrel::GameObject* go = ostrel::GameObject::Create("Moved");
  ostrel::GameObject* receiver = ostrel::GameObject::Create("Receiver");
  // Records which spring is current while the message is being handled, since that pointer is null
  // again once the report is over.
  struct Listener : ostrel::Behaviour {
    int heard = 0;
    SpringPositionNew* current = nullptr;
    void Awake() override {
      AddMessageHandler("OnArrived", [this](const std::any&) {
        ++heard;
        current = SpringPositionNew::current();
      });
    }
  };
  auto* listener = receiver->AddComponent<Listener>();
  SpringPositionNew* sp = SpringPositionNew::Begin(go, Vector3(0, 10, 0), 10.0f);
  int finished = 0;
  // The callback is set after Begin because Begin clears it; setting it first would lose it, as
  // the restart below shows.
  sp->onFinished = [&] { ++finished; };
  sp->eventReceiver = receiver;
  sp->callWhenFinished = "OnArrived";
  for (int i = 0; i < 200 && sp->enabled(); ++i) engine.Tick(0.05f);
  EXPECT_FALSE(sp->enabled());
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(listener->heard, 1);
  EXPECT_EQ(listener->current, sp);
  EXPECT_EQ(SpringPositionNew::current(), nullptr);
  // Begin again restarts it and drops the old callback.
  EXPECT_EQ(SpringPositionNew::Begin(go, Vector3(0, -10, 0), 10.0f), sp);
  EXPECT_TRUE(sp->enabled());
  EXPECT_FALSE(static_cast<bool>(sp->onFinished));
  ostrel::Object::DestroyImmediate(go);
  ostrel::Object::DestroyImmediate(receiver);
}

// At 2400 x 1080 a 16:9 picture is 1920 wide, so the viewport takes 1920 / 2400 = 0.8 of the
// width. The 0.2 left over goes half to each side for Center, wholly to the left for Right and
// wholly to the right for BottomLeft. Only the width narrows, so y and height stay as authored.
TEST(ForceCameraRatioTest, WideScreensAreLetterboxedByTheAnchor) {
  struct Case {
    int w, h;
    CameraAnchor anchor;
    ostrel::Rect expected;
  };
  const ostrel::Rect full(0, 0, 1, 1);
  for (const Case& c : {Case{2400, 1080, CameraAnchor::Center, ostrel::Rect(0.1f, 0, 0.8f, 1)},
                        Case{2400, 1080, CameraAnchor::Right, ostrel::Rect(0.2f, 0, 0.8f, 1)},
                        Case{2400, 1080, CameraAnchor::BottomLeft, ostrel::Rect(0, 0, 0.8f, 1)},
                        Case{1920, 1080, CameraAnchor::Center, full}, Case{1280, 1024, CameraAnchor::Center, full}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " " + std::to_string(static_cast<int>(c.anchor)));
    ostrel::Engine engine;
    ostrel::Screen::BackendSetWindowSize(c.w, c.h);
    auto* cam = ostrel::GameObject::Create("Cam")->AddComponent<ostrel::Camera>();
    auto* gone = ostrel::GameObject::Create("Gone")->AddComponent<ostrel::Camera>();
    auto* force = ostrel::GameObject::Create("Ratio")->AddComponent<ForceCameraRatio>();
    CameraRatio entry(cam, {0.5f, 0.5f});
    // The enum decides the placement even though the entry was built with centred fractions.
    entry.anchor = c.anchor;
    force->cameras.push_back(entry);
    CameraRatio missing(gone, {0.5f, 0.5f});
    force->cameras.push_back(missing);
    // Destroyed after its entry was added, so the list holds a dead reference until the component
    // next checks it.
    ostrel::Object::DestroyImmediate(gone->gameObject());
    // Narrowing the previous result instead would give 0.8 x 0.8 = 0.64 by the second pass.
    for (int i = 0; i < 3; ++i) engine.Tick(0.02f);  // every frame from the authored viewport
    EXPECT_EQ(force->cameras.size(), 1u);  // the entry whose camera has gone is dropped
    const ostrel::Rect got = cam->rect();
    EXPECT_NEAR(got.x, c.expected.x, kEps);
    EXPECT_NEAR(got.y, c.expected.y, kEps);
    EXPECT_NEAR(got.width, c.expected.width, kEps);
    EXPECT_NEAR(got.height, c.expected.height, kEps);
    // The lookup returns the entry inside the vector, not a copy, so the pointer holds only until
    // the vector grows or drops entries.
    EXPECT_EQ(force->GetCameraRatioByCamera(cam), &force->cameras[0]);
    ostrel::Object::DestroyImmediate(cam->gameObject());
    ostrel::Object::DestroyImmediate(force->gameObject());
  }
  ostrel::Screen::BackendSetWindowSize(1280, 720);
}

TEST(CameraFacingBillboardTest, TheBillboardFacesTheCameraInUse) {
  ostrel::Engine engine;
  ostrel::testing::TemporaryPlayerPrefs prefs;
  auto* controller = ostrel::GameObject::Create("GameController")->AddComponent<GameController>();
  CameraController* rig = BuildBoardCameraRig("CameraWorld", BoardCameraSlot::World);
  // The rig must be in the controller's slot before the billboard is added, because the billboard
  // takes its camera as it is enabled; the check on m_Camera below runs without another frame.
  engine.Tick(0.02f);
  EXPECT_EQ(controller->CameraWorld.get(), rig);
  ostrel::GameObject* go = ostrel::GameObject::Create("Billboard");
  go->transform()->SetPosition(Vector3(1, 2, 0));
  auto* billboard = go->AddComponent<CameraFacingBillboard>();
  EXPECT_EQ(billboard->m_Camera.get(), rig->Camera());
  // Turns the rig by 30 x 0.2 = 6 degrees so that the billboard has to follow a pose other than
  // the built one. It does so in LateUpdate, hence the tick.
  rig->OrbitCamera(0.2f);
  engine.Tick(0.02f);
  const ostrel::Transform* cam = rig->Camera()->transform();
  // Opposite unit vectors add up to zero, so a tiny sum means the billboard's forward points back
  // at the camera, while the up vectors must agree.
  EXPECT_LT((go->transform()->forward() + cam->forward()).magnitude(), 1e-3f);
  EXPECT_LT((go->transform()->up() - cam->up()).magnitude(), 1e-3f);
  billboard->SetEnabled(false);
  EXPECT_FALSE(billboard->m_Camera);

  // The rig empties its slot when it goes.
  ostrel::Object::DestroyImmediate(rig->gameObject());
  EXPECT_FALSE(controller->CameraWorld);
  ostrel::Object::DestroyImmediate(go);
  ostrel::Object::DestroyImmediate(controller->gameObject());
}

}  // namespace
}  // namespace MOSK::VARN
