#include "Runtime/ProceduralMaterials/SubstanceInput.h"

#include <cmath>

int SubstanceComponentCount(int32_t internalType)
{
    static const int kCounts[11] = {1, 2, 3, 4, 1, -1, -1, -1, 2, 3, 4};
    return internalType >= 0 && internalType <= 10 ? kCounts[internalType] : -1;
}

bool SubstanceIsIntegerType(int32_t internalType)
{
    return internalType == 4 || (internalType >= 8 && internalType <= 10);
}

int32_t SubstanceTruncateToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)v;
}

int32_t SubstanceRoundToInt(float v)
{
    if (std::isnan(v))
        return 0;
    return SubstanceTruncateToInt((float)((double)v + 0.5));
}

void SubstanceInput::ClampValue(SubstanceInputValue& v) const
{
    if (type == kSubstanceInputTypeEnum && !enumValues.empty())
    {
        const int32_t wanted = SubstanceTruncateToInt(v.scalar[0]);
        for (const SubstanceEnumItem& item : enumValues)
            if (item.value == wanted)
                return;
        v.scalar[0] = (float)enumValues[0].value;
        return;
    }
    const int n = SubstanceComponentCount(internalType);
    if (n < 0)
        return;
    const bool integer = SubstanceIsIntegerType(internalType);
    for (int c = 0; c < n; ++c)
    {
        if (integer)
        {
            int32_t r = SubstanceRoundToInt(v.scalar[c]);
            if (flags & kSubstanceInputClamp)
            {
                const int32_t low = SubstanceTruncateToInt(minimum), high = SubstanceTruncateToInt(maximum);
                r = r < low ? low : (r < high ? r : high);
            }
            v.scalar[c] = (float)r;
        }
        else if (flags & kSubstanceInputClamp)
        {
            if (v.scalar[c] < minimum)
                v.scalar[c] = minimum;
            else if (v.scalar[c] > maximum)
                v.scalar[c] = maximum;
        }
    }
}
