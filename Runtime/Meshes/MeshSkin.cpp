// The mesh's skin data: bind poses, bone weights and the views and per-bone bounds built from
// them on first request.
#include "Runtime/Meshes/Mesh.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/MessageHandler.h"

#include <algorithm>

void Mesh::ClearSkinCaches()
{
    m_CachedSkin2.ClearAndFree();
    m_CachedSkin1.ClearAndFree();
    m_CachedBonesAABB.ClearAndFree();
    m_MaxBoneIndex = -1;
}

void Mesh::SetBindposes(const Matrix4x4f* poses, size_t count)
{
    m_BindPose.assign(poses, poses + count);
}

bool Mesh::SetBoneWeights(const BoneInfluence* weights, size_t count)
{
    ReleaseDeviceCache();
    ClearSkinCaches();
    if (count > 0)
    {
        if (count != GetVertexCount())
        {
            VOREL_ERROR("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                        "Mesh.vertices array.");
            return false;
        }
        m_Skin.assign(weights, weights + count);
        NotifyUsers(Messages::OnDidModifyMesh);
    }
    else
        m_Skin.ClearAndFree();
    RefreshLayout();
    return true;
}

const void* Mesh::GetBoneWeights(int bonesPerVertex)
{
    if (m_Skin.empty())
        return nullptr;
    switch (bonesPerVertex)
    {
    case 4:
        return m_Skin.data();
    case 2:
        if (m_CachedSkin2.empty())
        {
            m_CachedSkin2.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
            {
                const BoneInfluence& in = m_Skin[i];
                const float sum = in.weight[0] + in.weight[1];
                TwoBoneInfluence& out = m_CachedSkin2[i];
                // Without weight on its first two bones a vertex follows its first bone alone.
                out.weight[0] = sum != 0.0f ? in.weight[0] / sum : 1.0f;
                out.weight[1] = sum != 0.0f ? in.weight[1] / sum : 0.0f;
                out.boneIndex[0] = in.boneIndex[0];
                out.boneIndex[1] = in.boneIndex[1];
            }
        }
        return m_CachedSkin2.data();
    case 1:
        if (m_CachedSkin1.empty())
        {
            m_CachedSkin1.resize_uninitialized(m_Skin.size());
            for (size_t i = 0; i < m_Skin.size(); ++i)
                m_CachedSkin1[i] = m_Skin[i].boneIndex[0];
        }
        return m_CachedSkin1.data();
    default:
        return nullptr;
    }
}

int Mesh::GetMaxBoneIndex()
{
    if (m_MaxBoneIndex == -1)
    {
        int highest = 0, lowest = 0;
        for (const BoneInfluence& influence : m_Skin)
            for (int k = 0; k < 4; ++k)
            {
                highest = std::max(highest, (int)influence.boneIndex[k]);
                lowest = std::min(lowest, (int)influence.boneIndex[k]);
            }
        m_MaxBoneIndex = highest;
        m_MinBoneIndex = lowest;
    }
    return m_MaxBoneIndex;
}

int Mesh::GetMinBoneIndex()
{
    GetMaxBoneIndex();
    return m_MinBoneIndex;
}

std::string Mesh::GetBlendShapeName(int index) const
{
    if (index < 0 || (size_t)index >= m_Shapes.channels.size())
        return std::string();
    return m_Shapes.channels[index].name;
}

int Mesh::GetBlendShapeIndex(const std::string& name) const
{
    for (size_t i = 0; i < m_Shapes.channels.size(); ++i)
        if (m_Shapes.channels[i].name == name)
            return (int)i;
    return -1;
}

const DynamicArray<MinMaxAABB>& Mesh::GetCachedBonesBounds()
{
    const size_t boneCount = m_BindPose.size();
    if (m_CachedBonesAABB.size() == boneCount)
        return m_CachedBonesAABB;
    m_CachedBonesAABB.clear();
    m_CachedBonesAABB.resize(boneCount, MinMaxAABB());
    const uint32_t count = GetVertexCount();
    StrideIterator<Vector3f> positions = m_VertexData.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
    if (m_Skin.size() != count || !positions)
        return m_CachedBonesAABB;

    auto widen = [this, boneCount](const BoneInfluence& influence, const Vector3f& low, const Vector3f* high) {
        for (int k = 0; k < 4; ++k)
        {
            const int bone = influence.boneIndex[k];
            if (influence.weight[k] <= 0.0f || bone < 0 || (size_t)bone >= boneCount)
                continue;
            m_CachedBonesAABB[bone].Encapsulate(m_BindPose[bone].MultiplyPoint3(low));
            if (high)
                m_CachedBonesAABB[bone].Encapsulate(m_BindPose[bone].MultiplyPoint3(*high));
        }
    };

    if (m_Shapes.vertices.empty())
    {
        for (uint32_t i = 0; i < count; ++i)
            widen(m_Skin[i], positions[i], nullptr);
        return m_CachedBonesAABB;
    }
    // Every vertex gets a box over its blend-shape positions; both corners go through the bone.
    MinMaxAABB* corners = static_cast<MinMaxAABB*>(VOREL_MALLOC(kMemTempAlloc, sizeof(MinMaxAABB) * count));
    for (uint32_t i = 0; i < count; ++i)
        corners[i] = MinMaxAABB(positions[i], positions[i]);
    for (const BlendShapeVertex& v : m_Shapes.vertices)
        if (v.index < count)
            corners[v.index].Encapsulate(positions[v.index] + v.vertex);
    for (uint32_t i = 0; i < count; ++i)
        widen(m_Skin[i], corners[i].m_Min, &corners[i].m_Max);
    VOREL_FREE(kMemTempAlloc, corners);
    return m_CachedBonesAABB;
}
