// The skinned mesh renderer on a recording device: skin preparation and its edge cases, the
// messages, bounds from bones and pose, baking, the frame pass with its membership rules, the
// deferred palette through a fake animation module, and the blend-shape curve binding.

#include "Runtime/Renderers/Tests/SkinnedMeshTestSupport.h"

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/GfxDevice/Batching.h"
#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Renderers/BlendshapePropertyBinding.h"

#include <zlib.h>

#include <atomic>
#include <functional>
#include <random>

namespace
{
using SkinnedMeshTestSupport::Skinned;

// A fake animation module: skeleton index i is bone hash order reversed; the pose is a list of
// world matrices by skeleton index.
class FakeAnimation : public IAnimation
{
public:
    const void* GetGlobalSpaceSkeletonPose(Object&) override { return pose.empty() ? nullptr : pose.data(); }
    bool GetBoneWorldMatrices(Object&, const int16_t* indices, int count, Matrix4x4f* out) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = pose[size_t(indices[i])];
        return true;
    }
    AnimationSkinningJobFunction GetSkinningJobFunction() override { return &PaletteJob; }
    bool GetSkeletonIndices(Object&, const uint32_t*, int count, int16_t* out) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = int16_t(count - 1 - i);
        return true;
    }
    static void* PaletteJob(void* data)
    {
        DeferredSkinPalette& d = *static_cast<DeferredSkinPalette*>(data);
        const Matrix4x4f* pose = static_cast<const Matrix4x4f*>(d.pose);
        for (int i = 0; i < d.boneCount; ++i)
        {
            Matrix4x4f world = pose[d.skeletonIndices[i]];
            MultiplyMatrix4x4(&d.rootMatrix, &world, &world);
            MultiplyMatrix4x4(&world, &d.bindPoses[i], &d.palette[i]);
        }
        s_Jobs.fetch_add(1);
        return nullptr;
    }
    std::vector<Matrix4x4f> pose;
    static std::atomic<int> s_Jobs;
};
std::atomic<int> FakeAnimation::s_Jobs{0};

class ScopedAnimationModule
{
public:
    explicit ScopedAnimationModule(IAnimation* module) { SetKinemorAnimation(module); }
    ~ScopedAnimationModule() { SetKinemorAnimation(nullptr); }
};

int g_BlendWeights = 0;
bool g_GPUSkinning = false;
int BlendWeights() { return g_BlendWeights; }
bool GPUSkinning() { return g_GPUSkinning; }

class SkinnedMeshRendererTest : public SkinnedMeshTest
{
public:
    using SkinnedMeshTest::TakeErrors;

protected:
    void SetUp() override
    {
        SkinnedMeshTest::SetUp();
        g_BlendWeights = 4;
        g_GPUSkinning = false;
        SetSkinnedMeshSettingsQueries(&GPUSkinning, &BlendWeights);
    }
    void TearDown() override
    {
        SetSkinnedMeshSettingsQueries(nullptr, nullptr);
        SkinnedMeshTest::TearDown();
    }
};

std::vector<float> Vec(const Vector3f& v) { return {v.x, v.y, v.z}; }

