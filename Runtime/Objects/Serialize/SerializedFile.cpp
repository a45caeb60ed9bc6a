#include "Runtime/Objects/Serialize/SerializedFile.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/Cachers.h"

#include <algorithm>
#include <cstring>

const char* const kSerializedFileEngineVersion = "4.5.1f3";

namespace SerializedFileDetail
{
enum : int
{
    kClassMonoBehaviour = 114,
    kRemappedClassID = 1012,
    kRemappedClassIDTarget = 1011
};

uint32_t ReadBigEndian32(const uint8_t* bytes)
{
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | uint32_t(bytes[3]);
}


// Little-endian reads confined to the metadata block: a read past its end fails the parse.
class MetadataReader
{
public:
    MetadataReader(const uint8_t* data, size_t size) : m_Cursor(data), m_End(data + size) {}

    size_t Remaining() const { return size_t(m_End - m_Cursor); }
    bool Failed() const { return m_Failed; }

    template<class T>
    T Read()
    {
        T value = 0;
        if (Remaining() < sizeof(T))
        {
            m_Failed = true;
            m_Cursor = m_End;
            return value;
        }
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        return value;
    }

    // A NUL-terminated text; one that reaches the block's end ends there.
    std::string ReadText()
    {
        const uint8_t* end = static_cast<const uint8_t*>(std::memchr(m_Cursor, 0, Remaining()));
        const uint8_t* stop = end ? end : m_End;
        std::string text(reinterpret_cast<const char*>(m_Cursor), size_t(stop - m_Cursor));
        m_Cursor = end ? end + 1 : m_End;
        return text;
    }

private:
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Failed = false;
};

bool IsExpectedEngineVersion(const std::string& text)
{
    const size_t newline = text.find('\n');
    if (newline != std::string::npos)
        return text.compare(newline + 1, std::string::npos, "1") == 0;
    return text == kSerializedFileEngineVersion;
}
}

SerializedFile::SerializedFile()
    : m_ReadOffset(0), m_SwapBytes(false), m_IsDirty(false), m_IsInMemory(false), m_OpenedAsStream(false), m_Options(0),
      m_TargetPlatform(-2)
{
}

SerializedFile::~SerializedFile() = default;

bool SerializedFile::InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages,
                                    size_t cacheBlockSize, size_t cacheBlockCount, uint32_t options, size_t readOffset)
{
    m_ReadOffset = readOffset;
    m_Reader.reset(new FileCacherRead(path, cacheBlockSize, cacheBlockCount));
    m_ResourceImages = resourceImages;
    return FinishInitialize(options);
}

bool SerializedFile::InitializeReadFromMemory(uint8_t* const* blocks, size_t length, size_t readOffset, uint32_t options)
{
    m_IsInMemory = true;
    m_ReadOffset = readOffset;
    m_Reader.reset(new MemoryCacherReadBlocks(blocks, length, kSerializedFileMemoryBlockSize));
    return FinishInitialize(options);
}

bool SerializedFile::FinishInitialize(uint32_t options)
{
    m_Options = options | kTransferLoadFromSerializedFile;
    m_SwapBytes = (options & kTransferSwapEndianess) != 0;
    return m_Reader ? ReadHeader() : true;
}

bool SerializedFile::ReadHeader()
{
    const uint64_t total = m_Reader->TotalLength();
    if (total < kSerializedFileHeaderSize || m_ReadOffset > total - kSerializedFileHeaderSize)
        return false;
    uint8_t header[kSerializedFileHeaderSize];
    ReadThroughBlocks(*m_Reader, header, m_ReadOffset, kSerializedFileHeaderSize);
    const uint64_t metadataSize = SerializedFileDetail::ReadBigEndian32(header + 0);
    const uint64_t fileSize = SerializedFileDetail::ReadBigEndian32(header + 4);
    const uint32_t version = SerializedFileDetail::ReadBigEndian32(header + 8);
    uint64_t dataOffset = SerializedFileDetail::ReadBigEndian32(header + 12);

    if (metadataSize == 0xFFFFFFFFu || version == 1 || version > kSerializedFileCurrentVersion)
        return false;
    if (m_ReadOffset + fileSize > total)
        return false;

    uint8_t endianness = 0;
    uint64_t metadataPosition = 0, metadataBodySize = 0, dataEnd = 0;
    if (version == kSerializedFileCurrentVersion)
    {
        if (dataOffset > fileSize)
            return false;
        // The metadata block must lie inside the file: its size is never trusted beyond that.
        if (kSerializedFileHeaderSize + metadataSize > fileSize)
            return false;
        // Object data follows the metadata; a data offset inside it would read metadata as objects.
        if (dataOffset < kSerializedFileHeaderSize + metadataSize)
            return false;
        endianness = header[16];
        metadataPosition = kSerializedFileHeaderSize;
        metadataBodySize = metadataSize;
        dataEnd = fileSize;
    }
    else
    {
        if (metadataSize == 0 || metadataSize > fileSize)
            return false;
        metadataPosition = fileSize - metadataSize;
        ReadThroughBlocks(*m_Reader, &endianness, m_ReadOffset + metadataPosition, 1);
        metadataPosition += 1;
        metadataBodySize = metadataSize - 1;
        dataOffset = 0;
        dataEnd = fileSize - metadataSize;
    }
    if (endianness > 1)
        return false;
    m_SwapBytes = endianness != 0;
    if (m_SwapBytes)
    {
        // Object data of big-endian files cannot be read by this platform's transfers.
        VOREL_ERROR_FORMAT("Failed to read file '%s' because its data is big-endian, which this platform cannot read.",
                           m_Reader->PathText());
        return false;
    }

    std::vector<uint8_t> metadata(metadataBodySize);
    ReadThroughBlocks(*m_Reader, metadata.data(), m_ReadOffset + metadataPosition, metadataBodySize);
    if (!ParseMetadata(metadata.data(), metadata.size(), version, dataOffset, dataEnd))
    {
        VOREL_ERROR_FORMAT("Failed to read file '%s' because it is corrupted.", m_Reader->PathText());
        return false;
    }
    return true;
}

