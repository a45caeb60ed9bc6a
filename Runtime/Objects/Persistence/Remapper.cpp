#include "Runtime/Objects/Persistence/Remapper.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Object.h"

#include <algorithm>
#include <limits>

namespace
{
const size_t kRemapperNodeBlock =
    std::max(TreeNodeBlockSize<std::pair<const FileObjectKey, int>>(), TreeNodeBlockSize<std::pair<const int, FileObjectKey>>());
}

Remapper::Remapper()
    : m_Pool(false, "Remapper pool", kRemapperNodeBlock, 16384, kMemPoolAlloc),
      m_KeyToID(std::less<FileObjectKey>(), PoolAllocator<std::pair<const FileObjectKey, int>>(m_Pool)),
      m_IDToKey(std::less<int>(), PoolAllocator<std::pair<const int, FileObjectKey>>(m_Pool)), m_HighestID(0),
      m_RangeStart(0), m_RangeEnd(0), m_RangeFileIndex(-1)
{
}

int Remapper::GetOrCreateInstanceID(const FileObjectKey& key)
{
    if (key.serializedFileIndex == -1)
        return 0;
    // Path IDs outside the reserved span go through the maps, so they can never collide with IDs
    // issued after the range.
    if (key.serializedFileIndex == m_RangeFileIndex && key.pathID >= 0 &&
        int64_t(key.pathID) * 2 <= int64_t(m_RangeEnd) - m_RangeStart)
        return m_RangeStart + 2 * key.pathID;

    std::pair<KeyToID::iterator, bool> inserted = m_KeyToID.insert(std::make_pair(key, 0));
    if (!inserted.second)
        return inserted.first->second;
    if (m_HighestID > std::numeric_limits<int>::max() - 2)
    {
        m_KeyToID.erase(inserted.first);
        VOREL_ERROR("The persistent instance IDs are exhausted");
        return 0;
    }
    m_HighestID += 2;
    inserted.first->second = m_HighestID;
    m_IDToKey.insert(std::make_pair(m_HighestID, key));
    return m_HighestID;
}

bool Remapper::InstanceIDToKey(int instanceID, FileObjectKey& key) const
{
    if (IsInPreallocatedRange(instanceID))
    {
        key = FileObjectKey(m_RangeFileIndex, (instanceID - m_RangeStart) / 2);
        return true;
    }
    IDToKey::const_iterator found = m_IDToKey.find(instanceID);
    if (found == m_IDToKey.end())
    {
        key = FileObjectKey(-1, 0);
        return false;
    }
    key = found->second;
    return true;
}

void Remapper::RemoveInstanceID(int instanceID)
{
    IDToKey::iterator found = m_IDToKey.find(instanceID);
    if (found == m_IDToKey.end())
        return;
    m_KeyToID.erase(found->second);
    m_IDToKey.erase(found);
}

void Remapper::RemoveFile(int fileIndex, std::vector<int>& removed)
{
    KeyToID::iterator begin = m_KeyToID.lower_bound(FileObjectKey(fileIndex, std::numeric_limits<int32_t>::min()));
    KeyToID::iterator end = m_KeyToID.upper_bound(FileObjectKey(fileIndex, std::numeric_limits<int32_t>::max()));
    for (KeyToID::iterator i = begin; i != end; ++i)
    {
        if (i->first.serializedFileIndex != fileIndex)
            VOREL_ERROR("i->first.serializedFileIndex != serializedFileIndex");
        m_IDToKey.erase(i->second);
        removed.push_back(i->second);
    }
    m_KeyToID.erase(begin, end);
}

void Remapper::GetLoadedInstanceIDsOfFile(int fileIndex, std::set<int>& ids) const
{
    KeyToID::const_iterator begin = m_KeyToID.lower_bound(FileObjectKey(fileIndex, std::numeric_limits<int32_t>::min()));
    KeyToID::const_iterator end = m_KeyToID.upper_bound(FileObjectKey(fileIndex, std::numeric_limits<int32_t>::max()));
    for (KeyToID::const_iterator i = begin; i != end; ++i)
        if (InstanceIDToObjectThreadSafe(i->second))
            ids.insert(i->second);
}

void Remapper::RaiseHighestInstanceID(int id) { m_HighestID = std::max(m_HighestID, id); }

bool Remapper::PreallocateRange(int fileIndex, int32_t largestPathID, int& start)
{
    if (largestPathID < 0 || fileIndex < 0)
        return false;
    const int64_t first = int64_t(m_HighestID) + 2;
    const int64_t last = first + 2 * int64_t(largestPathID);
    if (last > std::numeric_limits<int>::max())
        return false;
    // IDs are issued upwards from the highest one, so an issued ID in the span means the maps
    // were filled from elsewhere: refuse rather than alias two objects.
    IDToKey::const_iterator issued = m_IDToKey.lower_bound(int(first));
    if (issued != m_IDToKey.end() && issued->first <= last)
        return false;
    start = int(first);
    m_RangeStart = int(first);
    m_RangeEnd = int(last);
    m_RangeFileIndex = fileIndex;
    m_HighestID = int(last);
    return true;
}

void Remapper::ClearPreallocatedRange()
{
    m_RangeStart = 0;
    m_RangeEnd = 0;
    m_RangeFileIndex = -1;
}
