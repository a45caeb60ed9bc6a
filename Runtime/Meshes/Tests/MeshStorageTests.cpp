// The stored form of a mesh: a fixture written by hand from the layout table, the type tree,
// round trips of random meshes, the compressed form, and damaged bytes refused.

#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Materials/Tests/SerializedFormTestSupport.h"
#include "Runtime/Core/Tests/PeakHeapRise.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Objects/Serialize/SerializedStateCopy.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cmath>
#include <functional>
#include <random>

namespace
{
struct StoredSubMesh
{
    uint32_t firstByte, indexCount;
    int32_t topology;
    uint32_t firstVertex, vertexCount;
};

struct StoredStream
{
    uint32_t mask, offset;
    uint8_t stride;
};

// The fields of a stored mesh as the fixture writes them; tests damage single fields.
struct MeshFixture
{
    std::vector<StoredSubMesh> subMeshes = {{0, 3, 0, 0, 3}, {6, 3, 1, 0, 3}};
    std::vector<uint32_t> shapeVertexIndices = {1, 2};
    std::vector<std::array<uint32_t, 2>> shapes = {{0, 1}, {1, 1}};
    std::vector<std::array<int32_t, 2>> channelFrames = {{0, 2}};
    std::vector<float> fullWeights = {50, 100};
    std::vector<uint16_t> indices = {0, 1, 2, 0, 1, 2};
    uint32_t indexBytes = 12; // stored byte count of the index buffer
    uint32_t skinCount = 3;
    uint32_t currentChannels = 0x05, vertexCount = 3;
    // stream, offset, format, dimension
    std::vector<std::array<uint8_t, 4>> channels = {{0, 0, 0, 3}, {0, 0, 0, 0}, {1, 0, 2, 1},
                                                     {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    std::vector<StoredStream> streams = {{1, 0, 12}, {4, 48, 4}, {0, 0, 0}, {0, 0, 0}};
    std::vector<uint8_t> blob;
    uint8_t compressionBitSize = 0; // of "m_Vertices"
    uint32_t compressionItems = 0;

    // Offsets of every stored count word, filled by Build.
    std::vector<size_t> countOffsets;
    size_t rawBuffersOffset = 0; // where "m_IndexBuffer" starts

    MeshFixture()
    {
        // Positions (0,0,0) (1,0,0) (0,1,0), 12 bytes of padding to the colour stream at 48,
        // then three colours.
        StoredBytes b;
        for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f})
            b.F32(f);
        for (int i = 0; i < 12; ++i)
            b.U8(0);
        b.U32(0xFF0000FFu).U32(0xFF00FF00u).U32(0x80FF0000u);
        blob = b.data;
    }

    StoredBytes& Count(StoredBytes& b, uint32_t n)
    {
        countOffsets.push_back(b.data.size());
        return b.U32(n);
    }

    static void Bounds(StoredBytes& b) { b.F32(0.5f).F32(0.5f).F32(0).F32(0.5f).F32(0.5f).F32(0); }

    std::vector<uint8_t> Build()
    {
        countOffsets.clear();
        StoredBytes b;
        b.Str("Tri");
        Count(b, uint32_t(subMeshes.size()));
        for (const StoredSubMesh& s : subMeshes)
        {
            b.U32(s.firstByte).U32(s.indexCount).I32(s.topology).U32(s.firstVertex).U32(s.vertexCount);
            Bounds(b);
        }
        // m_Shapes
        Count(b, uint32_t(shapeVertexIndices.size()));
        for (size_t i = 0; i < shapeVertexIndices.size(); ++i)
            b.F32(0).F32(0).F32(float(i + 1)).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0)
                .U32(shapeVertexIndices[i]);
        Count(b, uint32_t(shapes.size()));
        for (size_t i = 0; i < shapes.size(); ++i)
            b.U32(shapes[i][0]).U32(shapes[i][1]).U8(i == 0 ? 1 : 0).U8(0).Align();
        Count(b, uint32_t(channelFrames.size()));
        for (const auto& c : channelFrames)
        {
            b.Str("smile").U32(0x1234).I32(c[0]).I32(c[1]);
        }
        Count(b, uint32_t(fullWeights.size()));
        for (float w : fullWeights)
            b.F32(w);
        // m_BindPose: identity, then a translation by (1, 2, 3), row by row.
        Count(b, 2);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                b.F32(r == c ? 1.f : 0.f);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                b.F32(r == c ? 1.f : (c == 3 && r < 3 ? float(r + 1) : 0.f));
        Count(b, 2).U32(11).U32(22); // m_BoneNameHashes
        b.U32(33);                     // m_RootBoneNameHash
        b.U8(0).U8(0).U8(1).U8(0).U8(0).Align(); // compression, stream compression, readable, keeps
        rawBuffersOffset = b.data.size();
        Count(b, indexBytes);
        for (size_t i = 0; i < indexBytes / 2 && i < indices.size(); ++i)
            b.U8(uint8_t(indices[i])).U8(uint8_t(indices[i] >> 8));
        b.Align();
        Count(b, skinCount);
        for (uint32_t v = 0; v < skinCount; ++v)
            b.F32(0.4f).F32(0.3f).F32(0.2f).F32(0.1f).I32(0).I32(1).I32(0).I32(1);
        // m_VertexData
        b.U32(currentChannels).U32(vertexCount);
        Count(b, uint32_t(channels.size()));
        for (const auto& c : channels)
            b.U8(c[0]).U8(c[1]).U8(c[2]).U8(c[3]);
        Count(b, uint32_t(streams.size()));
        for (const StoredStream& s : streams)
            b.U32(s.mask).U32(s.offset).U8(s.stride).U8(0).U8(0).U8(0);
        Count(b, uint32_t(blob.size()));
        b.data.insert(b.data.end(), blob.begin(), blob.end());
        b.Align();
        // m_CompressedMesh: five float forms, then six integer forms, all empty.
        for (int i = 0; i < 5; ++i)
        {
            b.U32(i == 0 ? compressionItems : 0).F32(0).F32(0);
            Count(b, 0);
            b.U8(i == 0 ? compressionBitSize : 0).Align();
        }
        for (int i = 0; i < 6; ++i)
        {
            b.U32(0);
            Count(b, 0);
            b.U8(0).Align();
        }
        b.F32(0.5f).F32(0.5f).F32(0).F32(0.5f).F32(0.5f).F32(0); // m_LocalAABB
        b.I32(0);                                                               // m_MeshUsageFlags
        return b.data;
    }
};

