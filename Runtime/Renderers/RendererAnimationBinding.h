#pragma once

// The curve bindings of every renderer (class 25): "m_Materials.Array.data[n]" switches material
// slot n on object-reference curves (binding type 21); "material.<name>" and
// "material.<name>.<r|g|b|a|x|y|z|w>" drive shader values on float curves (binding type 22). The
// values go into the renderer's own property block, never into the shared material. Both are
// created and registered by Renderer's class initialisation and freed by its clean-up. Main thread
// only.

#include "Runtime/Objects/AnimationBinding.h"

#include <cstdint>

// The bit fields of a material-value attribute: bits 0-27 the name (its hash when generated, its
// interned index once bound; all ones for none), bits 28-29 the component, bits 30-31 the kind.
enum MaterialBindingKind
{
    kMaterialBindingVector = 0,
    kMaterialBindingColor = 1,
    kMaterialBindingFloat = 2
};
enum : uint32_t
{
    kMaterialBindingNameMask = 0x0FFFFFFFu,
    kMaterialBindingComponentShift = 28,
    kMaterialBindingKindShift = 30
};
inline uint32_t MaterialBindingName(uint32_t attribute) { return attribute & kMaterialBindingNameMask; }
inline int MaterialBindingComponent(uint32_t attribute) { return int((attribute >> kMaterialBindingComponentShift) & 3u); }
inline int MaterialBindingKindOf(uint32_t attribute) { return int(attribute >> kMaterialBindingKindShift); }

class RendererAnimationBinding : public IAnimationBinding
{
public:
    enum { kBindingType = 21 };

    float GetFloatValue(const AnimatorBoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const AnimatorBoundCurve&, float) const override {}
    void SetPPtrValue(const AnimatorBoundCurve& bound, int instanceID) const override;
    int GetPPtrValue(const AnimatorBoundCurve& bound) const override;
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    int BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const override;
};

class RendererMaterialAnimationBinding : public IAnimationBinding
{
public:
    enum { kBindingType = 22 };

    float GetFloatValue(const AnimatorBoundCurve& bound) const override;
    void SetFloatValue(const AnimatorBoundCurve& bound, float value) const override;
    void SetPPtrValue(const AnimatorBoundCurve&, int) const override {}
    int GetPPtrValue(const AnimatorBoundCurve&) const override { return 0; }
    bool GenerateBinding(const std::string& attribute, bool isPPtrCurve, GenericBinding& out) const override;
    int BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const override;
};

// Creates both bindings (label "Animation") and registers them for class 25; once.
void RegisterRendererAnimationBindings();
// Forgets and frees both.
void UnregisterRendererAnimationBindings();
