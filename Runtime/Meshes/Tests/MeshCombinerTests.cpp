// Mesh combining: merged vertices and indices against values computed here, the refusals, and
// the static-batching pair of calls.

#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Meshes/MeshCombiner.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <functional>

namespace
{
class MeshCombineTest : public MeshDeviceTest
{
protected:
    // A mesh of n vertices on a line, with the triangles (i, i+1, i+2) for even i.
    Mesh* Make(uint32_t n, bool normals, bool uv0, bool uv1 = false)
    {
        Mesh* m = Mesh::Produce(kMemGeometry);
        owned.push_back(m);
        std::vector<Vector3f> p(n), nr(n, Vector3f(0, 0, 1));
        std::vector<Vector2f> t(n), t1(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            p[i] = Vector3f(float(i), float(i % 2), 0);
            t[i] = Vector2f(float(i) * 0.1f, 1 - float(i) * 0.1f);
            t1[i] = Vector2f(0.5f, float(i));
        }
        m->SetVertices(p.data(), n);
        if (normals)
            m->SetNormals(nr.data(), n);
        if (uv0)
            m->SetUv(0, t.data(), n);
        if (uv1)
            m->SetUv(1, t1.data(), n);
        std::vector<uint32_t> tris;
        for (uint32_t i = 0; i + 2 < n; i += 2)
            tris.insert(tris.end(), {i, i + 1, i + 2});
        m->SetIndices(tris.data(), tris.size(), 0, kPrimitiveTriangles);
        return m;
    }
    void TearDown() override
    {
        for (Mesh* m : owned)
            DeleteObjectLocked(m);
        MeshDeviceTest::TearDown();
    }
    std::vector<uint32_t> Indices(const Mesh& m, size_t subMesh = 0)
    {
        std::vector<uint32_t> out;
        m.GetSubMeshIndices(out, subMesh);
        return out;
    }
    std::vector<Mesh*> owned;
};

CombineInstance Input(Mesh* mesh, int subMesh = 0)
{
    CombineInstance input;
    input.mesh = mesh;
    input.subMeshIndex = subMesh;
    return input;
}
} // namespace

TEST_F(MeshCombineTest, TwoMeshesMergeIntoOneSubmeshWithTheSecondOffset)
{
    Mesh* a = Make(24, true, true);
    Mesh* b = Make(24, true, true);
    CombineInstance inputs[2] = {Input(a), Input(b)};
    inputs[1].transform.SetTranslate(Vector3f(0, 0, 5));
    Mesh::CombineMeshes(inputs, 2, *mesh, true, true);
    ASSERT_EQ(mesh->GetVertexCount(), 48u);
    ASSERT_EQ(mesh->GetSubMeshCount(), 1u);
    std::vector<uint32_t> expected = Indices(*a);
    for (uint32_t i : Indices(*b))
        expected.push_back(i + 24);
    EXPECT_EQ(Indices(*mesh), expected);
    std::vector<Vector3f> p(48);
    mesh->CopyVertexPositions(p.data());
    EXPECT_EQ(p[25], Vector3f(1, 1, 5));
    EXPECT_EQ(mesh->GetBounds().GetCenter().z, 2.5f);
}

TEST_F(MeshCombineTest, MirroringTransformReversesItsTriangles)
{
    Mesh* a = Make(6, false, false);
    CombineInstance inputs[1] = {Input(a)};
    inputs[0].transform.SetScale(Vector3f(-1, 1, 1));
    Mesh::CombineMeshes(inputs, 1, *mesh, true, true);
    std::vector<uint32_t> expected = Indices(*a);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Indices(*mesh), expected);
}

TEST_F(MeshCombineTest, MissingChannelsGetTheirDefaultsAndTilingScalesUV0)
{
    Mesh* withNormals = Make(4, true, true);
    Mesh* without = Make(4, false, true);
    CombineInstance inputs[2] = {Input(withNormals), Input(without)};
    inputs[1].lightmapTilingOffset = Vector4f(0.5f, 0.5f, 0.25f, 0);
    Mesh::CombineMeshes(inputs, 2, *mesh, true, false);
    ASSERT_EQ(mesh->GetVertexCount(), 8u);
    const auto normals = mesh->GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    EXPECT_EQ(normals[0], Vector3f(0, 0, 1));
    EXPECT_EQ(normals[5], Vector3f(0, 1, 0));
    std::vector<Vector2f> uv0(8), uv1(8);
    mesh->GetUv(0, uv0.data());
    mesh->GetUv(1, uv1.data());
    for (int i = 4; i < 8; ++i)
        EXPECT_EQ(uv1[size_t(i)], Vector2f(0.5f * uv0[size_t(i)].x + 0.25f, 0.5f * uv0[size_t(i)].y)) << i;
    EXPECT_EQ(uv1[1], uv0[1]); // unit tiling and no UV 1: UV 0 copied
}

TEST_F(MeshCombineTest, NullAndInvalidSubmeshInputsAreSkippedWithWarnings)
{
    Mesh* a = Make(4, false, false);
    Mesh* b = Make(6, false, false);
    CombineInstance inputs[3] = {Input(nullptr), Input(b, 3), Input(a)};
    LogRecorder log;
    Mesh::CombineMeshes(inputs, 3, *mesh, true, true);
    EXPECT_EQ(log.Count("Combine mesh instance 0 is null."), 1u);
    EXPECT_EQ(log.Count("Submesh index 3 is invalid for mesh"), 1u);
    EXPECT_EQ(mesh->GetVertexCount(), 4u);
    EXPECT_EQ(Indices(*mesh), Indices(*a));
}

