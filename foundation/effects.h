#pragma once
// Light, texture and camera effects placed in the scenes. None holds game
// state; their random draws come from the engine's shared source.

#include <memory>
#include <string>

#include "platform/engine/math/color.h"
#include "platform/engine/core/component.h"
#include "platform/engine/core/game_object.h"
#include "platform/engine/core/object.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/routine.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/math/vector.h"

namespace MOSK::Common {

// The camera's post-processing effect (depth of field, lens dirt and
// chromatic aberration), as the keyframer drives it.
class IPostEffect {
 public:
  virtual ~IPostEffect() = default;
  virtual void SetFocalLengthMultiplier(float value) = 0;
  virtual void SetDepthOfFieldBlurSize(float value) = 0;
  virtual void SetLensDirtIntensity(float value) = 0;
  virtual void SetChromaticAberrationOffset(float value) = 0;
};

// Carries four animated values over to the post effect every frame.
class PostEffectKeyframer : public ostrel::Behaviour {
 public:
  // A component that implements IPostEffect.
  ostrel::Ref<ostrel::Component> Effect;
  float FocalLengthMultiplier = 1.0f;
  float Strength = 2.0f;
  float LensDirtIntensity = 1.0f;
  float ChromaticAberrationOffset = 1.0f;

  void Update() override;
};

// Holds a texture's mip-map bias at Bias.
class MipMapBias : public ostrel::Behaviour {
 public:
  std::shared_ptr<ostrel::Texture> MyTexture;
  float Bias = 0.0f;

  void Update() override {
    if (MyTexture) MyTexture->SetMipMapBias(Bias);
  }
};

// Moves a light's intensity towards random targets over random durations,
// and mirrors it in the alpha of a material's "_Color" (a fake light on the
// interface).
class FlickeringLightController : public ostrel::Behaviour {
 public:
  ostrel::Ref<ostrel::Light> TargetLight;
  float MinIntensity = 0.0f;
  float MaxIntensity = 0.0f;
  std::shared_ptr<ostrel::Material> MatFakeUILight;
  float StartOfRange = 0.5f;
  float EndOfRange = 2.0f;

  void Start() override;
  void OnDestroy() override;

 private:
  ostrel::Routine Flicker();
  void MirrorOnMaterial(float intensity);

  int _colorPropertyID = 0;
  ostrel::Color _fakeUIColor;
};

// Moves the renderer's "_Intensity" override towards random targets over
// random durations.
class FakeFlickeringLight : public ostrel::Behaviour {
 public:
  float Intensity = 0.0f;
  float MinIntensity = 0.0f;
  float MaxIntensity = 0.0f;
  float MinDuration = 0.1f;
  float MaxDuration = 0.2f;
  ostrel::Ref<ostrel::Renderer> Renderer;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  int _intensityPropertyID = 0;
  std::unique_ptr<ostrel::MaterialPropertyBlock> _intensityPropertyBlock;
  float newLightIntensityPercent = 0.0f;
  float duration = 0.0f;
  float perLerp = 1.0f;  // no segment running yet
  float timeStart = 0.0f;
  float startIntensity = 0.0f;
  float endIntensity = 0.0f;
};

// Scrolls a material's texture offset; each axis restarts at 0 once it
// passes 1 or -1.
class AnimateUV : public ostrel::Behaviour {
 public:
  std::string TextureName = "_MainTex";
  ostrel::Vector2 AnimationSpeed{0.0f, 0.2f};
  ostrel::Vector2 InitialOffset{0.0f, 0.0f};
  bool UseSharedMaterial = false;
  ostrel::Ref<ostrel::Renderer> TargetRenderer;

  void Awake() override;
  void LateUpdate() override;

  ostrel::Vector2 textureOffset() const { return _textureOffset; }
  const std::shared_ptr<ostrel::Material>& animatedMaterial() const { return _animatedMaterial; }

 private:
  ostrel::Vector2 _textureOffset;
  std::shared_ptr<ostrel::Material> _animatedMaterial;
};

// Deactivates its object DisableTime seconds (game time) after each enable.
class FXAutoDisable : public ostrel::Behaviour {
 public:
  float DisableTime = 3.0f;

  void OnEnable() override;
  void Update() override;

 private:
  double _timeToDisable = 0.0;
};

// Survives scene changes, so that music plays on across them.
class PlaylistsController : public ostrel::Behaviour {
 public:
  void Awake() override { ostrel::Object::DontDestroyOnLoad(gameObject()); }
};

// Faces the main camera each frame, world up as up.
class Billboard : public ostrel::Behaviour {
 public:
  void Update() override;
};

}  // namespace MOSK::Common