TEST_F(SkinnedMeshRendererTest, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<void(SkinnedMeshRendererTest&)> body;
    };
    const std::vector<Case> cases = {
        {"blend shapes but no bones: blend-shape-only path, world matrix from the root's full matrix",
         [](SkinnedMeshRendererTest& t) {
             Mesh* mesh = t.MakeMesh(MeshOptions{0, 2});
             Skinned s = t.MakeSkinned(mesh, 0);
             s.gameObject->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));
             s.renderer->SetBlendShapeWeight(0, 50);
             SkinningJob job;
             ASSERT_TRUE(s.renderer->PrepareSkin(0, 0, job, nullptr));
             EXPECT_EQ(0, job.boneCount);
             EXPECT_EQ(nullptr, job.cachedPose);
             EXPECT_EQ(1, job.blendshapeCount);
             job.Release();
             s.renderer->UpdateTransformInfo();
             EXPECT_TRUE(CompareApproximately(s.gameObject->GetTransformPtr()->GetLocalToWorldMatrix(),
                                              s.renderer->GetWorldMatrix(), 1e-6f));
             EXPECT_EQ(kUniformScaleTransform | kNonUniformScaleTransform, s.renderer->GetTransformType());
         }},
        {"all weights 0: no blend shapes in the job, skinned straight from the mesh",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 2}), 2);
             s.renderer->SetBlendShapeWeight(1, 0);
             SkinningJob job;
             ASSERT_TRUE(s.renderer->PrepareSkin(0, 0, job, nullptr));
             EXPECT_EQ(2, job.boneCount);
             EXPECT_EQ(0, job.blendshapeCount);
             EXPECT_EQ(nullptr, job.blendshapeWeights);
             EXPECT_EQ(s.mesh->GetVertexData().GetDataPtr(), job.inVertices);
             job.Release();
         }},
        {"weight 0.0001 is inactive, a little more is active",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 2}), 2);
             s.renderer->SetBlendShapeWeight(1, 0.0001f);
             SkinningJob job;
             ASSERT_TRUE(s.renderer->PrepareSkin(0, 0, job, nullptr));
             EXPECT_EQ(0, job.blendshapeCount);
             job.Release();
             s.renderer->SetBlendShapeWeight(1, 0.00011f);
             SkinningJob active;
             ASSERT_TRUE(s.renderer->PrepareSkin(0, 0, active, nullptr));
             EXPECT_EQ(2, active.blendshapeCount);
             active.Release();
         }},
        {"fewer bones than bind poses skips the renderer",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 1);
             SkinningJob job;
             EXPECT_FALSE(s.renderer->PrepareSkin(0, 0, job, nullptr));
             EXPECT_EQ(nullptr, job.allocatedBuffer);
         }},
        {"an unresolved bone counts as the identity",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 2);
             s.bones[1]->GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
             DynamicArray<PPtr<Transform>> bones = s.renderer->GetBones();
             bones[1] = PPtr<Transform>(0);
             s.renderer->SetBones(bones);
             Matrix4x4f world[2];
             ASSERT_TRUE(s.renderer->GetBoneWorldMatrices(world, 2));
             EXPECT_TRUE(world[1].GetIsIdentity(1e-6f));
             bones[0] = PPtr<Transform>(0);
             s.renderer->SetBones(bones);
             EXPECT_FALSE(s.renderer->GetBoneWorldMatrices(world, 2)) << "no bone resolves";
         }},
        {"a bone destroyed after a palette counts as the identity in the next one",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 2);
             s.bones[1]->GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
             Matrix4x4f world[2];
             ASSERT_TRUE(s.renderer->GetBoneWorldMatrices(world, 2));
             EXPECT_FLOAT_EQ(3.0f, world[1].GetPosition().x);
             DestroyGameObjectHierarchy(*s.bones[1]);
             ASSERT_TRUE(s.renderer->GetBoneWorldMatrices(world, 2));
             EXPECT_TRUE(world[1].GetIsIdentity(1e-6f));
         }},
        {"bones swapped between palettes are looked up anew",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 2);
             s.bones[1]->GetTransformPtr()->SetPosition(Vector3f(3, 0, 0));
             Matrix4x4f world[2];
             ASSERT_TRUE(s.renderer->GetBoneWorldMatrices(world, 2));
             DynamicArray<PPtr<Transform>> bones = s.renderer->GetBones();
             std::swap(bones[0], bones[1]);
             s.renderer->SetBones(bones);
             ASSERT_TRUE(s.renderer->GetBoneWorldMatrices(world, 2));
             EXPECT_FLOAT_EQ(3.0f, world[0].GetPosition().x);
             EXPECT_FLOAT_EQ(0.0f, world[1].GetPosition().x);
         }},
        {"SetBlendShapeWeight at the channel count is refused; beyond the weights it grows them",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{0, 3}), 0);
             t.TakeErrors();
             s.renderer->SetBlendShapeWeight(3, 1);
             const std::vector<std::string> errors = t.TakeErrors();
             ASSERT_EQ(1u, errors.size());
             EXPECT_NE(std::string::npos, errors[0].find("Array index (3) is out of bounds (size=0)")) << errors[0];
             EXPECT_EQ(0u, s.renderer->GetBlendShapeWeights().size());
             s.renderer->SetBlendShapeWeight(1, 7);
             EXPECT_EQ(std::vector<float>({0, 7, 0}), std::vector<float>(s.renderer->GetBlendShapeWeights().begin(),
                                                                        s.renderer->GetBlendShapeWeights().end()));
         }},
        {"GetBlendShapeWeight beyond either count is 0",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{0, 2}), 0);
             EXPECT_EQ(0.0f, s.renderer->GetBlendShapeWeight(0)) << "no weights yet";
             s.renderer->SetBlendShapeWeight(1, 5);
             EXPECT_EQ(5.0f, s.renderer->GetBlendShapeWeight(1));
             EXPECT_EQ(0.0f, s.renderer->GetBlendShapeWeight(2));
             EXPECT_EQ(0.0f, s.renderer->GetBlendShapeWeight(-1));
             s.renderer->SetMesh(t.MakeMesh(MeshOptions{0, 1}));
             EXPECT_EQ(0.0f, s.renderer->GetBlendShapeWeight(1)) << "beyond the channel count";
         }},
        {"quality 0 with blendWeights 2 skins two bones and adds 2 to the transform type",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 2);
             g_BlendWeights = 2;
             SkinningJob job;
             ASSERT_TRUE(s.renderer->PrepareSkin(0, 0, job, nullptr));
             EXPECT_EQ(2, job.bonesPerVertex);
             EXPECT_EQ(s.mesh->GetBoneWeights(2), job.compactSkin);
             job.Release();
             s.renderer->UpdateTransformInfo();
             EXPECT_EQ(kNonUniformScaleTransform, s.renderer->GetTransformType());
             g_BlendWeights = 1;
             s.renderer->UpdateTransformInfo();
             EXPECT_EQ(0, s.renderer->GetTransformType());
         }},
        {"bone counts other than 1, 2 and 4 go up to the next one; below 1 is automatic",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 2);
             const int table[][3] = {{3, 1, 4}, {7, 1, 4}, {0, 3, 4}, {-2, 2, 2}, {1, 4, 1}, {0, 0, 4}, {0, 9, 4}};
             for (const auto& row : table)
             {
                 s.renderer->SetQuality(row[0]);
                 g_BlendWeights = row[1];
                 EXPECT_EQ(row[2], s.renderer->GetBonesPerVertex()) << row[0] << " " << row[1];
             }
         }},
        {"compressed streams of a skinned mesh stay float, so the job reads packed floats",
         [](SkinnedMeshRendererTest& t) {
             GraphicsCaps saved = GetGraphicsCaps();
             GetGraphicsCaps().gles.hasVertexHalfFloat = true;
             for (int compression : {1, 2})
             {
                 Mesh* mesh = t.MakeMesh(MeshOptions{0, 0});
                 mesh->SetStreamCompression(compression);
                 mesh->RefreshLayout();
                 EXPECT_NE(kChannelFormatFloat, mesh->GetVertexData().GetChannel(kVertexChannelNormal).format)
                     << "a plain mesh is compressed";
                 Mesh* skinned = t.MakeMesh(MeshOptions{2, 1});
                 skinned->SetStreamCompression(compression);
                 skinned->RefreshLayout();
                 EXPECT_EQ(kChannelFormatFloat, skinned->GetVertexData().GetChannel(kVertexChannelNormal).format);
                 Skinned s = t.MakeSkinned(skinned, 2);
                 SkinningJob job;
                 ASSERT_TRUE(s.renderer->PrepareSkin(0, 0, job, nullptr)) << compression;
                 EXPECT_EQ(24, job.inStride);
                 job.Release();
             }
             GetGraphicsCaps() = saved;
         }},
        {"a stream that is not packed (tangents without normals, 28 bytes) is refused",
         [](SkinnedMeshRendererTest& t) {
             Mesh* mesh = t.MakeMesh(MeshOptions{2, 0});
             std::vector<Vector4f> tangents(mesh->GetVertexCount(), Vector4f(1, 0, 0, 1));
             mesh->SetTangents(tangents.data(), tangents.size());
             mesh->ResizeVerticesForChannels(mesh->GetVertexCount(), mesh->GetAvailableChannels() & ~kVertexMaskNormal);
             ASSERT_EQ(28, mesh->GetVertexData().GetStream(0).stride);
             Skinned s = t.MakeSkinned(mesh, 2);
             SkinningJob job;
             EXPECT_FALSE(s.renderer->PrepareSkin(0, 0, job, nullptr));
             EXPECT_EQ(nullptr, job.allocatedBuffer);
         }},
        {"a renderer that becomes visible mid-frame is skinned at draw time",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 2);
             s.renderer->BecameVisible();
             EXPECT_TRUE(s.renderer->IsSkinDirty());
             t.device.skinLog.clear();
             s.renderer->Render(0, t.Channels());
             EXPECT_EQ(std::vector<std::string>({"BeginSkinning 1", "SkinMesh", "EndSkinning"}), t.device.skinLog);
             EXPECT_FALSE(s.renderer->IsSkinDirty());
             ASSERT_NE(nullptr, s.renderer->GetVertexBuffer());
             t.device.skinLog.clear();
             s.renderer->Render(0, t.Channels());
             EXPECT_TRUE(t.device.skinLog.empty()) << "skinned once";
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_BlendWeights = 4;
        c.body(*this);
    }
}

