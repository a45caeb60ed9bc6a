#pragma once

// Native records of the test assembly's catalogue rows.

#include <cstdint>

struct TestRecord
{
    int32_t count;
    void* pointer;
    float weight;
};
