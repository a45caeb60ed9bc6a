// The clip's hot paths, each against a reference run in the same process:
//  - decompressing 100 rotation curves of 60 keys against reading the same keys uncompressed
//    (13 floats each) through the binary reader from memory (bound 3);
//  - GetRange on a cached clip of 200 curves against reading two floats (bound 2), and the first,
//    uncached call against a plain loop over the curves' first and last key times (bound 2); both
//    sides of that row pay the same invalidation first.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Meshes/CompressedMesh.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Player/PlayerManagers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
const int kCurves = 100;
const int kKeys = 60;

AnimationCurveQuat MakeRotationCurve(int seed)
{
    std::vector<AnimationCurveQuat::Key> keys(kKeys);
    for (int k = 0; k < kKeys; ++k)
    {
        const float angle = 0.05f * float(k + seed);
        keys[size_t(k)] = AnimationCurveQuat::Key(float(k) / 30.0f, Quaternionf(0, std::sin(angle), 0, std::cos(angle)));
        keys[size_t(k)].inSlope = keys[size_t(k)].outSlope = Quaternionf(0, 0.1f * std::cos(angle), 0, -0.1f * std::sin(angle));
    }
    AnimationCurveQuat curve;
    curve.Assign(keys.data(), kKeys, kCurveWrapClamp, kCurveWrapClamp);
    return curve;
}

double KeysAndEnds(std::vector<AnimationCurveQuat>& curves)
{
    double answer = 0.0;
    for (AnimationCurveQuat& c : curves)
    {
        answer += double(c.GetKeys().size()) * 1000.0;
        if (!c.GetKeys().empty())
            answer += double(c.GetKeys().back().time);
        c.Assign(nullptr, 0, kCurveWrapClamp, kCurveWrapClamp); // the next side starts from nothing
    }
    return answer;
}

void BM_DecompressRotationCurves(benchmark::State& state)
{
    std::vector<CompressedQuaternionCurve> compressed(kCurves);
    std::vector<AnimationCurveQuat> plain(kCurves);
    for (int i = 0; i < kCurves; ++i)
    {
        plain[size_t(i)] = MakeRotationCurve(i);
        compressed[size_t(i)].Compress(plain[size_t(i)], "Root/Bone");
    }
    BinaryWriteTransfer writer(0);
    for (AnimationCurveQuat& c : plain)
        c.TransferWrite(writer);
    const std::vector<uint8_t> bytes = writer.GetBuffer();
    std::vector<AnimationCurveQuat> out(kCurves);
    std::vector<std::string> paths(kCurves);

    RunAgainstReference(
        state,
        // Both sides answer the keys they made and the time of each curve's last key.
        [&] {
            for (int i = 0; i < kCurves; ++i)
                compressed[size_t(i)].Decompress(out[size_t(i)], paths[size_t(i)]);
            benchmark::DoNotOptimize(out.data());
            return KeysAndEnds(out);
        },
        [&] {
            BinaryReadTransfer reader(bytes.data(), bytes.size());
            for (int i = 0; i < kCurves; ++i)
                out[size_t(i)].TransferRead(reader);
            benchmark::DoNotOptimize(out.data());
            return KeysAndEnds(out);
        });
}
BENCHMARK(BM_DecompressRotationCurves)->UseManualTime();

AnimationClip& RangeClip()
{
    static AnimationClip* clip = [] {
        StartAnimationBenchmarkObjectModel();
        AnimationClip* c = static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
        c->AfterLoad(0);
        for (int i = 0; i < 200; ++i)
        {
            FloatCurve f;
            f.attribute = "value";
            f.classID = 23;
            f.curve.AddKey(Keyframe(0.01f * float(i), 0));
            f.curve.AddKey(Keyframe(1.0f + 0.01f * float(i), 1));
            c->GetFloatCurves().push_back(f);
        }
        return c;
    }();
    return *clip;
}

void BM_GetRangeCached(benchmark::State& state)
{
    AnimationClip& clip = RangeClip();
    const std::pair<float, float> range = clip.GetRange();
    volatile float stored[2] = {range.first, range.second};
    const int kCalls = 10000;
    // Both sides answer the sum of the ranges they read.
    RunAgainstReference(
        state,
        [&] {
            double sum = 0.0;
            for (int i = 0; i < kCalls; ++i)
            {
                const std::pair<float, float> read = clip.GetRange();
                benchmark::DoNotOptimize(read);
                sum += double(read.first) + double(read.second);
            }
            return sum;
        },
        [&] {
            double sum = 0.0;
            for (int i = 0; i < kCalls; ++i)
            {
                const std::pair<float, float> read{float(stored[0]), float(stored[1])};
                benchmark::DoNotOptimize(read);
                sum += double(read.first) + double(read.second);
            }
            return sum;
        });
}
BENCHMARK(BM_GetRangeCached)->UseManualTime();

void BM_GetRangeUncached(benchmark::State& state)
{
    AnimationClip& clip = RangeClip();
    const AnimationClip::FloatCurves& curves = clip.GetFloatCurves();
    RunAgainstReference(
        state,
        // Both sides answer the range they found, start * 1000 + stop.
        [&] {
            clip.ClipWasModified(false);
            const std::pair<float, float> range = clip.GetRange();
            benchmark::DoNotOptimize(range);
            return double(range.first) * 1000.0 + double(range.second);
        },
        [&] {
            clip.ClipWasModified(false); // the same invalidation as the path's
            float start = 1e30f, stop = -1e30f;
            for (const FloatCurve& c : curves)
            {
                start = std::min(start, c.curve.GetKeys().front().time);
                stop = std::max(stop, c.curve.GetKeys().back().time);
            }
            benchmark::DoNotOptimize(start);
            benchmark::DoNotOptimize(stop);
            return double(start) * 1000.0 + double(stop);
        });
}
BENCHMARK(BM_GetRangeUncached)->UseManualTime();
} // namespace
