#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"

#include <algorithm>
#include <cstring>

namespace
{
const size_t kObjectAlignment = 8;

void AppendBigEndian32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

template<class T>
void AppendLittleEndian(std::vector<uint8_t>& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

void AppendText(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

}

SerializedFileWriter::SerializedFileWriter(size_t streamOffset, uint32_t formatVersion)
    : m_StreamOffset(streamOffset), m_FormatVersion(formatVersion), m_UnresolvedReferences(0)
{
}

void SerializedFileWriter::AddObject(int32_t pathID, Object& object)
{
    PendingObject& pending = m_Objects[pathID];
    pending.object = &object;
    pending.classID = object.GetClassID();
    pending.bytes.clear();
    m_LocalObjects[object.GetInstanceID()] = pathID;
}

void SerializedFileWriter::AddExternalObject(int instanceID, const std::string& filePath, int32_t pathID)
{
    m_ExternalObjects[instanceID] = ExternalObject{filePath, pathID};
}

void SerializedFileWriter::InstanceIDToLocalReference(int32_t instanceID, int32_t& fileID, int32_t& pathID)
{
    fileID = 0;
    pathID = 0;
    if (instanceID == 0)
        return;
    auto local = m_LocalObjects.find(instanceID);
    if (local != m_LocalObjects.end())
    {
        pathID = local->second;
        return;
    }
    auto external = m_ExternalObjects.find(instanceID);
    if (external == m_ExternalObjects.end())
    {
        ++m_UnresolvedReferences;
        return;
    }
    auto known = std::find(m_ExternalPaths.begin(), m_ExternalPaths.end(), external->second.filePath);
    if (known == m_ExternalPaths.end())
        known = m_ExternalPaths.insert(m_ExternalPaths.end(), external->second.filePath);
    fileID = int32_t(known - m_ExternalPaths.begin()) + 1;
    pathID = external->second.pathID;
}

std::vector<uint8_t> SerializedFileWriter::BuildMetadata(const std::vector<std::pair<uint32_t, uint32_t>>& placements) const
{
    std::vector<uint8_t> out;
    AppendText(out, kSerializedFileEngineVersion);
    AppendLittleEndian<uint32_t>(out, kSerializedFileTargetPlatform);
    AppendLittleEndian<uint32_t>(out, 0); // no type trees
    AppendLittleEndian<uint32_t>(out, 0); // 4-byte path IDs
    AppendLittleEndian<uint32_t>(out, uint32_t(m_Objects.size()));
    size_t index = 0;
    for (const auto& object : m_Objects)
    {
        AppendLittleEndian<int32_t>(out, object.first);
        AppendLittleEndian<uint32_t>(out, placements[index].first);
        AppendLittleEndian<uint32_t>(out, placements[index].second);
        AppendLittleEndian<int32_t>(out, object.second.classID);
        AppendLittleEndian<uint16_t>(out, uint16_t(object.second.classID));
        AppendLittleEndian<uint16_t>(out, 0);
        ++index;
    }
    AppendLittleEndian<uint32_t>(out, uint32_t(m_ExternalPaths.size()));
    for (const std::string& path : m_ExternalPaths)
    {
        AppendText(out, "");
        for (int word = 0; word < 4; ++word)
            AppendLittleEndian<uint32_t>(out, 0);
        AppendLittleEndian<int32_t>(out, 0);
        AppendText(out, path);
    }
    AppendText(out, "");
    return out;
}

bool SerializedFileWriter::Build(std::vector<uint8_t>& bytes)
{
    if (m_FormatVersion != 8 && m_FormatVersion != 9)
    {
        VOREL_ERROR_FORMAT("Serialized files are written in format version 8 or 9, not %u", m_FormatVersion);
        return false;
    }
    // Object data first: writing it numbers the external files that references name.
    m_ExternalPaths.clear();
    m_UnresolvedReferences = 0;
    for (auto& entry : m_Objects)
    {
        PendingObject& pending = entry.second;
        pending.bytes.clear();
        MemoryCacheWriter cacher(pending.bytes);
        BinaryWriteTransfer transfer(kTransferReadWriteFromSerializedFile, -2);
        transfer.SetReferenceMapper(this);
        transfer.GetCachedWriter().InitWrite(cacher);
        pending.object->TransferWrite(transfer);
        if (!transfer.GetCachedWriter().CompleteWriting())
        {
            VOREL_ERROR_FORMAT("Could not write object %d of class %d", entry.first, pending.classID);
            return false;
        }
    }
    if (m_UnresolvedReferences)
        VOREL_WARNING(FormatString("%zu references name objects of no known file and are written as null",
                                   m_UnresolvedReferences));

    const std::vector<std::pair<uint32_t, uint32_t>> unplaced(m_Objects.size());
    const size_t metadataBodySize = BuildMetadata(unplaced).size();
    // Version 9: header, metadata, data block. Version 8: header, data at file offsets, then an
    // endianness byte and the metadata at the end.
    size_t dataOffset = kSerializedFileHeaderSize;
    if (m_FormatVersion == 9)
        dataOffset += metadataBodySize;
    while ((m_StreamOffset + dataOffset) % kObjectAlignment)
        ++dataOffset;

    std::vector<std::pair<uint32_t, uint32_t>> placements;
    size_t position = 0;
    for (const auto& entry : m_Objects)
    {
        position = (position + kObjectAlignment - 1) / kObjectAlignment * kObjectAlignment;
        const size_t start = m_FormatVersion == 9 ? position : dataOffset + position;
        placements.emplace_back(uint32_t(start), uint32_t(entry.second.bytes.size()));
        position += entry.second.bytes.size();
    }
    const std::vector<uint8_t> metadata = BuildMetadata(placements);
    const size_t dataEnd = dataOffset + position;
    const size_t metadataSize = m_FormatVersion == 9 ? metadata.size() : metadata.size() + 1;
    const size_t fileSize = dataEnd + (m_FormatVersion == 9 ? 0 : metadataSize);
    if (fileSize > 0xFFFFFFFFu)
    {
        VOREL_ERROR("A serialized file cannot hold more than 4 GB");
        return false;
    }

    bytes.clear();
    bytes.reserve(fileSize);
    AppendBigEndian32(bytes, uint32_t(metadataSize));
    AppendBigEndian32(bytes, uint32_t(fileSize));
    AppendBigEndian32(bytes, m_FormatVersion);
    AppendBigEndian32(bytes, m_FormatVersion == 9 ? uint32_t(dataOffset) : 0);
    bytes.insert(bytes.end(), 4, 0); // little-endian data, reserved bytes
    if (m_FormatVersion == 9)
        bytes.insert(bytes.end(), metadata.begin(), metadata.end());
    bytes.resize(dataOffset, 0);
    size_t index = 0;
    for (const auto& entry : m_Objects)
    {
        const size_t start = m_FormatVersion == 9 ? dataOffset + placements[index].first : placements[index].first;
        bytes.resize(start, 0);
        bytes.insert(bytes.end(), entry.second.bytes.begin(), entry.second.bytes.end());
        ++index;
    }
    if (m_FormatVersion != 9)
    {
        bytes.push_back(0);
        bytes.insert(bytes.end(), metadata.begin(), metadata.end());
    }
    return bytes.size() == fileSize;
}

bool SerializedFileWriter::WriteToFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    if (!Build(bytes))
        return false;
    const std::string temporary = path + ".writing";
    if (!WriteBytesToFile(bytes.data(), bytes.size(), temporary))
    {
        DeleteFileOrDirectory(temporary);
        return false;
    }
    if (!RenameFileOrDirectory(temporary, path))
    {
        VOREL_ERROR("Could not replace " + path);
        DeleteFileOrDirectory(temporary);
        return false;
    }
    return true;
}
