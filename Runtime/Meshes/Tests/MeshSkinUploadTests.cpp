#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <cstring>

namespace
{
std::vector<Vector3f> Grid(size_t n)
{
    std::vector<Vector3f> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = Vector3f((float)(i % 4), (float)(i / 4), 0.5f);
    return points;
}

// ------------------------------------------------------------------ skin data

TEST_F(MeshDeviceTest, TwoBoneViewRenormalisesTheFirstTwoWeights)
{
    mesh->SetVertices(Grid(2).data(), 2);
    const BoneInfluence weights[2] = {{{0.6f, 0.2f, 0.2f, 0.0f}, {0, 1, 2, 3}}, {{0, 0, 1, 0}, {4, 5, 6, 0}}};
    ASSERT_TRUE(mesh->SetBoneWeights(weights, 2));
    const TwoBoneInfluence* two = static_cast<const TwoBoneInfluence*>(mesh->GetBoneWeights(2));
    EXPECT_FLOAT_EQ(0.75f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.25f, two[0].weight[1]);
    EXPECT_EQ(0, two[0].boneIndex[0]);
    EXPECT_EQ(1, two[0].boneIndex[1]);
    // No weight on the first two bones: the first bone alone, no NaN.
    EXPECT_EQ(1.0f, two[1].weight[0]);
    EXPECT_EQ(0.0f, two[1].weight[1]);
    const int32_t* one = static_cast<const int32_t*>(mesh->GetBoneWeights(1));
    EXPECT_EQ(4, one[1]);
    EXPECT_EQ(nullptr, mesh->GetBoneWeights(3));
    // The highest index counts an influence of weight 0.
    EXPECT_EQ(6, mesh->GetMaxBoneIndex());
}

TEST_F(MeshDeviceTest, BoneWeightsMoveColourAndUVsIntoStreamOneAndBack)
{
    mesh->SetVertices(Grid(4).data(), 4);
    const std::vector<ColorRGBA32> colors = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}};
    const std::vector<Vector2f> uvs = {{1, 2}, {3, 4}, {5, 6}, {7, 8}};
    mesh->SetColors32(colors.data(), 4);
    mesh->SetUv(0, uvs.data(), 4);
    const std::vector<BoneInfluence> weights(4, BoneInfluence{{1, 0, 0, 0}, {0, 0, 0, 0}});
    LogRecorder log;
    EXPECT_FALSE(mesh->SetBoneWeights(weights.data(), 3));
    EXPECT_EQ(1u, log.Count("Mesh.boneWeights is out of bounds. The supplied array needs to be the same size as the "
                            "Mesh.vertices array."));
    ASSERT_TRUE(mesh->SetBoneWeights(weights.data(), 4));
    EXPECT_EQ(1, mesh->GetVertexData().GetChannel(kVertexChannelColor).stream);
    EXPECT_EQ(1, mesh->GetVertexData().GetChannel(kVertexChannelTexCoord0).stream);
    std::vector<ColorRGBA32> c(4);
    std::vector<Vector2f> u(4);
    mesh->GetColors32(c.data());
    mesh->GetUv(0, u.data());
    EXPECT_EQ(0, std::memcmp(colors.data(), c.data(), 16));
    EXPECT_EQ(7.0f, u[3].x);
    ASSERT_TRUE(mesh->SetBoneWeights(nullptr, 0));
    EXPECT_EQ(0u, mesh->GetVertexData().GetStream(1).channelMask);
    mesh->GetColors32(c.data());
    EXPECT_EQ(0, std::memcmp(colors.data(), c.data(), 16));
}

TEST_F(MeshDeviceTest, BoneBoundsFollowTheBindPoseCount)
{
    const Vector3f p[2] = {{1, 0, 0}, {0, 2, 0}};
    mesh->SetVertices(p, 2);
    const BoneInfluence weights[2] = {{{1, 0, 0, 0}, {0, 2, 0, 0}}, {{0.5f, 0.5f, 0, 0}, {0, 1, 0, 0}}};
    mesh->SetBoneWeights(weights, 2);
    Matrix4x4f poses[3];
    for (auto& m : poses)
        m.SetIdentity();
    poses[1].m_Data[12] = 10.0f;
    mesh->SetBindposes(poses, 3);
    const DynamicArray<MinMaxAABB>& bounds = mesh->GetCachedBonesBounds();
    ASSERT_EQ(3u, bounds.size());
    EXPECT_EQ(Vector3f(0, 0, 0), bounds[0].m_Min);
    EXPECT_EQ(Vector3f(1, 2, 0), bounds[0].m_Max);
    EXPECT_EQ(Vector3f(10, 2, 0), bounds[1].m_Min);
    EXPECT_FALSE(bounds[2].IsValid()); // bone 2 has only an influence of weight 0
    // An equal count does not recompute, a changed one does.
    poses[1].m_Data[12] = 20.0f;
    mesh->SetBindposes(poses, 3);
    EXPECT_EQ(10.0f, mesh->GetCachedBonesBounds()[1].m_Min.x);
    mesh->SetBindposes(poses, 2);
    EXPECT_EQ(20.0f, mesh->GetCachedBonesBounds()[1].m_Min.x);
}

