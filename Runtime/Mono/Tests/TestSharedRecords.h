#pragma once

// Native records of the test assembly's catalogue rows (the script API's rows come along, since
// the generator reads the referenced assembly's catalogue too).

#include "Runtime/Mono/SharedRecords.h"

#include <cstdint>

struct TestRecord
{
    int32_t count;
    void* pointer;
    float weight;
};
