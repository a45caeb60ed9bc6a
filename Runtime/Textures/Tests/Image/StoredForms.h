#pragma once

// Tools of the stored-layout tests of the texture classes: little-endian bytes written by hand and
// a type tree flattened to "<indent><name> <type> <meta flags in hex>" lines.

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

class Bytes
{
public:
    Bytes& I32(int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            data.push_back(uint8_t(uint32_t(v) >> (8 * i)));
        return *this;
    }
    Bytes& U32(uint32_t v) { return I32(int32_t(v)); }
    Bytes& F32(float f)
    {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return U32(bits);
    }
    Bytes& U8(uint8_t v)
    {
        data.push_back(v);
        return *this;
    }
    Bytes& Str(const std::string& s)
    {
        U32(uint32_t(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        return Align();
    }
    Bytes& Raw(const std::vector<uint8_t>& bytes)
    {
        data.insert(data.end(), bytes.begin(), bytes.end());
        return *this;
    }
    Bytes& Align()
    {
        while (data.size() % 4)
            data.push_back(0);
        return *this;
    }
    std::vector<uint8_t> data;
};

inline void FlattenTree(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    char meta[16];
    std::snprintf(meta, sizeof(meta), "%x", node.metaFlags);
    lines.push_back(std::string(size_t(depth) * 2, ' ') + node.name.c_str() + " " + node.type.c_str() + " " + meta);
    for (const TypeTree& child : node.children)
        FlattenTree(child, depth + 1, lines);
}
