// The compact form: a size bit (0: 16 bits), in the long form a second size bit (0: 32 bits), a
// kind bit (0 scene, 1 allocated), then the fields, each right-aligned over the little-endian
// bytes of its 32-bit word.

#include "Runtime/Networking/NetworkViewID.h"

#include <algorithm>
#include <cstdio>

using NetworkKit::BitStream;

namespace
{
// A field of `bits` bits as it travels, read as one big-endian number: the value's little-endian
// bytes in turn, whole bytes from their top bit, then the low bits of the last partial byte (the
// mirror of ReadField).
uint64_t FieldBits(uint32_t value, int bits)
{
    uint64_t field = 0;
    int remaining = bits;
    for (; remaining >= 8; remaining -= 8, value >>= 8)
        field = field << 8 | (value & 0xFFu);
    if (remaining)
        field = field << remaining | (value & ((1u << remaining) - 1u));
    return field;
}

uint32_t ReadField(BitStream& stream, int bits)
{
    unsigned char bytes[4] = {0, 0, 0, 0};
    stream.ReadBits(bytes, NetworkKit::BitSize_t(bits), true);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
} // namespace

bool NetworkViewID::Write(BitStream& stream) const
{
    // The size and kind bits and the fields, most significant first, in one write.
    uint64_t bits = 0;
    int count = 0;
    if (type == 1)
    {
        if (id > kMaxSceneID || levelPrefix > kMaxLevelPrefix)
            return false;
        if (id < 1024 && levelPrefix <= 15)
            bits = FieldBits(levelPrefix, 4) << 10 | FieldBits(id, 10), count = 16; // 0 0
        else
            bits = uint64_t(0b100) << 29 | FieldBits(levelPrefix, 15) << 14 | FieldBits(id, 14), count = 32;
    }
    else if (type == 0)
    {
        if (id > kMaxAllocatedID)
            return false;
        if (id <= 16383)
            bits = uint64_t(0b01) << 14 | FieldBits(id, 14), count = 16;
        else
            bits = uint64_t(0b101) << 29 | FieldBits(id, 29), count = 32;
    }
    else
        return false;
    stream.WriteBitsBE(bits, count);
    return !stream.HasWriteFailed();
}

bool NetworkViewID::Read(BitStream& stream)
{
    *this = NetworkViewID();
    if (stream.GetNumberOfUnreadBits() < 16)
        return false;
    bool longForm = stream.ReadBit();
    if (longForm)
    {
        // The 64-bit form is never written: its ID cannot be read, and neither can what follows.
        if (stream.ReadBit() || stream.GetNumberOfUnreadBits() < 30)
            return false;
    }
    const bool allocated = stream.ReadBit();
    if (allocated)
    {
        type = 0;
        id = ReadField(stream, longForm ? 29 : 14);
    }
    else
    {
        type = 1;
        levelPrefix = ReadField(stream, longForm ? 15 : 4);
        id = ReadField(stream, longForm ? 14 : 10);
    }
    return true;
}

std::string NetworkViewID::ToString() const
{
    char text[128];
    if (type == 1)
        std::snprintf(text, sizeof(text), "SceneID: %u Level Prefix: %u", id, levelPrefix);
    else
        std::snprintf(text, sizeof(text), "AllocatedID: %u", id);
    return text;
}

void ViewIDBatchAllocator::Reset(int batchSize, int minimumFreeIDs, int serverPlayerID, int ownPlayerID)
{
    m_BatchSize = batchSize;
    m_MinimumFreeIDs = minimumFreeIDs;
    m_ServerPlayerID = serverPlayerID;
    m_OwnPlayerID = ownPlayerID;
    m_BatchOwners.clear();
    m_OwnBatches.clear();
    m_FreeRanges.clear();
    m_RequestedBatches = 0;
}

int ViewIDBatchAllocator::AssignBatch(int playerID)
{
    m_BatchOwners.push_back(playerID);
    return int(m_BatchOwners.size()) - 1;
}

void ViewIDBatchAllocator::AddRange(uint32_t first, uint32_t count)
{
    if (count)
        m_FreeRanges.emplace_back(first, count);
}

void ViewIDBatchAllocator::AddServerBatch(int batch)
{
    if (batch < 0 || m_BatchSize <= 0)
        return;
    if (batch == 0)
        AddRange(1, uint32_t(m_BatchSize - 1));
    else
        AddRange(uint32_t(batch) * uint32_t(m_BatchSize), uint32_t(m_BatchSize));
}

void ViewIDBatchAllocator::AddClientBatch(int batch)
{
    if (batch < 0 || m_BatchSize <= 0)
        return;
    m_OwnBatches.push_back(batch);
    // Batch 0 holds the unassigned ID's number: it is never handed out.
    if (batch == 0)
        AddRange(1, uint32_t(m_BatchSize - 1));
    else
        AddRange(uint32_t(batch) * uint32_t(m_BatchSize), uint32_t(m_BatchSize));
}

NetworkViewID ViewIDBatchAllocator::Allocate()
{
    if (m_FreeRanges.empty())
        return NetworkViewID::Unassigned();
    std::pair<uint32_t, uint32_t>& range = m_FreeRanges.front();
    const NetworkViewID result = NetworkViewID::MakeAllocated(range.first);
    ++range.first;
    if (--range.second == 0)
        m_FreeRanges.erase(m_FreeRanges.begin());
    return result;
}

int ViewIDBatchAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.type == 1)
        return m_ServerPlayerID;
    if (m_BatchSize <= 0)
        return -1;
    const uint32_t batch = viewID.id / uint32_t(m_BatchSize);
    if (m_OwnBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    return std::find(m_OwnBatches.begin(), m_OwnBatches.end(), int(batch)) != m_OwnBatches.end() ? m_OwnPlayerID
                                                                                                  : m_ServerPlayerID;
}

uint64_t ViewIDBatchAllocator::FreeIDs() const
{
    uint64_t free = 0;
    for (const auto& range : m_FreeRanges)
        free += range.second;
    return free;
}

int ViewIDBatchAllocator::BatchesToRequest() const
{
    if (m_BatchSize <= 0)
        return 0;
    const int64_t free = int64_t(FreeIDs()) + int64_t(m_BatchSize) * m_RequestedBatches;
    if (free >= m_MinimumFreeIDs)
        return 0;
    return int((m_MinimumFreeIDs - free - 1) / m_BatchSize + 1);
}
