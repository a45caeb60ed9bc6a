// The skinning interface of optimised characters: the published animation module over animators
// built from the standard scene (Root / Hips / Spine / Arm) without transform hierarchy, called
// directly and through the skinned mesh renderer on the animator's game object.

#include "Runtime/Animator/KinemorAnimation.h"
#include "Runtime/Animator/Kinemor/SkinPalette.h"
#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"
#include "Runtime/Animator/Tests/HumanoidSceneSupport.h"

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/EventList.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace KinemorAnimationTests
{
const char* const kMissingBone =
    "The input bones do not match the skeleton of the Avatar(Hero).\nPlease check if the Avatar is generated in "
    "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.";

uint32_t PathHash(const char* path) { return uint32_t(Animator::StringToHash(path)); }

// The avatar's four nodes by path, the way a mesh built for it names its bones (reversed, so that
// bone i is not node i).
std::vector<uint32_t> SkeletonHashes() { return {PathHash("Hips/Spine/Arm"), PathHash("Hips/Spine"), PathHash("Hips"), PathHash("")}; }

struct OptimisedScene
{
    explicit OptimisedScene(bool hierarchy = false)
    {
        static_cast<Object*>(s.avatar)->SetName("Hero");
        std::string error;
        animator = static_cast<Animator*>(AddComponentToGameObject(*s.root, ClassID::Animator, nullptr, error));
        animator->SetHasTransformHierarchyForTests(hierarchy);
        animator->SetAvatar(s.avatar);
        animator->SetRuntimeAnimatorController(s.controller);
        animator->SetApplyRootMotion(false);
        module = GetAnimationModule();
    }
    ~OptimisedScene()
    {
        if (mesh)
            DestroyObjectImmediate(mesh, true);
    }
    // A skinned mesh renderer on the animator's game object, no bone transforms, one bind pose per
    // hash.
    SkinnedMeshRenderer* AddRenderer(const std::vector<uint32_t>& hashes)
    {
        mesh = Mesh::ConstructComplete(kMemBaseObject);
        const Vector3f positions[3] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
        mesh->SetVertices(positions, 3);
        const uint32_t triangle[3] = {0, 1, 2};
        mesh->SetIndices(triangle, 3, 0, 0);
        std::vector<Matrix4x4f> bind(hashes.size());
        for (size_t b = 0; b < bind.size(); ++b)
            bind[b].SetTranslate(Vector3f(0, -float(b), 0));
        mesh->SetBindposes(bind.data(), bind.size());
        mesh->GetBoneNameHashes().assign(hashes.data(), hashes.data() + hashes.size());
        std::string error;
        renderer = static_cast<SkinnedMeshRenderer*>(
            AddComponentToGameObject(*s.root, ClassID::SkinnedMeshRenderer, nullptr, error));
        EXPECT_NE(renderer, nullptr) << error;
        renderer->SetMesh(mesh);
        return renderer;
    }
    std::vector<int16_t> RendererIndices() const
    {
        return std::vector<int16_t>(renderer->GetSkeletonIndices().begin(), renderer->GetSkeletonIndices().end());
    }

    StandardScene s;
    Animator* animator = nullptr;
    IAnimation* module = nullptr;
    Mesh* mesh = nullptr;
    SkinnedMeshRenderer* renderer = nullptr;
};

::testing::AssertionResult Near(const Matrix4x4f& a, const Matrix4x4f& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 16; ++i)
        if (std::fabs(a[i] - b[i]) > tolerance)
            return ::testing::AssertionFailure() << "element " << i << ": " << a[i] << " vs " << b[i];
    return ::testing::AssertionSuccess();
}

TEST(KinemorAnimationModule, TheAnimatorClassPublishesTheInterface)
{
    ASSERT_NE(GetAnimationModule(), nullptr);
    EXPECT_NE(dynamic_cast<KinemorAnimation*>(GetAnimationModule()), nullptr);
    EXPECT_EQ(GetAnimationModule()->GetSkinningJobFunction(), &KinemorAnimation::SkinningJob);
}

