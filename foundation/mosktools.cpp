/*
 * Implements the non-template helpers of MOSKTools: random picks, text conversion, parenting and
 * cloning of scene objects, folder copies and screenshots. Most stand alone, while overloads tend
 * to funnel into one worker, as the weighted picks do into WeightedIndex. The state kept here is
 * the screen capture handler, which must be set before a capture can succeed, and the numeral
 * tables built on first use. Random results come from the engine's shared source, so they depend
 * on its seed and on the draws taken before.
 */
#include "foundation/mosktools.h"

#include <cmath>
#include <set>
#include <stdexcept>

#include "foundation/aspect_ratio.h"
#include "platform/engine/core/application.h"
#include "platform/engine/io/file.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/world/render.h"
#include "platform/engine/world/screen.h"
#include "platform/engine/text/text_compare.h"
#include "platform/engine/text/utf.h"

namespace MOSK::Common {

namespace {

// Function-local, so the handler exists whenever it is first asked for, also during static
// initialisation.
MOSKTools::ScreenCaptureHandler& CaptureHandler() {
  static MOSKTools::ScreenCaptureHandler handler;
  return handler;
}

// Gives -1 for any other character, which HexToColor turns into a FormatError; 'b' gives 11.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Picks an index by walking the running sum until it passes a random draw. Integer weights {1, 0,
// 3} total 4: a draw of 0 gives index 0, while 1, 2 and 3 give index 2, because the sum stays at 1
// across the zero weight and then reaches 4. An empty sequence totals 0 and gives -1.
template <typename W>
int WeightedIndex(std::span<const W> weights) {
  // Integers are summed wide so that large weights cannot wrap.
  using Sum = std::conditional_t<std::is_integral_v<W>, long long, double>;
  Sum total = 0;
  for (W w : weights) {
    if (w < 0) throw ArgumentException("Weight cannot be negative");
    total += w;
  }
  if constexpr (std::is_integral_v<W>) {
    if (total <= 0) return -1;
    // The engine draws in int; totals beyond that range are drawn in two parts.
    long long r;
    if (total <= 0x7FFFFFFF) {
      r = ostrel::Random::Range(0, static_cast<int>(total));
    } else {
      // One float draw is scaled to the total. A draw of exactly 1 would land on total itself, one
      // past the last valid value, hence the cap at total - 1.
      const double u = ostrel::Random::Range(0.0f, 1.0f);
      r = std::min(total - 1, static_cast<long long>(u * static_cast<double>(total)));
    }
    long long running = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
      running += weights[i];
      // Strictly greater, because r runs from 0 to total - 1: each index then owns as many values
      // of r as its weight.
      if (running > r) return static_cast<int>(i);
    }
    return -1;
  } else {
    // Written as a negation so that a NaN total, for which total > 0 is false, also gives -1.
    if (!(total > 0)) return -1;
    const double r = ostrel::Random::Range(0.0f, static_cast<float>(total));
    double running = 0;
    // With weights {0.5, 0, 1.5} a draw of 0.5 gives index 0 and a draw of 0.6 gives index 2.
    for (size_t i = 0; i < weights.size(); ++i) {
      running += weights[i];
      // A weight of 0 is never chosen, also when the draw is exactly 0.
      if (weights[i] > 0 && running >= r) return static_cast<int>(i);
    }
    // Rounding can leave the draw just above the sum: the last weighted entry.
    for (size_t i = weights.size(); i-- > 0;)
      if (weights[i] > 0) return static_cast<int>(i);
    return -1;
  }
}

}  // namespace

// ----------------------------------------------------------------- random picks

float MOSKTools::RandomPercent() { return ostrel::Random::value(); }

int MOSKTools::RandomInt(int min, int max) {
  if (max < min) return ostrel::Random::Range(min, max);
  if (max == 0x7FFFFFFF) {
    // Range's upper end is exclusive; shift down one so that max stays reachable.
    return ostrel::Random::Range(min - 1, max) + 1;
  }
  // The + 1 makes the exclusive upper end inclusive: RandomInt(1, 6) draws from [1, 7).
  return ostrel::Random::Range(min, max + 1);
}

