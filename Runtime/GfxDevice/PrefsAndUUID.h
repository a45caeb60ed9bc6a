#pragma once

// True/false flags kept in the player preferences as text, and random UUIDs as hexadecimal text.

#include <cstdint>
#include <string>

std::string GetPrefString(const std::string& key);
void SetPrefString(const std::string& key, const std::string& value);
// True for exactly "yes", false for exactly "no", else the default.
bool GetPrefBool(const std::string& key, bool defaultValue);
void SetPrefBool(const std::string& key, bool value);

// 16 random bytes with the version-4 and variant bits set; false when the system gave none.
bool CreateRandomUUID(uint8_t outBytes[16]);
// Four little-endian words, each written from its least significant nibble up.
void UUIDToHexString(const uint8_t bytes[16], char outChars[32]);
std::string CreateUUIDString(const uint8_t bytes[16]);
