#include "Runtime/Meshes/CompressedMesh.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>

namespace
{
struct LevelBits
{
    int positions, uvs, normals;
};

LevelBits BitsForLevel(int level)
{
    switch (level)
    {
    case 1: return {20, 16, 8};
    case 2: return {16, 10, 8};
    case 3: return {10, 8, 6};
    default: return {0, 0, 0};
    }
}

const int kWeightSteps = 31;
} // namespace

bool CompressedMesh::IsEmpty() const
{
    return m_Vertices.m_NumItems == 0 && m_UV.m_NumItems == 0 && m_BindPoses.m_NumItems == 0 &&
           m_Normals.m_NumItems == 0 && m_Tangents.m_NumItems == 0 && m_Weights.m_NumItems == 0 &&
           m_NormalSigns.m_NumItems == 0 && m_TangentSigns.m_NumItems == 0 && m_BoneIndices.m_NumItems == 0 &&
           m_Triangles.m_NumItems == 0 && m_Colors.m_NumItems == 0;
}

void CompressedMesh::Compress(const Mesh& mesh, int level)
{
    *this = CompressedMesh();
    const LevelBits bits = BitsForLevel(level);
    const uint32_t count = mesh.GetVertexCount();
    const uint32_t mask = mesh.GetAvailableChannels();

    // Quantisation reads floats: compact normals, UVs and tangents are widened first.
    VertexData floats;
    floats.Resize(count, mask, StreamsSingle, ChannelFormatsFloat);
    VertexData::CopyChannels(count, mask, mesh.GetVertexData(), floats);
    const size_t stride = floats.GetStreams()[0].stride;

    if (mask & kVertexMaskVertex)
        m_Vertices.PackFloats(reinterpret_cast<const float*>(floats.GetChannelPointer(kVertexChannelVertex)), 3, stride,
                              count, bits.positions, false);

    const DynamicArray<uint8_t>& indices = mesh.GetIndexBuffer();
    m_Triangles.PackInts16(reinterpret_cast<const uint16_t*>(indices.data()), indices.size() / 2);

    if (mask & kVertexMaskTexCoord0)
    {
        const float* uv0 = reinterpret_cast<const float*>(floats.GetChannelPointer(kVertexChannelTexCoord0));
        if (mask & kVertexMaskTexCoord1)
        {
            const uint8_t* uv1 = floats.GetChannelPointer(kVertexChannelTexCoord1);
            std::vector<float> both(size_t(count) * 4);
            for (uint32_t i = 0; i < count; ++i)
            {
                std::memcpy(&both[size_t(i) * 2], reinterpret_cast<const uint8_t*>(uv0) + i * stride, 8);
                std::memcpy(&both[(size_t(count) + i) * 2], uv1 + i * stride, 8);
            }
            m_UV.PackFloats(both.data(), 2, 8, size_t(count) * 2, bits.uvs, true);
        }
        else
            m_UV.PackFloats(uv0, 2, stride, count, bits.uvs, true);
    }
    else if (mask & kVertexMaskTexCoord1)
        VOREL_ERROR("Mesh compression doesn't work on Meshes which only have a UV1 channel but no UV0 channel. UVs "
                    "will be dropped.");

    if (mask & kVertexMaskNormal)
    {
        const uint8_t* normals = floats.GetChannelPointer(kVertexChannelNormal);
        m_Normals.PackFloats(reinterpret_cast<const float*>(normals), 2, stride, count, bits.normals, false);
        std::vector<uint32_t> signs(count);
        for (uint32_t i = 0; i < count; ++i)
            signs[i] = reinterpret_cast<const float*>(normals + i * stride)[2] > 0 ? 1 : 0;
        m_NormalSigns.PackInts(signs.data(), signs.size());
    }
    if (mask & kVertexMaskTangent)
    {
        const uint8_t* tangents = floats.GetChannelPointer(kVertexChannelTangent);
        m_Tangents.PackFloats(reinterpret_cast<const float*>(tangents), 2, stride, count, bits.normals, false);
        std::vector<uint32_t> signs(size_t(count) * 2);
        for (uint32_t i = 0; i < count; ++i)
        {
            const float* t = reinterpret_cast<const float*>(tangents + i * stride);
            signs[size_t(i) * 2] = t[2] > 0 ? 1 : 0;
            signs[size_t(i) * 2 + 1] = t[3] > 0 ? 1 : 0;
        }
        m_TangentSigns.PackInts(signs.data(), signs.size());
    }
    if (mask & kVertexMaskColor)
    {
        const uint8_t* colors = floats.GetChannelPointer(kVertexChannelColor);
        std::vector<uint32_t> words(count);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(&words[i], colors + i * stride, 4);
        m_Colors.PackInts(words.data(), words.size());
    }

    const DynamicArray<BoneInfluence>& skin = mesh.m_Skin;
    if (!skin.empty())
    {
        std::vector<uint32_t> weights, bones;
        weights.reserve(skin.size() * 3);
        bones.reserve(skin.size() * 4);
        for (const BoneInfluence& influence : skin)
        {
            int last = 0;
            for (int k = 3; k >= 1; --k)
                if (influence.weight[k] != 0)
                {
                    last = k;
                    break;
                }
            int sum = 0;
            for (int k = 0;; ++k)
            {
                const int w = int(std::floor(influence.weight[k] * kWeightSteps));
                weights.push_back(uint32_t(w));
                bones.push_back(uint32_t(influence.boneIndex[k]));
                sum += w;
                if (!(k + 1 <= last && k + 1 <= 2 && sum < kWeightSteps))
                    break;
            }
            if (last == 3)
            {
                if (sum <= kWeightSteps - 1)
                    bones.push_back(uint32_t(influence.boneIndex[3]));
            }
            else if (sum <= kWeightSteps - 1)
                weights.back() += uint32_t(kWeightSteps - sum);
        }
        m_Weights.PackInts(weights.data(), weights.size());
        m_BoneIndices.PackInts(bones.data(), bones.size());
    }
}

