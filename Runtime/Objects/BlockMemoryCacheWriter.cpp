#include "Runtime/Objects/BlockMemoryCacheWriter.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

BlockMemoryCacheWriter::BlockMemoryCacheWriter(MemoryLabel label) : m_Label(label), m_Size(0), m_LockCount(0)
{
    m_Blocks.reserve(256);
}

BlockMemoryCacheWriter::~BlockMemoryCacheWriter() { ResizeBlocks(0); }

void BlockMemoryCacheWriter::ResizeBlocks(size_t count)
{
    while (m_Blocks.size() > count)
    {
        VOREL_FREE(m_Label, m_Blocks.back());
        m_Blocks.pop_back();
    }
    while (m_Blocks.size() < count)
        m_Blocks.push_back(static_cast<uint8_t*>(VOREL_MALLOC(m_Label, kBlockSize)));
}

bool BlockMemoryCacheWriter::FinishWriting(size_t totalSize)
{
    ResizeBlocks(totalSize / kBlockSize + 1);
    m_Size = totalSize;
    return true;
}

void BlockMemoryCacheWriter::AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end)
{
    if (blockIndex >= m_Blocks.size())
        ResizeBlocks(blockIndex + 1);
    ++m_LockCount;
    *begin = m_Blocks[blockIndex];
    *end = *begin + kBlockSize;
}

uint8_t* BlockMemoryCacheWriter::GetAddressOfMemory()
{
    VOREL_ERROR("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}