TEST_F(SkinnedMeshRendererTest, OneAndTwoBoneViewsOfTheMesh)
{
    // Vertex 0 leans 0.25 on bone 1 and 0.3 / 0.3 on bones 0 and 1 in its first two influences.
    Mesh* mesh = MakeMesh(MeshOptions{2, 0});
    std::vector<BoneInfluence> weights(mesh->GetVertexCount());
    for (BoneInfluence& w : weights)
        w = BoneInfluence{{0.3f, 0.3f, 0.4f, 0.0f}, {1, 0, 0, 0}};
    mesh->SetBoneWeights(weights.data(), weights.size());
    const TwoBoneInfluence* two = static_cast<const TwoBoneInfluence*>(mesh->GetBoneWeights(2));
    EXPECT_FLOAT_EQ(0.5f, two[0].weight[0]);
    EXPECT_FLOAT_EQ(0.5f, two[0].weight[1]);
    Skinned s = MakeSkinned(mesh, 2);
    s.bones[1]->GetTransformPtr()->SetPosition(Vector3f(0, 10, 0));
    s.renderer->SetQuality(1);
    Mesh* baked = MakeMesh(MeshOptions{0, 0});
    s.renderer->BakeMesh(*baked);
    // One bone: bone 1's full matrix whatever its weight.
    std::vector<Vector3f> source(mesh->GetVertexCount()), out(baked->GetVertexCount());
    mesh->CopyVertexPositions(source.data());
    baked->CopyVertexPositions(out.data());
    const Matrix4x4f expected = SkinMatrix(s, 1);
    for (size_t i = 0; i < source.size(); ++i)
        EXPECT_EQ(Vec(expected.MultiplyPoint3(source[i])), Vec(out[i])) << i;
}