namespace
{
// Rebuilds z from x and y of a unit vector; (x, y) is renormalised when it lies outside the circle.
void RestoreZ(float* v, bool positive)
{
    const float squared = v[0] * v[0] + v[1] * v[1];
    if (1.0f - squared >= 0.0f)
        v[2] = std::sqrt(1.0f - squared);
    else
    {
        const float length = std::sqrt(squared);
        v[0] /= length;
        v[1] /= length;
        v[2] = 0.0f;
    }
    if (!positive)
        v[2] = -v[2];
}
} // namespace

const char* CompressedMesh::Decompress(Mesh& mesh) const
{
    const PackedFloatVector* floatVectors[] = {&m_Vertices, &m_UV, &m_BindPoses, &m_Normals, &m_Tangents};
    const PackedIntVector* intVectors[] = {&m_Weights, &m_NormalSigns, &m_TangentSigns, &m_BoneIndices, &m_Triangles,
                                           &m_Colors};
    for (const PackedFloatVector* v : floatVectors)
        if (!v->IsConsistent())
            return "a packed vector's bit size or item count does not fit its data";
    for (const PackedIntVector* v : intVectors)
        if (!v->IsConsistent())
            return "a packed vector's bit size or item count does not fit its data";
    if (m_Vertices.m_NumItems % 3 != 0)
        return "the packed positions are not whole vertices";
    const uint32_t count = m_Vertices.m_NumItems / 3;
    if (count > 65536)
        return "the packed mesh has more than 65536 vertices";
    const uint64_t n = count;
    if (m_UV.m_NumItems != 0 && m_UV.m_NumItems != 2 * n && m_UV.m_NumItems != 4 * n)
        return "the packed UVs do not match the vertex count";
    if (m_Normals.m_NumItems != 0 && (m_Normals.m_NumItems != 2 * n || m_NormalSigns.m_NumItems != n))
        return "the packed normals or their signs do not match the vertex count";
    if (m_Tangents.m_NumItems != 0 && (m_Tangents.m_NumItems != 2 * n || m_TangentSigns.m_NumItems != 2 * n))
        return "the packed tangents or their signs do not match the vertex count";
    if (m_Colors.m_NumItems != 0 && m_Colors.m_NumItems != n)
        return "the packed colours do not match the vertex count";
    if (m_BindPoses.m_NumItems % 16 != 0)
        return "the packed bind poses are not whole matrices";
    // A vertex keeps at most three stored weights and four bones.
    if (m_Weights.m_NumItems > 3 * n || m_BoneIndices.m_NumItems > 4 * n)
        return "the packed bone weights or indices are more than the vertices can take";
    // Counts the vertex count does not bound are bounded by their data: with a bit size of 0 the
    // data holds nothing, and a count above 0 is damage.
    if ((m_Triangles.m_BitSize == 0 && m_Triangles.m_NumItems != 0) ||
        (m_BindPoses.m_BitSize == 0 && m_BindPoses.m_NumItems != 0))
        return "a packed vector without data (bit size 0) claims items";

    // Skin first: it decides the streams layout.
    DynamicArray<BoneInfluence> skin(kMemGeometry);
    if (m_Weights.m_NumItems != 0)
    {
        std::vector<uint32_t> weights(m_Weights.m_NumItems), bones(m_BoneIndices.m_NumItems);
        m_Weights.UnpackInts(weights.data());
        m_BoneIndices.UnpackInts(bones.data());
        skin.resize(count, BoneInfluence{{0, 0, 0, 0}, {0, 0, 0, 0}});
        size_t w = 0, b = 0;
        for (uint32_t vertex = 0; vertex < count; ++vertex)
        {
            BoneInfluence& influence = skin[vertex];
            int sum = 0;
            for (int slot = 0; slot < 4; ++slot)
            {
                if (w >= weights.size() || b >= bones.size())
                    return "the packed bone weights end before the vertices do";
                const uint32_t value = weights[w++];
                if (value > uint32_t(kWeightSteps))
                    return "a packed bone weight is out of range";
                influence.weight[slot] = float(value) / kWeightSteps;
                influence.boneIndex[slot] = int32_t(bones[b++]);
                sum += int(value);
                if (sum >= kWeightSteps)
                    break;
                if (slot + 1 == 3)
                {
                    if (b >= bones.size())
                        return "the packed bone weights end before the vertices do";
                    influence.weight[3] = float(kWeightSteps - sum) / kWeightSteps;
                    influence.boneIndex[3] = int32_t(bones[b++]);
                    break;
                }
            }
        }
    }

    DynamicArray<uint8_t> indexBuffer(kMemVertexData);
    indexBuffer.resize(size_t(m_Triangles.m_NumItems) * 2);
    m_Triangles.UnpackInts16(reinterpret_cast<uint16_t*>(indexBuffer.data()));

    uint32_t mask = 0;
    if (m_Vertices.m_NumItems)
        mask |= kVertexMaskVertex;
    if (m_Normals.m_NumItems)
        mask |= kVertexMaskNormal;
    if (m_Colors.m_NumItems)
        mask |= kVertexMaskColor;
    if (m_UV.m_NumItems)
        mask |= kVertexMaskTexCoord0;
    if (m_UV.m_NumItems == 4 * n && n != 0)
        mask |= kVertexMaskTexCoord1;
    if (m_Tangents.m_NumItems)
        mask |= kVertexMaskTangent;
    if (count == 0)
        mask = 0;

    const bool skinned = !skin.empty() || mesh.GetBlendShapeData().GetChannelCount() > 0;
    VertexData vertices;
    vertices.Resize(count, mask, skinned ? StreamsSkinned : StreamsSingle, ChannelFormatsFloat);
    auto stride = [&vertices](int channel) { return size_t(vertices.GetChannelStride(channel)); };
    auto channel = [&vertices](int c) { return reinterpret_cast<float*>(vertices.GetChannelPointer(c)); };
    if (mask & kVertexMaskVertex)
        m_Vertices.UnpackFloats(channel(kVertexChannelVertex), 3, stride(kVertexChannelVertex), 0, count);
    if (mask & kVertexMaskTexCoord0)
        m_UV.UnpackFloats(channel(kVertexChannelTexCoord0), 2, stride(kVertexChannelTexCoord0), 0, count);
    if (mask & kVertexMaskTexCoord1)
        m_UV.UnpackFloats(channel(kVertexChannelTexCoord1), 2, stride(kVertexChannelTexCoord1), size_t(count) * 2,
                          count);
    if (mask & kVertexMaskNormal)
    {
        std::vector<uint32_t> signs(count);
        m_NormalSigns.UnpackInts(signs.data());
        uint8_t* normals = vertices.GetChannelPointer(kVertexChannelNormal);
        m_Normals.UnpackFloats(channel(kVertexChannelNormal), 2, stride(kVertexChannelNormal), 0, count);
        for (uint32_t i = 0; i < count; ++i)
            RestoreZ(reinterpret_cast<float*>(normals + i * stride(kVertexChannelNormal)), signs[i] != 0);
    }
    if (mask & kVertexMaskTangent)
    {
        std::vector<uint32_t> signs(size_t(count) * 2);
        m_TangentSigns.UnpackInts(signs.data());
        uint8_t* tangents = vertices.GetChannelPointer(kVertexChannelTangent);
        m_Tangents.UnpackFloats(channel(kVertexChannelTangent), 2, stride(kVertexChannelTangent), 0, count);
        for (uint32_t i = 0; i < count; ++i)
        {
            float* t = reinterpret_cast<float*>(tangents + i * stride(kVertexChannelTangent));
            RestoreZ(t, signs[size_t(i) * 2] != 0);
            t[3] = signs[size_t(i) * 2 + 1] != 0 ? 1.0f : -1.0f;
        }
    }
    if (mask & kVertexMaskColor)
    {
        std::vector<uint32_t> words(count);
        m_Colors.UnpackInts(words.data());
        uint8_t* colors = vertices.GetChannelPointer(kVertexChannelColor);
        for (uint32_t i = 0; i < count; ++i)
            std::memcpy(colors + i * stride(kVertexChannelColor), &words[i], 4);
    }

    DynamicArray<Matrix4x4f> bindPoses(kMemGeometry);
    if (m_BindPoses.m_NumItems)
    {
        bindPoses.resize(m_BindPoses.m_NumItems / 16);
        m_BindPoses.UnpackFloats(bindPoses[0].m_Data, 16, sizeof(Matrix4x4f), 0, int64_t(bindPoses.size()));
    }

    mesh.ForgetSubMeshBounds();
    mesh.m_IndexBuffer.swap(indexBuffer);
    mesh.m_Skin.swap(skin);
    if (m_BindPoses.m_NumItems)
        mesh.m_BindPose.swap(bindPoses);
    mesh.m_VertexData.Swap(vertices);
    return nullptr;
}

