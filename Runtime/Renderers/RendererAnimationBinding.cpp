#include "Runtime/Renderers/RendererAnimationBinding.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Renderers/Renderer.h"

#include <cstring>
#include <new>

namespace RendererAnimationBindingDetail
{
const char kMaterialsPrefix[] = "m_Materials.Array.data[";
const char kMaterialPrefix[] = "material.";

RendererAnimationBinding* g_SlotBinding = nullptr;
RendererMaterialAnimationBinding* g_MaterialBinding = nullptr;

Renderer* AsRenderer(Object* object)
{
    if (!object || !object->IsDerivedFromClassID(ClassID::Renderer))
        return nullptr;
    return static_cast<Renderer*>(static_cast<Component*>(object));
}

// The decimal number at text; false without a digit, on a sign, or when it does not fit 32 bits.
bool ParseSlotNumber(const char* text, uint32_t& out)
{
    if (*text < '0' || *text > '9')
        return false;
    uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
    {
        value = value * 10 + uint64_t(*text - '0');
        if (value > 0x7FFFFFFFu)
            return false;
    }
    out = uint32_t(value);
    return true;
}

uint32_t MakeAttribute(uint32_t name, int component, int kind)
{
    return (name & kMaterialBindingNameMask) | (uint32_t(component) << kMaterialBindingComponentShift) |
           (uint32_t(kind) << kMaterialBindingKindShift);
}

// The component a letter names and whether it is a colour letter; false for any other letter.
bool ComponentOfLetter(char letter, int& component, int& kind)
{
    static const char kColor[] = "rgba";
    static const char kVector[] = "xyzw";
    for (int i = 0; i < 4; ++i)
    {
        if (letter == kColor[i])
        {
            component = i;
            kind = kMaterialBindingColor;
            return true;
        }
        if (letter == kVector[i])
        {
            component = i;
            kind = kMaterialBindingVector;
            return true;
        }
    }
    return false;
}

float ColorComponent(const ColorRGBA& color, int component)
{
    const float values[4] = {color.r, color.g, color.b, color.a};
    return values[component & 3];
}
} // namespace RendererAnimationBindingDetail

using namespace RendererAnimationBindingDetail;

// Material slots ------------------------------------------------------------------------------

void RendererAnimationBinding::SetPPtrValue(const AnimatorBoundCurve& bound, int instanceID) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer && bound.attribute < uint32_t(renderer->GetMaterialCount()))
        renderer->SetMaterial(PPtr<Material>(instanceID), int(bound.attribute));
}

int RendererAnimationBinding::GetPPtrValue(const AnimatorBoundCurve& bound) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (renderer && bound.attribute < uint32_t(renderer->GetMaterialCount()))
        return renderer->GetMaterial(int(bound.attribute)).GetInstanceID();
    return 0;
}

bool RendererAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                               GenericBinding& out) const
{
    const size_t prefix = sizeof(kMaterialsPrefix) - 1;
    if (attribute.find('[') == std::string::npos || attribute.find(']') == std::string::npos ||
        attribute.compare(0, prefix, kMaterialsPrefix) != 0)
        return false;
    uint32_t slot = 0;
    if (!ParseSlotNumber(attribute.c_str() + prefix, slot) || !isPPtrCurve)
        return false;
    out.attribute = slot;
    out.isPPtrCurve = true;
    return true;
}

int RendererAnimationBinding::BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const
{
    bound.targetObject = &target;
    bound.attribute = binding.attribute;
    return ClassID::Material;
}

// Shader values ------------------------------------------------------------------------------

bool RendererMaterialAnimationBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                                       GenericBinding& out) const
{
    const size_t prefix = sizeof(kMaterialPrefix) - 1;
    if (isPPtrCurve || attribute.compare(0, prefix, kMaterialPrefix) != 0)
        return false;
    const std::string rest = attribute.substr(prefix);
    const size_t dot = rest.find('.');
    if (dot == std::string::npos)
    {
        out.attribute = MakeAttribute(ComputePropertyNameHash(rest.c_str()), 0, kMaterialBindingFloat);
        out.isPPtrCurve = false;
        return true;
    }
    if (rest.size() != dot + 2)
        return false;
    int component = 0, kind = 0;
    if (!ComponentOfLetter(rest[dot + 1], component, kind))
        return false;
    out.attribute = MakeAttribute(ComputePropertyNameHash(rest.substr(0, dot).c_str()), component, kind);
    out.isPPtrCurve = false;
    return true;
}

