#include "Runtime/Physics/Cloth.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/BehaviourManager.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/MeshCooking.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace
{
const char* const kGreaterThanZero = "value must be greater than 0";
const char* const kAtMostOne = "value must be smaller than or equal to 1";
const char* const kAtLeastZero = "value must be greater than or equal to 0";

struct RandomState
{
    uint32_t x, y, z, w;
};
const RandomState kRandomStart = {1, 0x6C078966u, 0x714ACB3Fu, 0xDBFFE6DCu};
RandomState g_Random = kRandomStart;

bool SameVector(const Vector3f& a, const Vector3f& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The mesh's channel as a strided array of T, or an empty iterator when the mesh lacks it.
template<class T>
StrideIterator<T> MeshChannel(const Mesh& mesh, int channel)
{
    if (!(mesh.GetAvailableChannels() & (1u << channel)))
        return StrideIterator<T>{nullptr, 0};
    return mesh.GetVertexData().MakeChannelIterator<T>(channel);
}
} // namespace

namespace ClothRandom
{
void Reset() { g_Random = kRandomStart; }

uint32_t NextWord()
{
    RandomState& r = g_Random;
    const uint32_t t = r.x ^ (r.x << 11);
    r.x = r.y;
    r.y = r.z;
    r.z = r.w;
    r.w = r.w ^ (r.w >> 19) ^ t ^ (t >> 8);
    return r.w;
}

float NextFloat() { return float(NextWord() & 0x7FFFFFu) * (1.0f / 8388608.0f); }
} // namespace ClothRandom

Cloth::Cloth(MemoryLabel label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_Positions(kMemPhysics), m_RenderPositions(kMemPhysics), m_Normals(kMemPhysics),
      m_RenderNormals(kMemPhysics), m_Indices(kMemPhysics), m_RenderIndices(kMemPhysics), m_RenderPositionsView(&m_Positions),
      m_RenderNormalsView(&m_Normals), m_RenderIndicesView(&m_Indices), m_Tangents(kMemPhysics), m_UV0(kMemPhysics),
      m_UV1(kMemPhysics), m_Colors(kMemPhysics), m_ParentIndices(kMemPhysics), m_Remap(kMemPhysics), m_ManagerNode(this)
{
    Reset();
}

Cloth::~Cloth()
{
    CleanupKitCloth();
    m_ManagerNode.Unlink();
}

void Cloth::InitializeClass() { CallbackSlots::Add(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ClothRandom::Reset); }
void Cloth::CleanupClass() { CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksAfterLevelLoaded), &ClothRandom::Reset); }

void Cloth::Reset()
{
    Super::Reset();
    m_BendingStiffness = 0;
    m_StretchingStiffness = 1;
    m_Damping = 0;
    m_Thickness = 0.2f;
    m_UseGravity = true;
    m_SelfCollision = false;
    m_ExternalAcceleration = Vector3f(0, 0, 0);
    m_RandomAcceleration = Vector3f(0, 0, 0);
}

// ---- Settings ------------------------------------------------------------------------------

void Cloth::SetKitFlag(NxU32 flag, bool on)
{
    if (!m_Cloth)
        return;
    const NxU32 flags = m_Cloth->getFlags();
    m_Cloth->setFlags(on ? (flags | flag) : (flags & ~flag));
}

namespace ClothChecks
{
float AtLeastZero(float v, int instanceID)
{
    if (!(v >= 0) || std::isinf(v))
    {
        VOREL_ERROR_OBJECT(kAtLeastZero, instanceID);
        return 0;
    }
    return v;
}

float Unit(float v, int instanceID)
{
    if (!(v >= 0))
    {
        VOREL_ERROR_OBJECT(kAtLeastZero, instanceID);
        return 0;
    }
    if (v > 1)
    {
        VOREL_ERROR_OBJECT(kAtMostOne, instanceID);
        return 1;
    }
    return v;
}

float Positive(float v, int instanceID)
{
    if (!(v > 0) || std::isinf(v))
    {
        VOREL_ERROR_OBJECT(kGreaterThanZero, instanceID);
        return std::isinf(v) && v > 0 ? 1.0f : Cloth::kSmallestPositive;
    }
    return v;
}
} // namespace ClothChecks

using ClothChecks::Positive;
using ClothChecks::Unit;

