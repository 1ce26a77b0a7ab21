/*
 * Turns canvas trees into a flat list of quads in drawing order. Each root canvas is walked depth
 * first: a node's own graphics are added before its children, so children are drawn over it.
 * Position, alpha and clip are carried down by value, which keeps one branch from affecting its
 * siblings. The build over all canvases updates the layouts first, while the build for one canvas
 * works on the layout as it stands.
 */
#include "platform/canvas/draw_list.h"

#include <algorithm>

#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_parts.h"
#include "platform/canvas/graphic.h"
#include "platform/canvas/text.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {

namespace {

using detail::Affine;

struct WalkState {
  float alpha = 1.0f;
  bool clipped = false;
  Rect clip;
};

// Rects that do not meet give a zero size instead of a negative one: spans 0 to 10 and 20 to 30
// give 20 to 20.
Rect Intersect(const Rect& a, const Rect& b) {
  const float x0 = std::max(a.xMin(), b.xMin()), y0 = std::max(a.yMin(), b.yMin());
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return Rect::MinMaxRect(x0, y0, std::max(x0, x1), std::max(y0, y1));
}

// Compares the quad's bounding box, so a rotated quad may be kept although its visible part is
// outside. Boxes that just touch do not overlap.
bool Overlaps(const Rect& clip, const std::array<Vector3, 4>& c) {
  const detail::QuadBox b = detail::BoxAround(c);
  return b.x1 > clip.xMin() && b.x0 < clip.xMax() && b.y1 > clip.yMin() && b.y0 < clip.yMax();
}

void Walk(GameObject* go, const Canvas& root, const Rect& parentRect, const Affine& parentToWorld, WalkState state,
          std::vector<DrawItem>& out) {
  if (!go->activeInHierarchy()) return;
  const RectTransform* rt = go->GetComponent<RectTransform>();
  if (rt == nullptr) return;  // not part of the canvas tree
  const detail::Parts& parts = rt->parts();
  // A disabled nested canvas drops its whole subtree. The root is exempt here because Append has
  // checked it.
  if (parts.canvas != nullptr && parts.canvas != &root && !parts.canvas->enabled()) return;
  // The sync comes before the local position is read below, so that the matrix matches the rect in
  // the same parent.
  rt->SyncSelfIn(parentRect);
  const Rect own = rt->RectIn(parentRect);
  const Transform* t = go->transform();
  const Affine toWorld = parentToWorld * Affine::TRS(t->localPosition(), t->localRotation(), t->localScale());
  for (CanvasGroup* g : parts.canvasGroups) {
    if (!g->enabled()) continue;
    // Alphas multiply down the tree, so 0.5 above 0.8 gives 0.4; a group that ignores its parents
    // starts again from its own alpha.
    state.alpha = g->ignoreParentGroups ? g->alpha : state.alpha * g->alpha;
  }
  Mask* mask = parts.mask != nullptr && parts.mask->enabled() ? parts.mask : nullptr;
  // Culling skips this node's graphics but not its children or its mask.
  const bool culled = parts.renderer != nullptr && parts.renderer->cull();
  const Vector3 local[4] = {Vector3(own.xMin(), own.yMin(), 0), Vector3(own.xMin(), own.yMax(), 0),
                            Vector3(own.xMax(), own.yMax(), 0), Vector3(own.xMax(), own.yMin(), 0)};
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
    // The shared fields are filled in first, as Populate gets the item to complete, and the colour
    // of a text run includes the item's colour.
    g->Populate(item);
    // A text with nothing to show draws nothing (not a plain quad of its colour).
    if (item.textRuns.empty() && !item.texture && dynamic_cast<const Text*>(g) != nullptr) continue;
    out.push_back(std::move(item));
  }
  // Set after the node's own graphics, so a mask clips its children and not itself. A rotated mask
  // clips to its bounding box.
  if (mask != nullptr) {
    const Rect r = detail::BoxAround(corners).rect();
    state.clip = state.clipped ? Intersect(state.clip, r) : r;
    state.clipped = true;
  }
  for (RectTransform* child : rt->childRects()) Walk(child->gameObject(), root, own, toWorld, state, out);
}

// Adds the items of one root canvas to `out`.
void Append(const Canvas& rootCanvas, std::vector<DrawItem>& out) {
  if (!rootCanvas.isActiveAndEnabled()) return;
  const Transform* parent = rootCanvas.transform()->parent();
  // Walk applies the root's own local transform, so it has to start from the parent's matrix.
  const Affine base = parent ? Affine::From(parent->localToWorldMatrix()) : Affine();
  const RectTransform* rt = rootCanvas.GetComponent<RectTransform>();
  if (rt == nullptr) return;
  Walk(rootCanvas.gameObject(), rootCanvas, rt->parentRect(), base, WalkState{}, out);
}

}  // namespace

std::vector<DrawItem> CanvasDrawList::Build(const Canvas& rootCanvas) {
  std::vector<DrawItem> out;
  Append(rootCanvas, out);
  return out;
}

std::vector<DrawItem> CanvasDrawList::Build() {
  CanvasUpdate::Run();
  std::vector<DrawItem> out;
  for (Canvas* c : Canvas::RootCanvases()) Append(*c, out);
  return out;
}

void CanvasDrawList::Visit(const std::function<void(const DrawItem&)>& draw) {
  // The list is complete before the first call, so changes made by `draw` do not alter this pass.
  for (const DrawItem& item : Build()) draw(item);
}

}  // namespace ostrel::canvas