class MeshStorageTest : public MeshDeviceTest
{
protected:
    Mesh* Fresh()
    {
        Mesh* m = Mesh::Produce(kMemGeometry);
        owned.push_back(m);
        return m;
    }
    void TearDown() override
    {
        for (Mesh* m : owned)
            DeleteObjectLocked(m);
        MeshDeviceTest::TearDown();
    }
    std::vector<Mesh*> owned;
};

Vector3f Position(const Mesh& mesh, size_t i)
{
    std::vector<Vector3f> points(mesh.GetVertexCount());
    mesh.CopyVertexPositions(points.data());
    return points[i];
}
} // namespace

TEST_F(MeshStorageTest, HandWrittenFixtureReadsToItsValuesAndWritesBackByteEqual)
{
    MeshFixture fixture;
    const std::vector<uint8_t> bytes = fixture.Build();
    ASSERT_TRUE(ReadObjectBytes(*mesh, bytes));
    EXPECT_STREQ(mesh->GetName(), "Tri");
    ASSERT_EQ(mesh->GetSubMeshCount(), 2u);
    EXPECT_EQ(mesh->GetSubMesh(1).firstByte, 6u);
    EXPECT_EQ(mesh->GetSubMesh(1).topology, 1);
    EXPECT_EQ(mesh->GetSubMesh(0).localAABB.GetCenter(), Vector3f(0.5f, 0.5f, 0));
    ASSERT_EQ(mesh->GetVertexCount(), 3u);
    EXPECT_EQ(mesh->GetAvailableChannels(), uint32_t(kVertexMaskVertex | kVertexMaskColor));
    EXPECT_EQ(Position(*mesh, 1), Vector3f(1, 0, 0));
    std::vector<ColorRGBA32> colors(3);
    mesh->GetColors32(colors.data());
    EXPECT_EQ(colors[2].a, 0x80);
    EXPECT_EQ(colors[1].g, 0xFF);
    EXPECT_EQ(mesh->GetIndexCount16(), 6u);
    const BlendShapeData& shapes = mesh->GetBlendShapeData();
    ASSERT_EQ(shapes.channels.size(), 1u);
    EXPECT_EQ(shapes.channels[0].name, "smile");
    EXPECT_EQ(shapes.channels[0].frameCount, 2);
    EXPECT_EQ(shapes.vertices[1].vertex, Vector3f(0, 0, 2));
    EXPECT_EQ(shapes.vertices[1].index, 2u);
    EXPECT_TRUE(shapes.shapes[0].hasNormals);
    EXPECT_EQ(shapes.fullWeights[1], 100.f);
    ASSERT_EQ(mesh->GetBindposes().size(), 2u);
    EXPECT_EQ(mesh->GetBindposes()[1].GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(mesh->GetBoneNameHashes()[1], 22u);
    EXPECT_EQ(mesh->GetRootBoneNameHash(), 33u);
    const BoneInfluence* skin = static_cast<const BoneInfluence*>(mesh->GetBoneWeights(4));
    ASSERT_NE(skin, nullptr);
    EXPECT_FLOAT_EQ(skin[2].weight[3], 0.1f);
    EXPECT_EQ(skin[2].boneIndex[3], 1);
    // Skinned meshes keep positions apart from the other channels: the colour stream at 48.
    EXPECT_EQ(mesh->GetVertexData().GetStream(1).offset, 48u);
    EXPECT_EQ(WriteObjectBytes(*mesh), bytes);
}

TEST_F(MeshStorageTest, TypeTreeFollowsTheLayoutTable)
{
    TypeTree tree;
    GenerateTypeTree(*mesh, tree, 0);
    EXPECT_EQ(tree.type, "Mesh");
    EXPECT_EQ(tree.version, 8);
    const char* const fields[] = {"m_Name", "m_SubMeshes", "m_Shapes", "m_BindPose", "m_BoneNameHashes",
                                  "m_RootBoneNameHash", "m_MeshCompression", "m_StreamCompression", "m_IsReadable",
                                  "m_KeepVertices", "m_KeepIndices", "m_IndexBuffer", "m_Skin", "m_VertexData",
                                  "m_CompressedMesh", "m_LocalAABB", "m_MeshUsageFlags"};
    const char* const types[] = {"string", "vector", "BlendShapeData", "vector", "vector", "unsigned int", "UInt8",
                                 "UInt8", "bool", "bool", "bool", "vector", "vector", "VertexData", "CompressedMesh",
                                 "AABB", "int"};
    ASSERT_EQ(tree.children.size(), 17u);
    size_t i = 0;
    for (const TypeTree& child : tree.children)
    {
        EXPECT_EQ(child.name, fields[i]) << i;
        EXPECT_EQ(child.type, types[i]) << i;
        const bool aligned = i == 10 || i == 11 || i == 13; // the string aligns inside its node
        EXPECT_EQ((child.metaFlags & kMetaAlignBytes) != 0, aligned) << fields[i];
        ++i;
    }
    const TypeTree* subMesh = Node(tree, "m_SubMeshes.Array.data");
    ASSERT_NE(subMesh, nullptr);
    EXPECT_EQ(subMesh->type, "SubMesh");
    EXPECT_EQ(subMesh->version, 2);
    EXPECT_EQ(Node(tree, "m_SubMeshes.Array.data.localAABB.m_Extent.z")->type, "float");
    EXPECT_EQ(Node(tree, "m_Skin.Array.data.boneIndex[3]")->type, "int");
    EXPECT_EQ(Node(tree, "m_Shapes.shapes.Array.data")->type, "MeshBlendShape");
    EXPECT_NE(Node(tree, "m_Shapes.shapes.Array.data.hasTangents")->metaFlags & kMetaAlignBytes, 0u);
    EXPECT_EQ(Node(tree, "m_Shapes.channels.Array.data.name")->type, "string");
    EXPECT_EQ(Node(tree, "m_Shapes.vertices.Array.data.index")->type, "unsigned int");
    EXPECT_EQ(Node(tree, "m_BindPose.Array.data.e32")->type, "float");
    EXPECT_EQ(Node(tree, "m_VertexData.m_Channels.Array.data")->type, "ChannelInfo");
    EXPECT_EQ(Node(tree, "m_VertexData.m_Streams.Array.data.frequency")->type, "UInt16");
    EXPECT_EQ(Node(tree, "m_VertexData.m_DataSize")->type, "TypelessData");

    const TypeTree* compressed = Node(tree, "m_CompressedMesh");
    ASSERT_EQ(compressed->children.size(), 11u);
    const char* const packed[] = {"m_Vertices", "m_UV", "m_BindPoses", "m_Normals", "m_Tangents", "m_Weights",
                                  "m_NormalSigns", "m_TangentSigns", "m_BoneIndices", "m_Triangles", "m_Colors"};
    i = 0;
    for (const TypeTree& vector : compressed->children)
    {
        EXPECT_EQ(vector.name, packed[i]);
        EXPECT_EQ(vector.type, "PackedBitVector");
        std::vector<std::string> names;
        for (const TypeTree& member : vector.children)
            names.push_back(member.name.c_str());
        const std::vector<std::string> floatForm = {"m_NumItems", "m_Range", "m_Start", "m_Data", "m_BitSize"};
        const std::vector<std::string> intForm = {"m_NumItems", "m_Data", "m_BitSize"};
        EXPECT_EQ(names, i < 5 ? floatForm : intForm) << packed[i];
        EXPECT_NE(vector.children.back().metaFlags & kMetaAlignBytes, 0u);
        ++i;
    }
}

namespace
{
// A random mesh over the given channels with three submeshes of mixed topology, skin, bind poses
// and a blend-shape channel.
void FillRandomMesh(Mesh& mesh, uint32_t channels, std::mt19937& random, bool skin)
{
    std::uniform_real_distribution<float> value(-2.f, 2.f);
    const size_t n = 24 + random() % 40;
    std::vector<Vector3f> points(n), normals(n);
    std::vector<Vector4f> tangents(n);
    std::vector<Vector2f> uv0(n), uv1(n);
    std::vector<ColorRGBA32> colors(n);
    for (size_t i = 0; i < n; ++i)
    {
        points[i] = Vector3f(value(random), value(random), value(random));
        normals[i] = Normalize(Vector3f(value(random), value(random), value(random) + 0.01f));
        tangents[i] = Vector4f(normals[i].y, -normals[i].x, 0, (random() & 1) ? 1.f : -1.f);
        uv0[i] = Vector2f(value(random), value(random));
        uv1[i] = Vector2f(value(random), value(random));
        colors[i] = ColorRGBA32{uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())};
    }
    mesh.SetVertices(points.data(), n);
    if (channels & kVertexMaskNormal)
        mesh.SetNormals(normals.data(), n);
    if (channels & kVertexMaskTangent)
        mesh.SetTangents(tangents.data(), n);
    if (channels & kVertexMaskTexCoord0)
        mesh.SetUv(0, uv0.data(), n);
    if (channels & kVertexMaskTexCoord1)
        mesh.SetUv(1, uv1.data(), n);
    if (channels & kVertexMaskColor)
        mesh.SetColors32(colors.data(), n);
    mesh.SetSubMeshCount(3);
    const int topologies[3] = {0, 1, 3};
    for (size_t s = 0; s < 3; ++s)
    {
        std::vector<uint32_t> indices(6 + 3 * (random() % 5));
        for (uint32_t& index : indices)
            index = uint32_t(random() % n);
        ASSERT_TRUE(mesh.SetIndices(indices.data(), indices.size(), s, topologies[s]));
    }
    if (skin)
    {
        std::vector<BoneInfluence> weights(n);
        for (BoneInfluence& w : weights)
            w = BoneInfluence{{0.5f, 0.25f, 0.125f, 0.125f}, {int32_t(random() % 3), 1, 2, 0}};
        ASSERT_TRUE(mesh.SetBoneWeights(weights.data(), n));
        Matrix4x4f poses[3];
        for (Matrix4x4f& pose : poses)
            pose.SetTranslate(Vector3f(value(random), value(random), value(random)));
        mesh.SetBindposes(poses, 3);
        const uint32_t hashes[3] = {1, 2, 3};
        mesh.GetBoneNameHashes().assign(hashes, hashes + 3);
        BlendShapeData& shapes = mesh.GetBlendShapeData();
        shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 1, 0), Vector3f::zero, Vector3f::zero, uint32_t(n - 1)});
        shapes.shapes.push_back(MeshBlendShape{0, 1, false, false});
        shapes.channels.push_back(MeshBlendShapeChannel{"open", 7, 0, 1});
        shapes.fullWeights.push_back(100.f);
    }
}
} // namespace

