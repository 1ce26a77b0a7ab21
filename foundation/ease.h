#pragma once
// Easing functions of the SDK's animations: f(t) for a progress t, normally
// 0 to 1. In curves start slowly, Out curves end slowly (each the mirror of
// its In), InOut curves join the two halves.

namespace MOSK::Common {

enum class EaseType : int {
  Linear = 0,
  QuadIn = 1,
  QuadOut = 2,
  QuadInOut = 3,
  CubeIn = 4,
  CubeOut = 5,
  CubeInOut = 6,
  BackIn = 7,
  BackOut = 8,
  BackInOut = 9,
  ExpoIn = 10,
  ExpoOut = 11,
  ExpoInOut = 12,
  SineIn = 13,
  SineOut = 14,
  SineInOut = 15,
  ElasticIn = 16,
  ElasticOut = 17,
  ElasticInOut = 18,
};

using Easer = float (*)(float t);

class Ease {
 public:
  static float Linear(float t);
  static float QuadIn(float t);
  static float QuadOut(float t);
  static float QuadInOut(float t);
  static float CubeIn(float t);
  static float CubeOut(float t);
  static float CubeInOut(float t);
  static float BackIn(float t);
  static float BackOut(float t);
  static float BackInOut(float t);
  static float ExpoIn(float t);
  static float ExpoOut(float t);
  static float ExpoInOut(float t);
  static float SineIn(float t);
  static float SineOut(float t);
  static float SineInOut(float t);
  static float ElasticIn(float t);
  static float ElasticOut(float t);
  static float ElasticInOut(float t);

  // The easer of the kind; Linear for a value outside the enumeration.
  static Easer FromType(EaseType type);
};

}  // namespace MOSK::Common
