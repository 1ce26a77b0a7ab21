/*
 * Tests the easing curves, the key comparer and the display and effect components against worked
 * numbers. The component tests share a fixture that owns an engine: they build game objects, add
 * fakes or engine components for the code under test to drive, tick the engine by fixed time steps
 * and read the results back. Expected values therefore depend on the number and length of the
 * ticks. Screen settings are shared between tests and are reset around each one, and the random
 * source is seeded where a test draws from it. Fields that a component needs when it wakes are set
 * inside a DeferredAwakeScope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "foundation/custom_dictionnary_comparer.h"
#include "foundation/display_adjusters.h"
#include "foundation/ease.h"
#include "foundation/effects.h"
#include "foundation/ui_tools.h"
#include "platform/engine/world/camera.h"
#include "platform/engine/core/engine.h"
#include "platform/engine/math/random.h"
#include "platform/engine/world/render.h"
#include "platform/engine/core/scene.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/world/texture.h"
#include "platform/engine/core/time.h"

namespace MOSK::Common {
namespace {

using ostrel::GameObject;
using ostrel::Vector2;
using ostrel::Vector3;

// Compares each curve with worked values at three points, then checks exact ends for the families
// that have them.
TEST(EaseTest, ValuesAtZeroHalfAndOne) {
  // ExpoIn(0) is 2 to the power of -10, about 0.00098. The Expo curves miss an end by this much,
  // or by half of it at both ends in ExpoInOut.
  const float kExpo0 = std::pow(2.0f, -10.0f);
  // At t = 1 the sine in ElasticOut is taken at 0.925 * 2 * pi / 0.3, which is 6 1/6 pi, where it
  // is 0.5. The curve therefore ends at about 1.00049, not at 1.
  const float kElastic1 = 1.0f + std::pow(2.0f, -10.0f) * 0.5f;
  struct Case {
    EaseType type;
    float at0, at05, at1;
  };
  // BackIn at 0.5 is 0.25 * (2.70158 * 0.5 - 1.70158) = -0.0876975, and BackOut is 1 minus that.
  // InOut curves joined from two halves get their 0.5 in the middle as In(1) / 2.
  const Case cases[] = {
      {EaseType::Linear, 0, 0.5f, 1},
      {EaseType::QuadIn, 0, 0.25f, 1},
      {EaseType::QuadOut, 0, 0.75f, 1},
      {EaseType::QuadInOut, 0, 0.5f, 1},
      {EaseType::CubeIn, 0, 0.125f, 1},
      {EaseType::CubeOut, 0, 0.875f, 1},
      {EaseType::CubeInOut, 0, 0.5f, 1},
      {EaseType::BackIn, 0, -0.0876975f, 1},
      {EaseType::BackOut, 0, 1.0876975f, 1},
      {EaseType::BackInOut, 0, 0.5f, 1},
      {EaseType::ExpoIn, kExpo0, 0.03125f, 1},
      {EaseType::ExpoOut, 0, 0.96875f, 1 - kExpo0},
      {EaseType::ExpoInOut, kExpo0 / 2, 0.5f, 1 - kExpo0 / 2},
      {EaseType::SineIn, 0, 1 - std::sqrt(0.5f), 1},
      {EaseType::SineOut, 0, std::sqrt(0.5f), 1},
      {EaseType::SineInOut, 0, 0.5f, 1},
      {EaseType::ElasticIn, 1 - kElastic1, -0.015625f, 1},
      {EaseType::ElasticOut, 0, 1.015625f, kElastic1},
      {EaseType::ElasticInOut, (1 - kElastic1) / 2, 0.5f, kElastic1 / 2 + 0.5f},
  };
  for (const Case& c : cases) {
    const Easer e = Ease::FromType(c.type);
    // A scoped enum cannot be streamed, so a failure names the curve by its number.
    const int n = static_cast<int>(c.type);
    EXPECT_NEAR(e(0.0f), c.at0, 1e-6f) << n;
    EXPECT_NEAR(e(0.5f), c.at05, 1e-6f) << n;
    EXPECT_NEAR(e(1.0f), c.at1, 1e-6f) << n;
  }
  // The families the game relies on start and end exactly.
  for (EaseType t : {EaseType::Linear, EaseType::QuadIn, EaseType::QuadOut, EaseType::QuadInOut, EaseType::CubeIn,
                     EaseType::CubeOut, EaseType::CubeInOut, EaseType::BackIn, EaseType::BackOut,
                     EaseType::BackInOut, EaseType::SineIn, EaseType::SineOut, EaseType::SineInOut}) {
    // These comparisons allow no tolerance. Expo and Elastic are left out because their curves
    // miss at least one end.
    EXPECT_EQ(Ease::FromType(t)(0.0f), 0.0f) << static_cast<int>(t);
    EXPECT_EQ(Ease::FromType(t)(1.0f), 1.0f) << static_cast<int>(t);
  }
  EXPECT_EQ(Ease::ElasticOut(0.0f), 0.0f);
  EXPECT_GT(Ease::ElasticOut(1.0f), 1.0f);
  // 0.09 * (2.70158 * 0.3 - 1.70158) is about -0.08.
  EXPECT_LT(Ease::BackIn(0.3f), 0.0f) << "Back overshoots";
  // 19 is one past the last enumerator and -1 one before the first. The enum's int base makes both
  // casts valid, and both must fall back to Linear.
  EXPECT_EQ(Ease::FromType(static_cast<EaseType>(19)), &Ease::Linear);
  EXPECT_EQ(Ease::FromType(static_cast<EaseType>(-1)), &Ease::Linear);
  EXPECT_EQ(Ease::FromType(EaseType::ExpoOut), &Ease::ExpoOut);
}

TEST(CustomDictionnaryComparerTest, KeysOnlyAndFirstPairWins) {
  CustomDictionnaryComparer cmp;
  EXPECT_TRUE(cmp.Equals({"KEY", "a"}, {"KEY", "b"}));
  EXPECT_FALSE(cmp.Equals({"KEY", "a"}, {"key", "a"})) << "ordinal";
  // Pairs that compare equal must hash alike, or a hashed container could hold both.
  EXPECT_EQ(cmp.GetHashCode({"KEY", "a"}), cmp.GetHashCode({"KEY", "zzz"}));
  // The second A is dropped within the first list, and B keeps the first list's value over the
  // second's. The result stays in order of first appearance.
  const auto merged = CustomDictionnaryComparer::Union({{"A", "main"}, {"B", "main"}, {"A", "dup"}},
                                                       {{"B", "fallback"}, {"C", "fallback"}});
  EXPECT_EQ(merged, (std::vector<CustomDictionnaryComparer::Pair>{{"A", "main"}, {"B", "main"}, {"C", "fallback"}}));
}

// Stand-ins for the UI canvas pieces the adjusters drive.
class FakeFitter : public ostrel::Behaviour, public IAspectRatioFitter {
 public:
  float aspectRatio() const override { return ratio; }
  // Counts each call, even one that repeats the ratio, so a test can tell a skipped write from a
  // redundant one.
  void SetAspectRatio(float r) override {
    ratio = r;
    ++writes;
  }
  float ratio = 0.0f;
  int writes = 0;
};

// It is both a component on the object and an ILayoutRectangle, because the adjuster works through
// that interface on a component it holds.
class FakeRect : public ostrel::Behaviour, public ILayoutRectangle {
 public:
  Vector2 anchorMin() const override { return amin; }
  Vector2 anchorMax() const override { return amax; }
  void SetAnchorMin(const Vector2& v) override { amin = v; }
  void SetAnchorMax(const Vector2& v) override { amax = v; }
  Vector2 offsetMin() const override { return omin; }
  Vector2 offsetMax() const override { return omax; }
  void SetOffsetMin(const Vector2& v) override { omin = v; }
  void SetOffsetMax(const Vector2& v) override { omax = v; }
  // The offsets start at four different non-zero values, so a test can tell restored offsets from
  // zeroed or swapped ones.
  Vector2 amin, amax, omin{5, 6}, omax{-7, -8};
};

// Each setter fills its own slot, so a value sent to the wrong setter shows up. The slots start at
// 0, which none of the values sent in the test equals.
class FakePostEffect : public ostrel::Behaviour, public IPostEffect {
 public:
  void SetFocalLengthMultiplier(float v) override { values[0] = v; }
  void SetDepthOfFieldBlurSize(float v) override { values[1] = v; }
  void SetLensDirtIntensity(float v) override { values[2] = v; }
  void SetChromaticAberrationOffset(float v) override { values[3] = v; }
  float values[4] = {0, 0, 0, 0};
};

// Googletest builds a new fixture, and so a new engine, for each test. The engine is constructed
// before SetUp and destroyed after TearDown.
class DisplayTest : public ::testing::Test {
 protected:
  // Tests change the window size, which would otherwise carry over into the next test. After the
  // reset the screen is landscape, 1920 by 1080, as the expectations below assume.
  void SetUp() override { ostrel::Screen::ResetForTests(); }
  void TearDown() override { ostrel::Screen::ResetForTests(); }
  ostrel::Engine engine;
};

TEST_F(DisplayTest, OrientationAdjusterAppliesOnFirstFrameAndOnChange) {
  GameObject* go = GameObject::Create("panel");
  auto* rect = go->AddComponent<FakeRect>();
  OrientationAdjuster* adj;
  {
    // Waking is held back until the scope ends, so the adjuster wakes with its anchors already
    // set. It also finds the offsets (5, 6) before they are moved below.
    ostrel::DeferredAwakeScope hold;
    adj = go->AddComponent<OrientationAdjuster>();
    adj->_landscapeMinAnchor = Vector2(0.1f, 0.0f);
    adj->_landscapeMaxAnchor = Vector2(0.9f, 1.0f);
    adj->_portraitMinAnchor = Vector2(0.0f, 0.2f);
    adj->_portraitMaxAnchor = Vector2(1.0f, 0.8f);
  }
  rect->omin = Vector2(1, 1);  // moved by someone after creation: restored on apply
  // Five frames with an unchanged orientation must give a single apply, not five.
  engine.TickFrames(5, 0.02f);
  EXPECT_EQ(adj->applyCount(), 1) << "landscape throughout: once, on the first frame";
  EXPECT_EQ(rect->amin, Vector2(0.1f, 0.0f));
  EXPECT_EQ(rect->amax, Vector2(0.9f, 1.0f));
  EXPECT_EQ(rect->omin, Vector2(5, 6));

  // Taller than wide means portrait, so the next frame applies the portrait anchors and the two
  // after it change nothing.
  ostrel::Screen::BackendSetWindowSize(1080, 1920);
  engine.TickFrames(3, 0.02f);
  EXPECT_EQ(adj->applyCount(), 2);
  EXPECT_EQ(rect->amin, Vector2(0.0f, 0.2f));
  EXPECT_TRUE(UITools::IsPortrait());
}

TEST_F(DisplayTest, AspectRatioAdjusterWritesOnlyChanges) {
  GameObject* go = GameObject::Create("fit");
  auto* fitter = go->AddComponent<FakeFitter>();
  auto* adj = go->AddComponent<AspectRatioAdjuster>();
  // Set after the component was added, so the single write counted below also shows that nothing
  // was written with the default adjuster of 1.
  adj->_customAdjuster = 2.0f;
  engine.TickFrames(3, 0.02f);
  EXPECT_FLOAT_EQ(fitter->ratio, 1920.0f / 1080.0f * 2.0f);
  EXPECT_EQ(fitter->writes, 1);
  ostrel::Screen::BackendSetWindowSize(1000, 2000);
  engine.Tick(0.02f);
  // The screen ratio is 1000 / 2000 = 0.5 and the adjuster of 2 becomes 1 / 2 in portrait, which
  // gives 0.25.
  EXPECT_FLOAT_EQ(fitter->ratio, 0.5f * 0.5f) << "the reciprocal adjuster in portrait";
  adj->_customAdjuster = 0.0f;
  // The size changes as well, so an adjuster that was still active would have a new ratio to
  // write.
  ostrel::Screen::BackendSetWindowSize(1920, 1080);
  engine.Tick(0.02f);
  EXPECT_EQ(fitter->writes, 2) << "an adjuster of 0 turns it off";
}

TEST_F(DisplayTest, AnimateUVWrapsAfterAlittleOverFiveSeconds) {
  GameObject* go = GameObject::Create("water");
  auto* renderer = go->AddComponent<ostrel::MeshRenderer>();
  auto shared = std::make_shared<ostrel::Material>("Water");
  renderer->SetSharedMaterial(shared);
  auto* uv = go->AddComponent<AnimateUV>();
  ASSERT_NE(uv->animatedMaterial(), nullptr);
  EXPECT_NE(uv->animatedMaterial(), shared) << "its own instance by default";

  float previous = 0.0f;
  double wrappedAt = -1;
  // At the default speed of 0.2 per second each 0.1 s tick adds 0.02. About 50 ticks bring the
  // offset to 1 and the next one passes it, near 5.1 s. The limit of 70 ticks ends the loop if it
  // never wraps, and wrappedAt then stays -1 and fails the check.
  for (int i = 0; i < 70 && wrappedAt < 0; ++i) {
    engine.Tick(0.1f);
    const float y = uv->textureOffset().y;
    // The offset only grows at a positive speed, so a drop can only be the restart.
    if (y < previous) wrappedAt = ostrel::Time::timeAsDouble();
    previous = y;
  }
  EXPECT_GT(wrappedAt, 5.0);
  EXPECT_LT(wrappedAt, 5.25);
  EXPECT_LT(uv->textureOffset().y, 0.2f) << "continues from 0";
  EXPECT_EQ(uv->animatedMaterial()->GetTextureOffset("_MainTex"), uv->textureOffset());

  // A disabled renderer keeps the material's offset where it was.
  renderer->SetEnabled(false);
  const Vector2 frozen = uv->animatedMaterial()->GetTextureOffset("_MainTex");
  // The component's own offset keeps advancing during these frames; only the write to the material
  // is skipped.
  engine.TickFrames(3, 0.1f);
  EXPECT_EQ(uv->animatedMaterial()->GetTextureOffset("_MainTex"), frozen);
}

TEST_F(DisplayTest, FXAutoDisableCountsAfreshWhenReEnabled) {
  GameObject* go = GameObject::Create("spark");
  go->AddComponent<FXAutoDisable>();
  // 29 ticks make 2.9 s, just short of the default 3 s, and three more make 3.2 s. The gap on both
  // sides keeps rounding of the summed time from deciding the result.
  engine.TickFrames(29, 0.1f);
  EXPECT_TRUE(go->activeSelf());
  engine.TickFrames(3, 0.1f);
  EXPECT_FALSE(go->activeSelf());
  // OnEnable sets a new deadline. With the old one, already past, the object would switch off
  // again on the next tick.
  go->SetActive(true);
  engine.TickFrames(29, 0.1f);
  EXPECT_TRUE(go->activeSelf()) << "three seconds from the new enable";
  engine.TickFrames(3, 0.1f);
  EXPECT_FALSE(go->activeSelf());
}

TEST_F(DisplayTest, FlickeringLightStaysInRangeAndMirrorsOnTheMaterial) {
  // A fixed seed makes the run repeatable, including the spread checked at the end.
  ostrel::Random::InitState(11);
  GameObject* go = GameObject::Create("torch");
  auto* light = go->AddComponent<ostrel::Light>();
  auto material = std::make_shared<ostrel::Material>("UI");
  material->SetColor("_Color", ostrel::Color(1, 0.5f, 0.25f, 1));
  FlickeringLightController* flicker;
  {
    ostrel::DeferredAwakeScope hold;
    flicker = go->AddComponent<FlickeringLightController>();
    flicker->TargetLight = light;
    flicker->MinIntensity = 0.5f;
    flicker->MaxIntensity = 2.0f;
    flicker->MatFakeUILight = material;
  }
  std::vector<float> seen;
  // 200 ticks are 10 s, and a segment lasts at most 2 s by default, so several targets are
  // reached.
  for (int i = 0; i < 200; ++i) {
    engine.Tick(0.05f);
    const float v = light->intensity();
    ASSERT_GE(v, 0.5f - 1e-4f);
    ASSERT_LE(v, 2.0f + 1e-4f);
    const ostrel::Color c = material->GetColor("_Color");
    // Full intensity gives an alpha of 0.6, so an intensity of 1 out of 2 gives 0.3. The red
    // channel must stay as it was set.
    ASSERT_NEAR(c.a, v / 2.0f * 0.6f, 1e-5f);
    ASSERT_EQ(c.r, 1.0f);
    seen.push_back(v);
  }
  EXPECT_GT(*std::max_element(seen.begin(), seen.end()) - *std::min_element(seen.begin(), seen.end()), 0.3f);
  ostrel::Object::Destroy(flicker);
  // The tick lets the destruction take effect. The test still holds the material and can see that
  // the glow was cleared.
  engine.Tick(0.05f);
  EXPECT_EQ(material->GetColor("_Color").a, 0.0f);
}

TEST_F(DisplayTest, FakeFlickeringLightWritesItsOverride) {
  ostrel::Random::InitState(12);
  GameObject* go = GameObject::Create("candle");
  go->AddComponent<ostrel::MeshRenderer>();
  FakeFlickeringLight* fake;
  {
    ostrel::DeferredAwakeScope hold;
    fake = go->AddComponent<FakeFlickeringLight>();
    fake->MinIntensity = 1.0f;
    fake->MaxIntensity = 3.0f;
  }
  auto* renderer = go->GetComponent<ostrel::MeshRenderer>();
  for (int i = 0; i < 100; ++i) {
    engine.Tick(0.03f);
    ostrel::MaterialPropertyBlock block;
    renderer->GetPropertyBlock(block);
    ASSERT_FLOAT_EQ(block.GetFloat("_Intensity"), fake->Intensity);
    // Intensity starts at 0, below the minimum, and climbs during the first segment. That lasts at
    // most 0.2 s, or 7 ticks of 0.03 s, so the lower bound holds well before tick 11.
    if (i > 10) {
      ASSERT_GE(fake->Intensity, 1.0f - 1e-4f) << i;
    }
    ASSERT_LE(fake->Intensity, 3.0f + 1e-4f);
  }
}

TEST_F(DisplayTest, KeyframerMipBiasBillboardAndPersistentPlaylists) {
  GameObject* camObject = GameObject::Create("cam");
  camObject->SetTag("MainCamera");
  camObject->AddComponent<ostrel::Camera>();
  // The billboard stays at the origin, so looking at a camera on the z axis must turn its forward
  // to (0, 0, 1).
  camObject->transform()->SetPosition(Vector3(0, 0, 10));

  GameObject* go = GameObject::Create("fx");
  auto* effect = go->AddComponent<FakePostEffect>();
  auto* keyframer = go->AddComponent<PostEffectKeyframer>();
  keyframer->Effect = effect;
  // Differs from the other three values, which keep their default of 1, so the blur slot must be
  // the one that receives it.
  keyframer->Strength = 4.0f;
  std::shared_ptr<ostrel::Texture> texture = std::make_shared<ostrel::Texture2D>(4, 4);
  auto* bias = go->AddComponent<MipMapBias>();
  bias->MyTexture = texture;
  bias->Bias = -0.5f;
  go->AddComponent<Billboard>();
  engine.Tick(0.02f);
  EXPECT_EQ(effect->values[0], 1.0f);
  EXPECT_EQ(effect->values[1], 4.0f);
  EXPECT_EQ(effect->values[2], 1.0f);
  EXPECT_EQ(effect->values[3], 1.0f);
  EXPECT_EQ(texture->mipMapBias(), -0.5f);
  const Vector3 f = go->transform()->forward();
  EXPECT_NEAR(f.z, 1.0f, 1e-5f) << "faces the camera";

  GameObject* music = GameObject::Create("Playlists");
  music->AddComponent<PlaylistsController>();
  // No tick is needed, since the object is made persistent as the component wakes.
  EXPECT_TRUE(music->scene()->isPersistent());

  auto* dpi = GameObject::Create("dpi")->AddComponent<DpiTester>();
  EXPECT_EQ(DpiTester::Instance(), dpi);
  EXPECT_EQ(dpi->DeviceDpi(), 96.0f);
}

}  // namespace
}  // namespace MOSK::Common