TEST_F(MeshStorageTest, RandomRawMeshesRoundTripByteIdentically)
{
    std::mt19937 random(7);
    for (uint32_t channels = 0; channels < 64; channels += 1)
    {
        if ((channels & kVertexMaskVertex) == 0)
            continue;
        Mesh* source = Fresh();
        FillRandomMesh(*source, channels, random, (channels & 2) != 0);
        const std::vector<uint8_t> first = WriteObjectBytes(*source);
        Mesh* copy = Fresh();
        ASSERT_TRUE(ReadObjectBytes(*copy, first)) << channels;
        EXPECT_EQ(copy->GetAvailableChannels(), source->GetAvailableChannels());
        EXPECT_EQ(WriteObjectBytes(*copy), first) << channels;
    }
}

TEST_F(MeshStorageTest, StoredStreamOffsetsAreRecomputedAndEmptyStreamsMeanOneFloatStream)
{
    MeshFixture wrongOffsets;
    wrongOffsets.streams[1].offset = 4;
    wrongOffsets.streams[0].stride = 99;
    ASSERT_TRUE(ReadObjectBytes(*mesh, wrongOffsets.Build()));
    EXPECT_EQ(mesh->GetVertexData().GetStream(1).offset, 48u);
    EXPECT_EQ(mesh->GetVertexData().GetStream(0).stride, 12u);
    EXPECT_EQ(Position(*mesh, 2), Vector3f(0, 1, 0));

    // No stream masks: vertex and colour in one float stream from "m_CurrentChannels", 16 bytes a
    // vertex; the blob of 48 bytes holds positions and colours interleaved.
    MeshFixture noStreams;
    noStreams.streams.clear();
    noStreams.skinCount = 0;
    noStreams.channelFrames.clear();
    StoredBytes blob;
    for (int v = 0; v < 3; ++v)
        blob.F32(float(v)).F32(0).F32(0).U32(0xFF000000u | uint32_t(v));
    noStreams.blob = blob.data;
    Mesh* other = Fresh();
    ASSERT_TRUE(ReadObjectBytes(*other, noStreams.Build()));
    EXPECT_EQ(other->GetVertexData().GetStream(0).stride, 16u);
    EXPECT_EQ(other->GetVertexData().GetChannel(kVertexChannelColor).offset, 12u);
    EXPECT_EQ(Position(*other, 2), Vector3f(2, 0, 0));
}

