#pragma once

// Tools of the stored-layout tests of the texture classes: the stored-form builder
// (StoredBytesTestSupport.h) and a type tree flattened to "<indent><name> <type> <meta flags in
// hex>" lines.

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline void FlattenTree(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    char meta[16];
    std::snprintf(meta, sizeof(meta), "%x", node.metaFlags);
    lines.push_back(std::string(size_t(depth) * 2, ' ') + node.name.c_str() + " " + node.type.c_str() + " " + meta);
    for (const TypeTree& child : node.children)
        FlattenTree(child, depth + 1, lines);
}
