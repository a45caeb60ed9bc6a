#pragma once

#include <cstddef>
#include <cstdint>

// The published MurmurHash2A (incremental MurmurHash2, 32-bit) and MurmurHash64A (64-bit) of
// Austin Appleby, reading the input as little-endian words. Pure; any thread.
// Seeds in use: 0x9747b28c (property names), 0xd00dd00d (script class lookups).
// MurmurHash2 (32-bit), the plain form: words, then the tail, then the final mix.
uint32_t MurmurHash2(const void* bytes, size_t length, uint32_t seed);
uint32_t MurmurHash2A(const void* bytes, size_t length, uint32_t seed);
uint64_t MurmurHash64A(const void* bytes, size_t length, uint64_t seed);
