// The animation state's update, against a reference run in the same process: 10,000 looping
// states without events advanced by one frame against a plain loop doing the same time advance
// and the same wrap on plain floats (bound 2).

#include "Runtime/Animation/AnimationState.h"
#include "Runtime/Animation/AnimationWrap.h"
#include "Runtime/Animation/Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/Object.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
const int kStates = 10000;

struct PlainState
{
    double time = 0.0;
    float wrapped = 0.0f;
    double last = 0.0;
    float speed = 1.0f;
};

void BM_StateUpdateLooping(benchmark::State& state)
{
    StartAnimationBenchmarkObjectModel();
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
    clip->AfterLoad(0);
    AnimationCurve curve;
    curve.AddKey(Keyframe(0.0f, 0.0f));
    curve.AddKey(Keyframe(1.5f, 1.0f));
    clip->SetCurve("", 23, PPtr<MonoScript>(), "a", &curve);
    Object* owner = Object::Produce(ClassID::Transform, 0, kMemAnimation, kCreateObjectDefault);

    std::unique_ptr<AnimationState[]> states(new AnimationState[kStates]);
    std::vector<PlainState> plain(kStates);
    for (int i = 0; i < kStates; ++i)
    {
        states[size_t(i)].Init("Loop", clip, 0.0, kWrapLoop, false);
        states[size_t(i)].SetFlag(AnimationState::kEnabled, true);
        states[size_t(i)].SetWeight(1.0f);
        states[size_t(i)].SetSpeed(1.0f + 0.0001f * float(i));
        plain[size_t(i)].speed = 1.0f + 0.0001f * float(i);
    }
    const float start = 0.0f, stop = 1.5f;
    double now = 0.0, plainNow = 0.0;

    RunAgainstReference(
        state,
        [&] {
            now += 1.0 / 60.0;
            for (int i = 0; i < kStates; ++i)
                states[size_t(i)].UpdateAnimation(now, *static_cast<Component*>(owner));
            benchmark::DoNotOptimize(states.get());
        },
        [&] {
            plainNow += 1.0 / 60.0;
            for (PlainState& s : plain)
            {
                const float dt = float(plainNow - s.last);
                s.last = plainNow;
                const float delta = s.speed * dt;
                s.time += double(delta);
                s.wrapped = WrapTime(float(s.time), start, stop, kWrapLoop);
            }
            benchmark::DoNotOptimize(plain.data());
        },
        [&] {
            // Each state's wrapped time is the reference's, on the loop's circle (a time on the
            // wrap point may read as its start on one side and its end on the other).
            for (int i = 0; i < kStates; ++i)
            {
                const float d = std::fabs(states[size_t(i)].GetWrappedTime() - plain[size_t(i)].wrapped);
                if (std::min(d, std::fabs(d - (stop - start))) > 1e-3f)
                    return "state " + std::to_string(i) + " is at " + std::to_string(states[size_t(i)].GetWrappedTime()) +
                           ", the reference's at " + std::to_string(plain[size_t(i)].wrapped);
            }
            return std::string();
        });
    states.reset();
    DeleteObjectLocked(owner);
    DeleteObjectLocked(clip);
}
BENCHMARK(BM_StateUpdateLooping)->UseManualTime();
} // namespace
