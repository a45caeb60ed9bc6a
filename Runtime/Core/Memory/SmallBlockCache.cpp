#include "Runtime/Core/Memory/SmallBlockCache.h"

#include <atomic>
#include <cstring>
#include <pthread.h>
#include <sys/auxv.h>

namespace
{
std::atomic<SmallBlockCache*> g_SmallBlockCaches[SmallBlockCache::kMaxCaches];
std::atomic<uint64_t> g_NextSmallBlockCacheTag{1};
pthread_key_t g_SmallBlockCacheExitKey;
// Set once the thread's exit flush ran: later releases go straight back to their owners.
thread_local bool t_SmallBlockCacheExiting __attribute__((tls_model("initial-exec"))) = false;
thread_local bool t_SmallBlockCacheExitKeySet __attribute__((tls_model("initial-exec"))) = false;
}

uintptr_t SmallBlockCache::s_KeySecret = 0;

thread_local SmallBlockCache::ThreadLists SmallBlockCache::t_Lists[SmallBlockCache::kMaxCaches + 1]
    __attribute__((tls_model("initial-exec")));

SmallBlockCache::SmallBlockCache(void* owner, ReleaseFunction release)
    : m_Owner(owner)
    , m_Release(release)
    , m_Slot(kMaxCaches)
    , m_Tag(g_NextSmallBlockCacheTag.fetch_add(1, std::memory_order_relaxed))
{
#if !defined(VOREL_SANITIZER_BUILD)
    if (owner == nullptr)
        return;
    if (s_KeySecret == 0)
    {
        // The kernel's random bytes for this process; the fixed value only when there are none.
        uintptr_t secret = 0x9e3779b97f4a7c15u;
        if (const void* random = reinterpret_cast<const void*>(getauxval(AT_RANDOM)))
            std::memcpy(&secret, random, sizeof(secret));
        s_KeySecret = secret | 1;
    }
    for (unsigned slot = 0; slot < kMaxCaches; ++slot)
    {
        SmallBlockCache* expected = nullptr;
        if (g_SmallBlockCaches[slot].compare_exchange_strong(expected, this, std::memory_order_acq_rel))
        {
            m_Slot = slot;
            break;
        }
    }
#endif
}

SmallBlockCache::~SmallBlockCache()
{
    if (!Enabled())
        return;
    // Other threads have ended their memory by now (the shut-down order): only the calling
    // thread can still hold blocks.
    FlushCallingThread();
    g_SmallBlockCaches[m_Slot].store(nullptr, std::memory_order_release);
}

bool SmallBlockCache::Adopt(ThreadLists& lists)
{
    if (!Enabled() || t_SmallBlockCacheExiting)
        return false;
    static const bool haveExitKey = pthread_key_create(&g_SmallBlockCacheExitKey, &FlushExitingThread) == 0;
    if (!haveExitKey)
        return false;
    if (!t_SmallBlockCacheExitKeySet)
    {
        if (pthread_setspecific(g_SmallBlockCacheExitKey, reinterpret_cast<void*>(1)) != 0)
            return false;
        t_SmallBlockCacheExitKeySet = true;
    }
    // Lists of an earlier owner of the slot went with it; whatever they held is not touched.
    lists.tag = m_Tag;
    for (unsigned sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        lists.heads[sizeClass] = nullptr;
        lists.counts[sizeClass] = 0;
    }
    return true;
}

void SmallBlockCache::ReleaseLists(ThreadLists& lists, void* owner, ReleaseFunction release)
{
    for (unsigned sizeClass = 0; sizeClass < kClassCount; ++sizeClass)
    {
        CachedBlock* block = lists.heads[sizeClass];
        lists.heads[sizeClass] = nullptr;
        lists.counts[sizeClass] = 0;
        while (block != nullptr)
        {
            CachedBlock* next = block->next;
            release(owner, block);
            block = next;
        }
    }
}

void SmallBlockCache::FlushCallingThread()
{
    if (!Enabled())
        return;
    ThreadLists& lists = t_Lists[m_Slot];
    if (lists.tag == m_Tag)
        ReleaseLists(lists, m_Owner, m_Release);
}

void SmallBlockCache::FlushExitingThread(void*)
{
    t_SmallBlockCacheExiting = true;
    for (unsigned slot = 0; slot < kMaxCaches; ++slot)
    {
        ThreadLists& lists = t_Lists[slot];
        SmallBlockCache* cache = g_SmallBlockCaches[slot].load(std::memory_order_acquire);
        if (lists.tag != 0 && cache != nullptr && cache->m_Tag == lists.tag)
            ReleaseLists(lists, cache->m_Owner, cache->m_Release);
        lists.tag = 0;
    }
}
