/*
 * Drives one float shader property from a tween, on a material or on a single renderer through a
 * property block. A tween step reaches OnUpdate, which blends from and to and passes the result to
 * SetValue; value() reads the same property back. Both accessors run Cache first if it has not run
 * yet, so the target and PropertyName have to be assigned before the first use of either.
 */
#include "foundation/widgets/tween_material_property.h"

#include "platform/engine/core/game_object.h"
#include "platform/engine/math/mathf.h"

namespace MOSK::Common {

const ostrel::TypeInfo& OstrelTypeInfo(ostrel::detail::Tag<TweenMaterialProperty>) {
  static const ostrel::TypeInfo info = ostrel::TypeInfoBuilder<TweenMaterialProperty>()
                                           .Field("_mat", &TweenMaterialProperty::_mat)
                                           .Field("PropertyName", &TweenMaterialProperty::PropertyName)
                                           .Field("from", &TweenMaterialProperty::from)
                                           .Field("to", &TweenMaterialProperty::to)
                                           .Field("duration", &ostrel::ui::UITweener::duration)
                                           .Field("delay", &ostrel::ui::UITweener::delay)
                                           .Build();
  return info;
}

using ostrel::Mathf;

void TweenMaterialProperty::Cache() {
  mCached = true;
  if (_mat) mPropertyId = ostrel::Shader::PropertyToID(PropertyName);
}

float TweenMaterialProperty::value() {
  if (!mCached) Cache();
  return _mat ? _mat->GetFloat(mPropertyId) : 0.0f;
}

void TweenMaterialProperty::SetValue(float v) {
  if (!mCached) Cache();
  if (_mat) _mat->SetFloat(mPropertyId, v);
}

void TweenMaterialProperty::OnUpdate(float factor, bool) {
  // The clamp holds overshooting factors to the ends: from 2 to 4, a factor of 1.2 gives 4 and one
  // of 0.25 gives 2.5.
  SetValue(from + Mathf::Clamp(factor, 0.0f, 1.0f) * (to - from));
}

void TweenMaterialPropertyBlock::Cache() {
  mCached = true;
  if (!_renderer) _renderer = GetComponent<ostrel::Renderer>();
  ostrel::Renderer* r = _renderer.get();
  if (r == nullptr) return;
  mMatPropBlock.emplace();
  // Starts from the renderer's present block, because SetPropertyBlock replaces the block as a
  // whole and values set there earlier would be lost.
  r->GetPropertyBlock(*mMatPropBlock);
  mPropertyId = ostrel::Shader::PropertyToID(PropertyName);
}

float TweenMaterialPropertyBlock::value() {
  if (!mCached) Cache();
  return mMatPropBlock ? mMatPropBlock->GetFloat(mPropertyId) : 0.0f;
}

void TweenMaterialPropertyBlock::SetValue(float v) {
  if (!mCached) Cache();
  ostrel::Renderer* r = _renderer.get();
  if (!mMatPropBlock || r == nullptr) return;
  mMatPropBlock->SetFloat(mPropertyId, v);
  r->SetPropertyBlock(*mMatPropBlock);
}

void TweenMaterialPropertyBlock::OnUpdate(float factor, bool) {
  SetValue(from + Mathf::Clamp(factor, 0.0f, 1.0f) * (to - from));
}

}  // namespace MOSK::Common
