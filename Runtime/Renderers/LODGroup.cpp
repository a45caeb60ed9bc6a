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

LODGroupManager::LODGroupManager() : m_LODBias(1.0f), m_MaximumLOD(0)
{
    AppendRecord(nullptr);
}

template<class Function>
void LODGroupManager::ForEachColumn(Function function)
{
    function(m_PointX);
    function(m_PointY);
    function(m_PointZ);
    function(m_CullDistanceSqr);
    function(m_ForceLODMask);
    function(m_Distances);
    function(m_FadeDistance);
    function(m_LevelCount);
    function(m_Groups);
}

void LODGroupManager::AppendRecord(LODGroup* group)
{
    ForEachColumn([](auto& column) { column.push_back({}); });
    m_Groups.back() = group;
}

int LODGroupManager::AddGroup(LODGroup& group)
{
    AppendRecord(&group);
    return GetGroupCount() - 1;
}

LODGroupData LODGroupManager::GetRecord(int index) const
{
    LODGroupData record;
    record.worldReferencePoint = GetWorldReferencePoint(index);
    record.cullDistanceSqr = m_CullDistanceSqr[index];
    std::memcpy(record.distances, m_Distances[index].distances, sizeof(record.distances));
    record.levelCount = m_LevelCount[index];
    record.fadeDistance = m_FadeDistance[index];
    record.forceLODMask = m_ForceLODMask[index];
    return record;
}

void LODGroupManager::UpdateGroup(LODGroup& group, const Vector3f& worldPoint, float worldSize)
{
    const int index = group.GetLODGroupIndex();
    if (index <= 0 || index >= GetGroupCount())
        return;
    UpdateReferencePoint(index, worldPoint);
    const LODGroup::LODArray& lods = group.GetLODs();
    const int count = std::min(int(lods.size()), int(kMaximumLODLevels));
    m_LevelCount[index] = count;
    float* distances = m_Distances[index].distances;
    float largest = 0.0f;
    for (int i = 0; i < kMaximumLODLevels; ++i)
    {
        distances[i] = i < count ? worldSize / lods[i].screenRelativeHeight : 0.0f;
        if (i < count)
            largest = std::max(largest, distances[i]);
    }
    m_CullDistanceSqr[index] = count > 0 ? largest * largest : 0.0f;
    const float transition = group.GetScreenRelativeTransitionHeight();
    if (transition > 0.00001f && count > 0)
    {
        // In double: the two quotients are close, and their difference is the whole band.
        const double size = worldSize, h0 = lods[0].screenRelativeHeight;
        m_FadeDistance[index] = float(size / (h0 - double(transition)) - size / h0);
    }
    else
        m_FadeDistance[index] = 0.0f;
    m_Groups[index] = &group;
}

void LODGroupManager::UpdateReferencePoint(int index, const Vector3f& worldPoint)
{
    if (index <= 0 || index >= GetGroupCount())
        return;
    m_PointX[index] = worldPoint.x;
    m_PointY[index] = worldPoint.y;
    m_PointZ[index] = worldPoint.z;
}

void LODGroupManager::RemoveGroup(int index)
{
    if (index <= 0 || index >= GetGroupCount())
        return;
    const int last = GetGroupCount() - 1;
    ForEachColumn([index, last](auto& column) {
        column[index] = column[last];
        column.pop_back();
    });
    if (index != last)
    {
        m_Groups[index]->SetLODGroupIndex(index);
        m_Groups[index]->WriteIndexIntoRenderers();
    }
}

void LODGroupManager::SetForceLODMask(int index, uint32_t mask)
{
    if (index >= 0 && index < GetGroupCount())
        m_ForceLODMask[index] = mask;
}

namespace LODGroupDetail
{
// What one selection reads: the manager's columns and the camera's terms.
struct SelectionInput
{
    const float* x;
    const float* y;
    const float* z;
    const float* cullDistanceSqr;
    const uint32_t* forcedMask;
    const LODLevelDistances* levels;
    const float* fadeDistance;
    Vector3f camera;
    float factorSqr; // compared with squared distances
    double factor;   // for the cross-fade band, a small difference of large distances
    uint32_t candidates;
    bool orthographic;

