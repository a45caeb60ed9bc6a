#include <benchmark/benchmark.h>

#include <random>
#include <vector>
#include "Runtime/Core/Math/AnimationCurve.h"
#include "Runtime/Core/Math/Geometry.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
Matrix4x4f SampleTRS(float seed)
{
    Matrix4x4f m;
    m.SetTRS(Vector3f(seed, 2.0f, -3.0f), EulerToQuaternion(Vector3f(0.3f * seed, 0.2f, 0.1f)), Vector3f(1.0f, 2.0f, 0.5f));
    return m;
}
}

// One 4x4 product (the transform and culling hot path).
static void BM_MultiplyMatrix4x4(benchmark::State& state)
{
    Matrix4x4f a = SampleTRS(1.0f), b = SampleTRS(2.0f), out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(&a);
        benchmark::DoNotOptimize(&b);
        MultiplyMatrix4x4(&a, &b, &out);
        benchmark::DoNotOptimize(&out);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MultiplyMatrix4x4);

// 10^6 positions inside 32-byte interleaved vertices, transformed in place.
static void BM_TransformPointArrayStrided(benchmark::State& state)
{
    struct Vertex { Vector3f position; Vector3f normal; float uv[2]; };
    const int count = 1000000;
    std::vector<Vertex> vertices(count);
    for (int i = 0; i < count; ++i)
        vertices[i].position = Vector3f(float(i % 97), float(i % 89), float(i % 83));
    const Matrix4x4f m = SampleTRS(0.5f);
    for (auto _ : state)
    {
        m.TransformPointArrayStrided(vertices.data(), sizeof(Vertex), vertices.data(), sizeof(Vertex), count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformPointArrayStrided)->Unit(benchmark::kMillisecond);

// Six-plane frustum test of 4096 boxes, about half of them visible.
static void BM_IntersectAABBFrustumFull(benchmark::State& state)
{
    // Planes of the frustum x, y in [-w, w] at depth -z, near 0.3, far 100.
    const float t = std::tan(30.0f * kDeg2Rad), ta = t * 1.5f;
    const Plane planes[6] = {Plane(Normalize(Vector3f(1, 0, -ta)), 0), Plane(Normalize(Vector3f(-1, 0, -ta)), 0),
                             Plane(Normalize(Vector3f(0, 1, -t)), 0),  Plane(Normalize(Vector3f(0, -1, -t)), 0),
                             Plane(Vector3f(0, 0, -1), -0.3f),          Plane(Vector3f(0, 0, 1), 100.0f)};
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    std::vector<AABB> boxes(4096);
    for (AABB& box : boxes)
        box = AABB(Vector3f(u(rng) * 120.0f, u(rng) * 60.0f, -60.0f + u(rng) * 60.0f), Vector3f(1, 1, 1));
    for (auto _ : state)
    {
        int visible = 0;
        for (const AABB& box : boxes)
            visible += IntersectAABBFrustumFull(box, planes);
        benchmark::DoNotOptimize(visible);
    }
    state.SetItemsProcessed(state.iterations() * boxes.size());
}
BENCHMARK(BM_IntersectAABBFrustumFull);

// Float curve of 16 keys sampled at 60 Hz playback times: almost every call hits the cache.
static void BM_AnimationCurveEvaluateCached(benchmark::State& state)
{
    AnimationCurve curve;
    for (int i = 0; i < 16; ++i)
    {
        Keyframe key(float(i) * 0.5f, float(i % 3));
        key.inSlope = key.outSlope = 0.5f;
        curve.AddKey(key);
    }
    curve.SetPostInfinity(2);  // loop
    float time = 0.0f;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(time));
        time += 1.0f / 60.0f;
        if (time > 8.0f)  // keeps the times exact; the curve loops from 7.5
            time -= 8.0f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_AnimationCurveEvaluateCached);
