// Bad stored avatars. Hand-made streams: an avatar whose stored indices point outside their arrays
// is refused at load with one error naming the field and stays without constant; fixed arrays
// longer than their capacity keep their first items. Damaged copies of one serialized file holding
// a small human avatar (skeleton, poses, human with a hand, a collider and a handle, root-motion
// chain): truncated at every byte of the object data and every word replaced by a boundary value,
// each loaded on the main thread and through the threaded path; a loaded avatar's queries are
// asked. A load must not allocate beyond the copy's bytes by more than a fixed cost. In the
// sanitizer build an over-read aborts the run.

#include "Runtime/Animator/HumanTrait.h"
#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/DamagedFileLoads.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
using Kinemor::float4;

// ------------------------------------------------------------------------- refused indices

struct BadIndexCase
{
    const char* field; // the name the error gives
    void (*damage)(AvatarConstant& constant);
};
std::ostream& operator<<(std::ostream& out, const BadIndexCase& c)
{
    return out << c.field;
}

Kinemor::Node* AvatarNodes(AvatarConstant& c)
{
    return c.m_AvatarSkeleton.Get()->m_Node.Get();
}
Kinemor::Human& HumanOf(AvatarConstant& c)
{
    return *c.m_Human.Get();
}

class AvatarBadIndices : public ::testing::TestWithParam<BadIndexCase>
{
};