void Cloth::SetBendingStiffness(float value)
{
    value = Unit(value, GetInstanceID());
    if (value != m_BendingStiffness)
    {
        m_BendingStiffness = value;
        RequestWake();
    }
    if (!m_Cloth)
        return;
    if (value > 0)
        m_Cloth->setBendingStiffness(value);
    SetKitFlag(kFlagBending, value > 0);
}

void Cloth::SetStretchingStiffness(float value)
{
    value = Positive(value, GetInstanceID());
    if (value > 1)
        value = Unit(value, GetInstanceID());
    if (value != m_StretchingStiffness)
    {
        m_StretchingStiffness = value;
        RequestWake();
    }
    if (m_Cloth)
        m_Cloth->setStretchingStiffness(value);
}

void Cloth::SetDamping(float value)
{
    value = Unit(value, GetInstanceID());
    if (value != m_Damping)
    {
        m_Damping = value;
        RequestWake();
    }
    if (!m_Cloth)
        return;
    if (value > 0)
        m_Cloth->setDampingCoefficient(value);
    SetKitFlag(kFlagDamping, value > 0);
}

void Cloth::SetThickness(float value)
{
    value = Positive(value, GetInstanceID());
    if (value != m_Thickness)
    {
        m_Thickness = value;
        RequestWake();
    }
    if (m_Cloth)
    {
        m_Cloth->setThickness(value);
        m_Cloth->setSelfCollisionThickness(value);
    }
}

void Cloth::SetUseGravity(bool value)
{
    if (value != m_UseGravity)
    {
        m_UseGravity = value;
        RequestWake();
    }
    SetKitFlag(kFlagGravity, value);
}

void Cloth::SetSelfCollision(bool value)
{
    if (value != m_SelfCollision)
    {
        m_SelfCollision = value;
        RequestWake();
    }
    SetKitFlag(kFlagSelfCollision, value);
}

static bool FiniteVector(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    if (!FiniteVector(value))
        return VOREL_ERROR_OBJECT("Invalid parameter because it was infinity or nan.", GetInstanceID());
    if (!SameVector(value, m_ExternalAcceleration))
    {
        m_ExternalAcceleration = value;
        RequestWake();
    }
}

void Cloth::SetRandomAcceleration(const Vector3f& value)
{
    if (!FiniteVector(value))
        return VOREL_ERROR_OBJECT("Invalid parameter because it was infinity or nan.", GetInstanceID());
    if (!SameVector(value, m_RandomAcceleration))
    {
        m_RandomAcceleration = value;
        RequestWake();
    }
}

// ---- Mesh data -----------------------------------------------------------------------------

// Grows or shrinks an array to n, zero-filling what it gains: the room kept for tearing is read
// by the script arrays before the kit writes into it.
template<class T>
static void ResizeZeroed(DynamicArray<T>& array, size_t n)
{
    const size_t old = array.size();
    array.resize_uninitialized(n);
    if (n > old)
        std::memset(static_cast<void*>(array.data() + old), 0, (n - old) * sizeof(T));
}

template<class T>
static void FreeArray(DynamicArray<T>& array)
{
    DynamicArray<T> empty(array.label());
    std::swap(array, empty);
}

