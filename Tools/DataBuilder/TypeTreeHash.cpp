#include "Tools/DataBuilder/TypeTreeHash.h"

#include <zlib.h>

#include <cstdio>

namespace
{
void AppendTypeTreeNode(const TypeTree& node, int depth, std::string& text)
{
    char numbers[96];
    snprintf(numbers, sizeof(numbers), " size=%d flags=0x%x version=%d", int(node.byteSize), unsigned(node.metaFlags),
             int(node.version));
    text.append(size_t(depth) * 2, ' ');
    text.append(node.type.c_str(), node.type.size());
    text += ' ';
    text.append(node.name.c_str(), node.name.size());
    text += numbers;
    if (node.isArray)
        text += " array";
    text += '\n';
    for (const TypeTree& child : node.children)
        AppendTypeTreeNode(child, depth + 1, text);
}
}

std::string TypeTreeCanonicalText(const TypeTree& tree)
{
    std::string text;
    AppendTypeTreeNode(tree, 0, text);
    return text;
}

uint32_t TypeTreeHash(const TypeTree& tree)
{
    const std::string text = TypeTreeCanonicalText(tree);
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), uInt(text.size())));
}
