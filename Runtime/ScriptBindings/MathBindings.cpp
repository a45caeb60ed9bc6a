// Bodies of the math internal calls of Vector3, Quaternion, Matrix4x4, Bounds and Mathf: thin
// wrappers over the core math library. All are stateless and raw except LookRotation, which logs
// for a zero forward vector and is regular.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/MathConstants.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/PerlinNoise.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

#include "ICallPrototypes.gen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kVectorEpsilon = 0.00001f;
constexpr float kAxisEpsilon = 0.000001f;

float Clamp01(float t) { return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t); }

Matrix4x4f ToNative(const ScriptingMatrix4x4& m)
{
    Matrix4x4f result;
    std::memcpy(result.m_Data, m.Data(), sizeof(result.m_Data));
    return result;
}

ScriptingMatrix4x4 ToScript(const Matrix4x4f& m)
{
    ScriptingMatrix4x4 result;
    std::memcpy(result.Data(), m.m_Data, sizeof(m.m_Data));
    return result;
}

// The quaternion divided by its four-component length; a length below the vector epsilon gives
// the identity.
Quaternionf NormalizeOrIdentity(const Quaternionf& q)
{
    const float length = Magnitude(q);
    return length < kVectorEpsilon ? Quaternionf::identity : q / length;
}

Quaternionf AxisHalfAngle(const Vector3f& axis, float halfAngle)
{
    const float length = Magnitude(axis);
    if (length <= kAxisEpsilon)
        return Quaternionf::identity;
    const float s = std::sin(halfAngle) / length;
    return Quaternionf(axis.x * s, axis.y * s, axis.z * s, std::cos(halfAngle));
}

// 32-bit unsigned: every bit below the highest set bit of v − 1, plus one.
uint32_t NextPowerOfTwoBits(uint32_t v)
{
    v -= 1;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return v + 1;
}
}

Vector3f ICall_VorelEngine_Vector3_INTERNAL_CALL_Slerp(Vector3f* from, Vector3f* to, float t)
{
    return Vector3::Slerp(*from, *to, Clamp01(t));
}

void ICall_VorelEngine_Vector3_INTERNAL_CALL_Internal_OrthoNormalize2(Vector3f* a, Vector3f* b) { OrthoNormalizeVectors(*a, *b); }

void ICall_VorelEngine_Vector3_INTERNAL_CALL_Internal_OrthoNormalize3(Vector3f* a, Vector3f* b, Vector3f* c)
{
    Vector3::Internal_OrthoNormalize3(*a, *b, *c);
}

Vector3f ICall_VorelEngine_Vector3_INTERNAL_CALL_RotateTowards(Vector3f* current, Vector3f* target, float maxRadiansDelta,
                                                               float maxMagnitudeDelta)
{
    return Vector3::RotateTowards(*current, *target, maxRadiansDelta, maxMagnitudeDelta);
}

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_AngleAxis(float angle, Vector3f* axis)
{
    return AxisHalfAngle(*axis, angle / 360.0f * 2.0f * kPI * 0.5f);
}

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_AxisAngle(Vector3f* axis, float angle) { return AxisHalfAngle(*axis, angle * 0.5f); }

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_FromToRotation(Vector3f* from, Vector3f* to) { return Quaternion::FromToRotation(*from, *to); }

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_LookRotation(Vector3f* forward, Vector3f* upwards)
{
    Quaternionf q = Quaternionf::identity;
    if (LookRotationToQuaternion(*forward, *upwards, q))
        return q;
    const float length = Magnitude(*forward);
    if (length > kVectorEpsilon)
        return Quaternion::FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), *forward / length);
    WriteLogEntry("Look rotation viewing vector is zero", 0, "", __LINE__, kLogModeLog);
    return Quaternionf::identity;
}

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_Slerp(Quaternionf* from, Quaternionf* to, float t)
{
    return QuaternionSlerp(*from, *to, Clamp01(t));
}

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_UnclampedSlerp(Quaternionf* from, Quaternionf* to, float t)
{
    return QuaternionSlerp(*from, *to, t);
}

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_Lerp(Quaternionf* from, Quaternionf* to, float t)
{
    t = Clamp01(t);
    const Quaternionf b = Dot(*from, *to) < 0.0f ? -*to : *to;
    return Normalize(*from + (b - *from) * t);
}

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_Inverse(Quaternionf* rotation) { return Conjugate(*rotation); }

Vector3f ICall_VorelEngine_Quaternion_INTERNAL_CALL_Internal_ToEulerRad(Quaternionf* rotation)
{
    return QuaternionToEuler(NormalizeOrIdentity(*rotation));
}

