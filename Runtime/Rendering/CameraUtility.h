#pragma once

// Stateless helpers shared by cameras, culling and the render loops: projecting a world point into
// an integer viewport and back, and the six frustum planes of a projection. Main thread or any
// thread: they touch no state.

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Vector3.h"

// Plane order of ExtractProjectionPlanes.
enum FrustumPlane
{
    kPlaneFrustumLeft = 0,
    kPlaneFrustumRight,
    kPlaneFrustumBottom,
    kPlaneFrustumTop,
    kPlaneFrustumNear,
    kPlaneFrustumFar,
    kPlaneFrustumCount
};

// The world point in pixels of the viewport (x, y, width, height), z its distance in front of the
// camera (cameraToWorld's translation and third column). A clip w within 1e-7 of zero gives
// (0, 0, 0) and false.
bool ProjectPointToViewport(const Vector3f& point, const Matrix4x4f& cameraToWorld, const Matrix4x4f& worldToClip,
                            const int viewport[4], Vector3f& outPoint);
// The inverse: (x, y) in viewport pixels, z a distance in front of the camera. (0, 0, 0) and
// false when the clip point has no w or lies in the camera's plane.
bool UnprojectViewportPoint(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld,
                            const Matrix4x4f& clipToWorld, const int viewport[4], Vector3f& outPoint);
// Left, right, bottom, top, near, far from the rows of the column-major matrix, each normalized
// by the length of its normal (a plane with a zero normal is left as it is).
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane outPlanes[kPlaneFrustumCount]);
// The near plane alone, by the same rule.
void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane& outPlane);
