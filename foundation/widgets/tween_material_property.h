#pragma once
// Tweens of one float property of a shader: on a material (every renderer
// that shares it sees the change) or on one renderer only, through that
// renderer's property block. The property's identifier is looked up once, at
// first use.

#include <memory>
#include <optional>
#include <string>

#include "platform/engine/world/asset_fields.h"
#include "platform/engine/io/reflection.h"
#include "platform/engine/world/render.h"
#include "platform/widgets/ui_tweener.h"

namespace MOSK::Common {

class TweenMaterialProperty : public ostrel::ui::UITweener {
 public:
  std::shared_ptr<ostrel::Material> _mat;
  float from = 0.0f;
  float to = 1.0f;
  std::string PropertyName;
  bool mCached = false;
  int32_t mPropertyId = -1;

  // 0 without a material.
  float value();
  void SetValue(float v);
  void Cache();

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

class TweenMaterialPropertyBlock : public ostrel::ui::UITweener {
 public:
  ostrel::Ref<ostrel::Renderer> _renderer;
  float from = 0.0f;
  float to = 1.0f;
  std::string PropertyName;
  bool mCached = false;
  int32_t mPropertyId = -1;
  std::optional<ostrel::MaterialPropertyBlock> mMatPropBlock;

  // 0 without a renderer.
  float value();
  void SetValue(float v);
  void Cache();

 protected:
  void OnUpdate(float factor, bool isFinished) override;
};

// Fields in templates: "_mat" ({"asset": "<material path>"}), "PropertyName",
// "from", "to", "duration", "delay".
const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<TweenMaterialProperty>);

}  // namespace MOSK::Common
