#include "Runtime/AssetBundles/FileStream.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

#include "Platform/Host/Digests.h"
#include "Runtime/Core/Log/LogAssert.h"

struct LzmaDecoderState
{
    lzma_stream stream;
};

const char* const kFileStreamDirectoryError = "Invalid Vorel Web File (Can't read Directory).";

namespace
{
std::atomic<uint64_t> g_FileStreamMemoryCap(uint64_t(1) << 30);

// The shared dictionary: liblzma rounds its dictionary request up by a few hundred bytes, so every
// request between the dictionary size and this bound is a dictionary request.
const size_t kSharedDictionaryBytes = kSharedLzmaDictionarySize + 65536;
void* g_SharedDictionary = nullptr;
bool g_SharedDictionaryInUse = false;
std::atomic<int> g_SeparateDictionaries(0);

Mutex& SharedDictionaryMutex()
{
    // Created on first use; decoders exist only after start-up, and the object lives on.
    static Mutex* mutex = new Mutex();
    return *mutex;
}

bool IsDictionaryRequest(size_t bytes)
{
    return bytes >= kSharedLzmaDictionarySize && bytes <= kSharedDictionaryBytes;
}

void* LzmaAlloc(void*, size_t count, size_t size)
{
    size_t bytes = count * size;
    if (IsDictionaryRequest(bytes))
    {
        MutexLock lock(SharedDictionaryMutex());
        if (!g_SharedDictionaryInUse)
        {
            if (!g_SharedDictionary)
                g_SharedDictionary = std::malloc(kSharedDictionaryBytes);
            if (g_SharedDictionary)
            {
                g_SharedDictionaryInUse = true;
                return g_SharedDictionary;
            }
        }
        g_SeparateDictionaries.fetch_add(1);
    }
    return std::malloc(bytes ? bytes : 1);
}

void LzmaFree(void*, void* address)
{
    if (!address)
        return;
    {
        MutexLock lock(SharedDictionaryMutex());
        if (address == g_SharedDictionary)
        {
            g_SharedDictionaryInUse = false;
            return;
        }
    }
    std::free(address);
}

const lzma_allocator kLzmaAllocator = {&LzmaAlloc, &LzmaFree, nullptr};

uint32_t ReadBigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool IsAcceptableEntryName(const std::string& name)
{
    if (name.empty() || name == ".." || name == "__info" || name == "__lock")
        return false;
    return name.find('/') == std::string::npos && name.find('\\') == std::string::npos;
}
}

void SetFileStreamMemoryCap(uint64_t bytes)
{
    g_FileStreamMemoryCap.store(bytes);
}

uint64_t GetFileStreamMemoryCap()
{
    return g_FileStreamMemoryCap.load();
}

void ReleaseSharedLzmaDictionary()
{
    MutexLock lock(SharedDictionaryMutex());
    if (g_SharedDictionary && !g_SharedDictionaryInUse)
    {
        std::free(g_SharedDictionary);
        g_SharedDictionary = nullptr;
    }
}

int GetSeparateLzmaDictionaryCount()
{
    return g_SeparateDictionaries.load();
}

bool IsSharedLzmaDictionaryInUse()
{
    MutexLock lock(SharedDictionaryMutex());
    return g_SharedDictionaryInUse;
}

// ---------------------------------------------------------------------------------------------
// FileStream

FileStream::FileStream() : m_ExpectedCRC(0)
{
}

FileStream::~FileStream()
{
}

std::string FileStream::GetError()
{
    MutexLock lock(m_ErrorMutex);
    return m_Error;
}

bool FileStream::HasError()
{
    MutexLock lock(m_ErrorMutex);
    return !m_Error.empty();
}

void FileStream::SetError(const std::string& text)
{
    MutexLock lock(m_ErrorMutex);
    m_Error = text;
}

std::vector<FileStreamEntry> FileStream::GetEntries()
{
    MutexLock lock(m_EntriesMutex);
    return m_Entries;
}

