// Fifty skinning palettes over one shared pose built in one job group. Run under ThreadSanitizer:
// building a palette reads the pose, indices and bind poses and writes its own palette only; every
// palette equals the one built on the main thread.

#include "Runtime/Animator/Kinemor/SkinPalette.h"
#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace SkinPaletteSharingTests
{
using namespace Kinemor;
using namespace KinemorTestSupport;

struct PaletteJob
{
    const SkeletonPose* pose;
    const int16_t* indices;
    Matrix4x4f root;
    int count;
    const Matrix4x4f* bind;
    std::vector<Matrix4x4f> palette;
};

void* BuildPalette(void* data)
{
    PaletteJob& job = *static_cast<PaletteJob*>(data);
    SkinPaletteFromPose(*job.pose, job.indices, job.count, job.root, job.bind, job.palette.data());
    return nullptr;
}

TEST(KinemorSkinPaletteSharing, FiftyPalettesOfOnePoseInOneJobGroup)
{
    const int bones = 60;
    const int renderers = 50;
    std::mt19937 rng(911);
    TestPose pose(bones);
    FillRandomPose(rng, pose);
    std::vector<int16_t> indices(bones);
    for (int i = 0; i < bones; ++i)
        indices[i] = int16_t(bones - 1 - i);
    std::vector<Matrix4x4f> bind(bones);
    for (int i = 0; i < bones; ++i)
        bind[i].SetTranslate(Vector3f(0, -float(i), 0));
    std::vector<PaletteJob> jobs(renderers);
    for (int r = 0; r < renderers; ++r)
    {
        jobs[r] = PaletteJob{&pose.pose, indices.data(), Matrix4x4f(), bones, bind.data(),
                             std::vector<Matrix4x4f>(bones)};
        jobs[r].root.SetTranslate(Vector3f(float(r), 0, 0));
    }
    CreateJobScheduler(4);
    JobScheduler& scheduler = *GetJobScheduler();
    const JobGroupID group = scheduler.BeginGroup(renderers);
    ASSERT_GE(group, 0);
    for (PaletteJob& job : jobs)
        ASSERT_TRUE(scheduler.SubmitJob(group, &BuildPalette, &job, nullptr));
    scheduler.WaitForGroup(group);
    DestroyJobScheduler();
    for (int r = 0; r < renderers; ++r)
    {
        std::vector<Matrix4x4f> expected(bones);
        SkinPaletteFromPose(pose, indices.data(), bones, jobs[r].root, bind.data(), expected.data());
        EXPECT_EQ(std::memcmp(expected.data(), jobs[r].palette.data(), sizeof(Matrix4x4f) * bones), 0) << r;
    }
}
} // namespace SkinPaletteSharingTests