TEST_F(SkinnedMeshRendererTest, Messages)
{
    struct Case
    {
        const char* name;
        std::function<void(SkinnedMeshRendererTest&)> act;
        const char* message;
        bool againstMesh;
    };
    FakeAnimation animation;
    animation.pose.assign(2, Matrix4x4f().SetIdentity());
    ScopedAnimationModule module(&animation);
    const std::vector<Case> cases = {
        {"bone-name hashes and bind poses differ",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0}), 0);
             s.mesh->GetBoneNameHashes().assign(nullptr, nullptr);
             t.AddAnimator(*s.gameObject);
             EXPECT_FALSE(s.renderer->BindToAnimator());
         },
         "Bones do not match bindpose.", true},
        {"a bone index at the bind-pose count",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0, 2}), 2);
             SkinningJob job;
             EXPECT_FALSE(s.renderer->PrepareSkin(0, 0, job, nullptr));
         },
         "Bone influences do not match bones.", false},
        {"a negative bone index",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{2, 0, -1}), 2);
             SkinningJob job;
             EXPECT_FALSE(s.renderer->PrepareSkin(0, 0, job, nullptr));
             EXPECT_EQ(nullptr, job.allocatedBuffer);
         },
         "Bone influences do not match bones.", false},
        {"a mesh without skin or blend shapes",
         [](SkinnedMeshRendererTest& t) {
             Skinned s = t.MakeSkinned(t.MakeMesh(MeshOptions{0, 0}), 0);
             t.device.skinLog.clear();
             s.renderer->Render(0, t.Channels());
             EXPECT_TRUE(t.device.skinLog.empty());
         },
         "SkinnedMeshRenderer requires a mesh with skinning or blendshape information.", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TakeErrors();
        c.act(*this);
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(1u, errors.size());
        EXPECT_NE(std::string::npos, errors[0].find(c.message)) << errors[0];
    }
}

TEST_F(SkinnedMeshRendererTest, BoundsFromTheBonesContainEverySkinnedVertex)
{
    Mesh* mesh = MakeMesh(MeshOptions{4, 0});
    Skinned s = MakeSkinned(mesh, 4);
    s.renderer->SetUpdateWhenOffscreen(true);
    std::mt19937 random(5);
    auto uniform = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(random); };
    for (int pose = 0; pose < 100; ++pose)
    {
        for (GameObject* bone : s.bones)
        {
            Transform& t = *bone->GetTransformPtr();
            t.SetPosition(Vector3f(uniform(-3, 3), uniform(-3, 3), uniform(-3, 3)));
            t.SetRotation(Normalize(Quaternionf(uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1))));
        }
        s.renderer->SetTransformDirty();
        s.renderer->SetDirty();
        AABB world;
        s.renderer->GetWorldAABB(world);
        const MinMaxAABB box(world);
        for (const Vector3f& v : SkinnedWorldVertices(s))
            for (int a = 0; a < 3; ++a)
            {
                ASSERT_GE((&v.x)[a], (&box.m_Min.x)[a] - 1e-4f) << "pose " << pose;
                ASSERT_LE((&v.x)[a], (&box.m_Max.x)[a] + 1e-4f) << "pose " << pose;
            }
    }
}

TEST_F(SkinnedMeshRendererTest, StoredBoxIsComputedOnceFromThePose)
{
    Skinned s = MakeSkinned(MakeMesh(MeshOptions{2, 0}), 2);
    EXPECT_TRUE(s.renderer->IsAABBDirty());
    s.renderer->UpdateTransformInfo();
    EXPECT_FALSE(s.renderer->IsAABBDirty());
    const AABB first = s.renderer->GetStoredAABB();
    EXPECT_GT(first.m_Extent.y, 0.0f);
    s.bones[1]->GetTransformPtr()->SetPosition(Vector3f(0, 40, 0));
    s.renderer->UpdateTransformInfo();
    EXPECT_EQ(Vec(first.m_Center), Vec(s.renderer->GetStoredAABB().m_Center));
    EXPECT_EQ(Vec(first.m_Extent), Vec(s.renderer->GetLocalAABB().m_Extent));
}