TEST_F(MeshStorageTest, CompressedMeshesStoreEmptyBuffersAndCopiesTakeTheRawOnes)
{
    std::mt19937 random(3);
    FillRandomMesh(*mesh, kVertexMaskAll, random, false);
    mesh->SetMeshCompression(2);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*mesh);

    // After the name and the fields before "m_IndexBuffer": zero index bytes, zero influences
    // and an empty vertex record.
    Mesh* probe = Fresh();
    probe->SetMeshCompression(0);
    const std::vector<uint8_t> raw = [&] {
        mesh->SetMeshCompression(0);
        std::vector<uint8_t> r = WriteObjectBytes(*mesh);
        mesh->SetMeshCompression(2);
        return r;
    }();
    size_t prefix = 0;
    while (prefix < raw.size() && prefix < bytes.size() && raw[prefix] == bytes[prefix])
        ++prefix;
    // The first difference is the compression byte; the raw buffers start at the next word.
    const size_t buffers = (prefix + 3 + 4) / 4 * 4;
    BinaryReadTransfer reader(bytes.data() + buffers, bytes.size() - buffers);
    uint32_t words[5] = {};
    for (uint32_t& w : words)
        reader.ReadValue(w);
    EXPECT_EQ(words[0], 0u); // index bytes
    EXPECT_EQ(words[1], 0u); // influences
    EXPECT_EQ(words[2], 0u); // m_CurrentChannels
    EXPECT_EQ(words[3], 0u); // m_VertexCount
    EXPECT_LT(bytes.size(), raw.size());

    Mesh* read = Fresh();
    ASSERT_TRUE(ReadObjectBytes(*read, bytes));
    EXPECT_EQ(read->GetVertexCount(), mesh->GetVertexCount());
    EXPECT_EQ(read->GetIndexBuffer().size(), mesh->GetIndexBuffer().size());
    EXPECT_TRUE(std::equal(read->GetIndexBuffer().begin(), read->GetIndexBuffer().end(), mesh->GetIndexBuffer().begin()));
    EXPECT_EQ(read->GetAvailableChannels(), mesh->GetAvailableChannels());

    Mesh* copy = Fresh();
    CopySerializedFields(*mesh, *copy);
    ASSERT_EQ(copy->GetVertexData().GetDataSize(), mesh->GetVertexData().GetDataSize());
    EXPECT_EQ(std::memcmp(copy->GetVertexData().GetDataPtr(), mesh->GetVertexData().GetDataPtr(),
                          mesh->GetVertexData().GetDataSize()),
              0);
}

TEST_F(MeshStorageTest, AfterLoadLaysHalfFloatDataOutAsFloatAndUploadsOnce)
{
    // The recording device has no half-float attributes: a mesh stored with half UVs becomes float.
    MeshFixture fixture;
    fixture.skinCount = 0;
    fixture.channelFrames.clear();
    fixture.currentChannels = 0x09;
    fixture.channels = {{0, 0, 0, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 12, 1, 2}, {0, 0, 0, 0}, {0, 0, 0, 0}};
    fixture.streams = {{0x09, 0, 16}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    StoredBytes blob;
    for (int v = 0; v < 3; ++v)
        blob.F32(float(v)).F32(1).F32(2).U8(0x00).U8(0x3C).U8(0x00).U8(0xC0); // (1, -2) as halves
    fixture.blob = blob.data;
    ASSERT_TRUE(ReadObjectBytes(*mesh, fixture.Build()));
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelTexCoord0).format, kChannelFormatFloat16);
    device.ClearLog();
    mesh->AfterLoad(kAwakeDefault);
    EXPECT_EQ(mesh->GetVertexData().GetChannel(kVertexChannelTexCoord0).format, kChannelFormatFloat);
    std::vector<Vector2f> uv(3);
    mesh->GetUv(0, uv.data());
    EXPECT_EQ(uv[2], Vector2f(1, -2));
    EXPECT_NE(mesh->GetVBO(), nullptr);
    EXPECT_NE(mesh->GetMeshID(), 0);
}

namespace
{
struct DamageCase
{
    const char* name;
    std::function<void(MeshFixture&)> damage;
};

std::ostream& operator<<(std::ostream& out, const DamageCase& c)
{
    return out << c.name;
}

class MeshDamageTest : public MeshStorageTest, public ::testing::WithParamInterface<DamageCase>
{
};
} // namespace