int MOSKTools::RandomVariance(int mid, int range) { return RandomInt(mid - range, mid + range); }

bool MOSKTools::RandomBool() { return ostrel::Random::Range(0, 2) == 0; }

// The pointer overloads throw on null, whereas an empty list reaches WeightedIndex and gives -1.
int MOSKTools::GetRandomWeightedIndex(const std::vector<float>* weights) {
  if (weights == nullptr) throw ArgumentNullException("Weights cannot be null");
  return WeightedIndex<float>(*weights);
}
int MOSKTools::GetRandomWeightedIndex(std::span<const float> weights) { return WeightedIndex<float>(weights); }
int MOSKTools::GetRandomWeightedIndex(const std::vector<int>* weights) {
  if (weights == nullptr) throw ArgumentNullException("Weights cannot be null");
  return WeightedIndex<int>(*weights);
}
int MOSKTools::GetRandomWeightedIndex(std::span<const int> weights) { return WeightedIndex<int>(weights); }

// Blends a uniform draw v with bias, using a second draw for the strength m of the pull. With v =
// 2, bias = 10, influence = 0.5 and a second draw of 1, m is 0.5 and x is 2 * 0.5 + 10 * 0.5 = 6.
// Both draws are taken on each call, so a call moves the shared source by the same two steps
// whatever the influence.
int MOSKTools::GetBiasedRandomNum(int min, int max, float bias, float influence) {
  const int v = ostrel::Random::Range(min, max);
  const float m = ostrel::Random::value() * influence;
  const float x = static_cast<float>(v) * (1.0f - m) + bias * m;
  const double rounded = ostrel::RoundHalfToEven(static_cast<double>(x));
  // std::clamp needs its bounds in order, so min and max are sorted first. Clamping in double
  // before the cast holds a large bias at the nearer bound instead of overflowing the int.
  const double lo = std::min(min, max);
  const double hi = std::max(min, max);
  return static_cast<int>(std::clamp(rounded, lo, hi));
}

// ----------------------------------------------------------------- texts

const std::array<std::string, 100>& MOSKTools::PositiveNumericLiterals() {
  // The language runs this initialiser once, even when several threads arrive together; later
  // calls return the same table.
  static const std::array<std::string, 100> table = [] {
    std::array<std::string, 100> t;
    for (int k = 0; k < 100; ++k) t[static_cast<size_t>(k)] = std::to_string(k);
    return t;
  }();
  return table;
}

const std::array<std::string, 100>& MOSKTools::NegativeNumericLiterals() {
  static const std::array<std::string, 100> table = [] {
    std::array<std::string, 100> t;
    t[0] = "0";
    for (int k = 1; k < 100; ++k) t[static_cast<size_t>(k)] = std::to_string(-k);
    return t;
  }();
  return table;
}

std::string MOSKTools::GetNumeralString(int number) {
  // The limits match the 100 entries of each table: -7 reads entry 7 of the negative one. Testing
  // the range first also means that the smallest int, which has no positive counterpart, is not
  // negated.
  if (number > -100 && number < 100) {
    if (number < 0) return NegativeNumericLiterals()[static_cast<size_t>(-number)];
    return PositiveNumericLiterals()[static_cast<size_t>(number)];
  }
  return std::to_string(number);
}

std::string MOSKTools::ToCapital(std::string_view text) {
  if (text.empty()) return {};
  size_t pos = 0;
  // Moves pos past the whole first character, so one of several bytes is upper-cased as a unit:
  // for a two-byte letter the split is at 2, not 1.
  ostrel::DecodeUtf8(text, pos);
  return ostrel::ToUpperInvariant(text.substr(0, pos)) + std::string(text.substr(pos));
}

