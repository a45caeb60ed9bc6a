// The humanoid post pass on two threads against one:
//  - BM_AnimatorHumanoidPostPass: the post pass (the human pose on the skeleton, the IK stage with
//    foot goals on both layers, the pose writes) of 100 humanoids of 20 bones playing a two-layer
//    controller whose layers both ask for an IK pass, on two threads against one (ratio = two-thread
//    time / one-thread time; the bound is a speed-up of 1.6, a ratio of 0.625 or less, with the
//    process pinned to 2 cores: taskset -c 0,1). The pre pass runs before each timed post pass,
//    untimed. A scheduler of 1 worker is the two threads (the main thread runs jobs while it
//    waits), one of no workers the one.
// Run with --benchmark_filter=AnimatorHumanoidPostPass.

#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Animator/Benchmarks/AnimatorBenchmarkSupport.h"
#include "Runtime/Animator/Benchmarks/ContentBenchmarkSupport.h"
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace
{
const int kHumanoids = 100;
const float kHumanoidDelta = 1.0f / 60.0f;

class HumanoidCrowd
{
public:
    HumanoidCrowd()
    {
        StartAnimatorObjectModel();
        std::string human;
        for (int r = 0; r < kHumanoids; ++r)
            m_Roots.push_back(MakeRig(r == 0 ? &human : nullptr));
        m_Avatar = MakeAssetFromLines<Avatar>("skeleton = (1)\n" + human, m_Roots[0]->GetTransformPtr()->GetInstanceID());
        m_Clip = MakeAssetFromLines<AnimationClip>("m_Name = \"Walk\"\n"
                                     "float \"\" Animator \"RootT.y\" = [(0, 1), (1, 1)]\n"
                                     "float \"\" Animator \"RootQ.w\" = [(0, 1), (1, 1)]\n"
                                     "float \"\" Animator \"LeftFootT.y\" = [(0, -0.9), (1, -0.9)]\n"
                                     "float \"\" Animator \"RightFootT.y\" = [(0, -0.9), (1, -0.9)]\n"
                                     "float \"\" Animator \"Left Upper Leg Front-Back\" = [(0, 0.6), (0.5, 0.2), (1, 0.6)]\n"
                                     "float \"\" Animator \"Right Upper Leg Front-Back\" = [(0, 0.2), (0.5, 0.6), (1, 0.2)]\n"
                                     "m_MuscleClip.m_LoopTime = true\n"
                                     "m_AnimationType = 3\n",
                                     0);
        m_Controller = MakeAssetFromLines<AnimatorController>("m_Name = \"Walkers\"\n"
                                                "layer \"Base Layer\" = \"Move\"\n"
                                                "layer \"Upper\" = \"Upper\"\n"
                                                "layer \"Upper\" weight = 1\n"
                                                "state \"Move\" \"Walk\" = (1)\n"
                                                "state \"Move\" \"Walk\" loop = true\n"
                                                "state \"Upper\" \"Walk\" = (1)\n"
                                                "state \"Upper\" \"Walk\" loop = true\n",
                                                m_Clip->GetInstanceID());
        for (GameObject* root : m_Roots)
        {
            std::string error;
            Animator* animator =
                static_cast<Animator*>(AddComponentToGameObject(*root, ClassID::Animator, nullptr, error));
            animator->SetAvatar(m_Avatar);
            animator->SetRuntimeAnimatorController(m_Controller);
            animators.push_back(animator);
        }
    }
    ~HumanoidCrowd()
    {
        for (GameObject* root : m_Roots)
            DestroyObjectImmediate(root, true);
        DeleteObjectLocked(m_Controller);
        DeleteObjectLocked(m_Clip);
        DeleteObjectLocked(m_Avatar);
    }
    HumanoidCrowd(const HumanoidCrowd&) = delete;
    HumanoidCrowd& operator=(const HumanoidCrowd&) = delete;

    void PrePass() { Animator::UpdateAnimators(animators.data(), int(animators.size()), kHumanoidDelta, true, false, 0.0f); }
    void PostPass() { Animator::UpdateAnimators(animators.data(), int(animators.size()), kHumanoidDelta, false, true, 0.0f); }

    std::vector<Animator*> animators;

private:
    // "Rig" and the 20 bones named after their human bones, at the support humanoid's positions.
    static GameObject* MakeRig(std::string* humanLines)
    {
        using HumanoidTestSupport::kBodyPlaces;
        GameObject* root = GameObject::Internal_CreateGameObject("Rig");
        GameObject* made[Kinemor::kHumanBoneCount] = {};
        for (int32_t bone = 0; bone < Kinemor::kHumanBoneCount; ++bone)
        {
            if (!Kinemor::RequiredBone(bone) && bone != Kinemor::kChest && bone != Kinemor::kNeck)
                continue;
            int32_t parent = kBodyPlaces[bone].parentBone;
            while (parent >= 0 && !made[parent])
                parent = kBodyPlaces[parent].parentBone;
            made[bone] = GameObject::Internal_CreateGameObject(Kinemor::BoneName(bone));
            made[bone]->GetTransformPtr()->SetParent((parent < 0 ? root : made[parent])->GetTransformPtr(), 0);
            const float base[3] = {parent < 0 ? 0.0f : kBodyPlaces[parent].x, parent < 0 ? 0.0f : kBodyPlaces[parent].y,
                                   parent < 0 ? 0.0f : kBodyPlaces[parent].z};
            made[bone]->GetTransformPtr()->SetLocalPosition(
                Vector3f(kBodyPlaces[bone].x - base[0], kBodyPlaces[bone].y - base[1], kBodyPlaces[bone].z - base[2]));
            if (humanLines)
                *humanLines += std::string("human \"") + Kinemor::BoneName(bone) + "\" = \"" + Kinemor::BoneName(bone) + "\"\n";
        }
        return root;
    }

    Avatar* m_Avatar = nullptr;
    AnimationClip* m_Clip = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<GameObject*> m_Roots;
};

double TimeHumanoidPostPasses(HumanoidCrowd& crowd, int workers, int passes)
{
    CreateJobScheduler(workers);
    crowd.PrePass();
    crowd.PostPass(); // warm the groups
    double seconds = 0.0;
    for (int p = 0; p < passes; ++p)
    {
        crowd.PrePass();
        const auto start = std::chrono::steady_clock::now();
        crowd.PostPass();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    DestroyJobScheduler();
    return seconds;
}
} // namespace

void BM_AnimatorHumanoidPostPass(benchmark::State& state)
{
    HumanoidCrowd crowd;
    if (crowd.animators.empty() || !crowd.animators[0]->IsHuman())
    {
        state.SkipWithError("the crowd is not human");
        return;
    }
    RunOneWorkerAgainstMainThread(state, 4, [&](int workers, int passes) { return TimeHumanoidPostPasses(crowd, workers, passes); });
}
BENCHMARK(BM_AnimatorHumanoidPostPass)->UseManualTime()->Iterations(10);
