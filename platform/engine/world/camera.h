#pragma once
// Cameras. A camera looks along its transform's +z; its view matrix flips z
// to the OpenGL convention (camera space looks down -z), and its projection
// is Matrix4x4::Perspective or Ortho. Screen coordinates are pixels from the
// bottom-left corner of the screen (or of the target texture); viewport
// coordinates are 0..1 across the camera's own rectangle. In the points
// that these conversions take and give, z is the distance in world units
// along the camera's forward axis.

#include <memory>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/math/vector.h"

namespace ostrel {

enum class CameraClearFlags { Skybox = 1, SolidColor = 2, Depth = 3, Nothing = 4 };

class Camera : public Behaviour {
 public:
  Camera() = default;
  ~Camera() override;

  // --- Lens -----------------------------------------------------------------
  bool orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  // Half the vertical size of the view in world units.
  float orthographicSize() const { return orthographic_size_; }
  void SetOrthographicSize(float size) { orthographic_size_ = size; }
  // Vertical field of view in degrees, kept within 1e-5..179.
  float fieldOfView() const { return field_of_view_; }
  void SetFieldOfView(float degrees);
  float nearClipPlane() const { return near_; }
  void SetNearClipPlane(float value) { near_ = value; }
  float farClipPlane() const { return far_; }
  void SetFarClipPlane(float value) { far_ = value; }

  // --- Viewport ---------------------------------------------------------------
  // Normalised rectangle on the screen (0, 0, 1, 1 by default). Parts outside
  // 0..1 are cut off when the pixel rectangle is derived.
  Rect rect() const { return rect_; }
  void SetRect(const Rect& rect) { rect_ = rect; }
  // The viewport in pixels.
  Rect pixelRect() const;
  void SetPixelRect(const Rect& pixels);
  int pixelWidth() const;
  int pixelHeight() const;
  // Width over height of the pixel rectangle, unless set.
  float aspect() const;
  void SetAspect(float aspect) { aspect_ = aspect; }
  void ResetAspect() { aspect_ = 0.0f; }
  // Renders into this texture instead of the screen (its size is the "screen").
  RenderTexture* targetTexture() const { return target_texture_.get(); }
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture) { target_texture_ = std::move(texture); }
  int targetDisplay() const { return target_display_; }
  void SetTargetDisplay(int display) { target_display_ = display; }

  // --- Drawing state ----------------------------------------------------------
  float depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  int cullingMask() const { return culling_mask_; }
  void SetCullingMask(int mask) { culling_mask_ = mask; }
  int eventMask() const { return event_mask_; }
  void SetEventMask(int mask) { event_mask_ = mask; }
  CameraClearFlags clearFlags() const { return clear_flags_; }
  void SetClearFlags(CameraClearFlags flags) { clear_flags_ = flags; }
  Color backgroundColor() const { return background_; }
  void SetBackgroundColor(const Color& c) { background_ = c; }

  // --- Matrices ---------------------------------------------------------------
  // World to camera space (right-handed, looking down -z), from the
  // transform's position and rotation (scale is ignored), unless set.
  Matrix4x4 worldToCameraMatrix() const;
  void SetWorldToCameraMatrix(const Matrix4x4& m);
  void ResetWorldToCameraMatrix() { custom_view_ = false; }
  Matrix4x4 cameraToWorldMatrix() const { return worldToCameraMatrix().inverse(); }
  Matrix4x4 projectionMatrix() const;
  void SetProjectionMatrix(const Matrix4x4& m);
  void ResetProjectionMatrix() { custom_projection_ = false; }

  // --- Conversions ------------------------------------------------------------
  Vector3 WorldToScreenPoint(const Vector3& world) const;
  Vector3 WorldToViewportPoint(const Vector3& world) const;
  Vector3 ScreenToWorldPoint(const Vector3& screen) const;
  Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
  Vector3 ScreenToViewportPoint(const Vector3& screen) const;
  Vector3 ViewportToScreenPoint(const Vector3& viewport) const;
  // From the near plane through the point (perspective: away from the
  // camera's position; orthographic: along the forward axis).
  Ray ScreenPointToRay(const Vector3& screen) const;
  Ray ViewportPointToRay(const Vector3& viewport) const;

  // --- Registry ---------------------------------------------------------------
  // The first enabled camera tagged "MainCamera" in allCameras order; null
  // when there is none.
  static Camera* main();
  // Enabled cameras on active objects, by depth, then in the order they were
  // enabled.
  static std::vector<Camera*> allCameras();
  static int allCamerasCount();
  // The camera being drawn (set by the backend around each camera's pass);
  // null outside drawing.
  static Camera* current();
  static void SetCurrent(Camera* camera);

  void OnEnable() override;
  void OnDisable() override;

 private:
  // Viewport (0..1) with z as distance, to camera space.
  Vector3 ViewportToCamera(const Vector3& viewport) const;
  Vector2 ScreenSize() const;

  bool orthographic_ = false;
  float orthographic_size_ = 5.0f;
  float field_of_view_ = 60.0f;
  float near_ = 0.3f;
  float far_ = 1000.0f;
  Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
  float aspect_ = 0.0f;  // 0: from the pixel rectangle
  std::shared_ptr<RenderTexture> target_texture_;
  int target_display_ = 0;
  float depth_ = 0.0f;
  int culling_mask_ = -1;
  int event_mask_ = -1;
  CameraClearFlags clear_flags_ = CameraClearFlags::Skybox;
  Color background_{0.19215687f, 0.3019608f, 0.4745098f, 0.0f};
  bool custom_view_ = false;
  Matrix4x4 view_;
  bool custom_projection_ = false;
  Matrix4x4 projection_;
  long long enable_order_ = 0;
};

}  // namespace ostrel
