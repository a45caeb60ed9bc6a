// Damaged copies of one serialized file holding the golden clip (every curve kind, events, a muscle
// clip, bindings), once plain and once with compressed rotation curves: truncated at every byte of
// the object data, and every word replaced by a boundary value (counts of curves, keys, events and
// bindings, key times and sample rates among them). Each copy is loaded on the main thread and
// through the threaded path; a loaded clip's range is read and a component curve set on it. A load
// must not allocate beyond the copy's bytes by more than a fixed cost. In the sanitizer build an
// over-read aborts the run.

#include "Runtime/Animation/Tests/AnimationTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/DamagedFileLoads.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
// 0x7FC00000 is a NaN and 0x7F800000 / 0xFF800000 the infinities when the word is a key time or
// the sample rate; 0xBF800000 is -1.
const uint32_t kClipBoundaryValues[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu,
                                        0x7FC00000u, 0x7F800000u, 0xFF800000u, 0xBF800000u};

class ClipFileFuzz : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Folder.Path().empty());
        if (!GetPersistentManagerIfCreated())
            InitPathNamePersistentManager();
        ScopedClip clip;
        FillGoldenClip(*clip);
        clip->SetCompressed(GetParam());
        SerializedFileWriter writer;
        writer.AddObject(1, *clip);
        ASSERT_TRUE(writer.Build(m_Valid));
        ASSERT_TRUE(m_Damage.Init(m_Valid, 1));
    }

    // Loads the copy both ways; answers how many loads gave a clip.
    int LoadAndWork(const std::vector<uint8_t>& bytes, const std::string& label)
    {
        return LoadDamagedCopyBothWays(m_Folder, bytes, label, [&](Object* object) {
            AnimationClip* clip = dynamic_cast<AnimationClip*>(object);
            if (!clip)
                return false;
            const size_t keys = clip->GetRotationCurves().empty() ? 0 : size_t(clip->GetRotationCurves()[0].curve.GetKeyCount());
            EXPECT_LE(keys * sizeof(AnimationCurveQuat::Key), bytes.size() * 8) << label;
            EXPECT_LE(clip->GetEvents().size(), bytes.size()) << label;
            const std::pair<float, float> range = clip->GetRange();
            EXPECT_FALSE(std::isnan(range.first) || std::isnan(range.second)) << label;
            AnimationCurve curve = LinearCurve({{0, 0}, {1, 1}});
            clip->SetAnimationType(AnimationClip::kLegacy);
            clip->SetCurve("Arm", 4, PPtr<MonoScript>(), "localPosition.y", &curve);
            return true;
        });
    }

    TemporaryDataFolder m_Folder;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
};
} // namespace

TEST_P(ClipFileFuzz, EveryDamagedCopyLoadsOrIsRefusedWithinItsBytes)
{
    EXPECT_EQ(LoadAndWork(m_Valid, "valid"), 2);
    SerializedFileDamage::QuietConsole quiet;
    int copies = 0;
    const size_t made = m_Damage.ForEachDamagedCopy(kClipBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) {
        LoadAndWork(bytes, label);
        ++copies;
    });
    EXPECT_EQ(size_t(copies), made);
    EXPECT_GT(made, 1000u);
}

INSTANTIATE_TEST_SUITE_P(Forms, ClipFileFuzz, ::testing::Values(false, true));
