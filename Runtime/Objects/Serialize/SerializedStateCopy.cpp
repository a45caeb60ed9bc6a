#include "Runtime/Objects/Serialize/SerializedStateCopy.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

void WriteObjectToVector(Object& object, std::vector<uint8_t>& bytes, uint32_t transferFlags)
{
    bytes.clear();
    MemoryCacheWriter cacher(bytes);
    BinaryWriteTransfer transfer(transferFlags, -2);
    transfer.GetCachedWriter().InitWrite(cacher);
    object.TransferWrite(transfer);
    const size_t written = transfer.GetCachedWriter().GetPosition();
    if (!transfer.GetCachedWriter().CompleteWriting() || bytes.size() != written)
        VOREL_ERROR("Error while writing serialized data.");
}

void ReadObjectFromVector(Object& object, const std::vector<uint8_t>& bytes, uint32_t transferFlags)
{
    MemoryCacheReader cacher(bytes);
    BinaryReadTransfer transfer(transferFlags);
    CachedReader& reader = transfer.GetCachedReader();
    reader.InitRead(cacher, 0, bytes.size());
    object.TransferRead(transfer);
    if (reader.End() > bytes.size() || reader.IsOutOfRange())
        VOREL_ERROR("Error while reading serialized data.");
}

void CopySerializedFields(Object& source, Object& destination)
{
    if (source.GetClassID() != destination.GetClassID())
    {
        VOREL_ERROR("Source and Destination Types do not match");
        return;
    }
    if (source.HasScriptSerialization())
    {
        TypeTree sourceTree, destinationTree;
        GenerateTypeTree(source, sourceTree, kTransferIgnoreHierarchyReferences);
        GenerateTypeTree(destination, destinationTree, kTransferIgnoreHierarchyReferences);
        if (!IsTypeTreeEqual(sourceTree, destinationTree))
        {
            VOREL_ERROR("Source and Destination Types do not match");
            return;
        }
    }
    std::vector<uint8_t> bytes;
    WriteObjectToVector(source, bytes, kTransferIgnoreHierarchyReferences);
    ReadObjectFromVector(destination, bytes, kTransferIgnoreHierarchyReferences);
    destination.AfterLoad(kAwakeInstantiateOrCreateFromCode);
}
