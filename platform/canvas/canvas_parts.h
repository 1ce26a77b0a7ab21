#pragma once
// The canvas components of one object, looked up once and kept by its
// RectTransform until a component is added or destroyed. Layout, drawing and
// hit tests visit every object each time; casting each component on every
// visit would cost more than the work itself.

#include <algorithm>
#include <array>
#include <vector>

#include "platform/canvas/layout.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/core/object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace ostrel::canvas {

class Canvas;
class CanvasGroup;
class CanvasRenderer;
class Graphic;
class Mask;

namespace detail {

template <typename I>
struct Part {
  Component* owner;
  I* part;
  bool live() const { return owner->isActiveAndEnabled(); }
};

struct Parts {
  size_t componentCount = static_cast<size_t>(-1);
  std::vector<Ref<Component>> alive;
  std::vector<Part<ILayoutElement>> elements;
  std::vector<Part<ILayoutController>> controllers;
  std::vector<Part<ILayoutGroup>> groups;
  std::vector<Part<ILayoutIgnorer>> ignorers;
  std::vector<Part<IRectTransformListener>> listeners;
  std::vector<Graphic*> graphics;
  std::vector<CanvasGroup*> canvasGroups;
  Canvas* canvas = nullptr;
  Mask* mask = nullptr;
  CanvasRenderer* renderer = nullptr;

  template <typename I>
  static bool AnyLive(const std::vector<Part<I>>& list) {
    for (const Part<I>& p : list)
      if (p.live()) return true;
    return false;
  }
};

// A 3x4 affine map, cheaper to compose than the engine's general matrix.
struct Affine {
  float m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  static Affine TRS(const Vector3& p, const Quaternion& q, const Vector3& s) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float r[3][3] = {{1 - 2 * (y * y + z * z), 2 * (x * y - z * w), 2 * (x * z + y * w)},
                           {2 * (x * y + z * w), 1 - 2 * (x * x + z * z), 2 * (y * z - x * w)},
                           {2 * (x * z - y * w), 2 * (y * z + x * w), 1 - 2 * (x * x + y * y)}};
    Affine a;
    const float sc[3] = {s.x, s.y, s.z};
    const float pos[3] = {p.x, p.y, p.z};
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) a.m[i][j] = r[i][j] * sc[j];
      a.m[i][3] = pos[i];
    }
    return a;
  }
  static Affine From(const Matrix4x4& mat) {
    Affine a;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 4; ++j) a.m[i][j] = mat(i, j);
    return a;
  }
  Affine operator*(const Affine& b) const {
    Affine o;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 4; ++j) {
        float v = m[i][0] * b.m[0][j] + m[i][1] * b.m[1][j] + m[i][2] * b.m[2][j];
        if (j == 3) v += m[i][3];
        o.m[i][j] = v;
      }
    }
    return o;
  }
  Vector3 Apply(const Vector3& p) const {
    return {m[0][0] * p.x + m[0][1] * p.y + m[0][2] * p.z + m[0][3],
            m[1][0] * p.x + m[1][1] * p.y + m[1][2] * p.z + m[1][3],
            m[2][0] * p.x + m[2][1] * p.y + m[2][2] * p.z + m[2][3]};
  }
};

// The axis-aligned box around a quad's corners.
struct QuadBox {
  float x0, y0, x1, y1;
  Rect rect() const { return Rect::MinMaxRect(x0, y0, x1, y1); }
};
inline QuadBox BoxAround(const std::array<Vector3, 4>& c) {
  QuadBox b{c[0].x, c[0].y, c[0].x, c[0].y};
  for (const Vector3& p : c) {
    b.x0 = std::min(b.x0, p.x);
    b.x1 = std::max(b.x1, p.x);
    b.y0 = std::min(b.y0, p.y);
    b.y1 = std::max(b.y1, p.y);
  }
  return b;
}

// Whether p lies in the convex quad (corners in order), edges included.
inline bool QuadContains(const std::array<Vector3, 4>& q, const Vector2& p) {
  bool pos = false, neg = false;
  for (size_t i = 0; i < 4; ++i) {
    const Vector3& a = q[i];
    const Vector3& b = q[(i + 1) % 4];
    const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
    if (cross > 1e-4f) pos = true;
    if (cross < -1e-4f) neg = true;
  }
  return !(pos && neg);
}

}  // namespace detail
}  // namespace ostrel::canvas