TEST_P(MeshDamageTest, DamagedFieldIsRefusedAndTheMeshKeepsItsData)
{
    MeshFixture good;
    const std::vector<uint8_t> goodBytes = good.Build();
    ASSERT_TRUE(ReadObjectBytes(*mesh, goodBytes));
    MeshFixture bad;
    GetParam().damage(bad);
    LogRecorder log;
    ReadObjectBytes(*mesh, bad.Build());
    EXPECT_EQ(log.Count("corrupted"), 1u);
    EXPECT_EQ(WriteObjectBytes(*mesh), goodBytes);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, MeshDamageTest,
    ::testing::Values(
        DamageCase{"Format4", [](MeshFixture& f) { f.channels[2][2] = 4; }},
        DamageCase{"Format255", [](MeshFixture& f) { f.channels[0][2] = 255; }},
        DamageCase{"Dimension5", [](MeshFixture& f) { f.channels[0][3] = 5; }},
        DamageCase{"Dimension255", [](MeshFixture& f) { f.channels[2][3] = 255; }},
        DamageCase{"FiveChannels", [](MeshFixture& f) { f.channels.pop_back(); }},
        DamageCase{"SevenChannels", [](MeshFixture& f) { f.channels.push_back({0, 0, 0, 0}); }},
        DamageCase{"ChannelInTwoStreams", [](MeshFixture& f) { f.streams[1].mask = 5; }},
        DamageCase{"ShortBlob", [](MeshFixture& f) { f.blob.resize(59); }},
        DamageCase{"SubMeshPastIndices", [](MeshFixture& f) { f.subMeshes[1].indexCount = 4; }},
        DamageCase{"OddByteOffset", [](MeshFixture& f) { f.subMeshes[1].firstByte = 5; }},
        DamageCase{"IndexAtVertexCount", [](MeshFixture& f) { f.indices[4] = 3; }},
        DamageCase{"VertexRangePastVertices", [](MeshFixture& f) { f.subMeshes[0].firstVertex = 1; }},
        DamageCase{"SkinShorterThanVertices", [](MeshFixture& f) { f.skinCount = 2; }},
        DamageCase{"SkinLongerThanVertices", [](MeshFixture& f) { f.skinCount = 4; }},
        DamageCase{"BlendVertexIndexAtVertexCount", [](MeshFixture& f) { f.shapeVertexIndices[1] = 3; }},
        DamageCase{"ShapeRangePastVertices", [](MeshFixture& f) { f.shapes[1] = {1, 2}; }},
        DamageCase{"FrameRangePastShapes", [](MeshFixture& f) { f.channelFrames[0] = {1, 2}; }},
        DamageCase{"NegativeFrameIndex", [](MeshFixture& f) { f.channelFrames[0] = {-1, 1}; }},
        DamageCase{"FullWeightMissing", [](MeshFixture& f) { f.fullWeights.pop_back(); }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

TEST_F(MeshStorageTest, TruncationAtEveryByteIsRefusedWithOneMessage)
{
    MeshFixture fixture;
    const std::vector<uint8_t> bytes = fixture.Build();
    ASSERT_TRUE(ReadObjectBytes(*mesh, bytes));
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(length));
        LogRecorder log;
        BinaryReadTransfer reader(cut.data(), cut.size());
        mesh->TransferRead(reader);
        EXPECT_EQ(log.Count("corrupted"), 1u) << length;
        // The name part reads before the mesh's own checks; the stored mesh data stays whole.
        EXPECT_EQ(mesh->GetVertexCount(), 3u) << length;
        EXPECT_EQ(mesh->GetIndexCount16(), 6u) << length;
    }
}

TEST_F(MeshStorageTest, HugeCountsAndFlippedBytesNeitherCrashNorAllocateBeyondTheInput)
{
    MeshFixture fixture;
    const std::vector<uint8_t> bytes = fixture.Build();
    ASSERT_TRUE(ReadObjectBytes(*mesh, bytes));
    for (size_t offset : fixture.countOffsets)
        for (uint32_t count : {0x80000000u, 0xFFFFFFFFu})
        {
            std::vector<uint8_t> damaged = bytes;
            std::memcpy(&damaged[offset], &count, 4);
            LogRecorder log;
            BinaryReadTransfer reader(damaged.data(), damaged.size());
            mesh->TransferRead(reader);
            EXPECT_GE(log.Count("corrupted"), 1u) << offset;
            EXPECT_EQ(mesh->GetVertexCount(), 3u);
        }
    for (size_t offset = 0; offset < bytes.size(); ++offset)
    {
        std::vector<uint8_t> damaged = bytes;
        damaged[offset] ^= 0xA5;
        LogRecorder log;
        BinaryReadTransfer reader(damaged.data(), damaged.size());
        Mesh* target = Fresh();
        target->TransferRead(reader);
        // Whatever was accepted is consistent enough to be drawn from and written again.
        target->AfterLoad(kAwakeDefault);
        WriteObjectBytes(*target);
        DeleteObjectLocked(target);
        owned.pop_back();
    }
}

// ------------------------------------------------------------------------------------ compression

namespace
{
struct PackCase
{
    const char* name;
    std::vector<float> values;
    int bits;
    bool adjust;
    int expectedBits;
    std::function<void(const std::vector<float>& decoded)> check;
};

std::ostream& operator<<(std::ostream& out, const PackCase& c)
{
    return out << c.name;
}

class PackFloatsTest : public ::testing::TestWithParam<PackCase>
{
};

std::vector<float> Span(float from, float to, int n)
{
    std::vector<float> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = from + (to - from) * float(i) / float(n - 1);
    return values;
}
} // namespace

TEST_P(PackFloatsTest, BitsAndDecodedValues)
{
    const PackCase& c = GetParam();
    PackedFloatVector packed;
    packed.PackFloats(c.values.data(), 1, sizeof(float), c.values.size(), c.bits, c.adjust);
    EXPECT_EQ(packed.m_BitSize, c.expectedBits);
    EXPECT_EQ(packed.m_Data.size(), (c.values.size() * size_t(c.expectedBits) + 7) / 8);
    std::vector<float> decoded(c.values.size());
    packed.UnpackFloats(decoded.data(), 1, sizeof(float), 0, -1);
    c.check(decoded);
}

INSTANTIATE_TEST_SUITE_P(
    Edges, PackFloatsTest,
    ::testing::Values(
        PackCase{"PositionsLevel3", Span(0, 1, 37), 10, false, 10,
                 [](const std::vector<float>& d) {
                     for (float v : d)
                         EXPECT_NEAR(v * 1023.f, std::round(v * 1023.f), 1e-3f) << v;
                 }},
        PackCase{"UVsSpanning4Level1", Span(0, 4, 20), 16, true, 18, [](const std::vector<float>&) {}},
        PackCase{"UVsSpanningAQuarterLevel3", Span(0, 0.25f, 20), 8, true, 6, [](const std::vector<float>&) {}},
        PackCase{"UVsSpanningAThousandth", Span(0.3f, 0.301f, 20), 8, true, 0,
                 [](const std::vector<float>& d) {
                     for (float v : d)
                         EXPECT_EQ(v, 0.3f);
                 }},
        PackCase{"UVsAllHalf", std::vector<float>(9, 0.5f), 16, true, 16,
                 [](const std::vector<float>& d) {
                     for (float v : d)
                         EXPECT_EQ(v, 0.5f);
                 }}),
    [](const ::testing::TestParamInfo<PackCase>& info) { return std::string(info.param.name); });

TEST(PackedIntVectorTest, BitSizesFollowTheLargestValueAndValuesStraddleBytes)
{
    PackedIntVector packed;
    const uint32_t values[] = {5, 0, 7, 3, 6};
    packed.PackInts(values, 5);
    EXPECT_EQ(packed.m_BitSize, 3);
    ASSERT_EQ(packed.m_Data.size(), 2u);
    // 101 000 111 011 110, lowest bits first.
    EXPECT_EQ(packed.m_Data[0], 0xC5);
    EXPECT_EQ(packed.m_Data[1], 0x67);
    uint32_t out[5];
    packed.UnpackInts(out);
    EXPECT_TRUE(std::equal(out, out + 5, values));
    const uint32_t full[] = {0xFFFFFFFFu, 1};
    packed.PackInts(full, 2);
    EXPECT_EQ(packed.m_BitSize, 32);
    packed.UnpackInts(out);
    EXPECT_EQ(out[0], 0xFFFFFFFFu);
    packed.PackInts(nullptr, 0);
    EXPECT_EQ(packed.m_BitSize, 0);
    EXPECT_TRUE(packed.m_Data.empty());
}

TEST_F(MeshStorageTest, CompressionEdgeCases)
{
    // Weights (0.5, 0.5, 0, 0) and four of 0.25.
    Vector3f points[2] = {Vector3f(0, 0, 0), Vector3f(1, 1, 1)};
    mesh->SetVertices(points, 2);
    BoneInfluence weights[2] = {{{0.5f, 0.5f, 0, 0}, {3, 4, 0, 0}}, {{0.25f, 0.25f, 0.25f, 0.25f}, {1, 2, 3, 4}}};
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 2));
    CompressedMesh compressed;
    compressed.Compress(*mesh, 2);
    std::vector<uint32_t> w(compressed.m_Weights.m_NumItems), b(compressed.m_BoneIndices.m_NumItems);
    compressed.m_Weights.UnpackInts(w.data());
    compressed.m_BoneIndices.UnpackInts(b.data());
    EXPECT_EQ(w, (std::vector<uint32_t>{15, 16, 7, 7, 7}));
    EXPECT_EQ(b, (std::vector<uint32_t>{3, 4, 1, 2, 3, 4}));
    Mesh* decoded = Fresh();
    ASSERT_EQ(compressed.Decompress(*decoded), nullptr);
    const BoneInfluence* skin = static_cast<const BoneInfluence*>(decoded->GetBoneWeights(4));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin[0].weight[0], 15.f / 31);
    EXPECT_EQ(skin[0].weight[1], 16.f / 31);
    EXPECT_EQ(skin[0].weight[2], 0.f);
    EXPECT_EQ(skin[1].weight[3], 10.f / 31);
    EXPECT_EQ(skin[1].boneIndex[3], 4);

    // A normal whose quantised x and y leave the unit circle comes back in the plane.
    Mesh* normals = Fresh();
    Vector3f three[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
    normals->SetVertices(three, 3);
    Vector3f n[3] = {Vector3f(0.7071f, 0.7071f, 0), Vector3f(-1, -1, 0) * 0.7071f, Vector3f(0, 0, -1)};
    normals->SetNormals(n, 3);
    CompressedMesh c2;
    c2.Compress(*normals, 3);
    Mesh* back = Fresh();
    ASSERT_EQ(c2.Decompress(*back), nullptr);
    std::vector<Vector3f> got(3);
    const StrideIterator<Vector3f> it = back->GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    for (int i = 0; i < 3; ++i)
    {
        got[size_t(i)] = it[size_t(i)];
        EXPECT_NEAR(Magnitude(got[size_t(i)]), 1.f, 1e-3f) << i;
    }
    EXPECT_NEAR(got[2].z, -1.f, 1e-3f);

    // Only UV set 1: no UVs, one message per compression.
    Mesh* uv1 = Fresh();
    uv1->SetVertices(three, 3);
    Vector2f uv[3] = {Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)};
    uv1->SetUv(1, uv, 3);
    LogRecorder log;
    CompressedMesh c3;
    c3.Compress(*uv1, 1);
    EXPECT_EQ(c3.m_UV.m_NumItems, 0u);
    EXPECT_EQ(log.Count("Mesh compression doesn't work on Meshes which only have a UV1 channel but no UV0 channel. "
                        "UVs will be dropped."),
              1u);
}

