#pragma once
// Image widgets: sprites from an atlas by name and whole textures, drawn
// simple, sliced (borders kept), tiled or filled (part of the image shown,
// for bars and radial timers).

#include <memory>
#include <string>

#include "platform/engine/math/rect.h"
#include "platform/engine/world/texture.h"
#include "platform/widgets/ui_atlas.h"
#include "platform/widgets/ui_widget.h"

namespace ostrel::ui {

class UIBasicSprite : public UIWidget {
 public:
  enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3, Advanced = 4 };
  enum class FillDirection { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
  enum class Flip { Nothing = 0, Horizontally = 1, Vertically = 2, Both = 3 };

  Type type() const { return type_; }
  void SetType(Type t);
  FillDirection fillDirection() const { return fill_direction_; }
  void SetFillDirection(FillDirection d);
  // 0..1 of the image shown when filled.
  float fillAmount() const { return fill_amount_; }
  void SetFillAmount(float amount);
  // Fills from the other end.
  bool invert() const { return invert_; }
  void SetInvert(bool v);
  Flip flip = Flip::Nothing;

  // The part of the rectangle that a filled image covers (local space; the
  // whole rectangle when not filled or filled radially).
  Vector4 filledDimensions() const;

 protected:
  Type type_ = Type::Simple;
  FillDirection fill_direction_ = FillDirection::Radial360;
  float fill_amount_ = 1.0f;
  bool invert_ = false;
};

class UISprite : public UIBasicSprite {
 public:
  std::shared_ptr<UIAtlas> atlas() const { return atlas_; }
  void SetAtlas(std::shared_ptr<UIAtlas> atlas);
  const std::string& spriteName() const { return sprite_name_; }
  void SetSpriteName(std::string name);
  // Null when there is no atlas or the atlas has no such sprite.
  const UISpriteData* GetAtlasSprite() const;
  bool isValid() const { return GetAtlasSprite() != nullptr; }
  float pixelSize() const { return atlas_ ? atlas_->pixelSize : 1.0f; }

  // Left, bottom, right and top borders in units.
  Vector4 border() const override;
  // Sliced sprites cannot be smaller than their borders.
  int minWidth() const override;
  int minHeight() const override;
  // The sprite's own size (simple and filled types).
  void MakePixelPerfect() override;

 private:
  std::shared_ptr<UIAtlas> atlas_;
  std::string sprite_name_;
};

class UITexture : public UIBasicSprite {
 public:
  std::shared_ptr<Texture> mainTexture() const { return texture_; }
  void SetMainTexture(std::shared_ptr<Texture> texture);
  Rect uvRect() const { return uv_rect_; }
  void SetUVRect(const Rect& r);
  Vector4 border() const override { return border_; }
  void SetBorder(const Vector4& b) { border_ = b; }
  void MakePixelPerfect() override;

 private:
  std::shared_ptr<Texture> texture_;
  Rect uv_rect_ = Rect(0.0f, 0.0f, 1.0f, 1.0f);
  Vector4 border_ = Vector4::zero;
};

}  // namespace ostrel::ui