TEST_F(MeshDeviceTest, BoneBoundsTransformBothBlendShapeCorners)
{
    const Vector3f p[1] = {{1, 1, 1}};
    mesh->SetVertices(p, 1);
    const BoneInfluence weights[1] = {{{1, 0, 0, 0}, {0, 0, 0, 0}}};
    mesh->SetBoneWeights(weights, 1);
    Matrix4x4f pose;
    pose.SetIdentity();
    pose.m_Data[0] = -1.0f; // mirrors x: the corners swap
    mesh->SetBindposes(&pose, 1);
    mesh->GetBlendShapeData().vertices.push_back(
        BlendShapeVertex{Vector3f(2, 0, 0), Vector3f::zero, Vector3f::zero, 0});
    const MinMaxAABB box = mesh->GetCachedBonesBounds()[0];
    EXPECT_EQ(Vector3f(-3, 1, 1), box.m_Min);
    EXPECT_EQ(Vector3f(-1, 1, 1), box.m_Max);
}

// ------------------------------------------------------------------ upload

void MakeTriangle(Mesh& mesh)
{
    mesh.SetVertices(Grid(3).data(), 3);
    const uint32_t tri[3] = {0, 1, 2};
    mesh.SetIndices(tri, 3, 0, 0);
}

TEST_F(MeshDeviceTest, NoTrianglesNoBuffer)
{
    mesh->SetVertices(Grid(3).data(), 3);
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(nullptr, mesh->GetSharedVBO(1));
    EXPECT_EQ(0u, CountLog("CreateVBO"));
    mesh->SetSubMeshCount(1);
    const uint32_t tri[3] = {0, 1, 2};
    mesh->SetIndices(tri, 3, 0, 0);
    EXPECT_NE(nullptr, mesh->GetSharedVBO(1));
    EXPECT_EQ(1u, CountLog("CreateVBO"));
}

TEST_F(MeshDeviceTest, AskingForColoursAddsWhiteAndResendsVertices)
{
    MakeTriangle(*mesh);
    mesh->GetSharedVBO(0x01);
    EXPECT_EQ(1u, CountLog("VBO::UpdateVertexData"));
    mesh->GetSharedVBO(0x05);
    EXPECT_EQ(2u, CountLog("VBO::UpdateVertexData"));
    ASSERT_TRUE(mesh->GetVertexData().HasChannel(kVertexChannelColor));
    std::vector<ColorRGBA32> c(3);
    mesh->GetColors32(c.data());
    EXPECT_EQ(255, c[2].r & c[2].g & c[2].b & c[2].a);
}

TEST_F(MeshDeviceTest, SecondUVSetIsDescribedAsAViewOfTheFirst)
{
    MakeTriangle(*mesh);
    const std::vector<Vector2f> uvs(3, Vector2f{0.5f, 0.25f});
    mesh->SetUv(0, uvs.data(), 3);
    const std::vector<uint8_t> before(mesh->GetVertexData().GetDataPtr(),
                                      mesh->GetVertexData().GetDataPtr() + mesh->GetVertexData().GetDataSize());
    VertexBufferData desc;
    mesh->GetVertexBufferData(desc, 0x09);
    const ChannelInfo& uv0 = desc.channels[kVertexChannelTexCoord0];
    const ChannelInfo& uv1 = desc.channels[kVertexChannelTexCoord1];
    EXPECT_TRUE(uv0.stream == uv1.stream && uv0.offset == uv1.offset && uv0.format == uv1.format &&
                uv0.dimension == uv1.dimension);
    EXPECT_TRUE(desc.streams[uv0.stream].channelMask & kVertexMaskTexCoord1);
    EXPECT_FALSE(mesh->GetVertexData().HasChannel(kVertexChannelTexCoord1));
    EXPECT_EQ(0, std::memcmp(before.data(), desc.buffer, before.size()));

    mesh->SetUv(0, nullptr, 0);
    mesh->SetUv(1, uvs.data(), 3);
    mesh->GetVertexBufferData(desc, 0x11);
    EXPECT_FALSE(desc.channels[kVertexChannelTexCoord0].IsValid());
}

TEST_F(MeshDeviceTest, DynamicMeshSetsTheDynamicModes)
{
    MakeTriangle(*mesh);
    mesh->MarkDynamic();
    VBO* vbo = mesh->GetSharedVBO(1);
    ASSERT_NE(nullptr, vbo);
    EXPECT_EQ(kStreamModeDynamic, vbo->GetStreamMode(0));
    EXPECT_TRUE(vbo->GetIndicesDynamic());
}

