#include "Platform/Occlusion/OcclusionRuntime.h"

#include <cmath>
#include <cstdarg>
#include <cstring>
#include <cstdio>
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
    OcclusionQueryCamera lastCamera;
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

namespace
{
int s_LiveTomes = 0;
}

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
    ++s_LiveTomes;
    if (outStatus)
        *outStatus = version == kOcclusionTomeDeprecatedVersion ? kOcclusionLoadDeprecated : kOcclusionLoadOK;
    return tome;
}

void FreeOcclusionTome(OcclusionTome* tome)
{
    if (tome)
        --s_LiveTomes;
    delete tome;
}

int GetLiveOcclusionTomeCount()
{
    return s_LiveTomes;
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

namespace OcclusionRuntimeDetail
{
OcclusionRuntimeRecorder* s_Recorder = nullptr;

OcclusionQueryCamera::Plane4 MakePlane(float a, float b, float c, float d)
{
    const float length = std::sqrt(a * a + b * b + c * c);
    if (length > 0.0f)
    {
        a /= length;
        b /= length;
        c /= length;
        d /= length;
    }
    return OcclusionQueryCamera::Plane4{a, b, c, d};
}

// Not entirely outside any plane: the box corner farthest along each normal is on its front side.
bool BoxPasses(const OcclusionQueryCamera& camera, const Vector3f& mn, const Vector3f& mx)
{
    for (int i = 0; i < camera.planeCount; ++i)
    {
        const OcclusionQueryCamera::Plane4& p = camera.planes[i];
        const float x = p.a >= 0.0f ? mx.x : mn.x;
        const float y = p.b >= 0.0f ? mx.y : mn.y;
        const float z = p.c >= 0.0f ? mx.z : mn.z;
        if (p.a * x + p.b * y + p.c * z + p.d < 0.0f)
            return false;
    }
    return true;
}

bool GateOpen(const OcclusionQuery* query, int gate)
{
    return gate < 0 || query->gateStates == nullptr || GetOcclusionGateState(query->gateStates, gate);
}

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...)
{
    if (!s_Recorder)
        return;
    char buffer[256];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    s_Recorder->log.push_back(buffer);
}
} // namespace OcclusionRuntimeDetail

void SetOcclusionRuntime(OcclusionRuntimeRecorder* recorder)
{
    s_Recorder = recorder;
}

void SetOcclusionQueryCamera(OcclusionQueryCamera& camera, const float m[16], const float* extra, int extraCount,
                             const Vector3f& position)
{
    // Row i of the column-major matrix is (m[i], m[4 + i], m[8 + i], m[12 + i]).
    int n = 0;
    for (int row = 0; row < 3; ++row)
        for (float sign : {1.0f, -1.0f})
            camera.planes[n++] = MakePlane(m[3] + sign * m[row], m[7] + sign * m[4 + row], m[11] + sign * m[8 + row],
                                           m[15] + sign * m[12 + row]);
    for (int i = 0; i < extraCount && n < OcclusionQueryCamera::kMaxPlanes; ++i)
        camera.planes[n++] = OcclusionQueryCamera::Plane4{extra[i * 4], extra[i * 4 + 1], extra[i * 4 + 2], extra[i * 4 + 3]};
    camera.planeCount = n;
    camera.position = position;
}

int OcclusionQueryVisibility(OcclusionQuery* query, const OcclusionQueryCamera& camera, int flags,
                             OcclusionVisibility& out)
{
    Log("QueryVisibility(planes %d, flags %d)", camera.planeCount, flags);
    query->lastCamera = camera;
    if (s_Recorder && s_Recorder->forcedVisibilityError != 0)
        return s_Recorder->forcedVisibilityError;
    const OcclusionTome* tome = query->tome;
    out.objectCount = 0;
    out.clusterCount = 0;
    for (size_t i = 0; i < tome->objects.size(); ++i)
    {
        const OcclusionObjectDesc& o = tome->objects[i];
        if (!GateOpen(query, o.gate) || !BoxPasses(camera, o.box.min, o.box.max))
            continue;
        if (out.objectCount >= out.objectCapacity)
            return kOcclusionErrorOutOfMemory;
        out.objects[out.objectCount++] = int(i);
    }
    for (size_t i = 0; i < tome->clusters.size(); ++i)
    {
        if (!BoxPasses(camera, tome->clusters[i].min, tome->clusters[i].max))
            continue;
        if (out.clusterCount >= out.clusterCapacity)
            return kOcclusionErrorOutOfMemory;
        out.clusters[out.clusterCount++] = int(i);
    }
    return 0;
}

bool OcclusionQueryTestBox(const OcclusionQuery* query, const Vector3f& min, const Vector3f& max)
{
    return BoxPasses(query->lastCamera, min, max);
}

int OcclusionQueryShadowCasters(OcclusionQuery* query, const OcclusionQueryCamera& camera, const Vector3f& lightDir,
                                const Vector3f* dynamicBoxes, int dynamicCount, void* work, size_t workSize,
                                int* outStatic, int staticCapacity, int& outStaticCount, int* outDynamic,
                                int& outDynamicCount)
{
    Log("QueryShadowCasters(planes %d, light %g %g %g, dynamic %d)", camera.planeCount, lightDir.x, lightDir.y,
        lightDir.z, dynamicCount);
    outStaticCount = 0;
    outDynamicCount = 0;
    if (s_Recorder && s_Recorder->forcedShadowError != 0)
        return s_Recorder->forcedShadowError;
    if (work == nullptr || workSize < kOcclusionShadowWorkSize)
        return kOcclusionErrorOutOfMemory;
    const OcclusionTome* tome = query->tome;
    for (size_t i = 0; i < tome->objects.size(); ++i)
    {
        const OcclusionObjectDesc& o = tome->objects[i];
        if (!GateOpen(query, o.gate) || !BoxPasses(camera, o.box.min, o.box.max))
            continue;
        if (outStaticCount >= staticCapacity)
            return kOcclusionErrorOutOfMemory;
        outStatic[outStaticCount++] = int(i);
    }
    for (int i = 0; i < dynamicCount; ++i)
        if (BoxPasses(camera, dynamicBoxes[i * 2], dynamicBoxes[i * 2 + 1]))
            outDynamic[outDynamicCount++] = i;
    return 0;
}
