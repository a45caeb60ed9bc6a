#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace RenderManagerDetail
{
RenderManager g_RenderManager;
int g_RenderSettingsFogMode = 0;
bool g_RenderLoopStencilEnabled = true;

// Floor of value + 0.5 without a library call (the conversions run per projected point).
int RoundToInt(float value)
{
    const float shifted = value + 0.5f;
    const int truncated = (int)shifted;
    return (float)truncated > shifted ? truncated - 1 : truncated;
}
} // namespace RenderManagerDetail

using namespace RenderManagerDetail;

RenderManager& GetRenderManager()
{
    return g_RenderManager;
}

void RenderManager::AddCamera(RenderManagerCamera* camera)
{
    if (camera && std::find(m_Cameras.begin(), m_Cameras.end(), camera) == m_Cameras.end())
        m_Cameras.push_back(camera);
}

void RenderManager::RemoveCamera(RenderManagerCamera* camera)
{
    m_Cameras.erase(std::remove(m_Cameras.begin(), m_Cameras.end(), camera), m_Cameras.end());
}

RenderManagerCamera* RenderManager::FindCamera(int instanceID) const
{
    for (RenderManagerCamera* camera : m_Cameras)
        if (camera->GetInstanceID() == instanceID)
            return camera;
    return nullptr;
}

namespace
{
// v + 0.5 truncated towards zero, after adding -0.99999994 when it is negative (so negative values
// round down), as a 64-bit integer; NaN gives 0 and values beyond 2^62 are held there.
int64_t RoundHalfUp64(float v)
{
    // In double: in float, -1.0 - 0.99999994 would round to -2.
    double r = double(v) + 0.5;
    if (!(r == r))
        return 0;
    if (r < 0.0)
        r += -0.99999994;
    const double limit = 4611686018427387904.0; // 2^62
    if (r >= limit)
        return int64_t(1) << 62;
    if (r <= -limit)
        return -(int64_t(1) << 62);
    return int64_t(r);
}

int ClampToInt(int64_t v)
{
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : int(v));
}
} // namespace

RectInt RectRoundToInt(const Rectf& rect)
{
    const int64_t x = RoundHalfUp64(rect.x);
    const int64_t y = RoundHalfUp64(rect.y);
    const int64_t right = RoundHalfUp64(rect.x + rect.width);
    const int64_t top = RoundHalfUp64(rect.y + rect.height);
    return RectInt(ClampToInt(x), ClampToInt(y), ClampToInt(right - x), ClampToInt(top - y));
}

void RectToDeviceViewport(const Rectf& rect, int outViewport[4])
{
    outViewport[0] = RoundToInt(rect.x);
    outViewport[1] = RoundToInt(rect.y);
    outViewport[2] = RoundToInt(rect.width);
    outViewport[3] = RoundToInt(rect.height);
}

int GetRenderSettingsFogMode()
{
    return g_RenderSettingsFogMode;
}

void SetRenderSettingsFogMode(int mode)
{
    g_RenderSettingsFogMode = mode;
}

bool GetRenderLoopStencilEnabled()
{
    return g_RenderLoopStencilEnabled;
}

void SetRenderLoopStencilEnabled(bool enabled)
{
    g_RenderLoopStencilEnabled = enabled;
}
