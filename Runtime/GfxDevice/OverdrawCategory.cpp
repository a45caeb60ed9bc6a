#include "Runtime/GfxDevice/OverdrawCategory.h"

namespace
{
OverdrawCategory g_Category = kOverdrawOpaque;
const int kGeometryQueue = 2000;
const int kLastOpaqueQueue = 2500;
}

void SetOverdrawCategory(OverdrawCategory category) { g_Category = category; }
OverdrawCategory GetOverdrawCategory() { return g_Category; }

OverdrawCategory OverdrawCategoryOfQueue(int renderQueue)
{
    if (renderQueue == kGeometryQueue + 1)
        return kOverdrawAfterGeometry;
    return renderQueue <= kLastOpaqueQueue ? kOverdrawOpaque : kOverdrawTransparent;
}

const char* GetOverdrawCategoryName(int category)
{
    static const char* const kNames[kOverdrawCategoryCount] = {"opaque", "sky", "planes", "transparent", "hud"};
    return category >= 0 && category < kOverdrawCategoryCount ? kNames[category] : "";
}
