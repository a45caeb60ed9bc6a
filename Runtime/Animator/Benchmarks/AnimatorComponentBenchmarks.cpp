// The Animator component's passes and parameter access, each against a reference in the same run:
//  - BM_AnimatorPassWorkers: the pre and post pass of 500 generic animators of 20 bones on two
//    threads against one (ratio = two-thread time / one-thread time; the bound is a speed-up of 1.6,
//    a ratio of 0.625 or less, with the process pinned to 2 cores: taskset -c 0,1). The main thread
//    runs a group's jobs while it waits, so a scheduler of 1 worker is the two threads and one of
//    no workers (jobs run as they are submitted) the one;
//  - BM_AnimatorPassOrchestration: Animator::UpdateAnimators over the same 500 on the calling
//    thread against a plain loop calling the controller pass, the layer pass, the avatar
//    transform integration and the transform writes on the same records (bound 1.3);
//  - BM_AnimatorSetFloat: 10^6 SetFloat calls by hash against a plain linear search of the same
//    parameter table and a store (bound 2).
// Run with --benchmark_filter='BM_Animator(Pass|SetFloat)'.

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorLayers.h"
#include "Runtime/Animator/AnimatorRootMotion.h"
#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Benchmarks/ContentBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kAnimators = 500;
const int kBones = 20;
const float kDelta = 1.0f / 60.0f;

// 500 rigs of a 20-bone chain, each with an animator playing a swing of every bone.
class Crowd
{
public:
    Crowd()
    {
        StartAnimatorObjectModel();
        std::ostringstream clip;
        std::string path;
        for (int b = 0; b < kBones; ++b)
        {
            path += (b ? "/B" : "B") + std::to_string(b);
            clip << "localRotation \"" << path << "\" = [(0, (0, 0, 0, 1)), (1, (0, 0, 0.38268343, 0.9238795))]\n";
            clip << "localPosition \"" << path << "\" = [(0, (0, 1, 0)), (1, (0, 1.5, 0))]\n";
        }
        clip << "m_AnimationType = 2\n";
        m_Clip = Make<AnimationClip>(clip.str());
        m_Controller = Make<AnimatorController>(
            "parameter \"Speed\" = (float, 1)\nparameter \"A\" = (float, 0)\nparameter \"B\" = (int, 0)\n"
            "parameter \"C\" = (bool, false)\nparameter \"D\" = (float, 0)\nparameter \"E\" = (float, 0)\n"
            "parameter \"F\" = (float, 0)\nparameter \"Last\" = (float, 0)\n"
            "layer \"Base Layer\" = \"Move\"\nstate \"Move\" \"Swing\" = (1)\nstate \"Move\" \"Swing\" loop = true\n");
        for (int a = 0; a < kAnimators; ++a)
        {
            GameObject* root = GameObject::Internal_CreateGameObject("Root");
            m_Roots.push_back(root);
            Transform* parent = root->GetTransformPtr();
            for (int b = 0; b < kBones; ++b)
            {
                GameObject* bone = GameObject::Internal_CreateGameObject(("B" + std::to_string(b)).c_str());
                bone->GetTransformPtr()->SetParent(parent, 0);
                parent = bone->GetTransformPtr();
            }
            std::string error;
            Animator* animator =
                static_cast<Animator*>(AddComponentToGameObject(*root, ClassID::Animator, nullptr, error));
            animator->SetRuntimeAnimatorController(m_Controller);
            animators.push_back(animator);
        }
    }
    ~Crowd()
    {
        for (GameObject* root : m_Roots)
            DestroyObjectImmediate(root, true);
        DeleteObjectLocked(m_Controller);
        DeleteObjectLocked(m_Clip);
    }
    Crowd(const Crowd&) = delete;
    Crowd& operator=(const Crowd&) = delete;

    void Pass() { Animator::UpdateAnimators(animators.data(), int(animators.size()), kDelta, true, true, 0.0f); }

    std::vector<Animator*> animators;

private:
    // An asset from description lines; every reference resolves to the clip.
    template<class T>
    T* Make(const std::string& lines)
    {
        return MakeAssetFromLines<T>(lines, m_Clip ? m_Clip->GetInstanceID() : 0);
    }

    AnimationClip* m_Clip = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<GameObject*> m_Roots;
};

double TimePasses(Crowd& crowd, int workers, int passes)
{
    CreateJobScheduler(workers);
    crowd.Pass(); // warm the groups
    const auto start = std::chrono::steady_clock::now();
    for (int p = 0; p < passes; ++p)
        crowd.Pass();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    DestroyJobScheduler();
    return seconds;
}
} // namespace

void BM_AnimatorPassWorkers(benchmark::State& state)
{
    Crowd crowd;
    RunOneWorkerAgainstMainThread(state, 4, [&](int workers, int passes) { return TimePasses(crowd, workers, passes); });
}
BENCHMARK(BM_AnimatorPassWorkers)->UseManualTime()->Iterations(10);

