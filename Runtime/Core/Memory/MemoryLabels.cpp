#include "Runtime/Core/Memory/MemoryLabels.h"

namespace
{
const char* const kMemoryLabelNames[kMemLabelCount] = {
#define VOREL_MEMORY_LABEL_NAME(name, number) #name,
    VOREL_MEMORY_LABELS(VOREL_MEMORY_LABEL_NAME)
#undef VOREL_MEMORY_LABEL_NAME
};

#define VOREL_MEMORY_LABEL_CHECK(name, number) \
    static_assert(kMem##name == number, "memory labels are listed by number");
VOREL_MEMORY_LABELS(VOREL_MEMORY_LABEL_CHECK)
#undef VOREL_MEMORY_LABEL_CHECK
}

const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kMemoryLabelNames[label];
}
