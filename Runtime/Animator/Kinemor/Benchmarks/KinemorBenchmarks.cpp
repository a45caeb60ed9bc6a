// The animator maths in pairs, each row against its reference in the same run:
//  - PoseLocalToGlobal over a 60-node skeleton in a blob, against a plain loop composing the same
//    transforms held in std::vector with the same formulas (the cost of the blob access);
//  - the muscle round trip (NodeRotationToMuscles then MusclesToNodeRotation) over 54 nodes of
//    axes type 1, against the same formulas in plain scalar C++ over plain arrays.
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kinemor/Math/VectorMath.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/MuscleSpace.h"
#include "Runtime/Animator/Kinemor/Skeleton.h"

#include <cmath>
#include <random>
#include <vector>

namespace
{
using namespace Kinemor;

float4 RandomUnit(std::mt19937& rng)
{
    std::uniform_real_distribution<float> lane(-1.0f, 1.0f);
    for (;;)
    {
        const float4 q(lane(rng), lane(rng), lane(rng), lane(rng));
        const float n = std::sqrt(dot(q, q));
        if (n > 0.2f && n <= 1.0f)
            return float4(q.x / n, q.y / n, q.z / n, q.w / n);
    }
}

// --- poses ----------------------------------------------------------------------------------

const uint32_t kPoseNodes = 60;

struct PoseFixture
{
    memory::ChainedAllocator allocator{4096};
    Skeleton* skeleton = nullptr;
    SkeletonPose* local = nullptr;
    SkeletonPose* global = nullptr;
    std::vector<int32_t> parents;
    std::vector<xform> plainLocal, plainGlobal;

    PoseFixture()
    {
        std::mt19937 rng(60);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_real_distribution<float> scale(0.8f, 1.25f);
        skeleton = NewSkeleton(kPoseNodes, 0, allocator);
        local = NewSkeletonPose(*skeleton, allocator);
        global = NewSkeletonPose(*skeleton, allocator);
        parents.resize(kPoseNodes);
        plainLocal.resize(kPoseNodes);
        plainGlobal.resize(kPoseNodes);
        for (uint32_t i = 0; i < kPoseNodes; ++i)
        {
            parents[i] = i == 0 ? -1 : static_cast<int32_t>((i & 1) ? i - 1 : rng() % i);
            skeleton->m_Node[i].m_ParentId = parents[i];
            skeleton->m_ID[i] = i;
            const xform x(float4(unit(rng), unit(rng), unit(rng), 0), RandomUnit(rng),
                          float4(scale(rng), scale(rng), scale(rng), 1));
            local->m_X[i] = x;
            plainLocal[i] = x;
        }
    }
};

void BM_PoseLocalToGlobalBlob(benchmark::State& state)
{
    PoseFixture f;
    for (auto _ : state)
    {
        PoseLocalToGlobal(*f.skeleton, *f.local, *f.global);
        benchmark::DoNotOptimize(f.global->m_X.Get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoseNodes);
}
BENCHMARK(BM_PoseLocalToGlobalBlob);

void BM_PoseLocalToGlobalPlainLoop(benchmark::State& state)
{
    PoseFixture f;
    for (auto _ : state)
    {
        xform* global = f.plainGlobal.data();
        const xform* local = f.plainLocal.data();
        const int32_t* parents = f.parents.data();
        global[0] = local[0];
        for (size_t i = 1; i < f.plainLocal.size(); ++i)
            math::XformMul<math::SSE2Lanes>(global[parents[i]], local[i], global[i]);
        benchmark::DoNotOptimize(global);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kPoseNodes);
}
BENCHMARK(BM_PoseLocalToGlobalPlainLoop);

// --- muscles --------------------------------------------------------------------------------

const uint32_t kMuscleNodes = 54;

struct MuscleFixture
{
    memory::ChainedAllocator allocator{4096};
    Skeleton* skeleton = nullptr;
    SkeletonPose* pose = nullptr;

    // The same values as plain arrays.
    struct PlainAxes
    {
        float pre[4], post[4], sgn[3], lo[3], hi[3];
    };
    std::vector<PlainAxes> plainAxes;
    std::vector<float> plainRotations; // 4 per node

    MuscleFixture()
    {
        std::mt19937 rng(54);
        std::uniform_real_distribution<float> limit(0.3f, 2.0f);
        skeleton = NewSkeleton(kMuscleNodes, kMuscleNodes, allocator);
        pose = NewSkeletonPose(*skeleton, allocator);
        plainAxes.resize(kMuscleNodes);
        plainRotations.resize(4 * kMuscleNodes);
        for (uint32_t i = 0; i < kMuscleNodes; ++i)
        {
            skeleton->m_Node[i].m_ParentId = static_cast<int32_t>(i) - 1;
            skeleton->m_Node[i].m_AxesId = static_cast<int32_t>(i);
            Axes& a = skeleton->m_AxesArray[i];
            a.m_Type = 1;
            a.m_PreQ = RandomUnit(rng);
            a.m_PostQ = RandomUnit(rng);
            a.m_Sgn = float4((rng() & 1) ? 1.0f : -1.0f, (rng() & 1) ? 1.0f : -1.0f, 1.0f, 1.0f);
            a.m_Limit.m_Min = float4(-limit(rng), -limit(rng), -limit(rng), 0);
            a.m_Limit.m_Max = float4(limit(rng), limit(rng), limit(rng), 0);
            pose->m_X[i].q = RandomUnit(rng);
            PlainAxes& p = plainAxes[i];
            for (int k = 0; k < 4; ++k)
            {
                p.pre[k] = a.m_PreQ[k];
                p.post[k] = a.m_PostQ[k];
                plainRotations[4 * i + k] = pose->m_X[i].q[k];
            }
            for (int k = 0; k < 3; ++k)
            {
                p.sgn[k] = a.m_Sgn[k];
                p.lo[k] = a.m_Limit.m_Min[k];
                p.hi[k] = a.m_Limit.m_Max[k];
            }
        }
    }
};

void BM_MuscleRoundTripKinemor(benchmark::State& state)
{
    MuscleFixture f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kMuscleNodes; ++i)
        {
            float4 values;
            NodeRotationToMuscles(values, *f.skeleton, *f.pose, static_cast<int32_t>(i));
            MusclesToNodeRotation(*f.skeleton, *f.pose, values, static_cast<int32_t>(i));
        }
        benchmark::DoNotOptimize(f.pose->m_X.Get());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMuscleNodes);
}
BENCHMARK(BM_MuscleRoundTripKinemor);

