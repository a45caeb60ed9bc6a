#include "Runtime/Renderers/LODGroup.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Rendering/RendererScene.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace LODGroupDetail
{
LODGroupManager* g_LODGroupManager = nullptr;

const char kForceOutOfRange[] = "SetLODs: Attempting to force a LOD outside the number available LODs";

// The transform-changed mask bit of a scale change.
enum { kScaleChangedBit = 8 };

void HandleTransformChanged(Object* receiver, int, MessageData& data)
{
    static_cast<LODGroup*>(static_cast<Component*>(receiver))->OnTransformChanged(int(data.data));
}

SceneNode* NodeOf(Renderer& renderer)
{
    if (!renderer.IsInScene())
        return nullptr;
    return &GetRendererScene().GetRendererNodes()[renderer.GetSceneHandle()];
}

float MaxAbsComponent(const Vector3f& v)
{
    return std::max(std::fabs(v.x), std::max(std::fabs(v.y), std::fabs(v.z)));
}
} // namespace LODGroupDetail

using namespace LODGroupDetail;

LODGroupManager* GetLODGroupManager()
{
    return g_LODGroupManager;
}

// ---- manager ----

LODGroupManager::LODGroupManager() : m_Records(kMemRenderer), m_Groups(kMemRenderer), m_LODBias(1.0f), m_MaximumLOD(0)
{
    LODGroupData reserved;
    std::memset(&reserved, 0, sizeof(reserved));
    m_Records.push_back(reserved);
    m_Groups.push_back(nullptr);
}

int LODGroupManager::AddGroup(LODGroup& group)
{
    LODGroupData record;
    std::memset(&record, 0, sizeof(record));
    m_Records.push_back(record);
    m_Groups.push_back(&group);
    return int(m_Records.size()) - 1;
}

void LODGroupManager::UpdateGroup(LODGroup& group, const Vector3f& worldPoint, float worldSize)
{
    const int index = group.GetLODGroupIndex();
    if (index <= 0 || index >= int(m_Records.size()))
        return;
    LODGroupData& record = m_Records[index];
    const LODGroup::LODArray& lods = group.GetLODs();
    const int count = std::min(int(lods.size()), int(kMaximumLODLevels));
    record.worldReferencePoint = worldPoint;
    record.levelCount = count;
    float largest = 0.0f;
    for (int i = 0; i < kMaximumLODLevels; ++i)
    {
        record.distances[i] = i < count ? worldSize / lods[i].screenRelativeHeight : 0.0f;
        if (i < count)
            largest = std::max(largest, record.distances[i]);
    }
    record.cullDistanceSqr = count > 0 ? largest * largest : 0.0f;
    const float transition = group.GetScreenRelativeTransitionHeight();
    if (transition > 0.00001f && count > 0)
    {
        // In double: the two quotients are close, and their difference is the whole band.
        const double size = worldSize, h0 = lods[0].screenRelativeHeight;
        record.fadeDistance = float(size / (h0 - double(transition)) - size / h0);
    }
    else
        record.fadeDistance = 0.0f;
    m_Groups[index] = &group;
}

void LODGroupManager::UpdateReferencePoint(int index, const Vector3f& worldPoint)
{
    if (index > 0 && index < int(m_Records.size()))
        m_Records[index].worldReferencePoint = worldPoint;
}

void LODGroupManager::RemoveGroup(int index)
{
    if (index <= 0 || index >= int(m_Records.size()))
        return;
    const int last = int(m_Records.size()) - 1;
    if (index != last)
    {
        m_Records[index] = m_Records[last];
        m_Groups[index] = m_Groups[last];
        m_Groups[index]->SetLODGroupIndex(index);
        m_Groups[index]->WriteIndexIntoRenderers();
    }
    m_Records.pop_back();
    m_Groups.pop_back();
}

void LODGroupManager::SetForceLODMask(int index, uint32_t mask)
{
    if (index >= 0 && index < int(m_Records.size()))
        m_Records[index].forceLODMask = mask;
}

