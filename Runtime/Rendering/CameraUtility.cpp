#include "Runtime/Rendering/CameraUtility.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace CameraUtilityDetail
{
// Row i of the column-major matrix plus or minus row 3, as a plane (a, b, c, d) normalized.
Plane RowPlane(const Matrix4x4f& m, int row, float sign)
{
    const float a = m[3] + sign * m[row];
    const float b = m[7] + sign * m[4 + row];
    const float c = m[11] + sign * m[8 + row];
    const float d = m[15] + sign * m[12 + row];
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length <= 0.0f)
        return Plane(Vector3f(a, b, c), d);
    const float inverse = 1.0f / length;
    return Plane(Vector3f(a * inverse, b * inverse, c * inverse), d * inverse);
}
} // namespace CameraUtilityDetail

using namespace CameraUtilityDetail;

bool UnprojectViewportPoint(const Vector3f& s, const Matrix4x4f& cameraToWorld, const Matrix4x4f& m,
                            const int viewport[4], Vector3f& outPoint)
{
    const float u = (s.x - float(viewport[0])) * 2.0f / float(viewport[2]) - 1.0f;
    const float v = (s.y - float(viewport[1])) * 2.0f / float(viewport[3]) - 1.0f;
    const float z = 0.95f;
    const float w = m[3] * u + m[7] * v + m[11] * z + m[15];
    outPoint = Vector3f(0.0f, 0.0f, 0.0f);
    if (!(std::fabs(w) > 1.0e-7f))
        return false;
    const float invW = 1.0f / w;
    const Vector3f point((m[0] * u + m[4] * v + m[8] * z + m[12]) * invW,
                         (m[1] * u + m[5] * v + m[9] * z + m[13]) * invW,
                         (m[2] * u + m[6] * v + m[10] * z + m[14]) * invW);
    const Vector3f position = CameraPosition(cameraToWorld);
    const Vector3f zAxis = CameraZAxis(cameraToWorld);
    const Vector3f offset = point - position;
    const float distance = -Dot(offset, zAxis);
    if (!(std::fabs(distance) >= 1.0e-6f))
        return false;
    if (m[3] == 0.0f && m[7] == 0.0f && m[11] == 0.0f && m[15] == 1.0f)
    {
        // Orthographic: move along the viewing direction (minus the z axis) to the asked distance.
        const float along = SqrMagnitude(zAxis) > 0.0f ? (s.z - distance) / SqrMagnitude(zAxis) : 0.0f;
        outPoint = point - zAxis * along;
    }
    else
        outPoint = position + offset * (s.z / distance);
    return true;
}

void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane outPlanes[kPlaneFrustumCount])
{
    outPlanes[kPlaneFrustumLeft] = RowPlane(matrix, 0, 1.0f);
    outPlanes[kPlaneFrustumRight] = RowPlane(matrix, 0, -1.0f);
    outPlanes[kPlaneFrustumBottom] = RowPlane(matrix, 1, 1.0f);
    outPlanes[kPlaneFrustumTop] = RowPlane(matrix, 1, -1.0f);
    outPlanes[kPlaneFrustumNear] = RowPlane(matrix, 2, 1.0f);
    outPlanes[kPlaneFrustumFar] = RowPlane(matrix, 2, -1.0f);
}

void ExtractProjectionNearPlane(const Matrix4x4f& matrix, Plane& outPlane)
{
    outPlane = RowPlane(matrix, 2, 1.0f);
}

namespace CameraUtilityDetail
{
// Truncation towards zero held to the int range (NaN gives 0).
int TruncToInt(double v)
{
    if (!(v == v))
        return 0;
    return int(std::max(-2147483648.0, std::min(2147483647.0, v)));
}

// v + 0.5 truncated towards zero, after adding -0.99999994 when negative (rounds half up).
int RoundHalfUp(float v)
{
    double r = double(v) + 0.5;
    if (r < 0.0)
        r += -0.99999994;
    return TruncToInt(r);
}

Matrix4x4f FromArray(const float* m)
{
    Matrix4x4f out;
    std::memcpy(out.m_Data, m, sizeof(out.m_Data));
    return out;
}
} // namespace CameraUtilityDetail

void FlipRectForDevice(const GfxDevice& device, RectInt& rect)
{
    if (device.UsesGLClipSpace() && !device.GetInvertProjectionMatrix())
        return;
    if (device.GetActiveRenderTexture() != nullptr)
        return;
    const int screenHeight = RoundHalfUp(GetRenderManager().GetWindowRect().height);
    const int a = screenHeight - rect.y;
    const int b = a - rect.height;
    rect.y = std::max(0, std::min(a, b));
    rect.height = std::max(a, b) - rect.y;
}

