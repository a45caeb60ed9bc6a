#pragma once

// Damaged copies of a valid serialized file for the loader fuzz tests: truncation at a byte of the
// object data with the file size and every object's byte range patched, so that the object reader
// (not the file header check) meets the cut, and one little-endian word replaced.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class SerializedFileDamage
{
public:
    // Keeps the damaged copies' thousands of load messages off the console while it exists.
    struct QuietConsole
    {
        static int Discard(int, const char*, va_list) { return 0; }
        QuietConsole() { SetLogOutputCallback(&Discard); }
        ~QuietConsole() { SetLogOutputCallback(nullptr); }
    };

    static uint32_t GetBig(const std::vector<uint8_t>& bytes, size_t at)
    {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 | bytes[at + 3];
    }

    // Finds the object-table rows of path IDs 1 .. objectCount of the valid file (kept by
    // reference: it must outlive this); false when the file does not parse or a row is missing.
    bool Init(std::vector<uint8_t>& valid, int objectCount)
    {
        m_Valid = &valid;
        m_Table.clear();
        if (valid.size() < 20)
            return false;
        m_DataOffset = GetBig(valid, 12);
        SerializedFile file;
        uint8_t* block = valid.data();
        if (!file.InitializeReadFromMemory(&block, valid.size(), 0, 0))
            return false;
        for (int32_t pathID = 1; pathID <= objectCount; ++pathID)
        {
            const ObjectEntry* entry = file.FindEntry(pathID);
            if (!entry || !FindTableEntry(pathID, entry->byteStart - uint32_t(m_DataOffset), entry->byteSize))
                return false;
        }
        return true;
    }

    size_t DataOffset() const { return m_DataOffset; }
    size_t TableRows() const { return m_Table.size(); }

    // The valid file cut to length bytes (DataOffset() <= length < its size).
    std::vector<uint8_t> Truncated(size_t length) const
    {
        std::vector<uint8_t> bytes(m_Valid->begin(), m_Valid->begin() + long(length));
        const uint32_t end = uint32_t(length - m_DataOffset);
        PutU32BE(bytes, 4, uint32_t(length));
        for (const TableEntry& entry : m_Table)
        {
            const uint32_t start = std::min(entry.start, end);
            PutU32(bytes, entry.rangeAt, start);
            PutU32(bytes, entry.rangeAt + 4, std::min(entry.start + entry.size, end) - start);
        }
        return bytes;
    }

    // The valid file with the little-endian word at the offset replaced.
    std::vector<uint8_t> WithWord(size_t at, uint32_t value) const
    {
        std::vector<uint8_t> bytes = *m_Valid;
        PutU32(bytes, at, value);
        return bytes;
    }

    // Hands every damaged copy, with a label naming it, to work(bytes, label): the valid file cut
    // at each byte of the object data, then each word of the object data replaced by each of the
    // values in turn. Answers the number of copies.
    template<size_t N, class Work>
    size_t ForEachDamagedCopy(const uint32_t (&values)[N], Work work) const
    {
        size_t copies = 0;
        for (size_t length = m_DataOffset; length < m_Valid->size(); ++length, ++copies)
            work(Truncated(length), "cut" + std::to_string(length));
        for (size_t at = m_DataOffset; at + 4 <= m_Valid->size(); at += 4)
            for (uint32_t value : values)
            {
                work(WithWord(at, value), "word" + std::to_string(at) + "-" + std::to_string(value));
                ++copies;
            }
        return copies;
    }

private:
    // Where an object-table row keeps its range, found by its stored (path ID, start, size).
    struct TableEntry
    {
        size_t rangeAt;  // offset of the start word; the size word follows
        uint32_t start;  // relative to the object data
        uint32_t size;
    };

    bool FindTableEntry(int32_t pathID, uint32_t start, uint32_t size)
    {
        for (size_t at = 20; at + 12 <= m_DataOffset; ++at)
        {
            uint32_t words[3];
            std::memcpy(words, &(*m_Valid)[at], sizeof(words));
            if (words[0] == uint32_t(pathID) && words[1] == start && words[2] == size)
            {
                m_Table.push_back(TableEntry{at + 4, start, size});
                return true;
            }
        }
        return false;
    }

    const std::vector<uint8_t>* m_Valid = nullptr;
    size_t m_DataOffset = 0;
    std::vector<TableEntry> m_Table;
};
