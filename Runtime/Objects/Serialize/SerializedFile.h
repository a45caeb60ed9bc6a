#pragma once

// One open serialized file: its object table (path ID -> where the object's bytes lie and its
// class), its external references, and the block reader over the stream that holds it. The
// persistent manager creates one per file, under its own mutex, and asks it to read single objects
// through the binary read transfer. Every header and metadata field is checked against the bytes
// that are really there before it is used; a file that fails is refused with an error.

#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Serialize/CacheReader.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Where an object's bytes lie in the file (start counted from the file's start) and its class.
struct ObjectEntry
{
    uint32_t byteStart = 0;
    uint32_t byteSize = 0;
    int32_t typeID = 0;
    int16_t classID = 0;
    uint16_t isDestroyed = 0;
};

// A file that references in this file point into: m_FileID i + 1 names entry i.
struct ExternalReference
{
    std::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

enum SerializedFileFormat : uint32_t
{
    kSerializedFileHeaderSize = 20,
    kSerializedFileCurrentVersion = 9,
    kSerializedFileTargetPlatform = 9,
    kSerializedFileDiskBlockSize = 7168,
    kSerializedFileMemoryBlockSize = 102400
};

// The engine version stored in (and expected of) every file.
extern const char* const kSerializedFileEngineVersion;

class SerializedFile
{
public:
    SerializedFile();
    ~SerializedFile();
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // Opens the file at path (the serialized file starting at readOffset) through a FileCacherRead;
    // the resource images are borrowed.
    bool InitializeRead(const std::string& path, const ResourceImageGroup& resourceImages, size_t cacheBlockSize,
                        size_t cacheBlockCount, uint32_t options, size_t readOffset = 0);
    // Reads from memory blocks of kSerializedFileMemoryBlockSize bytes (borrowed, kept alive by the
    // caller while the file is open).
    bool InitializeReadFromMemory(uint8_t* const* blocks, size_t length, size_t readOffset, uint32_t options);

    // Reads one object: produces it when object is null (leaving null when it cannot be produced),
    // then reads its fields. Failures are logged; the object is kept. Answers false when the fields
    // read did not take up the object's stored bytes (a damaged or foreign object).
    bool ReadObject(int32_t pathID, int instanceID, ObjectCreationMode mode, bool isPersistent, bool* typeTreeChanged,
                    Object*& object);

    bool IsAvailable(int32_t pathID) const;
    // -1 for an absent path ID.
    int GetClassID(int32_t pathID) const;
    // Path IDs of the entries that are not destroyed and whose class has a factory, in table order.
    void GetAllPathIDs(std::vector<int32_t>& pathIDs) const;
    int32_t GetHighestPathID() const;
    // Marks the entry destroyed (inserting one when absent, then returning false).
    bool DestroyObject(int32_t pathID);
    void AddExternalRef(const ExternalReference& reference);

    const std::vector<ExternalReference>& GetExternalRefs() const { return m_Externals; }
    const ObjectEntry* FindEntry(int32_t pathID) const;
    size_t GetObjectCount() const { return m_Objects.size(); }
    int GetTargetPlatform() const { return m_TargetPlatform; }
    uint32_t GetOptions() const { return m_Options; }
    size_t GetReadOffset() const { return m_ReadOffset; }
    bool IsInMemory() const { return m_IsInMemory; }
    bool IsDirty() const { return m_IsDirty; }
    bool IsOpenedAsStream() const { return m_OpenedAsStream; }
    void SetOpenedAsStream(bool stream) { m_OpenedAsStream = stream; }
    CacheReaderBase* GetReader() const { return m_Reader.get(); }
    const ResourceImageGroup& GetResourceImages() const { return m_ResourceImages; }

private:
    bool FinishInitialize(uint32_t options);
    bool ReadHeader();
    bool ParseMetadata(const uint8_t* metadata, size_t size, uint32_t version, size_t dataOffset, size_t dataEnd);
    std::vector<std::pair<int32_t, ObjectEntry>>::iterator LowerBound(int32_t pathID);
    std::vector<std::pair<int32_t, ObjectEntry>>::const_iterator LowerBound(int32_t pathID) const;

    size_t m_ReadOffset;
    std::vector<std::pair<int32_t, ObjectEntry>> m_Objects; // ascending path ID
    bool m_SwapBytes;
    bool m_IsDirty;
    bool m_IsInMemory;
    bool m_OpenedAsStream;
    uint32_t m_Options;
    int m_TargetPlatform;
    std::vector<ExternalReference> m_Externals;
    std::unique_ptr<CacheReaderBase> m_Reader;
    ResourceImageGroup m_ResourceImages;
};
