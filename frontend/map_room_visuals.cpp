/*
 * Moves the map camera and shows the paths, sockets and campfire of the campaign map. CompleteRig
 * prepares the camera, tweens and zoom clip that the later camera and path methods use. A zoom
 * joins two motions: the tween moves the rig over the board while the clip changes the camera's
 * place under the rig. The circle coroutine writes the rig's position as well, so MapVisual and
 * SetRoomActive stop it through one shared handle. LoadPaths shows the travelled route and
 * remembers the stretch to the upcoming adventure, which ShowMostRecentlyCompletedPath later grows
 * in.
 */
#include "frontend/map_room_visuals.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "foundation/moskdebug.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"
#include "platform/engine/io/object_template.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/world/animation.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/io/component_registry.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/world/asset_fields.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/screen.h"
#include "platform/widgets/tweens.h"

namespace MOSK::VARN {

using ostrel::GameObject;
using ostrel::Vector3;

namespace {

// The zoom clip's curves find the camera by this name, so the child and the curves must share it.
constexpr const char* kCameraName = "MapCamera";
// The map camera's overview place under the rig, and the zoomed one the clip runs to.
const Vector3 kOverviewCamera(0.0f, 21.6f, -4.9f);
// Both places have x at 0, which is why the clip needs curves for y and z alone.
const Vector3 kZoomedCamera(0.0f, 10.0f, 0.3f);
constexpr float kOverviewPitch = 75.0f;
constexpr float kZoomSeconds = 2.0f;

void SetOn(const ostrel::Ref<GameObject>& go, bool on) {
  if (go) go->SetActive(on);
}

float ScreenAspect() {
  const int h = ostrel::Screen::height();
  // A height of zero would divide by zero, so 16:9 stands in until the screen has a size.
  return h > 0 ? static_cast<float>(ostrel::Screen::width()) / static_cast<float>(h) : 16.0f / 9.0f;
}

// Creates the child only when the search fails, so an object the template supplies keeps its
// settings.
GameObject* ChildNamed(GameObject* parent, const std::string& name) {
  ostrel::Transform* t = parent->transform()->Find(name);
  if (t != nullptr) return t->gameObject();
  GameObject* go = GameObject::Create(name);
  go->transform()->SetParent(parent->transform(), false);
  return go;
}

}  // namespace

// The rig is completed before the room is offered as the service, so a caller that gets it finds
// the camera in place. A room that is already registered stays.
void MapRoomVisuals::Initialize() {
  CompleteRig();
  if (FrontEndServices::MapRoom() == nullptr) FrontEndServices::SetMapRoom(this);
}

void MapRoomVisuals::Shutdown() {
  // Clears the service only if it is this room, so another room's registration survives.
  if (FrontEndServices::MapRoom() == this) FrontEndServices::SetMapRoom(nullptr);
}

// Looks for a part before adding it: parts already present keep their values, and a second run
// adds no duplicates.
void MapRoomVisuals::CompleteRig() {
  if (!MapCameraParentObject) MapCameraParentObject = ChildNamed(gameObject(), "MapCameraParent");
  GameObject* rig = MapCameraParentObject.get();
  GameObject* cameraGo = ChildNamed(rig, kCameraName);
  _camera = cameraGo->GetComponent<ostrel::Camera>();
  if (!_camera) {
    _camera = cameraGo->AddComponent<ostrel::Camera>();
    _camera->SetFieldOfView(40.0f);
    _camera->SetClearFlags(ostrel::CameraClearFlags::SolidColor);
    _camera->SetBackgroundColor(ostrel::Color(0.05f, 0.04f, 0.04f, 1.0f));
    _camera->SetCullingMask(1 << 0);
    _camera->SetDepth(-1.0f);
    cameraGo->transform()->SetLocalPosition(kOverviewCamera);
    cameraGo->transform()->SetLocalEulerAngles(Vector3(kOverviewPitch, 0, 0));
  }
  _tween = rig->GetComponent<ostrel::ui::TweenPosition>();
  if (!_tween) {
    _tween = rig->AddComponent<ostrel::ui::TweenPosition>();
    // With both ends at the rig's present place and the tween disabled, nothing moves until a
    // camera method sets an end point.
    _tween->from = _tween->to = rig->transform()->localPosition();
    _tween->duration = kZoomSeconds;
    _tween->method = ostrel::ui::UITweener::Method::EaseInOut;
    _tween->SetEnabled(false);
  }
  _rigAnimation = rig->GetComponent<ostrel::Animation>();
  if (!_rigAnimation) {
    _rigAnimation = rig->AddComponent<ostrel::Animation>();
    _rigAnimation->SetPlayAutomatically(false);
  }
  // Each segment of a path grows in by its scale tween, from flat along its length.
  for (const auto& path : Paths) {
    if (!path) continue;
    ostrel::Transform* t = path->transform();
    for (int i = 0; i < t->childCount(); ++i) {
      GameObject* segment = t->GetChild(i)->gameObject();
      // A segment measured again after it was flattened for growing would give a full scale with z
      // at 0, so one that has its tween is left alone.
      if (segment->GetComponent<ostrel::ui::TweenScale>() != nullptr) continue;
      auto* grow = segment->AddComponent<ostrel::ui::TweenScale>();
      const Vector3 full = segment->transform()->localScale();
      // A segment scaled (1, 1, 2) grows from (1, 1, 0) to (1, 1, 2): width stays and length
      // appears.
      grow->from = Vector3(full.x, full.y, 0.0f);
      grow->to = full;
      grow->duration = 0.25f;
      grow->ignoreTimeScale = false;
      grow->SetEnabled(false);
    }
  }
  // Over two seconds the camera drops from y 21.6 to 10 and moves from z -4.9 to 0.3. A clip
  // already there under this name is kept.
  if (_rigAnimation->GetState(kZoomClip) == nullptr) {
    auto clip = std::make_shared<ostrel::AnimationClip>(kZoomClip, kZoomSeconds);
    clip->SetCurve(kCameraName, "localPosition.y",
                   ostrel::AnimationCurve::EaseInOut(0, kOverviewCamera.y, kZoomSeconds, kZoomedCamera.y));
    clip->SetCurve(kCameraName, "localPosition.z",
                   ostrel::AnimationCurve::EaseInOut(0, kOverviewCamera.z, kZoomSeconds, kZoomedCamera.z));
    _rigAnimation->AddClip(clip, kZoomClip);
  }
}

Vector3 MapRoomVisuals::CirclePosition(float secondsSinceStart, float aspect) {
  const float a = kCircleSpeed * secondsSinceStart;
  return Vector3(0.25f * std::sin(a), 15.25f - 10.125f * aspect, 0.25f - 0.25f * std::cos(a));
}

// A target at (10, 0, 5) gives (7.75, 0, 2); the height is the target's own.
Vector3 MapRoomVisuals::ViewPointFor(const Vector3& target) {
  return Vector3(target.x - 2.25f, target.y, target.z - 3.0f);
}

void MapRoomVisuals::PlayMipMapAnimation(const std::string& clip) {
  if (MapMipMapAnim && MapMipMapAnim->GetState(clip) != nullptr) MapMipMapAnim->Play(clip);
}

void MapRoomVisuals::RewindMipMapAnimation(const std::string& clip) {
  if (MapMipMapAnim && MapMipMapAnim->GetState(clip) != nullptr) MapMipMapAnim->Rewind(clip);
}

// Turning the room off ends the circle, and turning it on again does not restart it;
// MapVisual(true) does.
void MapRoomVisuals::SetRoomActive(bool on) {
  if (!on && _circle) {
    StopCoroutine(_circle);
    _circle = {};
  }
  gameObject()->SetActive(on);
}

void MapRoomVisuals::MapVisual(bool show) {
  gameObject()->SetActive(show);
  SetOn(MapParentObject, show);
  SetOn(MapCameraParentObject, show);
  HideAllPaths();
  // Two loops would both write the rig's position, each from its own start time, so the old one
  // goes before a new one starts.
  if (_circle) {
    StopCoroutine(_circle);
    _circle = {};
  }
  // The room has to be active by now, because the loop ends as soon as it finds it inactive.
  if (show) _circle = StartCoroutine(CoroutineCameraCircleLoop());
}

ostrel::Routine MapRoomVisuals::CoroutineCameraCircleLoop() {
  // The aspect is read once, so a resized window changes the height only when the loop is started
  // again.
  const float aspect = ScreenAspect();
  const float start = ostrel::Time::time();
  ostrel::Ref<MapRoomVisuals> self(this);
  // self is tested first, so a room destroyed between two frames ends the loop before its members
  // are used.
  while (self && gameObject()->activeInHierarchy()) {
    if (MapCameraParentObject)
      MapCameraParentObject->transform()->SetPosition(CirclePosition(ostrel::Time::time() - start, aspect));
    co_await ostrel::NextFrame{};
  }
}

void MapRoomVisuals::SetBlur(bool enabled) {
  // The flag is kept even without a CameraEffects object, so IsBlurred still reports the last
  // request.
  _blur = enabled;
  SetOn(CameraEffects, enabled);
}

// The camera's height follows the screen shape: 1 + 11.25 * 16/9 gives 21 at 16:9. ResetCamera
// puts the camera's own pitch and place back.
void MapRoomVisuals::SetCameraForGameSetup() {
  if (!MapCameraParentObject || !_camera) return;
  MapCameraParentObject->transform()->SetRotation(ostrel::Quaternion::identity);
  ostrel::Transform* cam = _camera->transform();
  cam->SetLocalPosition(Vector3(0.0f, 1.0f + 11.25f * ScreenAspect(), -11.0f));
  cam->SetLocalEulerAngles(Vector3(60.0f, 0.0f, 0.0f));
}

void MapRoomVisuals::ResetCamera() {
  HideMostRecentlyCompletedPath();
  if (_rigAnimation) {
    if (ostrel::AnimationState* zoom = _rigAnimation->GetState(kZoomClip)) {
      // Played backwards, the clip has to start at its end; from time 0 it would have nothing left
      // to run.
      zoom->SetSpeed(-1.0f);
      zoom->SetTime(zoom->length());
      _rigAnimation->Play(kZoomClip);
    }
  }
  if (_camera) {
    // The clip has no rotation curve, so the 60 degree pitch of the game setup view must be undone
    // here.
    _camera->transform()->SetLocalEulerAngles(Vector3(kOverviewPitch, 0, 0));
    _camera->transform()->SetLocalPosition(kOverviewCamera);
  }
  if (_tween && MapCameraParentObject) {
    _tween->duration = 2.0f;
    _tween->from = Vector3(0, 0, 0);
    _tween->to = MapCameraParentObject->transform()->position();
    _tween->worldSpace = false;
    // Factor 1 stands at the `to` end, so playing in reverse runs from there to `from`, the
    // origin.
    _tween->SetTweenFactor(1.0f);
    _tween->PlayReverse();
  }
}

void MapRoomVisuals::ZoomCamera(const Vector3& target) {
  if (_rigAnimation) {
    if (ostrel::AnimationState* zoom = _rigAnimation->GetState(kZoomClip)) {
      // ResetCamera leaves the speed at -1, so the direction is set again along with the start
      // time.
      zoom->SetSpeed(1.0f);
      zoom->SetTime(0.0f);
      _rigAnimation->Play(kZoomClip);
    }
  }
  if (_tween && MapCameraParentObject) {
    ostrel::Transform* rig = MapCameraParentObject->transform();
    _tween->worldSpace = false;
    // The end point in the rig's own local frame (its parent's space is what the tween moves in).
    ostrel::Transform* parent = rig->parent();
    const Vector3 end = ViewPointFor(target);
    _tween->to = parent != nullptr ? parent->InverseTransformPoint(end) : end;
    _tween->ResetToBeginning();
    _tween->PlayForward();
  }
}

// Slides the rig to another target in half a second and leaves the zoom clip alone, so the camera
// keeps its place under the rig.
void MapRoomVisuals::MoveCameraTo(const Vector3& target) {
  if (!_tween || !MapCameraParentObject) return;
  ostrel::Transform* rig = MapCameraParentObject->transform();
  ostrel::Transform* parent = rig->parent();
  _tween->duration = 0.5f;
  _tween->worldSpace = false;
  const Vector3 start = rig->position();
  const Vector3 end = ViewPointFor(target);
  // The tween works in the parent's space, so both world points are converted. Under an unrotated,
  // unscaled parent at (5, 0, 0), a start at x 7 becomes x 2.
  _tween->from = parent != nullptr ? parent->InverseTransformPoint(start) : start;
  _tween->to = parent != nullptr ? parent->InverseTransformPoint(end) : end;
  _tween->ResetToBeginning();
  _tween->PlayForward();
}

// An adventure without a location leaves the campfire where it is.
void MapRoomVisuals::UpdateCampfirePosition(int adventureId) {
  ostrel::Transform* location = GetMapLocation(adventureId);
  if (MapCampfire && location != nullptr) MapCampfire->transform()->SetPosition(location->position());
}

// One location may serve several adventures; the first location that lists the id wins.
ostrel::Transform* MapRoomVisuals::GetMapLocation(int adventureId) const {
  for (const auto& loc : Locations) {
    if (!loc) continue;
    const auto& ids = loc->AdventureIds;
    if (std::find(ids.begin(), ids.end(), adventureId) != ids.end()) return loc->transform();
  }
  return nullptr;
}

// Direction counts: a path from A to B is not found when asked for B to A. Ends are compared by
// location, so adventures that share locations share the path.
GameObject* MapRoomVisuals::GetMapPath(int priorAdventureId, int endAdventureId) const {
  ostrel::Transform* start = GetMapLocation(priorAdventureId);
  ostrel::Transform* end = GetMapLocation(endAdventureId);
  if (start == nullptr || end == nullptr) return nullptr;
  for (const auto& path : Paths) {
    if (!path || !path->StartMapLocation || !path->EndMapLocation) continue;
    if (path->StartMapLocation->transform() == start && path->EndMapLocation->transform() == end)
      return path->gameObject();
  }
  return nullptr;
}

void MapRoomVisuals::HideAllPaths() {
  for (const auto& path : Paths)
    if (path) path->gameObject()->SetActive(false);
}

void MapRoomVisuals::PlaceLocationSockets(const std::vector<int>& adventureIds) {
  // All sockets go off first, so those of an earlier, longer list do not stay lit.
  for (const auto& socket : MapLocationSockets) SetOn(socket, false);
  bool campfirePlaced = false;
  // k is the socket's index too, so a skipped id leaves its own socket off and shifts no other:
  // ids 7, -1, 9 use sockets 0 and 2 if both have locations. The campfire goes to the first id
  // that has a location.
  for (size_t k = 0; k < adventureIds.size(); ++k) {
    if (adventureIds[k] < 0) continue;
    ostrel::Transform* location = GetMapLocation(adventureIds[k]);
    if (location == nullptr) continue;
    if (!campfirePlaced && MapCampfire) {
      MapCampfire->transform()->SetPosition(location->position());
      campfirePlaced = true;
    }
    if (k < MapLocationSockets.size() && MapLocationSockets[k]) {
      MapLocationSockets[k]->SetActive(true);
      MapLocationSockets[k]->transform()->SetPosition(location->position());
    }
  }
}

// With 1, 4, 6 completed and 8 upcoming, the paths 1 to 4 and 4 to 6 are shown, while 6 to 8 is
// only remembered, ready to grow in.
void MapRoomVisuals::LoadPaths(int upcomingAdventureId, const std::vector<int>& completedAdventureIds) {
  HideAllPaths();
  // Cleared first, so a pair without a path does not leave the previous call's path remembered.
  _mostRecentlyCompletedPath.Reset();
  _previousCompletedAdventureId = -1;
  if (!completedAdventureIds.empty()) {
    _previousCompletedAdventureId = completedAdventureIds.back();
    if (GameObject* latest = GetMapPath(_previousCompletedAdventureId, upcomingAdventureId))
      _mostRecentlyCompletedPath = latest;
  }
  // Starts at 1 because a path needs a pair; with fewer than two completed adventures nothing is
  // shown.
  for (size_t k = 1; k < completedAdventureIds.size(); ++k)
    if (GameObject* path = GetMapPath(completedAdventureIds[k - 1], completedAdventureIds[k])) path->SetActive(true);
}

void MapRoomVisuals::UpdateMostRecentlyCompletedPath(int adventureId) {
  // Adventure 0 is a real adventure: -1 alone means none was completed.
  if (_previousCompletedAdventureId < 0) return;
  // When no path joins the two adventures, the one remembered before stays.
  if (GameObject* path = GetMapPath(_previousCompletedAdventureId, adventureId)) _mostRecentlyCompletedPath = path;
}

void MapRoomVisuals::ShowMostRecentlyCompletedPath(float delay) {
  // A path already on show is left as it is, so a repeated call does not replay the growth.
  if (!_mostRecentlyCompletedPath || _mostRecentlyCompletedPath->activeSelf()) return;
  ostrel::Transform* path = _mostRecentlyCompletedPath->transform();
  for (int i = 0; i < path->childCount(); ++i) {
    auto* grow = path->GetChild(i)->gameObject()->GetComponent<ostrel::ui::TweenScale>();
    if (grow == nullptr) continue;
    // Flattened at once, since the tween waits for its delay and the segment would otherwise stand
    // at full size until its turn.
    grow->transform()->SetLocalScale(grow->from);
    grow->delay = delay;
    grow->ResetToBeginning();
    grow->PlayForward();
    // From a delay of 0.5, segments start at 0.5, 0.6, 0.7 and so on. With growth lasting 0.25
    // seconds, neighbours overlap. A segment without a tween uses up no delay.
    delay += 0.1f;
  }
  // Activated last, when the segments with a tween are already flat, so the full path does not
  // flash up.
  _mostRecentlyCompletedPath->SetActive(true);
}

void MapRoomVisuals::HideMostRecentlyCompletedPath() {
  // The path stays remembered, so it can be shown and grown in again.
  if (_mostRecentlyCompletedPath) _mostRecentlyCompletedPath->SetActive(false);
}

// --- Registration -------------------------------------------------------------------

namespace {

// A flat quad of w x d units in the x-z plane, facing up.
std::shared_ptr<ostrel::Mesh> BuildQuad(const std::string& name, float w, float d) {
  auto mesh = std::make_shared<ostrel::Mesh>(name);
  mesh->SetVertices({Vector3(-w / 2, 0, -d / 2), Vector3(-w / 2, 0, d / 2), Vector3(w / 2, 0, d / 2),
                     Vector3(w / 2, 0, -d / 2)});
  // The corner order makes the edges' cross product point to +y; reversed, the quad would face
  // down.
  mesh->SetTriangles({0, 1, 2, 0, 2, 3});
  mesh->SetUV({ostrel::Vector2(0, 0), ostrel::Vector2(0, 1), ostrel::Vector2(1, 1), ostrel::Vector2(1, 0)});
  mesh->RecalculateNormals();
  return mesh;
}

// A disc of radius 1 in the x-z plane, facing up.
std::shared_ptr<ostrel::Mesh> BuildDisc(const std::string& name) {
  constexpr int kSides = 24;
  auto mesh = std::make_shared<ostrel::Mesh>(name);
  std::vector<Vector3> v{Vector3(0, 0, 0)};
  std::vector<ostrel::Vector2> uv{ostrel::Vector2(0.5f, 0.5f)};
  for (int i = 0; i < kSides; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / kSides;
    v.emplace_back(std::cos(a), 0.0f, std::sin(a));
    // Maps the rim to the circle inscribed in the texture square, with the centre at (0.5, 0.5).
    uv.emplace_back(0.5f + 0.5f * std::cos(a), 0.5f + 0.5f * std::sin(a));
  }
  std::vector<int> tris;
  for (int i = 0; i < kSides; ++i) {
    tris.push_back(0);
    // The remainder closes the disc: at i = 23 the next rim vertex is 1 again, giving triangle 0,
    // 1, 24. Taking the next vertex before the current one makes the face point up.
    tris.push_back(1 + (i + 1) % kSides);
    tris.push_back(1 + i);
  }
  mesh->SetVertices(std::move(v));
  mesh->SetTriangles(std::move(tris));
  mesh->SetUV(std::move(uv));
  mesh->RecalculateNormals();
  return mesh;
}

}  // namespace

void RegisterMapRoomComponents() {
  static std::once_flag once;
  // Later calls, from other threads too, do nothing once the registration has run.
  std::call_once(once, [] {
    RegisterContentTypes();
    ostrel::ComponentRegistry::Register<MapRoomVisuals>();
    ostrel::asset_fields::RegisterMesh("Meshes/MapBoard", [] { return BuildQuad("MapBoard", 24.0f, 16.0f); });
    // The segment is one unit long in z, so its z scale is its length, the axis the growth tween
    // starts at 0.
    ostrel::asset_fields::RegisterMesh("Meshes/MapSegment", [] { return BuildQuad("MapSegment", 0.35f, 1.0f); });
    ostrel::asset_fields::RegisterMesh("Meshes/MapDisc", [] { return BuildDisc("MapDisc"); });
  });
}

}  // namespace MOSK::VARN