bool Cloth::BuildClothMeshData(bool toWorld, bool keepAllVertices, int f)
{
    Mesh* mesh = m_Mesh;
    if (!mesh)
        return false;
    // 1. The welded collision data.
    if (!ExtractCollisionData(*mesh, m_Positions, m_Indices, m_Remap))
        return false;
    m_V = uint32_t(m_Positions.size());
    m_I = uint32_t(m_Indices.size());
    const uint32_t meshVertices = mesh->GetVertexCount();
    if (m_Remap.size() != meshVertices)
        return false;

    std::vector<Vector2f> uv[2];
    std::vector<ColorRGBA32> colours;
    const uint32_t channels = mesh->GetAvailableChannels();
    const bool hasUV[2] = {(channels & (1u << kVertexChannelTexCoord0)) != 0, (channels & (1u << kVertexChannelTexCoord1)) != 0};
    const bool hasColours = (channels & (1u << kVertexChannelColor)) != 0;
    for (int set = 0; set < 2; ++set)
        if (hasUV[set])
        {
            uv[set].resize(meshVertices);
            mesh->GetUv(set, uv[set].data());
        }
    if (hasColours)
    {
        colours.resize(meshVertices);
        mesh->GetColors32(colours.data());
    }

    // 2. The remap table stays only when a welded vertex carries attributes its kept one lacks.
    bool needTable = keepAllVertices;
    if (!keepAllVertices && m_V < m_Remap.size())
        for (size_t i = m_V; i < m_Remap.size() && !needTable; ++i)
        {
            const size_t k = m_Remap[i];
            for (int set = 0; set < 2 && !needTable; ++set)
                if (hasUV[set] && (uv[set][i].x != uv[set][k].x || uv[set][i].y != uv[set][k].y))
                    needTable = true;
            if (hasColours && std::memcmp(&colours[i], &colours[k], 4) != 0)
                needTable = true;
        }
    if (!needTable)
        FreeArray(m_Remap);

    // 3. Capacities; the room beyond the current counts is zeroed.
    const uint32_t n = std::max(std::max(m_V, m_Vk), m_V * uint32_t(f));
    const uint32_t m = std::max(m_I, m_I * uint32_t(f));
    ResizeZeroed(m_Positions, n);
    ResizeZeroed(m_Normals, n);
    ResizeZeroed(m_Indices, m);
    if (f >= 2)
        ResizeZeroed(m_ParentIndices, n);
    else
        FreeArray(m_ParentIndices);

    // 4. Render arrays over the mesh's own vertices when the table is kept for drawing.
    const bool renderArrays = !m_Remap.empty() && !keepAllVertices;
    uint32_t renderCapacity = n;
    if (renderArrays)
    {
        std::vector<uint32_t> triangles;
        mesh->GetAllTriangles(triangles);
        m_Ir = uint32_t(triangles.size());
        m_RenderParallel = m_Ir == m_I;
        ResizeZeroed(m_RenderIndices, m_Ir + (f - 1) * m_I);
        for (size_t i = 0; i < triangles.size(); ++i)
            m_RenderIndices[i] = uint16_t(triangles[i]);
        m_Vr = meshVertices;
        renderCapacity = m_Vr + (f - 1) * m_V;
        ResizeZeroed(m_RenderPositions, renderCapacity);
        ResizeZeroed(m_RenderNormals, renderCapacity);
        m_RenderPositionsView = &m_RenderPositions;
        m_RenderNormalsView = &m_RenderNormals;
        m_RenderIndicesView = &m_RenderIndices;
    }
    else
    {
        FreeArray(m_RenderPositions);
        FreeArray(m_RenderNormals);
        FreeArray(m_RenderIndices);
        m_RenderPositionsView = &m_Positions;
        m_RenderNormalsView = &m_Normals;
        m_RenderIndicesView = &m_Indices;
        m_Vr = m_V;
        m_Ir = m_I;
    }

    // 5. Normals: the last mesh vertex of a welded group wins.
    StrideIterator<Vector3f> normals = MeshChannel<Vector3f>(*mesh, kVertexChannelNormal);
    if (!normals)
    {
        VOREL_LOG_ENTRY("Cloth simulation requires normals!", kLogModeScriptWarning, GetInstanceID());
        for (uint32_t i = 0; i < n; ++i)
            m_Normals[i] = Vector3f(0, 0, 0);
    }
    else if (!m_Remap.empty())
        for (size_t i = 0; i < m_Remap.size(); ++i)
            m_Normals[m_Remap[i]] = normals[i];
    else
        for (uint32_t i = 0; i < m_V; ++i)
            m_Normals[i] = normals[i];

    // 6. Per-vertex channels of the render vertices.
    StrideIterator<Vector4f> tangents = MeshChannel<Vector4f>(*mesh, kVertexChannelTangent);
    if (!keepAllVertices)
    {
        const uint32_t count = std::min(m_Vr, meshVertices);
        DynamicArray<Vector2f>* uvArrays[2] = {&m_UV0, &m_UV1};
        for (int set = 0; set < 2; ++set)
            if (hasUV[set])
            {
                ResizeZeroed(*uvArrays[set], renderCapacity);
                std::memcpy(uvArrays[set]->data(), uv[set].data(), count * sizeof(Vector2f));
            }
            else
                FreeArray(*uvArrays[set]);
        if (hasColours)
        {
            ResizeZeroed(m_Colors, renderCapacity);
            std::memcpy(m_Colors.data(), colours.data(), count * 4);
        }
        else
            FreeArray(m_Colors);
        if (tangents)
        {
            ResizeZeroed(m_Tangents, renderCapacity);
            for (uint32_t i = 0; i < count; ++i)
                m_Tangents[i] = tangents[i];
        }
        else
            FreeArray(m_Tangents);
    }

    // 7. Into world space.
    if (toWorld)
        if (Transform* transform = GetTransformPtr())
        {
            const Matrix4x4f matrix = transform->GetLocalToWorldMatrix();
            const Quaternionf rotation = transform->GetRotation();
            for (uint32_t i = 0; i < m_V; ++i)
                m_Positions[i] = matrix.MultiplyPoint3(m_Positions[i]);
            if (normals)
                for (uint32_t i = 0; i < m_V; ++i)
                    m_Normals[i] = RotateVectorByQuat(rotation, m_Normals[i]);
            if (tangents && !m_Tangents.empty())
                for (uint32_t i = 0; i < m_V && i < m_Tangents.size(); ++i)
                {
                    Vector4f& t = m_Tangents[i];
                    Vector3f v = RotateVectorByQuat(rotation, Vector3f(t.x, t.y, t.z));
                    const float length = Magnitude(v);
                    v = length > 0.00001f ? v / length : Vector3f(0, 0, 0);
                    t = Vector4f(v.x, v.y, v.z, t.w);
                }
        }
    m_Vk = m_V;
    return true;
}