bool SerializedFile::ParseMetadata(const uint8_t* metadata, size_t size, uint32_t version, size_t dataOffset,
                                   size_t dataEnd)
{
    SerializedFileDetail::MetadataReader reader(metadata, size);
    std::string engineVersion;
    if (version >= 7)
        engineVersion = reader.ReadText();
    if (version >= 8)
    {
        m_TargetPlatform = reader.Read<int32_t>();
        if (reader.Failed())
            return false;
        if (m_TargetPlatform != kSerializedFileTargetPlatform)
        {
            VOREL_ERROR_FORMAT("The file can not be loaded because it was created for another build target that is not "
                               "compatible with this platform.\nPlease make sure to build asset bundles using the build "
                               "target platform that it is used by.\nFile's Build target is: %d\n",
                               m_TargetPlatform);
            return false;
        }
    }
    const uint32_t hasTypeTrees = reader.Read<uint32_t>();
    if (reader.Failed())
        return false;
    if (hasTypeTrees)
    {
        // The type-tree layout is not part of this format: reading on would misplace every field.
        VOREL_ERROR_FORMAT("Failed to read file '%s' because it contains type trees, which this platform cannot read.",
                           m_Reader->PathText());
        return false;
    }
    const bool longPathIDs = version >= 7 && reader.Read<uint32_t>() != 0;

    const uint32_t objectCount = reader.Read<uint32_t>();
    const size_t entrySize = (longPathIDs ? 8 : 4) + 4 + 4 + 4 + 2 + 2;
    if (reader.Failed() || uint64_t(objectCount) * entrySize > reader.Remaining())
        return false;
    m_Objects.clear();
    m_Objects.reserve(objectCount);
    for (uint32_t index = 0; index < objectCount; ++index)
    {
        int32_t pathID = 0;
        if (longPathIDs)
        {
            // Only the low 32 bits are kept: the first four bytes of a little-endian value.
            pathID = int32_t(uint32_t(reader.Read<uint64_t>()));
        }
        else
            pathID = reader.Read<int32_t>();
        ObjectEntry entry;
        const uint64_t start = uint64_t(reader.Read<uint32_t>()) + dataOffset;
        entry.byteSize = reader.Read<uint32_t>();
        entry.typeID = reader.Read<int32_t>();
        int32_t classID = reader.Read<uint16_t>();
        entry.isDestroyed = reader.Read<uint16_t>();
        if (reader.Failed())
            return false;
        if (start > 0x7FFFFFFFu || entry.byteSize > 0x7FFFFFFFu || start + entry.byteSize > dataEnd)
            return false;
        entry.byteStart = uint32_t(start);
        if (entry.typeID == SerializedFileDetail::kRemappedClassID)
            entry.typeID = SerializedFileDetail::kRemappedClassIDTarget;
        if (classID == SerializedFileDetail::kRemappedClassID)
            classID = SerializedFileDetail::kRemappedClassIDTarget;
        entry.classID = int16_t(classID);
        m_Objects.emplace_back(pathID, entry);
    }
    // Lookups search the table by path ID: put it in that order, and refuse a path ID listed twice.
    std::stable_sort(m_Objects.begin(), m_Objects.end(),
                     [](const std::pair<int32_t, ObjectEntry>& a, const std::pair<int32_t, ObjectEntry>& b)
                     { return a.first < b.first; });
    if (std::adjacent_find(m_Objects.begin(), m_Objects.end(),
                           [](const std::pair<int32_t, ObjectEntry>& a, const std::pair<int32_t, ObjectEntry>& b)
                           { return a.first == b.first; }) != m_Objects.end())
        return false;

    const bool checkVersion = !m_Objects.empty() && !(m_Options & kTransferBuiltinResourceFile);
    if (checkVersion && !SerializedFileDetail::IsExpectedEngineVersion(engineVersion))
    {
        VOREL_ERROR_FORMAT("Invalid serialized file version. File: \"%s\". Expected version: %s. Actual version: %s.",
                           m_Reader->PathText(), kSerializedFileEngineVersion, engineVersion.c_str());
        return false;
    }

    const uint32_t externalCount = reader.Read<uint32_t>();
    // Every entry but the last takes at least its path's terminating byte.
    const size_t minimumExternalSize = (version >= 6 ? 1 : 0) + (version >= 5 ? 20 : 0) + 1;
    if (reader.Failed() || uint64_t(externalCount) * minimumExternalSize > uint64_t(reader.Remaining()) + 1)
        return false;
    m_Externals.clear();
    m_Externals.resize(externalCount);
    for (ExternalReference& external : m_Externals)
    {
        if (version >= 6)
            reader.ReadText();
        if (version >= 5)
        {
            for (uint32_t& word : external.guid)
                word = reader.Read<uint32_t>();
            external.type = reader.Read<int32_t>();
        }
        external.pathName = reader.ReadText();
        if (reader.Failed())
            return false;
    }
    if (version >= 5)
        reader.ReadText();
    return !reader.Failed();
}

