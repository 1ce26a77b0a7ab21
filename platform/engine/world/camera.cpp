/*
 * Converts points between world, viewport and screen space and keeps the list of enabled cameras.
 * A world point goes through the view matrix, the projection with its divide by w, and the pixel
 * rectangle; the way back undoes the rectangle, rebuilds a camera-space point at the given depth
 * and applies the inverse view. Matrices not set by hand and the pixel rectangle are worked out on
 * each call, so moves and resizes need no notice. OnEnable adds to the shared list, OnDisable and
 * the destructor remove from it, and lookups read it through allCameras.
 */
#include "platform/engine/world/camera.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/core/game_object.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/core/transform.h"

namespace ostrel {

namespace {

// Holds plain pointers that own nothing, so a camera must leave the list before its memory goes.
// The local static is built on first use, whatever the order of static initialisation.
std::vector<Camera*>& Registry() {
  static std::vector<Camera*> cameras;
  return cameras;
}

long long g_enable_counter = 0;
Ref<Camera> g_current;

constexpr double kDeg2Rad = 3.14159265358979323846 / 180.0;

}  // namespace

Camera::~Camera() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Camera::OnEnable() {
  auto& r = Registry();
  if (std::find(r.begin(), r.end(), this) == r.end()) r.push_back(this);
  enable_order_ = ++g_enable_counter;
}

void Camera::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void Camera::SetFieldOfView(float degrees) {
  // std::clamp would let NaN through, since every comparison with it is false; the old angle stays
  // instead.
  if (!std::isfinite(degrees)) return;
  field_of_view_ = std::clamp(degrees, 1e-5f, 179.0f);
}

Vector2 Camera::ScreenSize() const {
  if (target_texture_)
    return {static_cast<float>(target_texture_->width()), static_cast<float>(target_texture_->height())};
  return {static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
}

Rect Camera::pixelRect() const {
  const Vector2 size = ScreenSize();
  // Clamps the edges, not the size: x 0.5 with width 1 gives edges 0.5 and 1, so on an 800 pixel
  // screen the result starts at 400 and is 400 wide.
  const float x0 = Mathf::Clamp01(rect_.x), x1 = Mathf::Clamp01(rect_.xMax());
  const float y0 = Mathf::Clamp01(rect_.y), y1 = Mathf::Clamp01(rect_.yMax());
  return Rect(x0 * size.x, y0 * size.y, std::max(0.0f, x1 - x0) * size.x, std::max(0.0f, y1 - y0) * size.y);
}

void Camera::SetPixelRect(const Rect& pixels) {
  const Vector2 size = ScreenSize();
  // Keeps the old rectangle when there is no area to divide by.
  if (size.x <= 0.0f || size.y <= 0.0f) return;
  rect_ = Rect(pixels.x / size.x, pixels.y / size.y, pixels.width / size.x, pixels.height / size.y);
}

int Camera::pixelWidth() const { return static_cast<int>(std::lround(pixelRect().width)); }
int Camera::pixelHeight() const { return static_cast<int>(std::lround(pixelRect().height)); }

float Camera::aspect() const {
  // Zero or less counts as unset.
  if (aspect_ > 0.0f) return aspect_;
  const Rect r = pixelRect();
  if (r.height <= 0.0f || r.width <= 0.0f) return 1.0f;
  return r.width / r.height;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
  if (custom_view_) return view_;
  const Transform* t = transform();
  Matrix4x4 world = t ? Matrix4x4::TRS(t->position(), t->rotation(), Vector3::one) : Matrix4x4::identity;
  // The flip is applied after the inverse, so it negates camera-space z only: a point 10 ahead
  // gets z -10.
  return Matrix4x4::Scale(Vector3(1.0f, 1.0f, -1.0f)) * world.inverse();
}

void Camera::SetWorldToCameraMatrix(const Matrix4x4& m) {
  view_ = m;
  custom_view_ = true;
}

Matrix4x4 Camera::projectionMatrix() const {
  if (custom_projection_) return projection_;
  const float a = aspect();
  if (orthographic_) {
    const float h = orthographic_size_, w = orthographic_size_ * a;
    return Matrix4x4::Ortho(-w, w, -h, h, near_, far_);
  }
  return Matrix4x4::Perspective(field_of_view_, a, near_, far_);
}

void Camera::SetProjectionMatrix(const Matrix4x4& m) {
  projection_ = m;
  custom_projection_ = true;
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
  const Vector3 cam = worldToCameraMatrix().MultiplyPoint3x4(world);
  const Vector4 clip = projectionMatrix() * Vector4(cam.x, cam.y, cam.z, 1.0f);
  float w = clip.w;
  if (std::fabs(w) < 1e-12f) w = w < 0.0f ? -1e-12f : 1e-12f;
  return {(clip.x / w + 1.0f) * 0.5f, (clip.y / w + 1.0f) * 0.5f, -cam.z};
}

Vector3 Camera::ViewportToScreenPoint(const Vector3& v) const {
  const Rect r = pixelRect();
  return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(const Vector3& s) const {
  const Rect r = pixelRect();
  return {r.width != 0.0f ? (s.x - r.x) / r.width : 0.0f, r.height != 0.0f ? (s.y - r.y) / r.height : 0.0f, s.z};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
  return ViewportToScreenPoint(WorldToViewportPoint(world));
}

Vector3 Camera::ViewportToCamera(const Vector3& v) const {
  const double nx = 2.0 * v.x - 1.0, ny = 2.0 * v.y - 1.0, d = v.z;
  if (!custom_projection_) {
    const double a = aspect();
    if (orthographic_) {
      return {static_cast<float>(nx * orthographic_size_ * a), static_cast<float>(ny * orthographic_size_),
              static_cast<float>(-d)};
    }
    // With a 90 degree field tanHalf is 1, so viewport x 0.75 (nx 0.5) at depth 10 and aspect 4/3
    // gives camera x 6.67.
    const double tanHalf = std::tan(field_of_view_ * kDeg2Rad * 0.5);
    return {static_cast<float>(nx * tanHalf * a * d), static_cast<float>(ny * tanHalf * d), static_cast<float>(-d)};
  }
  // Any other projection: the line between the unprojected near and far
  // points, taken at the wanted depth.
  const Matrix4x4 inv = projection_.inverse();
  Vector3 pn = inv.MultiplyPoint(Vector3(static_cast<float>(nx), static_cast<float>(ny), -1.0f));
  Vector3 pf = inv.MultiplyPoint(Vector3(static_cast<float>(nx), static_cast<float>(ny), 1.0f));
  const float dz = pf.z - pn.z;
  if (std::fabs(dz) < 1e-12f) return pn;
  // Camera space looks down -z, so depth d lies at z = -d. t is not clamped, so depths outside
  // near and far extend the same line.
  const float t = (static_cast<float>(-d) - pn.z) / dz;
  return pn + (pf - pn) * t;
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
  return cameraToWorldMatrix().MultiplyPoint3x4(ViewportToCamera(viewport));
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
  return ViewportToWorldPoint(ScreenToViewportPoint(screen));
}

Ray Camera::ViewportPointToRay(const Vector3& viewport) const {
  const Matrix4x4 toWorld = cameraToWorldMatrix();
  // The incoming z is ignored. Two points one unit apart in depth give the direction for both lens
  // kinds without a separate case.
  const Vector3 a = toWorld.MultiplyPoint3x4(ViewportToCamera(Vector3(viewport.x, viewport.y, near_)));
  const Vector3 b = toWorld.MultiplyPoint3x4(ViewportToCamera(Vector3(viewport.x, viewport.y, near_ + 1.0f)));
  return Ray(a, b - a);
}

Ray Camera::ScreenPointToRay(const Vector3& screen) const {
  return ViewportPointToRay(ScreenToViewportPoint(screen));
}

std::vector<Camera*> Camera::allCameras() {
  std::vector<Camera*> out;
  for (Camera* c : Registry())
    if (c->isActiveAndEnabled()) out.push_back(c);
  std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) {
    // Ties in depth fall to enable order, and enabling again takes a new number, which moves a
    // camera behind its equals.
    if (a->depth_ != b->depth_) return a->depth_ < b->depth_;
    return a->enable_order_ < b->enable_order_;
  });
  return out;
}

int Camera::allCamerasCount() { return static_cast<int>(allCameras().size()); }

Camera* Camera::main() {
  for (Camera* c : allCameras())
    if (c->CompareTag("MainCamera")) return c;
  return nullptr;
}

Camera* Camera::current() { return g_current.get(); }
void Camera::SetCurrent(Camera* camera) { g_current = Ref<Camera>(camera); }

}  // namespace ostrel