namespace
{
struct RefusalCase
{
    const char* name;
    // Sets up the inputs (the test's target is `target`); the error that must be logged.
    std::function<void(Mesh& target, Mesh& source, std::vector<CombineInstance>&)> setup;
    const char* message;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c)
{
    return out << c.name;
}

class MeshCombineRefusalTest : public MeshCombineTest, public ::testing::WithParamInterface<RefusalCase>
{
};
} // namespace

TEST_P(MeshCombineRefusalTest, LogsTheErrorAndLeavesTheTargetUnchanged)
{
    Mesh* target = Make(5, true, false);
    Mesh* source = Make(4, false, true);
    std::vector<CombineInstance> inputs = {Input(source)};
    GetParam().setup(*target, *source, inputs);
    const std::vector<uint32_t> before = Indices(*target);
    LogRecorder log;
    Mesh::CombineMeshes(inputs.data(), inputs.size(), *target, true, true);
    EXPECT_EQ(log.Count(GetParam().message), 1u);
    EXPECT_EQ(target->GetVertexCount(), 5u);
    EXPECT_EQ(Indices(*target), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MeshCombineRefusalTest,
    ::testing::Values(
        RefusalCase{"TargetNotReadable", [](Mesh& t, Mesh&, std::vector<CombineInstance>&) { t.SetIsReadable(false); },
                    "Cannot combine into mesh that does not allow access"},
        RefusalCase{"SourceNotReadable", [](Mesh&, Mesh& s, std::vector<CombineInstance>&) { s.SetIsReadable(false); },
                    "Cannot combine mesh that does not allow access"},
        RefusalCase{"SourceIsTarget",
                    [](Mesh& t, Mesh&, std::vector<CombineInstance>& in) { in.push_back(Input(&t)); },
                    "Cannot combine into a mesh that is also in the CombineInstances input"},
        RefusalCase{"MoreThan65535Vertices",
                    [](Mesh&, Mesh& s, std::vector<CombineInstance>& in) {
                        std::vector<Vector3f> many(40000, Vector3f(1, 2, 3));
                        s.SetVertices(many.data(), many.size());
                        in.push_back(Input(&s));
                    },
                    "Cannot combine meshes: the result would have more than 65535 vertices"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST_F(MeshCombineTest, SkinnedInputsRebaseBoneIndicesAndAppendBindPoses)
{
    Mesh* a = Make(3, false, false);
    Mesh* b = Make(3, false, false);
    Matrix4x4f poses[2];
    poses[0].SetTranslate(Vector3f(1, 0, 0));
    poses[1].SetTranslate(Vector3f(2, 0, 0));
    std::vector<BoneInfluence> weights(3, BoneInfluence{{1, 0, 0, 0}, {1, 0, 0, 0}});
    for (Mesh* m : {a, b})
    {
        ASSERT_TRUE(m->SetBoneWeights(weights.data(), 3));
        m->SetBindposes(poses, 2);
        const uint32_t hashes[2] = {10, 20};
        m->GetBoneNameHashes().assign(hashes, hashes + 2);
    }
    CombineInstance inputs[2] = {Input(a), Input(b)};
    Mesh::CombineMeshes(inputs, 2, *mesh, true, true);
    ASSERT_EQ(mesh->GetBindposes().size(), 4u);
    EXPECT_EQ(mesh->GetBindposes()[3].GetPosition(), Vector3f(2, 0, 0));
    EXPECT_EQ(mesh->GetBoneNameHashes().size(), 4u);
    EXPECT_EQ(mesh->GetBoneNameHashes()[2], 10u);
    const BoneInfluence* skin = static_cast<const BoneInfluence*>(mesh->GetBoneWeights(4));
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin[0].boneIndex[0], 1);
    EXPECT_EQ(skin[4].boneIndex[0], 3);
}

TEST_F(MeshCombineTest, StaticBatchingCallsGiveAnUnreadableUploadedMesh)
{
    Mesh* a = Make(4, true, true);
    Mesh* b = Make(6, true, true);
    CombineInstance inputs[2] = {Input(a), Input(b)};
    inputs[1].vertexOffset = 4;
    Mesh* batch = StaticBatching::InternalCombineVertices(inputs, 2, "Combined Mesh");
    ASSERT_NE(batch, nullptr);
    owned.push_back(batch);
    StaticBatching::InternalCombineIndices(inputs, 2, *batch);
    EXPECT_STREQ(batch->GetName(), "Combined Mesh");
    EXPECT_FALSE(batch->GetIsReadable());
    EXPECT_TRUE(batch->GetKeepIndices());
    ASSERT_EQ(batch->GetSubMeshCount(), 2u);
    std::vector<uint32_t> expected;
    for (uint32_t i : Indices(*b))
        expected.push_back(i + 4);
    EXPECT_EQ(Indices(*batch, 1), expected);
    EXPECT_NE(batch->GetVBO(), nullptr);
}
