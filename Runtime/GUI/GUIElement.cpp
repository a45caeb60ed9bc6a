#include "Runtime/GUI/GUIElement.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Objects/PoolAllocator.h"

#include <set>
#include <utility>
#include <vector>

namespace GUIElementDetail
{
GUIElementRegistry* g_Registry = nullptr;
const size_t kNodeBubbleSize = 4096;
} // namespace GUIElementDetail

using namespace GUIElementDetail;

struct GUIElementRegistry::Storage
{
    typedef std::set<int32_t, std::less<int32_t>, PoolAllocator<int32_t>> ElementSet;

    Storage()
        : pool(false, "GUIElementNodes", TreeNodeBlockSize<int32_t>(), kNodeBubbleSize, kMemPoolAlloc),
          elements(std::less<int32_t>(), PoolAllocator<int32_t>(pool))
    {
    }

    MemoryPool pool;
    ElementSet elements;
    std::vector<std::pair<uint8_t, int32_t>> pending;
};

GUIElementRegistry::GUIElementRegistry() : m_Storage(new Storage()) {}

GUIElementRegistry::~GUIElementRegistry()
{
    delete m_Storage;
}

void GUIElementRegistry::QueueChange(bool add, int32_t instanceID)
{
    m_Storage->pending.emplace_back(uint8_t(add ? 1 : 0), instanceID);
}

void GUIElementRegistry::ApplyPendingChanges()
{
    for (const std::pair<uint8_t, int32_t>& change : m_Storage->pending)
    {
        if (change.first)
            m_Storage->elements.insert(change.second);
        else
            m_Storage->elements.erase(change.second);
    }
    m_Storage->pending.clear();
}

size_t GUIElementRegistry::GetElementCount() const
{
    return m_Storage->elements.size();
}

size_t GUIElementRegistry::GetPendingCount() const
{
    return m_Storage->pending.size();
}

void GUIElementRegistry::CopyElements(int32_t* out) const
{
    for (int32_t id : m_Storage->elements)
        *out++ = id;
}

GUIElementRegistry* GetGUIElementRegistry()
{
    return g_Registry;
}

void CreateGUIElementRegistry()
{
    if (!g_Registry)
        g_Registry = new GUIElementRegistry();
}

void DestroyGUIElementRegistry()
{
    delete g_Registry;
    g_Registry = nullptr;
}

void GUIElement::AddToManager()
{
    if (g_Registry)
        g_Registry->QueueChange(true, GetInstanceID());
}

void GUIElement::RemoveFromManager()
{
    if (g_Registry)
        g_Registry->QueueChange(false, GetInstanceID());
}

bool GUIElement::HitTest(float x, float y, const Rectf& cameraRect)
{
    const Rectf r = GetScreenRect(cameraRect);
    return r.x <= x && x < r.x + r.width && r.y <= y && y < r.y + r.height;
}

Rectf GUIElement::GetCameraScreenRect(const Camera* camera)
{
    return ::GetCameraScreenRect(camera);
}

VOREL_IMPLEMENT_ABSTRACT_CLASS(GUIElement, nullptr, nullptr, nullptr)
