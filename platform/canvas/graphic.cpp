/*
 * Supplies what canvas graphics contribute to drawing and layout: each Populate fills a draw
 * item's texture and UVs, and Image may also shrink the quad's corners. Setters store state that
 * later draws read, and changes affecting size pass through SetLayoutDirty to the layout
 * rebuilder. Masks answer from their RectTransform, once for drawing and once for pointer hits.
 */
#include "platform/canvas/graphic.h"


#include "platform/canvas/canvas.h"
#include "platform/canvas/canvas_parts.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/transform.h"

namespace ostrel::canvas {

// Looked up on first use and kept in a mutable reference, so const callers can fill the cache.
RectTransform* Graphic::rectTransform() const {
  if (!rect_) rect_ = RectTransform::Of(gameObject());
  return rect_.get();
}

// Adds the renderer if it is missing, so even this const call can change the object.
CanvasRenderer* Graphic::canvasRenderer() const {
  if (auto* r = GetComponent<CanvasRenderer>()) return r;
  return gameObject()->AddComponent<CanvasRenderer>();
}

Canvas* Graphic::canvas() const { return Canvas::Nearest(gameObject()); }

void Graphic::Awake() {
  RectTransform::Of(gameObject());
  canvasRenderer();
}

void Graphic::Populate(DrawItem& item) const { item.texture = mainTexture(); }

void Graphic::SetLayoutDirty() {
  // Also called on enable and disable. Without a game object or a RectTransform there is nothing
  // to rebuild.
  if (gameObject() == nullptr) return;
  if (!rect_) rect_ = GetComponent<RectTransform>();
  if (RectTransform* rt = rect_.get()) LayoutRebuilder::MarkLayoutForRebuild(rt);
}

void Graphic::OnRectTransformDimensionsChange() {}

// --- Image -------------------------------------------------------------------

void Image::SetSprite(std::shared_ptr<Sprite> sprite) {
  // Setting the same sprite again must not trigger a layout rebuild.
  if (sprite == sprite_) return;
  sprite_ = std::move(sprite);
  SetLayoutDirty();
}

void Image::SetOverrideSprite(std::shared_ptr<Sprite> sprite) { override_ = std::move(sprite); }

std::shared_ptr<Texture> Image::mainTexture() const {
  const auto s = overrideSprite();
  return s ? std::static_pointer_cast<Texture>(s->texture()) : nullptr;
}

void Image::Populate(DrawItem& item) const {
  const auto s = overrideSprite();
  if (!s || !s->texture()) return;
  item.texture = s->texture();
  const Rect r = s->textureRect();
  const float w = static_cast<float>(s->texture()->width()), h = static_cast<float>(s->texture()->height());
  // Pixels become fractions of the texture: a 32 x 32 sprite at x 64 in a 128 x 128 texture gets u
  // 0.5 and width 0.25.
  if (w > 0 && h > 0) item.uv = Rect(r.x / w, r.y / h, r.width / w, r.height / h);
  if (preserveAspect && r.width > 0 && r.height > 0) {
    // Shrink the quad to the sprite's aspect, centred on the rect.
    const Vector3 bl = item.corners[0], tr = item.corners[2];
    const float qw = tr.x - bl.x, qh = tr.y - bl.y;
    const float aspect = r.width / r.height;
    float nw = qw, nh = qh;
    // A square sprite in a 200 x 100 quad has 2 > 1, so the width drops to 100. In a 100 x 200
    // quad the height does.
    if (qh != 0 && qw / qh > aspect) nw = qh * aspect; else if (aspect != 0) nh = qw / aspect;
    const float cx = (bl.x + tr.x) / 2, cy = (bl.y + tr.y) / 2, z = bl.z;
    item.corners = {Vector3(cx - nw / 2, cy - nh / 2, z), Vector3(cx - nw / 2, cy + nh / 2, z),
                    Vector3(cx + nw / 2, cy + nh / 2, z), Vector3(cx + nw / 2, cy - nh / 2, z)};
  }
}

float Image::preferredWidth() const {
  const auto s = overrideSprite();
  return s ? s->rect().width : 0.0f;
}
float Image::preferredHeight() const {
  const auto s = overrideSprite();
  return s ? s->rect().height : 0.0f;
}

void Image::SetNativeSize() {
  const auto s = overrideSprite();
  if (!s) return;
  RectTransform* rt = rectTransform();
  // With both anchors at one point the size delta is the size itself.
  rt->SetAnchorMax(rt->anchorMin());
  rt->SetSizeDelta(s->rect().size());
}

// --- RawImage ----------------------------------------------------------------

void RawImage::Populate(DrawItem& item) const {
  item.texture = texture_;
  item.uv = uv_;
}

void RawImage::SetNativeSize() {
  if (!texture_) return;
  RectTransform* rt = rectTransform();
  rt->SetAnchorMax(rt->anchorMin());
  // Counts just the part shown: a 256 wide texture with a UV width of 0.5 gives 128.
  rt->SetSizeDelta(Vector2(texture_->width() * uv_.width, texture_->height() * uv_.height));
}

// --- Mask --------------------------------------------------------------------

Rect Mask::ClipRect() const {
  const auto* rt = GetComponent<RectTransform>();
  // Without a rect the clip is empty, and Contains likewise answers false.
  if (rt == nullptr) return Rect::zero;
  return detail::BoxAround(rt->GetWorldCorners()).rect();
}

bool Mask::Contains(const Vector2& screenPoint, const Camera* camera) const {
  const auto* rt = GetComponent<RectTransform>();
  return rt != nullptr && RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, camera);
}

}  // namespace ostrel::canvas
