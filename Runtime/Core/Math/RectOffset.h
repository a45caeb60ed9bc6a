// Four integer offsets of a rectangle's edges (GUI borders, margins and paddings).
#pragma once

#include <cstdint>

struct RectOffset
{
    int32_t m_Left = 0;
    int32_t m_Right = 0;
    int32_t m_Top = 0;
    int32_t m_Bottom = 0;
};

static_assert(sizeof(RectOffset) == 16, "four 32-bit offsets");
