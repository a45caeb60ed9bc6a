#pragma once

// Culling parameters of a camera at the origin looking down -z, for the tests and benchmarks of
// culling and of what is culled.

#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Rendering/CullingParameters.h"

// The frustum of a perspective projection: its matrix, its six planes and every layer; the other
// camera values stay as CullingParameters starts them.
inline CullingParameters PerspectiveCullingParameters(float fieldOfView, float aspect, float nearClip, float farClip)
{
    CullingParameters p;
    Matrix4x4f projection;
    projection.SetPerspective(fieldOfView, aspect, nearClip, farClip);
    p.worldToClipMatrix = projection;
    ExtractProjectionPlanes(projection, p.cullingPlanes);
    p.cullingPlaneCount = 6;
    p.cullingMask = ~0u;
    return p;
}
