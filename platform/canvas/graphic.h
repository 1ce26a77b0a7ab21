#pragma once
// Things a canvas draws. Every graphic has a colour, a main texture and a
// CanvasRenderer that can cull it; graphics that are raycast targets are what
// the event system hits. Image draws a sprite, RawImage a texture with a UV
// rectangle. A Mask clips the drawing and the hits of everything below it to
// its rect.

#include <memory>

#include "platform/canvas/draw_list.h"
#include "platform/canvas/layout.h"
#include "platform/canvas/rect_transform.h"
#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/world/texture.h"

namespace ostrel::canvas {

class Canvas;

class CanvasRenderer : public Component {
 public:
  bool cull() const { return cull_; }
  void SetCull(bool cull) { cull_ = cull; }

 private:
  bool cull_ = false;
};

class Graphic : public Behaviour, public IRectTransformListener {
 public:
  Color color() const { return color_; }
  void SetColor(const Color& c) { color_ = c; }
  bool raycastTarget = true;
  // Multiplies the colour when drawn (selectable colour transitions).
  Color tint() const { return tint_; }
  void SetTint(const Color& c) { tint_ = c; }

  virtual std::shared_ptr<Texture> mainTexture() const { return nullptr; }

  RectTransform* rectTransform() const;
  CanvasRenderer* canvasRenderer() const;
  Canvas* canvas() const;

  // Fills the quad's look (texture, UV, text); corners, colour and clip are
  // set by the draw list.
  virtual void Populate(DrawItem& item) const;
  // Changes that need a new draw or layout.
  virtual void SetLayoutDirty();
  void OnRectTransformDimensionsChange() override;

 protected:
  void Awake() override;
  void OnEnable() override { SetLayoutDirty(); }
  void OnDisable() override { SetLayoutDirty(); }

  Color color_ = Color::white;
  Color tint_ = Color::white;

 private:
  mutable Ref<RectTransform> rect_;
};

class Image : public Graphic, public ILayoutElement {
 public:
  std::shared_ptr<Sprite> sprite() const { return sprite_; }
  void SetSprite(std::shared_ptr<Sprite> sprite);
  // Shown instead of the sprite while set (sprite-swap transitions).
  std::shared_ptr<Sprite> overrideSprite() const { return override_ ? override_ : sprite_; }
  void SetOverrideSprite(std::shared_ptr<Sprite> sprite);
  bool preserveAspect = false;

  // Sizes the rect to the sprite's pixels.
  void SetNativeSize();

  std::shared_ptr<Texture> mainTexture() const override;
  void Populate(DrawItem& item) const override;

  float minWidth() const override { return 0.0f; }
  float preferredWidth() const override;
  float flexibleWidth() const override { return -1.0f; }
  float minHeight() const override { return 0.0f; }
  float preferredHeight() const override;
  float flexibleHeight() const override { return -1.0f; }
  int layoutPriority() const override { return 0; }

 private:
  std::shared_ptr<Sprite> sprite_;
  std::shared_ptr<Sprite> override_;
};

class RawImage : public Graphic {
 public:
  std::shared_ptr<Texture> texture() const { return texture_; }
  void SetTexture(std::shared_ptr<Texture> texture) { texture_ = std::move(texture); }
  Rect uvRect() const { return uv_; }
  void SetUvRect(const Rect& uv) { uv_ = uv; }
  void SetNativeSize();

  std::shared_ptr<Texture> mainTexture() const override { return texture_; }
  void Populate(DrawItem& item) const override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect uv_ = Rect(0, 0, 1, 1);
};

class Mask : public Behaviour {
 public:
  bool showMaskGraphic = true;
  // The world rectangle it clips to.
  Rect ClipRect() const;
  // Whether a screen point is inside the mask (camera: the canvas's event camera).
  bool Contains(const Vector2& screenPoint, const Camera* camera) const;
};

}  // namespace ostrel::canvas