TEST_F(MeshDeviceTest, ClearingTrianglesDeletesTheBuffer)
{
    MakeTriangle(*mesh);
    ASSERT_NE(nullptr, mesh->GetSharedVBO(1));
    mesh->SetIndices(nullptr, 0, 0, 0);
    mesh->SetSubMeshCount(0);
    EXPECT_EQ(nullptr, mesh->GetSharedVBO(1));
    EXPECT_EQ(1u, CountLog("DeleteVBO"));
}

// A buffer that reports its vertex storage lost once.
class LosingVBO : public RecordingVBO
{
public:
    using RecordingVBO::RecordingVBO;
    bool IsVertexBufferLost() const override { return lost; }
    void UpdateVertexData(const VertexBufferData& data) override
    {
        lost = false;
        RecordingVBO::UpdateVertexData(data);
    }
    bool lost = false;
};

class LosingDevice : public GfxDeviceRecording
{
public:
    VBO* CreateVBO() override
    {
        vbo = new LosingVBO(Log());
        return vbo;
    }
    void DeleteVBO(VBO* v) override { delete v; }
    LosingVBO* vbo = nullptr;
};

TEST_F(MeshDeviceTest, LostVerticesAreResentAlone)
{
    LosingDevice losing;
    SetGfxDevice(&losing);
    MakeTriangle(*mesh);
    mesh->GetSharedVBO(1);
    losing.vbo->lost = true;
    mesh->GetSharedVBO(1);
    size_t vertices = 0, indices = 0;
    for (const std::string& line : losing.Log())
    {
        vertices += line.rfind("VBO::UpdateVertexData", 0) == 0;
        indices += line.rfind("VBO::UpdateIndexData", 0) == 0;
    }
    EXPECT_EQ(2u, vertices);
    EXPECT_EQ(1u, indices);
    DeleteObjectLocked(mesh);
    mesh = Mesh::Produce(kMemGeometry);
    SetGfxDevice(&device);
}

TEST_F(MeshDeviceTest, UnchangedMeshUploadsOnce)
{
    MakeTriangle(*mesh);
    for (int i = 0; i < 100; ++i)
        mesh->GetSharedVBO(0x01);
    EXPECT_EQ(1u, CountLog("VBO::UpdateVertexData"));
    EXPECT_EQ(1u, CountLog("VBO::UpdateIndexData"));
}

TEST_F(MeshDeviceTest, UploadMeshDataMakesTheMeshUnreadable)
{
    MakeTriangle(*mesh);
    EXPECT_TRUE(mesh->GetIsReadable());
    mesh->UploadMeshData(true);
    EXPECT_FALSE(mesh->GetIsReadable());
    EXPECT_EQ(3u, mesh->GetVertexCount());
    EXPECT_NE(nullptr, mesh->GetVBO());
}

TEST_F(MeshDeviceTest, AfterLoadWithoutADeviceLeavesTheUploadToTheFirstDraw)
{
    MakeTriangle(*mesh);
    SetGfxDevice(nullptr);
    mesh->AfterLoad(kAwakeDefault);
    EXPECT_EQ(nullptr, mesh->GetVBO());
    SetGfxDevice(&device);
    EXPECT_NE(nullptr, mesh->GetSharedVBO(1));
}

// ------------------------------------------------------------------ drawing

TEST_F(MeshDeviceTest, SubsetIndexBeyondTheLastDrawsTheLast)
{
    mesh->SetVertices(Grid(9).data(), 9);
    mesh->SetSubMeshCount(3);
    const uint32_t tris[9] = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int s = 0; s < 3; ++s)
        mesh->SetIndices(tris + 3 * s, 3, (size_t)s, 0);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    VBO* vbo = mesh->GetSharedVBO(1);
    ASSERT_NE(nullptr, vbo);
    device.Log().clear();
    DrawMeshSubsetWithVBO(*vbo, *mesh, channels, 7);
    EXPECT_EQ(std::vector<std::string>({"VBO::DrawVBO(12, 3, 0, 6, 3)"}), device.Log());
}

TEST_F(MeshDeviceTest, DrawMeshNowRestoresViewAndWorld)
{
    MakeTriangle(*mesh);
    Matrix4x4f view, world, object;
    view.SetIdentity();
    view.m_Data[13] = 3.0f;
    world.SetIdentity();
    world.m_Data[12] = -2.0f;
    object.SetIdentity();
    object.m_Data[14] = 7.0f;
    device.SetViewMatrix(view.m_Data);
    device.SetWorldMatrix(world.m_Data);
    ChannelAssigns channels;
    channels.Bind(kShaderChannelVertex, 0);
    device.Log().clear();
    DrawMeshNowWithMatrix(channels, *mesh, object, -1);
    EXPECT_EQ(0, std::memcmp(view.m_Data, device.GetViewMatrix(), 64));
    EXPECT_EQ(0, std::memcmp(world.m_Data, device.GetWorldMatrix(), 64));
    EXPECT_EQ(1u, CountLog("VBO::DrawVBO"));
}
} // namespace
