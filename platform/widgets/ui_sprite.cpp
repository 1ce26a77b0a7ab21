/*
 * Holds the state behind atlas sprites and textures and works out their sizes. The setters here
 * call MarkAsChanged only when the value really differs, so assigning the same value again costs
 * nothing further. A sprite looks its entry up by name on each call and scales it by the atlas
 * pixel size, so borders and sizes follow the current atlas and name. A texture takes its size
 * from its pixels and the UV rectangle instead.
 */
#include "platform/widgets/ui_sprite.h"

#include <algorithm>

#include "platform/engine/math/mathf.h"

namespace ostrel::ui {

void UIBasicSprite::SetType(Type t) {
  if (type_ == t) return;
  type_ = t;
  MarkAsChanged();
}

void UIBasicSprite::SetFillDirection(FillDirection d) {
  if (fill_direction_ == d) return;
  fill_direction_ = d;
  MarkAsChanged();
}

// Clamping comes before the comparison, so 1.5 on a full image counts as 1 and marks nothing.
void UIBasicSprite::SetFillAmount(float amount) {
  const float v = Mathf::Clamp01(amount);
  if (v == fill_amount_) return;
  fill_amount_ = v;
  MarkAsChanged();
}

void UIBasicSprite::SetInvert(bool v) {
  if (invert_ == v) return;
  invert_ = v;
  MarkAsChanged();
}

// x, y, z and w are the left, bottom, right and top edges. One edge stays and the opposite one
// moves: with x 0, z 100 and amount 0.25 the result spans 0 to 25, or 75 to 100 when inverted.
Vector4 UIBasicSprite::filledDimensions() const {
  Vector4 d = drawingDimensions();
  if (type_ != Type::Filled) return d;
  if (fill_direction_ == FillDirection::Horizontal) {
    const float w = (d.z - d.x) * fill_amount_;
    if (invert_)
      d.x = d.z - w;
    else
      d.z = d.x + w;
  } else if (fill_direction_ == FillDirection::Vertical) {
    const float h = (d.w - d.y) * fill_amount_;
    if (invert_)
      d.y = d.w - h;
    else
      d.w = d.y + h;
  }
  return d;
}

void UISprite::SetAtlas(std::shared_ptr<UIAtlas> atlas) {
  if (atlas_ == atlas) return;
  atlas_ = std::move(atlas);
  MarkAsChanged();
}

void UISprite::SetSpriteName(std::string name) {
  if (sprite_name_ == name) return;
  sprite_name_ = std::move(name);
  MarkAsChanged();
}

const UISpriteData* UISprite::GetAtlasSprite() const { return atlas_ ? atlas_->GetSprite(sprite_name_) : nullptr; }

Vector4 UISprite::border() const {
  const UISpriteData* s = GetAtlasSprite();
  if (s == nullptr) return Vector4::zero;
  const float p = pixelSize();
  return {s->borderLeft * p, s->borderBottom * p, s->borderRight * p, s->borderTop * p};
}

int UISprite::minWidth() const {
  // Borders are already scaled here: 10 and 12 at pixel size 0.5 need a width of 11, unless the
  // base minimum is larger.
  if (type_ == Type::Sliced || type_ == Type::Advanced) {
    const Vector4 b = border();
    return std::max(UIWidget::minWidth(), Mathf::RoundToInt(b.x + b.z));
  }
  return UIWidget::minWidth();
}

int UISprite::minHeight() const {
  if (type_ == Type::Sliced || type_ == Type::Advanced) {
    const Vector4 b = border();
    return std::max(UIWidget::minHeight(), Mathf::RoundToInt(b.y + b.w));
  }
  return UIWidget::minHeight();
}

void UISprite::MakePixelPerfect() {
  UIWidget::MakePixelPerfect();
  const UISpriteData* s = GetAtlasSprite();
  if (s == nullptr) return;
  if (type_ == Type::Simple || type_ == Type::Filled) {
    const float p = pixelSize();
    // Padding counts towards the size: width 60 with 2 on each side at pixel size 0.5 gives 32.
    SetDimensions(Mathf::RoundToInt((s->width + s->paddingLeft + s->paddingRight) * p),
                  Mathf::RoundToInt((s->height + s->paddingTop + s->paddingBottom) * p));
  }
}

void UITexture::SetMainTexture(std::shared_ptr<Texture> texture) {
  if (texture_ == texture) return;
  texture_ = std::move(texture);
  MarkAsChanged();
}

void UITexture::SetUVRect(const Rect& r) {
  if (uv_rect_ == r) return;
  uv_rect_ = r;
  MarkAsChanged();
}

void UITexture::MakePixelPerfect() {
  UIWidget::MakePixelPerfect();
  // Tiled textures keep the size the base call left. Otherwise a texture 256 pixels wide with a UV
  // width of 0.5 becomes 128 wide.
  if (!texture_ || type_ == Type::Tiled) return;
  SetDimensions(Mathf::RoundToInt(texture_->width() * uv_rect_.width),
                Mathf::RoundToInt(texture_->height() * uv_rect_.height));
}

}  // namespace ostrel::ui
