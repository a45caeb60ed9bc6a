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

namespace AnimationBindingDetail
{
uint32_t g_PathHashTable[256];
} // namespace AnimationBindingDetail

void InitPathHashTable()
{
    using namespace AnimationBindingDetail;
    static const bool built = [] {
        for (uint32_t n = 0; n < 256; ++n)
        {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1u) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            g_PathHashTable[n] = c;
        }
        return true;
    }();
    (void)built;
}

uint32_t ComputeBindingHash(const char* bytes, size_t length)
{
    using namespace AnimationBindingDetail;
    InitPathHashTable();
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i)
        crc = g_PathHashTable[(crc ^ (uint8_t)bytes[i]) & 0xFFu] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}
