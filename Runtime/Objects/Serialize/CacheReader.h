#pragma once

// Block caches under every serialized read and write. A cacher divides a stream (disk file, memory
// blocks, byte array) into fixed-size blocks and lends one at a time; the cursors (CachedReader,
// CachedWriter) copy values inside the lent block and cross to the cacher only at block ends.
// A CachedReader is confined to one object's byte range: every lent block is clamped to the range
// end; a read outside it logs one "corrupted" message per cursor, and it and every later read of
// that cursor yield zeros. Cachers and
// cursors belong to one thread at a time; the caller serialises access to a shared cacher.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

class ResourceImage;

enum { kResourceImageCount = 3 };

// The three companion images of a serialized file (see ResourceImage.h); any entry may be null.
struct ResourceImageGroup
{
    ResourceImage* images[kResourceImageCount] = {nullptr, nullptr, nullptr};
};

// Where a payload in the streamed image lies; the class reads it from the image file itself.
struct StreamedResourceInfo
{
    uint64_t offset = 0;
    uint64_t size = 0;
    std::string path;
};

class CacheReaderBase
{
public:
    virtual ~CacheReaderBase() {}
    // Copies size bytes at a stream position, bypassing the block cache where the cacher can.
    virtual void ReadRange(void* destination, size_t position, size_t size) = 0;
    // Lends a block: [begin, end) are its valid bytes (the last block may be short, a block past
    // the stream's end is empty).
    virtual void AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t blockIndex) = 0;
    virtual size_t BlockSize() const = 0;
    virtual const char* PathText() const = 0;
    virtual size_t TotalLength() const = 0;
    // The stream's bytes when they lie in one piece of memory; otherwise logs and returns null.
    virtual const uint8_t* GetAddressOfMemory();
};

class CacheWriterBase
{
public:
    virtual ~CacheWriterBase() {}
    // Ends the stream at totalSize bytes.
    virtual bool FinishWriting(size_t totalSize) = 0;
    virtual bool WriteHasFailed() const { return false; }
    // Lends a block of BlockSize() writable bytes, growing the stream as needed.
    virtual void AcquireBlock(size_t blockIndex, uint8_t** begin, uint8_t** end) = 0;
    virtual void ReleaseBlock(size_t blockIndex) = 0;
    virtual size_t BlockSize() const = 0;
    virtual const char* PathText() const = 0;
    virtual size_t TotalLength() const = 0;
    virtual uint8_t* GetAddressOfMemory();
};

// Copies [position, position + size) of any reader block by block; the whole range must lie in
// the stream.
void ReadThroughBlocks(CacheReaderBase& cacher, void* destination, size_t position, size_t size);

class CachedReader
{
public:
    CachedReader() {}
    ~CachedReader();
    CachedReader(const CachedReader&) = delete;
    CachedReader& operator=(const CachedReader&) = delete;

    // Starts a read of [position, position + size) of the cacher's stream.
    void InitRead(CacheReaderBase& cacher, size_t position, size_t size);
    // Moves the cursor; a position outside the range is refused (corrupted message).
    void SetPosition(size_t position);
    // Ends the read: releases the block and returns the position reached.
    size_t End();

    // Inlined at every call: most reads are one small fixed-size value, whose copy then becomes a
    // plain load instead of a call.
    __attribute__((always_inline)) void Read(void* destination, size_t size)
    {
        // A reader without a block has two null pointers: their difference is 0.
        if (size <= size_t(m_BlockEnd - m_Cursor))
        {
            std::memcpy(destination, m_Cursor, size);
            m_Cursor += size;
        }
        else
            ReadSlow(destination, size);
    }
    template<class T>
    void Read(T& value)
    {
        Read(&value, sizeof(T));
    }
    void Skip(size_t size);
    // The next size bytes where they lie whole in the lent block (so inside the range), the cursor
    // moved past them; null (nothing moved) otherwise, where Read serves.
    const uint8_t* TakeInBlock(size_t size)
    {
        if (size > size_t(m_BlockEnd - m_Cursor))
            return nullptr;
        const uint8_t* at = m_Cursor;
        m_Cursor += size;
        return at;
    }
    // Moves the cursor to the next multiple of 4 of the stream position.
    void Align()
    {
        const size_t offset = size_t(m_Cursor - m_BlockBegin);
        const size_t aligned = (offset + 3) & ~size_t(3);
        if (aligned <= size_t(m_BlockEnd - m_BlockBegin))
            m_Cursor = m_BlockBegin + aligned;
        else
            SetPosition(m_BlockIndex * m_BlockSize + aligned);
    }