bool ParseStreamedFileDirectory(const unsigned char* bytes, size_t length, uint64_t total,
                                std::vector<StreamedDirectoryEntry>& parsed)
{
    parsed.clear();
    size_t cursor = 0;
    bool ok = length >= 4;
    uint32_t count = ok ? ReadBigEndian32(bytes) : 0;
    cursor = 4;
    // Each entry takes at least 9 bytes, so a count the bytes cannot hold is refused at once.
    if (ok && uint64_t(count) * 9u > length - cursor)
        ok = false;
    std::set<std::string> names;
    for (uint32_t i = 0; ok && i < count; ++i)
    {
        const void* nul = std::memchr(bytes + cursor, 0, length - cursor);
        if (!nul)
        {
            ok = false;
            break;
        }
        size_t nameLength = static_cast<const unsigned char*>(nul) - (bytes + cursor);
        std::string name(reinterpret_cast<const char*>(bytes + cursor), nameLength);
        cursor += nameLength + 1;
        if (length - cursor < 8)
        {
            ok = false;
            break;
        }
        uint64_t start = ReadBigEndian32(bytes + cursor);
        uint64_t end = start + ReadBigEndian32(bytes + cursor + 4);
        cursor += 8;
        if (end > total || !IsAcceptableEntryName(name) || !names.insert(name).second)
        {
            ok = false;
            break;
        }
        parsed.push_back(StreamedDirectoryEntry{name, uint32_t(start), uint32_t(end)});
    }
    if (ok)
    {
        // Contained files occupy disjoint ranges; empty files overlap nothing.
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (const StreamedDirectoryEntry& p : parsed)
            if (p.start < p.end)
                ranges.emplace_back(p.start, p.end);
        std::sort(ranges.begin(), ranges.end());
        for (size_t i = 1; i < ranges.size() && ok; ++i)
            if (ranges[i].first < ranges[i - 1].second)
                ok = false;
    }
    if (!ok)
        parsed.clear();
    return ok;
}

bool FileStream::ReadDirectory(const unsigned char* bytes, size_t length, bool setError)
{
    MutexLock lock(m_EntriesMutex);
    m_Entries.clear();
    std::vector<StreamedDirectoryEntry> parsed;
    if (!ParseStreamedFileDirectory(bytes, length, GetTotalSize(), parsed))
    {
        if (setError)
            SetError(kFileStreamDirectoryError);
        return false;
    }
    for (const StreamedDirectoryEntry& p : parsed)
        AddFile(p.name, p.start, p.end);
    return true;
}

uint32_t FileStream::ComputeContentsCRC()
{
    MutexLock lock(m_EntriesMutex);
    uint32_t crc = Crc32Init();
    for (const FileStreamEntry& entry : m_Entries)
    {
        if (!entry.blocks || entry.start >= entry.end)
            continue;
        uint32_t position = entry.start;
        while (position < entry.end)
        {
            uint32_t block = position / kFileStreamBlockSize;
            uint32_t offset = position % kFileStreamBlockSize;
            uint32_t run = std::min<uint32_t>(kFileStreamBlockSize - offset, entry.end - position);
            crc = Crc32Update(crc, entry.blocks[block] + offset, run);
            position += run;
        }
    }
    return Crc32Finish(crc);
}

void FileStream::VerifyCRC()
{
    if (m_ExpectedCRC == 0)
        return;
    uint32_t calculated = ComputeContentsCRC();
    if (calculated != m_ExpectedCRC)
        SetError(FormatString("CRC Mismatch. Provided %x, calculated %x from downloaded data. Will not load AssetBundle",
                              m_ExpectedCRC, calculated));
}

// ---------------------------------------------------------------------------------------------
// Memory blocks

FileStreamBlocks::~FileStreamBlocks()
{
    if (!m_Blocks)
        return;
    for (uint32_t i = 0; i < m_BlockCount; ++i)
        std::free(m_Blocks[i]);
    std::free(m_Blocks);
}

