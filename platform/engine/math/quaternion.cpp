/*
 * Builds, combines and takes apart rotations, doing the trigonometry in double and rounding to
 * float at the end. Constructors from angles use half angles, while those from directions use an
 * orthonormal basis or a cross and dot product. A zero axis, direction or quaternion yields
 * identity instead of a division by zero. Interpolation flips one end when the dot product is
 * negative, because q and -q are the same rotation, and RotateTowards combines Angle with
 * SlerpUnclamped.
 */
#include "platform/engine/math/quaternion.h"

#include <cmath>
#include <cstdio>

namespace ostrel {

namespace {

// Double-precision work copy, so chains of trigonometry do not drift.
struct QuatD {
  double x, y, z, w;
};

// Hamilton product: the result applies b first, then a, so swapping the arguments changes the
// rotation.
QuatD Mul(const QuatD& a, const QuatD& b) {
  return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
          a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
          a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion ToFloat(const QuatD& q) {
  return {static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z),
          static_cast<float>(q.w)};
}

constexpr double kDeg2RadD = 3.14159265358979323846 / 180.0;
constexpr double kRad2DegD = 180.0 / 3.14159265358979323846;

// Wraps degrees into [0, 360).
float WrapDegrees(double deg) {
  double a = std::fmod(deg, 360.0);
  // fmod keeps the sign of its input: -30 stays -30 and becomes 330 here.
  if (a < 0.0) a += 360.0;
  float f = static_cast<float>(a);
  // A tiny negative such as -1e-9 becomes 359.999999999 in double, which rounds to 360 as a float
  // and would break the half-open range.
  if (f >= 360.0f) f = 0.0f;
  // Keep tiny negative rounding residue from showing up as -0.
  if (f == 0.0f) f = 0.0f;
  return f;
}

// Rotation from an orthonormal basis given as the images of x, y and z.
Quaternion FromBasis(const Vector3& r, const Vector3& u, const Vector3& f) {
  const double m00 = r.x, m01 = u.x, m02 = f.x;
  const double m10 = r.y, m11 = u.y, m12 = f.y;
  const double m20 = r.z, m21 = u.z, m22 = f.z;
  // The trace equals 4w^2 - 1, so a positive value means w is large enough to divide by. Otherwise
  // the largest diagonal entry picks the largest of x, y and z as the divisor, which keeps it away
  // from zero.
  const double trace = m00 + m11 + m22;
  QuatD q;
  if (trace > 0.0) {
    // For the identity basis the trace is 3, so s = 0.25 and w = 0.25 / 0.25 = 1.
    double s = 0.5 / std::sqrt(trace + 1.0);
    q = {(m21 - m12) * s, (m02 - m20) * s, (m10 - m01) * s, 0.25 / s};
  } else if (m00 > m11 && m00 > m22) {
    // Here s is 4x. A half turn about x has diagonal (1, -1, -1), giving s = 4 and x = 1.
    double s = 2.0 * std::sqrt(1.0 + m00 - m11 - m22);
    q = {0.25 * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s};
  } else if (m11 > m22) {
    double s = 2.0 * std::sqrt(1.0 + m11 - m00 - m22);
    q = {(m01 + m10) / s, 0.25 * s, (m12 + m21) / s, (m02 - m20) / s};
  } else {
    double s = 2.0 * std::sqrt(1.0 + m22 - m00 - m11);
    q = {(m02 + m20) / s, (m12 + m21) / s, 0.25 * s, (m10 - m01) / s};
  }
  return Quaternion::Normalize(ToFloat(q));
}

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
  const double hx = x * kDeg2RadD * 0.5, hy = y * kDeg2RadD * 0.5, hz = z * kDeg2RadD * 0.5;
  const QuatD qx{std::sin(hx), 0.0, 0.0, std::cos(hx)};
  const QuatD qy{0.0, std::sin(hy), 0.0, std::cos(hy)};
  const QuatD qz{0.0, 0.0, std::sin(hz), std::cos(hz)};
  // The rightmost factor acts first, so this order is what makes the turn z, then x, then y.
  return ToFloat(Mul(Mul(qy, qx), qz));
}

Vector3 Quaternion::eulerAngles() const {
  double n = std::sqrt(double(x) * x + double(y) * y + double(z) * z + double(w) * w);
  if (n < 1e-20) return Vector3::zero;
  const double qx = x / n, qy = y / n, qz = z / n, qw = w / n;
  // Rotation matrix entries of R = Ry * Rx * Rz that the angles come from.
  const double r00 = 1.0 - 2.0 * (qy * qy + qz * qz);
  const double r01 = 2.0 * (qx * qy - qw * qz);
  const double r02 = 2.0 * (qx * qz + qw * qy);
  const double r10 = 2.0 * (qx * qy + qw * qz);
  const double r12 = 2.0 * (qy * qz - qw * qx);
  const double r20 = 2.0 * (qx * qz - qw * qy);
  const double r22 = 1.0 - 2.0 * (qx * qx + qy * qy);
  // This is the absolute value of cos x, so ex stays within -90 to 90 degrees. An input x of 100
  // therefore reads back as 80, with y and z turned by 180 to make up for it.
  const double cosX = std::sqrt(r02 * r02 + r22 * r22);
  const double ex = std::atan2(-r12, cosX);
  double ey;
  if (cosX > 1e-5) {
    ey = std::atan2(r02, r22);
  } else {
    // Gimbal lock: only y - z (x = +90) or y + z (x = -90) is defined; put
    // it all in y.
    ey = r12 < 0.0 ? std::atan2(r01, r00) : std::atan2(-r01, r00);
  }
  // z from what is left once x and y are undone (Rz = Rx^-1 Ry^-1 R), so the
  // three angles always rebuild this rotation even where y is ill-defined.
  const double sx = std::sin(ex), cx = std::cos(ex), sy = std::sin(ey), cy = std::cos(ey);
  // Only the first column of Rz is needed, since it is (cos z, sin z, 0). Both entries use the ey
  // chosen above, so y must be settled before z.
  const double cz = cy * r00 - sy * r20;
  const double sz = cx * r10 + sx * (sy * r00 + cy * r20);
  const double ez = std::atan2(sz, cz);
  return {WrapDegrees(ex * kRad2DegD), WrapDegrees(ey * kRad2DegD), WrapDegrees(ez * kRad2DegD)};
}

Quaternion Quaternion::AngleAxis(float angle, const Vector3& axis) {
  const double len = std::sqrt(double(axis.x) * axis.x + double(axis.y) * axis.y +
                               double(axis.z) * axis.z);
  if (len < 1e-12) return identity;
  const double h = angle * kDeg2RadD * 0.5;
  // Dividing by len here normalises the axis in the same step: 60 degrees about (0, 2, 0) gives s
  // = 0.5 / 2 = 0.25 and y = 0.5.
  const double s = std::sin(h) / len;
  return ToFloat({axis.x * s, axis.y * s, axis.z * s, std::cos(h)});
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  const Quaternion q = Normalize(*this);
  // Rounding can leave w just outside [-1, 1], where acos returns NaN. A negative w is kept, so
  // the angle may exceed 180: w = -0.5 gives 240 degrees.
  const double cw = Mathf::Clamp(q.w, -1.0f, 1.0f);
  angle = static_cast<float>(2.0 * std::acos(cw) * kRad2DegD);
  const double s = std::sqrt(1.0 - cw * cw);
  if (s < 1e-6) {
    axis = Vector3::right;
  } else {
    axis = Vector3(static_cast<float>(q.x / s), static_cast<float>(q.y / s),
                   static_cast<float>(q.z / s));
  }
}

Quaternion Quaternion::LookRotation(const Vector3& forward, const Vector3& up) {
  const Vector3 f = forward.normalized();
  if (f == Vector3::zero) return identity;
  // With up = +y and f = +z this order gives +x; reversing the operands would mirror the basis.
  Vector3 r = Vector3::Cross(up, f);
  if (r.sqrMagnitude() < 1e-12f) {
    // up is parallel to forward (or zero): any roll will do.
    return FromToRotation(Vector3::forward, f);
  }
  r.Normalize();
  // f and r are perpendicular unit vectors, so u is already unit length.
  const Vector3 u = Vector3::Cross(f, r);
  return FromBasis(r, u, f);
}

Quaternion Quaternion::FromToRotation(const Vector3& from, const Vector3& to) {
  const Vector3 a = from.normalized();
  const Vector3 b = to.normalized();
  if (a == Vector3::zero || b == Vector3::zero) return identity;
  const float d = Vector3::Dot(a, b);
  if (d >= 1.0f - 1e-6f) return identity;
  if (d <= -1.0f + 1e-6f) {
    // Opposite: half a turn about any axis perpendicular to from.
    Vector3 axis = Vector3::Cross(Vector3::right, a);
    // If from lies along x, the first cross product vanishes; up cannot be parallel to it as well.
    if (axis.sqrMagnitude() < 1e-6f) axis = Vector3::Cross(Vector3::up, a);
    return AngleAxis(180.0f, axis);
  }
  const Vector3 c = Vector3::Cross(a, b);
  // The vector part has length sin(angle) and w is 1 + cos(angle), whose ratio is the tangent of
  // the half angle. At 90 degrees both are 1 and normalise to 0.7071. Near 180 degrees both
  // approach zero, which is why that case is handled earlier.
  return Normalize(Quaternion(c.x, c.y, c.z, 1.0f + d));
}

Quaternion Quaternion::Inverse(const Quaternion& q) {
  const float n = Dot(q, q);
  if (n <= 0.0f) return identity;
  // Dividing by the squared norm also inverts non-unit input: (0, 2, 0, 2) has n = 8 and gives (0,
  // -0.25, 0, 0.25).
  return {-q.x / n, -q.y / n, -q.z / n, q.w / n};
}

Quaternion Quaternion::Normalize(const Quaternion& q) {
  const double mag = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z +
                               double(q.w) * q.w);
  if (mag < 1e-30) return identity;
  return ToFloat({q.x / mag, q.y / mag, q.z / mag, q.w / mag});
}