// ------------------------------------------------------------------------------ skeleton indices

struct IndexCase
{
    const char* name;
    bool hierarchy;
    std::vector<uint32_t> hashes;
    bool result;
    std::vector<int16_t> indices; // the written prefix; the rest keeps 77
    int errors;
};

class KinemorSkeletonIndices : public ::testing::TestWithParam<IndexCase>
{
};

TEST_P(KinemorSkeletonIndices, EachHashFindsItsNodeUpToTheFirstMiss)
{
    const IndexCase& c = GetParam();
    OptimisedScene t(c.hierarchy);
    std::vector<int16_t> out(c.hashes.size() + 1, 77);
    LogRecorder log;
    EXPECT_EQ(t.module->GetSkeletonIndices(*t.animator, c.hashes.data(), int(c.hashes.size()), out.data()), c.result);
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i < c.indices.size() ? c.indices[i] : 77) << i;
    EXPECT_EQ(log.CountExact(kMissingBone), size_t(c.errors));
    if (c.errors)
        for (const LogRecorder::Entry& entry : log.Entries())
            if (entry.message == kMissingBone)
                EXPECT_EQ(entry.instanceID, t.s.avatar->GetInstanceID());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KinemorSkeletonIndices,
    ::testing::Values(
        IndexCase{"AllFound", false, SkeletonHashes(), true, {3, 2, 1, 0}, 0},
        IndexCase{"NoBones", false, {}, true, {}, 0},
        IndexCase{"WithATransformHierarchy", true, SkeletonHashes(), false, {}, 0},
        IndexCase{"TheFifthMissing", false,
                  {PathHash(""), PathHash("Hips"), PathHash("Hips/Spine"), PathHash("Hips/Spine/Arm"), 0x1234u,
                   PathHash("Hips")},
                  false, {0, 1, 2, 3, -1}, 1}),
    [](const ::testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

TEST(KinemorSkeletonIndicesLimits, A32768BoneMeshStopsAtTheFirstMissInsideItsList)
{
    OptimisedScene t;
    std::vector<uint32_t> hashes(32768, 0xBADu);
    hashes[0] = PathHash("Hips");
    std::vector<int16_t> out(hashes.size(), 77); // exactly the list: ASan sees any write beyond
    LogRecorder log;
    EXPECT_FALSE(t.module->GetSkeletonIndices(*t.animator, hashes.data(), int(hashes.size()), out.data()));
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], -1);
    EXPECT_EQ(out[2], 77);
    EXPECT_EQ(out.back(), 77);
}

// --------------------------------------------------------------------------------- bone matrices

TEST(KinemorBoneMatrices, BeforeTheFirstEvaluationTheDefaultPoseSitsAtTheAnimatorsTransform)
{
    OptimisedScene t;
    Transform& root = *t.s.root->GetTransformPtr();
    root.SetPosition(Vector3f(1, 2, 3));
    root.SetRotation(Quaternionf(0, 0.38268343f, 0, 0.9238795f));
    root.SetLocalScale(Vector3f(2, 2, 2));
    ASSERT_EQ(t.animator->GetSkeletonPoseOutput(), nullptr);
    const int16_t indices[4] = {3, 0, 1, 2};
    Matrix4x4f out[4];
    ASSERT_TRUE(t.module->GetBoneWorldMatrices(*t.animator, indices, 4, out));
    // The default pose is the scene's when the avatar was made: below the moved root, each node
    // lands where its game object is.
    GameObject* nodes[4] = {t.s.root, t.s.hips, t.s.spine, t.s.arm};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Near(out[i], nodes[indices[i]]->GetTransformPtr()->GetLocalToWorldMatrix())) << i;
}

