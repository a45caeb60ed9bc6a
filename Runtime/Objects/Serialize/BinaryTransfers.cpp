#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Objects/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Objects/Serialize/PPtrTransfer.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Object.h"

#include <cstdio>

// ---------------------------------------------------------------------------------------------
// Reading

BinaryReadTransfer::BinaryReadTransfer(const void* data, size_t size, uint32_t flags)
    : m_Flags(flags), m_UserData(0), m_OwnedCacher(static_cast<const uint8_t*>(data), data ? size : 0)
{
    m_Reader.InitRead(m_OwnedCacher, 0, data ? size : 0);
}

void BinaryReadTransfer::ReadTypelessData(uint32_t count, void* destination)
{
    if (!count)
        return;
    if (!CheckCount(count, 1))
        return;
    if (destination)
        m_Reader.Read(destination, count);
    else
        m_Reader.Skip(count);
    m_Reader.Align();
}

const uint8_t* BinaryReadTransfer::ResourceImagePayload(uint32_t offset, uint64_t bytes)
{
    const ResourceImage* image = m_Reader.GetActiveResourceImage();
    const uint8_t* data = m_Reader.GetResourceImageData(0);
    if (!data)
        return nullptr;
    if (!image->ContainsRange(offset, bytes))
    {
        VOREL_ERROR_FORMAT("Resource image for '%s' is corrupted: %llu bytes at offset %u lie outside its %zu bytes",
                           m_Reader.GetCacher() ? m_Reader.GetCacher()->PathText() : "",
                           static_cast<unsigned long long>(bytes), offset, image->GetSize());
        return nullptr;
    }
    return data + offset;
}

void BinaryReadTransfer::FailRead(const std::string& message)
{
    if (!m_Failed)
        VOREL_ERROR(message);
    m_Failed = true;
    m_Reader.Abandon();
}

void BinaryReadTransfer::FailAllocation(const char* typeName, size_t count, size_t bytes)
{
    const char* path = m_Reader.GetCacher() ? m_Reader.GetCacher()->PathText() : "";
    char message[256];
    std::snprintf(message, sizeof(message), "Reading '%s' failed: %s (%zu records, %zu bytes) could not be allocated%s",
                  path, typeName, count, bytes, m_Allocator ? "" : " (the read has no allocator)");
    FailRead(message);
}

void BinaryReadTransfer::FailSharedCount(const char* name, uint32_t stored, uint32_t shared)
{
    const char* path = m_Reader.GetCacher() ? m_Reader.GetCacher()->PathText() : "";
    char message[256];
    std::snprintf(message, sizeof(message), "Reading '%s' failed: %s stores %u entries where the count it shares is %u",
                  path, name, stored, shared);
    FailRead(message);
}

int32_t BinaryReadTransfer::TransferReference()
{
    return PPtrTransferRead(*this);
}

int32_t PPtrTransferRead(BinaryReadTransfer& transfer)
{
    int32_t first = 0, second = 0;
    transfer.ReadValue(first);
    transfer.ReadValue(second);
    if (!transfer.IsSerializingForFile())
        return first;
    // (0, 0) is the empty reference in every file.
    return first == 0 && second == 0 ? 0 : FileAndLocalIDToInstanceID(first, second);
}

// ---------------------------------------------------------------------------------------------
// Writing

BinaryWriteTransfer::BinaryWriteTransfer(uint32_t flags, int targetPlatform, int reserved)
    : m_Flags(flags), m_UserData(0), m_TargetPlatform(targetPlatform), m_Reserved(reserved),
      m_ReferenceMapper(nullptr), m_OwnedBufferFinished(false), m_OwnedCacher(m_OwnedBuffer)
{
    m_Writer.InitWrite(m_OwnedCacher);
}

const std::vector<uint8_t>& BinaryWriteTransfer::GetBuffer()
{
    if (!m_OwnedBufferFinished && m_Writer.GetCacher() == &m_OwnedCacher)
    {
        m_Writer.CompleteWriting();
        m_OwnedBufferFinished = true;
    }
    return m_OwnedBuffer;
}

void BinaryWriteTransfer::TransferReference(int32_t instanceID)
{
    PPtrTransferWrite(instanceID, *this);
}

void PPtrTransferWrite(int32_t instanceID, BinaryWriteTransfer& transfer)
{
    int32_t first = instanceID;
    int32_t second = 0;
    if (transfer.IsSerializingForFile())
    {
        if (WriteReferenceMapper* mapper = transfer.GetReferenceMapper())
            mapper->InstanceIDToLocalReference(instanceID, first, second);
        else
        {
            int fileIndex = 0, localID = 0;
            InstanceIDToFileAndLocalID(instanceID, fileIndex, localID);
            first = fileIndex;
            second = localID;
        }
    }
    transfer.WriteValue(first);
    transfer.WriteValue(second);
}

// ---------------------------------------------------------------------------------------------
// Reference visiting

int32_t PPtrTransferRemap(int32_t instanceID, PPtrRemapTransfer& transfer)
{
    return transfer.RemapReference(instanceID);
}

int32_t IDCollectorFunctor::GenerateInstanceID(int32_t instanceID, uint32_t metaFlags)
{
    if (!(metaFlags & kMetaStrongReference))
        return instanceID;
    Object* object = InstanceIDToObjectOrLoad(instanceID);
    if (!object)
        return instanceID;
    if (!m_IDs.insert(instanceID).second)
        return instanceID;
    PPtrRemapTransfer transfer(0, false);
    transfer.SetFunctor(this);
    object->TransferRemap(transfer);
    return instanceID;
}

void CollectReferencedObjects(Object& object, std::set<int32_t>& ids)
{
    IDCollectorFunctor collector(ids);
    collector.GenerateInstanceID(object.GetInstanceID(), kMetaStrongReference);
}
