#include "Runtime/Camera/TrailRenderer.h"

#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"

#include <algorithm>
#include <cstring>
#include <limits>

VOREL_IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)
VOREL_IMPLEMENT_CLASS(TrailRenderer, &TrailRenderer::InitializeClass, nullptr, nullptr)

namespace TrailRendererDetail
{
void TrailTransformChanged(Object* receiver, int, MessageData&)
{
    static_cast<TrailRenderer*>(static_cast<Component*>(receiver))->OnTransformChanged();
}

bool SameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}
} // namespace TrailRendererDetail

using namespace TrailRendererDetail;

void TrailRenderer::InitializeClass()
{
    RegisterMessageHandler(ClassID::TrailRenderer, Messages::OnTransformChanged, &TrailTransformChanged,
                           kMessageParamInt);
}

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode)
    : Renderer(kRendererTrail, label, mode), m_Moved(false), m_HadTrail(false), m_BoundsMinimum(0.0f, 0.0f, 0.0f),
      m_BoundsMaximum(0.0f, 0.0f, 0.0f), m_Time(0.0f), m_MinVertexDistance(0.0f), m_Autodestruct(false)
{
    for (ColorRGBA32& color : m_Colors)
        color = ColorRGBA32{0, 0, 0, 0};
}

TrailRenderer::~TrailRenderer() {}

void TrailRenderer::Reset()
{
    Super::Reset();
    for (int i = 0; i < 4; ++i)
        m_Colors[i] = ColorRGBA32{255, 255, 255, 255};
    m_Colors[4] = ColorRGBA32{255, 255, 255, 0};
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    m_Moved = true;
    m_Points.clear();
    m_PointTimes.clear();
}

void TrailRenderer::OnTransformChanged()
{
    SetTransformDirty();
    SetDirty();
    m_Moved = true;
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    const float now = float(CameraService::CurrentTime());
    while (!m_PointTimes.empty() && now > m_Time + m_PointTimes.back())
    {
        m_PointTimes.pop_back();
        m_Points.pop_back();
    }
    if (m_Moved)
    {
        const Transform* transform = GetTransformPtr();
        const Vector3f position = transform ? transform->GetPosition() : Vector3f(0.0f, 0.0f, 0.0f);
        if (m_Points.empty() || SqrMagnitude(m_Points.front() - position) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(position);
            m_PointTimes.push_front(now);
        }
        const Vector3f& newest = m_Points.front();
        const float half = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
        const Vector3f low = newest - Vector3f(half, half, half), high = newest + Vector3f(half, half, half);
        m_BoundsMinimum = Vector3f(std::min(m_BoundsMinimum.x, std::min(low.x, high.x)),
                                   std::min(m_BoundsMinimum.y, std::min(low.y, high.y)),
                                   std::min(m_BoundsMinimum.z, std::min(low.z, high.z)));
        m_BoundsMaximum = Vector3f(std::max(m_BoundsMaximum.x, std::max(low.x, high.x)),
                                   std::max(m_BoundsMaximum.y, std::max(low.y, high.y)),
                                   std::max(m_BoundsMaximum.z, std::max(low.z, high.z)));
        SetDirty();
    }
    if (m_Points.size() >= 2)
        m_HadTrail = true;
    else if (m_Autodestruct && m_HadTrail && IsWorldPlaying())
    {
        GameObject* gameObject = GetGameObjectPtr();
        if (gameObject && GetDelayedCallManagerPtr())
            DestroyObjectDelayed(gameObject, -100.0f);
    }
    // The trail stays on the update list for the next frame.
    SetInUpdateList(true);
    m_Moved = false;
}

void TrailRenderer::Render(int, const ChannelAssigns& channels)
{
    const int count = int(m_Points.size());
    if (count < 2)
        return;
    LineStripPointCopy copy(count);
    Vector3f* points = copy.Get();
    int i = 0;
    for (const Vector3f& point : m_Points)
        points[i++] = point;
    // The trail always starts at the object.
    if (const Transform* transform = GetTransformPtr())
        points[0] = transform->GetPosition();

    const float inf = std::numeric_limits<float>::infinity();
    float bounds[6] = {inf, inf, inf, -inf, -inf, -inf};
    m_Parameters.colorTable = m_Colors;
    const float half = std::max(m_Parameters.startWidth, m_Parameters.endWidth) * 0.5f;
    // The strip is drawn before the bounds are compared: the draw's order does not matter to either.
    if (!DrawCameraFacingStrip(m_Parameters, points, count, bounds, GetPropertyBlockPtr(), channels))
        return;
    const Vector3f minimum(bounds[0] - half, bounds[1] - half, bounds[2] - half);
    const Vector3f maximum(bounds[3] + half, bounds[4] + half, bounds[5] + half);
    if (!SameBits(minimum.x, m_BoundsMinimum.x) || !SameBits(minimum.y, m_BoundsMinimum.y) ||
        !SameBits(minimum.z, m_BoundsMinimum.z) || !SameBits(maximum.x, m_BoundsMaximum.x) ||
        !SameBits(maximum.y, m_BoundsMaximum.y) || !SameBits(maximum.z, m_BoundsMaximum.z))
    {
        m_BoundsMinimum = minimum;
        m_BoundsMaximum = maximum;
        SetDirty();
    }
}

void TrailRenderer::UpdateTransformInfo()
{
    const Transform* transform = GetTransformPtr();
    if (!transform)
        return;
    m_TransformInfo.transformType = transform->CalculateLocalToWorldMatrix(m_TransformInfo.worldMatrix);
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.worldAABB = AABB((m_BoundsMinimum + m_BoundsMaximum) * 0.5f, (m_BoundsMaximum - m_BoundsMinimum) * 0.5f);
    Vector3f position;
    Quaternionf rotation;
    transform->GetPositionAndRotation(position, rotation);
    InverseTransformAABBByPositionRotation(m_TransformInfo.worldAABB, position, rotation, m_TransformInfo.localAABB);
}