namespace LODGroupDetail
{
// Bit i set when e² is below the square of level distance i (unused distances are 0, so their
// bits stay clear).
inline uint32_t LevelsBeyond(const float* distances, float eSqr)
{
#if defined(__SSE2__)
    const __m128 e = _mm_set1_ps(eSqr);
    const __m128 low = _mm_loadu_ps(distances);
    const __m128 high = _mm_loadu_ps(distances + 4);
    const int lowBits = _mm_movemask_ps(_mm_cmplt_ps(e, _mm_mul_ps(low, low)));
    const int highBits = _mm_movemask_ps(_mm_cmplt_ps(e, _mm_mul_ps(high, high)));
    return uint32_t(lowBits | (highBits << 4));
#else
    uint32_t bits = 0;
    for (int i = 0; i < kMaximumLODLevels; ++i)
        bits |= uint32_t(eSqr < distances[i] * distances[i]) << i;
    return bits;
#endif
}

// factor² times the squared camera distance of the record's point.
inline float PerspectiveSqr(const LODGroupData& record, const Vector3f& camera, float factorSqr)
{
    const float dx = record.worldReferencePoint.x - camera.x;
    const float dy = record.worldReferencePoint.y - camera.y;
    const float dz = record.worldReferencePoint.z - camera.z;
    return factorSqr * (dx * dx + dy * dy + dz * dz);
}

// The selection of one record within range (or orthographic, where eSqr is the camera's constant
// term): the first candidate level still ahead of e, the next one too inside the fade band, a
// forced mask over all. Computed without branches: the band's double-precision distance is
// computed for every record and used only where a level is chosen and the band is not empty.
inline void SelectLevel(const LODGroupData& record, uint32_t candidates, float eSqr, double factorDouble,
                        const Vector3f& camera, bool perspective, uint32_t& outMask, float& outFade)
{
    // Levels past the count hold distance 0; the first level still ahead of e is chosen.
    const uint32_t ahead = LevelsBeyond(record.distances, eSqr) & candidates;
    const uint32_t chosenMask = ahead & (0u - ahead);
    // Level 7 stands in when none is chosen (its distance is read, the result unused).
    const int chosen = __builtin_ctz(chosenMask | 0x80u);
    double e = factorDouble;
    if (perspective)
    {
        const double dx = double(record.worldReferencePoint.x) - double(camera.x);
        const double dy = double(record.worldReferencePoint.y) - double(camera.y);
        const double dz = double(record.worldReferencePoint.z) - double(camera.z);
        e *= std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    const double fadeDistance = double(record.fadeDistance);
    const double remaining = double(record.distances[chosen]) - e;
    // This level and the next draw together.
    const bool inBand = (chosenMask != 0) & (record.fadeDistance != 0.0f) & (remaining < fadeDistance);
    const float bandFade = float(remaining / (fadeDistance != 0.0 ? fadeDistance : 1.0));
    uint32_t mask = inBand ? chosenMask | (chosenMask << 1) : chosenMask;
    float fade = inBand ? bandFade : float(chosenMask != 0);
    const bool forced = record.forceLODMask != 0;
    outMask = forced ? record.forceLODMask : mask;
    outFade = forced ? 1.0f : fade;
}
} // namespace LODGroupDetail

void LODGroupManager::ComputeLODMasks(const LODParameters& params, uint32_t* outMasks, float* outFades) const
{
    float factor = params.isOrthographic ? 2.0f * params.orthoSize
                                         : 2.0f * std::tan(params.fieldOfView * float(M_PI) / 360.0f);
    factor /= m_LODBias;
    const float factorSqr = factor * factor;
    // The fade is a small difference of large distances: computed in double for the groups
    // inside a band candidate.
    const double factorDouble =
        (params.isOrthographic ? 2.0 * double(params.orthoSize) : 2.0 * std::tan(double(params.fieldOfView) * M_PI / 360.0)) /
        double(m_LODBias);
    // Candidate levels start at the maximum LOD level: one below 0 counts as 0, one of eight or
    // more leaves none (a group has at most eight).
    const int first = std::max(m_MaximumLOD, 0);
    const uint32_t candidates = first >= kMaximumLODLevels ? 0u : (0xFFu << first) & 0xFFu;
    const bool orthographic = params.isOrthographic;
    const int count = int(m_Records.size());
    outMasks[0] = 0;
    outFades[0] = 0.0f;
    const Vector3f camera = params.worldPosition;
    const LODGroupData* const records = m_Records.data();
    if (orthographic)
    {
        for (int r = 1; r < count; ++r)
            SelectLevel(records[r], candidates, factorSqr, factorDouble, camera, false, outMasks[r], outFades[r]);
        return;
    }
    // Perspective, in blocks. Whether a record is within its largest distance, whether it has a
    // cross-fade band and whether e falls into it follow no pattern, so branches on them
    // mispredict about as often as they are taken. A first pass writes every record as beyond
    // (only a forced level) and lists, without a branch, the records within range; the second
    // selects the listed ones, also without branches.
    enum { kBlock = 512 };
    int inRange[kBlock];
    for (int blockStart = 1; blockStart < count; blockStart += kBlock)
    {
        const int blockEnd = std::min(count, blockStart + int(kBlock));
        int listed = 0;
        for (int r = blockStart; r < blockEnd; ++r)
        {
            const LODGroupData& record = records[r];
#if defined(__SSE2__)
            // One record per cache line: the line 16 records ahead is requested now.
            _mm_prefetch(reinterpret_cast<const char*>(&record + 16), _MM_HINT_T0);
#endif
            const uint32_t forced = record.forceLODMask;
            outMasks[r] = forced;
            outFades[r] = float(forced != 0);
            inRange[listed] = r;
            listed += int(!(PerspectiveSqr(record, camera, factorSqr) > record.cullDistanceSqr));
        }
        for (int k = 0; k < listed; ++k)
        {
            const int r = inRange[k];
            SelectLevel(records[r], candidates, PerspectiveSqr(records[r], camera, factorSqr), factorDouble, camera,
                        true, outMasks[r], outFades[r]);
        }
    }
}

// ---- component ----

LODGroup::LODGroup(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_LocalReferencePoint(0.0f, 0.0f, 0.0f), m_Size(1.0f),
      m_ScreenRelativeTransitionHeight(0.0f), m_Enabled(true), m_LODGroupIndex(-1), m_RegisteredRenderers(kMemRenderer)
{
}

LODGroup::~LODGroup()
{
    Unregister();
    m_RegisteredRenderers.ClearAndFree();
}

void LODGroup::Reset()
{
    Super::Reset();
    m_ScreenRelativeTransitionHeight = 0.0f;
    m_LocalReferencePoint = Vector3f(0.0f, 0.0f, 0.0f);
    m_Size = 1.0f;
    m_LODs.clear();
}

void LODGroup::ResetAfterCreate()
{
    Super::ResetAfterCreate();
    m_LODs.clear();
    m_LODs.push_back(LOD(0.6f));
    m_LODs.push_back(LOD(0.3f));
    m_LODs.push_back(LOD(0.1f));
}

void LODGroup::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_LODs.size() > size_t(kMaximumLODLevels))
        m_LODs.resize(kMaximumLODLevels);
}