// Plain scalar twins of the formulas, on float[4] quaternions.
void PlainMul(const float* a, const float* b, float* r)
{
    const float x = a[3] * b[0] + a[0] * b[3] + a[1] * b[2] - a[2] * b[1];
    const float y = a[3] * b[1] + a[1] * b[3] + a[2] * b[0] - a[0] * b[2];
    const float z = a[3] * b[2] + a[2] * b[3] + a[0] * b[1] - a[1] * b[0];
    const float w = a[3] * b[3] - a[0] * b[0] - a[1] * b[1] - a[2] * b[2];
    r[0] = x;
    r[1] = y;
    r[2] = z;
    r[3] = w;
}

void PlainConj(const float* q, float* r)
{
    r[0] = -q[0];
    r[1] = -q[1];
    r[2] = -q[2];
    r[3] = q[3];
}

void PlainNormalize(float* q)
{
    const float d = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
    if (!(d > 0.0f))
    {
        q[0] = q[1] = q[2] = 0.0f;
        q[3] = 1.0f;
        return;
    }
    const float r = 1.0f / std::sqrt(d);
    for (int k = 0; k < 4; ++k)
        q[k] *= r;
}

float PlainSafeW(float w) { return w == 0.0f ? 1e-6f : w; }

float PlainTangent(float a)
{
    float h = a * 0.5f;
    h = h < -1.57079542f ? -1.57079542f : h > 1.57079732f ? 1.57079732f : h;
    const float h2 = h * h;
    return h * (1.0f - 0.0957823023f * h2) / (1.0f - 0.429116189f * h2 + 0.00970993657f * h2 * h2);
}

void BM_MuscleRoundTripPlainScalar(benchmark::State& state)
{
    MuscleFixture f;
    for (auto _ : state)
    {
        for (uint32_t i = 0; i < kMuscleNodes; ++i)
        {
            const MuscleFixture::PlainAxes& a = f.plainAxes[i];
            float* q = &f.plainRotations[4 * i];
            // Forward.
            float c[4], qa[4], t[4], tc[4], sw[4];
            PlainConj(a.pre, c);
            PlainMul(c, q, qa);
            PlainMul(qa, a.post, qa);
            PlainNormalize(qa);
            t[0] = qa[0];
            t[1] = t[2] = 0.0f;
            t[3] = qa[3];
            PlainNormalize(t);
            PlainConj(t, tc);
            PlainMul(qa, tc, sw);
            float angles[3] = {2.0f * std::atan(t[0] / PlainSafeW(t[3])), 2.0f * std::atan(sw[1] / PlainSafeW(sw[3])),
                               2.0f * std::atan(sw[2] / PlainSafeW(sw[3]))};
            float values[3];
            for (int k = 0; k < 3; ++k)
            {
                const float v = angles[k] * (a.sgn[k] < 0.0f ? -1.0f : 1.0f);
                values[k] = v < 0.0f ? (a.lo[k] < 0.0f ? v / -a.lo[k] : a.lo[k] > 0.0f ? v : 0.0f)
                                     : (a.hi[k] > 0.0f ? v / a.hi[k] : a.hi[k] < 0.0f ? v : 0.0f);
            }
            // Backward.
            float tangent[3];
            for (int k = 0; k < 3; ++k)
            {
                const float v = values[k];
                const float angle = v < 0.0f ? (a.lo[k] < 0.0f ? v * -a.lo[k] : a.lo[k] > 0.0f ? v : 0.0f)
                                             : (a.hi[k] > 0.0f ? v * a.hi[k] : a.hi[k] < 0.0f ? v : 0.0f);
                tangent[k] = PlainTangent(angle) * (a.sgn[k] < 0.0f ? -1.0f : 1.0f);
            }
            float swing[4] = {0.0f, tangent[1], tangent[2], 1.0f}, twist[4] = {tangent[0], 0.0f, 0.0f, 1.0f};
            PlainNormalize(swing);
            PlainNormalize(twist);
            float back[4], postConj[4];
            PlainMul(swing, twist, back);
            PlainMul(a.pre, back, back);
            PlainConj(a.post, postConj);
            PlainMul(back, postConj, q);
            PlainNormalize(q);
        }
        benchmark::DoNotOptimize(f.plainRotations.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMuscleNodes);
}
BENCHMARK(BM_MuscleRoundTripPlainScalar);
} // namespace
