#include "Runtime/Animation/SampleAnimation.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationWrap.h"
#include "Runtime/Animation/GenericAnimationBinding.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"

namespace SampleAnimationDetail
{
const float kShortestRotation = 1e-5f;

// Binds (path, Transform, attribute) below the root; null when the path or field is missing.
void* BindTransformField(GenericAnimationBinding& binding, Transform& root, const std::string& path, const char* attribute,
                         Transform*& target)
{
    BoundCurve bound;
    const CurveID id(path.c_str(), ClassID::Transform, attribute, nullptr);
    if (!binding.BindCurveToTarget(id, root, bound))
        return nullptr;
    target = static_cast<Transform*>(bound.targetObject);
    return bound.GetTargetAddress();
}
} // namespace SampleAnimationDetail

using namespace SampleAnimationDetail;

void SampleAnimation(GameObject& gameObject, AnimationClip& clip, float time, int wrapMode)
{
    Transform* root = gameObject.GetTransformPtr();
    if (!root)
        return;
    // An Animator samples its own clips (animator clips); legacy clips are written here.
    if (Animator* animator = gameObject.QueryComponent<Animator>())
        if (animator->SampleClip(clip, time) == 1)
            return;
    if (!HasGenericBindingCache())
        return;
    GenericAnimationBinding& binding = GetGenericBindingCache();
    const std::pair<float, float> range = clip.GetRange();
    const float t = WrapTime(time, range.first, range.second, wrapMode);

    for (QuaternionCurve& curve : clip.GetRotationCurves())
    {
        Transform* target = nullptr;
        if (curve.curve.GetKeyCount() < 2)
            continue;
        void* address = BindTransformField(binding, *root, curve.path, "m_LocalRotation", target);
        if (!address)
            continue;
        Quaternionf q = curve.curve.EvaluateClamp(t);
        const float length = Magnitude(q);
        q = length < kShortestRotation || !(length == length) ? Quaternionf(0, 0, 0, 1) : q / length;
        *static_cast<Quaternionf*>(address) = q;
        target->AfterLoad(kAwakeDefault);
    }
    const char* const vectorAttributes[2] = {"m_LocalPosition", "m_LocalScale"};
    AnimationClip::Vector3Curves* const vectorCurves[2] = {&clip.GetPositionCurves(), &clip.GetScaleCurves()};
    for (int which = 0; which < 2; ++which)
        for (Vector3Curve& curve : *vectorCurves[which])
        {
            Transform* target = nullptr;
            if (curve.curve.GetKeyCount() < 2)
                continue;
            void* address = BindTransformField(binding, *root, curve.path, vectorAttributes[which], target);
            if (!address)
                continue;
            *static_cast<Vector3f*>(address) = curve.curve.EvaluateClamp(t);
            target->AfterLoad(kAwakeDefault);
        }

    for (FloatCurve& curve : clip.GetFloatCurves())
    {
        if (curve.curve.GetKeyCount() < 2)
            continue;
        Object* script = curve.script.GetInstanceID() ? InstanceIDToObjectOrLoad(curve.script.GetInstanceID()) : nullptr;
        const CurveID id(curve.path.c_str(), curve.classID, curve.attribute.c_str(), script);
        BoundCurve bound;
        if (!binding.BindCurveToTarget(id, *root, bound))
            continue;
        if (BoundCurve::SetFloatValue(bound, curve.curve.EvaluateClamp(t)))
            BoundCurve::DidModify(bound);
    }
}
