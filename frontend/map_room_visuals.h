#pragma once
// The campaign map room of the "MapRoom" scene: the map board, the campaign's
// locations and the paths between them, a campfire at the next location, a
// socket at each location that can be chosen next, and the map camera on its
// rig. The room's scene data comes from the object template "scenes/MapRoom";
// the camera, its zoom clip's curves and the rig's position tween, which no
// template names, are added here when the room wakes.
//
// It serves the scene loader, the title screen's menu moves (a blurred,
// slowly circling map behind the new-campaign pages) and the map screen.

#include <string>
#include <vector>

#include "content/models.h"
#include "foundation/singleton_behaviour.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/math/vector.h"
#include "scenario/services.h"

namespace ostrel {
class Animation;
class Camera;
class Transform;
namespace ui {
class TweenPosition;
}
}  // namespace ostrel

namespace MOSK::VARN {

class MapRoomVisuals : public Common::SingletonBehaviour<MapRoomVisuals>, public IMapRoomVisuals {
 public:
  static constexpr const char* kTemplatePath = "scenes/MapRoom";
  static constexpr const char* kZoomClip = "MapZoom";
  static constexpr float kCircleSpeed = 0.25f;  // radians per second

  // Scene data (the template's fields).
  ostrel::Ref<ostrel::GameObject> MapParentObject;
  ostrel::Ref<ostrel::GameObject> MapCameraParentObject;
  std::vector<ostrel::Ref<CampaignMapLocation>> Locations;
  std::vector<ostrel::Ref<CampaignMapPath>> Paths;
  // The blur of the map camera: state only, the backend draws no post effect.
  ostrel::Ref<ostrel::GameObject> CameraEffects;
  ostrel::Ref<ostrel::GameObject> MapCampfire;
  std::vector<ostrel::Ref<ostrel::GameObject>> MapLocationSockets;
  ostrel::Ref<ostrel::Animation> MapMipMapAnim;

  static MapRoomVisuals* Current() { return IsInitialized() ? Instance() : nullptr; }

  // --- IMapRoomVisuals ---
  ostrel::GameObject* MapParent() override { return MapParentObject.get(); }
  ostrel::GameObject* MapCameraParent() override { return MapCameraParentObject.get(); }
  void SetCameraEffectsEnabled(bool enabled) override { SetBlur(enabled); }
  void PlayMipMapAnimation(const std::string& clip) override;
  void RewindMipMapAnimation(const std::string& clip) override;
  void SetRoomActive(bool on) override;
  void LoadPaths(int upcomingAdventureId, const std::vector<int>& completedAdventureIds) override;
  void MapVisual(bool show) override;
  void PlaceLocationSockets(const std::vector<int>& adventureIds) override;
  void ResetCamera() override;
  void SetBlur(bool enabled) override;
  void SetCameraForGameSetup() override;

  // --- The map screen's operations ---
  ostrel::Transform* GetMapLocation(int adventureId) const;
  ostrel::GameObject* GetMapPath(int priorAdventureId, int endAdventureId) const;
  void HideAllPaths();
  void UpdateMostRecentlyCompletedPath(int adventureId);
  void ShowMostRecentlyCompletedPath(float delay);
  void HideMostRecentlyCompletedPath();
  void ZoomCamera(const ostrel::Vector3& target);
  void MoveCameraTo(const ostrel::Vector3& target);
  void UpdateCampfirePosition(int adventureId);
  ostrel::Routine CoroutineCameraCircleLoop();

  // The rig's place on the circle a seconds after its start, for a screen aspect.
  static ostrel::Vector3 CirclePosition(float secondsSinceStart, float aspect);

  bool IsBlurred() const { return _blur; }
  ostrel::Camera* MapCamera() const { return _camera.get(); }
  ostrel::ui::TweenPosition* CameraTween() const { return _tween.get(); }
  ostrel::Animation* CameraAnimation() const { return _rigAnimation.get(); }
  ostrel::GameObject* MostRecentlyCompletedPath() const { return _mostRecentlyCompletedPath.get(); }
  int PreviousCompletedAdventureId() const { return _previousCompletedAdventureId; }

 protected:
  void Initialize() override;
  void Shutdown() override;

 private:
  // The camera, the zoom clip's curves and the position tween the template cannot name.
  void CompleteRig();
  // Where the rig goes to look at a target: a little south-west of it.
  static ostrel::Vector3 ViewPointFor(const ostrel::Vector3& target);

  ostrel::Ref<ostrel::Camera> _camera;
  ostrel::Ref<ostrel::ui::TweenPosition> _tween;
  ostrel::Ref<ostrel::Animation> _rigAnimation;
  ostrel::Ref<ostrel::GameObject> _mostRecentlyCompletedPath;
  int _previousCompletedAdventureId = -1;
  bool _blur = false;
  ostrel::Coroutine _circle;
};

// The room's components and meshes for the object templates; safe to call again.
void RegisterMapRoomComponents();

OSTREL_FIELDS(MapRoomVisuals, MapParentObject, MapCameraParentObject, Locations, Paths, CameraEffects, MapCampfire,
              MapLocationSockets, MapMipMapAnim)

}  // namespace MOSK::VARN
