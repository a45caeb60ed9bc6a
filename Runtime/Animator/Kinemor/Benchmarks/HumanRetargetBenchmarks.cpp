// Human pose blending and retargeting, against references in the same run:
// - HumanPoseBlend of 4 poses against a plain loop over plain arrays with the same formulas;
// - RetargetHumanPoseToSkeleton on the support humanoid against HumanPoseToSkeletonRotations plus
//   PoseLocalToGlobal called directly on the same poses (the ratio is the cost of the copy, fold,
//   body frame and hips placement);
// - 100 humanoids retargeted as jobs of the JobScheduler, with 1 and 2 threads running jobs (the
//   thread waiting for the group helps, so /threads:1 has no worker and /threads:2 has one).
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kinemor/HumanPoseArithmetic.h"
#include "Runtime/Animator/Kinemor/HumanRetarget.h"
#include "Runtime/Animator/Kinemor/HumanSkeleton.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Animator/Kinemor/Tests/HumanPoseTestSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace
{
using namespace Kinemor;
using namespace HumanoidTestSupport;

// ---- Blend of four poses ----

void BM_HumanPoseBlend4(benchmark::State& state)
{
    std::mt19937 rng(1);
    HumanPose poses[4], out;
    for (HumanPose& p : poses)
        HumanPoseTestSupport::RandomPose(p, rng);
    const HumanPose* list[] = {&poses[0], &poses[1], &poses[2], &poses[3]};
    float weights[] = {0.1f, 0.2f, 0.3f, 0.35f};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(weights);
        HumanPoseBlend(out, list, weights, 4);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HumanPoseBlend4);

struct PlainPose
{
    float x[5][12]; // t xyz 0, q xyzw, s xyz 1 per transform
    float values[92];
};

inline float PlainSignedPow(float v, float w)
{
    const float m = std::pow(std::fabs(v), w);
    return std::signbit(v) ? -m : m;
}

__attribute__((noinline)) void PlainBlend(PlainPose& out, const PlainPose* const* poses, const float* weights, int n)
{
    for (int k = 0; k < 5; ++k)
    {
        for (int i = 0; i < 12; ++i)
            out.x[k][i] = (i >= 8) ? 1.0f : 0.0f;
    }
    for (float& v : out.values)
        v = 0.0f;
    float sum = 0.0f;
    for (int p = 0; p < n; ++p)
    {
        const float w = weights[p];
        for (int i = 0; i < 92; ++i)
            out.values[i] += w * poses[p]->values[i];
        for (int k = 0; k < 5; ++k)
        {
            const float* x = poses[p]->x[k];
            float* o = out.x[k];
            for (int i = 0; i < 3; ++i)
                o[i] += w * x[i];
            const float d = o[4] * x[4] + o[5] * x[5] + o[6] * x[6] + o[7] * x[7];
            const float sw = d < 0.0f ? -w : w;
            for (int i = 4; i < 8; ++i)
                o[i] += sw * x[i];
            for (int i = 8; i < 11; ++i)
                o[i] *= PlainSignedPow(x[i], w);
        }
        sum += w;
    }
    const float r = std::fmin(std::fmax(1.0f - sum, 0.0f), 1.0f);
    for (int k = 0; k < 5; ++k)
    {
        float* o = out.x[k];
        o[7] += r;
        const float len2 = o[4] * o[4] + o[5] * o[5] + o[6] * o[6] + o[7] * o[7];
        const float inv = len2 > 0.0f ? 1.0f / std::sqrt(len2) : 0.0f;
        for (int i = 4; i < 8; ++i)
            o[i] *= inv;
    }
}

void BM_HumanPoseBlend4PlainLoop(benchmark::State& state)
{
    std::mt19937 rng(1);
    PlainPose poses[4], out;
    for (PlainPose& p : poses)
    {
        HumanPose h;
        HumanPoseTestSupport::RandomPose(h, rng);
        const xform* xs[5] = {&h.m_RootX, &h.m_GoalArray[0].m_X, &h.m_GoalArray[1].m_X, &h.m_GoalArray[2].m_X,
                              &h.m_GoalArray[3].m_X};
        for (int k = 0; k < 5; ++k)
        {
            const float* f = &xs[k]->t.x;
            for (int i = 0; i < 12; ++i)
                p.x[k][i] = f[i];
        }
        for (int i = 0; i < 92; ++i)
            p.values[i] = i < 52 ? h.m_DoFArray[i] : 0.01f * float(i);
    }
    const PlainPose* list[] = {&poses[0], &poses[1], &poses[2], &poses[3]};
    float weights[] = {0.1f, 0.2f, 0.3f, 0.35f};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(weights);
        PlainBlend(out, list, weights, 4);
        benchmark::DoNotOptimize(&out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HumanPoseBlend4PlainLoop);

// ---- Retargeting on the support humanoid ----

struct Outputs
{
    std::vector<xform> local = std::vector<xform>(kHumanoidNodeCount);
    std::vector<xform> global = std::vector<xform>(kHumanoidNodeCount);
    SkeletonPose localPose, globalPose;
    HumanPose work;
    Outputs()
    {
        localPose.m_Count = globalPose.m_Count = kHumanoidNodeCount;
        localPose.m_X.Set(local.data());
        globalPose.m_X.Set(global.data());
    }
};

HumanPose BenchmarkPose(uint32_t seed)
{
    std::mt19937 rng(seed);
    HumanPose pose;
    HumanPoseTestSupport::RandomPose(pose, rng, false);
    for (float& v : pose.m_DoFArray)
        v *= 0.5f;
    return pose;
}

void BM_RetargetHumanPoseToSkeleton(benchmark::State& state)
{
    SupportHumanoid humanoid;
    if (!humanoid.RunBuilderSequence())
    {
        state.SkipWithError("set-up failed");
        return;
    }
    const HumanPose pose = BenchmarkPose(2);
    const xform avatar = HumanPoseTestSupport::RandomXform(*std::make_unique<std::mt19937>(3), false);
    Outputs out;
    for (auto _ : state)
    {
        RetargetHumanPoseToSkeleton(*humanoid.human, pose, nullptr, avatar, out.work, out.localPose, out.globalPose);
        benchmark::DoNotOptimize(out.local.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RetargetHumanPoseToSkeleton);

void BM_RetargetReferenceRotationsAndGlobals(benchmark::State& state)
{
    SupportHumanoid humanoid;
    if (!humanoid.RunBuilderSequence())
    {
        state.SkipWithError("set-up failed");
        return;
    }
    const HumanPose pose = BenchmarkPose(2);
    Outputs out;
    CopySkeletonPose(*humanoid.human->m_SkeletonPose.Get(), out.localPose);
    for (auto _ : state)
    {
        HumanPoseToSkeletonRotations(*humanoid.human, pose, out.localPose);
        PoseLocalToGlobal(*humanoid.skeleton, out.localPose, out.globalPose);
        benchmark::DoNotOptimize(out.global.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_RetargetReferenceRotationsAndGlobals);

// ---- 100 humanoids as jobs ----

// Everything one job writes lies inside its own cache lines: the poses are arrays of the record,
// which starts and ends on a line boundary.
struct alignas(64) AvatarJob
{
    const Human* human = nullptr;
    HumanPose pose;
    xform avatar;
    HumanPose work;
    xform local[kHumanoidNodeCount];
    xform global[kHumanoidNodeCount];
    SkeletonPose localPose, globalPose;
    std::thread::id caller;
    bool ranOnWorker = false;
    AvatarJob()
    {
        localPose.m_Count = globalPose.m_Count = kHumanoidNodeCount;
        localPose.m_X.Set(local);
        globalPose.m_X.Set(global);
    }
};

void* RetargetJob(void* data)
{
    AvatarJob& job = *static_cast<AvatarJob*>(data);
    RetargetHumanPoseToSkeleton(*job.human, job.pose, nullptr, job.avatar, job.work, job.localPose, job.globalPose);
    job.ranOnWorker = std::this_thread::get_id() != job.caller;
    return nullptr;
}

// Argument: threads running jobs (the waiting thread plus threads - 1 workers).
void BM_RetargetHumanoidJobs(benchmark::State& state)
{
    const int avatars = 100;
    const int threads = static_cast<int>(state.range(0));
    SupportHumanoid humanoid;
    if (!humanoid.RunBuilderSequence())
    {
        state.SkipWithError("set-up failed");
        return;
    }
    // Each job's data on its own line-aligned allocation, so that no two jobs write one cache line.
    std::vector<std::unique_ptr<AvatarJob>> jobs;
    std::mt19937 rng(4);
    for (int i = 0; i < avatars; ++i)
    {
        jobs.emplace_back(new AvatarJob());
        jobs.back()->human = humanoid.human;
        jobs.back()->pose = BenchmarkPose(100 + i);
        jobs.back()->avatar = HumanPoseTestSupport::RandomXform(rng, false);
        jobs.back()->caller = std::this_thread::get_id();
    }
    int64_t onWorkers = 0;
    JobScheduler scheduler(threads - 1, JobScheduler::kDefaultGroupCount, -1);
    for (auto _ : state)
    {
        const JobGroupID group = scheduler.BeginGroup(avatars);
        for (int i = 0; i < avatars; ++i)
            scheduler.SubmitJob(group, RetargetJob, jobs[i].get(), nullptr);
        scheduler.WaitForGroup(group);
        benchmark::ClobberMemory();
        for (const auto& job : jobs)
            onWorkers += job->ranOnWorker ? 1 : 0;
    }
    state.SetItemsProcessed(state.iterations() * avatars);
    // The share of the jobs the workers ran (the rest ran on the waiting thread).
    state.counters["worker_share"] = double(onWorkers) / double(state.iterations() * avatars);
}
BENCHMARK(BM_RetargetHumanoidJobs)->ArgName("threads")->Arg(1)->Arg(2)->UseRealTime();
} // namespace