void BM_AnimatorPassOrchestration(benchmark::State& state)
{
    Crowd crowd;
    DestroyJobScheduler(); // one thread for both
    RunAgainstReference(
        state, [&] { crowd.Pass(); },
        [&] {
            for (Animator* animator : crowd.animators)
            {
                const AnimatorEvaluationState& s = animator->GetEvaluationState();
                s.m_Input->m_DeltaTime = kDelta;
                EvaluateController(s.m_AvatarConstant, *s.m_Input, s.m_Output, *s.m_Memory, *s.m_Scratch,
                                   s.m_ControllerConstant);
                EvaluateAvatarLayers(*s.m_ControllerBindings->m_EvaluationConstant, *s.m_Input, *s.m_Output,
                                     *s.m_Memory, *s.m_Scratch, *s.m_AnimationSetState);
                IntegrateAvatarX(*s.m_AvatarConstant, *s.m_Input, *s.m_Output, *s.m_Memory);
                AnimatorBindings::SetTransformValues(s.m_ControllerBindings->m_TransformCurves,
                                                     s.m_ControllerBindings->m_TransformCurveCount,
                                                     *s.m_Output->m_DynamicValues, nullptr);
            }
            benchmark::ClobberMemory();
        },
        // After each side (both write the same bones): every bone took the swing's position (its
        // height between 1 and 1.5); then all are moved away, so that the other side's writes are
        // seen on their own.
        animation_benchmarks::CheckEachSide([&] {
            std::string error;
            for (size_t a = 0; a < crowd.animators.size(); ++a)
            {
                Transform* bone = crowd.animators[a]->GetGameObject().GetTransformPtr();
                for (int b = 0; b < kBones && bone && bone->GetChildrenCount() > 0; ++b)
                {
                    bone = bone->GetChild(0);
                    const float y = bone->GetLocalPosition().y;
                    if (error.empty() && !(y >= 1.0f - 1e-4f && y <= 1.5f + 1e-4f))
                        error = "animator " + std::to_string(a) + " bone " + std::to_string(b) + " is not on its swing";
                    *bone->GetLocalPositionAddress() = Vector3f(0.0f, -5.0f, 0.0f);
                }
            }
            return error;
        }));
}
BENCHMARK(BM_AnimatorPassOrchestration)->UseManualTime();

void BM_AnimatorSetFloat(benchmark::State& state)
{
    Crowd crowd;
    Animator& animator = *crowd.animators.front();
    const int32_t hash = Animator::StringToHash("Last");
    const Kinemor::ValueArrayConstant& table = *animator.GetEvaluationState().m_ControllerConstant->m_Values.Get();
    Kinemor::ValueArray& values = *animator.GetEvaluationState().m_ControllerMemory->m_Values.Get();
    const int kCalls = 1000000;
    // Each side answers its calls that did not set the value (none) and the value it left: the two
    // must agree. After each side the value is checked and cleared, so that the other side's
    // calls are seen on their own.
    float* slot = nullptr;
    {
        const Kinemor::ValueConstant* records = table.m_ValueArray.Get();
        for (uint32_t r = 0; r < table.m_Count && !slot; ++r)
            if (records[r].m_ID == uint32_t(hash) && records[r].m_Type == Kinemor::kFloatType)
                slot = &values.m_FloatValues.Get()[records[r].m_Index];
    }
    if (!slot)
    {
        state.SkipWithError("the controller has no float parameter 'Last'");
        return;
    }
    const auto storedValue = [&] { return double(*slot); };
    RunAgainstReference(
        state,
        [&] {
            int failures = 0;
            for (int i = 0; i < kCalls; ++i)
                failures += animator.SetFloat(hash, float(i)) != 0;
            benchmark::DoNotOptimize(failures);
            return double(failures) * 1e9 + storedValue();
        },
        [&] {
            int failures = 0;
            for (int i = 0; i < kCalls; ++i)
            {
                const Kinemor::ValueConstant* records = table.m_ValueArray.Get();
                uint32_t r = 0;
                for (; r < table.m_Count; ++r)
                    if (records[r].m_ID == uint32_t(hash))
                    {
                        if (records[r].m_Type == Kinemor::kFloatType)
                            values.m_FloatValues.Get()[records[r].m_Index] = float(i);
                        else
                            ++failures;
                        break;
                    }
                failures += r == table.m_Count;
            }
            benchmark::ClobberMemory();
            return double(failures) * 1e9 + storedValue();
        },
        animation_benchmarks::CheckEachSide([&] {
            const bool holdsLast = storedValue() == double(float(kCalls - 1));
            *slot = -1.0f;
            return holdsLast ? std::string() : std::string("the parameter does not hold the last value set");
        }));
}
BENCHMARK(BM_AnimatorSetFloat)->UseManualTime()->Iterations(20);