std::vector<std::pair<int32_t, ObjectEntry>>::iterator SerializedFile::LowerBound(int32_t pathID)
{
    return std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                            [](const std::pair<int32_t, ObjectEntry>& entry, int32_t id) { return entry.first < id; });
}

std::vector<std::pair<int32_t, ObjectEntry>>::const_iterator SerializedFile::LowerBound(int32_t pathID) const
{
    return std::lower_bound(m_Objects.begin(), m_Objects.end(), pathID,
                            [](const std::pair<int32_t, ObjectEntry>& entry, int32_t id) { return entry.first < id; });
}

const ObjectEntry* SerializedFile::FindEntry(int32_t pathID) const
{
    auto found = LowerBound(pathID);
    return found != m_Objects.end() && found->first == pathID ? &found->second : nullptr;
}

bool SerializedFile::IsAvailable(int32_t pathID) const
{
    const ObjectEntry* entry = FindEntry(pathID);
    return entry && !entry->isDestroyed;
}

int SerializedFile::GetClassID(int32_t pathID) const
{
    const ObjectEntry* entry = FindEntry(pathID);
    return entry ? entry->classID : -1;
}

void SerializedFile::GetAllPathIDs(std::vector<int32_t>& pathIDs) const
{
    for (const auto& object : m_Objects)
    {
        if (object.second.isDestroyed)
            continue;
        const ClassRecord* record = FindClassRecord(object.second.classID);
        if (record && record->factory)
            pathIDs.push_back(object.first);
    }
}

int32_t SerializedFile::GetHighestPathID() const
{
    return m_Objects.empty() ? 0 : m_Objects.back().first;
}

bool SerializedFile::DestroyObject(int32_t pathID)
{
    m_IsDirty = true;
    auto found = LowerBound(pathID);
    if (found != m_Objects.end() && found->first == pathID)
    {
        found->second.isDestroyed = 1;
        return true;
    }
    ObjectEntry entry;
    entry.isDestroyed = 1;
    m_Objects.emplace(found, pathID, entry);
    return false;
}

void SerializedFile::AddExternalRef(const ExternalReference& reference)
{
    m_Externals.push_back(reference);
}

bool SerializedFile::ReadObject(int32_t pathID, int instanceID, ObjectCreationMode mode, bool isPersistent,
                                bool* typeTreeChanged, Object*& object)
{
    const ObjectEntry* entry = FindEntry(pathID);
    if (!entry || entry->isDestroyed)
        return true;
    if (!object)
    {
        object = Object::Produce(entry->classID, instanceID, kMemBaseObject, mode);
        if (!object)
        {
            VOREL_ERROR(std::string("Could not produce class with ID ") + std::to_string(entry->classID));
            return true;
        }
    }
    Object::SetIsPersistent(*object, isPersistent);

    bool whole = true;
    if (!m_SwapBytes && m_Reader)
    {
        uint32_t flags = m_Options | kTransferReadWriteFromSerializedFile;
        if (mode == kCreateObjectFromNonMainThread)
            flags |= kTransferThreadedLoading;
        BinaryReadTransfer transfer(flags);
        CachedReader& reader = transfer.GetCachedReader();
        const size_t start = m_ReadOffset + entry->byteStart;
        reader.SetResourceImageGroup(m_ResourceImages);
        reader.InitRead(*m_Reader, start, entry->byteSize);
        object->TransferRead(transfer);
        const size_t consumed = reader.End() - start;
        if (consumed != entry->byteSize)
        {
            whole = false;
            if (entry->classID == SerializedFileDetail::kClassMonoBehaviour)
                VOREL_ERROR_FORMAT("A script behaviour has a different serialization layout when loading. (Read %d bytes "
                                   "but expected %d bytes)\nDid you #ifdef VOREL_EDITOR a section of your serialized "
                                   "properties in any of your scripts?",
                                   int(consumed), int(entry->byteSize));
            else
                VOREL_ERROR_FORMAT("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected "
                                   "%d bytes)",
                                   GetClassName(entry->classID), int(consumed), int(entry->byteSize));
        }
        if (typeTreeChanged)
            *typeTreeChanged = false;
    }
    if (m_Options & kTransferBuiltinResourceFile)
        object->SetHideFlags(object->GetHideFlags() | 0xF);
    return whole;
}