// Reads two digits per channel from the first six characters: "FF8000" gives 255, 128 and 0, so
// about (1, 0.502, 0). Characters after the sixth are ignored, and a leading '#' fails as a
// non-digit.
ostrel::Color MOSKTools::HexToColor(std::string_view hex) {
  if (hex.size() < 6) throw std::out_of_range("HexToColor: the colour needs six hexadecimal digits");
  float channels[3];
  for (int i = 0; i < 3; ++i) {
    const int hi = HexDigit(hex[static_cast<size_t>(2 * i)]);
    const int lo = HexDigit(hex[static_cast<size_t>(2 * i + 1)]);
    if (hi < 0 || lo < 0) throw ostrel::FormatError(ostrel::kFormatBadInput);
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return ostrel::Color(channels[0], channels[1], channels[2], 1.0f);
}

std::string MOSKTools::GetUniqueName(std::string_view name, const std::vector<ostrel::Transform*>* siblings,
                                     int duplicateCount) {
  if (siblings == nullptr) return std::string(name);
  // With siblings "Box" and "box (1)", the name "Box" and a start of 0, the candidates "Box" and
  // "Box (1)" are taken and "Box (2)" is returned. A start above 0 begins with a numbered
  // candidate and does not try the bare name.
  for (int count = duplicateCount;; ++count) {
    std::string candidate =
        count <= 0 ? std::string(name) : std::string(name) + " (" + std::to_string(count) + ")";
    bool taken = false;
    for (const ostrel::Transform* sibling : *siblings) {
      // Entries that are null or no longer alive do not hold a name, and they are ruled out before
      // their game object is touched.
      if (sibling != nullptr && sibling->IsAlive() &&
          ostrel::EqualsIgnoreCase(sibling->gameObject()->name(), candidate)) {
        taken = true;
        break;
      }
    }
    if (!taken) return candidate;
    // Negative counts all yield the bare name, so the rest of them are skipped.
    if (count < 0) count = 0;  // the next candidate is " (1)"
  }
}

std::string MOSKTools::GetFullName(const ostrel::GameObject* object) {
  if (object == nullptr) throw NullReferenceException();
  return object->GetPath();
}

// ----------------------------------------------------------------- hierarchy

void MOSKTools::ParentObject(ostrel::GameObject* parent, ostrel::GameObject* child) {
  ParentObject(parent, child, ostrel::Vector3::zero, ostrel::Quaternion::identity, ostrel::Vector3::one);
}

void MOSKTools::ParentObject(ostrel::GameObject* parent, ostrel::GameObject* child,
                             const ostrel::Vector3& localPosition, const ostrel::Quaternion& localRotation,
                             const ostrel::Vector3& localScale) {
  if (child == nullptr) return;
  ostrel::Transform* t = child->transform();
  if (parent != nullptr) {
    t->SetParent(parent->transform(), true);
    child->SetLayer(parent->layer());
  }
  // The pose is written after SetParent, which with true adjusts the local values to keep the
  // world pose; set earlier, these values would be lost.
  t->SetLocalPosition(localPosition);
  t->SetLocalRotation(localRotation);
  t->SetLocalScale(localScale);
}

// Unlike ParentObject, this hands a null parent on to the transform and leaves the child's layer
// alone.
void MOSKTools::SetParent(ostrel::Transform* child, ostrel::Transform* parent,
                          const ostrel::Vector3& localPosition, const ostrel::Quaternion& localRotation,
                          const ostrel::Vector3& localScale) {
  if (child == nullptr) return;
  child->SetParent(parent, true);
  child->SetLocalPosition(localPosition);
  child->SetLocalRotation(localRotation);
  child->SetLocalScale(localScale);
}

// Sets no scale, so the child keeps the local scale that parenting with the world pose kept has
// left it.
void MOSKTools::SetParent(ostrel::Transform* child, ostrel::Transform* parent,
                          const ostrel::Vector3& localPosition, const ostrel::Quaternion& localRotation) {
  if (child == nullptr) return;
  child->SetParent(parent, true);
  child->SetLocalPosition(localPosition);
  child->SetLocalRotation(localRotation);
}

void MOSKTools::SetParentDefault(ostrel::Transform* child, ostrel::Transform* parent) {
  SetParent(child, parent, ostrel::Vector3::zero, ostrel::Quaternion::identity, ostrel::Vector3::one);
}

ostrel::GameObject* MOSKTools::Instantiate(const ostrel::ObjectTemplate* original,
                                           const ostrel::Vector3& position,
                                           const ostrel::Quaternion& rotation, bool trimCloneSuffix) {
  if (original == nullptr) return nullptr;
  ostrel::GameObject* clone = ostrel::Instantiate(*original, position, rotation);
  if (clone == nullptr) return nullptr;
  static constexpr std::string_view kClone = "(Clone)";
  // The suffix test also ensures that the name is at least as long as the suffix, so the
  // subtraction below cannot wrap. One suffix is removed: "Gem(Clone)(Clone)" becomes
  // "Gem(Clone)".
  if (trimCloneSuffix && ostrel::EndsWith(clone->name(), kClone)) {
    std::string name = clone->name();
    name.resize(name.size() - kClone.size());
    clone->SetName(std::move(name));
  }
  return clone;
}

ostrel::GameObject* MOSKTools::InstantiateAtWorld(ostrel::GameObject* parent,
                                                  const ostrel::ObjectTemplate* original,
                                                  const ostrel::Vector3& position,
                                                  const ostrel::Quaternion& rotation) {
  if (original == nullptr) return nullptr;
  ostrel::GameObject* clone = ostrel::Instantiate(*original, position, rotation);
  if (clone != nullptr && parent != nullptr) {
    clone->transform()->SetParent(parent->transform(), true);
    // Keeping the world pose can leave a compensating scale under a scaled parent, so the scale is
    // set after parenting. Without a parent, scale and layer stay as cloned.
    clone->transform()->SetLocalScale(ostrel::Vector3::one);
    clone->SetLayer(parent->layer());
  }
  return clone;
}

// A node without a renderer is passed over, but its children are still visited.
void MOSKTools::SetSharedMaterialRecursive(ostrel::Transform* transform,
                                           const std::shared_ptr<ostrel::Material>& material) {
  if (transform == nullptr) return;
  if (auto* renderer = transform->GetComponent<ostrel::Renderer>()) renderer->SetSharedMaterial(material);
  for (ostrel::Transform* child : transform->children()) SetSharedMaterialRecursive(child, material);
}

// finalPosition is taken by value because the routine resumes after the caller's full expression
// has ended, when a reference could dangle.
ostrel::Routine MOSKTools::CoroutineAnimateLocalPosition(ostrel::Transform* transform,
                                                         ostrel::Vector3 finalPosition, float duration) {
  // Held as a Ref and tested again after each wait, since the transform can be destroyed between
  // frames.
  ostrel::Ref<ostrel::Transform> target(transform);
  if (!target) co_return;
  const double startTime = ostrel::Time::timeAsDouble();
  const ostrel::Vector3 start = target->localPosition();
  target->SetLocalPosition(start);
  co_await ostrel::NextFrame{};
  for (;;) {
    if (!target) co_return;
    // Progress is worked out from the fixed start and start time, not from the last step, so
    // uneven frames add no drift. Moving from 0 to 10 over 2 seconds, 0.5 seconds in, t is 0.25
    // and the position 2.5.
    const double t = (ostrel::Time::timeAsDouble() - startTime) / static_cast<double>(duration);
    // A duration of 0 makes t infinite or NaN; neither is below 1, so the first step goes straight
    // to finalPosition.
    if (t < 1.0) {
      const float f = static_cast<float>(std::clamp(t, 0.0, 1.0));
      target->SetLocalPosition(start + (finalPosition - start) * f);
      co_await ostrel::NextFrame{};
    } else {
      target->SetLocalPosition(finalPosition);
      co_return;
    }
  }
}

// ----------------------------------------------------------------- platform

std::string MOSKTools::GetWorkingDirectory() { return ostrel::Application::persistentDataPath(); }

void MOSKTools::CopyDirectory(const std::string& source, const std::string& target, bool copySubDirs,
                              bool overwriteExisting) {
  if (!ostrel::Directory::Exists(source)) return;
  if (!ostrel::Directory::Exists(target) && !ostrel::Directory::CreateDirectory(target))
    throw IOException("Could not create directory " + target + ": " + ostrel::File::LastError());
  for (const std::string& file : ostrel::Directory::GetFiles(source)) {
    const std::string destination = ostrel::Path::Combine(target, ostrel::Path::GetFileName(file));
    // The first failed copy throws and ends the whole run; files copied before it stay in the
    // target.
    if (!ostrel::File::Copy(file, destination, overwriteExisting))
      throw IOException("Could not copy " + file + " to " + destination + ": " + ostrel::File::LastError());
  }
  if (!copySubDirs) return;
  // Reached when copySubDirs is true, so the recursion passes true and goes to full depth.
  for (const std::string& sub : ostrel::Directory::GetDirectories(source))
    CopyDirectory(sub, ostrel::Path::Combine(target, ostrel::Path::GetFileName(sub)), true,
                  overwriteExisting);
}

bool MOSKTools::IsAmazon() {
  return ostrel::Application::platform() == ostrel::RuntimePlatform::Android &&
         ostrel::StartsWith(ostrel::ToLowerInvariant(ostrel::SystemInfo::deviceModel()), "amazon");
}

bool MOSKTools::HasDelayElapsed(float lastChecked, float delay) {
  return ostrel::Time::realtimeSinceStartup() - lastChecked > delay;
}

float MOSKTools::ScreenResolution() {
  // Converted before dividing: 1920 by 1080 gives about 1.78, where integer division would give 1.
  return static_cast<float>(ostrel::Screen::width()) / static_cast<float>(ostrel::Screen::height());
}

bool MOSKTools::SphereOverlaps(const ostrel::Vector4& a, const ostrel::Vector4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  const float reach = a.w + b.w;
  // Comparing squares avoids a square root. Radii 1 and 2 with centres 3 apart give 9 < 9, which
  // is false.
  return dx * dx + dy * dy + dz * dz < reach * reach;
}

void MOSKTools::SetScreenCaptureHandler(ScreenCaptureHandler handler) { CaptureHandler() = std::move(handler); }

bool MOSKTools::CaptureScreen(const std::string& pngPath) {
  const ScreenCaptureHandler& capture = CaptureHandler();
  // The handler is tested first because calling an empty std::function throws.
  return capture && capture(pngPath);
}

std::string MOSKTools::MOSKScreenCapture() {
  const ScreenCaptureHandler& capture = CaptureHandler();
  // Tested before the folder is created, so a run without a backend leaves no empty folder behind.
  if (!capture) {
    ostrel::Debug::LogWarning("Screenshot not captured: no display backend can draw the frame");
    return {};
  }
  const std::string folder = ostrel::Path::Combine(GetWorkingDirectory(), "EditorScreenshots");
  if (!ostrel::Directory::CreateDirectory(folder)) {
    ostrel::Debug::LogError("Screenshot not captured: cannot create " + folder + ": " +
                            ostrel::File::LastError());
    return {};
  }
  const ostrel::Vector2 ratio = AspectRatio::GetAspectRatio(ostrel::Screen::width(), ostrel::Screen::height());
  const std::string prefix = ostrel::ToString(ratio.x) + "x" + ostrel::ToString(ratio.y);

  // The first number no screenshot of this shape uses, whatever order the
  // folder lists in, so an existing screenshot is never overwritten.
  std::set<int> used;
  for (const std::string& file : ostrel::Directory::GetFiles(folder)) {
    // Splits a name such as "16x9_0003.png" into "16x9", "0003" and "png". Files with another
    // prefix, or whose second part is not a number, do not reserve one.
    const std::vector<std::string> parts = ostrel::SplitAny(ostrel::Path::GetFileName(file), "_.");
    int n = 0;
    if (parts.size() >= 2 && parts[0] == prefix && ostrel::TryParseInt(parts[1], n)) used.insert(n);
  }
  // Gaps are filled: with 1, 2 and 4 in use the result is 3.
  int i = 1;
  while (used.count(i) != 0) ++i;

  // The number is padded to four digits, so 3 is written as 0003.
  const std::string path = ostrel::Format("{0}/{1}_{2:D4}.png", folder, prefix, i);
  if (!capture(path)) {
    ostrel::Debug::LogError("Screenshot not captured: the backend could not write " + path);
    return {};
  }
  ostrel::Debug::Log("Screenshot captured!");
  return path;
}

// Supplies the object part of GetSafeComponent's error text, as the name followed by the type in
// brackets.
std::string MOSKTools::DescribeObject(const ostrel::Object* object) {
  if (object == nullptr) return "null";
  return object->name() + " (" + object->GetTypeName() + ")";
}

}  // namespace MOSK::Common