TEST(KinemorBoneMatrices, WithoutAnyAvatarConstantNothingIsWritten)
{
    StandardScene s(false);
    std::string error;
    Animator* animator = static_cast<Animator*>(AddComponentToGameObject(*s.root, ClassID::Animator, nullptr, error));
    animator->SetHasTransformHierarchyForTests(false);
    animator->SetRuntimeAnimatorController(s.controller);
    Matrix4x4f out[2];
    std::memset(out, 0x5A, sizeof(out));
    const int16_t indices[2] = {0, 1};
    EXPECT_FALSE(GetAnimationModule()->GetBoneWorldMatrices(*animator, indices, 2, out));
    for (const Matrix4x4f& m : out)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(std::memcmp(&m.m_Data[i], "\x5A\x5A\x5A\x5A", 4), 0);
    int16_t skeleton[1] = {77};
    const uint32_t hash = PathHash("Hips");
    EXPECT_FALSE(GetAnimationModule()->GetSkeletonIndices(*animator, &hash, 1, skeleton));
    EXPECT_EQ(GetAnimationModule()->GetGlobalSpaceSkeletonPose(*animator), nullptr);
    EXPECT_EQ(skeleton[0], 77);
}

TEST(KinemorBoneMatrices, AfterAnEvaluationTheyAreThePoseNodesWithNormalisedRotations)
{
    OptimisedScene t;
    t.animator->SetFloat(Hash("Speed"), 1.0f);
    t.animator->Play(Hash("Walk"), 0, 0.5f);
    t.animator->Update(0.0f);
    const Kinemor::SkeletonPose* pose = t.animator->GetSkeletonPoseOutput();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(t.module->GetGlobalSpaceSkeletonPose(*t.animator), pose);
    const int16_t indices[4] = {0, 1, 2, 3};
    Matrix4x4f out[4];
    ASSERT_TRUE(t.module->GetBoneWorldMatrices(*t.animator, indices, 4, out));
    for (int i = 0; i < 4; ++i)
    {
        const Kinemor::xform& x = pose->m_X.Get()[i];
        const float length = std::sqrt(x.q.x * x.q.x + x.q.y * x.q.y + x.q.z * x.q.z + x.q.w * x.q.w);
        Matrix4x4f expected;
        expected.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z),
                        Quaternionf(x.q.x / length, x.q.y / length, x.q.z / length, x.q.w / length),
                        Vector3f(x.s.x, x.s.y, x.s.z));
        EXPECT_TRUE(Near(out[i], expected, 1e-6f)) << i;
    }
    // The arm swings with the clip: its matrix is not the default one.
    const Matrix4x4f rest = t.s.arm->GetTransformPtr()->GetLocalToWorldMatrix();
    EXPECT_FALSE(Near(out[3], rest, 1e-3f));
}

TEST(KinemorSkinningJob, ThePaletteIsRootTimesTheBoneMatrixTimesTheBindPose)
{
    OptimisedScene t;
    t.animator->Play(Hash("Walk"), 0, 0.25f);
    t.animator->Update(0.0f);
    const void* pose = t.module->GetGlobalSpaceSkeletonPose(*t.animator);
    ASSERT_NE(pose, nullptr);
    const int16_t indices[4] = {3, 2, 1, 0};
    Matrix4x4f bind[4], palette[4], bones[4];
    for (int b = 0; b < 4; ++b)
        bind[b].SetTranslate(Vector3f(0.5f * b, -float(b), 0));
    DeferredSkinPalette job = {};
    job.pose = pose;
    job.skeletonIndices = indices;
    job.rootMatrix.SetTranslate(Vector3f(-1, 0, 2));
    job.boneCount = 4;
    job.bindPoses = bind;
    job.palette = palette;
    t.module->GetSkinningJobFunction()(&job);
    ASSERT_TRUE(t.module->GetBoneWorldMatrices(*t.animator, indices, 4, bones));
    for (int b = 0; b < 4; ++b)
    {
        Matrix4x4f rooted, expected;
        MultiplyMatrix4x4(&job.rootMatrix, &bones[b], &rooted);
        MultiplyMatrix4x4(&rooted, &bind[b], &expected);
        EXPECT_TRUE(Near(palette[b], expected)) << b;
    }
}

