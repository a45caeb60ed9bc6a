#include "Runtime/Camera/LineRenderer.h"

#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>
#include <limits>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(LineRenderer)
VOREL_IMPLEMENT_CLASS(LineRenderer, &LineRenderer::InitializeClass, nullptr, nullptr)

namespace LineRendererDetail
{
void RegisterImplementations()
{
    if (!HasClassImplementation(LineRenderer::kClassID))
        RegisterClassImplementation(LineRenderer::GetClassImplementation());
    if (!HasClassImplementation(TrailRenderer::kClassID))
        RegisterClassImplementation(TrailRenderer::GetClassImplementation());
}
} // namespace LineRendererDetail

void RegisterLineAndTrailRendererClasses()
{
    static bool added = false;
    if (added)
        return;
    added = true;
    AddModuleClassRegistrationHook(&LineRendererDetail::RegisterImplementations);
}

LineRenderer::LineRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererLine, label, mode), m_UseWorldSpace(false), m_Positions(kMemRenderer)
{
    SetSceneVisibility(false);
}

LineRenderer::~LineRenderer() {}

void LineRenderer::InitializeClass()
{
    RegisterSerializedFieldRename("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
}

void LineRenderer::Reset()
{
    Super::Reset();
    m_UseWorldSpace = true;
    m_Positions.clear();
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    m_Positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    m_Parameters.m_StartColor = ColorRGBA32{255, 255, 255, 255};
    m_Parameters.m_EndColor = ColorRGBA32{255, 255, 255, 255};
    SetSceneVisibility(true);
}

void LineRenderer::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    SetSceneVisibility(m_Positions.size() >= 2);
    if (!(mode & kAwakeDidLoadFromDisk))
        SetDirty();
}

void LineRenderer::SetVertexCount(int count)
{
    if (count < 0)
    {
        VOREL_ERROR_OBJECT("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!", GetInstanceID());
        count = 0;
    }
    if (count > kMaxVertexCount)
    {
        VOREL_ERROR_OBJECT("LineRenderer.SetVertexCount: Vertex count can't be larger than 65535!", GetInstanceID());
        return;
    }
    SetInUpdateList(true);
    m_Positions.resize(size_t(count), Vector3f(0.0f, 0.0f, 0.0f));
    SetSceneVisibility(count >= 2);
    SetDirty();
}

void LineRenderer::SetPosition(int index, const Vector3f& position)
{
    SetInUpdateList(true);
    if (index < 0 || index >= int(m_Positions.size()))
        VOREL_ERROR_OBJECT("LineRenderer.SetPosition index out of bounds!", GetInstanceID());
    else
        m_Positions[size_t(index)] = position;
    SetDirty();
}

void LineRenderer::SetUseWorldSpace(bool worldSpace)
{
    m_UseWorldSpace = worldSpace;
    SetInUpdateList(true);
    SetDirty();
}

void LineRenderer::SetWidth(float start, float end)
{
    m_Parameters.startWidth = start;
    m_Parameters.endWidth = end;
    SetInUpdateList(true);
    SetDirty();
}

void LineRenderer::SetColors(const ColorRGBA32& start, const ColorRGBA32& end)
{
    m_Parameters.m_StartColor = start;
    m_Parameters.m_EndColor = end;
    SetInUpdateList(true);
    SetDirty();
}

void LineRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    if (IsBoundsDirty())
        SetDirty();
}

void LineRenderer::UpdateTransformInfo()
{
    Transform& transform = GetTransformForRendering();
    if (m_TransformDirty)
    {
        m_TransformInfo.invScale = 1.0f;
        m_TransformInfo.transformType = transform.CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix);
    }
    if (!m_BoundsDirty)
        return;
    // An empty line (never in the scene) gets an empty box rather than one of infinities.
    Vector3f minimum(0.0f, 0.0f, 0.0f), maximum(0.0f, 0.0f, 0.0f);
    if (!m_Positions.empty())
    {
        const float inf = std::numeric_limits<float>::infinity();
        minimum = Vector3f(inf, inf, inf);
        maximum = Vector3f(-inf, -inf, -inf);
        for (const Vector3f& p : m_Positions)
        {
            minimum = Vector3f(std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z));
            maximum = Vector3f(std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z));
        }
    }
    const AABB box((minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f);
    if (m_UseWorldSpace)
    {
        m_TransformInfo.worldAABB = box;
        TransformAABBByMatrix(box, transform.GetWorldToLocalMatrix(), m_TransformInfo.localAABB);
    }
    else
    {
        m_TransformInfo.localAABB = box;
        TransformAABBByMatrix(box, m_TransformInfo.worldMatrix, m_TransformInfo.worldAABB);
    }
}

LineStripPointCopy::LineStripPointCopy(int count)
{
    if ((12 * size_t(count) + 15) / 16 <= 124)
        m_Points = reinterpret_cast<Vector3f*>(m_Stack);
    else
        m_Heap = m_Points = static_cast<Vector3f*>(VOREL_MALLOC_ALIGNED(kMemTempAlloc, 12 * size_t(count), 16));
}

LineStripPointCopy::~LineStripPointCopy()
{
    if (m_Heap)
        VOREL_FREE(kMemTempAlloc, m_Heap);
}

bool DrawCameraFacingStrip(LineParameters& parameters, const Vector3f* points, int count, float scratchBounds[6],
                           const MaterialPropertyBlock* properties, const ChannelAssigns& channels)
{
    const CameraView* camera = GetRenderManager().GetCurrentCamera();
    if (!camera)
        return false;
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kLineStripChannelMask, uint32_t(2 * count), 0, kDrawTriangleStrip, &vertices, &indices))
        return false;
    parameters.outVertices = static_cast<LineStripVertex*>(vertices);
    parameters.outBounds = scratchBounds;
    parameters.worldToCamera = camera->GetWorldToCameraMatrix();
    BuildLineStrip(parameters, points, count);
    vbo.ReleaseChunk(uint32_t(2 * count), 0);
    // World times view is the identity for the camera-space vertices.
    Matrix4x4f cameraToWorld;
    InvertMatrix4x4Full(parameters.worldToCamera, cameraToWorld);
    device.SetWorldMatrix(cameraToWorld.m_Data);
    if (properties)
        device.SetMaterialProperties(*properties);
    vbo.DrawChunk(channels);
    return true;
}

void LineRenderer::Render(int, const ChannelAssigns& channels)
{
    const int count = int(m_Positions.size());
    if (count < 2 || !GetRenderManager().GetCurrentCamera())
        return;
    LineStripPointCopy copy(count);
    Vector3f* points = copy.Get();
    if (m_UseWorldSpace)
        std::memcpy(points, m_Positions.data(), sizeof(Vector3f) * size_t(count));
    else
    {
        const Transform* transform = GetTransformPtr();
        for (int i = 0; i < count; ++i)
            points[i] = transform ? transform->TransformPoint(m_Positions[size_t(i)]) : m_Positions[size_t(i)];
    }
    const float inf = std::numeric_limits<float>::infinity();
    float scratch[6] = {inf, inf, inf, -inf, -inf, -inf};
    DrawCameraFacingStrip(m_Parameters, points, count, scratch, GetPropertyBlockPtr(), channels);
}
