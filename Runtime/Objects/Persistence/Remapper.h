#pragma once

// The two-way map between persistent objects' global names (file index, path ID) and their
// positive instance IDs, and the issuing of new IDs (even numbers from 2 up). While a
// preallocated range is set, the IDs of one file are computed (start + 2 x path ID) without map
// entries. Owned by the persistent manager and used only under its mutex.

#include "Runtime/Core/Memory/MemoryPool.h"
#include "Runtime/Objects/PoolAllocator.h"

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>

// The global name of a persistent object; serializedFileIndex -1 is no file.
struct FileObjectKey
{
    int32_t serializedFileIndex = -1;
    int32_t pathID = 0;

    FileObjectKey() = default;
    FileObjectKey(int32_t fileIndex, int32_t path) : serializedFileIndex(fileIndex), pathID(path) {}
    bool operator<(const FileObjectKey& o) const
    {
        return serializedFileIndex != o.serializedFileIndex ? serializedFileIndex < o.serializedFileIndex : pathID < o.pathID;
    }
    bool operator==(const FileObjectKey& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && pathID == o.pathID;
    }
};

// The file-relative name stored in files: fileID 0 is the file itself, n its n-th external file.
struct LocalObjectReference
{
    int32_t fileID = 0;
    int32_t pathID = 0;
};

class Remapper
{
public:
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

    // 0 for file index -1; otherwise the key's ID, issuing highestID + 2 for a new key.
    int GetOrCreateInstanceID(const FileObjectKey& key);
    // False, and (-1, 0), for an unknown ID.
    bool InstanceIDToKey(int instanceID, FileObjectKey& key) const;
    void RemoveInstanceID(int instanceID);
    // Forgets every key of the file, appending their IDs to removed.
    void RemoveFile(int fileIndex, std::vector<int>& removed);
    // Adds the IDs of the file whose objects are in the instance-ID map.
    void GetLoadedInstanceIDsOfFile(int fileIndex, std::set<int>& ids) const;

    int GetHighestInstanceID() const { return m_HighestID; }
    // Never lowers the highest ID.
    void RaiseHighestInstanceID(int id);

    // Reserves the IDs start .. start + 2 x largestPathID for the file and makes them the
    // preallocated range, start being the next ID to issue. Refused (false) when largestPathID is
    // negative, when the span does not fit in positive 32-bit IDs, or when an issued ID lies in it.
    bool PreallocateRange(int fileIndex, int32_t largestPathID, int& start);
    void ClearPreallocatedRange();
    bool HasPreallocatedRange() const { return m_RangeFileIndex != -1; }
    bool IsInPreallocatedRange(int instanceID) const
    {
        return m_RangeFileIndex != -1 && instanceID >= m_RangeStart && instanceID <= m_RangeEnd;
    }
    int GetPreallocatedRangeStart() const { return m_RangeStart; }
    int GetPreallocatedRangeEnd() const { return m_RangeEnd; }
    int GetPreallocatedRangeFileIndex() const { return m_RangeFileIndex; }

    size_t GetMappedCount() const { return m_KeyToID.size(); }

private:
    typedef std::map<FileObjectKey, int, std::less<FileObjectKey>, PoolAllocator<std::pair<const FileObjectKey, int>>> KeyToID;
    typedef std::map<int, FileObjectKey, std::less<int>, PoolAllocator<std::pair<const int, FileObjectKey>>> IDToKey;

    MemoryPool m_Pool;
    KeyToID m_KeyToID;
    IDToKey m_IDToKey;
    int m_HighestID;
    int m_RangeStart;
    int m_RangeEnd;
    int m_RangeFileIndex;
};