    // The same from record `begin` on, so that the passes over a block index it from 0.
    SelectionInput From(int begin) const
    {
        SelectionInput block = *this;
        block.x += begin;
        block.y += begin;
        block.z += begin;
        block.cullDistanceSqr += begin;
        block.forcedMask += begin;
        block.levels += begin;
        block.fadeDistance += begin;
        return block;
    }
};

// Bit i set when e² is below the square of level distance i (unused distances are 0, so their
// bits stay clear).
inline uint32_t LevelsBeyond(const float* distances, float eSqr)
{
#if defined(__SSE2__)
    const __m128 e = _mm_set1_ps(eSqr);
    const __m128 low = _mm_load_ps(distances);
    const __m128 high = _mm_load_ps(distances + 4);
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

// factor² times the squared camera distance of record r, in the order of the four-wide form.
inline float PerspectiveSqr(const SelectionInput& in, int r)
{
    const float dx = in.x[r] - in.camera.x;
    const float dy = in.y[r] - in.camera.y;
    const float dz = in.z[r] - in.camera.z;
    return in.factorSqr * (dx * dx + dy * dy + dz * dz);
}

// a where the condition holds, b elsewhere; on the bits, so that no branch is taken on a
// condition that follows no pattern.
inline float SelectWithoutBranch(bool condition, float a, float b)
{
    uint32_t bitsA, bitsB;
    std::memcpy(&bitsA, &a, sizeof(a));
    std::memcpy(&bitsB, &b, sizeof(b));
    const uint32_t take = 0u - uint32_t(condition);
    const uint32_t bits = (bitsA & take) | (bitsB & ~take);
    float result;
    std::memcpy(&result, &bits, sizeof(result));
    return result;
}

#if defined(__SSE2__)
// For each four-bit lane mask, the set lanes packed to the front, and their count.
struct LanePacks
{
    alignas(16) int32_t lanes[16][4];
    int32_t counts[16];
};

constexpr LanePacks MakeLanePacks()
{
    LanePacks packs{};
    for (int mask = 0; mask < 16; ++mask)
        for (int lane = 0; lane < 4; ++lane)
            if ((mask >> lane) & 1)
                packs.lanes[mask][packs.counts[mask]++] = lane;
    return packs;
}

constexpr LanePacks kLanePacks = MakeLanePacks();
#endif

// Blocks of records go through three passes, each without a branch on the data: whether a record
// lies within its largest distance, whether it has a cross-fade band and whether e falls into it
// follow no pattern, so such branches mispredict about as often as they are taken.
enum { kBlock = 512 };

// The passes over one block of `size` records, all indexed from the block's first record.
//
// Pass 1, perspective: writes every record as beyond its largest distance (only a forced level
// shows), keeps e² and lists the records within range. Answers the list's length.
int ListRecordsInRange(SelectionInput in, int size, float* eSqrs, int* listed, uint32_t* outMasks, float* outFades)
{
    int count = 0;
    int r = 0;
#if defined(__SSE2__)
    // Four records at a time; blocks start at multiples of four, so the column loads are aligned.
    const __m128 cameraX = _mm_set1_ps(in.camera.x), cameraY = _mm_set1_ps(in.camera.y), cameraZ = _mm_set1_ps(in.camera.z);
    const __m128 factorSqr = _mm_set1_ps(in.factorSqr);
    const __m128 ones = _mm_set1_ps(1.0f);
    const __m128i zero = _mm_setzero_si128();
    for (; r + 4 <= size; r += 4)
    {
        const __m128 dx = _mm_sub_ps(_mm_load_ps(in.x + r), cameraX);
        const __m128 dy = _mm_sub_ps(_mm_load_ps(in.y + r), cameraY);
        const __m128 dz = _mm_sub_ps(_mm_load_ps(in.z + r), cameraZ);
        const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
        const __m128 eSqr = _mm_mul_ps(factorSqr, sum);
        _mm_store_ps(eSqrs + r, eSqr);
        const __m128i forced = _mm_load_si128(reinterpret_cast<const __m128i*>(in.forcedMask + r));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outMasks + r), forced);
        const __m128 unforced = _mm_castsi128_ps(_mm_cmpeq_epi32(forced, zero));
        _mm_storeu_ps(outFades + r, _mm_andnot_ps(unforced, ones));
        // The in-range lanes' record indices, packed to the front of four slots.
        const int within = _mm_movemask_ps(_mm_cmpngt_ps(eSqr, _mm_load_ps(in.cullDistanceSqr + r)));
        const __m128i lanes = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanePacks.lanes[within]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(listed + count), _mm_add_epi32(_mm_set1_epi32(r), lanes));
        count += kLanePacks.counts[within];
    }
