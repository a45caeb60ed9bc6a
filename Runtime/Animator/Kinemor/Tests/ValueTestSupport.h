#pragma once

// Value-array fixtures for the animator tests: a constant of given types with its arrays and mask,
// created from (and given back to) a counting allocator.

#include "Runtime/Animator/Kinemor/Tests/KinemorTestSupport.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"

#include <memory>
#include <vector>

namespace KinemorTestSupport
{
// A constant with count arrays and one mask (all bytes 1), destroyed with the fixture.
class TestValues
{
public:
    TestValues(const std::vector<uint32_t>& types, int arrays)
    {
        constant = Kinemor::CreateValueArrayConstant(types.data(), static_cast<uint32_t>(types.size()), allocator);
        for (int i = 0; i < arrays; ++i)
            values.push_back(Kinemor::CreateValueArray(*constant, allocator));
        mask = Kinemor::CreateValueArrayMask(*constant, allocator);
        Kinemor::SetValueArrayMask(*mask, 1);
    }
    ~TestValues()
    {
        Kinemor::DestroyValueArrayMask(mask, allocator);
        for (Kinemor::ValueArray* v : values)
            Kinemor::DestroyValueArray(v, allocator);
        Kinemor::DestroyValueArrayConstant(constant, allocator);
    }
    TestValues(const TestValues&) = delete;
    TestValues& operator=(const TestValues&) = delete;

    Kinemor::ValueArray& operator[](size_t i) { return *values[i]; }

    CountingAllocator allocator;
    Kinemor::ValueArrayConstant* constant = nullptr;
    std::vector<Kinemor::ValueArray*> values;
    Kinemor::ValueArrayMask* mask = nullptr;
};

inline void ExpectFloat4Near(const Kinemor::float4& actual, const Kinemor::float4& expected, float tolerance)
{
    for (int lane = 0; lane < 4; ++lane)
        EXPECT_NEAR(actual[lane], expected[lane], tolerance) << "lane " << lane;
}
} // namespace KinemorTestSupport