// ------------------------------------------------------------------------------------ rotation curves

namespace
{
// Hundredths of a second as the stored unsigned 32-bit number: truncated, NaN and negative values
// giving 0 and values beyond the range the largest number (the plain conversion is undefined there).
uint32_t TimeToHundredths(float seconds)
{
    const float hundredths = seconds * 100.0f;
    if (!(hundredths > 0.0f))
        return 0;
    if (hundredths >= 4294967296.0f)
        return 0xFFFFFFFFu;
    return uint32_t(hundredths);
}
}

void CompressedQuaternionCurve::Compress(const AnimationCurveQuat& curve, const std::string& path)
{
    typedef AnimationCurveQuat::Key Key;
    const std::vector<Key>& keys = curve.GetKeys();
    const size_t count = keys.size();
    float base = 0;
    for (const Key& key : keys)
        base = std::min(base, key.time);
    std::vector<uint32_t> times(count);
    uint32_t previous = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t hundredths = TimeToHundredths(keys[i].time - base);
        times[i] = hundredths - previous;
        previous = hundredths;
    }
    m_Times.PackInts(times.data(), count);

    std::vector<Quaternionf> values(count);
    bool equalSlopes = true;
    for (size_t i = 0; i < count; ++i)
    {
        const Key& key = keys[i];
        values[i] = key.value;
        equalSlopes = equalSlopes && key.inSlope.x == key.outSlope.x && key.inSlope.y == key.outSlope.y &&
                      key.inSlope.z == key.outSlope.z && key.inSlope.w == key.outSlope.w;
    }
    m_Values.PackQuats(values.data(), count);

    std::vector<float> slopes;
    slopes.reserve(count * 8);
    for (const Key& key : keys)
        slopes.insert(slopes.end(), {key.inSlope.x, key.inSlope.y, key.inSlope.z, key.inSlope.w});
    if (!equalSlopes)
        for (const Key& key : keys)
            slopes.insert(slopes.end(), {key.outSlope.x, key.outSlope.y, key.outSlope.z, key.outSlope.w});
    m_Slopes.PackFloats(slopes.data(), 1, sizeof(float), slopes.size(), 6, false);
    if (count == 0)
    {
        // No slopes: the bounds stay at their untouched minimum and maximum.
        m_Slopes.m_Start = std::numeric_limits<float>::infinity();
        m_Slopes.m_Range = -std::numeric_limits<float>::infinity();
    }
    m_PreInfinity = curve.GetPreInfinityCode();
    m_PostInfinity = curve.GetPostInfinityCode();
    m_Path = path;
}

