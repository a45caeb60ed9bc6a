#include "Runtime/Objects/Serialize/CacheReader.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Serialize/ResourceImage.h"

#include <algorithm>

const uint8_t* CacheReaderBase::GetAddressOfMemory()
{
    VOREL_ERROR("GetAddressOfMemory called on CacheReaderBase which does not support it");
    return nullptr;
}

uint8_t* CacheWriterBase::GetAddressOfMemory()
{
    VOREL_ERROR("GetAddressOfMemory called on CacheWriterBase which does not support it");
    return nullptr;
}

void ReadThroughBlocks(CacheReaderBase& cacher, void* destination, size_t position, size_t size)
{
    if (!size)
        return;
    uint8_t* out = static_cast<uint8_t*>(destination);
    const size_t blockSize = cacher.BlockSize();
    const size_t last = (position + size - 1) / blockSize;
    for (size_t block = position / blockSize; block <= last; ++block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        cacher.AcquireBlock(block, &begin, &end);
        const size_t blockStart = block * blockSize;
        const size_t from = std::max(position, blockStart);
        const size_t wanted = std::min(position + size, blockStart + blockSize);
        const size_t present = std::max(from, std::min(wanted, blockStart + size_t(end - begin)));
        if (present > from)
            std::memcpy(out + (from - position), begin + (from - blockStart), present - from);
        // A block shorter than asked for (past the stream's end) reads as zeros.
        if (wanted > present)
            std::memset(out + (present - position), 0, wanted - present);
        cacher.ReleaseBlock(block);
    }
}

// ---------------------------------------------------------------------------------------------
// CachedReader

CachedReader::~CachedReader()
{
    if (m_Cacher && m_BlockIndex != kNoBlock)
        m_Cacher->ReleaseBlock(m_BlockIndex);
}

void CachedReader::AcquireClamped(size_t blockIndex)
{
    m_BlockIndex = blockIndex;
    m_Cacher->AcquireBlock(blockIndex, &m_BlockBegin, &m_BlockEnd);
    // No lent block reaches past the object's range: the fast path can never leave it.
    const size_t blockStart = blockIndex * m_BlockSize;
    const size_t valid = size_t(m_BlockEnd - m_BlockBegin);
    if (blockStart >= m_RangeEnd)
        m_BlockEnd = m_BlockBegin;
    else if (blockStart + valid > m_RangeEnd)
        m_BlockEnd = m_BlockBegin + (m_RangeEnd - blockStart);
}

void CachedReader::InitRead(CacheReaderBase& cacher, size_t position, size_t size)
{
    if (m_Cacher && m_BlockIndex != kNoBlock)
        m_Cacher->ReleaseBlock(m_BlockIndex);
    m_Cacher = &cacher;
    m_BlockSize = cacher.BlockSize();
    m_RangeStart = position;
    m_RangeEnd = position + size;
    m_OutOfRange = false;
    m_ActiveResourceImage = nullptr;
    AcquireClamped(position / m_BlockSize);
    m_Cursor = m_BlockBegin;
    SetPosition(position);
}

bool CachedReader::CheckRange(size_t position, size_t size)
{
    if (m_OutOfRange)
        return false;
    const size_t end = position + size;
    if (end <= m_RangeEnd && position >= m_RangeStart && end <= m_Cacher->TotalLength())
        return true;
    const char* path = m_Cacher->PathText();
    const char* kFormat =
        "The file '%s' is corrupted! Remove it and launch vorel again!\n[Position out of bounds! %zu %s %zu]";
    // One message per cursor: the first failing test names the bound that was crossed.
    if (end > m_Cacher->TotalLength())
        VOREL_ERROR_FORMAT(kFormat, path, end, ">", m_Cacher->TotalLength());
    else if (end > m_RangeEnd)
        VOREL_ERROR_FORMAT(kFormat, path, end, ">", m_RangeEnd);
    else
        VOREL_ERROR_FORMAT(kFormat, path, end, "<", m_RangeStart);
    m_OutOfRange = true;
    // From here on the fast path serves nothing: every later read of this cursor gives zeros.
    m_BlockEnd = m_Cursor;
    return false;
}

void CachedReader::RefuseCount()
{
    // Report through the range check so that one cursor logs one message at most.
    const size_t position = GetPosition();
    CheckRange(position, (m_RangeEnd - std::min(position, m_RangeEnd)) + 1);
}

void CachedReader::SetPosition(size_t position)
{
    if (!CheckRange(position, 0))
        return;
    const size_t blockIndex = position / m_BlockSize;
    if (blockIndex != m_BlockIndex)
    {
        m_Cacher->ReleaseBlock(m_BlockIndex);
        AcquireClamped(blockIndex);
    }
    m_Cursor = m_BlockBegin + (position - blockIndex * m_BlockSize);
    // A short block (end of stream) cannot hold the position; the range check above makes this
    // unreachable for valid cachers, keep the cursor inside the block regardless.
    if (m_Cursor > m_BlockEnd)
        m_Cursor = m_BlockEnd;
}

size_t CachedReader::End()
{
    const size_t position = GetPosition();
    CheckRange(position, 0);
    if (m_Cacher && m_BlockIndex != kNoBlock)
        m_Cacher->ReleaseBlock(m_BlockIndex);
    m_BlockIndex = kNoBlock;
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    m_ActiveResourceImage = nullptr;
    return position;
}