    size_t GetPosition() const { return size_t(m_Cursor - m_BlockBegin) + m_BlockIndex * m_BlockSize; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes between the cursor and the range end.
    size_t BytesLeft() const
    {
        const size_t position = GetPosition();
        return position < m_RangeEnd ? m_RangeEnd - position : 0;
    }
    // Whether count elements of elementSize bytes each still fit in the range; when not, logs the
    // corrupted message (once per cursor) and returns false. Guards every allocation from a count.
    bool CheckCount(uint64_t count, size_t elementSize)
    {
        uint64_t bytes;
        if (count == 0 || (!__builtin_mul_overflow(count, uint64_t(elementSize), &bytes) && bytes <= BytesLeft()))
            return true;
        RefuseCount();
        return false;
    }
    bool IsOutOfRange() const { return m_OutOfRange; }
    // Ends the read for good without a message of its own (the caller reported why): from here on
    // IsOutOfRange() holds and every read gives zeros.
    void Abandon()
    {
        m_OutOfRange = true;
        m_BlockEnd = m_Cursor;
    }
    CacheReaderBase* GetCacher() const { return m_Cacher; }

    // Resource images: the group of the file being read and the one the next array read takes its
    // data from (ResourceImage.h).
    void SetResourceImageGroup(const ResourceImageGroup& group) { m_ResourceImageGroup = group; }
    const ResourceImageGroup& GetResourceImageGroup() const { return m_ResourceImageGroup; }
    // Makes image 0..2 of the group active (null when the group has none); -1 clears it.
    void SetActiveResourceImage(int index);
    ResourceImage* GetActiveResourceImage() const { return m_ActiveResourceImage; }
    // The active image's data + offset; null (and an error) without an active image with data.
    const uint8_t* GetResourceImageData(size_t offset);
    // (offset, size, path of the active image); an empty path without one.
    StreamedResourceInfo GetStreamedResourceInfo(uint64_t offset, uint64_t size) const;

private:
    // The corrupted message of a count that does not fit (through the range check).
    void RefuseCount();
    void ReadSlow(void* destination, size_t size);
    // Reads at most one block's worth at the cursor, relocating across the block end.
    void ReadCrossing(uint8_t* destination, size_t size);
    // Logs and sets the out-of-range flag when [position, position + size) leaves the range or the
    // stream; returns whether the flag is clear.
    bool CheckRange(size_t position, size_t size);
    void AcquireClamped(size_t blockIndex);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    CacheReaderBase* m_Cacher = nullptr;
    size_t m_BlockIndex = kNoBlock;
    size_t m_BlockSize = 0;
    size_t m_RangeStart = 0;
    size_t m_RangeEnd = 0;
    bool m_OutOfRange = false;
    ResourceImage* m_ActiveResourceImage = nullptr;
    ResourceImageGroup m_ResourceImageGroup;

    static const size_t kNoBlock = ~size_t(0);
};

class CachedWriter
{
public:
    CachedWriter() {}
    ~CachedWriter();
    CachedWriter(const CachedWriter&) = delete;
    CachedWriter& operator=(const CachedWriter&) = delete;

    // Starts writing at position 0 of the cacher's stream; a cacher attached before is released.
    void InitWrite(CacheWriterBase& cacher);
    void Write(const void* source, size_t size)
    {
        // A writer without a block has two null pointers: their difference is 0.
        if (size < size_t(m_BlockEnd - m_Cursor))
        {
            std::memcpy(m_Cursor, source, size);
            m_Cursor += size;
        }
        else
            WriteSlow(source, size);
    }
    template<class T>
    void Write(const T& value)
    {
        Write(&value, sizeof(T));
    }
    // The next size bytes of the lent block, for the caller to fill in place, with the cursor moved
    // past them; null (nothing moved) when they would reach the block end, where Write serves.
    uint8_t* Reserve(size_t size)
    {
        if (size >= size_t(m_BlockEnd - m_Cursor))
            return nullptr;
        uint8_t* at = m_Cursor;
        m_Cursor += size;
        return at;
    }
    // Writes zero bytes up to the next multiple of 4 of the stream position.
    void Align()
    {
        const uint32_t zeros = 0;
        if (const size_t padding = (4 - (GetPosition() & 3)) & 3)
            Write(&zeros, padding);
    }
    size_t GetPosition() const { return size_t(m_Cursor - m_BlockBegin) + m_BlockIndex * m_BlockSize; }
    void SetPosition(size_t position);
    // Releases the block and ends the stream at the position reached.
    bool CompleteWriting();
    CacheWriterBase* GetCacher() const { return m_Cacher; }

private:
    void WriteSlow(const void* source, size_t size);

    uint8_t* m_Cursor = nullptr;
    uint8_t* m_BlockBegin = nullptr;
    uint8_t* m_BlockEnd = nullptr;
    size_t m_BlockIndex = 0;
    size_t m_BlockSize = 0;
    CacheWriterBase* m_Cacher = nullptr;
    bool m_HasBlock = false;
};