TEST_F(SkinnedMeshRendererTest, BakeMeshWritesTheSkinnedVerticesAndKeepsTheRest)
{
    Mesh* mesh = MakeMesh(MeshOptions{2, 1});
    Skinned s = MakeSkinned(mesh, 2);
    s.gameObject->GetTransformPtr()->SetPosition(Vector3f(1, 2, 3));
    s.bones[1]->GetTransformPtr()->SetPosition(Vector3f(0, 2, 1));
    s.bones[1]->GetTransformPtr()->SetRotation(Quaternionf(0, 0, 0.7071068f, 0.7071068f));
    s.renderer->SetBlendShapeWeight(0, 100);
    Mesh* baked = MakeMesh(MeshOptions{0, 0});
    s.renderer->BakeMesh(*baked);

    ASSERT_EQ(mesh->GetVertexCount(), baked->GetVertexCount());
    std::vector<Vector3f> out(baked->GetVertexCount());
    baked->CopyVertexPositions(out.data());
    const std::vector<Vector3f> world = SkinnedWorldVertices(s, true);
    const Matrix4x4f toRoot = s.gameObject->GetTransformPtr()->GetWorldToLocalMatrixNoScale();
    for (size_t i = 0; i < out.size(); ++i)
    {
        const Vector3f want = toRoot.MultiplyPoint3(world[i]);
        for (int a = 0; a < 3; ++a)
            ASSERT_NEAR((&want.x)[a], (&out[i].x)[a], 1e-4f) << i;
    }
    std::vector<Vector2f> uvs(mesh->GetVertexCount()), bakedUvs(mesh->GetVertexCount());
    mesh->GetUv(0, uvs.data());
    baked->GetUv(0, bakedUvs.data());
    for (size_t i = 0; i < uvs.size(); ++i)
        ASSERT_TRUE(uvs[i].x == bakedUvs[i].x && uvs[i].y == bakedUvs[i].y) << i;
    std::vector<uint32_t> indices, bakedIndices;
    mesh->GetAllTriangles(indices);
    baked->GetAllTriangles(bakedIndices);
    EXPECT_EQ(indices, bakedIndices);
    ASSERT_EQ(mesh->GetSubMeshCount(), baked->GetSubMeshCount());
    EXPECT_EQ(mesh->GetSubMesh(0).indexCount, baked->GetSubMesh(0).indexCount);
    EXPECT_FALSE(baked->HasBoneWeights());
    const MinMaxAABB bounds(baked->GetBounds());
    for (const Vector3f& v : out)
        for (int a = 0; a < 3; ++a)
        {
            EXPECT_GE((&v.x)[a], (&bounds.m_Min.x)[a] - 1e-4f);
            EXPECT_LE((&v.x)[a], (&bounds.m_Max.x)[a] + 1e-4f);
        }
}

TEST_F(SkinnedMeshRendererTest, FramePassSkinsExactlyTheVisibleEnabledActiveRenderers)
{
    Mesh* mesh = MakeMesh(MeshOptions{2, 0});
    std::vector<Skinned> all;
    for (int i = 0; i < 6; ++i)
        all.push_back(MakeSkinned(mesh, 2));
    for (int i = 0; i < 5; ++i)
        all[size_t(i)].renderer->BecameVisible();
    all[1].renderer->SetEnabled(false);
    all[2].gameObject->Activate(false);
    UpdateAllPendingRenderers();
    // 0, 3, 4 take part; 5 is invisible, 1 disabled, 2 inactive.
    EXPECT_EQ(3, SkinnedMeshRenderer::GetActiveRendererCount());
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ(std::vector<std::string>({"BeginSkinning 3", "SkinMesh", "SkinMesh", "SkinMesh", "EndSkinning"}),
              device.skinLog);
    EXPECT_EQ(nullptr, all[5].renderer->GetVertexBuffer()) << "an invisible renderer costs nothing";
    EXPECT_EQ(nullptr, all[1].renderer->GetVertexBuffer());
    // The skinned vertices are the bones' deformation of the mesh.
    all[0].bones[1]->GetTransformPtr()->SetPosition(Vector3f(0, 5, 0));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    ExpectBufferHoldsSkinnedVertices(all[0]);

    all[5].renderer->BecameVisible();
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ("BeginSkinning 4", device.skinLog.front());
    all[5].renderer->BecameInvisible();
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ("BeginSkinning 3", device.skinLog.front());
    EXPECT_EQ(1, std::count(device.skinLog.begin(), device.skinLog.end(), "EndSkinning"));
}

