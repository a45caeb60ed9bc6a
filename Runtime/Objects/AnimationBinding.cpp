#include "Runtime/Objects/AnimationBinding.h"

void AnimationBindingRegistry::RegisterBinding(int classID, int bindingType, IAnimationBinding* binding)
{
    if (binding)
        m_Bindings[{classID, bindingType}] = binding;
    else
        m_Bindings.erase({classID, bindingType});
}

IAnimationBinding* AnimationBindingRegistry::FindBinding(int classID, int bindingType) const
{
    auto found = m_Bindings.find({classID, bindingType});
    return found == m_Bindings.end() ? nullptr : found->second;
}

AnimationBindingRegistry& GetAnimationBindingRegistry()
{
    static AnimationBindingRegistry registry;
    return registry;
}
