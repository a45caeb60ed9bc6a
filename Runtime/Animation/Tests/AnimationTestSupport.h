#pragma once

// Clips for the animation tests: made through the class factory and deleted at scope end.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/Object.h"

#include <initializer_list>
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
