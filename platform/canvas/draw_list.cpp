#include "platform/canvas/draw_list.h"

#include <algorithm>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_parts.h"
#include "platform/canvas/graphic.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"

namespace ostrel::canvas {

namespace {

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

struct WalkState {
  float alpha = 1.0f;
  bool clipped = false;
  Rect clip;
};

Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

bool Overlaps(const Rect& clip, const std::array<Vector3, 4>& c) {
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  for (const Vector3& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return x1 > clip.xMin() && x0 < clip.xMax() && y1 > clip.yMin() && y0 < clip.yMax();
}

void Walk(GameObject* go, const Canvas& root, const Affine& parentToWorld, WalkState state,
          std::vector<DrawItem>& out) {
  if (!go->activeInHierarchy()) return;
  const RectTransform* rt = go->GetComponent<RectTransform>();
  if (rt == nullptr) return;  // not part of the canvas tree
  const detail::Parts& parts = rt->parts();
  if (parts.canvas != nullptr && parts.canvas != &root && !parts.canvas->enabled()) return;
  rt->SyncSelf();
  const Transform* t = go->transform();
  const Affine toWorld = parentToWorld * Affine::TRS(t->localPosition(), t->localRotation(), t->localScale());
  for (CanvasGroup* g : parts.canvasGroups) {
    if (!g->enabled()) continue;
    state.alpha = g->ignoreParentGroups ? g->alpha : state.alpha * g->alpha;
  }
  Mask* mask = parts.mask != nullptr && parts.mask->enabled() ? parts.mask : nullptr;
  const bool culled = parts.renderer != nullptr && parts.renderer->cull();
  const auto local = rt->GetLocalCorners();
  std::array<Vector3, 4> corners;
  for (size_t i = 0; i < 4; ++i) corners[i] = toWorld.Apply(local[i]);
  for (Graphic* g : parts.graphics) {
    if (!g->enabled() || culled) continue;
    if (mask != nullptr && !mask->showMaskGraphic) continue;
    if (state.clipped && !Overlaps(state.clip, corners)) continue;
    Color c = g->color() * g->tint();
    c.a *= state.alpha;
    if (c.a <= 0.0f) continue;
    DrawItem item;
    item.graphic = g;
    item.canvas = const_cast<Canvas*>(&root);
    item.renderMode = root.renderMode();
    item.camera = root.renderMode() == RenderMode::ScreenSpaceOverlay ? nullptr : root.worldCamera();
    item.sortingOrder = root.sortingOrder();
    item.corners = corners;
    item.color = c;
    item.clipped = state.clipped;
    item.clipRect = state.clip;
    g->Populate(item);
    out.push_back(std::move(item));
  }
  if (mask != nullptr) {
    float x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Vector3& p : corners) {
      x0 = std::min(x0, p.x);
      x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y);
      y1 = std::max(y1, p.y);
    }
    const Rect r = Rect::MinMaxRect(x0, y0, x1, y1);
    state.clip = state.clipped ? Intersect(state.clip, r) : r;
    state.clipped = true;
  }
  for (RectTransform* child : rt->childRects()) Walk(child->gameObject(), root, toWorld, state, out);
}

}  // namespace

std::vector<DrawItem> CanvasDrawList::Build(const Canvas& rootCanvas) {
  std::vector<DrawItem> out;
  if (!rootCanvas.isActiveAndEnabled()) return out;
  const Transform* parent = rootCanvas.transform()->parent();
  const Affine base = parent ? Affine::From(parent->localToWorldMatrix()) : Affine();
  Walk(rootCanvas.gameObject(), rootCanvas, base, WalkState{}, out);
  return out;
}

std::vector<DrawItem> CanvasDrawList::Build() {
  CanvasUpdate::Run();
  std::vector<DrawItem> out;
  for (Canvas* c : Canvas::RootCanvases()) {
    std::vector<DrawItem> items = Build(*c);
    std::move(items.begin(), items.end(), std::back_inserter(out));
  }
  return out;
}

void CanvasDrawList::Visit(const std::function<void(const DrawItem&)>& draw) {
  for (const DrawItem& item : Build()) draw(item);
}

}  // namespace ostrel::canvas