NxClothMesh* Cloth::CookClothMesh(bool tearable)
{
    NxClothMeshDesc desc;
    desc.numVertices = m_V;
    desc.numTriangles = m_I / 3;
    desc.pointStrideBytes = sizeof(Vector3f);
    desc.triangleStrideBytes = 3 * sizeof(uint16_t);
    desc.points = m_Positions.data();
    desc.triangles = m_Indices.data();
    desc.flags = tearable ? (NX_CLOTH_MESH_16_BIT_INDICES | NX_CLOTH_MESH_TEARABLE) : NX_CLOTH_MESH_16_BIT_INDICES;
    MemoryStream* stream = new MemoryStream(size_t(0));
    if (!NxCookClothMesh(desc, *stream))
    {
        VOREL_ERROR_OBJECT("Failed cooking cloth", GetInstanceID());
        delete stream;
        return nullptr;
    }
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    NxClothMesh* mesh = sdk ? sdk->createClothMesh(*stream) : nullptr;
    delete stream;
    return mesh;
}

void Cloth::FillMeshData(NxMeshData& data)
{
    data = NxMeshData();
    data.verticesPosBegin = m_Positions.data();
    data.verticesNormalBegin = m_Normals.empty() ? nullptr : m_Normals.data();
    data.verticesPosByteStride = data.verticesNormalByteStride = sizeof(Vector3f);
    data.maxVertices = NxU32(m_Positions.size());
    data.numVerticesPtr = &m_Vk;
    data.indicesBegin = m_Indices.data();
    data.indicesByteStride = sizeof(uint16_t);
    data.maxIndices = NxU32(m_Indices.size());
    data.numIndicesPtr = &m_Ik;
    data.flags = NX_MDF_16_BIT_INDICES;
    if (!m_ParentIndices.empty())
    {
        data.parentIndicesBegin = m_ParentIndices.data();
        data.parentIndicesByteStride = sizeof(uint16_t);
        data.maxParentIndices = NxU32(m_ParentIndices.size());
        data.numParentIndicesPtr = &m_ParentCount;
    }
}

void Cloth::FillStartValues(NxClothDesc& d)
{
    d = NxClothDesc();
    d.thickness = 0.01f;
    d.selfCollisionThickness = 0.2f;
    d.density = 1;
    d.bendingStiffness = d.stretchingStiffness = 1;
    d.hardStretchLimitationFactor = 1;
    d.dampingCoefficient = 0.5f;
    d.friction = 0.5f;
    d.pressure = 1;
    d.tearFactor = 1.5f;
    d.collisionResponseCoefficient = 0.2f;
    d.attachmentResponseCoefficient = 0.2f;
    d.attachmentTearFactor = 1.5f;
    d.solverIterations = 5;
    d.hierarchicalSolverIterations = 2;
    d.wakeUpCounter = kWakeCounter;
    d.sleepLinearVelocity = -1;
    const float big = std::numeric_limits<float>::max();
    d.validBounds.min = NxVec3(big, big, big);
    d.validBounds.max = NxVec3(-big, -big, -big);
    d.relativeGridSpacing = 0.25f;
    d.flags = kFlagGravity;
}

