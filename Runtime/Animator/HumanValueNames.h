#pragma once

// The 134 value names of a humanoid muscle clip's fixed slots (the motion and root transforms, the
// four goal transforms, the 52 body muscles and the 20 muscles of each hand), the attribute names
// under which curves for those slots are stored, and a table of their CRC-32 hashes sorted by hash
// for the clip binder's lookups. BuildHumanValueNames fills both at the animator classes'
// start-up; building again gives the same tables. Read-only afterwards.

#include <cstddef>
#include <cstdint>

const int32_t kHumanValueNameCount = 134;
const size_t kHumanValueNameLength = 128;

struct HumanValueHash
{
    uint32_t index; // the slot
    uint32_t hash;  // CRC-32 of the slot's name
};

void BuildHumanValueNames();
// The slot's name; "" before the tables are built or outside 0-133.
const char* GetHumanValueName(int32_t slot);
// The 134 pairs in ascending hash order.
const HumanValueHash* GetHumanValueHashTable();
// The slot whose name hashes to hash, -1 when none does.
int32_t FindHumanValueSlot(uint32_t hash);