TEST_F(SkinnedMeshRendererTest, OffscreenAndRootBoneRenderersStayInTheUpdateList)
{
    Mesh* mesh = MakeMesh(MeshOptions{2, 0});
    Skinned plain = MakeSkinned(mesh, 2), offscreen = MakeSkinned(mesh, 2), rooted = MakeSkinned(mesh, 2);
    offscreen.renderer->SetUpdateWhenOffscreen(true);
    rooted.renderer->SetRootBone(PPtr<Transform>(rooted.bones[0]->GetTransformPtr()->GetInstanceID()));
    float offset = 0.0f;
    for (int frame = 0; frame < 3; ++frame)
    {
        // The root moves without telling the renderer; the update list recomputes its bounds.
        rooted.bones[0]->GetTransformPtr()->SetPosition(Vector3f(10.0f * float(frame + 1), 0, 0));
        UpdateAllPendingRenderers();
        EXPECT_FALSE(plain.renderer->IsInUpdateList()) << frame;
        EXPECT_TRUE(offscreen.renderer->IsInUpdateList()) << frame;
        EXPECT_TRUE(rooted.renderer->IsInUpdateList()) << frame;
        // The stored box follows the root.
        const float relative = rooted.renderer->GetWorldAABBCached().m_Center.x - 10.0f * float(frame + 1);
        if (frame == 0)
            offset = relative;
        EXPECT_NEAR(offset, relative, 1e-4f) << frame;
    }
}

TEST_F(SkinnedMeshRendererTest, DeferredPaletteRunsThroughTheModulesJobFunction)
{
    FakeAnimation animation;
    ScopedAnimationModule module(&animation);
    Mesh* mesh = MakeMesh(MeshOptions{2, 0});
    std::vector<Skinned> all;
    for (int i = 0; i < 3; ++i)
    {
        all.push_back(MakeSkinned(mesh, 0));
        AddAnimator(*all.back().gameObject);
        all.back().renderer->BecameVisible();
    }
    // Skeleton index 1 drives bone 0 and index 0 bone 1 (the module reverses the order).
    Matrix4x4f lifted;
    lifted.SetTranslate(Vector3f(0, 0, 4));
    animation.pose = {lifted, Matrix4x4f().SetIdentity()};
    FakeAnimation::s_Jobs = 0;
    CreateJobScheduler();
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    DestroyJobScheduler();
    EXPECT_EQ(3, FakeAnimation::s_Jobs.load());
    EXPECT_EQ("BeginSkinning 3", device.skinLog.front());
    ASSERT_NE(nullptr, all[0].renderer->GetBoundAnimator());
    EXPECT_EQ(std::vector<int16_t>({1, 0}), std::vector<int16_t>(all[0].renderer->GetSkeletonIndices().begin(),
                                                                 all[0].renderer->GetSkeletonIndices().end()));
    // Bone 1's vertices moved by the lifted pose, bone 0's did not.
    std::vector<Vector3f> source(mesh->GetVertexCount());
    mesh->CopyVertexPositions(source.data());
    const std::vector<Vector3f> out = BufferPositions(all[0]);
    const BoneInfluence* influences = static_cast<const BoneInfluence*>(mesh->GetBoneWeights(4));
    for (size_t i = 0; i < source.size(); ++i)
        EXPECT_NEAR(source[i].z + 4.0f * influences[i].weight[influences[i].boneIndex[0] == 1 ? 0 : 1] *
                                       (influences[i].boneIndex[0] == 1 || influences[i].boneIndex[1] == 1),
                    out[i].z, 1e-5f)
            << i;
    // Without a module a renderer with an empty bone list is neither bound nor skinned.
    SetKinemorAnimation(nullptr);
    all[0].renderer->ClearAnimatorBinding();
    SkinningJob job;
    DeferredSkinPalette deferred = {};
    EXPECT_FALSE(all[0].renderer->PrepareSkin(0, 0, job, &deferred));
    EXPECT_EQ(nullptr, all[0].renderer->GetBoundAnimator());
}

TEST_F(SkinnedMeshRendererTest, AnimatorEventClearsTheBinding)
{
    FakeAnimation animation;
    animation.pose.assign(2, Matrix4x4f().SetIdentity());
    ScopedAnimationModule module(&animation);
    Skinned s = MakeSkinned(MakeMesh(MeshOptions{2, 0}), 0);
    Component* animator = AddAnimator(*s.gameObject);
    ASSERT_TRUE(s.renderer->BindToAnimator());
    EXPECT_EQ(animator, s.renderer->GetBoundAnimator());
    EventList::InvokeEventCallbacks(*animator, kEventAnimatorClearBindings);
    EXPECT_EQ(nullptr, s.renderer->GetBoundAnimator());
    EXPECT_TRUE(s.renderer->GetSkeletonIndices().empty());
}

