#pragma once

#include <cstddef>
#include <cstdint>

// The value rounded up to a multiple of the alignment, which is a power of two. Pure; any thread.
template<class T>
constexpr T AlignUp(T value, size_t alignment)
{
    return (value + T(alignment - 1)) & ~T(alignment - 1);
}
