#include "Runtime/Renderers/BlendshapePropertyBinding.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace BlendshapePropertyBindingDetail
{
const char kAttributePrefix[] = "blendShape.";
const char kPathPrefix[] = "m_BlendShapeWeights.Array.data[";
BlendshapePropertyBinding* g_Binding = nullptr;

SkinnedMeshRenderer* AsSkinnedRenderer(Object* object)
{
    if (!object || !object->IsDerivedFromClassID(ClassID::SkinnedMeshRenderer))
        return nullptr;
    return static_cast<SkinnedMeshRenderer*>(static_cast<Component*>(object));
}
} // namespace BlendshapePropertyBindingDetail

using namespace BlendshapePropertyBindingDetail;

float BlendshapePropertyBinding::GetFloatValue(const AnimatorBoundCurve& bound) const
{
    SkinnedMeshRenderer* renderer = AsSkinnedRenderer(bound.targetObject);
    return renderer ? renderer->GetBlendShapeWeight(int(bound.attribute)) : 0.0f;
}

void BlendshapePropertyBinding::SetFloatValue(const AnimatorBoundCurve& bound, float value) const
{
    if (SkinnedMeshRenderer* renderer = AsSkinnedRenderer(bound.targetObject))
        renderer->SetBlendShapeWeight(int(bound.attribute), value);
}

bool BlendshapePropertyBinding::GenerateBinding(const std::string& attribute, bool isPPtrCurve,
                                                GenericBinding& out) const
{
    const size_t prefix = sizeof(kAttributePrefix) - 1;
    if (isPPtrCurve || attribute.compare(0, prefix, kAttributePrefix) != 0)
        return false;
    out.attribute = ComputeBindingHash(attribute.data() + prefix, attribute.size() - prefix);
    return true;
}

int BlendshapePropertyBinding::BindValue(Object& target, const GenericBinding& binding, AnimatorBoundCurve& bound) const
{
    SkinnedMeshRenderer* renderer = AsSkinnedRenderer(&target);
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    if (!mesh)
        return -1;
    const int channel = mesh->GetBlendShapeData().GetChannelIndexByNameHash(binding.attribute);
    if (channel < 0)
        return -1;
    bound.attribute = uint32_t(channel);
    bound.targetObject = &target;
    return 100002;
}

std::string BlendshapePropertyBinding::SerializedPropertyPathToCurveAttribute(Object& target, const char* path) const
{
    const size_t prefix = sizeof(kPathPrefix) - 1;
    if (!path || std::strncmp(path, kPathPrefix, prefix) != 0)
        return std::string();
    SkinnedMeshRenderer* renderer = AsSkinnedRenderer(&target);
    Mesh* mesh = renderer ? renderer->GetMesh() : nullptr;
    if (!mesh)
        return std::string();
    const char* digits = path + prefix;
    if (*digits < '0' || *digits > '9')
        return std::string();
    char* end = nullptr;
    const unsigned long index = std::strtoul(digits, &end, 10);
    if (index >= (unsigned long)mesh->GetBlendShapeCount())
        return std::string();
    return std::string(kAttributePrefix) + mesh->GetBlendShapeName(int(index));
}

std::string BlendshapePropertyBinding::CurveAttributeToSerializedPropertyPath(const AnimatorBoundCurve& bound) const
{
    return std::string(kPathPrefix) + std::to_string(bound.attribute) + "]";
}

void BlendshapePropertyBinding::Register()
{
    if (g_Binding)
        return;
    InitPathHashTable();
    void* block = VOREL_MALLOC(kMemAnimation, sizeof(BlendshapePropertyBinding));
    g_Binding = new (block) BlendshapePropertyBinding();
    GetAnimationBindingRegistry().RegisterBinding(ClassID::SkinnedMeshRenderer, kBindingType, g_Binding);
}

void BlendshapePropertyBinding::Unregister()
{
    if (!g_Binding)
        return;
    GetAnimationBindingRegistry().RegisterBinding(ClassID::SkinnedMeshRenderer, kBindingType, nullptr);
    g_Binding->~BlendshapePropertyBinding();
    VOREL_FREE(kMemAnimation, g_Binding);
    g_Binding = nullptr;
}
