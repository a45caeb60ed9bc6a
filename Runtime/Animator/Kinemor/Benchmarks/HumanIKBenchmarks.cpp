// The humanoid IK, against references in the same iteration ("ratio" is engine / reference):
// - SolveLimbIK on the support humanoid's left arm against the plain law-of-cosines solver over
//   Vector3f and Quaternionf doing the same bend, aim and blends (the muscle-space pre-shape and
//   the skeleton passes are the difference); target ratio 1.5 or below;
// - the goals and look-at of one humanoid (four goals, every look-at lane) and its limb twists, 100
//   humanoids as jobs of the JobScheduler, on 1 thread running jobs and on 2 (the waiting thread
//   helps, so the second has one worker): "speedup" is the 1-thread time over the 2-thread time,
//   target 1.8 or above.
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kinemor/HumanIK.h"
#include "Runtime/Animator/Kinemor/Tests/HumanIKTestSupport.h"
#include "Runtime/Animator/Kinemor/Tests/PlainLimbSolver.h"
#include "Runtime/Core/Jobs/JobScheduler.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using namespace Kinemor;
using namespace HumanIKTestSupport;
using Clock = std::chrono::steady_clock;

inline Vector3f V3(const float4& v) { return Vector3f(v.x, v.y, v.z); }
inline Quaternionf Q(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

// ---- One arm ----

void BM_SolveLimbIKArm(benchmark::State& state)
{
    IkRig rig;
    if (!rig.ok)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    const Skeleton& skeleton = *rig.humanoid.skeleton;
    const int32_t top = rig.Node(kLeftUpperArm), middle = rig.Node(kLeftLowerArm), end = rig.Node(kLeftHand);
    const float4 shoulder = rig.Global(kLeftUpperArm).t;
    const float4 goal = add(shoulder, float4(0.1f, -0.2f, 0.3f, 0.0f));
    const float weight = 0.8f;
    const xform saved[3][2] = {{rig.local[top], rig.global[top]},
                               {rig.local[middle], rig.global[middle]},
                               {rig.local[end], rig.global[end]}};
    PlainLimbSolver::Limb plain0;
    plain0.parent = Q(rig.global[skeleton.m_Node[top].m_ParentId].q);
    plain0.topPosition = V3(shoulder);
    plain0.top = Q(rig.local[top].q);
    plain0.middle = Q(rig.local[middle].q);
    plain0.middleOffset = V3(rig.local[middle].t);
    plain0.endOffset = V3(rig.local[end].t);
    const Vector3f plainGoal = V3(goal);
    const int kSolves = 64;
    double engineSeconds = 0, referenceSeconds = 0;
    float sink = 0.0f;
    for (auto _ : state)
    {
        const auto a = Clock::now();
        for (int i = 0; i < kSolves; ++i)
        {
            const int32_t nodes[3] = {top, middle, end};
            for (int k = 0; k < 3; ++k)
            {
                rig.local[nodes[k]] = saved[k][0];
                rig.global[nodes[k]] = saved[k][1];
            }
            SolveLimbIK(skeleton, top, middle, end, goal, weight, rig.local, rig.global);
            benchmark::DoNotOptimize(rig.local[top]);
        }
        const auto b = Clock::now();
        for (int i = 0; i < kSolves; ++i)
        {
            PlainLimbSolver::Limb limb = plain0;
            benchmark::DoNotOptimize(limb);
            PlainLimbSolver::Solve(limb, plainGoal, weight);
            benchmark::DoNotOptimize(limb);
            sink += limb.top.x;
        }
        const auto c = Clock::now();
        engineSeconds += std::chrono::duration<double>(b - a).count();
        referenceSeconds += std::chrono::duration<double>(c - b).count();
    }
    benchmark::DoNotOptimize(sink);
    state.SetItemsProcessed(state.iterations() * kSolves);
    state.counters["ratio"] = referenceSeconds > 0 ? engineSeconds / referenceSeconds : 0;
    state.counters["engine_ns"] = engineSeconds / double(state.iterations() * kSolves) * 1e9;
    state.counters["reference_ns"] = referenceSeconds / double(state.iterations() * kSolves) * 1e9;
    // The row counts only when both solvers bent the arm onto the goal.
    rig.Globals();
    PlainLimbSolver::Limb check = plain0;
    PlainLimbSolver::Solve(check, plainGoal, 1.0f);
    for (int k = 0; k < 3; ++k)
    {
        const int32_t nodes[3] = {top, middle, end};
        rig.local[nodes[k]] = saved[k][0];
        rig.global[nodes[k]] = saved[k][1];
    }
    SolveLimbIK(skeleton, top, middle, end, goal, 1.0f, rig.local, rig.global);
    rig.Globals();
    if (Distance(rig.global[end].t, goal) > 1e-4 || Magnitude(PlainLimbSolver::EndPosition(check) - plainGoal) > 1e-4)
        state.SkipWithError("a solver missed the goal");
}
BENCHMARK(BM_SolveLimbIKArm);

// ---- 100 humanoids as jobs ----

// Everything one job writes lies inside its own cache lines.
struct alignas(64) AvatarJob
{
    const Human* human = nullptr;
    HumanPose pose;
    xform startLocal[HumanoidTestSupport::kHumanoidNodeCount];
    xform startGlobal[HumanoidTestSupport::kHumanoidNodeCount];
    xform local[HumanoidTestSupport::kHumanoidNodeCount];
    xform global[HumanoidTestSupport::kHumanoidNodeCount];
    xform work[HumanoidTestSupport::kHumanoidNodeCount];
    SkeletonPose localPose, globalPose, workPose;
    AvatarJob()
    {
        localPose.m_Count = globalPose.m_Count = workPose.m_Count = HumanoidTestSupport::kHumanoidNodeCount;
        localPose.m_X.Set(local);
        globalPose.m_X.Set(global);
        workPose.m_X.Set(work);
    }
};

void* SolveJob(void* data)
{
    AvatarJob& job = *static_cast<AvatarJob*>(data);
    std::memcpy(job.local, job.startLocal, sizeof(job.local));
    std::memcpy(job.global, job.startGlobal, sizeof(job.global));
    HumanApplyLookAtAndGoals(*job.human, job.pose, job.localPose, job.globalPose, job.workPose);
    ApplyLimbTwists(*job.human, job.localPose, job.workPose);
    return nullptr;
}

double RunGroup(JobScheduler& scheduler, std::vector<std::unique_ptr<AvatarJob>>& jobs)
{
    const auto a = Clock::now();
    const JobGroupID group = scheduler.BeginGroup(static_cast<int>(jobs.size()));
    for (const auto& job : jobs)
        scheduler.SubmitJob(group, SolveJob, job.get(), nullptr);
    scheduler.WaitForGroup(group);
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

void BM_HumanIKHumanoidJobs(benchmark::State& state)
{
    const int avatars = 100;
    IkRig rig;
    if (!rig.ok)
    {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<std::unique_ptr<AvatarJob>> jobs;
    for (int i = 0; i < avatars; ++i)
    {
        jobs.emplace_back(new AvatarJob());
        AvatarJob& job = *jobs.back();
        job.human = rig.humanoid.human;
        std::memcpy(job.startLocal, &rig.local[0], sizeof(job.startLocal));
        std::memcpy(job.startGlobal, &rig.global[0], sizeof(job.startGlobal));
        const float k = 0.001f * float(i);
        for (int32_t goal = 0; goal < 4; ++goal)
        {
            const int32_t bone = GoalLimbBones[goal].end;
            HumanGoal& g = job.pose.m_GoalArray[goal];
            g.m_X.t = add(rig.Global(bone).t, float4(0.05f + k, 0.08f, 0.1f - k, 0.0f));
            float4 frame;
            RotationToAxesFrame(frame, rig.human(), rig.Node(bone), rig.Global(bone).q);
            g.m_X.q = normalize(qmul(AxisAngle(0.3f, 1.0f, 0.2f, 0.4f + k), frame));
            g.m_WeightT = 0.9f;
            g.m_WeightR = 0.8f;
        }
        job.pose.m_LookAtPosition = add(rig.EyesMiddle(), float4(-0.8f + k, 0.1f, 1.2f, 0.0f));
        job.pose.m_LookAtWeight = float4(0.5f, 0.3f, 1.0f, 1.0f);
    }
    JobScheduler one(0, JobScheduler::kDefaultGroupCount, -1);
    JobScheduler two(1, JobScheduler::kDefaultGroupCount, -1);
    double oneSeconds = 0, twoSeconds = 0;
    for (auto _ : state)
    {
        oneSeconds += RunGroup(one, jobs);
        twoSeconds += RunGroup(two, jobs);
    }
    state.SetItemsProcessed(state.iterations() * avatars * 2);
    state.counters["speedup"] = twoSeconds > 0 ? oneSeconds / twoSeconds : 0;
    state.counters["one_thread_us"] = oneSeconds / double(state.iterations()) * 1e6;
    state.counters["two_threads_us"] = twoSeconds / double(state.iterations()) * 1e6;
}
BENCHMARK(BM_HumanIKHumanoidJobs)->UseRealTime();
} // namespace