float Quaternion::Angle(const Quaternion& a, const Quaternion& b) {
  // The absolute value treats q and -q as one rotation, so the result never exceeds 180; the cap
  // keeps acos in its domain.
  const float d = Mathf::Min(std::fabs(Dot(a, b)), 1.0f);
  // The cut-off corresponds to about 0.16 degrees; smaller differences are reported as 0.
  if (d > 1.0f - kEpsilon) return 0.0f;
  return static_cast<float>(std::acos(double(d)) * 2.0 * kRad2DegD);
}

Quaternion Quaternion::Lerp(const Quaternion& a, const Quaternion& b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::LerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  const double sign = Dot(a, b) < 0.0f ? -1.0 : 1.0;
  const double s = 1.0 - t;
  return Normalize(ToFloat({a.x * s + b.x * sign * t, a.y * s + b.y * sign * t,
                            a.z * s + b.z * sign * t, a.w * s + b.w * sign * t}));
}

Quaternion Quaternion::Slerp(const Quaternion& a, const Quaternion& b, float t) {
  return SlerpUnclamped(a, b, Mathf::Clamp01(t));
}

Quaternion Quaternion::SlerpUnclamped(const Quaternion& a, const Quaternion& b, float t) {
  const Quaternion na = Normalize(a), nb = Normalize(b);
  double cosTheta = Dot(na, nb);
  double sign = 1.0;
  if (cosTheta < 0.0) {
    cosTheta = -cosTheta;
    sign = -1.0;
  }
  double wa, wb;
  if (cosTheta > 0.9995) {
    // Nearly parallel: lerp is exact enough and avoids dividing by ~0.
    wa = 1.0 - t;
    wb = t;
  } else {
    // theta is half the turn between the ends. For rotations 90 degrees apart at t = 0.5, both
    // weights are sin(22.5) / sin(45) = 0.5412.
    const double theta = std::acos(cosTheta);
    const double sinTheta = std::sin(theta);
    wa = std::sin((1.0 - t) * theta) / sinTheta;
    wb = std::sin(t * theta) / sinTheta;
  }
  wb *= sign;
  // The linear weights cut across the arc and shorten the result, so unit length has to be
  // restored.
  return Normalize(ToFloat({na.x * wa + nb.x * wb, na.y * wa + nb.y * wb, na.z * wa + nb.z * wb,
                            na.w * wa + nb.w * wb}));
}

Quaternion Quaternion::RotateTowards(const Quaternion& from, const Quaternion& to,
                                     float maxDegreesDelta) {
  const float angle = Angle(from, to);
  // Also prevents a division by zero below, and snaps to the target once Angle can no longer tell
  // the two apart.
  if (angle == 0.0f) return to;
  // The cap prevents overshoot, while a negative ratio passes through and extrapolates away from
  // the target.
  return SlerpUnclamped(from, to, Mathf::Min(1.0f, maxDegreesDelta / angle));
}

Vector3 operator*(const Quaternion& q, const Vector3& v) {
  // Expands the rotation into its matrix entries, with the factor 2 folded in once. The diagonal
  // terms of the form 1 - (yy + zz) hold only for a unit quaternion.
  const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {(1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z,
          (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z,
          (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z};
}

std::string Quaternion::ToString() const {
  char buf[128];
  // snprintf limits the write to buf, so very large components give a shortened string.
  std::snprintf(buf, sizeof buf, "(%.5f, %.5f, %.5f, %.5f)", x, y, z, w);
  return buf;
}

}  // namespace ostrel
