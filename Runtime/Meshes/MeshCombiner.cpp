#include "Runtime/Meshes/MeshCombiner.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
bool IsValidInput(const CombineInstance& input)
{
    return input.mesh && input.mesh->GetVertexData().GetDataPtr() != nullptr && input.subMeshIndex >= 0 &&
           size_t(input.subMeshIndex) < input.mesh->GetSubMeshCount();
}

bool IsUnitTiling(const Vector4f& t)
{
    return t.x == 1 && t.y == 1 && t.z == 0 && t.w == 0;
}

// An input's vertices as one float stream, whatever its own layout.
void WidenToFloat(const Mesh& mesh, VertexData& out)
{
    const uint32_t mask = mesh.GetAvailableChannels();
    out.Resize(mesh.GetVertexCount(), mask, StreamsSingle, ChannelFormatsFloat);
    VertexData::CopyChannels(mesh.GetVertexCount(), mask, mesh.GetVertexData(), out);
}

Vector3f TransformDirection(const Matrix4x4f& m, const Vector3f& v, bool renormalise)
{
    const Vector3f d = m.MultiplyVector3(v);
    if (!renormalise)
        return d;
    const float length = Magnitude(d);
    return length > 0 ? d / length : d;
}
} // namespace

size_t AppendInstanceIndices(const CombineInstance& input, bool useVertexOffset, uint32_t& runningOffset,
                             uint16_t* destination)
{
    if (!IsValidInput(input))
        return 0;
    const uint32_t base = useVertexOffset ? uint32_t(input.vertexOffset) : runningOffset;
    runningOffset += input.mesh->GetVertexCount();
    std::vector<uint32_t> indices;
    input.mesh->GetSubMeshIndices(indices, size_t(input.subMeshIndex));
    const Matrix4x4f& m = input.transform;
    const float determinant = m.Get(0, 0) * (m.Get(1, 1) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 1)) -
                              m.Get(0, 1) * (m.Get(1, 0) * m.Get(2, 2) - m.Get(1, 2) * m.Get(2, 0)) +
                              m.Get(0, 2) * (m.Get(1, 0) * m.Get(2, 1) - m.Get(1, 1) * m.Get(2, 0));
    if (determinant < 0)
        std::reverse(indices.begin(), indices.end());
    for (size_t i = 0; i < indices.size(); ++i)
        destination[i] = uint16_t(base + indices[i]);
    return indices.size();
}

namespace StaticBatching
{
bool CombineVertices(const CombineInstance* inputs, size_t count, const char* name, Mesh& target, bool useMatrices)
{
    size_t totalVertices = 0;
    uint32_t channels = kVertexMaskVertex;
    bool skinned = false;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& input = inputs[i];
        if (!IsValidInput(input))
            continue;
        Mesh& mesh = *input.mesh;
        totalVertices += mesh.GetVertexCount();
        const uint32_t mask = mesh.GetAvailableChannels();
        channels |= mask & (kVertexMaskNormal | kVertexMaskColor | kVertexMaskTexCoord0 | kVertexMaskTangent);
        if ((mask & kVertexMaskTexCoord1) || !IsUnitTiling(input.lightmapTilingOffset))
            channels |= kVertexMaskTexCoord1;
        skinned = skinned || (mesh.HasBoneWeights() && !mesh.GetBindposes().empty());
    }
    if (totalVertices > kMaxCombinedVertices)
    {
        VOREL_ERROR("Cannot combine meshes: the result would have more than 65535 vertices");
        return false;
    }

    // The inputs' data is read before the target changes: an input may share buffers with it.
    const uint32_t total = uint32_t(totalVertices);
    std::vector<Vector3f> positions(total), normals;
    std::vector<Vector4f> tangents;
    std::vector<Vector2f> uv0, uv1;
    std::vector<uint32_t> colors;
    if (channels & kVertexMaskNormal)
        normals.resize(total);
    if (channels & kVertexMaskTangent)
        tangents.resize(total);
    if (channels & kVertexMaskTexCoord0)
        uv0.resize(total);
    if (channels & kVertexMaskTexCoord1)
        uv1.resize(total);
    if (channels & kVertexMaskColor)
        colors.resize(total);
    std::vector<BoneInfluence> skin;
    std::vector<Matrix4x4f> bindPoses;
    std::vector<uint32_t> boneHashes;
    if (skinned)
        skin.resize(total, BoneInfluence{{0, 0, 0, 0}, {0, 0, 0, 0}});
    uint32_t rootBoneHash = 0;
    bool rootBoneSet = false;

