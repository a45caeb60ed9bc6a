#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Object.h"

#include <cstring>

void* TypeTreeAllocatorDetail::Allocate(size_t bytes)
{
    return VOREL_MALLOC(kMemTypeTree, bytes);
}

void TypeTreeAllocatorDetail::Free(void* pointer)
{
    VOREL_FREE(kMemTypeTree, pointer);
}

namespace TypeTreeDetail
{
void RelinkFathers(TypeTree& node)
{
    for (TypeTree& child : node.children)
    {
        child.father = &node;
        RelinkFathers(child);
    }
}

}

TypeTree& TypeTree::operator=(const TypeTree& other)
{
    if (this == &other)
        return *this;
    children = other.children;
    type = other.type;
    name = other.name;
    byteSize = other.byteSize;
    index = other.index;
    isArray = other.isArray;
    version = other.version;
    metaFlags = other.metaFlags;
    byteOffset = other.byteOffset;
    directPointer = other.directPointer;
    // The copied node keeps its own place (father); its subtree points into the copy.
    TypeTreeDetail::RelinkFathers(*this);
    return *this;
}

TypeTree& TypeTree::operator=(TypeTree&& other) noexcept
{
    if (this == &other)
        return *this;
    children = std::move(other.children);
    type = std::move(other.type);
    name = std::move(other.name);
    byteSize = other.byteSize;
    index = other.index;
    isArray = other.isArray;
    version = other.version;
    metaFlags = other.metaFlags;
    byteOffset = other.byteOffset;
    directPointer = other.directPointer;
    for (TypeTree& child : children)
        child.father = this;
    return *this;
}

TypeTreeTransfer::TypeTreeTransfer(TypeTree& root, uint32_t flags, const void* objectBase, size_t objectSize)
    : m_Flags(flags), m_Root(root), m_Current(nullptr), m_ObjectBase(static_cast<const char*>(objectBase)),
      m_ObjectSize(objectSize), m_NextIndex(0)
{
}

void TypeTreeTransfer::BeginField(const char* name, const char* typeName, const void* data, uint32_t metaFlags)
{
    TypeTree* node;
    if (!m_Current)
    {
        node = &m_Root;
        node->father = nullptr;
        node->metaFlags = metaFlags;
    }
    else
    {
        m_Current->children.emplace_back();
        node = &m_Current->children.back();
        node->father = m_Current;
        node->metaFlags = (metaFlags | m_Current->metaFlags) & ~uint32_t(kMetaAnyChildUsesAlignBytes);
    }
    node->type = typeName;
    node->name = name;
    node->byteSize = 0;
    if ((node->metaFlags & kMetaIndexExempt) && (m_Flags & kTransferIgnoreIndexExemptFields))
        node->index = -1;
    else
        node->index = m_NextIndex++;
    m_Current = node;
    if (data && m_ObjectBase)
    {
        const char* address = static_cast<const char*>(data);
        if (address >= m_ObjectBase && size_t(address - m_ObjectBase) < m_ObjectSize)
            node->byteOffset = int32_t(address - m_ObjectBase);
    }
    node->directPointer = data;
}

void TypeTreeTransfer::EndField()
{
    TypeTree* child = m_Current;
    m_Current = child->father;
    if (!m_Current)
        return;
    if (child->byteSize == -1 || m_Current->byteSize == -1)
        m_Current->byteSize = -1;
    else
        m_Current->byteSize += child->byteSize;
    if (child->metaFlags & kMetaAnyChildUsesAlignBytes)
        m_Current->metaFlags |= kMetaAnyChildUsesAlignBytes;
}

void TypeTreeTransfer::BeginArray(const char* name, const char* typeName, const void* sizeData, uint32_t metaFlags)
{
    BeginField(name, typeName, nullptr, metaFlags);
    m_Current->isArray = 1;
    BeginField("size", "int", sizeData, 0);
    SetCurrentByteSize(4);
    EndField();
}

void TypeTreeTransfer::EndArray()
{
    m_Current->byteSize = -1;
    EndField();
}

void TypeTreeTransfer::SetVersion(int version)
{
    if (m_Current)
        m_Current->version = version;
}

void TypeTreeTransfer::Align()
{
    if (m_Current && !m_Current->children.empty())
    {
        m_Current->children.back().metaFlags |= kMetaAlignBytes;
        m_Current->metaFlags |= kMetaAnyChildUsesAlignBytes;
    }
}

void TypeTreeTransfer::SetCurrentByteSize(int32_t size)
{
    if (m_Current)
        m_Current->byteSize = size;
}

void TypeTreeTransfer::TransferTypelessData(const char* name, const void* sizeData, uint32_t metaFlags)
{
    BeginArray(name, "TypelessData", sizeData, metaFlags);
    BeginField("data", "UInt8", nullptr, metaFlags);
    SetCurrentByteSize(1);
    EndField();
    m_Current->byteSize = -1;
    EndField();
    Align();
}

void TypeTreeTransfer::TransferReferenceFields()
{
    PPtrTransferTypeTree(*this);
}

void PPtrTransferTypeTree(TypeTreeTransfer& transfer)
{
    // The reference node itself was opened by the caller with its "PPtr<Class>" type.
    static const char* const kFields[2] = {"m_FileID", "m_PathID"};
    for (const char* field : kFields)
    {
        transfer.BeginField(field, "int", nullptr, 0);
        transfer.SetCurrentByteSize(4);
        transfer.EndField();
    }
}

void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t flags)
{
    tree = TypeTree();
    const ClassRecord* record = FindClassRecord(object.GetClassID());
    TypeTreeTransfer transfer(tree, flags, &object, record ? record->instanceSize : 0);
    object.TransferTypeTree(transfer);
    if (tree.type.empty())
    {
        // A class without stored fields opens no root of its own: describe it as an empty one.
        tree.name = "Base";
        tree.type = record ? record->name : "";
        tree.byteSize = 0;
        tree.index = 0;
    }
}

const TypeTree* FindTypeTreeByPath(const TypeTree& tree, const char* path)
{
    const TypeTree* node = &tree;
    const char* part = path;
    while (node)
    {
        const char* dot = std::strchr(part, '.');
        const size_t length = dot ? size_t(dot - part) : std::strlen(part);
        const TypeTree* found = nullptr;
        for (const TypeTree& child : node->children)
            if (child.name.size() == length && std::memcmp(child.name.data(), part, length) == 0)
            {
                found = &child;
                break;
            }
        node = found;
        if (!dot)
            break;
        part = dot + 1;
    }
    return node;
}

bool IsTypeTreeEqual(const TypeTree& a, const TypeTree& b)
{
    if (a.byteSize != b.byteSize || a.version != b.version || a.name != b.name || a.type != b.type ||
        ((a.metaFlags ^ b.metaFlags) & kMetaAlignBytes) || a.children.size() != b.children.size())
        return false;
    auto left = a.children.begin();
    for (auto right = b.children.begin(); right != b.children.end(); ++left, ++right)
        if (!IsTypeTreeEqual(*left, *right))
            return false;
    return true;
}
