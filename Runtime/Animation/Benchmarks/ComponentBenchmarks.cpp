// The legacy component's hot paths, each against a reference run in the same process:
//  - UpdateAllAnimations over 200 components, each with 2 playing states over clips of 20
//    transforms (position and rotation curves), against a plain loop that evaluates the same
//    curves with EvaluateClamp at the same times, blends them with the same two weights and writes
//    the results into the same transforms' local values (bound 1.5);
//  - rebinding one clip of 100 curves (50 transforms, position and rotation), against binding the
//    same curve IDs from a prebuilt table (the state tables are the difference; bound 1.5).

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Benchmarks/BenchmarkObjectModel.h"
#include "Runtime/Animator/Kinemor/Benchmarks/Animation/AnimationBenchmarkSupport.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
const int kComponents = 200;
const int kBones = 20;
const float kWeightA = 0.7f;
const float kWeightB = 0.3f;

double s_Clock = 0.0;
double ReadClock() { return s_Clock; }

TimeManager& BenchmarkTime()
{
    static TimeManager* manager = [] {
        StartAnimationBenchmarkObjectModel();
        SetTimeManagerClock(&ReadClock);
        TimeManager* made =
            static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::TimeManager, made);
        made->Update();
        made->Update();
        return made;
    }();
    return *manager;
}

// A frame of the clock: the time manager's update, and its time.
double NextFrame()
{
    s_Clock += 1.0 / 60.0;
    BenchmarkTime().Update();
    return BenchmarkTime().GetCurTime();
}

Quaternionf Turn(float radians, int axis)
{
    const float s = std::sin(radians * 0.5f), c = std::cos(radians * 0.5f);
    return Quaternionf(axis == 0 ? s : 0, axis == 1 ? s : 0, axis == 2 ? s : 0, c);
}

AnimationClip* MakeClip(const char* name, int bones, float phase)
{
    AnimationClip* clip = static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemAnimation, kCreateObjectDefault));
    clip->AfterLoad(kAwakeDefault);
    clip->SetName(name);
    clip->SetWrapMode(2);
    for (int b = 0; b < bones; ++b)
    {
        const std::string path = "B" + std::to_string(b);
        Vector3Curve position;
        position.path = path;
        QuaternionCurve rotation;
        rotation.path = path;
        for (int k = 0; k <= 4; ++k)
        {
            const float t = 0.5f * float(k);
            position.curve.AddKey(AnimationCurveVec3::Key(t, Vector3f(std::sin(t + phase + b), float(b), std::cos(t - phase))));
            rotation.curve.AddKey(AnimationCurveQuat::Key(t, Turn(0.3f * t + phase + 0.1f * float(b), b % 3)));
        }
        clip->GetPositionCurves().push_back(position);
        clip->GetRotationCurves().push_back(rotation);
    }
    clip->ClipWasModified(false);
    return clip;
}

Animation* AddAnimation(GameObject& gameObject)
{
    Animation* animation = static_cast<Animation*>(Object::Produce(ClassID::Animation, 0, kMemAnimation, kCreateObjectDefault));
    animation->Reset();
    animation->ResetAfterCreate();
    gameObject.AddComponentInternal(*animation);
    animation->AfterLoad(kAwakeDefault);
    return animation;
}

GameObject* MakeRig(int index, int bones)
{
    GameObject* root = GameObject::Internal_CreateGameObject(("Rig" + std::to_string(index)).c_str());
    for (int b = 0; b < bones; ++b)
    {
        GameObject* bone = GameObject::Internal_CreateGameObject(("B" + std::to_string(b)).c_str());
        bone->GetTransformPtr()->SetParent(root->GetTransformPtr());
    }
    return root;
}

Vector3f BlendVector(const Vector3f& a, const Vector3f& b) { return a * kWeightA + b * kWeightB; }

Quaternionf BlendRotation(const Quaternionf& a, const Quaternionf& b)
{
    Quaternionf sum = a * kWeightA;
    sum = Dot(sum, b) < 0.0f ? sum + b * -kWeightB : sum + b * kWeightB;
    const float length = Magnitude(sum);
    return length < 0.00001f ? Quaternionf(0, 0, 0, 1) : sum / length;
}

