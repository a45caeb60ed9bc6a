#pragma once

#include <cstdint>

// Packs an engine version text such as "4.5.1f3" into 32 bits, most significant first: major tens
// and units digits, minor, fix (4 bits each), release type (3 bits: 1 "d", 2 "a", 3 "b", 4 "f"/"r"
// or no letter, 0 any other letter), a zero bit, then the build number's hundreds, tens and units
// digits. Packed values of released versions compare in release order. Pure; any thread.
uint32_t VersionStringToNumber(const char* text);