// ---------------------------------------------------------------------------- the landed renderer

TEST(KinemorSkinnedRenderer, TheRendererBindsToItsAnimatorAndTakesItsMatrices)
{
    OptimisedScene t;
    SkinnedMeshRenderer* renderer = t.AddRenderer(SkeletonHashes());
    ASSERT_TRUE(renderer->BindToAnimator());
    EXPECT_EQ(renderer->GetBoundAnimator(), t.animator);
    EXPECT_EQ(t.RendererIndices(), std::vector<int16_t>({3, 2, 1, 0}));
    t.animator->Update(0.1f);
    Matrix4x4f through[4], direct[4];
    ASSERT_TRUE(renderer->GetBoneWorldMatrices(through, 4));
    const int16_t indices[4] = {3, 2, 1, 0};
    ASSERT_TRUE(t.module->GetBoneWorldMatrices(*t.animator, indices, 4, direct));
    for (int b = 0; b < 4; ++b)
        EXPECT_TRUE(Near(through[b], direct[b], 0.0f)) << b;
}

TEST(KinemorSkinnedRenderer, ClearingTheEvaluationStateUnbindsAndTheNextUseBindsAgain)
{
    OptimisedScene t;
    SkinnedMeshRenderer* renderer = t.AddRenderer(SkeletonHashes());
    ASSERT_TRUE(renderer->BindToAnimator());
    t.animator->ClearEvaluationState();
    EXPECT_EQ(renderer->GetBoundAnimator(), nullptr);
    EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
    t.animator->Update(0.1f);
    Matrix4x4f out[4];
    EXPECT_TRUE(renderer->GetBoneWorldMatrices(out, 4));
    EXPECT_EQ(renderer->GetBoundAnimator(), t.animator);
    EXPECT_EQ(t.RendererIndices(), std::vector<int16_t>({3, 2, 1, 0}));
}

TEST(KinemorSkinnedRenderer, AMissingBoneOrATransformHierarchyLeavesTheIndexListEmpty)
{
    {
        OptimisedScene t;
        std::vector<uint32_t> hashes = SkeletonHashes();
        hashes.push_back(0x4242u);
        SkinnedMeshRenderer* renderer = t.AddRenderer(hashes);
        LogRecorder log;
        EXPECT_TRUE(renderer->BindToAnimator());
        EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
        EXPECT_EQ(log.CountExact(kMissingBone), 1u);
        Matrix4x4f out[5];
        EXPECT_FALSE(renderer->GetBoneWorldMatrices(out, 5));
    }
    {
        OptimisedScene t(true);
        SkinnedMeshRenderer* renderer = t.AddRenderer(SkeletonHashes());
        EXPECT_TRUE(renderer->BindToAnimator());
        EXPECT_TRUE(renderer->GetSkeletonIndices().empty());
    }
}
} // namespace KinemorAnimationTests

// ------------------------------------------------------------------------ an optimised humanoid

