#pragma once

// Clips for the animation tests: made through the class factory and deleted at scope end.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/Object.h"

#include <cmath>
#include <initializer_list>
#include <string>
#include <utility>

class ScopedClip
{
public:
    ScopedClip()
        : m_Clip(static_cast<AnimationClip*>(Object::Produce(ClassID::AnimationClip, 0, kMemAnimation, kCreateObjectDefault)))
    {
        m_Clip->AfterLoad(AwakeFromLoadMode(0));
    }
    ~ScopedClip() { Release(); }
    ScopedClip(const ScopedClip&) = delete;
    ScopedClip& operator=(const ScopedClip&) = delete;

    AnimationClip* operator->() const { return m_Clip; }
    AnimationClip& operator*() const { return *m_Clip; }
    void Release()
    {
        if (m_Clip)
            DeleteObjectLocked(m_Clip);
        m_Clip = nullptr;
    }

private:
    AnimationClip* m_Clip;
};

inline AnimationCurve LinearCurve(std::initializer_list<std::pair<float, float>> points)
{
    AnimationCurve curve;
    for (const auto& p : points)
        curve.AddKey(Keyframe(p.first, p.second));
    return curve;
}

inline AnimationCurveQuat RotationCurve(std::initializer_list<std::pair<float, Quaternionf>> points)
{
    AnimationCurveQuat curve;
    for (const auto& p : points)
        curve.AddKey(AnimationCurveQuat::Key(p.first, p.second));
    return curve;
}

// Two rotation curves, one position, one scale, two float curves, one object-reference curve,
// three events, a muscle clip and three generic bindings; every reference is non-null.
inline void FillGoldenClip(AnimationClip& clip)
{
    clip.SetName("Wave");
    const Quaternionf turn = Normalize(Quaternionf(0, 0.3826834f, 0, 0.9238795f));
    QuaternionCurve r0, r1;
    r0.path = "Arm";
    r0.curve = RotationCurve({{0.0f, Quaternionf(0, 0, 0, 1)}, {0.5f, turn}, {1.0f, Quaternionf(0, 0, 0, 1)}});
    r1.path = "Arm/Hand";
    r1.curve = RotationCurve({{0.25f, turn}, {0.75f, Quaternionf(0, 0, 0, 1)}});
    r1.curve.SetPostInfinity(2);
    clip.GetRotationCurves() = {r0, r1};
    Vector3Curve p, s;
    p.path = "Arm";
    p.curve.AddKey(AnimationCurveVec3::Key(0, Vector3f(0, 1, 0)));
    p.curve.AddKey(AnimationCurveVec3::Key(1, Vector3f(1, 1, 0)));
    s.path = "Arm/Hand";
    s.curve.AddKey(AnimationCurveVec3::Key(0.5f, Vector3f(1, 1, 1)));
    clip.GetPositionCurves() = {p};
    clip.GetScaleCurves() = {s};
    FloatCurve f0, f1;
    f0.path = "";
    f0.attribute = "m_Intensity";
    f0.classID = 108;
    f0.curve = LinearCurve({{0, 0}, {1, 8}});
    f1.path = "Arm";
    f1.attribute = "speed";
    f1.classID = 114;
    f1.script = PPtr<MonoScript>(1001);
    f1.curve = LinearCurve({{0.1f, 2}});
    clip.GetFloatCurves() = {f0, f1};
    PPtrCurve o;
    o.path = "Arm/Hand";
    o.attribute = "m_Sprite";
    o.classID = 212;
    o.script = PPtr<MonoScript>(1002);
    o.curve.resize(2);
    o.curve[0].time = 0.0f;
    o.curve[0].value = PPtr<Object>(1003);
    o.curve[1].time = 0.5f;
    o.curve[1].value = PPtr<Object>(1004);
    clip.GetPPtrCurves() = {o};
    for (int i = 0; i < 3; ++i)
    {
        AnimationEvent e;
        e.time = 0.3f * float(i);
        e.functionName = "Step" + std::to_string(i);
        e.data = "d";
        e.objectReferenceParameter = PPtr<Object>(1010 + i);
        e.floatParameter = 0.5f;
        e.intParameter = i;
        e.messageOptions = 1;
        clip.GetEventsForLoading().push_back(e);
    }
    clip.SetSampleRate(30.0f);
    clip.SetWrapMode(2);
    clip.SetBounds(AABB(Vector3f(0, 1, 0), Vector3f(1, 2, 1)));
    clip.SetAnimationType(AnimationClip::kGeneric);
    Kinemor::ClipMuscleConstant* muscle = clip.EnsureMuscleClip();
    muscle->m_StartTime = 0.0f;
    muscle->m_StopTime = 1.0f;
    clip.SetMuscleClipSize(2048);
    for (int i = 0; i < 3; ++i)
    {
        GenericBinding b;
        b.path = 0x1000u + uint32_t(i);
        b.attribute = 0x2000u + uint32_t(i);
        b.script = PPtr<Object>(1020 + i);
        b.classID = uint16_t(4 + i);
        b.customType = uint8_t(i);
        b.isPPtrCurve = i == 2;
        clip.GetBindingConstant().genericBindings.push_back(b);
    }
    clip.GetBindingConstant().pptrCurveMapping = {PPtr<Object>(1030), PPtr<Object>(1031)};
}

