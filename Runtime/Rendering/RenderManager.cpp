#include "Runtime/Rendering/RenderManager.h"

#include <algorithm>
#include <cmath>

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

Rectf RectRoundToInt(const Rectf& rect)
{
    // Sizes come from the rounded far edges, so that neighbouring rectangles share their edges.
    const int x = RoundToInt(rect.x);
    const int y = RoundToInt(rect.y);
    return Rectf((float)x, (float)y, (float)(RoundToInt(rect.x + rect.width) - x),
                 (float)(RoundToInt(rect.y + rect.height) - y));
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
