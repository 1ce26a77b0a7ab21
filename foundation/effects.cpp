/*
 * Drives the scene effects frame by frame, each component writing its result to a light, material,
 * renderer, post effect or transform. Both flickers interpolate from the current intensity to a
 * random target over a random time and then draw again, one as a routine started in Start, the
 * other as state advanced in Update. Missing targets are skipped. Timing follows the engine's
 * clock, so the speed does not depend on the frame rate.
 */
#include "foundation/effects.h"

#include <algorithm>

#include "platform/engine/world/camera.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/math/random.h"
#include "platform/engine/core/time.h"
#include "platform/engine/core/transform.h"

namespace MOSK::Common {

void PostEffectKeyframer::Update() {
  // The reference is to a plain component, so the cast finds out whether it implements the
  // interface. An empty or unsuitable one is ignored.
  auto* effect = dynamic_cast<IPostEffect*>(Effect.get());
  if (effect == nullptr) return;
  effect->SetFocalLengthMultiplier(FocalLengthMultiplier);
  effect->SetDepthOfFieldBlurSize(Strength);
  effect->SetLensDirtIntensity(LensDirtIntensity);
  effect->SetChromaticAberrationOffset(ChromaticAberrationOffset);
}

// ------------------------------------------------------------ flickering light

void FlickeringLightController::Start() {
  // The id and the colour are taken before the routine's first step uses them.
  _colorPropertyID = ostrel::Shader::PropertyToID("_Color");
  // Only the alpha is changed later, so the original red, green and blue are kept for every write.
  if (MatFakeUILight) _fakeUIColor = MatFakeUILight->GetColor(_colorPropertyID);
  // The light is checked once here; one assigned after Start does not begin to flicker.
  if (TargetLight) StartCoroutine(Flicker());
}

void FlickeringLightController::MirrorOnMaterial(float intensity) {
  if (!MatFakeUILight) return;
  // A maximum of 0 would divide by zero; such a light shows no fake glow.
  const float alpha = MaxIntensity > 0.0f ? intensity / MaxIntensity * 0.6f : 0.0f;
  MatFakeUILight->SetColor(_colorPropertyID, ostrel::Color(_fakeUIColor.r, _fakeUIColor.g, _fakeUIColor.b, alpha));
}

// Each outer pass is one segment. With a range of 0.5 to 2 and a draw of 0.4 the target is 1.1;
// from 0.5, halfway through the segment, the light is at 0.8.
ostrel::Routine FlickeringLightController::Flicker() {
  for (;;) {
    if (!TargetLight) co_return;
    const float target = MinIntensity + ostrel::Random::value() * (MaxIntensity - MinIntensity);
    const float segment = ostrel::Random::Range(StartOfRange, EndOfRange);
    // Starting from the light's present value avoids a jump between segments.
    const float start = TargetLight->intensity();
    const double began = ostrel::Time::timeAsDouble();
    float fraction = 0.0f;
    do {
      // Checked again after each wait, because the light may have been destroyed between frames.
      if (!TargetLight) co_return;
      const double elapsed = ostrel::Time::timeAsDouble() - began;
      fraction = segment > 0.0f ? std::clamp(static_cast<float>(elapsed / segment), 0.0f, 1.0f) : 1.0f;
      const float intensity = start + (target - start) * fraction;
      TargetLight->SetIntensity(intensity);
      MirrorOnMaterial(intensity);
      // Each segment waits at least one frame, so even a length of 0 cannot loop forever within a
      // frame.
      co_await ostrel::NextFrame{};
    } while (fraction < 1.0f);
  }
}

void FlickeringLightController::OnDestroy() {
  // The material can outlive this component and would otherwise keep the last glow.
  if (MatFakeUILight)
    MatFakeUILight->SetColor(_colorPropertyID, ostrel::Color(_fakeUIColor.r, _fakeUIColor.g, _fakeUIColor.b, 0.0f));
}

// ------------------------------------------------------------ fake flicker

void FakeFlickeringLight::Awake() {
  if (!Renderer) Renderer = GetComponent<ostrel::Renderer>();
}

void FakeFlickeringLight::Start() {
  if (!Renderer) return;
  _intensityPropertyBlock = std::make_unique<ostrel::MaterialPropertyBlock>();
  _intensityPropertyID = ostrel::Shader::PropertyToID("_Intensity");
  // Starts from the overrides the renderer already has, so they are written back along with the
  // intensity.
  Renderer->GetPropertyBlock(*_intensityPropertyBlock);
}

void FakeFlickeringLight::Update() {
  // The block is created in Start only if a renderer was present then; without it this stays idle.
  if (!Renderer || !_intensityPropertyBlock) return;
  const float now = ostrel::Time::time();
  // perLerp starts at 1, so the first update opens a segment.
  if (perLerp >= 1.0f) {
    newLightIntensityPercent = ostrel::Random::value();
    startIntensity = Intensity;
    endIntensity = MinIntensity + newLightIntensityPercent * (MaxIntensity - MinIntensity);
    duration = ostrel::Random::Range(MinDuration, MaxDuration);
    perLerp = 0.0f;
    timeStart = now;
  }
  // Left unclamped: 0.21 s into a 0.2 s segment gives 1.05, which ends the segment while the
  // clamped value below holds the end intensity.
  perLerp = duration > 0.0f ? (now - timeStart) / duration : 1.0f;
  Intensity = startIntensity + (endIntensity - startIntensity) * std::clamp(perLerp, 0.0f, 1.0f);
  _intensityPropertyBlock->SetFloat(_intensityPropertyID, Intensity);
  Renderer->SetPropertyBlock(*_intensityPropertyBlock);
}

// ------------------------------------------------------------ UV animation

void AnimateUV::Awake() {
  if (!TargetRenderer) TargetRenderer = GetComponent<ostrel::Renderer>();
  if (!TargetRenderer) return;
  // With the shared material the scrolling shows on everything that uses it; otherwise the
  // renderer's own instance is moved.
  _animatedMaterial = UseSharedMaterial ? TargetRenderer->sharedMaterial() : TargetRenderer->material();
  if (_animatedMaterial) _animatedMaterial->SetTextureOffset(TextureName, InitialOffset);
  _textureOffset = InitialOffset;
}

void AnimateUV::LateUpdate() {
  const float dt = ostrel::Time::deltaTime();
  // The excess is dropped at a restart: 0.99 + 0.02 gives 0, not 0.01. Exactly 1 is kept.
  auto step = [dt](float value, float speed) {
    value += speed * dt;
    return (value > 1.0f || value < -1.0f) ? 0.0f : value;
  };
  _textureOffset.x = step(_textureOffset.x, AnimationSpeed.x);
  _textureOffset.y = step(_textureOffset.y, AnimationSpeed.y);
  auto* own = GetComponent<ostrel::Renderer>();
  // The offset above advances even while the renderer is disabled, so the texture jumps ahead when
  // it is enabled again.
  if (own != nullptr && own->enabled() && _animatedMaterial)
    _animatedMaterial->SetTextureOffset(TextureName, _textureOffset);
}

// ------------------------------------------------------------ auto disable

void FXAutoDisable::OnEnable() { _timeToDisable = ostrel::Time::timeAsDouble() + DisableTime; }

// Deactivating the object stops these updates until OnEnable sets a new deadline.
void FXAutoDisable::Update() {
  if (ostrel::Time::timeAsDouble() > _timeToDisable) gameObject()->SetActive(false);
}

// ------------------------------------------------------------ billboard

void Billboard::Update() {
  // Looked up each frame, so a change of main camera is followed.
  ostrel::Camera* camera = ostrel::Camera::main();
  if (camera == nullptr) return;
  transform()->LookAt(camera->transform()->position(), ostrel::Vector3::up);
}

}  // namespace MOSK::Common