void Cloth::SetupClothDesc(NxClothDesc& d, bool tearable)
{
    FillMeshData(d.meshData);
    d.collisionGroup = NxCollisionGroup(IsAttached() ? (GetGameObject().GetLayer() & 0xFFFF) : 0);
    d.clothMesh = CookClothMesh(tearable);
    d.bendingStiffness = m_BendingStiffness;
    d.stretchingStiffness = m_StretchingStiffness;
    d.dampingCoefficient = m_Damping;
    d.thickness = d.selfCollisionThickness = m_Thickness;
    d.userData = this;
    auto flag = [&](NxU32 bit, bool on) { d.flags = on ? (d.flags | bit) : (d.flags & ~bit); };
    flag(kFlagBending, m_BendingStiffness > 0);
    flag(kFlagDamping, m_Damping > 0);
    flag(kFlagGravity, m_UseGravity);
    flag(kFlagSelfCollision, m_SelfCollision);
}

// ---- Simulation ----------------------------------------------------------------------------

void Cloth::FixedUpdate()
{
    if (m_Cloth)
    {
        float u[3];
        for (float& v : u)
            v = ClothRandom::NextFloat();
        Vector3f a;
        for (int k = 0; k < 3; ++k)
            a[k] = m_ExternalAcceleration[k] + m_RandomAcceleration[k] * (1 - u[k]) - m_RandomAcceleration[k] * u[k];
        m_Cloth->setExternalAcceleration(KitMath::ToNx(a));
        if (m_WakeRequest && !m_Paused)
            m_Cloth->wakeUp(kWakeCounter);
    }
    m_WakeRequest = 0;
}

void Cloth::AdjustPauseCount(bool increase)
{
    m_PauseCount += increase ? 1 : -1;
    if (!m_Cloth)
        return;
    if (m_PauseCount != 0)
        PauseSimulation();
    else
        ResumeSimulation();
}

void Cloth::PauseSimulation()
{
    if (m_Cloth && !m_Cloth->isSleeping())
    {
        m_Paused = 1;
        m_Cloth->putToSleep();
    }
}

void Cloth::ResumeSimulation()
{
    if (!m_Paused)
        return;
    m_Paused = 0;
    if (m_Cloth)
        m_Cloth->wakeUp(kWakeCounter);
}

void Cloth::SetEnabled(bool enabled)
{
    if (enabled == GetEnabled())
        return;
    Behaviour::SetEnabled(enabled);
    AdjustPauseCount(!enabled);
}

void Cloth::AddToManager() { GetFixedBehaviourManager().AddBehaviour(m_ManagerNode, 0); }
void Cloth::RemoveFromManager() { GetFixedBehaviourManager().RemoveBehaviour(m_ManagerNode); }

void Cloth::AfterLoad(AwakeFromLoadMode mode)
{
    if (m_Cloth)
    {
        SetThickness(m_Thickness);
        SetBendingStiffness(m_BendingStiffness);
        SetStretchingStiffness(m_StretchingStiffness);
        SetDamping(m_Damping);
        SetUseGravity(m_UseGravity);
        SetSelfCollision(m_SelfCollision);
    }
    else
    {
        // Stored bytes may carry values the setters would refuse: correct them the same way.
        m_BendingStiffness = Unit(m_BendingStiffness, GetInstanceID());
        m_StretchingStiffness = std::min(Positive(m_StretchingStiffness, GetInstanceID()), 1.0f);
        m_Damping = Unit(m_Damping, GetInstanceID());
        m_Thickness = Positive(m_Thickness, GetInstanceID());
        if (!FiniteVector(m_ExternalAcceleration))
            m_ExternalAcceleration = Vector3f(0, 0, 0);
        if (!FiniteVector(m_RandomAcceleration))
            m_RandomAcceleration = Vector3f(0, 0, 0);
    }
    Behaviour::AfterLoad(mode);
    if (IsActiveInHierarchy())
    {
        if (m_Cloth)
            RequestWake();
        else
            Create();
    }
    else
        Cleanup();
    if (!GetEnabled() || m_PauseCount != 0)
        PauseSimulation();
}

