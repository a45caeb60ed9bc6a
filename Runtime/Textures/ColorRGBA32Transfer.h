#pragma once

// How the transfer visitors see a 32-bit colour field (the line, trail and particle colours).

#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Textures/Image.h"

#include <cstdint>

// The stored colour: one "unsigned int" named "rgba" holding the bytes r, g, b, a in memory order.
template<class TransferFunction>
void TransferColorRGBA32(TransferFunction& transfer, ColorRGBA32& color, const char* name, uint32_t metaFlags)
{
    if constexpr (TransferFunction::kIsTypeTree)
    {
        transfer.BeginField(name, "ColorRGBA", &color, metaFlags);
        TransferColorRGBA32TypeTree(transfer);
        transfer.EndField();
    }
    else
    {
        uint32_t word = uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16 | uint32_t(color.a) << 24;
        transfer.Transfer(word, name, metaFlags);
        if constexpr (TransferFunction::kIsReading)
            color = ColorRGBA32{uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16), uint8_t(word >> 24)};
    }
}
