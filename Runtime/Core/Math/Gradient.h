// The colour gradient value: up to 8 colour keys and 8 alpha keys, each with a 16-bit time
// (0 .. 65535 for 0 .. 1). Colour keys use the rgb of their entry, alpha keys the a. 66 bytes,
// copied whole.
#pragma once

#include <cstdint>

class BinaryReadTransfer;
class BinaryWriteTransfer;
class TypeTreeTransfer;

struct GradientColorByte
{
    uint8_t r, g, b, a;
};

struct GradientNEW
{
    enum { kMaxKeys = 8 };

    GradientColorByte m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;

    // Two opaque white keys at times 0 and 1 for colour and alpha.
    GradientNEW()
    {
        for (int i = 0; i < kMaxKeys; ++i)
        {
            m_Keys[i] = GradientColorByte{255, 255, 255, 255};
            m_ColorTimes[i] = 0;
            m_AlphaTimes[i] = 0;
        }
        m_ColorTimes[1] = m_AlphaTimes[1] = 65535;
        m_NumColorKeys = m_NumAlphaKeys = 2;
    }
    ~GradientNEW() = default;

    // Eight colours, eight colour times, eight alpha times, the two key counts, then alignment.
    // Reading clamps the counts to 8 and upgrades fewer than 2 keys to 2 (the last at time 1).
    void TransferRead(BinaryReadTransfer& transfer);
    void TransferWrite(BinaryWriteTransfer& transfer);
    // The children of the "GradientNEW" node the caller opened.
    void TransferTypeTree(TypeTreeTransfer& transfer);
};

static_assert(sizeof(GradientNEW) == 66, "gradient value is 66 bytes");
