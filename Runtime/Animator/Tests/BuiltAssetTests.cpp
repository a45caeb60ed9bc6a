// The avatar, animator clip and controller the content builder writes into the player test data
// (sharedassets1.assets): each reads into a fresh object, passes its load checks and writes the
// bytes it was read from again; the controller's clip references, which a read outside the file
// keeps only as file indices, are checked as stored.

#include "Runtime/Animator/Tests/AvatarTestSupport.h"
#include "Runtime/Animator/Kinemor/Identifiers.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
class BuiltAnimatorAssets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::ifstream in(std::string(VOREL_PLAYER_TEST_DATA) + "/sharedassets1.assets", std::ios::binary);
        m_File.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        ASSERT_GT(m_File.size(), 20u) << "the player test data is built by DataBuilder.BuildsThePlayerTestData";
    }

    std::vector<uint8_t> Stored(int32_t pathID)
    {
        SerializedFile file;
        uint8_t* block = m_File.data();
        EXPECT_TRUE(file.InitializeReadFromMemory(&block, m_File.size(), 0, 0));
        const ObjectEntry* entry = file.FindEntry(pathID);
        if (!entry)
        {
            ADD_FAILURE() << "no object " << pathID;
            return {};
        }
        return std::vector<uint8_t>(m_File.begin() + entry->byteStart,
                                    m_File.begin() + entry->byteStart + entry->byteSize);
    }

    // Reads the stored object into a fresh one, without a message, and writes it again.
    template<class T>
    std::vector<uint8_t> ReadAndWrite(ScopedObject<T>& object, const std::vector<uint8_t>& stored)
    {
        LogRecorder log;
        EXPECT_TRUE(ReadObjectBytes(*object, stored));
        object->AfterLoad(AwakeFromLoadMode(0));
        EXPECT_EQ(log.Size(), 0u) << (log.Size() ? log.Messages()[0] : "");
        return WriteObjectBytes(*object);
    }

    std::vector<uint8_t> m_File;
};

TEST_F(BuiltAnimatorAssets, TheAvatarReadsAndWritesTheSameBytes)
{
    const std::vector<uint8_t> stored = Stored(3);
    ScopedObject<Avatar> avatar;
    EXPECT_EQ(ReadAndWrite(avatar, stored), stored);
    ASSERT_TRUE(avatar->IsValid());
    EXPECT_FALSE(avatar->IsHuman());
    EXPECT_TRUE(avatar->HasRootMotion());
    const Kinemor::Skeleton& skeleton = *avatar->GetAvatarConstant()->m_AvatarSkeleton.Get();
    ASSERT_EQ(skeleton.m_Count, 2u);
    EXPECT_EQ(skeleton.m_ID.Get()[1], Kinemor::ComputeCRC32("Child"));
    EXPECT_EQ(avatar->GetAllocator().GetBlockCount(), 1u);
}

TEST_F(BuiltAnimatorAssets, TheAnimatorClipReadsAndWritesTheSameBytes)
{
    const std::vector<uint8_t> stored = Stored(4);
    ScopedObject<AnimationClip> clip;
    EXPECT_EQ(ReadAndWrite(clip, stored), stored);
    EXPECT_TRUE(clip->IsAnimatorMotion());
    const Kinemor::ClipMuscleConstant* muscle = clip->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    EXPECT_EQ(clip->GetClipAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(Kinemor::GetClipCurveCount(*muscle->m_Clip.Get()), 5u);
    EXPECT_EQ(muscle->m_IndexArray[2], 3);
}

TEST_F(BuiltAnimatorAssets, TheControllerReadsAndWritesTheSameBytes)
{
    const std::vector<uint8_t> stored = Stored(5);
    ScopedObject<AnimatorController> controller;
    const std::vector<uint8_t> written = ReadAndWrite(controller, stored);
    ASSERT_NE(controller->GetControllerConstant(), nullptr);
    EXPECT_EQ(controller->GetAllocator().GetBlockCount(), 1u);
    EXPECT_EQ(controller->GetControllerConstant()->m_LayerCount, 2u);
    // The clip list ends the stored form: Rest's clip, Move's two leaves, the synced layer's Move.
    const int32_t expected[] = {0, 4, 0, 4, 0, 2, 0, 4};
    const size_t listAt = stored.size() - sizeof(expected) - 4;
    ASSERT_EQ(written.size(), stored.size());
    EXPECT_TRUE(std::equal(stored.begin(), stored.begin() + long(listAt), written.begin()));
    uint32_t count = 0;
    std::memcpy(&count, &stored[listAt], 4);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(std::memcmp(&stored[listAt + 4], expected, sizeof(expected)), 0);
}

// The override controller as stored: its base (path 5) and one entry {Bob (4), Swing (2)}, as file
// indices (file 0, this file).
TEST_F(BuiltAnimatorAssets, TheOverrideControllerStoresItsBaseAndEntries)
{
    const std::vector<uint8_t> stored = Stored(6);
    // "ProbeOverride" (4 + 13 + 3 padding), the base, the count, one entry.
    ASSERT_EQ(stored.size(), 20u + 8u + 4u + 16u);
    const int32_t expected[] = {0, 5, 1, 0, 4, 0, 2};
    EXPECT_EQ(std::memcmp(&stored[20], expected, sizeof(expected)), 0);
    ScopedObject<AnimatorOverrideController> controller;
    ASSERT_TRUE(ReadObjectBytes(*controller, stored));
    EXPECT_STREQ(controller->GetName(), "ProbeOverride");
    EXPECT_EQ(controller->GetOverrides().size(), 1u);
}
} // namespace
