#pragma once

// UTF-8 to UTF-16 conversion. Pure; any thread.

#include <cstdint>

// Converts byteCount bytes of UTF-8 into UTF-16 code units. out must hold byteCount units (no
// sequence yields more units than it has bytes). Well-formed input (RFC 3629) gives true and
// outCount the units written. An ill-formed sequence anywhere (an overlong form, an encoded
// surrogate, a value above U+10FFFF, a sequence cut short, a stray continuation byte, the bytes
// 0xC0, 0xC1 and 0xF5-0xFF) gives false and outCount 0; out may then hold partial output.
bool UTF8ToUTF16(const char* bytes, int byteCount, uint16_t* out, int& outCount);