void CachedReader::ReadCrossing(uint8_t* destination, size_t size)
{
    while (size)
    {
        if (m_Cursor >= m_BlockEnd)
        {
            const size_t position = GetPosition();
            m_Cacher->ReleaseBlock(m_BlockIndex);
            AcquireClamped(position / m_BlockSize);
            m_Cursor = m_BlockBegin + (position - m_BlockIndex * m_BlockSize);
            if (m_Cursor >= m_BlockEnd)
            {
                // The cacher lent fewer bytes than the range promised: never loop on it.
                m_Cursor = m_BlockEnd;
                std::memset(destination, 0, size);
                return;
            }
        }
        const size_t part = std::min(size, size_t(m_BlockEnd - m_Cursor));
        std::memcpy(destination, m_Cursor, part);
        m_Cursor += part;
        destination += part;
        size -= part;
    }
}

void CachedReader::ReadSlow(void* destination, size_t size)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t position = GetPosition();
    if (!CheckRange(position, size))
    {
        std::memset(out, 0, size);
        return;
    }
    // The part up to the next block boundary.
    if (position % m_BlockSize)
    {
        const size_t head = std::min(size, m_BlockSize - position % m_BlockSize);
        ReadCrossing(out, head);
        out += head;
        size -= head;
        position += head;
    }
    // Whole blocks straight from the cacher.
    const size_t whole = (std::min(m_Cacher->TotalLength(), position + size) - position) / m_BlockSize;
    if (whole)
    {
        const size_t bytes = whole * m_BlockSize;
        m_Cacher->ReadRange(out, position, bytes);
        out += bytes;
        size -= bytes;
        position += bytes;
        m_Cacher->ReleaseBlock(m_BlockIndex);
        AcquireClamped(position / m_BlockSize);
        m_Cursor = m_BlockBegin + (position - m_BlockIndex * m_BlockSize);
    }
    while (size)
    {
        const size_t part = std::min(size, m_BlockSize);
        ReadCrossing(out, part);
        out += part;
        size -= part;
    }
}

void CachedReader::Skip(size_t size)
{
    if (size <= size_t(m_BlockEnd - m_Cursor))
        m_Cursor += size;
    else
        SetPosition(GetPosition() + size);
}

void CachedReader::SetActiveResourceImage(int index)
{
    m_ActiveResourceImage = index >= 0 && index < kResourceImageCount ? m_ResourceImageGroup.images[index] : nullptr;
}

const uint8_t* CachedReader::GetResourceImageData(size_t offset)
{
    if (!m_ActiveResourceImage || !m_ActiveResourceImage->GetData())
    {
        VOREL_ERROR(std::string("Resource image for '") + (m_Cacher ? m_Cacher->PathText() : "") +
                    "' couldn't be loaded!");
        return nullptr;
    }
    return m_ActiveResourceImage->GetData() + offset;
}

// ---------------------------------------------------------------------------------------------
// CachedWriter

CachedWriter::~CachedWriter()
{
    if (m_Cacher && m_HasBlock)
        m_Cacher->ReleaseBlock(m_BlockIndex);
}

void CachedWriter::InitWrite(CacheWriterBase& cacher)
{
    if (m_Cacher && m_HasBlock)
        m_Cacher->ReleaseBlock(m_BlockIndex);
    m_Cacher = &cacher;
    m_BlockSize = cacher.BlockSize();
    m_BlockIndex = 0;
    cacher.AcquireBlock(0, &m_BlockBegin, &m_BlockEnd);
    m_HasBlock = true;
    m_Cursor = m_BlockBegin;
}

void CachedWriter::SetPosition(size_t position)
{
    if (!m_Cacher)
        return;
    const size_t blockIndex = position / m_BlockSize;
    if (blockIndex != m_BlockIndex || !m_HasBlock)
    {
        if (m_HasBlock)
            m_Cacher->ReleaseBlock(m_BlockIndex);
        m_BlockIndex = blockIndex;
        m_Cacher->AcquireBlock(blockIndex, &m_BlockBegin, &m_BlockEnd);
        m_HasBlock = true;
    }
    m_Cursor = m_BlockBegin + (position - blockIndex * m_BlockSize);
}

void CachedWriter::WriteSlow(const void* source, size_t size)
{
    if (!m_Cacher || !m_HasBlock)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(source);
    while (size)
    {
        const size_t part = std::min(size, size_t(m_BlockEnd - m_Cursor));
        std::memcpy(m_Cursor, in, part);
        in += part;
        size -= part;
        const size_t position = GetPosition() + part;
        SetPosition(position);
        if (m_BlockEnd <= m_Cursor && size)
            return; // a writer that lends no bytes: nothing more can be stored
    }
}

bool CachedWriter::CompleteWriting()
{
    if (!m_Cacher)
        return false;
    const size_t position = GetPosition();
    if (m_HasBlock)
        m_Cacher->ReleaseBlock(m_BlockIndex);
    m_HasBlock = false;
    m_Cursor = m_BlockBegin = m_BlockEnd = nullptr;
    m_BlockIndex = 0;
    const bool finished = m_Cacher->FinishWriting(position);
    return finished && !m_Cacher->WriteHasFailed();
}

StreamedResourceInfo CachedReader::GetStreamedResourceInfo(uint64_t offset, uint64_t size) const
{
    StreamedResourceInfo info;
    info.offset = offset;
    info.size = size;
    if (m_ActiveResourceImage)
        info.path = m_ActiveResourceImage->GetPath();
    return info;
}
