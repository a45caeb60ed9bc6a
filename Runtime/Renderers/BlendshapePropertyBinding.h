#pragma once

// The curve binding of blend-shape weights: attribute "blendShape.<channel name>" on a skinned
// mesh renderer (class 137, binding type 20). A bound curve carries the channel index; the values
// go through SkinnedMeshRenderer::GetBlendShapeWeight and SetBlendShapeWeight. Main thread only.

#include "Runtime/Objects/AnimationBinding.h"

class BlendshapePropertyBinding : public IAnimationBinding
{
public:
    enum { kBindingType = 20 };

    float GetFloatValue(const AnimatorBoundCurve& bound) const override;
    void SetFloatValue(const AnimatorBoundCurve& bound, float value) const override;
    void SetPPtrValue(const AnimatorBoundCurve&, int) const override {}
    int GetPPtrValue(const AnimatorBoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    int BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const override;
    std::string CurveAttributeToSerializedPropertyPath(const AnimatorBoundCurve& bound) const override;

    // Creates the one binding (label "Animation") and registers it; Unregister frees it.
    static void Register();
    static void Unregister();
};
