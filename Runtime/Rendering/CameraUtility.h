#pragma once

// Stateless helpers shared by cameras, culling and the render loops: projecting a world point into
// an integer viewport and back, and the six frustum planes of a projection. Main thread or any
// thread: they touch no state.

#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cmath>

class GfxDevice;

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

namespace CameraUtilityDetail
{
// A camera-to-world matrix's translation and third column.
inline Vector3f CameraPosition(const Matrix4x4f& cameraToWorld)
{
    return Vector3f(cameraToWorld[12], cameraToWorld[13], cameraToWorld[14]);
}
inline Vector3f CameraZAxis(const Matrix4x4f& cameraToWorld)
{
    return Vector3f(cameraToWorld[8], cameraToWorld[9], cameraToWorld[10]);
}
} // namespace CameraUtilityDetail

// The world point in pixels of the viewport (x, y, width, height), z its distance in front of the
// camera (cameraToWorld's translation and third column). A clip w within 1e-7 of zero gives
// (0, 0, 0) and false. Inline: the camera's per-point conversion is little more than this.
inline bool ProjectPointToViewport(const Vector3f& p, const Matrix4x4f& cameraToWorld, const Matrix4x4f& m,
                                   const int viewport[4], Vector3f& outPoint)
{
    const float w = m[3] * p.x + m[7] * p.y + m[11] * p.z + m[15];
    if (std::fabs(w) <= 1.0e-7f)
    {
        outPoint = Vector3f(0.0f, 0.0f, 0.0f);
        return false;
    }
    const float invW = 1.0f / w;
    const float cx = (m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12]) * invW;
    const float cy = (m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13]) * invW;
    outPoint.x = float(viewport[0]) + float(viewport[2]) * (cx + 1.0f) * 0.5f;
    outPoint.y = float(viewport[1]) + float(viewport[3]) * (cy + 1.0f) * 0.5f;
    outPoint.z = -Dot(p - CameraUtilityDetail::CameraPosition(cameraToWorld), CameraUtilityDetail::CameraZAxis(cameraToWorld));
    return true;
}
// The inverse: (x, y) in viewport pixels, z a distance in front of the camera. (0, 0, 0) and
// false when the clip point has no w or lies in the camera's plane.
bool UnprojectViewportPoint(const Vector3f& screenPoint, const Matrix4x4f& cameraToWorld,
                            const Matrix4x4f& clipToWorld, const int viewport[4], Vector3f& outPoint);
// Left, right, bottom, top, near, far from the rows of the column-major matrix, each normalized
// by the length of its normal (a plane with a zero normal is left as it is).
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane outPlanes[kPlaneFrustumCount]);
// The near plane alone, by the same rule.
void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane& outPlane);

// ---- device helpers (main thread: they read and set the device's state) ----
//
// They read the device's bottom-up flag (UsesGLClipSpace, set by both GL ES devices), its
// invert-projection flag, its half-texel flag and the active render texture (null while drawing
// to the back buffer). The screen height is the render manager's window height.

// Flips the rectangle into the device's window coordinates unless the device already counts from
// the bottom (bottom-up and projection not inverted) or a render texture is active.
void FlipRectForDevice(const GfxDevice& device, RectInt& rect);
// Rounds x and y half up and width and height on their own, flips, and sets the viewport.
void SetGLViewport(const Rectf& rect);
// Orthographic left = x, right = x + width, bottom = y, top = y + height, near -1, far 100.
Matrix4x4f RectToOrthoMatrix(const Rectf& rect);
// (0.5, 0.5) into a render texture, (-0.5, -0.5) otherwise, on a device with the half-texel
// flag; (0, 0) without it.
void GetHalfTexelOffset(float& outX, float& outY);
// Moves the matrix's translation by the half-texel offset against its scale (y negated with flip).
void ApplyHalfTexelOffset(bool flip, Matrix4x4f& matrix);
// Projection = RectToOrthoMatrix with the half-texel offset; optionally an identity view.
void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flip);
// The 0..1 orthographic projection (shifted by half a pixel of the viewport on a half-texel
// device unless ignoreOffset) and an identity view.
void LoadFullScreenOrthoMatrix(float nearPlane = -1.0f, float farPlane = 100.0f, bool ignoreOffset = false);
// Stores the six planes of the device's projection x view in the device.
void UpdateDeviceFrustumPlanes();

// World, view and projection of the device, restored view first (it resets the world matrix).
struct SavedDeviceMatrices
{
    Matrix4x4f world, view, projection;
};
void SaveDeviceMatrices(SavedDeviceMatrices& saved);
void RestoreDeviceMatrices(const SavedDeviceMatrices& saved);
struct SavedViewProjection
{
    Matrix4x4f view, projection;
};
void SaveViewProjection(SavedViewProjection& saved);
void RestoreViewProjection(const SavedViewProjection& saved);