TEST_F(MeshStorageTest, RandomMeshesDecodeWithinTheirQuantisationStep)
{
    std::mt19937 random(11);
    for (int level = 1; level <= 3; ++level)
    {
        Mesh* source = Fresh();
        FillRandomMesh(*source, kVertexMaskAll, random, true);
        CompressedMesh compressed;
        compressed.Compress(*source, level);
        Mesh* decoded = Fresh();
        ASSERT_EQ(compressed.Decompress(*decoded), nullptr);
        ASSERT_EQ(decoded->GetVertexCount(), source->GetVertexCount());
        const float step = compressed.m_Vertices.m_Range / float((1u << compressed.m_Vertices.m_BitSize) - 1);
        const VertexData& a = source->GetVertexData();
        const VertexData& b = decoded->GetVertexData();
        const auto pa = a.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
        const auto pb = b.MakeChannelIterator<Vector3f>(kVertexChannelVertex);
        const auto na = a.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        const auto nb = b.MakeChannelIterator<Vector3f>(kVertexChannelNormal);
        const auto ca = a.MakeChannelIterator<uint32_t>(kVertexChannelColor);
        const auto cb = b.MakeChannelIterator<uint32_t>(kVertexChannelColor);
        const BoneInfluence* skin = static_cast<const BoneInfluence*>(decoded->GetBoneWeights(4));
        for (uint32_t i = 0; i < source->GetVertexCount(); ++i)
        {
            for (int k = 0; k < 3; ++k)
                EXPECT_LE(std::fabs(pa[i][k] - pb[i][k]), step * 1.001f + 1e-6f) << level;
            EXPECT_NEAR(Magnitude(nb[i]), 1.f, 1e-3f);
            EXPECT_EQ(na[i].z > 0, !std::signbit(nb[i].z));
            EXPECT_EQ(ca[i], cb[i]);
            EXPECT_NEAR(skin[i].weight[0] + skin[i].weight[1] + skin[i].weight[2] + skin[i].weight[3], 1.f, 1e-5f);
        }
        EXPECT_TRUE(std::equal(decoded->GetIndexBuffer().begin(), decoded->GetIndexBuffer().end(),
                               source->GetIndexBuffer().begin()));
    }
}