Quaternionf ICall_VorelEngine_Quaternion_INTERNAL_CALL_Internal_FromEulerRad(Vector3f* euler) { return EulerToQuaternion(*euler); }

void ICall_VorelEngine_Quaternion_INTERNAL_CALL_Internal_ToAxisAngleRad(Quaternionf* rotation, Vector3f* axis, float* angle)
{
    const Quaternionf q = NormalizeOrIdentity(*rotation);
    *angle = 2.0f * std::acos(q.w);
    if (std::fabs(*angle) < kAxisEpsilon)
    {
        *axis = Vector3f(1.0f, 0.0f, 0.0f);
        return;
    }
    const float length = std::sqrt(1.0f - q.w * q.w);
    *axis = Vector3f(q.x / length, q.y / length, q.z / length);
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_Inverse(ScriptingMatrix4x4* m)
{
    Matrix4x4f result = ToNative(*m);
    InvertMatrix4x4Full(ToNative(*m), result);
    return ToScript(result);
}

MonoBoolean ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_Invert(ScriptingMatrix4x4* m, ScriptingMatrix4x4* dest)
{
    Matrix4x4f result;
    const bool inverted = InvertMatrix4x4Full(ToNative(*m), result);
    *dest = ToScript(result);
    return inverted;
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_Transpose(ScriptingMatrix4x4* m)
{
    Matrix4x4f result;
    TransposeMatrix4x4(m->Data(), result.m_Data);
    return ToScript(result);
}

MonoBoolean ICall_VorelEngine_Matrix4x4_get_isIdentity(ScriptingMatrix4x4* self) { return ToNative(*self).GetIsIdentity(kVectorEpsilon); }

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_TRS(Vector3f* pos, Quaternionf* q, Vector3f* s)
{
    Matrix4x4f result;
    result.SetTRS(*pos, *q, *s);
    return ToScript(result);
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetOrtho(left, right, bottom, top, zNear, zFar);
    return ToScript(result);
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f result;
    result.SetPerspective(fov, aspect, zNear, zFar);
    return ToScript(result);
}

MonoBoolean ICall_VorelEngine_Bounds_INTERNAL_CALL_Internal_Contains(ScriptingBounds* bounds, Vector3f* point)
{
    return Bounds::Internal_Contains(bounds->ToAABB(), *point);
}

float ICall_VorelEngine_Bounds_INTERNAL_CALL_Internal_SqrDistance(ScriptingBounds* bounds, Vector3f* point)
{
    return CalculateSqrDistancePointAABB(*point, bounds->ToAABB());
}

MonoBoolean ICall_VorelEngine_Bounds_INTERNAL_CALL_Internal_IntersectRay(ScriptingRay* ray, ScriptingBounds* bounds, float* distance)
{
    return Bounds::Internal_IntersectRay(ray->ToRay(), bounds->ToAABB(), *distance);
}

int32_t ICall_VorelEngine_Mathf_NextPowerOfTwo(int32_t value)
{
    // 0 and negative values wrap round to 0; above 2^30 the sum is the bit pattern 0x80000000.
    return int32_t(NextPowerOfTwoBits(uint32_t(value)));
}

int32_t ICall_VorelEngine_Mathf_ClosestPowerOfTwo(int32_t value)
{
    const uint32_t v = uint32_t(value);
    const uint32_t next = uint32_t(ICall_VorelEngine_Mathf_NextPowerOfTwo(value));
    const uint32_t previous = next / 2;
    return int32_t(v - previous < next - v ? previous : next);
}

MonoBoolean ICall_VorelEngine_Mathf_IsPowerOfTwo(int32_t value) { return (value & (value - 1)) == 0; }

// The sRGB curve, evaluated in double precision and rounded once, so the result is within an ULP
// or two of the exact curve (a single-precision power would amplify the rounding of its base).
float ICall_VorelEngine_Mathf_GammaToLinearSpace(float value)
{
    const double v = value;
    if (value <= 0.04045f)
        return float(v / 12.92);
    if (value < 1.0f)
        return float(std::pow((v + 0.055) / 1.055, 2.4));
    return float(std::pow(v, 2.4));
}

float ICall_VorelEngine_Mathf_LinearToGammaSpace(float value)
{
    const double v = value;
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return float(v * 12.92);
    // The exponent is the single-precision 0.41666, slightly below 1/2.4.
    const double p = std::pow(v, double(0.41666f));
    return value <= 1.0f ? float(1.055 * p - 0.055) : float(p);
}

float ICall_VorelEngine_Mathf_PerlinNoise(float x, float y) { return (PerlinNoise2D(x, y) + 0.69f) / 1.483f; }
