#pragma once

// The audio kit's memory types mapped to the engine's labels, as the audio module routes them:
// stream file and decode buffers "FMODStream", sample data "FMODSample", DSP buffers
// "FMODExtraDSP", everything else "FMOD". Shared by the memory tests and the benchmarks.

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Memory/MemoryManager.h"

namespace kittest
{
inline MemoryLabel LabelOfKitMemory(FMOD::MEMORY_TYPE type)
{
    switch (type & 0xFFFF)
    {
        case FMOD::MEMORY_STREAM_FILE: case FMOD::MEMORY_STREAM_DECODE: return kMemFMODStream;
        case FMOD::MEMORY_SAMPLEDATA: return kMemFMODSample;
        case FMOD::MEMORY_DSP_BUFFER: return kMemFMODExtraDSP;
        default: return kMemFMOD;
    }
}
} // namespace kittest