    uint32_t first = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& input = inputs[i];
        if (input.mesh && !rootBoneSet)
        {
            rootBoneHash = input.mesh->GetRootBoneNameHash();
            rootBoneSet = true;
        }
        if (!IsValidInput(input))
            continue;
        Mesh& mesh = *input.mesh;
        const uint32_t n = mesh.GetVertexCount();
        VertexData source;
        WidenToFloat(mesh, source);
        const auto p = source.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
        const auto nrm = source.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        const auto tan = source.MakeChannelIterator<Vector4f>(kVertexChannelTangent);
        const auto t0 = source.MakeUVIterator<Vector2f>(0);
        const auto t1 = source.MakeUVIterator<Vector2f>(1);
        const auto col = source.MakeChannelIterator<uint32_t>(kVertexChannelColor);

        // Normals follow the inverse transpose under non-uniform scale (then renormalised), else
        // the 3x3 part divided by the uniform scale.
        Matrix4x4f normalMatrix;
        bool renormalise = false;
        if (useMatrices && (channels & (kVertexMaskNormal | kVertexMaskTangent)))
        {
            float scale = 1;
            if (ClassifyMatrixScale(input.transform, scale, 1e-5f) == 2)
            {
                Matrix4x4f inverse;
                InvertMatrix4x4General3D(input.transform, inverse);
                TransposeMatrix4x4(inverse.m_Data, normalMatrix.m_Data);
                renormalise = true;
            }
            else
            {
                normalMatrix = input.transform;
                const float inverseScale = scale != 0 ? 1.0f / scale : 1.0f;
                for (int k = 0; k < 16; ++k)
                    normalMatrix.m_Data[k] *= inverseScale;
            }
        }
        for (uint32_t v = 0; v < n; ++v)
        {
            const uint32_t o = first + v;
            positions[o] = useMatrices ? input.transform.MultiplyPoint3(p[v]) : p[v];
            if (!normals.empty())
                normals[o] = !nrm ? Vector3f(0, 1, 0)
                                  : (useMatrices ? TransformDirection(normalMatrix, nrm[v], renormalise) : nrm[v]);
            if (!tangents.empty())
            {
                if (!tan)
                    tangents[o] = Vector4f(1, 0, 0, 1);
                else
                {
                    const Vector4f t = tan[v];
                    const Vector3f d = useMatrices ? TransformDirection(normalMatrix, Vector3f(t.x, t.y, t.z), renormalise)
                                                   : Vector3f(t.x, t.y, t.z);
                    tangents[o] = Vector4f(d.x, d.y, d.z, t.w);
                }
            }
            if (!uv0.empty())
                uv0[o] = t0 ? t0[v] : Vector2f(0, 0);
            if (!uv1.empty())
            {
                const StrideIterator<Vector2f>& from = t1 ? t1 : t0;
                if (!from)
                    uv1[o] = Vector2f(0, 0);
                else
                {
                    const Vector2f s = from[v];
                    const Vector4f& tiling = input.lightmapTilingOffset;
                    uv1[o] = IsUnitTiling(tiling) ? s : Vector2f(s.x * tiling.x + tiling.z, s.y * tiling.y + tiling.w);
                }
            }
            if (!colors.empty())
                colors[o] = col ? col[v] : 0xFFFFFFFFu;
        }
        if (skinned)
        {
            if (const BoneInfluence* weights = static_cast<const BoneInfluence*>(mesh.GetBoneWeights(4)))
                for (uint32_t v = 0; v < n; ++v)
                {
                    BoneInfluence w = weights[v];
                    for (int k = 0; k < 4; ++k)
                        w.boneIndex[k] += int32_t(bindPoses.size());
                    skin[first + v] = w;
                }
            const DynamicArray<Matrix4x4f>& poses = mesh.GetBindposes();
            bindPoses.insert(bindPoses.end(), poses.begin(), poses.end());
            const DynamicArray<uint32_t>& hashes = mesh.GetBoneNameHashes();
            if (hashes.size() == poses.size())
                boneHashes.insert(boneHashes.end(), hashes.begin(), hashes.end());
            else
                boneHashes.insert(boneHashes.end(), poses.size(), 0u);
        }
        first += n;
    }

    target.Clear(true);
    target.ResizeVertices(total, channels, target.GetStreamsLayout(), ChannelFormatsFloat);
    target.SetName(name);
    VertexData& out = target.GetVertexData();
    auto fill = [&out, total](int channel, const auto& values) {
        typedef typename std::decay<decltype(values[0])>::type Value;
        const auto it = out.MakeChannelIterator<Value>(channel);
        for (uint32_t v = 0; v < total && it; ++v)
            it[v] = values[v];
    };
    fill(kVertexChannelVertex, positions);
    if (!normals.empty())
        fill(kVertexChannelNormal, normals);
    if (!tangents.empty())
        fill(kVertexChannelTangent, tangents);
    if (!uv0.empty())
        fill(kVertexChannelTexCoord0, uv0);
    if (!uv1.empty())
        fill(kVertexChannelTexCoord1, uv1);
    if (!colors.empty())
        fill(kVertexChannelColor, colors);
    target.SyncColorOrder();
    if (skinned)
    {
        target.SetBoneWeights(skin.data(), skin.size());
        target.SetBindposes(bindPoses.data(), bindPoses.size());
        target.GetBoneNameHashes().assign(boneHashes.data(), boneHashes.data() + boneHashes.size());
        // Skinned meshes keep their streams apart: lay the merged data out again.
        target.ResizeVertices(total, channels, target.GetStreamsLayout(), ChannelFormatsFloat);
    }
    target.SetRootBoneNameHash(rootBoneHash);
    target.SetChannelsDirty(channels, false);
    return true;
}