bool FileStreamBlocks::Allocate(uint32_t total)
{
    uint32_t count = total / kFileStreamBlockSize + 1;
    m_Blocks = static_cast<unsigned char**>(std::calloc(count, sizeof(unsigned char*)));
    if (!m_Blocks)
    {
        PrintConsole("Could not allocate decompress buffer blocks array (size %d)\n", int(total));
        return false;
    }
    m_BlockCount = count;
    return true;
}

bool FileStreamBlocks::Write(uint32_t position, const unsigned char* bytes, size_t count)
{
    while (count > 0)
    {
        uint32_t block = position / kFileStreamBlockSize;
        uint32_t offset = position % kFileStreamBlockSize;
        if (block >= m_BlockCount)
            return false;
        if (!m_Blocks[block])
        {
            m_Blocks[block] = static_cast<unsigned char*>(std::malloc(kFileStreamBlockSize));
            if (!m_Blocks[block])
            {
                PrintConsole("Could not allocate small decompress buffer block (size %d)\n", int(kFileStreamBlockSize));
                return false;
            }
        }
        size_t run = std::min<size_t>(kFileStreamBlockSize - offset, count);
        std::memcpy(m_Blocks[block] + offset, bytes, run);
        bytes += run;
        count -= run;
        position += uint32_t(run);
    }
    return true;
}

size_t FileStreamBlocks::AllocatedBlocks() const
{
    size_t n = 0;
    for (uint32_t i = 0; m_Blocks && i < m_BlockCount; ++i)
        n += m_Blocks[i] != nullptr;
    return n;
}

namespace
{
const char* const kMemoryCapError = "Invalid Vorel Web File (data size %u exceeds the limit of %llu bytes).";
const char* const kDictionaryCapError =
    "Invalid Vorel Web File (LZMA dictionary of %u bytes exceeds the limit of %u bytes).";

// A dictionary larger than the decoded data is never filled: the smallest power of two that holds
// the data, within the decoder's minimum.
uint32_t UsableLzmaDictionarySize(uint32_t decodedSize)
{
    uint32_t size = kMinLzmaDictionarySize;
    while (size < decodedSize && size < kMaxLzmaDictionarySize)
        size <<= 1;
    return size;
}

// Runs the directory read of a memory stream over its first block. With clearDirectoryError a
// directory that does not read yet is no error (data is still arriving); the error text is then
// never touched, so the worker never sees a passing directory error.
bool ReadDirectoryFromFirstBlock(FileStream& stream, unsigned char** blocks, uint32_t processed,
                                 bool clearDirectoryError)
{
    if (!blocks || processed == 0)
        return true;
    size_t length = std::min<uint32_t>(processed, kFileStreamBlockSize);
    return stream.ReadDirectory(blocks[0], length, !clearDirectoryError);
}
}

// ---------------------------------------------------------------------------------------------
// CompressedFileStream

CompressedFileStream::CompressedFileStream()
    : m_DecoderReady(false), m_Decoder(nullptr), m_TotalSize(0), m_Decoded(0), m_Output(nullptr)
{
}

CompressedFileStream::~CompressedFileStream()
{
    ReleaseDecoder();
}

void CompressedFileStream::ReleaseDecoder()
{
    if (m_Decoder)
    {
        lzma_end(&m_Decoder->stream);
        delete m_Decoder;
        m_Decoder = nullptr;
    }
    std::free(m_Output);
    m_Output = nullptr;
}

