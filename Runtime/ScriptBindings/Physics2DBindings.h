#pragma once

// The arguments the last 2D query call of the script API handed the 2D manager, kept so that the
// tests can check what the managed short forms fill in.

#include <cstddef>
#include <cstdint>

struct Physics2DQueryArguments
{
    const char* call = "";  // the internal call's member name
    int32_t layerMask = 0;
    float minDepth = 0;
    float maxDepth = 0;
    float distance = 0;     // 0 for the families without one
    size_t capacity = 0;    // the results array's length for the NonAlloc forms
    uint64_t calls = 0;     // query calls so far
};

const Physics2DQueryArguments& GetLastPhysics2DQueryArguments();