bool CompressedQuaternionCurve::Decompress(AnimationCurveQuat& curve, std::string& path) const
{
    typedef AnimationCurveQuat::Key Key;
    const uint64_t count = m_Times.m_NumItems;
    if (!m_Times.IsConsistent() || !m_Values.IsConsistent() || !m_Slopes.IsConsistent() ||
        m_Values.m_NumItems != count || (m_Slopes.m_NumItems != 4 * count && m_Slopes.m_NumItems != 8 * count))
        return false;
    std::vector<uint32_t> times(count);
    m_Times.UnpackInts(times.data());
    std::vector<Quaternionf> values(count);
    m_Values.UnpackQuats(values.data());
    std::vector<float> slopes(m_Slopes.m_NumItems);
    m_Slopes.UnpackFloats(slopes.data(), 1, sizeof(float), 0, -1);
    const bool separateOut = m_Slopes.m_NumItems == 8 * count;

    std::vector<Key> keys(count);
    uint32_t sum = 0;
    for (size_t i = 0; i < count; ++i)
    {
        sum += times[i];
        // In double precision: 33 hundredths are then the float nearest 0.33.
        keys[i].time = float(double(sum) * 0.01);
        keys[i].value = values[i];
        const float* in = &slopes[i * 4];
        const float* out = separateOut ? &slopes[(count + i) * 4] : in;
        keys[i].inSlope = Quaternionf(in[0], in[1], in[2], in[3]);
        keys[i].outSlope = Quaternionf(out[0], out[1], out[2], out[3]);
    }
    curve.Assign(keys.data(), int(keys.size()), m_PreInfinity, m_PostInfinity);
    path = m_Path;
    return true;
}