int RendererMaterialAnimationBinding::BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const
{
    const FastPropertyName name = FindPropertyNameByHash(MaterialBindingName(binding.attribute));
    bound.targetObject = &target;
    bound.attribute = (binding.attribute & ~kMaterialBindingNameMask) | (uint32_t(name.index) & kMaterialBindingNameMask);
    return 100002;
}

float RendererMaterialAnimationBinding::GetFloatValue(const AnimatorBoundCurve& bound) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (!renderer)
        return 0.0f;
    const uint32_t nameBits = MaterialBindingName(bound.attribute);
    if (nameBits == kMaterialBindingNameMask)
        return 0.0f;
    FastPropertyName name;
    name.index = int32_t(nameBits);
    const int component = MaterialBindingComponent(bound.attribute);
    const int kind = MaterialBindingKindOf(bound.attribute);

    if (const MaterialPropertyBlock* block = renderer->GetPropertyBlockPtr())
    {
        if (kind == kMaterialBindingVector)
        {
            if (const float* v = block->GetVector(name.index))
                return v[component];
        }
        else if (kind == kMaterialBindingColor)
        {
            float color[4];
            if (block->GetColor(name.index, color))
                return color[component];
        }
        else if (const float* f = block->GetFloat(name.index))
            return *f;
    }
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Material* material = renderer->GetMaterial(i).Get();
        if (!material || !material->HasProperty(name))
            continue;
        if (kind == kMaterialBindingFloat)
            return material->GetFloat(name);
        return ColorComponent(material->GetColor(name), component);
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const AnimatorBoundCurve& bound, float value) const
{
    Renderer* renderer = AsRenderer(bound.targetObject);
    if (!renderer)
        return;
    const uint32_t nameBits = MaterialBindingName(bound.attribute);
    if (nameBits == kMaterialBindingNameMask)
        return;
    const int32_t name = int32_t(nameBits);
    const int component = MaterialBindingComponent(bound.attribute);
    MaterialPropertyBlock& block = renderer->EnsurePropertyBlock();
    switch (MaterialBindingKindOf(bound.attribute))
    {
    case kMaterialBindingVector:
        block.ReplacePartialFloatProperty(name, value, 4, component);
        break;
    case kMaterialBindingColor:
        // Alpha is never converted between colour spaces.
        if (component == 3)
            block.ReplacePartialFloatProperty(name, value, 4, component);
        else
            block.ReplacePartialFloatColorProperty(name, value, 4, component);
        break;
    default:
        block.ReplacePropertyFloat(name, value);
        break;
    }
    renderer->ComputePropertiesHash();
}

// Registration -------------------------------------------------------------------------------

void RegisterRendererAnimationBindings()
{
    if (g_SlotBinding)
        return;
    g_SlotBinding = new (VOREL_MALLOC(kMemAnimation, sizeof(RendererAnimationBinding))) RendererAnimationBinding();
    g_MaterialBinding = new (VOREL_MALLOC(kMemAnimation, sizeof(RendererMaterialAnimationBinding)))
        RendererMaterialAnimationBinding();
    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    registry.RegisterBinding(ClassID::Renderer, RendererAnimationBinding::kBindingType, g_SlotBinding);
    registry.RegisterBinding(ClassID::Renderer, RendererMaterialAnimationBinding::kBindingType, g_MaterialBinding);
}

void UnregisterRendererAnimationBindings()
{
    if (!g_SlotBinding)
        return;
    AnimationBindingRegistry& registry = GetAnimationBindingRegistry();
    registry.RegisterBinding(ClassID::Renderer, RendererAnimationBinding::kBindingType, nullptr);
    registry.RegisterBinding(ClassID::Renderer, RendererMaterialAnimationBinding::kBindingType, nullptr);
    g_SlotBinding->~RendererAnimationBinding();
    VOREL_FREE(kMemAnimation, g_SlotBinding);
    g_MaterialBinding->~RendererMaterialAnimationBinding();
    VOREL_FREE(kMemAnimation, g_MaterialBinding);
    g_SlotBinding = nullptr;
    g_MaterialBinding = nullptr;
}