void SetGLViewport(const Rectf& rect)
{
    GfxDevice& device = GetGfxDevice();
    RectInt r(RoundHalfUp(rect.x), RoundHalfUp(rect.y), TruncToInt(double(rect.width) + 0.5),
              TruncToInt(double(rect.height) + 0.5));
    FlipRectForDevice(device, r);
    device.SetViewport(r.x, r.y, r.width, r.height);
}

Matrix4x4f RectToOrthoMatrix(const Rectf& rect)
{
    Matrix4x4f m;
    m.SetOrtho(rect.x, rect.x + rect.width, rect.y, rect.y + rect.height, -1.0f, 100.0f);
    return m;
}

void GetHalfTexelOffset(float& outX, float& outY)
{
    const GfxDevice& device = GetGfxDevice();
    outX = outY = 0.0f;
    if (!device.NeedsHalfTexelOffset())
        return;
    const float offset = device.GetActiveRenderTexture() != nullptr ? 0.5f : -0.5f;
    outX = outY = offset;
}

void ApplyHalfTexelOffset(bool flip, Matrix4x4f& m)
{
    float dx, dy;
    GetHalfTexelOffset(dx, dy);
    if (flip)
        dy = -dy;
    m[12] -= dx * m[0];
    m[13] -= dy * m[5];
}

void LoadPixelMatrix(const Rectf& rect, GfxDevice& device, bool setViewIdentity, bool flip)
{
    Matrix4x4f m = RectToOrthoMatrix(rect);
    ApplyHalfTexelOffset(flip, m);
    device.SetProjectionMatrix(m.m_Data);
    if (setViewIdentity)
    {
        Matrix4x4f identity;
        identity.SetIdentity();
        device.SetViewMatrix(identity.m_Data);
    }
}

void LoadFullScreenOrthoMatrix(float nearPlane, float farPlane, bool ignoreOffset)
{
    GfxDevice& device = GetGfxDevice();
    float ox = 0.0f, oy = 0.0f;
    if (device.NeedsHalfTexelOffset() && !ignoreOffset)
    {
        int viewport[4];
        device.GetViewport(viewport);
        ox = viewport[2] != 0 ? 0.5f / float(viewport[2]) : 0.0f;
        const float g = viewport[3] != 0 ? 0.5f / float(viewport[3]) : 0.0f;
        oy = device.GetActiveRenderTexture() != nullptr ? g : -g;
    }
    Matrix4x4f m;
    m.SetOrtho(ox, ox + 1.0f, oy, oy + 1.0f, nearPlane, farPlane);
    device.SetProjectionMatrix(m.m_Data);
    Matrix4x4f identity;
    identity.SetIdentity();
    device.SetViewMatrix(identity.m_Data);
}

void UpdateDeviceFrustumPlanes()
{
    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f projection = FromArray(device.GetProjectionMatrix());
    const Matrix4x4f view = FromArray(device.GetViewMatrix());
    Matrix4x4f viewProjection;
    MultiplyMatrix4x4(&projection, &view, &viewProjection);
    Plane planes[kPlaneFrustumCount];
    ExtractProjectionPlanes(viewProjection, planes);
    float values[kPlaneFrustumCount * 4];
    for (int i = 0; i < kPlaneFrustumCount; ++i)
    {
        values[i * 4 + 0] = planes[i].normal.x;
        values[i * 4 + 1] = planes[i].normal.y;
        values[i * 4 + 2] = planes[i].normal.z;
        values[i * 4 + 3] = planes[i].distance;
    }
    device.SetFrustumPlanes(values);
}

void SaveDeviceMatrices(SavedDeviceMatrices& saved)
{
    const GfxDevice& device = GetGfxDevice();
    saved.world = FromArray(device.GetWorldMatrix());
    saved.view = FromArray(device.GetViewMatrix());
    saved.projection = FromArray(device.GetProjectionMatrix());
}

void RestoreDeviceMatrices(const SavedDeviceMatrices& saved)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(saved.view.m_Data);
    device.SetWorldMatrix(saved.world.m_Data);
    device.SetProjectionMatrix(saved.projection.m_Data);
    UpdateDeviceFrustumPlanes();
}

void SaveViewProjection(SavedViewProjection& saved)
{
    const GfxDevice& device = GetGfxDevice();
    saved.view = FromArray(device.GetViewMatrix());
    saved.projection = FromArray(device.GetProjectionMatrix());
}

void RestoreViewProjection(const SavedViewProjection& saved)
{
    GfxDevice& device = GetGfxDevice();
    device.SetViewMatrix(saved.view.m_Data);
    device.SetProjectionMatrix(saved.projection.m_Data);
    UpdateDeviceFrustumPlanes();
}
