#include "Platform/Occlusion/OcclusionRuntime.h"

#include <cmath>
#include <cstring>
#include <new>

struct OcclusionTome
{
    std::vector<uint8_t> bytes;
    int version;
    std::vector<OcclusionObjectDesc> objects;
    std::vector<OcclusionGateDesc> gates;
    std::vector<OcclusionBox> clusters;
};

struct OcclusionQuery
{
    const OcclusionTome* tome;
    const uint32_t* gateStates;
};

namespace OcclusionRuntimeDetail
{
const size_t kHeaderSize = 20;
const size_t kObjectSize = 36;
const size_t kGateSize = 28;
const size_t kClusterSize = 24;

void PutInt(std::vector<uint8_t>& out, int32_t v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void PutFloat(std::vector<uint8_t>& out, float v)
{
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    out.insert(out.end(), b, b + 4);
}

void PutBox(std::vector<uint8_t>& out, const OcclusionBox& box)
{
    PutFloat(out, box.min.x);
    PutFloat(out, box.min.y);
    PutFloat(out, box.min.z);
    PutFloat(out, box.max.x);
    PutFloat(out, box.max.y);
    PutFloat(out, box.max.z);
}

int32_t GetInt(const uint8_t*& p)
{
    int32_t v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

float GetFloat(const uint8_t*& p)
{
    float v;
    std::memcpy(&v, p, 4);
    p += 4;
    return v;
}

bool GetBox(const uint8_t*& p, OcclusionBox& box)
{
    box.min.x = GetFloat(p);
    box.min.y = GetFloat(p);
    box.min.z = GetFloat(p);
    box.max.x = GetFloat(p);
    box.max.y = GetFloat(p);
    box.max.z = GetFloat(p);
    const float* values[6] = {&box.min.x, &box.min.y, &box.min.z, &box.max.x, &box.max.y, &box.max.z};
    for (const float* v : values)
        if (!std::isfinite(*v))
            return false;
    return box.min.x <= box.max.x && box.min.y <= box.max.y && box.min.z <= box.max.z;
}

OcclusionTome* Fail(OcclusionLoadStatus* outStatus)
{
    if (outStatus)
        *outStatus = kOcclusionLoadCorrupt;
    return nullptr;
}
} // namespace OcclusionRuntimeDetail

using namespace OcclusionRuntimeDetail;

std::vector<uint8_t> BuildOcclusionTome(const std::vector<OcclusionObjectDesc>& objects,
                                        const std::vector<OcclusionGateDesc>& gates,
                                        const std::vector<OcclusionBox>& clusters, int version)
{
    std::vector<uint8_t> out;
    out.reserve(kHeaderSize + objects.size() * kObjectSize + gates.size() * kGateSize +
                clusters.size() * kClusterSize);
    for (char c : {'V', 'O', 'C', 'C'})
        out.push_back(uint8_t(c));
    PutInt(out, version);
    PutInt(out, int32_t(objects.size()));
    PutInt(out, int32_t(gates.size()));
    PutInt(out, int32_t(clusters.size()));
    for (const OcclusionObjectDesc& o : objects)
    {
        PutInt(out, o.userIndex);
        PutBox(out, o.box);
        PutInt(out, o.cluster);
        PutInt(out, o.gate);
    }
    for (const OcclusionGateDesc& g : gates)
    {
        PutInt(out, g.userIndex);
        PutBox(out, g.box);
    }
    for (const OcclusionBox& c : clusters)
        PutBox(out, c);
    return out;
}

OcclusionTome* LoadOcclusionTome(const uint8_t* bytes, size_t size, OcclusionLoadStatus* outStatus)
{
    if (bytes == nullptr || size < kHeaderSize || std::memcmp(bytes, "VOCC", 4) != 0)
        return Fail(outStatus);
    const uint8_t* p = bytes + 4;
    const int32_t version = GetInt(p);
    const int32_t objectCount = GetInt(p);
    const int32_t gateCount = GetInt(p);
    const int32_t clusterCount = GetInt(p);
    if (version != kOcclusionTomeVersion && version != kOcclusionTomeDeprecatedVersion)
        return Fail(outStatus);
    if (objectCount < 0 || gateCount < 0 || clusterCount < 0)
        return Fail(outStatus);
    // Counts against the bytes that remain, in 64 bits, before anything is allocated.
    const uint64_t needed = uint64_t(objectCount) * kObjectSize + uint64_t(gateCount) * kGateSize +
                            uint64_t(clusterCount) * kClusterSize;
    if (needed != uint64_t(size - kHeaderSize))
        return Fail(outStatus);

    OcclusionTome* tome = new OcclusionTome();
    tome->version = version;
    tome->objects.resize(size_t(objectCount));
    tome->gates.resize(size_t(gateCount));
    tome->clusters.resize(size_t(clusterCount));
    bool ok = true;
    for (OcclusionObjectDesc& o : tome->objects)
    {
        o.userIndex = GetInt(p);
        ok = GetBox(p, o.box) && ok;
        o.cluster = GetInt(p);
        o.gate = GetInt(p);
        ok = ok && o.cluster >= -1 && o.cluster < clusterCount && o.gate >= -1 && o.gate < gateCount;
    }
    for (OcclusionGateDesc& g : tome->gates)
    {
        g.userIndex = GetInt(p);
        ok = GetBox(p, g.box) && ok;
    }
    for (OcclusionBox& c : tome->clusters)
        ok = GetBox(p, c) && ok;
    if (!ok)
    {
        delete tome;
        return Fail(outStatus);
    }
    tome->bytes.assign(bytes, bytes + size);
    if (outStatus)
        *outStatus = version == kOcclusionTomeDeprecatedVersion ? kOcclusionLoadDeprecated : kOcclusionLoadOK;
    return tome;
}

void FreeOcclusionTome(OcclusionTome* tome)
{
    delete tome;
}

size_t GetOcclusionTomeSize(const OcclusionTome* tome)
{
    return tome->bytes.size();
}

const uint8_t* GetOcclusionTomeBytes(const OcclusionTome* tome)
{
    return tome->bytes.data();
}

int GetOcclusionTomeVersion(const OcclusionTome* tome)
{
    return tome->version;
}

int GetOcclusionObjectCount(const OcclusionTome* tome)
{
    return int(tome->objects.size());
}

int GetOcclusionObjectUserIndex(const OcclusionTome* tome, int object)
{
    if (object < 0 || object >= int(tome->objects.size()))
        return -1;
    return tome->objects[size_t(object)].userIndex;
}

const OcclusionObjectDesc& GetOcclusionObject(const OcclusionTome* tome, int object)
{
    return tome->objects[size_t(object)];
}

int GetOcclusionGateCount(const OcclusionTome* tome)
{
    return int(tome->gates.size());
}

int GetOcclusionGateUserIndex(const OcclusionTome* tome, int gate)
{
    if (gate < 0 || gate >= int(tome->gates.size()))
        return -1;
    return tome->gates[size_t(gate)].userIndex;
}

int GetOcclusionClusterCount(const OcclusionTome* tome)
{
    return int(tome->clusters.size());
}

size_t GetOcclusionGateStateSize(const OcclusionTome* tome)
{
    return ((tome->gates.size() + 31) >> 5) * 4;
}

void SetOcclusionGateState(uint32_t* gateStates, int gate, bool open)
{
    const uint32_t bit = 1u << (gate & 31);
    if (open)
        gateStates[gate >> 5] |= bit;
    else
        gateStates[gate >> 5] &= ~bit;
}

bool GetOcclusionGateState(const uint32_t* gateStates, int gate)
{
    return (gateStates[gate >> 5] >> (gate & 31)) & 1u;
}

OcclusionQuery* CreateOcclusionQuery(void* block, size_t blockSize, const OcclusionTome* tome)
{
    if (block == nullptr || tome == nullptr || blockSize < sizeof(OcclusionQuery))
        return nullptr;
    OcclusionQuery* query = new (block) OcclusionQuery();
    query->tome = tome;
    query->gateStates = nullptr;
    return query;
}

void DestroyOcclusionQuery(OcclusionQuery* query)
{
    if (query)
        query->~OcclusionQuery();
}

void AttachOcclusionGateStates(OcclusionQuery* query, const uint32_t* gateStates)
{
    query->gateStates = gateStates;
}

const OcclusionTome* GetOcclusionQueryTome(const OcclusionQuery* query)
{
    return query->tome;
}

const uint32_t* GetOcclusionQueryGateStates(const OcclusionQuery* query)
{
    return query->gateStates;
}
