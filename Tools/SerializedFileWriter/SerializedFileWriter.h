#pragma once

// Writes whole serialized files; used only by tools and tests (the engine reads these files and
// never writes them). Header, metadata (engine version "4.5.1f3", target platform 9, no type
// trees), the object table in ascending path ID, external references numbered from 1 in order of
// first use, object data through the engine's binary write transfer, every object's data at a
// stream position that is a multiple of 8. One writer per file, one thread.

#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class Object;

class SerializedFileWriter : private WriteReferenceMapper
{
public:
    // streamOffset: where the file will start inside its stream (0 for a file of its own; the
    // position inside a bundle otherwise). Alignment is laid out for that position.
    explicit SerializedFileWriter(size_t streamOffset = 0, uint32_t formatVersion = 9);

    // Adds an object under a path ID (replacing an earlier one with that ID). The object must stay
    // alive until Build; its fields are written then.
    void AddObject(int32_t pathID, Object& object);
    // Names an object of another file, for references to it: (that file's path, its path ID).
    void AddExternalObject(int instanceID, const std::string& filePath, int32_t pathID);

    // The whole file; false when an object could not be written.
    bool Build(std::vector<uint8_t>& bytes);
    // Builds and saves through a temporary file, so that a failure keeps the previous file.
    bool WriteToFile(const std::string& path);

    // After Build: the external files in m_FileID order (1, 2, ...), and references that named an
    // object of no known file (written as null).
    const std::vector<std::string>& GetExternalPaths() const { return m_ExternalPaths; }
    size_t GetUnresolvedReferenceCount() const { return m_UnresolvedReferences; }

private:
    struct PendingObject
    {
        Object* object = nullptr;
        int classID = 0;
        std::vector<uint8_t> bytes;
    };
    struct ExternalObject
    {
        std::string filePath;
        int32_t pathID;
    };

    void InstanceIDToLocalReference(int32_t instanceID, int32_t& fileID, int32_t& pathID) override;
    std::vector<uint8_t> BuildMetadata(const std::vector<std::pair<uint32_t, uint32_t>>& placements) const;

    size_t m_StreamOffset;
    uint32_t m_FormatVersion;
    std::map<int32_t, PendingObject> m_Objects;
    std::map<int, int32_t> m_LocalObjects;           // instance ID -> path ID in this file
    std::map<int, ExternalObject> m_ExternalObjects; // instance ID -> another file's object
    std::vector<std::string> m_ExternalPaths;
    size_t m_UnresolvedReferences;
};
