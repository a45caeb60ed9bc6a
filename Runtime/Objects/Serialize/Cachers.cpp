#include "Runtime/Objects/Serialize/Cachers.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// FileCacherRead

FileCacherRead::FileCacherRead(const std::string& path, size_t blockSize, size_t blockCountLimit)
    : m_BlockSize(blockSize), m_BlockCountLimit(blockCountLimit), m_FileSize(0), m_UseCounter(0),
      m_Path(MakeAbsolutePath(path))
{
    m_FileSize = size_t(std::max<int64_t>(0, GetFileLength(m_Path)));
    if (!m_File.Open(m_Path, kFileModeRead, kFileOpenSilent))
    {
        VOREL_ERROR_FORMAT("Could not open file %s for read", m_Path.c_str());
        m_FileSize = 0;
    }
}

FileCacherRead::~FileCacherRead()
{
    for (auto& entry : m_Blocks)
        VOREL_FREE(kMemFile, entry.second.data);
    m_File.Close();
}

size_t FileCacherRead::ValidBytes(size_t blockIndex) const
{
    const size_t start = blockIndex * m_BlockSize;
    return start < m_FileSize ? std::min(m_BlockSize, m_FileSize - start) : 0;
}

uint8_t* FileCacherRead::EvictOneBlock(bool keepMemory)
{
    auto victim = m_Blocks.end();
    for (auto it = m_Blocks.begin(); it != m_Blocks.end(); ++it)
        if (it->second.lockCount == 0 && (victim == m_Blocks.end() || it->second.stamp < victim->second.stamp))
            victim = it;
    if (victim == m_Blocks.end())
        return nullptr; // every block is lent: the cache grows past its limit until one is released
    uint8_t* data = victim->second.data;
    m_Blocks.erase(victim);
    if (keepMemory)
        return data;
    VOREL_FREE(kMemFile, data);
    return nullptr;
}

void FileCacherRead::AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end)
{
    auto found = m_Blocks.find(blockIndex);
    if (found == m_Blocks.end())
    {
        // A full cache hands the evicted block's memory to the new block.
        uint8_t* data = m_Blocks.size() >= m_BlockCountLimit ? EvictOneBlock(true) : nullptr;
        if (!data)
            data = static_cast<uint8_t*>(VOREL_MALLOC_NULL(kMemFile, m_BlockSize));
        if (!data)
        {
            // Without memory the block lends nothing: its bytes read as past the end (zeros).
            VOREL_ERROR(FormatString("A block of %zu bytes of '%s' couldn't be loaded: out of memory", m_BlockSize,
                                     PathText()));
            *begin = *end = nullptr;
            return;
        }
        CacheBlock block = {data, 0, 0};
        const size_t valid = ValidBytes(blockIndex);
        if (valid && m_File.ReadAt(int64_t(blockIndex * m_BlockSize), block.data, valid) != valid)
            std::memset(block.data, 0, valid);
        found = m_Blocks.emplace(blockIndex, block).first;
    }
    found->second.stamp = ++m_UseCounter;
    ++found->second.lockCount;
    *begin = found->second.data;
    *end = found->second.data + ValidBytes(blockIndex);
}

void FileCacherRead::ReleaseBlock(size_t blockIndex)
{
    auto found = m_Blocks.find(blockIndex);
    if (found == m_Blocks.end())
        return;
    if (--found->second.lockCount == 0 && m_Blocks.size() > m_BlockCountLimit)
        EvictOneBlock(false);
}

void FileCacherRead::ReadRange(void* destination, size_t position, size_t size)
{
    if (position > m_FileSize || m_FileSize - position < size)
        VOREL_ERROR("m_FileSize - position < size");
    const size_t read = m_File.ReadAt(int64_t(position), destination, size);
    if (read < size)
        std::memset(static_cast<uint8_t*>(destination) + read, 0, size - read);
}

// ---------------------------------------------------------------------------------------------
// MemoryCacherReadBlocks

MemoryCacherReadBlocks::MemoryCacherReadBlocks(uint8_t* const* blocks, size_t totalLength, size_t blockSize)
    : m_Blocks(blocks), m_BlockCount((totalLength + blockSize - 1) / blockSize), m_TotalLength(totalLength),
      m_BlockSize(blockSize)
{
}

void MemoryCacherReadBlocks::AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end)
{
    if (blockIndex >= m_BlockCount)
    {
        // Past the stream: an empty block at the end of the last one.
        uint8_t* last = nullptr;
        if (m_BlockCount)
            last = m_Blocks[m_BlockCount - 1] + (m_TotalLength - (m_BlockCount - 1) * m_BlockSize);
        *begin = *end = last;
        return;
    }
    *begin = m_Blocks[blockIndex];
    *end = *begin + std::min(m_BlockSize, m_TotalLength - blockIndex * m_BlockSize);
}

void MemoryCacherReadBlocks::ReadRange(void* destination, size_t position, size_t size)
{
    ReadThroughBlocks(*this, destination, position, size);
}

// ---------------------------------------------------------------------------------------------
// MemoryCacheReader and MemoryCacheWriter

void MemoryCacheReader::AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    uint8_t* data = const_cast<uint8_t*>(m_Data);
    const size_t start = blockIndex * kBlockSize;
    if (start >= m_Size)
    {
        *begin = *end = data ? data + m_Size : nullptr;
        return;
    }
    *begin = data + start;
    *end = *begin + std::min<size_t>(m_Size - start, kBlockSize);
}

void MemoryCacheReader::ReadRange(void* destination, size_t position, size_t size)
{
    if (position > m_Size || m_Size - position < size)
    {
        std::memset(destination, 0, size);
        return;
    }
    if (size)
        std::memcpy(destination, m_Data + position, size);
}

void MemoryCacheWriter::AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end)
{
    ++m_LockCount;
    const size_t needed = blockIndex * kBlockSize + kBlockSize;
    if (m_Bytes.size() < needed)
    {
        if (m_Bytes.capacity() < needed)
            m_Bytes.reserve(std::max(needed, m_Bytes.capacity() * 2));
        m_Bytes.resize(needed);
    }
    *begin = m_Bytes.data() + blockIndex * kBlockSize;
    *end = *begin + kBlockSize;
}

bool MemoryCacheWriter::FinishWriting(size_t totalSize)
{
    m_Bytes.resize(totalSize);
    m_Bytes.shrink_to_fit();
    return true;
}