TEST_F(SkinnedMeshRendererTest, GPUSkinningOnlyWithoutActiveBlendShapes)
{
    device.gpuSkinning = true;
    g_GPUSkinning = true;
    Mesh* mesh = MakeMesh(MeshOptions{2, 1});
    Skinned s = MakeSkinned(mesh, 2);
    ASSERT_NE(nullptr, s.renderer->GetGPUSkinning());
    s.renderer->BecameVisible();
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    // The source goes up while the pass is prepared, before the skinning bracket.
    EXPECT_EQ(std::vector<std::string>({"UpdateSkinSourceData", "BeginSkinning 1", "SkinOnGPU last", "EndSkinning"}),
              device.skinLog);
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ(std::vector<std::string>({"BeginSkinning 1", "SkinOnGPU last", "EndSkinning"}), device.skinLog)
        << "the source is uploaded once";
    EXPECT_EQ(s.renderer->GetVertexBuffer(), s.renderer->GetGPUSkinning()->GetDestVBO());
    EXPECT_NE(kStreamModeDynamic, s.renderer->GetVertexBuffer()->GetStreamMode(0));
    // An active blend shape rules the GPU out: a dynamic buffer and the CPU job.
    s.renderer->SetBlendShapeWeight(0, 30);
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ(std::vector<std::string>({"BeginSkinning 1", "SkinMesh", "EndSkinning"}), device.skinLog);
    EXPECT_EQ(kStreamModeDynamic, s.renderer->GetVertexBuffer()->GetStreamMode(0));
    EXPECT_EQ(nullptr, s.renderer->GetGPUSkinning()->GetDestVBO());
    // "gpuSkinning" off: the CPU path.
    s.renderer->SetBlendShapeWeight(0, 0);
    g_GPUSkinning = false;
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ(std::vector<std::string>({"BeginSkinning 1", "SkinMesh", "EndSkinning"}), device.skinLog);
}

TEST_F(SkinnedMeshRendererTest, ClothPassHandsTheVerticesToTheCloth)
{
    struct RecordingCloth : SkinnedMeshTestSupport::NoPhysics
    {
        void SetSkinnedClothVertices(void* cloth, const void* vertices, const void* normals, const void* tangents,
                                     int stride) override
        {
            calls.push_back({cloth, vertices, normals, tangents, stride});
        }
        struct Call
        {
            void* cloth;
            const void* vertices;
            const void* normals;
            const void* tangents;
            int stride;
        };
        std::vector<Call> calls;
    } physics;
    SetPhysicsModule(&physics);
    int clothTag = 0;
    Mesh* mesh = MakeMesh(MeshOptions{2, 0});
    Skinned cloth = MakeSkinned(mesh, 2), plain = MakeSkinned(mesh, 2);
    cloth.renderer->SetCloth(&clothTag);
    cloth.renderer->BecameVisible();
    plain.renderer->BecameVisible();
    cloth.bones[1]->GetTransformPtr()->SetPosition(Vector3f(2, 0, 0));
    std::vector<SkinnedMeshRenderer*> prepared;
    // Not playing, the cloth renderer is skinned with the others in the frame pass.
    SetIsWorldPlaying(false);
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(0, &prepared);
    EXPECT_TRUE(prepared.empty());
    EXPECT_TRUE(physics.calls.empty());
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ("BeginSkinning 2", device.skinLog.front());

    SetIsWorldPlaying(true);
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(0, &prepared);
    ASSERT_EQ(1u, prepared.size());
    EXPECT_EQ(cloth.renderer, prepared[0]);
    ASSERT_EQ(1u, physics.calls.size());
    const uint8_t* vertices = cloth.renderer->GetSkinnedVertices().data();
    EXPECT_EQ(&clothTag, physics.calls[0].cloth);
    EXPECT_EQ(vertices, physics.calls[0].vertices);
    EXPECT_EQ(vertices + 12, physics.calls[0].normals);
    EXPECT_EQ(nullptr, physics.calls[0].tangents);
    EXPECT_EQ(24, physics.calls[0].stride);
    // Written to memory, not to the mapped buffer: no device job targets the buffer.
    const std::vector<Vector3f> before = BufferPositions(cloth);
    // Root space while playing: the world shifted by the root's position (the renderer moved).
    cloth.gameObject->GetTransformPtr()->SetPosition(Vector3f(0, 0, 3));
    cloth.gameObject->GetTransformPtr()->SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(0, &prepared);
    const std::vector<Vector3f> world = SkinnedWorldVertices(cloth);
    for (size_t i = 0; i < world.size(); ++i)
    {
        float p[3];
        std::memcpy(p, vertices + 24 * i, 12);
        EXPECT_NEAR(world[i].x, p[0], 1e-5f) << i;
        EXPECT_NEAR(world[i].z - 3.0f, p[2], 1e-5f) << i;
    }
    EXPECT_EQ(before.size(), BufferPositions(cloth).size());
    // The physics module hands the result back: the buffer receives the memory copy.
    SkinnedMeshRenderer::UploadSkinnedVertices(prepared);
    const std::vector<Vector3f> uploaded = BufferPositions(cloth);
    for (size_t i = 0; i < world.size(); ++i)
        EXPECT_NEAR(world[i].z - 3.0f, uploaded[i].z, 1e-5f) << i;
    // The frame pass leaves the cloth renderer out while the world plays.
    device.skinLog.clear();
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
    EXPECT_EQ("BeginSkinning 1", device.skinLog.front());
    SetIsWorldPlaying(false);
    SetPhysicsModule(nullptr);
}