TEST(PackedQuatVectorTest, UnitQuaternionsKeepTheirStepAndTiesLeaveOutTheEarlierComponent)
{
    std::mt19937 random(5);
    std::normal_distribution<float> normal;
    std::vector<Quaternionf> quats(500);
    for (Quaternionf& q : quats)
        q = Normalize(Quaternionf(normal(random), normal(random), normal(random), normal(random)));
    PackedQuatVector packed;
    packed.PackQuats(quats.data(), quats.size());
    ASSERT_EQ(packed.m_Data.size(), 4 * quats.size());
    std::vector<Quaternionf> back(quats.size());
    packed.UnpackQuats(back.data());
    for (size_t i = 0; i < quats.size(); ++i)
    {
        const float a[4] = {quats[i].x, quats[i].y, quats[i].z, quats[i].w};
        const float b[4] = {back[i].x, back[i].y, back[i].z, back[i].w};
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(a[k], b[k], 2.0f / 511 + 1e-2f) << i;
    }
    const Quaternionf tie(0.5f, -0.5f, 0.5f, 0.5f);
    packed.PackQuats(&tie, 1);
    EXPECT_EQ(packed.m_Data[0] & 3, 0);
}

TEST(CompressedQuaternionCurveTest, KeyTimesAreHundredths)
{
    AnimationCurveQuat curve;
    const Quaternionf identity(0, 0, 0, 1);
    const AnimationCurveQuat::Key keys[] = {{0.004f, identity}, {0.016f, identity}};
    curve.Assign(keys, 2, kCurveWrapLoop, kCurveWrapPingPong);
    CompressedQuaternionCurve compressed;
    compressed.Compress(curve, "Root/Arm");
    AnimationCurveQuat back;
    std::string path;
    ASSERT_TRUE(compressed.Decompress(back, path));
    ASSERT_EQ(back.GetKeyCount(), 2);
    EXPECT_EQ(back.GetKey(0).time, 0.f);
    EXPECT_EQ(back.GetKey(1).time, 0.01f);
    EXPECT_EQ(path, "Root/Arm");
    EXPECT_EQ(back.GetPreInfinityCode(), kCurveWrapLoop);
    EXPECT_EQ(back.GetPostInfinityCode(), kCurveWrapPingPong);
    EXPECT_EQ(compressed.m_Slopes.m_NumItems, 8u); // equal slopes: in-slopes only
}

namespace
{
struct CompressedDamage
{
    const char* name;
    std::function<void(CompressedMesh&)> damage;
};

std::ostream& operator<<(std::ostream& out, const CompressedDamage& c)
{
    return out << c.name;
}

class CompressedDamageTest : public MeshStorageTest, public ::testing::WithParamInterface<CompressedDamage>
{
};
} // namespace