void BM_UpdateAllAnimationsTwoStates(benchmark::State& state)
{
    BenchmarkTime();
    AnimationClip* clipA = MakeClip("A", kBones, 0.0f);
    AnimationClip* clipB = MakeClip("B", kBones, 1.0f);
    std::vector<GameObject*> rigs, plainRigs;
    std::vector<Animation*> animations;
    for (int i = 0; i < kComponents; ++i)
    {
        rigs.push_back(MakeRig(i, kBones));
        plainRigs.push_back(MakeRig(i, kBones));
        Animation* animation = AddAnimation(*rigs.back());
        animation->SetClips({PPtr<AnimationClip>(clipA), PPtr<AnimationClip>(clipB)});
        animation->Play("A", Animation::kStopSameLayer);
        animation->GetState("A")->SetWeight(kWeightA);
        animation->GetState("B")->SetEnabled(true);
        animation->GetState("B")->SetWeight(kWeightB);
        animation->GetState("A")->SetSpeed(1.0f + 0.001f * float(i));
        animations.push_back(animation);
    }
    NextFrame();
    UpdateAllAnimations(); // the first pass binds

    // The reference: per rig the same curves at the same times, blended with the same weights.
    std::vector<Transform*> plainBones;
    for (GameObject* rig : plainRigs)
        for (int b = 0; b < kBones; ++b)
            plainBones.push_back(rig->GetTransformPtr()->GetChild(b));
    double plainNow = 0.0;
    RunAgainstReference(
        state,
        [&] {
            NextFrame();
            UpdateAllAnimations();
            benchmark::DoNotOptimize(rigs.data());
        },
        [&] {
            plainNow += 1.0 / 60.0;
            for (int i = 0; i < kComponents; ++i)
            {
                const float ta = std::fmod(float(plainNow) * (1.0f + 0.001f * float(i)), 2.0f);
                const float tb = std::fmod(float(plainNow), 2.0f);
                for (int b = 0; b < kBones; ++b)
                {
                    Transform& bone = *plainBones[size_t(i * kBones + b)];
                    *bone.GetLocalPositionAddress() = BlendVector(clipA->GetPositionCurves()[size_t(b)].curve.EvaluateClamp(ta),
                                                                  clipB->GetPositionCurves()[size_t(b)].curve.EvaluateClamp(tb));
                    *bone.GetLocalRotationAddress() = BlendRotation(clipA->GetRotationCurves()[size_t(b)].curve.EvaluateClamp(ta),
                                                                    clipB->GetRotationCurves()[size_t(b)].curve.EvaluateClamp(tb));
                }
            }
            benchmark::DoNotOptimize(plainBones.data());
        },
        [&] {
            // The path's bones against the same curves blended at its own states' times.
            for (int i = 0; i < kComponents; ++i)
            {
                const float ta = animations[size_t(i)]->GetState("A")->GetWrappedTime();
                const float tb = animations[size_t(i)]->GetState("B")->GetWrappedTime();
                Transform& rig = *rigs[size_t(i)]->GetTransformPtr();
                for (int b = 0; b < kBones; ++b)
                {
                    const Transform& bone = *rig.GetChild(b);
                    const Vector3f position = BlendVector(clipA->GetPositionCurves()[size_t(b)].curve.EvaluateClamp(ta),
                                                          clipB->GetPositionCurves()[size_t(b)].curve.EvaluateClamp(tb));
                    const Quaternionf rotation = BlendRotation(clipA->GetRotationCurves()[size_t(b)].curve.EvaluateClamp(ta),
                                                               clipB->GetRotationCurves()[size_t(b)].curve.EvaluateClamp(tb));
                    if (Magnitude(bone.GetLocalPosition() - position) > 1e-3f ||
                        std::fabs(Dot(bone.GetLocalRotation(), rotation)) < 0.9999f)
                        return "rig " + std::to_string(i) + " bone " + std::to_string(b) +
                               " differs from its curves blended at its states' times";
                }
            }
            return std::string();
        });
    for (GameObject* rig : rigs)
        DestroyObjectImmediateWithRules(rig, false);
    for (GameObject* rig : plainRigs)
        DestroyObjectImmediateWithRules(rig, false);
    DeleteObjectLocked(clipA);
    DeleteObjectLocked(clipB);
}
BENCHMARK(BM_UpdateAllAnimationsTwoStates)->UseManualTime();

void BM_RebindAHundredCurveClip(benchmark::State& state)
{
    BenchmarkTime();
    AnimationClip* clip = MakeClip("Hundred", 50, 0.5f);
    GameObject* rig = MakeRig(0, 50);
    Animation* animation = AddAnimation(*rig);
    animation->SetClips({PPtr<AnimationClip>(clip)});
    animation->Play("Hundred", Animation::kStopSameLayer);
    animation->Sample();

    // The reference binds the same identities from a table built once.
    CurveIDLookup lookup;
    for (const QuaternionCurve& curve : clip->GetRotationCurves())
        lookup.Insert(CurveID(curve.path.c_str(), ClassID::Transform, "m_LocalRotation", nullptr));
    for (const Vector3Curve& curve : clip->GetPositionCurves())
        lookup.Insert(CurveID(curve.path.c_str(), ClassID::Transform, "m_LocalPosition", nullptr));
    std::vector<BoundCurve> bound;
    std::vector<Transform*> affected;
    Transform& root = *rig->GetTransformPtr();
    GenericAnimationBinding& binding = GetGenericBindingCache();
    binding.BindCurves(lookup, root, bound, affected);

    RunAgainstReference(
        state,
        // Both sides answer how many curves found their target.
        [&] {
            animation->ClearBoundCurves();
            animation->BuildBoundCurves();
            benchmark::DoNotOptimize(animation->GetBoundCurves().data());
            size_t found = 0;
            for (const BoundCurve& c : animation->GetBoundCurves())
                found += c.GetKind() != BoundCurve::kUnbound;
            return found;
        },
        [&] {
            benchmark::DoNotOptimize(binding.BindCurves(lookup, root, bound, affected));
            benchmark::DoNotOptimize(bound.data());
            size_t found = 0;
            for (const BoundCurve& c : bound)
                found += c.GetKind() != BoundCurve::kUnbound;
            return found;
        },
        [&] {
            return animation->GetBoundCurves().size() == 100 ? std::string()
                                                             : std::string("the clip's 100 curves did not all bind");
        });
    DestroyObjectImmediateWithRules(rig, false);
    DeleteObjectLocked(clip);
}
BENCHMARK(BM_RebindAHundredCurveClip)->UseManualTime();
} // namespace
