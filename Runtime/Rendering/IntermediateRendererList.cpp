#include "Runtime/Rendering/IntermediateRendererList.h"

#include "Runtime/Rendering/BaseRenderer.h"

IntermediateRendererList::IntermediateRendererList() : m_Nodes(kMemRenderer), m_Bounds(kMemRenderer)
{
}

IntermediateRendererList::~IntermediateRendererList()
{
    Clear(0);
}

void IntermediateRendererList::Add(BaseRenderer* renderer, int layer)
{
    SceneNode node;
    node.renderer = renderer;
    node.layer = layer;
    m_Nodes.push_back(node);
    AABB bounds;
    renderer->GetWorldAABB(bounds);
    m_Bounds.push_back(bounds);
}

void IntermediateRendererList::Clear(size_t first)
{
    const size_t count = m_Nodes.size();
    if (first >= count)
        return;
    for (size_t i = first; i < count; ++i)
        delete m_Nodes[i].renderer;
    m_Nodes.resize_uninitialized(first);
    m_Bounds.resize_uninitialized(first);
}