void LODGroup::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    Unregister();
    if (IsActiveInHierarchy())
        Register();
}

void LODGroup::Deactivate(int operation)
{
    Super::Deactivate(operation);
    Unregister();
}

Vector3f LODGroup::GetWorldReferencePoint() const
{
    const Transform* transform = GetTransformPtr();
    return transform ? transform->TransformPoint(m_LocalReferencePoint) : m_LocalReferencePoint;
}

float LODGroup::GetWorldSpaceSize() const
{
    const Transform* transform = GetTransformPtr();
    return transform ? MaxAbsComponent(transform->GetWorldScaleLossy()) * m_Size : m_Size;
}

void LODGroup::Register()
{
    LODGroupManager* manager = GetLODGroupManager();
    if (m_Enabled && manager)
    {
        m_LODGroupIndex = manager->AddGroup(*this);
        manager->UpdateGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize());
        manager->SetForceLODMask(m_LODGroupIndex, 0);
    }
    else
        m_LODGroupIndex = 0;

    const int levels = std::min(int(m_LODs.size()), int(kMaximumLODLevels));
    for (int i = 0; i < levels; ++i)
    {
        for (const LODRenderer& entry : m_LODs[i].renderers)
        {
            Renderer* renderer = entry.renderer;
            if (!renderer)
                continue;
            LODGroup* owner = renderer->GetLODGroup();
            if (owner == nullptr)
            {
                renderer->SetLODGroup(this);
                if (SceneNode* node = NodeOf(*renderer))
                {
                    node->lodGroup = m_LODGroupIndex;
                    node->lodMask = 1u << i;
                }
                m_RegisteredRenderers.push_back(renderer);
            }
            else if (owner != this)
            {
                VOREL_WARNING_OBJECT(
                    FormatString("Renderer '%s' is registered with more than one LODGroup ('%s' and '%s').",
                                 renderer->GetName(), GetName(), owner->GetName()),
                    GetInstanceID());
            }
            else if (SceneNode* node = NodeOf(*renderer))
                node->lodMask |= 1u << i;
        }
    }
}

void LODGroup::Unregister()
{
    if (m_LODGroupIndex == -1)
        return;
    for (Renderer* renderer : m_RegisteredRenderers)
    {
        renderer->SetLODGroup(nullptr);
        if (SceneNode* node = NodeOf(*renderer))
        {
            node->lodGroup = 0;
            node->lodMask = 0;
        }
    }
    m_RegisteredRenderers.clear();
    if (m_LODGroupIndex > 0)
    {
        if (LODGroupManager* manager = GetLODGroupManager())
            manager->RemoveGroup(m_LODGroupIndex);
    }
    m_LODGroupIndex = -1;
}

void LODGroup::Reregister()
{
    if (m_LODGroupIndex == -1)
        return;
    Unregister();
    Register();
}

void LODGroup::WriteIndexIntoRenderers()
{
    for (Renderer* renderer : m_RegisteredRenderers)
        if (SceneNode* node = NodeOf(*renderer))
            node->lodGroup = m_LODGroupIndex;
}

