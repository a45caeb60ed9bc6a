#pragma once
// The procedural-texture kit: a context with the host's callbacks, a linker that turns packages
// into a linked binary with the wanted outputs, and a handle that computes that binary's outputs
// synchronously on the caller's thread. Every call answers 0 on success.
#include <cstddef>
#include <cstdint>

struct ProcKitContext;
struct ProcKitHandle;
struct ProcKitLinkerContext;
struct ProcKitLinkerHandle;

// Callback kinds of the context, and the linker's identifier-collision kind.
enum ProcKitCallbackKind : uint32_t
{
    kProcKitCallbackOutputCompleted = 2,
    kProcKitCallbackBudgetExceeded = 3,
    kProcKitCallbackLinkerCollision = 4,
    kProcKitCallbackMalloc = 5,
    kProcKitCallbackFree = 6,
    kProcKitCallbackInputImage = 9,
    kProcKitCallbackComputationDone = 10,
};

// Output pixel format codes.
enum ProcKitPixelFormat : uint8_t
{
    kProcKitRGBA8 = 0,
    kProcKitDXT1 = 1,
    kProcKitPVRTC4 = 7,
    kProcKitETC1 = 11,
    kProcKitDXT5 = 17,
};

// One image: pixel data (every mip level, level 0 first), size of level 0, format, channel order,
// mip count (0: the full chain down to 1 x 1). Held with native pointers, never as a 32-bit layout.
struct ProcKitImage
{
    void* data;
    uint16_t width;
    uint16_t height;
    uint8_t format;
    uint8_t channelOrder;
    uint8_t mipCount;
    uint8_t reserved;
};

// What the kit asks of the host for an image input; the host fills image.
struct ProcKitImageRequest
{
    ProcKitImage image;
    uint32_t requestedWidth;
    uint32_t requestedHeight;
    uint8_t requestedFormat;
    uint8_t requestedMipCount;
    uint8_t passThrough[2];
};

// The 88-byte hard-resources record: a use byte per processor (9 use, 1 do not) and the memory
// budget in bytes (0: no limit).
struct ProcKitHardResources
{
    uint32_t reserved0;
    uint8_t processors[32];
    uint8_t reserved1[32];
    uint32_t memoryBudget;
    uint8_t reserved2[16];
};
static_assert(sizeof(ProcKitHardResources) == 88, "the hard-resources record is 88 bytes");

struct ProcKitInputDesc
{
    uint32_t identifier;
    uint32_t type;
    float defaultValue[4];
    float minimum;
    float maximum;
    const char* name; // owned by the handle
};

struct ProcKitOutputDesc
{
    uint32_t uid; // the link identifier
    uint32_t format;
    uint32_t mipCount;
    uint32_t width;
    uint32_t height;
};

// One entry of the shuffle's channel descriptor block: the source output, its channel (0-3 RGBA)
// and, when the block's flag is 1, value = source x scale + bias (bias in 0..1).
struct ProcKitChannelSource
{
    uint32_t uid;
    uint32_t channel;
    float scale;
    float bias;
};

struct ProcKitChannelBlock
{
    ProcKitChannelSource channels[4]; // R, G, B, A
    uint32_t useScaleBias;
};
static_assert(sizeof(ProcKitChannelBlock) == 68, "four 16-byte entries and a flag");

typedef void (*ProcKitCallback)();
typedef void (*ProcKitOutputCompletedFn)(ProcKitHandle* handle, uint32_t outputIndex, void* userData);
typedef void (*ProcKitBudgetExceededFn)(ProcKitHandle* handle, void* userData);
typedef void* (*ProcKitMallocFn)(size_t bytes, size_t alignment);
typedef void (*ProcKitFreeFn)(void* memory);
typedef void (*ProcKitInputImageFn)(ProcKitHandle* handle, void* userData, uint32_t inputIndex, uint32_t reserved, ProcKitImageRequest* request);
typedef void (*ProcKitComputationDoneFn)(ProcKitHandle* handle, void* userData);
typedef void (*ProcKitLinkerCollisionFn)(ProcKitLinkerHandle* handle, uint32_t collisionKind, uint32_t oldIdentifier, uint32_t newIdentifier);

enum { kProcKitContextVersion = 65539, kProcKitLinkerVersion = 0x10001, kProcKitLinkerPlatform = 19 };

// Flags of input push and output selection.
enum : uint32_t { kProcKitPushValue = 0, kProcKitHint = 2048, kProcKitSelectCompute = 2 };

// Collision kinds passed to the linker's callback.
enum : uint32_t { kProcKitCollisionOutput = 0, kProcKitCollisionInput = 1 };

int ProcKitContextInit(ProcKitContext** out, void* userData, uint32_t version, uint32_t flags);
int ProcKitContextSetCallback(ProcKitContext* context, uint32_t kind, ProcKitCallback callback);
int ProcKitContextRelease(ProcKitContext* context);

int ProcKitLinkerContextInit(ProcKitLinkerContext** out, uint32_t version, uint32_t platform);
int ProcKitLinkerContextSetCallback(ProcKitLinkerContext* context, uint32_t kind, ProcKitCallback callback);
int ProcKitLinkerContextRelease(ProcKitLinkerContext* context);
int ProcKitLinkerHandleInit(ProcKitLinkerHandle** out, ProcKitLinkerContext* context);
int ProcKitLinkerPushPackage(ProcKitLinkerHandle* handle, const void* bytes, size_t size);
int ProcKitLinkerShuffleOutput(ProcKitLinkerHandle* handle, uint32_t* outUid, uint32_t format, uint32_t mipCount, uint32_t blockVersion, const ProcKitChannelBlock* block);
int ProcKitLinkerSetConstantInput(ProcKitLinkerHandle* handle, uint32_t identifier, const int32_t values[4]);
// mode 2 with uid 0 resets the selection; mode 1 adds uid.
int ProcKitLinkerSelectOutputs(ProcKitLinkerHandle* handle, uint32_t mode, uint32_t uid);
int ProcKitLinkerLink(ProcKitLinkerHandle* handle, const void** outBytes, size_t* outSize);
int ProcKitLinkerHandleRelease(ProcKitLinkerHandle* handle);

int ProcKitHandleInit(ProcKitHandle** out, ProcKitContext* context, const void* bytes, size_t size, uint32_t flags);
int ProcKitHandleGetInputDesc(ProcKitHandle* handle, uint32_t index, ProcKitInputDesc* out);
int ProcKitHandlePushInput(ProcKitHandle* handle, uint32_t flags, uint32_t index, uint32_t type, const void* value, const void* reserved);
int ProcKitHandleSelectOutputs(ProcKitHandle* handle, uint32_t flags, const uint32_t* uids, uint32_t count, uint32_t reserved);
int ProcKitHandleStart(ProcKitHandle* handle, uint32_t flags);
int ProcKitHandleFinish(ProcKitHandle* handle);
int ProcKitHandleGetOutputDesc(ProcKitHandle* handle, uint32_t index, ProcKitOutputDesc* out);
// Hands the computed image of uid over to the caller, who frees its data through the free callback.
int ProcKitHandleGetOutput(ProcKitHandle* handle, uint32_t mode, uint32_t uid, uint32_t count, ProcKitImage* out);
int ProcKitHandleSetHardResources(ProcKitHandle* handle, const ProcKitHardResources* resources, uint32_t flags);
int ProcKitHandleRelease(ProcKitHandle* handle);