TEST_P(CompressedDamageTest, IsRefusedBeforeTheMeshChanges)
{
    std::mt19937 random(2);
    Mesh* source = Fresh();
    FillRandomMesh(*source, kVertexMaskAll, random, true);
    CompressedMesh compressed;
    compressed.Compress(*source, 2);
    GetParam().damage(compressed);
    Mesh* target = Fresh();
    PeakHeapRise peak;
    EXPECT_NE(compressed.Decompress(*target), nullptr);
    EXPECT_LT(peak.Bytes(), size_t(1u << 20));
    EXPECT_EQ(target->GetVertexCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Vectors, CompressedDamageTest,
    ::testing::Values(CompressedDamage{"BitSize33", [](CompressedMesh& c) { c.m_Vertices.m_BitSize = 33; }},
                      CompressedDamage{"BitSize255", [](CompressedMesh& c) { c.m_Colors.m_BitSize = 255; }},
                      CompressedDamage{"ItemsBeyondData", [](CompressedMesh& c) { c.m_Triangles.m_NumItems += 8; }},
                      CompressedDamage{"PartVertex", [](CompressedMesh& c) {
                          c.m_Vertices.m_NumItems -= 1;
                      }},
                      CompressedDamage{"UVCount", [](CompressedMesh& c) { c.m_UV.m_NumItems -= 2; }},
                      CompressedDamage{"NormalSigns", [](CompressedMesh& c) { c.m_NormalSigns.m_NumItems -= 1; }},
                      CompressedDamage{"TangentCount", [](CompressedMesh& c) { c.m_Tangents.m_NumItems -= 2; }},
                      CompressedDamage{"ColorCount", [](CompressedMesh& c) { c.m_Colors.m_NumItems -= 1; }},
                      CompressedDamage{"WeightsEndEarly", [](CompressedMesh& c) {
                          c.m_Weights.m_NumItems /= 2;
                      }},
                      // Bit size 0: the data holds nothing, so no count is bounded by it.
                      CompressedDamage{"BindPosesWithoutData", [](CompressedMesh& c) {
                          c.m_BindPoses.m_BitSize = 0;
                          c.m_BindPoses.m_NumItems = 16u << 20;
                      }},
                      CompressedDamage{"TrianglesWithoutData", [](CompressedMesh& c) {
                          c.m_Triangles.m_BitSize = 0;
                          c.m_Triangles.m_Data.clear();
                      }},
                      CompressedDamage{"WeightsWithoutData", [](CompressedMesh& c) {
                          c.m_Weights.m_BitSize = 0;
                          c.m_Weights.m_Data.clear();
                          c.m_Weights.m_NumItems = 1u << 24;
                      }},
                      CompressedDamage{"BonesWithoutData", [](CompressedMesh& c) {
                          c.m_BoneIndices.m_BitSize = 0;
                          c.m_BoneIndices.m_Data.clear();
                          c.m_BoneIndices.m_NumItems = 1u << 24;
                      }},
                      CompressedDamage{"MoreBonesThanFourAVertex", [](CompressedMesh& c) {
                          c.m_BoneIndices.m_NumItems = c.m_Vertices.m_NumItems / 3 * 4 + 1;
                          c.m_BoneIndices.m_Data.resize(c.m_BoneIndices.m_NumItems * 4);
                      }}),
    [](const ::testing::TestParamInfo<CompressedDamage>& info) { return std::string(info.param.name); });

// A stored compressed mesh with any one word replaced (counts, bit sizes with their padding) is
// read or refused within a bounded allocation: no count claims more than its data or the vertex
// count allows.
TEST_F(MeshStorageTest, EveryWordOfAStoredCompressedMeshReplacedStaysWithinBoundedMemory)
{
    std::mt19937 random(5);
    FillRandomMesh(*mesh, kVertexMaskAll, random, true);
    mesh->SetMeshCompression(2);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*mesh);
    size_t largest = 0, largestAt = 0;
    for (size_t at = 0; at + 4 <= bytes.size(); at += 4)
        for (uint32_t value : {0u, 0x01000000u, 0x80000000u, 0xFFFFFFFFu})
        {
            std::vector<uint8_t> damaged = bytes;
            PutU32(damaged, at, value);
            LogRecorder quiet;
            Mesh* target = Fresh();
            PeakHeapRise peak;
            BinaryReadTransfer reader(damaged.data(), damaged.size());
            target->TransferRead(reader);
            if (peak.Bytes() > largest)
                largest = peak.Bytes(), largestAt = at;
            DeleteObjectLocked(target);
            owned.pop_back();
        }
    EXPECT_LT(largest, size_t(4u << 20)) << "word at " << largestAt << " of " << bytes.size() << " bytes";
}

namespace
{
std::string Hex(const std::vector<uint8_t>& data)
{
    if (data.empty())
        return "-";
    std::string text;
    char digits[3];
    for (uint8_t byte : data)
    {
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        text += digits;
    }
    return text;
}
} // namespace

TEST_F(MeshStorageTest, IndependentDecoderUnpacksEveryVectorLikeTheEngine)
{
    std::mt19937 random(19);
    Mesh* source = Fresh();
    FillRandomMesh(*source, kVertexMaskAll, random, true);
    CompressedMesh compressed;
    compressed.Compress(*source, 2);
    const PackedFloatVector* floats[] = {&compressed.m_Vertices, &compressed.m_UV, &compressed.m_Normals,
                                         &compressed.m_Tangents};
    const PackedIntVector* ints[] = {&compressed.m_Weights, &compressed.m_NormalSigns, &compressed.m_TangentSigns,
                                     &compressed.m_BoneIndices, &compressed.m_Triangles, &compressed.m_Colors};
    const std::string input = ::testing::TempDir() + "packed_vectors.txt";
    {
        std::ofstream out(input);
        for (const PackedFloatVector* v : floats)
            out << v->m_NumItems << ' ' << int(v->m_BitSize) << ' ' << Hex(v->m_Data) << '\n';
        for (const PackedIntVector* v : ints)
            out << v->m_NumItems << ' ' << int(v->m_BitSize) << ' ' << Hex(v->m_Data) << '\n';
    }
    const std::string command = std::string(VOREL_PYTHON) + " " + VOREL_MESHES_TESTS_DIR + "/unpack_bits.py < " + input;
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    while (size_t n = fread(buffer, 1, sizeof(buffer), pipe))
        output.append(buffer, n);
    ASSERT_EQ(pclose(pipe), 0);
    std::istringstream lines(output);
    auto nextValues = [&lines]() {
        std::string line;
        std::getline(lines, line);
        std::istringstream fields(line);
        std::vector<uint32_t> values;
        for (uint32_t v; fields >> v;)
            values.push_back(v);
        return values;
    };
    for (const PackedFloatVector* v : floats)
    {
        const std::vector<uint32_t> quantised = nextValues();
        ASSERT_EQ(quantised.size(), v->m_NumItems);
        std::vector<float> engine(v->m_NumItems);
        v->UnpackFloats(engine.data(), 1, sizeof(float), 0, -1);
        const float denominator = (1.0f / v->m_Range) * float(double((uint64_t(1) << v->m_BitSize) - 1));
        for (size_t i = 0; i < quantised.size(); ++i)
            EXPECT_EQ(engine[i], float(quantised[i]) / denominator + v->m_Start) << i;
    }
    for (const PackedIntVector* v : ints)
    {
        const std::vector<uint32_t> independent = nextValues();
        std::vector<uint32_t> engine(v->m_NumItems);
        v->UnpackInts(engine.data());
        EXPECT_EQ(independent, engine);
    }
}