bool CompressedFileStream::ReadLzmaHeader(const unsigned char*& bytes, size_t& length)
{
    if (length < kLzmaFramingSize)
    {
        SetError(FormatString("Invalid Vorel Web File (LZMA header to short, got %d, needed %d).", int(length),
                              int(kLzmaFramingSize)));
        return false;
    }
    lzma_filter filters[2];
    filters[0].id = LZMA_FILTER_LZMA1;
    filters[0].options = nullptr;
    filters[1].id = LZMA_VLI_UNKNOWN;
    filters[1].options = nullptr;
    lzma_ret ret = lzma_properties_decode(&filters[0], nullptr, bytes, 5);
    if (ret != LZMA_OK)
    {
        SetError(FormatString("Invalid Vorel Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                              int(ret), bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]));
        return false;
    }
    lzma_options_lzma* options = static_cast<lzma_options_lzma*>(filters[0].options);
    m_TotalSize = uint32_t(bytes[5]) | (uint32_t(bytes[6]) << 8) | (uint32_t(bytes[7]) << 16) |
                  (uint32_t(bytes[8]) << 24);
    if (m_TotalSize > GetFileStreamMemoryCap())
    {
        std::free(options);
        SetError(FormatString(kMemoryCapError, m_TotalSize, (unsigned long long)GetFileStreamMemoryCap()));
        return false;
    }
    if (options->dict_size > kMaxLzmaDictionarySize)
    {
        SetError(FormatString(kDictionaryCapError, unsigned(options->dict_size), unsigned(kMaxLzmaDictionarySize)));
        std::free(options);
        return false;
    }
    options->dict_size = std::min<uint32_t>(options->dict_size, UsableLzmaDictionarySize(m_TotalSize));
    // The decoder is told the decoded size; an end marker right after it is accepted too.
    filters[0].id = LZMA_FILTER_LZMA1EXT;
    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    options->ext_size_low = m_TotalSize;
    options->ext_size_high = 0;
    m_Decoder = new LzmaDecoderState;
    m_Decoder->stream = LZMA_STREAM_INIT;
    m_Decoder->stream.allocator = &kLzmaAllocator;
    ret = lzma_raw_decoder(&m_Decoder->stream, filters);
    std::free(options);
    if (ret != LZMA_OK)
    {
        SetError(FormatString("Invalid Vorel Web File (Couldn't Decode LZMA Header, Error %d, props: %02x%02x%02x%02x%02x)",
                              int(ret), bytes[0], bytes[1], bytes[2], bytes[3], bytes[4]));
        delete m_Decoder;
        m_Decoder = nullptr;
        return false;
    }
    if (posix_memalign(reinterpret_cast<void**>(&m_Output), 16, kLzmaOutputBufferSize) != 0)
    {
        m_Output = nullptr;
        SetError("Invalid Vorel Web File (Decompression Failure).");
        return false;
    }
    m_DecoderReady = true;
    bytes += kLzmaFramingSize;
    length -= kLzmaFramingSize;
    return true;
}

void CompressedFileStream::Decode(const unsigned char* bytes, size_t length)
{
    lzma_stream& z = m_Decoder->stream;
    z.next_in = bytes;
    z.avail_in = length;
    for (;;)
    {
        uint32_t decoded = m_Decoded.load(std::memory_order_relaxed);
        if (decoded >= m_TotalSize)
            return;
        uint32_t outputSize = std::min<uint32_t>(kLzmaOutputBufferSize, m_TotalSize - decoded);
        z.next_out = m_Output;
        z.avail_out = outputSize;
        size_t inputBefore = z.avail_in;
        lzma_ret ret = lzma_code(&z, LZMA_RUN);
        if (ret != LZMA_OK && ret != LZMA_STREAM_END)
        {
            SetError("Invalid Vorel Web File (Decompression Failure).");
            return;
        }
        uint32_t produced = outputSize - uint32_t(z.avail_out);
        if (produced == 0)
        {
            // No output: either the input is used up or the stream ended early.
            if (ret == LZMA_STREAM_END || z.avail_in == 0 || z.avail_in == inputBefore)
                return;
            continue;
        }
        StoreDecoded(produced);
        if (HasError())
            return;
        m_Decoded.store(decoded + produced, std::memory_order_release);
    }
}

void CompressedFileStream::Feed(const unsigned char* bytes, size_t length)
{
    if (HasError())
        return;
    if (!m_DecoderReady && !ReadLzmaHeader(bytes, length))
        return;
    Decode(bytes, length);
}

void CompressedFileStream::Complete()
{
    ReleaseDecoder();
}

// ---------------------------------------------------------------------------------------------
// CompressedFileStreamMemory

void CompressedFileStreamMemory::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    if (GetProcessedSize() < end)
        return;
    MutexLock lock(m_EntriesMutex);
    m_Entries.push_back(FileStreamEntry{name, end, m_Blocks.Blocks(), start});
}

void CompressedFileStreamMemory::StoreDecoded(uint32_t count)
{
    if (m_Blocks.Empty() && !m_Blocks.Allocate(m_TotalSize))
    {
        SetError("Invalid Vorel Web File (Decompression Failure).");
        return;
    }
    if (!m_Blocks.Write(m_Decoded.load(std::memory_order_relaxed), m_Output, count))
        SetError("Invalid Vorel Web File (Decompression Failure).");
}

bool CompressedFileStreamMemory::ReadDirectoryFromBlocks(bool clearDirectoryError)
{
    return ReadDirectoryFromFirstBlock(*this, m_Blocks.Blocks(), GetProcessedSize(), clearDirectoryError);
}

void CompressedFileStreamMemory::Complete()
{
    if (!HasError())
    {
        if (m_Blocks.Empty())
            ReadDirectory(nullptr, 0);
        else if (ReadDirectoryFromBlocks(false))
            VerifyCRC();
    }
    CompressedFileStream::Complete();
}

// ---------------------------------------------------------------------------------------------
// UncompressedFileStream

UncompressedFileStream::UncompressedFileStream() : m_TotalSize(0), m_Processed(0), m_Written(0), m_Received(0)
{
}

void UncompressedFileStream::AddFile(const std::string& name, uint32_t start, uint32_t end)
{
    if (m_Written.load(std::memory_order_acquire) < end)
        return;
    MutexLock lock(m_EntriesMutex);
    m_Entries.push_back(FileStreamEntry{name, end, m_Blocks.Blocks(), start});
}

void UncompressedFileStream::Feed(const unsigned char* bytes, size_t length)
{
    if (HasError() || length == 0)
        return;
    if (m_Blocks.Empty())
    {
        if (m_TotalSize > GetFileStreamMemoryCap())
        {
            SetError(FormatString(kMemoryCapError, m_TotalSize, (unsigned long long)GetFileStreamMemoryCap()));
            return;
        }
        if (!m_Blocks.Allocate(m_TotalSize))
        {
            SetError("Bad file length.");
            return;
        }
    }
    uint64_t old = m_Received;
    m_Received += length;
    if (m_Received > m_TotalSize)
    {
        // Counted as processed, so the length check at the end reports the overfed stream.
        m_Processed.store(uint32_t(std::min<uint64_t>(m_Received, 0xFFFFFFFFu)), std::memory_order_release);
        VOREL_ERROR(FormatString("Processing more than expected, %d < %d", int(m_Received), int(m_TotalSize)));
        return;
    }
    if (!m_Blocks.Write(uint32_t(old), bytes, length))
    {
        SetError("Bad file length.");
        return;
    }
    // Written before processed: a level the frame update sees as processed is readable, so the
    // directory it reads then lists that level's files.
    m_Written.store(uint32_t(m_Received), std::memory_order_release);
    m_Processed.store(uint32_t(m_Received), std::memory_order_release);
}

bool UncompressedFileStream::ReadDirectoryFromBlocks(bool clearDirectoryError)
{
    return ReadDirectoryFromFirstBlock(*this, m_Blocks.Blocks(), m_Written.load(std::memory_order_acquire),
                                       clearDirectoryError);
}

void UncompressedFileStream::Complete()
{
    if (HasError())
        return;
    if (m_Blocks.Empty())
        ReadDirectory(nullptr, 0);
    else if (ReadDirectoryFromBlocks(false))
        VerifyCRC();
}
