#pragma once

#include <cstddef>
#include <cstdint>

// MD5 (RFC 1321), the digest the platform's crypto library offers. Pure; any thread.
struct MD5State
{
    uint32_t a, b, c, d;
    uint64_t length;         // bytes hashed so far
    unsigned char block[64]; // pending bytes of the current block
};

void MD5Init(MD5State& state);
void MD5Update(MD5State& state, const void* data, size_t length);
void MD5Final(MD5State& state, unsigned char digest[16]);
void ComputeMD5Digest(const void* data, size_t length, unsigned char digest[16]);
