// The audio kit's memory routing, result strings, debug log and system registry.

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace
{
struct MemoryRoute
{
    MEMORY_ALLOCCALLBACK allocate = nullptr;
    MEMORY_REALLOCCALLBACK reallocate = nullptr;
    MEMORY_FREECALLBACK release = nullptr;
    MEMORY_TYPE mask = MEMORY_ALL;
};
// Written only while no system exists, so the mixer threads read it without a lock.
MemoryRoute g_Route;
std::atomic<int> g_SystemCount{0};
std::atomic<int> g_DebugLevel{0};
std::atomic<DEBUG_CALLBACK> g_DebugCallback{nullptr};
std::atomic<kit::SystemImpl*> g_Systems[kit::kMaxSystems];

const char* const kResultStrings[RESULT_COUNT] = {
#define VOREL_AUDIO_KIT_RESULT_STRING(name, number, text) text,
    VOREL_AUDIO_KIT_RESULTS(VOREL_AUDIO_KIT_RESULT_STRING)
#undef VOREL_AUDIO_KIT_RESULT_STRING
};

bool Routed(MEMORY_TYPE type) { return g_Route.allocate && (g_Route.mask & type) != 0; }
} // namespace

const char* ErrorString(RESULT result)
{
    return result >= 0 && result < RESULT_COUNT ? kResultStrings[result] : "Unknown error.";
}

RESULT Memory_Initialize(void* pool, int poolLength, MEMORY_ALLOCCALLBACK allocate,
                         MEMORY_REALLOCCALLBACK reallocate, MEMORY_FREECALLBACK release, MEMORY_TYPE typeMask)
{
    if (g_SystemCount.load() > 0)
        return ERR_INITIALIZED;
    // The kit takes no fixed pool: the engine routes into its own allocator instead.
    if (pool || poolLength != 0)
        return ERR_INVALID_PARAM;
    bool any = allocate || reallocate || release;
    if (any && !(allocate && reallocate && release))
        return ERR_INVALID_PARAM;
    g_Route.allocate = allocate;
    g_Route.reallocate = reallocate;
    g_Route.release = release;
    g_Route.mask = typeMask;
    return OK;
}

RESULT Debug_SetLevel(int level)
{
    g_DebugLevel.store(level);
    return OK;
}

RESULT Debug_GetLevel(int* level)
{
    if (!level)
        return ERR_INVALID_PARAM;
    *level = g_DebugLevel.load();
    return OK;
}

RESULT Debug_SetCallback(DEBUG_CALLBACK callback)
{
    g_DebugCallback.store(callback);
    return OK;
}

namespace kit
{
void* Allocate(size_t size, MEMORY_TYPE type, const char* source)
{
    if (size == 0)
        size = 1;
    if (size > 0xFFFFFFFFu)
        return nullptr;
    if (Routed(type))
        return g_Route.allocate(static_cast<unsigned int>(size), type, source);
    return std::malloc(size);
}

void* Reallocate(void* block, size_t size, MEMORY_TYPE type, const char* source)
{
    if (!block)
        return Allocate(size, type, source);
    if (size > 0xFFFFFFFFu)
        return nullptr;
    if (Routed(type))
        return g_Route.reallocate(block, static_cast<unsigned int>(size ? size : 1), type, source);
    return std::realloc(block, size ? size : 1);
}

void Free(void* block, MEMORY_TYPE type, const char* source)
{
    if (!block)
        return;
    if (Routed(type))
        g_Route.release(block, type, source);
    else
        std::free(block);
}

void Log(const char* format, ...)
{
    if (g_DebugLevel.load() <= 0)
        return;
    DEBUG_CALLBACK callback = g_DebugCallback.load();
    if (!callback)
        return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    callback(g_DebugLevel.load(), text);
}

void RegisterSystemCount(int delta) { g_SystemCount.fetch_add(delta); }

SystemImpl* SystemAt(int index)
{
    return index >= 0 && index < kMaxSystems ? g_Systems[index].load(std::memory_order_acquire) : nullptr;
}

void ConvertToFloat(const uint8_t* in, SOUND_FORMAT format, size_t count, float* out)
{
    switch (format)
    {
        case SOUND_FORMAT_PCM8:
            for (size_t i = 0; i < count; ++i)
                out[i] = static_cast<int8_t>(in[i]) * (1.0f / 128.0f);
            break;
        case SOUND_FORMAT_PCM16:
            for (size_t i = 0; i < count; ++i)
                out[i] = static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8)) * (1.0f / 32768.0f);
            break;
        case SOUND_FORMAT_PCM24:
            for (size_t i = 0; i < count; ++i)
            {
                const uint8_t* p = in + 3 * i;
                int32_t v = static_cast<int32_t>((uint32_t(p[0]) << 8) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 24)) >> 8;
                out[i] = v * (1.0f / 8388608.0f);
            }
            break;
        case SOUND_FORMAT_PCM32:
            for (size_t i = 0; i < count; ++i)
            {
                const uint8_t* p = in + 4 * i;
                int32_t v = static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
                out[i] = static_cast<float>(v * (1.0 / 2147483648.0));
            }
            break;
        case SOUND_FORMAT_PCMFLOAT:
            for (size_t i = 0; i < count; ++i)
            {
                uint32_t bits = uint32_t(in[4 * i]) | (uint32_t(in[4 * i + 1]) << 8) | (uint32_t(in[4 * i + 2]) << 16) | (uint32_t(in[4 * i + 3]) << 24);
                float v;
                __builtin_memcpy(&v, &bits, 4);
                out[i] = Finite(v) ? v : 0.0f;
            }
            break;
        default:
            for (size_t i = 0; i < count; ++i)
                out[i] = 0;
            break;
    }
}
} // namespace kit

RESULT System_Create(System** system)
{
    if (!system)
        return ERR_INVALID_PARAM;
    *system = nullptr;
    int index = -1;
    kit::SystemImpl* created = kit::New<kit::SystemImpl>(MEMORY_NORMAL);
    if (!created)
        return ERR_MEMORY;
    for (int i = 0; i < kit::kMaxSystems; ++i)
    {
        kit::SystemImpl* expected = nullptr;
        if (g_Systems[i].compare_exchange_strong(expected, created))
        {
            index = i;
            break;
        }
    }
    if (index < 0)
    {
        kit::Delete(created, MEMORY_NORMAL);
        return ERR_MEMORY;
    }
    created->index = index;
    kit::RegisterSystemCount(1);
    kit::Log("system %d created", index);
    *system = created;
    return OK;
}

namespace kit
{
void UnregisterSystem(SystemImpl* system)
{
    if (system->index >= 0)
        g_Systems[system->index].store(nullptr, std::memory_order_release);
    RegisterSystemCount(-1);
}
} // namespace kit
} // namespace FMOD
