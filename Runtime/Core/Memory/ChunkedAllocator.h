#pragma once

// A bump allocator over a list of fixed-size chunks: Allocate takes the next aligned bytes of the
// last chunk and opens a new chunk when a request does not fit there (a request larger than a
// chunk gets a chunk of its own size). Nothing is freed singly: FreeChunks releases every chunk, or
// every chunk but the first, which is emptied for reuse. The chunks carry the allocator's memory
// label. Not thread-safe.

#include "Runtime/Core/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ChunkedAllocator
{
public:
    ChunkedAllocator(size_t chunkSize, MemoryLabel label) : m_ChunkSize(chunkSize ? chunkSize : 1), m_Label(label) {}
    ~ChunkedAllocator() { FreeChunks(true); }
    ChunkedAllocator(const ChunkedAllocator&) = delete;
    ChunkedAllocator& operator=(const ChunkedAllocator&) = delete;

    // size bytes aligned to alignment (a power of two; 0 counts as 1). A size of 0 still answers a
    // distinct aligned address inside a chunk.
    void* Allocate(size_t size, size_t alignment)
    {
        if (alignment == 0)
            alignment = 1;
        if (!m_Chunks.empty())
        {
            Chunk& last = m_Chunks.back();
            const uintptr_t base = reinterpret_cast<uintptr_t>(last.memory);
            const uintptr_t aligned = (base + last.used + alignment - 1) & ~(uintptr_t(alignment) - 1);
            if (aligned - base + size <= last.size)
            {
                last.used = aligned - base + size;
                return reinterpret_cast<void*>(aligned);
            }
        }
        // A fresh chunk: its memory is aligned to at least the request's alignment.
        const size_t chunkAlignment = alignment > kDefaultMemoryAlignment ? alignment : size_t(kDefaultMemoryAlignment);
        const size_t chunkSize = size > m_ChunkSize ? size : m_ChunkSize;
        Chunk chunk;
        chunk.memory = VOREL_MALLOC_ALIGNED(m_Label, chunkSize, chunkAlignment);
        chunk.size = chunkSize;
        chunk.used = size;
        m_Chunks.push_back(chunk);
        return chunk.memory;
    }

    // freeAll: every chunk is released. Otherwise every chunk but the first is released and the
    // first starts empty again.
    void FreeChunks(bool freeAll)
    {
        const size_t keep = (freeAll || m_Chunks.empty()) ? 0 : 1;
        for (size_t i = keep; i < m_Chunks.size(); ++i)
            VOREL_FREE(m_Label, m_Chunks[i].memory);
        m_Chunks.resize(keep);
        if (keep)
            m_Chunks[0].used = 0;
    }

    size_t GetChunkCount() const { return m_Chunks.size(); }
    size_t GetChunkSize() const { return m_ChunkSize; }
    MemoryLabel GetLabel() const { return m_Label; }
    // Bytes used in the last chunk (0 without chunks).
    size_t GetLastChunkUsed() const { return m_Chunks.empty() ? 0 : m_Chunks.back().used; }

private:
    struct Chunk
    {
        void* memory = nullptr;
        size_t size = 0;
        size_t used = 0;
    };
    std::vector<Chunk> m_Chunks;
    size_t m_ChunkSize;
    MemoryLabel m_Label;
};
