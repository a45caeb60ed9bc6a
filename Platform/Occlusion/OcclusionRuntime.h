#pragma once

// The occlusion runtime: baked occlusion data (a "tome") and the query object that tests boxes
// against a camera and the open or closed state of the data's portal gates.
//
// Tome bytes, little-endian: "VOCC", version (int32, 2; 1 is the older format), object, gate and
// cluster counts (int32 each); per object its user index, box min and max (six floats), cluster and
// gate (int32, -1 = none); per gate its user index and box; per cluster its box. The loader copies
// what it needs, checks every count against the bytes that remain, every index against its table
// and every box for finite, ordered values, and answers null for anything else. Main thread only.

#include "Runtime/Core/Math/Vector3.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct OcclusionTome;
struct OcclusionQuery;

struct OcclusionBox
{
    Vector3f min, max;
};

struct OcclusionObjectDesc
{
    int userIndex;
    OcclusionBox box;
    int cluster; // -1 = none
    int gate;    // -1 = none
};

struct OcclusionGateDesc
{
    int userIndex;
    OcclusionBox box;
};

enum
{
    kOcclusionTomeVersion = 2,
    kOcclusionTomeDeprecatedVersion = 1,
    kOcclusionQueryBlockSize = 102400,
    kOcclusionShadowWorkSize = 40975,
    kOcclusionErrorOutOfMemory = 5
};

enum OcclusionLoadStatus
{
    kOcclusionLoadOK = 0,
    kOcclusionLoadDeprecated = 1,
    kOcclusionLoadCorrupt = 2
};

// Tome bytes for tests and test content.
std::vector<uint8_t> BuildOcclusionTome(const std::vector<OcclusionObjectDesc>& objects,
                                        const std::vector<OcclusionGateDesc>& gates,
                                        const std::vector<OcclusionBox>& clusters,
                                        int version = kOcclusionTomeVersion);

// A tome over a copy of the bytes, or null with status kOcclusionLoadCorrupt. A version-1 tome
// loads with status kOcclusionLoadDeprecated.
OcclusionTome* LoadOcclusionTome(const uint8_t* bytes, size_t size, OcclusionLoadStatus* outStatus);
void FreeOcclusionTome(OcclusionTome* tome);
// Tomes loaded and not yet freed (for tests of their owners).
int GetLiveOcclusionTomeCount();
// The stored bytes: a written tome is byte-identical to the one read.
size_t GetOcclusionTomeSize(const OcclusionTome* tome);
const uint8_t* GetOcclusionTomeBytes(const OcclusionTome* tome);
int GetOcclusionTomeVersion(const OcclusionTome* tome);

int GetOcclusionObjectCount(const OcclusionTome* tome);
int GetOcclusionObjectUserIndex(const OcclusionTome* tome, int object);
const OcclusionObjectDesc& GetOcclusionObject(const OcclusionTome* tome, int object);
int GetOcclusionGateCount(const OcclusionTome* tome);
int GetOcclusionGateUserIndex(const OcclusionTome* tome, int gate);
int GetOcclusionClusterCount(const OcclusionTome* tome);
// ((gate count + 31) >> 5) * 4 bytes.
size_t GetOcclusionGateStateSize(const OcclusionTome* tome);

// Gate-state vector over the caller's bit buffer (1 = open).
void SetOcclusionGateState(uint32_t* gateStates, int gate, bool open);
bool GetOcclusionGateState(const uint32_t* gateStates, int gate);

// A query object living in the caller's block; null when the block is smaller than the object.
OcclusionQuery* CreateOcclusionQuery(void* block, size_t blockSize, const OcclusionTome* tome);
// Ends the object's life; the caller frees the block.
void DestroyOcclusionQuery(OcclusionQuery* query);
// The query tests gates against these bits (null: every gate open).
void AttachOcclusionGateStates(OcclusionQuery* query, const uint32_t* gateStates);
const OcclusionTome* GetOcclusionQueryTome(const OcclusionQuery* query);
const uint32_t* GetOcclusionQueryGateStates(const OcclusionQuery* query);

// ---- queries ----

// Who looks: the six planes of the world-to-clip matrix plus up to ten extra planes.
struct OcclusionQueryCamera
{
    enum { kMaxPlanes = 16 };
    struct Plane4
    {
        float a, b, c, d;
    } planes[kMaxPlanes];
    int planeCount = 0;
    Vector3f position = Vector3f(0, 0, 0);
};

// The camera's six planes from the column-major world-to-clip matrix, then the extra planes
// (a, b, c, d each), and its position.
void SetOcclusionQueryCamera(OcclusionQueryCamera& camera, const float worldToClip[16], const float* extraPlanes,
                             int extraPlaneCount, const Vector3f& position);

// Caller-owned output lists of a visibility query.
struct OcclusionVisibility
{
    int* objects = nullptr;
    int objectCapacity = 0;
    int objectCount = 0;
    int* clusters = nullptr;
    int clusterCapacity = 0;
    int clusterCount = 0;
};

// Objects whose box passes the camera's planes and whose gate is none or open; the clusters that
// pass the planes. kOcclusionErrorOutOfMemory (5) when a list lacks capacity, else 0. The query
// remembers the planes for OcclusionQueryTestBox.
int OcclusionQueryVisibility(OcclusionQuery* query, const OcclusionQueryCamera& camera, int flags,
                             OcclusionVisibility& out);
// A box passes when it lies within the last visibility query's planes (not entirely outside one).
bool OcclusionQueryTestBox(const OcclusionQuery* query, const Vector3f& min, const Vector3f& max);
// The static objects (through open gates only) and the given dynamic boxes (min, max pairs) that
// pass the camera's planes, written as indices; in the caller's work area of at least
// kOcclusionShadowWorkSize bytes. kOcclusionErrorOutOfMemory for a smaller area or short lists.
int OcclusionQueryShadowCasters(OcclusionQuery* query, const OcclusionQueryCamera& camera, const Vector3f& lightDir,
                                const Vector3f* dynamicBoxes, int dynamicCount, void* work, size_t workSize,
                                int* outStatic, int staticCapacity, int& outStaticCount, int* outDynamic,
                                int& outDynamicCount);

// Tests select a recording variant: every query call is logged with its arguments and answers
// forced from the table (a forced error replaces the real answer when not 0).
struct OcclusionRuntimeRecorder
{
    std::vector<std::string> log;
    int forcedVisibilityError = 0;
    int forcedShadowError = 0;
};
// Null returns to the plain runtime.
void SetOcclusionRuntime(OcclusionRuntimeRecorder* recorder);
