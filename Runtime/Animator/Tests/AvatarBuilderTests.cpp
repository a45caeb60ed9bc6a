// The avatar builder over live hierarchies: a 20-bone human rig named after its human bones (with
// and without fingers) below "World/Root", and generic hierarchies. Every refusal is checked by its
// exact message and by the avatar it must leave alone.
#include "Runtime/Animator/AvatarBuilder.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using HumanoidTestSupport::kBodyPlaces;
using HumanoidTestSupport::kLeftFingerPlaces;

int s_AvatarChanges = 0;
void CountAvatarChange(Object*, int, MessageData&) { ++s_AvatarChanges; }

void DestroyHierarchy(GameObject* gameObject)
{
    if (!gameObject)
        return;
    if (Transform* transform = gameObject->GetTransformPtr())
    {
        while (transform->GetChildrenCount() > 0)
        {
            Transform* child = transform->GetChild(0);
            if (!child || !child->GetGameObjectPtr())
            {
                transform->GetChildrenInternal().erase(transform->GetChildrenInternal().begin());
                continue;
            }
            DestroyHierarchy(child->GetGameObjectPtr());
        }
        transform->RemoveFromParent();
    }
    while (gameObject->GetComponentCount() > 0)
    {
        Component* component = gameObject->GetComponentPtrAtIndex(0);
        gameObject->GetComponentList().erase(gameObject->GetComponentList().begin());
        if (component)
        {
            component->Deactivate(kWillDestroyGameObjectDeactivate);
            DeleteObjectLocked(component);
        }
    }
    DeleteObjectLocked(gameObject);
}

bool IsRigBone(int32_t bone)
{
    // The 20-bone rig: every body bone but the toes and the eyes.
    return bone != Kinemor::kLeftToes && bone != Kinemor::kRightToes && bone != Kinemor::kLeftEye &&
           bone != Kinemor::kRightEye;
}

Vector3f Place(const HumanoidTestSupport::BonePlace& place, bool mirror)
{
    return Vector3f(mirror ? -place.x : place.x, place.y, place.z);
}

class AvatarBuilderTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        RegisterMessageHandler(ClassID::AnimationClip, Messages::OnDidModifyAvatar, &CountAvatarChange, 0);
        FinalizeRecordingHandlers();
    }

    void TearDown() override { DestroyHierarchy(world); }

    GameObject* Make(const std::string& name, GameObject* parent, const Vector3f& global)
    {
        GameObject* gameObject = GameObject::Internal_CreateGameObject(name.c_str());
        if (parent)
        {
            gameObject->GetTransformPtr()->SetParent(parent->GetTransformPtr(), 0);
            const Vector3f& base = globals[parent];
            gameObject->GetTransformPtr()->SetLocalPosition(
                Vector3f(global.x - base.x, global.y - base.y, global.z - base.z));
        }
        globals[gameObject] = global;
        return gameObject;
    }

    // World/Root/Hips/… with the rig's bones named after their human bones and a description
    // mapping each onto itself; fingers below both hands when asked.
    void BuildRig(bool fingers)
    {
        world = Make("World", nullptr, Vector3f(0, 0, 0));
        root = Make("Root", world, Vector3f(0, 0, 0));
        GameObject* bodies[Kinemor::kHumanBoneCount] = {};
        for (int32_t bone = 0; bone < Kinemor::kHumanBoneCount; ++bone)
        {
            if (!IsRigBone(bone))
                continue;
            const int32_t parent = kBodyPlaces[bone].parentBone;
            bodies[bone] = Make(HumanTrait::BoneName(bone), parent < 0 ? root : bodies[parent],
                                Place(kBodyPlaces[bone], false));
            Map(HumanTrait::BoneName(bone), HumanTrait::BoneName(bone));
        }
        if (!fingers)
            return;
        for (int side = 0; side < 2; ++side)
        {
            GameObject* phalanges[Kinemor::kHandBoneCount] = {};
            for (int32_t f = 0; f < Kinemor::kHandBoneCount; ++f)
            {
                const std::string name = side == 0 ? HumanTrait::LeftFingerBoneName(f) : HumanTrait::RightFingerBoneName(f);
                const int32_t parent = kLeftFingerPlaces[f].parentBone;
                GameObject* above = parent >= 0 ? bodies[side == 0 ? Kinemor::kLeftHand : Kinemor::kRightHand]
                                                : phalanges[-2 - parent];
                phalanges[f] = Make(name, above, Place(kLeftFingerPlaces[f], side == 1));
                Map(name, name);
            }
        }
    }

    void Map(const std::string& transform, const std::string& human)
    {
        ::HumanBone bone;
        bone.m_BoneName = transform;
        bone.m_HumanName = human;
        description.m_Human.push_back(bone);
    }
    void Unmap(const std::string& human)
    {
        for (size_t i = 0; i < description.m_Human.size(); ++i)
            if (description.m_Human[i].m_HumanName == human)
                description.m_Human.erase(description.m_Human.begin() + long(i--));
    }
    ::HumanBone* Find(const std::string& human)
    {
        for (::HumanBone& bone : description.m_Human)
            if (bone.m_HumanName == human)
                return &bone;
        return nullptr;
    }
    GameObject* Named(const std::string& name)
    {
        for (auto& entry : globals)
            if (entry.first->GetName() == name)
                return entry.first;
        return nullptr;
    }

    std::string Build(int32_t type = AvatarBuilder::kHuman, int32_t flags = AvatarBuilder::kSkeletonFilter,
                      GameObject* on = nullptr)
    {
        std::string message = "unset";
        AvatarBuilder::BuildAvatar(message, *avatar, on ? *on : *root, description, type, flags);
        return message;
    }
    // The skeleton filter with every transform below Root (and Root), each at its scene pose.
    void FilterAll()
    {
        description.m_Skeleton.clear();
        for (auto& entry : globals)
            if (entry.first != world)
            {
                SkeletonBone bone;
                bone.m_Name = entry.first->GetName();
                bone.m_Position = entry.first->GetTransformPtr()->GetLocalPosition();
                description.m_Skeleton.push_back(bone);
            }
    }

    const Kinemor::Human& Human() const { return *avatar->GetAvatarConstant()->m_Human.Get(); }
    const Kinemor::Skeleton& AvatarSkeleton() const { return *avatar->GetAvatarConstant()->m_AvatarSkeleton.Get(); }

    GameObject* world = nullptr;
    GameObject* root = nullptr;
    std::map<GameObject*, Vector3f> globals;
    HumanDescription description;
    ScopedObject<Avatar> avatar;
};