void CombineIndices(const CombineInstance* inputs, size_t count, Mesh& target, bool mergeSubMeshes,
                    bool useVertexOffsets)
{
    size_t budget = 0;
    std::vector<uint32_t> scratch;
    for (size_t i = 0; i < count; ++i)
    {
        if (!IsValidInput(inputs[i]))
            continue;
        inputs[i].mesh->GetSubMeshIndices(scratch, size_t(inputs[i].subMeshIndex));
        budget = mergeSubMeshes ? budget + scratch.size() : std::max(budget, scratch.size());
    }
    std::vector<uint16_t> indices(budget + 1);
    uint32_t running = 0;
    if (mergeSubMeshes)
    {
        size_t written = 0;
        for (size_t i = 0; i < count; ++i)
            written += AppendInstanceIndices(inputs[i], useVertexOffsets, running, indices.data() + written);
        target.SetSubMeshCount(1);
        target.SetIndexData(indices.data(), written, 0, kPrimitiveTriangles, kMeshIndices16Bit);
        return;
    }
    target.SetSubMeshCount(int64_t(count));
    for (size_t i = 0; i < count; ++i)
    {
        if (!inputs[i].mesh)
            continue;
        const size_t written = AppendInstanceIndices(inputs[i], useVertexOffsets, running, indices.data());
        target.SetIndexData(indices.data(), written, i, kPrimitiveTriangles, kMeshIndices16Bit);
    }
}

Mesh* InternalCombineVertices(const CombineInstance* inputs, size_t count, const char* name)
{
    Mesh* mesh = Mesh::ConstructComplete(kMemGeometry);
    if (mesh)
        CombineVertices(inputs, count, name, *mesh, true);
    return mesh;
}

void InternalCombineIndices(const CombineInstance* inputs, size_t count, Mesh& mesh)
{
    CombineIndices(inputs, count, mesh, false, true);
    mesh.SetIsReadable(false);
    mesh.SetKeepIndices(true);
    mesh.AfterLoad(kAwakeDefault);
}
} // namespace StaticBatching

void Mesh::CombineMeshes(const CombineInstance* inputs, size_t count, Mesh& target, bool mergeSubMeshes,
                         bool useMatrices)
{
    if (!target.GetIsReadable())
    {
        VOREL_ERROR_FORMAT("Cannot combine into mesh that does not allow access: %s", target.GetName());
        return;
    }
    for (size_t i = 0; i < count; ++i)
    {
        const CombineInstance& input = inputs[i];
        if (!input.mesh)
        {
            VOREL_WARNING(FormatString("Combine mesh instance %zu is null.", i));
            continue;
        }
        if (input.subMeshIndex < 0 || size_t(input.subMeshIndex) >= input.mesh->GetSubMeshCount())
            VOREL_WARNING(FormatString("Submesh index %d is invalid for mesh %s.", input.subMeshIndex, input.mesh->GetName()));
        if (!input.mesh->GetIsReadable())
        {
            VOREL_ERROR_FORMAT("Cannot combine mesh that does not allow access: %s", input.mesh->GetName());
            return;
        }
        if (input.mesh == &target)
        {
            VOREL_ERROR_FORMAT("Cannot combine into a mesh that is also in the CombineInstances input: %s",
                               target.GetName());
            return;
        }
    }
    const std::string name = target.GetName();
    if (!StaticBatching::CombineVertices(inputs, count, name.c_str(), target, useMatrices))
        return;
    StaticBatching::CombineIndices(inputs, count, target, mergeSubMeshes, false);
    target.RecalculateBounds();
    target.RefreshLayout();
}