void LODGroup::SetLocalReferencePoint(const Vector3f& point)
{
    m_LocalReferencePoint = point;
    Reregister();
}

void LODGroup::SetSize(float size)
{
    m_Size = size;
    Reregister();
}

void LODGroup::SetScreenRelativeTransitionHeight(float height)
{
    m_ScreenRelativeTransitionHeight = height;
    Reregister();
}

void LODGroup::SetLODS(const LODArray& lods)
{
    m_LODs = lods;
    Reregister();
}

void LODGroup::SetEnabled(bool enabled)
{
    if (m_Enabled == enabled)
        return;
    m_Enabled = enabled;
    Unregister();
    if (IsActiveInHierarchy())
        Register();
}

void LODGroup::ForceLOD(int level)
{
    if (level >= GetLODCount() || m_LODGroupIndex == -1)
    {
        VOREL_WARNING_OBJECT(kForceOutOfRange, GetInstanceID());
        return;
    }
    if (LODGroupManager* manager = GetLODGroupManager())
        manager->SetForceLODMask(m_LODGroupIndex, level < 0 || level >= 32 ? 0u : 1u << level);
}

void LODGroup::GetLODGroupIndexAndMask(const Renderer& renderer, int& outIndex, uint32_t& outMask) const
{
    outIndex = m_LODGroupIndex;
    outMask = 0;
    const int id = renderer.GetInstanceID();
    const int levels = std::min(int(m_LODs.size()), int(kMaximumLODLevels));
    for (int i = 0; i < levels; ++i)
        for (const LODRenderer& entry : m_LODs[i].renderers)
            if (entry.renderer.GetInstanceID() == id)
                outMask |= 1u << i;
}

void LODGroup::RemoveRenderer(Renderer& renderer)
{
    for (size_t i = 0; i < m_RegisteredRenderers.size(); ++i)
        if (m_RegisteredRenderers[i] == &renderer)
        {
            m_RegisteredRenderers[i] = m_RegisteredRenderers.back();
            m_RegisteredRenderers.pop_back();
            return;
        }
}

void LODGroup::OnTransformChanged(int mask)
{
    if (m_LODGroupIndex <= 0)
        return;
    LODGroupManager* manager = GetLODGroupManager();
    if (!manager)
        return;
    if (mask & kScaleChangedBit)
        manager->UpdateGroup(*this, GetWorldReferencePoint(), GetWorldSpaceSize());
    else
        manager->UpdateReferencePoint(m_LODGroupIndex, GetWorldReferencePoint());
}

void LODGroup::RecalculateBounds()
{
    MinMaxAABB bounds;
    bounds.Init();
    const Transform* transform = GetTransformPtr();
    Matrix4x4f worldToLocal;
    if (transform)
        worldToLocal = transform->GetWorldToLocalMatrix();
    else
        worldToLocal.SetIdentity();
    for (const LOD& lod : m_LODs)
    {
        for (const LODRenderer& entry : lod.renderers)
        {
            Renderer* renderer = entry.renderer;
            if (!renderer || !renderer->GetGameObjectPtr())
                continue;
            AABB local;
            if (!renderer->GetObjectLocalBounds(local))
                continue;
            const Matrix4x4f localToWorld = renderer->GetTransformForRendering().GetLocalToWorldMatrix();
            Matrix4x4f toGroup;
            MultiplyMatrix4x4(&worldToLocal, &localToWorld, &toGroup);
            AABB transformed;
            TransformAABBByMatrixSlow(local, toGroup, transformed);
            bounds.Encapsulate(transformed.GetMin());
            bounds.Encapsulate(transformed.GetMax());
        }
    }
    Vector3f point(0.0f, 0.0f, 0.0f);
    float size = 1.0f;
    if (bounds.IsValid())
    {
        point = bounds.GetCenter();
        const Vector3f extent = bounds.m_Max - bounds.m_Min;
        size = std::max(extent.x, std::max(extent.y, extent.z));
    }
    const float scale = transform ? MaxAbsComponent(transform->GetWorldScaleLossy()) : 1.0f;
    if (scale > 0.0001f)
        size /= scale;
    SetLocalReferencePoint(point);
    SetSize(size);
}

void LODGroup::InitializeClass()
{
    RegisterMessageHandler(ClassID::LODGroup, Messages::OnTransformChanged, &HandleTransformChanged, kMessageParamInt);
    if (!g_LODGroupManager)
        g_LODGroupManager = new LODGroupManager();
}

void LODGroup::CleanupClass()
{
    delete g_LODGroupManager;
    g_LODGroupManager = nullptr;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(LODGroup)
VOREL_IMPLEMENT_CLASS(LODGroup, &LODGroup::InitializeClass, nullptr, &LODGroup::CleanupClass)