TEST_P(AvatarBadIndices, AreRefusedWithOneErrorNamingTheField)
{
    AvatarSource source(AvatarKind::kSmallHuman);
    ScopedObject<Avatar> avatar, copy;
    FillAvatar(*avatar, source);
    GetParam().damage(*avatar->GetAvatarConstant());
    const std::vector<uint8_t> bytes = WriteObjectBytes(*avatar);
    LogRecorder log;
    ReadObjectBytes(*copy, bytes);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_NE(log.Messages()[0].find(std::string("m_Avatar.") + GetParam().field + " "), std::string::npos)
        << log.Messages()[0];
    EXPECT_NE(log.Messages()[0].find("Figure"), std::string::npos);
    EXPECT_FALSE(copy->IsValid());
    EXPECT_FALSE(copy->IsHuman());
    EXPECT_EQ(copy->GetHumanBoneIndex(Kinemor::kHips), -1);
    EXPECT_EQ(copy->GetAllocator().GetBlockCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Fields, AvatarBadIndices,
    ::testing::Values(
        BadIndexCase{"m_AvatarSkeleton.m_Node.m_ParentId", [](AvatarConstant& c) { AvatarNodes(c)[2].m_ParentId = 2; }},
        BadIndexCase{"m_AvatarSkeleton.m_Node.m_ParentId", [](AvatarConstant& c) { AvatarNodes(c)[1].m_ParentId = 3; }},
        BadIndexCase{"m_AvatarSkeleton.m_Node.m_ParentId", [](AvatarConstant& c) { AvatarNodes(c)[0].m_ParentId = -2; }},
        BadIndexCase{"m_AvatarSkeleton.m_Node.m_AxesId", [](AvatarConstant& c) { AvatarNodes(c)[3].m_AxesId = 2; }},
        BadIndexCase{"m_Human.m_Skeleton.m_Node.m_ParentId",
                     [](AvatarConstant& c) { HumanOf(c).m_Skeleton.Get()->m_Node.Get()[3].m_ParentId = 7; }},
        BadIndexCase{"m_Human.m_Skeleton.m_Node.m_AxesId",
                     [](AvatarConstant& c) { HumanOf(c).m_Skeleton.Get()->m_Node.Get()[0].m_AxesId = -5; }},
        BadIndexCase{"m_Human.m_HumanBoneIndex", [](AvatarConstant& c) { HumanOf(c).m_HumanBoneIndex[Kinemor::kHead] = 4; }},
        BadIndexCase{"m_Human.m_LeftHand.m_HandBoneIndex",
                     [](AvatarConstant& c) { HumanOf(c).m_LeftHand.Get()->m_HandBoneIndex[14] = 1 << 30; }},
        BadIndexCase{"m_Human.m_ColliderIndex", [](AvatarConstant& c) { HumanOf(c).m_ColliderIndex[Kinemor::kJaw] = 1; }},
        BadIndexCase{"m_HumanSkeletonIndexArray", [](AvatarConstant& c) { c.m_HumanSkeletonIndexArray.Get()[1] = 4; }},
        BadIndexCase{"m_HumanSkeletonReverseIndexArray",
                     [](AvatarConstant& c) { c.m_HumanSkeletonReverseIndexArray.Get()[0] = -3; }},
        BadIndexCase{"m_RootMotionBoneIndex", [](AvatarConstant& c) { c.m_RootMotionBoneIndex = 4; }},
        BadIndexCase{"m_RootMotionSkeleton.m_Node.m_ParentId",
                     [](AvatarConstant& c) { c.m_RootMotionSkeleton.Get()->m_Node.Get()[1].m_ParentId = 1; }},
        BadIndexCase{"m_RootMotionSkeletonIndexArray", [](AvatarConstant& c) { c.m_RootMotionSkeletonIndexArray.Get()[1] = 9; }},
        BadIndexCase{"m_AvatarSkeletonPose.m_X", [](AvatarConstant& c) { c.m_AvatarSkeletonPose.Get()->m_Count = 3; }},
        BadIndexCase{"m_SkeletonNameIDArray", [](AvatarConstant& c) { c.m_SkeletonNameIDCount = 2; }}));

TEST(AvatarIndices, InRangeAndAbsentIndicesLoad)
{
    AvatarSource source(AvatarKind::kSmallHuman);
    ScopedObject<Avatar> avatar, copy;
    FillAvatar(*avatar, source);
    AvatarConstant& c = *avatar->GetAvatarConstant();
    c.m_RootMotionBoneIndex = -1;
    HumanOf(c).m_HumanBoneIndex[Kinemor::kHead] = 3;
    HumanOf(c).m_LeftHand.Get()->m_HandBoneIndex[0] = -1;
    c.m_HumanSkeletonIndexArray.Get()[3] = -1;
    LogRecorder log;
    ASSERT_TRUE(ReadObjectBytes(*copy, WriteObjectBytes(*avatar)));
    EXPECT_EQ(log.Size(), 0u);
    ASSERT_TRUE(copy->IsHuman());
    EXPECT_EQ(copy->GetHumanBoneIndex(Kinemor::kHead), 3);
    EXPECT_EQ(copy->GetHumanBoneIndex(24), -1);
    EXPECT_FALSE(copy->HasRootMotion());
    EXPECT_EQ(copy->GetHumanScale(), 1.5f);
    EXPECT_EQ(copy->GetLeftFeetBottomHeight(), 0.0f);
}

// A fixed array stored with more items than its capacity keeps the first ones and reads the rest
// of the stream in step.
TEST(AvatarIndices, AFixedArrayLongerThanItsCapacityKeepsItsFirstItems)
{
    Kinemor::Hand hand;
    for (int i = 0; i < 15; ++i)
        hand.m_HandBoneIndex[i] = 100 + i;
    BinaryWriteTransfer writer;
    writer.Transfer(hand, "m_Hand");
    std::vector<uint8_t> bytes = writer.GetBuffer();
    ASSERT_EQ(bytes.size(), 64u);
    PutU32(bytes, 0, 18);
    for (uint32_t extra : {7u, 8u, 9u, 0xCAFEu})
        AppendU32(bytes, extra);
    Kinemor::Hand read;
    uint32_t after = 0;
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    reader.Transfer(read, "m_Hand");
    reader.Transfer(after, "after");
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(after, 0xCAFEu);
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(read.m_HandBoneIndex[i], 100 + i);
}

// The human's body-bone array (capacity 24) stored with two more items: the first 24 are kept and
// the masses after it read in step.
TEST(AvatarIndices, TheHumansBoneArrayKeepsItsFirst24Items)
{
    Kinemor::Human human;
    for (int i = 0; i < 24; ++i)
    {
        human.m_HumanBoneIndex[i] = 1000 + i;
        human.m_HumanBoneMass[i] = 0.5f + float(i);
    }
    BinaryWriteTransfer writer;
    writer.Transfer(human, "m_Human");
    std::vector<uint8_t> bytes = writer.GetBuffer();
    StoredBytes head;
    head.U32(24).I32(1000).I32(1001);
    const auto at = std::search(bytes.begin(), bytes.end(), head.data.begin(), head.data.end());
    ASSERT_NE(at, bytes.end());
    const size_t count = size_t(at - bytes.begin());
    PutU32(bytes, count, 26);
    StoredBytes extra;
    extra.I32(7).I32(8);
    bytes.insert(bytes.begin() + long(count + 4 + 24 * 4), extra.data.begin(), extra.data.end());
    Kinemor::Human read;
    Kinemor::memory::ChainedAllocator records(4096); // for the skeleton, pose and hands it holds
    BinaryReadTransfer reader(bytes.data(), bytes.size());
    reader.SetAllocator(&records);
    reader.Transfer(read, "m_Human");
    EXPECT_FALSE(reader.IsCorrupted());
    EXPECT_EQ(reader.GetRemaining(), 0u);
    for (int i = 0; i < 24; ++i)
    {
        EXPECT_EQ(read.m_HumanBoneIndex[i], 1000 + i);
        EXPECT_EQ(read.m_HumanBoneMass[i], 0.5f + float(i));
    }
}

// ------------------------------------------------------------------------------ damaged files

const uint32_t kAvatarBoundaryValues[] = {0u, 1u, 2u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};

class AvatarFileFuzz : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        if (!GetPersistentManagerIfCreated())
            InitPathNamePersistentManager();
        AvatarSource source(AvatarKind::kSmallHuman);
        ScopedObject<Avatar> avatar;
        FillAvatar(*avatar, source);
        SerializedFileWriter writer;
        writer.AddObject(1, *avatar);
        ASSERT_TRUE(writer.Build(m_Valid));
        ASSERT_TRUE(m_Damage.Init(m_Valid, 1));
    }

    // Loads the copy both ways; answers how many loads gave a human avatar.
    int LoadAndWork(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        return LoadDamagedCopyBothWays(m_Folder, bytes, label, [&](Object* object) {
            Avatar* avatar = dynamic_cast<Avatar*>(object);
            if (!avatar)
                return false;
            const bool human = avatar->IsHuman();
            avatar->CheckConsistency();
            for (int bone = 0; bone < 54; ++bone)
            {
                const float4 roll = avatar->GetZYRoll(bone, float4(0.5f, -0.5f, 0.25f, 0));
                const float4 swing = avatar->GetZYPostQ(bone, float4(0, 0, 0, 1), roll);
                EXPECT_FALSE(std::isnan(avatar->GetAxisLength(bone)) && avatar->GetHumanBoneIndex(bone) < 0) << label;
                (void)swing;
                HumanTrait::HasCollider(*avatar, bone);
            }
            avatar->SetMuscleMinMax(0, -10, 10);
            avatar->SetParameter(3, 0.5f);
            avatar->GetLeftFeetBottomHeight();
            if (const AvatarConstant* c = avatar->GetAvatarConstant())
            {
                // Every stored index the runtime follows lies inside its array.
                EXPECT_EQ(FindBadAvatarIndex(*c), nullptr) << label;
                EXPECT_LE(size_t(c->m_AvatarSkeleton.Get()->m_Count) * 8, bytes.size()) << label;
            }
            return human;
        });
    }

    TemporaryDataFolder m_Folder;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_F(AvatarFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    EXPECT_EQ(LoadAndWork(m_Valid, "valid"), 2);
    SerializedFileDamage::QuietConsole quiet;
    int humans = 0;
    const size_t made = m_Damage.ForEachDamagedCopy(kAvatarBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) {
        humans += LoadAndWork(bytes, label);
    });
    EXPECT_GT(made, 1000u);
    // Damage outside the indices keeps the avatar; damage inside them is refused.
    EXPECT_GT(humans, 0);
    EXPECT_LT(size_t(humans), made * 2);
}