#endif
    for (; r < size; ++r)
    {
        const float eSqr = PerspectiveSqr(in, r);
        eSqrs[r] = eSqr;
        outMasks[r] = in.forcedMask[r];
        outFades[r] = float(in.forcedMask[r] != 0);
        listed[count] = r;
        count += int(!(eSqr > in.cullDistanceSqr[r]));
    }
    return count;
}

// Pass 2: the first candidate level still ahead of e for each listed record (e² from pass 1, or the
// orthographic camera's constant), a forced mask over all; fade 1 where a level shows. Lists the
// records whose chosen level has a cross-fade band, and answers that list's length.
int ChooseLevels(SelectionInput in, const int* listed, int count, const float* eSqrs, int* banded, uint32_t* outMasks,
                 float* outFades)
{
    int bandedCount = 0;
    for (int k = 0; k < count; ++k)
    {
        const int r = listed[k];
        const uint32_t ahead = LevelsBeyond(in.levels[r].distances, eSqrs[r]) & in.candidates;
        const uint32_t chosen = ahead & (0u - ahead);
        const uint32_t forced = in.forcedMask[r];
        const uint32_t shown = forced != 0 ? forced : chosen;
        outMasks[r] = shown;
        outFades[r] = SelectWithoutBranch(shown != 0, 1.0f, 0.0f);
        banded[bandedCount] = r;
        bandedCount += int(chosen != 0) & int(forced == 0) & int(in.fadeDistance[r] != 0.0f);
    }
    return bandedCount;
}

// The chosen level alone with fade 1, or, in its band, with the next one at the band's fade.
inline void WriteBlend(bool inBand, float bandFade, uint32_t& mask, float& fade)
{
    mask |= (mask << 1) & (0u - uint32_t(inBand));
    fade = SelectWithoutBranch(inBand, bandFade, 1.0f);
}

