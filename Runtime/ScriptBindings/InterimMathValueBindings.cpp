// Interim bodies of the Matrix4x4, Bounds and colour-space internal calls that the script value
// types call, thin wrappers over the engine's math; they go when the math bindings land with the
// same calls. All raw: stateless, no allocation, no log.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Mono/SharedRecords.h"

#include "ICallPrototypes.gen.h"

#include <cmath>
#include <cstring>

namespace
{
Matrix4x4f ToNative(const ScriptingMatrix4x4& m)
{
    Matrix4x4f out;
    std::memcpy(out.m_Data, m.Data(), sizeof(out.m_Data));
    return out;
}

ScriptingMatrix4x4 ToScript(const Matrix4x4f& m)
{
    ScriptingMatrix4x4 out;
    std::memcpy(out.Data(), m.m_Data, sizeof(m.m_Data));
    return out;
}
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_Inverse(ScriptingMatrix4x4* m)
{
    Matrix4x4f out;
    if (!InvertMatrix4x4Full(ToNative(*m), out))
        out.SetZero();
    return ToScript(out);
}

MonoBoolean ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_Invert(ScriptingMatrix4x4* inMatrix, ScriptingMatrix4x4* dest)
{
    Matrix4x4f out;
    const bool inverted = InvertMatrix4x4Full(ToNative(*inMatrix), out);
    if (!inverted)
        out.SetZero();
    *dest = ToScript(out);
    return inverted;
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_Transpose(ScriptingMatrix4x4* m)
{
    Matrix4x4f out = ToNative(*m);
    out.Transpose();
    return ToScript(out);
}

MonoBoolean ICall_VorelEngine_Matrix4x4_get_isIdentity(ScriptingMatrix4x4* self)
{
    return ToNative(*self).GetIsIdentity(0.00001f);
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_INTERNAL_CALL_TRS(Vector3f* pos, Quaternionf* q, Vector3f* s)
{
    Matrix4x4f out;
    out.SetTRS(*pos, *q, *s);
    return ToScript(out);
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_Ortho(float left, float right, float bottom, float top, float zNear, float zFar)
{
    Matrix4x4f out;
    out.SetOrtho(left, right, bottom, top, zNear, zFar);
    return ToScript(out);
}

ScriptingMatrix4x4 ICall_VorelEngine_Matrix4x4_Perspective(float fov, float aspect, float zNear, float zFar)
{
    Matrix4x4f out;
    out.SetPerspective(fov, aspect, zNear, zFar);
    return ToScript(out);
}

MonoBoolean ICall_VorelEngine_Bounds_INTERNAL_CALL_Internal_Contains(AABB* m, Vector3f* point)
{
    return Bounds::Internal_Contains(*m, *point);
}

float ICall_VorelEngine_Bounds_INTERNAL_CALL_Internal_SqrDistance(AABB* m, Vector3f* point)
{
    return CalculateSqrDistancePointAABB(*point, *m);
}

MonoBoolean ICall_VorelEngine_Bounds_INTERNAL_CALL_Internal_IntersectRay(ScriptingRay* ray, AABB* bounds, float* distance)
{
    return Bounds::Internal_IntersectRay(*reinterpret_cast<const Ray*>(ray), *bounds, *distance);
}

// sRGB decoding and encoding; values at or above 1 take the power without the offset.
float ICall_VorelEngine_Mathf_GammaToLinearSpace(float value)
{
    if (value <= 0.04045f)
        return value / 12.92f;
    if (value < 1.0f)
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    return std::pow(value, 2.4f);
}

float ICall_VorelEngine_Mathf_LinearToGammaSpace(float value)
{
    if (value <= 0.0f)
        return 0.0f;
    if (value <= 0.0031308f)
        return value * 12.92f;
    const float p = std::pow(value, 0.41666f);
    if (value <= 1.0f)
        return 1.055f * p - 0.055f;
    return p;
}