namespace KinemorAnimationTests
{
// A bone's path below the rig, the way a mesh built for the humanoid names it.
std::string RigPath(GameObject* bone, GameObject* rig)
{
    std::string path;
    for (Transform* t = bone->GetTransformPtr(); t && &t->GetGameObject() != rig; t = t->GetParent())
        path = path.empty() ? std::string(t->GetGameObject().GetName())
                            : std::string(t->GetGameObject().GetName()) + "/" + path;
    return path;
}

TEST(KinemorHumanoid, TheHumanBonesFindTheirNodesAndTheirMatricesAreTheEvaluatedPose)
{
    HumanoidScene s;
    std::string error;
    Animator* animator = static_cast<Animator*>(AddComponentToGameObject(*s.rig, ClassID::Animator, nullptr, error));
    ASSERT_NE(animator, nullptr) << error;
    animator->SetHasTransformHierarchyForTests(false);
    animator->SetAvatar(s.avatar);
    animator->SetRuntimeAnimatorController(s.controller);
    animator->SetApplyRootMotion(false);
    IAnimation* module = GetAnimationModule();
    ASSERT_NE(module, nullptr);
    std::vector<uint32_t> hashes;
    for (GameObject* bone : s.bones)
        if (bone)
            hashes.push_back(PathHash(RigPath(bone, s.rig).c_str()));
    ASSERT_GT(hashes.size(), 10u);
    std::vector<int16_t> indices(hashes.size(), -1);
    ASSERT_TRUE(module->GetSkeletonIndices(*animator, hashes.data(), int32_t(hashes.size()), indices.data()));
    std::set<int16_t> distinct(indices.begin(), indices.end());
    EXPECT_EQ(distinct.size(), hashes.size()) << "every bone its own node";
    EXPECT_EQ(distinct.count(0), 0u) << "the rig's root is no human bone";

    // Before the first evaluation: the default pose.
    std::vector<Matrix4x4f> rest(indices.size());
    ASSERT_TRUE(module->GetBoneWorldMatrices(*animator, indices.data(), int32_t(indices.size()), rest.data()));

    // Half a walk cycle in, the matrices are the human pose's skeleton nodes, rotations normalised.
    for (int frame = 0; frame < 10; ++frame)
        animator->Update(0.05f);
    const Kinemor::SkeletonPose* pose = animator->GetSkeletonPoseOutput();
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(module->GetGlobalSpaceSkeletonPose(*animator), pose);
    std::vector<Matrix4x4f> out(indices.size());
    ASSERT_TRUE(module->GetBoneWorldMatrices(*animator, indices.data(), int32_t(indices.size()), out.data()));
    for (size_t i = 0; i < indices.size(); ++i)
    {
        const Kinemor::xform& x = pose->m_X.Get()[indices[i]];
        const float length = std::sqrt(x.q.x * x.q.x + x.q.y * x.q.y + x.q.z * x.q.z + x.q.w * x.q.w);
        Matrix4x4f expected;
        expected.SetTRS(Vector3f(x.t.x, x.t.y, x.t.z),
                        Quaternionf(x.q.x / length, x.q.y / length, x.q.z / length, x.q.w / length),
                        Vector3f(x.s.x, x.s.y, x.s.z));
        EXPECT_TRUE(Near(out[i], expected, 1e-6f)) << i;
    }
    // The same walk on a rig with its transforms writes each bone where the matrices put it.
    HumanoidScene written;
    Animator* twin = written.scene.AddAnimator(written.rig, written.avatar, written.controller);
    ASSERT_NE(twin, nullptr);
    twin->SetApplyRootMotion(false);
    for (int frame = 0; frame < 10; ++frame)
        twin->Update(0.05f);
    for (size_t i = 0, k = 0; i < Kinemor::kHumanBoneCount; ++i)
        if (written.bones[i])
        {
            EXPECT_TRUE(Near(out[k], written.bones[i]->GetTransformPtr()->GetLocalToWorldMatrix(), 1e-4f))
                << Kinemor::BoneName(int32_t(i));
            ++k;
        }
    // The walk swings the left upper leg: its matrix is not the default pose's.
    size_t leg = 0;
    for (size_t i = 0, k = 0; i < Kinemor::kHumanBoneCount; ++i)
        if (s.bones[i])
        {
            if (int32_t(i) == Kinemor::kLeftUpperLeg)
                leg = k;
            ++k;
        }
    EXPECT_FALSE(Near(out[leg], rest[leg], 1e-3f));
}
} // namespace KinemorAnimationTests