// Pass 3: where e falls into the band below the chosen level's distance, the next level draws too,
// and the fade is the remaining distance over the band's width.
void BlendBands(SelectionInput in, const int* banded, int count, uint32_t* outMasks, float* outFades)
{
    const double cameraX = in.camera.x, cameraY = in.camera.y, cameraZ = in.camera.z;
    int k = 0;
#if defined(__SSE2__)
    // Two records at a time, one per lane, so that the square roots and divisions go in pairs;
    // each lane rounds as the single-record form below does.
    const __m128d cameraXs = _mm_set1_pd(cameraX), cameraYs = _mm_set1_pd(cameraY), cameraZs = _mm_set1_pd(cameraZ);
    for (; k + 2 <= count; k += 2)
    {
        const int r0 = banded[k], r1 = banded[k + 1];
        __m128d e = _mm_set1_pd(in.factor);
        if (!in.orthographic)
        {
            const __m128d dx = _mm_sub_pd(_mm_setr_pd(in.x[r0], in.x[r1]), cameraXs);
            const __m128d dy = _mm_sub_pd(_mm_setr_pd(in.y[r0], in.y[r1]), cameraYs);
            const __m128d dz = _mm_sub_pd(_mm_setr_pd(in.z[r0], in.z[r1]), cameraZs);
            const __m128d sum = _mm_add_pd(_mm_add_pd(_mm_mul_pd(dx, dx), _mm_mul_pd(dy, dy)), _mm_mul_pd(dz, dz));
            e = _mm_mul_pd(e, _mm_sqrt_pd(sum));
        }
        const __m128d level = _mm_setr_pd(in.levels[r0].distances[__builtin_ctz(outMasks[r0])],
                                          in.levels[r1].distances[__builtin_ctz(outMasks[r1])]);
        const __m128d band = _mm_setr_pd(in.fadeDistance[r0], in.fadeDistance[r1]);
        const __m128d remaining = _mm_sub_pd(level, e);
        const int inBand = _mm_movemask_pd(_mm_cmplt_pd(remaining, band));
        alignas(16) float bandFades[4];
        _mm_store_ps(bandFades, _mm_cvtpd_ps(_mm_div_pd(remaining, band)));
        WriteBlend(inBand & 1, bandFades[0], outMasks[r0], outFades[r0]);
        WriteBlend(inBand >> 1, bandFades[1], outMasks[r1], outFades[r1]);
    }
#endif
    for (; k < count; ++k)
    {
        const int r = banded[k];
        double e = in.factor;
        if (!in.orthographic)
        {
            const double dx = double(in.x[r]) - cameraX;
            const double dy = double(in.y[r]) - cameraY;
            const double dz = double(in.z[r]) - cameraZ;
            e *= std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        const double band = double(in.fadeDistance[r]);
        const double remaining = double(in.levels[r].distances[__builtin_ctz(outMasks[r])]) - e;
        WriteBlend(remaining < band, float(remaining / band), outMasks[r], outFades[r]);
    }
}
} // namespace LODGroupDetail

void LODGroupManager::ComputeLODMasks(const LODParameters& params, uint32_t* outMasks, float* outFades) const
{
    SelectionInput in;
    in.x = m_PointX.data();
    in.y = m_PointY.data();
    in.z = m_PointZ.data();
    in.cullDistanceSqr = m_CullDistanceSqr.data();
    in.forcedMask = m_ForceLODMask.data();
    in.levels = m_Distances.data();
    in.fadeDistance = m_FadeDistance.data();
    in.camera = params.worldPosition;
    in.orthographic = params.isOrthographic;
    const float factor = (params.isOrthographic ? 2.0f * params.orthoSize
                                                : 2.0f * std::tan(params.fieldOfView * float(M_PI) / 360.0f)) /
                         m_LODBias;
    in.factorSqr = factor * factor;
    in.factor =
        (params.isOrthographic ? 2.0 * double(params.orthoSize) : 2.0 * std::tan(double(params.fieldOfView) * M_PI / 360.0)) /
        double(m_LODBias);
    // Candidate levels start at the maximum LOD level: one below 0 counts as 0, one of eight or
    // more leaves none (a group has at most eight).
    const int first = std::max(m_MaximumLOD, 0);
    in.candidates = first >= kMaximumLODLevels ? 0u : (0xFFu << first) & 0xFFu;

    // Pass 1 packs up to three lanes past the last listed record.
    int listed[kBlock + 3];
    int banded[kBlock];
    alignas(16) float eSqrs[kBlock];
    const int count = GetGroupCount();
    for (int begin = 0; begin < count; begin += kBlock)
    {
        const SelectionInput block = in.From(begin);
        const int size = std::min(count - begin, int(kBlock));
        uint32_t* const blockMasks = outMasks + begin;
        float* const blockFades = outFades + begin;
        int listedCount = size;
        if (in.orthographic)
        {
            // No cull distance: every record selects by the camera's size.
            for (int r = 0; r < size; ++r)
            {
                listed[r] = r;
                eSqrs[r] = in.factorSqr;
            }
        }
        else
            listedCount = ListRecordsInRange(block, size, eSqrs, listed, blockMasks, blockFades);
        const int bandedCount = ChooseLevels(block, listed, listedCount, eSqrs, banded, blockMasks, blockFades);
        BlendBands(block, banded, bandedCount, blockMasks, blockFades);
    }
    // The reserved record shows nothing, whatever a disabled group forced into it.
    outMasks[0] = 0;
    outFades[0] = 0.0f;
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