// ------------------------------------------------------------------------------------ refusals

struct Refusal
{
    const char* name;
    std::function<void(AvatarBuilderTest&)> change; // on the fingerless rig with its description
    int32_t type;
    int32_t flags;
    const char* reason;
    bool buildOnHips;
};

class AvatarBuilderRefusal : public AvatarBuilderTest, public ::testing::WithParamInterface<Refusal>
{
};

const Refusal kRefusals[] = {
    {"MissingRequiredBone", [](AvatarBuilderTest& t) { t.description.m_Human.erase(t.description.m_Human.begin() + 5); },
     AvatarBuilder::kHuman, 256, "Required human bone 'LeftFoot' not found", false},
    {"DuplicateHumanBone",
     [](AvatarBuilderTest& t) {
         t.Unmap("Spine");
         t.Map("Spine1", "Spine");
         t.Map("Spine2", "Spine");
     },
     AvatarBuilder::kHuman, 256, "Found duplicate human bone 'Spine' with transform 'Spine2' and 'Spine1'", false},
    {"DuplicateTransform",
     [](AvatarBuilderTest& t) {
         t.Find("Chest")->m_BoneName = "Torso";
         t.Find("Neck")->m_BoneName = "Torso";
     },
     AvatarBuilder::kHuman, 256, "Found duplicate transform 'Torso' for human bone 'Neck' and 'Chest'", false},
    {"HipsNotInHierarchy", [](AvatarBuilderTest& t) { t.Find("Hips")->m_BoneName = "Pelvis"; }, AvatarBuilder::kHuman,
     256, "Transform 'Pelvis' for human bone 'Hips' not found", false},
    {"HipsAtTheTop", [](AvatarBuilderTest& t) { t.Named("Hips")->GetTransformPtr()->SetParent(nullptr, 0); },
     AvatarBuilder::kHuman, 256, "Hips bone 'Hips' must have a parent", true},
    {"HipsParentFiltered",
     [](AvatarBuilderTest& t) {
         t.FilterAll();
         for (size_t i = 0; i < t.description.m_Skeleton.size(); ++i)
             if (t.description.m_Skeleton[i].m_Name == "Root")
                 t.description.m_Skeleton.erase(t.description.m_Skeleton.begin() + long(i));
     },
     AvatarBuilder::kHuman, 256, "Hips bone parent 'Root' must be included in the HumanDescription Skeleton", false},
    {"NotBelowRequiredAncestor",
     [](AvatarBuilderTest& t) {
         t.Make("ArmL", t.root, Vector3f(-0.2f, 1.45f, 0.0f));
         t.Find("LeftUpperArm")->m_BoneName = "ArmL";
         t.Unmap("LeftShoulder");
         t.Unmap("Chest");
     },
     AvatarBuilder::kHuman, 256, "Transform 'Spine' is not an ancestor of 'ArmL'", false},
    {"RequiredBoneFilteredOut",
     [](AvatarBuilderTest& t) {
         t.FilterAll();
         for (size_t i = 0; i < t.description.m_Skeleton.size(); ++i)
             if (t.description.m_Skeleton[i].m_Name == "Head")
                 t.description.m_Skeleton.erase(t.description.m_Skeleton.begin() + long(i));
     },
     AvatarBuilder::kHuman, 256, "Transform 'Head' for human bone 'Head' not found", false},
    {"UnknownRootMotion", [](AvatarBuilderTest& t) { t.description.m_RootMotionBoneName = "Mover"; },
     AvatarBuilder::kGeneric, 0, "Cannot find root motion transform 'Mover'", false},
    {"DegenerateMuscleFrame",
     // The lower leg on top of the upper leg: the upper leg has no direction.
     [](AvatarBuilderTest& t) { t.Named("LeftLowerLeg")->GetTransformPtr()->SetLocalPosition(Vector3f(0, 0, 0)); },
     AvatarBuilder::kHuman, 257, "Cannot build the muscle frame of bone 'LeftUpperLeg'", false},
    {"UnknownType", [](AvatarBuilderTest&) {}, 4, 0, "Unknown avatar type 4", false},
};

