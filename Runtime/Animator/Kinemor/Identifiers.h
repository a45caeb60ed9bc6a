#pragma once

// Value identifiers of the animator runtime: the CRC-32 (IEEE 802.3, as zlib computes it) of a
// name's bytes without terminator. Controller parameters, states, clip curve bindings and the
// values the passes look up are all named this way, so identifiers computed where constants are
// authored and at run time agree. Also the table of well-known value names, and the damper behind
// the animator's damped float setter.

#include <cstddef>
#include <cstdint>

namespace Kinemor
{
// CRC-32 of length bytes; 0 for none.
uint32_t ComputeCRC32(const void* bytes, size_t length);
// CRC-32 of a terminated name's bytes.
uint32_t ComputeCRC32(const char* name);

const int kWellKnownValueCount = 103;

struct WellKnownValue
{
    uint32_t m_ID;
    const char* m_Name;
};

// The table of well-known value names with their identifiers, in its fixed order. Built on the first
// call under the one-time guard of function-local statics, read-only afterwards (any thread).
const WellKnownValue* GetWellKnownValueTable();
// The identifier of table entry index (0 .. kWellKnownValueCount - 1).
uint32_t GetWellKnownValueID(int index);
// How many times the table was built (once per process); for tests.
int GetWellKnownValueTableBuildCount();

// A float that moves toward a target with a damping time: the animator's damped float setter.
struct Damper
{
    float m_DampTime = 0.0f;
    float m_Value = 0.0f;

    // With dt = |deltaTime|: value += dt·(target - value) / (damp time + dt) for a positive damp time,
    // else value = target.
    static void SetValue(Damper& damper, float target, float deltaTime);
};
} // namespace Kinemor
