#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// CRC-32 (reflected, polynomial 0x04C11DB7: the checksum of zlib and IEEE 802.3) and SHA-1 as
// lower-case hexadecimal text. Pure; any thread. The update runs zlib's crc32 on the register's
// complement (several times faster than a byte table); the table is still offered, built once
// under a one-time initialisation.

uint32_t Crc32Init();
// Feeds length bytes; call any number of times on consecutive pieces of the data.
uint32_t Crc32Update(uint32_t crc, const void* data, size_t length);
// The checksum: the complement of the register.
uint32_t Crc32Finish(uint32_t crc);
// The 256-entry table (built on first use, kept for the life of the process).
const uint32_t* Crc32BuildTable();

// SHA-1 (FIPS 180-1) of the bytes, 40 lower-case hexadecimal characters.
std::string Sha1HexString(const void* data, size_t length);
void ComputeSha1Digest(const void* data, size_t length, unsigned char digest[20]);