// ---- the blend-shape curve binding

TEST_F(SkinnedMeshRendererTest, BlendShapeBinding)
{
    IAnimationBinding* binding =
        GetAnimationBindingRegistry().FindBinding(ClassID::SkinnedMeshRenderer, BlendshapePropertyBinding::kBindingType);
    ASSERT_NE(nullptr, binding);
    Mesh* mesh = MakeMesh(MeshOptions{0, 2});
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    shapes.channels[0].name = "smile";
    shapes.channels[1].name = "blink.left";
    for (MeshBlendShapeChannel& c : shapes.channels)
        c.nameHash = ComputeBindingHash(c.name);
    Skinned s = MakeSkinned(mesh, 0);

    // Channel names hash as zlib's crc32.
    for (const MeshBlendShapeChannel& c : shapes.channels)
        EXPECT_EQ(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(c.name.data()), uInt(c.name.size()))), c.nameHash);
    GenericBinding generic;
    ASSERT_TRUE(binding->GenerateBinding("blendShape.", false, generic));
    EXPECT_EQ(0u, generic.attribute);
    EXPECT_FALSE(binding->GenerateBinding("blendShape.smile", true, generic)) << "object-reference curve";
    EXPECT_FALSE(binding->GenerateBinding("blendshape.smile", false, generic));
    ASSERT_TRUE(binding->GenerateBinding("blendShape.blink.left", false, generic));
    AnimatorBoundCurve bound;
    EXPECT_EQ(100002, binding->BindValue(*s.renderer, generic, bound));
    EXPECT_EQ(1u, bound.attribute);
    binding->SetFloatValue(bound, 42.0f);
    EXPECT_EQ(42.0f, s.renderer->GetBlendShapeWeight(1));
    EXPECT_EQ(42.0f, binding->GetFloatValue(bound));
    ASSERT_TRUE(binding->GenerateBinding("blendShape.frown", false, generic));
    EXPECT_EQ(-1, binding->BindValue(*s.renderer, generic, bound));

    // Property paths round-trip; element 2 of two channels is empty.
    const std::string path = binding->CurveAttributeToSerializedPropertyPath(bound);
    EXPECT_EQ("m_BlendShapeWeights.Array.data[1]", path);
    EXPECT_EQ("blendShape.blink.left", binding->SerializedPropertyPathToCurveAttribute(*s.renderer, path.c_str()));
    EXPECT_EQ("blendShape.smile",
              binding->SerializedPropertyPathToCurveAttribute(*s.renderer, "m_BlendShapeWeights.Array.data[0]"));
    EXPECT_EQ("", binding->SerializedPropertyPathToCurveAttribute(*s.renderer, "m_BlendShapeWeights.Array.data[2]"));
    EXPECT_EQ("", binding->SerializedPropertyPathToCurveAttribute(*s.renderer, "m_Materials.Array.data[0]"));
    EXPECT_EQ("", binding->SerializedPropertyPathToCurveAttribute(*mesh, "m_BlendShapeWeights.Array.data[0]"));

    // Name lookups.
    shapes.channels[1].name = "smile";
    EXPECT_EQ(0, mesh->GetBlendShapeIndex("smile"));
    EXPECT_EQ(-1, mesh->GetBlendShapeIndex("smil"));
    EXPECT_EQ("", mesh->GetBlendShapeName(-1));
    EXPECT_EQ("", mesh->GetBlendShapeName(2));
    EXPECT_EQ("smile", mesh->GetBlendShapeName(1));
    EXPECT_EQ(1, shapes.GetChannelIndexByNameHash(ComputeBindingHash("blink.left")));
}

TEST(BindingHashTest, EqualsZlibOverEveryByteValue)
{
    InitPathHashTable();
    std::string text;
    for (int i = 0; i < 256; ++i)
    {
        text.push_back(char(i));
        ASSERT_EQ(uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text.data()), uInt(text.size()))),
                  ComputeBindingHash(text))
            << i;
    }
    EXPECT_EQ(0u, ComputeBindingHash(""));
}
} // namespace