TEST_P(AvatarBuilderRefusal, OneMessageAndTheAvatarUnchanged)
{
    const Refusal& refusal = GetParam();
    BuildRig(false);
    // A generic avatar first: the refused build must leave it exactly as it is.
    HumanDescription human = description;
    description = HumanDescription();
    ASSERT_EQ(Build(AvatarBuilder::kGeneric, 0), "");
    const AvatarConstant* before = avatar->GetAvatarConstant();
    const Avatar::TOSMap paths = avatar->GetTOS();
    description = human;
    refusal.change(*this);

    GetMemoryManager().SetLiveAllocationCounting(true);
    const int64_t live = GetMemoryManager().GetLiveAllocationCount(kMemAnimation);
    s_AvatarChanges = 0;
    const std::string message = Build(refusal.type, refusal.flags, refusal.buildOnHips ? Named("Hips") : nullptr);
    const std::string owner = refusal.buildOnHips ? "Hips" : "Root";
    EXPECT_EQ(message, "AvatarBuilder '" + owner + "': " + refusal.reason);
    EXPECT_EQ(GetMemoryManager().GetLiveAllocationCount(kMemAnimation), live) << "the scratch memory is released";
    EXPECT_EQ(avatar->GetAvatarConstant(), before);
    EXPECT_EQ(avatar->GetTOS(), paths);
    EXPECT_FALSE(avatar->IsHuman());
    if (refusal.buildOnHips)
        Named("Hips")->GetTransformPtr()->SetParent(root->GetTransformPtr(), 0);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, AvatarBuilderRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(AvatarBuilderTest, ALoopInADamagedHierarchyIsRefusedAtTheWalkLimit)
{
    BuildRig(false);
    // The hand lists Root among its children: the walk below Root would never end.
    Transform* hand = Named("LeftHand")->GetTransformPtr();
    hand->GetChildrenInternal().push_back(ImmediatePtr<Transform>(root->GetTransformPtr()));
    const std::string message = Build();
    hand->GetChildrenInternal().pop_back();
    EXPECT_EQ(message, "AvatarBuilder 'Root': The transform hierarchy has a loop");
    EXPECT_FALSE(avatar->IsValid());
}

// -------------------------------------------------------------------------------- human builds

TEST_F(AvatarBuilderTest, ACompleteHumanDescriptionBuildsTheHuman)
{
    BuildRig(false);
    // Entries without a transform name take no part in the duplicate checks.
    Map("", "LeftEye");
    Map("", "LeftEye");
    description.m_ArmTwist = 0.25f;
    description.m_LegStretch = 0.125f;
    description.m_FeetSpacing = 0.5f;
    ScopedObject<AnimationClip> user;
    avatar->GetUserList().AddUser(user->GetUserList());
    s_AvatarChanges = 0;

    ASSERT_EQ(Build(AvatarBuilder::kHuman, 257), "");
    EXPECT_EQ(s_AvatarChanges, 1) << "OnDidModifyAvatar";
    ASSERT_TRUE(avatar->IsHuman());
    int required = 0;
    for (int32_t bone = 0; bone < HumanTrait::kBodyBoneCount; ++bone)
        if (HumanTrait::RequiredBone(bone) && avatar->GetHumanBoneIndex(bone) != -1)
            ++required;
    EXPECT_EQ(required, 15);

    const Kinemor::Skeleton& skeleton = AvatarSkeleton();
    ASSERT_EQ(skeleton.m_Count, 21u); // Root and the 20 bones
    EXPECT_EQ(skeleton.m_ID[0], ComputeBindingHash("Root"));
    EXPECT_EQ(skeleton.m_ID[1], ComputeBindingHash("Root/Hips"));
    EXPECT_EQ(avatar->GetTOS().at(ComputeBindingHash("Root/Hips")), "Root/Hips");
    EXPECT_EQ(avatar->GetAvatarConstant()->m_SkeletonNameIDArray.Get()[1], ComputeBindingHash("Hips"));

    const Kinemor::Skeleton& humans = *Human().m_Skeleton.Get();
    ASSERT_EQ(humans.m_Count, 21u) << "1 + the marked nodes";
    EXPECT_EQ(humans.m_ID[0], ComputeBindingHash("Root")) << "node 0 carries the hips' parent";
    EXPECT_EQ(humans.m_Node[0].m_ParentId, -1);
    EXPECT_EQ(humans.m_Node[0].m_AxesId, -1);
    EXPECT_EQ(humans.m_AxesCount, 20u);
    const int32_t hips = Human().m_HumanBoneIndex[Kinemor::kHips];
    EXPECT_EQ(hips, 1);
    EXPECT_EQ(humans.m_Node[hips].m_ParentId, 0);
    EXPECT_EQ(humans.m_Node[Human().m_HumanBoneIndex[Kinemor::kLeftUpperLeg]].m_ParentId, hips);
    EXPECT_EQ(avatar->GetAvatarConstant()->m_HumanSkeletonIndexArray.Get()[hips], 1);
    EXPECT_FLOAT_EQ(Human().m_ArmTwist, 0.25f);
    EXPECT_FLOAT_EQ(Human().m_LegStretch, 0.125f);
    EXPECT_FLOAT_EQ(Human().m_FeetSpacing, 0.5f);
    EXPECT_FLOAT_EQ(Human().m_UpperLegTwist, 0.5f);
    EXPECT_GT(Human().m_Scale, 0.5f) << "the root is set up from the reference pose";
    EXPECT_GT(avatar->GetAvatarSize(), 0u);
    EXPECT_EQ(avatar->GetAvatarConstant()->m_RootMotionBoneIndex, -1);
    EXPECT_FALSE(Human().m_HasLeftHand);
    EXPECT_FALSE(Human().m_HasRightHand);
    EXPECT_EQ(Human().m_LeftHand.Get(), nullptr);
    EXPECT_EQ(Human().m_RightHand.Get(), nullptr);
    avatar->GetUserList().Clear();
}

TEST_F(AvatarBuilderTest, FingersMakeBothHands)
{
    BuildRig(true);
    ASSERT_EQ(Build(AvatarBuilder::kHuman, 257), "");
    ASSERT_TRUE(Human().m_HasLeftHand && Human().m_HasRightHand);
    const Kinemor::Skeleton& humans = *Human().m_Skeleton.Get();
    EXPECT_EQ(humans.m_AxesCount, 50u);
    for (int32_t f = 0; f < Kinemor::kHandBoneCount; ++f)
    {
        const int32_t left = Human().m_LeftHand.Get()->m_HandBoneIndex[f];
        const int32_t right = Human().m_RightHand.Get()->m_HandBoneIndex[f];
        ASSERT_GT(left, 0);
        ASSERT_GT(right, 0);
        EXPECT_NE(humans.m_Node[left].m_AxesId, -1);
        EXPECT_EQ(AvatarSkeleton().m_ID[size_t(avatar->GetAvatarConstant()->m_HumanSkeletonIndexArray.Get()[left])],
                  humans.m_ID[left]);
    }
}

TEST_F(AvatarBuilderTest, ModifiedLimitsReplaceTheAxesLimits)
{
    BuildRig(false);
    HumanLimit& limit = Find("LeftUpperLeg")->m_Limit;
    limit.m_Min = Vector3f(-30, -20, -10);
    limit.m_Max = Vector3f(40, 50, 60);
    limit.m_Modified = true;
    Find("RightUpperLeg")->m_Limit.m_Min = Vector3f(-90, -90, -90); // not modified: ignored
    ASSERT_EQ(Build(AvatarBuilder::kHuman, 257), "");
    const Kinemor::Skeleton& humans = *Human().m_Skeleton.Get();
    const Kinemor::Limit& left =
        humans.m_AxesArray[humans.m_Node[Human().m_HumanBoneIndex[Kinemor::kLeftUpperLeg]].m_AxesId].m_Limit;
    const float expected[4] = {-0.5236f, -0.3491f, -0.1745f, 0.0f};
    const float expectedMax[4] = {0.6981f, 0.8727f, 1.0472f, 0.0f};
    for (int lane = 0; lane < 4; ++lane)
    {
        EXPECT_NEAR(left.m_Min[lane], expected[lane], 1e-4f) << lane;
        EXPECT_NEAR(left.m_Max[lane], expectedMax[lane], 1e-4f) << lane;
    }
    const Kinemor::Limit& right =
        humans.m_AxesArray[humans.m_Node[Human().m_HumanBoneIndex[Kinemor::kRightUpperLeg]].m_AxesId].m_Limit;
    EXPECT_GT(right.m_Min[0], -1.5f) << "the default limit stays";
}

TEST_F(AvatarBuilderTest, CollidersFollowTheMappedBodyBones)
{
    BuildRig(false);
    for (const char* optional : {"Chest", "Neck", "LeftShoulder", "RightShoulder", "Jaw"})
        Unmap(optional);
    ASSERT_EQ(Build(AvatarBuilder::kHuman, 257), "");
    int32_t next = 0;
    for (int32_t bone = 0; bone < Kinemor::kHumanBoneCount; ++bone)
    {
        const bool mapped = HumanTrait::RequiredBone(bone);
        EXPECT_EQ(Human().m_ColliderIndex[bone], mapped ? next : -1) << HumanTrait::BoneName(bone);
        EXPECT_EQ(HumanTrait::HasCollider(*avatar, bone), mapped) << HumanTrait::BoneName(bone);
        next += mapped ? 1 : 0;
    }
    EXPECT_EQ(next, 15);
    for (int32_t bone : {24, 40, 53, 54})
        EXPECT_FALSE(HumanTrait::HasCollider(*avatar, bone)) << bone;
    const int32_t headWithoutNeck = Human().m_ColliderIndex[Kinemor::kHead];

    // The neck precedes the head in bone order: one collider more before it.
    Map("Neck", "Neck");
    ASSERT_EQ(Build(AvatarBuilder::kHuman, 257), "");
    EXPECT_EQ(Human().m_ColliderIndex[Kinemor::kHead], headWithoutNeck + 1);
    EXPECT_TRUE(HumanTrait::HasCollider(*avatar, Kinemor::kNeck));
}

// ------------------------------------------------------------------------------ generic builds

TEST_F(AvatarBuilderTest, GenericNodesPosesAndRootMotion)
{
    world = Make("World", nullptr, Vector3f(0, 0, 0));
    root = Make("Root", world, Vector3f(0, 0, 0));
    GameObject* body = Make("Body", root, Vector3f(0, 1, 0));
    Make("Prop", body, Vector3f(0, 2, 0));
    Make("Prop", body, Vector3f(1, 2, 0)); // two transforms sharing one path
    GameObject* mover = Make("Mover", root, Vector3f(0, 0, 3));
    mover->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));

    // Without flag bit 0 the reference pose is the identity but for the described entries.
    SkeletonBone moved;
    moved.m_Name = "Body";
    moved.m_Position = Vector3f(0, 5, 0);
    description.m_Skeleton = {SkeletonBone(), moved};
    description.m_RootMotionBoneName = "Mover";
    ASSERT_EQ(Build(AvatarBuilder::kGeneric, 0), "");
    const AvatarConstant& constant = *avatar->GetAvatarConstant();
    const Kinemor::Skeleton& skeleton = AvatarSkeleton();
    ASSERT_EQ(skeleton.m_Count, 5u);
    const char* paths[] = {"Root", "Root/Body", "Root/Body/Prop", "Root/Body/Prop", "Root/Mover"};
    const int32_t parents[] = {-1, 0, 1, 1, 0};
    for (uint32_t i = 0; i < 5; ++i)
    {
        EXPECT_EQ(skeleton.m_ID[i], ComputeBindingHash(paths[i])) << i;
        EXPECT_EQ(skeleton.m_Node[i].m_ParentId, parents[i]) << i;
    }
    EXPECT_EQ(avatar->GetTOS().size(), 4u) << "one path-table entry for the shared path";
    EXPECT_FLOAT_EQ(constant.m_AvatarSkeletonPose.Get()->m_X[1].t[1], 5.0f);
    EXPECT_FLOAT_EQ(constant.m_AvatarSkeletonPose.Get()->m_X[2].t[1], 0.0f);
    EXPECT_FLOAT_EQ(constant.m_DefaultPose.Get()->m_X[2].t[1], 1.0f) << "the scene pose";
    EXPECT_FLOAT_EQ(constant.m_DefaultPose.Get()->m_X[4].s[0], 2.0f);
    EXPECT_EQ(constant.m_RootMotionBoneIndex, 4);
    ASSERT_EQ(constant.m_RootMotionSkeleton.Get()->m_Count, 2u);
    EXPECT_EQ(constant.m_RootMotionSkeleton.Get()->m_ID[1], ComputeBindingHash("Root/Mover"));
    EXPECT_EQ(constant.m_RootMotionSkeleton.Get()->m_Node[1].m_ParentId, 0);
    EXPECT_EQ(constant.m_RootMotionSkeletonIndexArray.Get()[1], 4);
    EXPECT_EQ(constant.m_HumanSkeletonIndexCount, 0u);

    // Flag bit 0: the scene's local transforms; the root-motion transform is the global one.
    description.m_Skeleton.clear();
    ASSERT_EQ(Build(AvatarBuilder::kGeneric, AvatarBuilder::kUseSceneReferencePose), "");
    EXPECT_FLOAT_EQ(avatar->GetAvatarConstant()->m_AvatarSkeletonPose.Get()->m_X[2].t[1], 1.0f);
    EXPECT_FLOAT_EQ(avatar->GetAvatarConstant()->m_RootMotionBoneX.t[2], 3.0f);

    // An empty name: no root motion.
    description.m_RootMotionBoneName.clear();
    ASSERT_EQ(Build(AvatarBuilder::kGeneric, 0), "");
    EXPECT_EQ(avatar->GetAvatarConstant()->m_RootMotionBoneIndex, -1);
    EXPECT_EQ(avatar->GetAvatarConstant()->m_RootMotionSkeleton.Get(), nullptr);
}

// ---------------------------------------------------------------------------------- bad input

TEST_F(AvatarBuilderTest, OversizedDescriptionsAreCheckedWithoutCrashing)
{
    BuildRig(false);
    const std::string longName(10000, 'x');
    HumanDescription complete = description;
    // 10,000 entries that name no human bone, with long transform names: ignored.
    for (int i = 0; i < 10000; ++i)
        Map(longName + std::to_string(i), "Tail " + std::to_string(i));
    // A skeleton list naming every transform twice.
    FilterAll();
    const std::vector<SkeletonBone> once = description.m_Skeleton;
    description.m_Skeleton.insert(description.m_Skeleton.end(), once.begin(), once.end());
    EXPECT_EQ(Build(AvatarBuilder::kHuman, 257), "");
    EXPECT_EQ(AvatarSkeleton().m_Count, 21u);

    // 10,000 entries mapping one long name to the same human bone: the first duplicate is named.
    description = complete;
    for (int i = 0; i < 10000; ++i)
        Map(longName, "Jaw");
    EXPECT_EQ(Build().substr(0, 45), "AvatarBuilder 'Root': Found duplicate human b");
}
} // namespace