void Cloth::RebuildRenderIndices()
{
    // Kit vertex -> a render vertex that shows it (the last, so a torn vertex maps to the render
    // vertex appended for it).
    std::vector<uint32_t> inverse(m_V, UINT32_MAX);
    for (size_t i = 0; i < m_Remap.size(); ++i)
        if (m_Remap[i] < m_V)
            inverse[m_Remap[i]] = uint32_t(i);
    const uint32_t count = std::min<uint32_t>(m_I, uint32_t(m_RenderIndices.size()));
    // Corners whose kit vertex is still the one their render vertex shows keep it (UV seams
    // stay); corners the tearing moved to another kit vertex, and appended triangles, take the
    // inverse. This holds while the render triangles run parallel to the kit's (same count).
    for (uint32_t k = 0; k < count; ++k)
    {
        const uint32_t s = m_Indices[k];
        const uint32_t r = m_RenderIndices[k];
        if (m_RenderParallel && k < m_Ir && r < m_Remap.size() && m_Remap[r] == s)
            continue;
        m_RenderIndices[k] = uint16_t(s < inverse.size() && inverse[s] != UINT32_MAX ? inverse[s] : 0);
    }
    m_Ir = count;
}

void Cloth::UpdateRenderMesh()
{
    if (!m_Cloth)
        return;
    bool topologyChanged = false;
    // 1. Torn vertices: appended, inheriting their parents' attributes.
    if (m_Vk > m_V)
    {
        const uint32_t n = m_Vk - m_V;
        uint32_t b = m_V;
        if (!m_Remap.empty())
        {
            b = uint32_t(m_Remap.size());
            for (uint32_t k = 0; k < n; ++k)
                m_Remap.push_back(uint16_t(m_V + k));
        }
        auto inherit = [&](auto& array) {
            if (array.empty())
                return;
            for (uint32_t k = 0; k < n; ++k)
            {
                const uint32_t parent = m_V + k < m_ParentIndices.size() ? m_ParentIndices[m_V + k] : 0;
                if (b + k < array.size() && parent < array.size())
                    array[b + k] = array[parent];
            }
        };
        inherit(m_UV0);
        inherit(m_UV1);
        inherit(m_Colors);
        inherit(m_Tangents);
        m_V = m_Vk;
        m_Vr += n;
        topologyChanged = true;
    }
    if (!m_Remap.empty() && m_RenderPositionsView == &m_RenderPositions)
    {
        // 2. Render vertices from their kit vertices; the render indices follow the kit's
        // triangles whenever tearing changed them (torn triangles are rewritten, not only added).
        const size_t count = std::min(m_Remap.size(), m_RenderPositions.size());
        for (size_t i = 0; i < count; ++i)
        {
            m_RenderPositions[i] = m_Positions[m_Remap[i]];
            m_RenderNormals[i] = m_Normals[m_Remap[i]];
        }
        if (m_Ik > m_I)
        {
            m_I = m_Ik;
            topologyChanged = true;
        }
        if (topologyChanged)
            RebuildRenderIndices();
    }
    else if (m_Ik > m_I)
    {
        // 3. No table: the kit's arrays are drawn directly.
        m_I = m_Ik;
        m_Ir = m_Ik;
    }
    if (m_Remap.empty())
        m_Vr = m_V;
}

void Cloth::CleanupKitCloth()
{
    if (m_Cloth && !GetPhysicsSDK())
        m_Cloth = nullptr, m_Scene = nullptr; // the module is gone, and the scenes with it
    if (m_Cloth)
    {
        NxClothMesh* mesh = m_Cloth->getClothMesh();
        m_Scene->releaseCloth(*m_Cloth);
        if (NxPhysicsSDK* sdk = GetPhysicsSDK())
            if (mesh)
                sdk->releaseClothMesh(*mesh);
        m_Cloth = nullptr;
        m_Scene = nullptr;
    }
    m_V = m_Vk = m_Vr = m_I = m_Ik = m_Ir = 0;
}

void Cloth::Cleanup() { CleanupKitCloth(); }

void Cloth::Deactivate(int operation)
{
    Behaviour::Deactivate(operation);
    Cleanup();
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(Cloth)
VOREL_IMPLEMENT_ABSTRACT_CLASS(Cloth, &Cloth::InitializeClass, nullptr, &Cloth::CleanupClass)
