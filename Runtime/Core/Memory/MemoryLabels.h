#pragma once

// Memory labels: the small integer every engine allocation carries to name its owning subsystem.
// The memory manager maps each label to one allocator; the names appear only in memory reports.
// Labels are compile-time constants, so a static initialiser may use them before anything runs.

typedef int MemoryLabel;

// X(identifier, number): every label, by number. Labels that once carried other products' names
// are kept as "Reserved<n>": only their numbers matter.
#define VOREL_MEMORY_LABELS(X) \
    X(Default, 0) X(Permanent, 1) X(NewDelete, 2) X(MallocFree, 3) X(Thread, 4) X(PVS, 5) \
    X(Manager, 6) X(DynamicGeometry, 7) X(VertexData, 8) X(ImmediateGeometry, 9) X(Geometry, 10) \
    X(BatchedGeometry, 11) X(Particles, 12) X(Texture, 13) X(Shader, 14) X(TextureCache, 15) \
    X(GfxDevice, 16) X(GfxThread, 17) X(Animation, 18) X(Audio, 19) X(AudioData, 20) \
    X(AudioProcessing, 21) X(FMOD, 22) X(FMODStream, 23) X(FMODSample, 24) X(FMODExtraDSP, 25) \
    X(Font, 26) X(Physics, 27) X(Serialization, 28) X(Input, 29) X(IO, 30) X(IO2, 31) \
    X(ThreadStack, 32) X(TextAsset, 33) X(GarbageCollector, 34) X(Reserved35, 35) \
    X(Reserved36, 36) X(Mono, 37) X(MonoCode, 38) X(BaseObject, 39) X(Resource, 40) \
    X(Renderer, 41) X(Transform, 42) X(File, 43) X(TempOverflow, 44) X(Network, 45) \
    X(WebCam, 46) X(Profiler, 47) X(MemoryProfiler, 48) X(MemoryProfilerString, 49) \
    X(Culling, 50) X(Skinning, 51) X(Terrain, 52) X(Shadow, 53) X(STL, 54) X(String, 55) \
    X(StaticString, 56) X(DynamicArray, 57) X(UTF16String, 58) X(Utility, 59) X(Curl, 60) \
    X(PoolAlloc, 61) X(Navigation, 62) X(Reserved63, 63) X(TypeTree, 64) X(ScriptManager, 65) \
    X(Substance, 66) X(Sprites, 67) X(ClusterRenderer, 68) X(Reserved69, 69) X(Reserved70, 70) \
    X(Reserved71, 71) X(Reserved72, 72) X(Reserved73, 73) X(Reserved74, 74) X(Reserved75, 75) \
    X(Reserved76, 76) X(Reserved77, 77) X(TempAlloc, 78) X(Reserved79, 79) X(Reserved80, 80) \
    X(Reserved81, 81) X(Reserved82, 82) X(Reserved83, 83) X(Reserved84, 84) X(Reserved85, 85)

enum MemoryLabelIdentifier : MemoryLabel
{
#define VOREL_MEMORY_LABEL_CONSTANT(name, number) kMem##name = number,
    VOREL_MEMORY_LABELS(VOREL_MEMORY_LABEL_CONSTANT)
#undef VOREL_MEMORY_LABEL_CONSTANT
    // The number of labels; names no allocator. Labels above it are custom labels.
    kMemLabelCount = 86
};

// "Default" ... for labels 0..85, "Custom" for any other number.
const char* GetMemoryLabelName(MemoryLabel label);
