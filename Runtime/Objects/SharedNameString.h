#pragma once

// The one-word name of assets and game objects. The word points either into a small global table
// of fixed names (bit 0 clear, never counted) or, with bit 0 set, at the characters of a
// reference-counted heap block whose 32-bit header (16-bit count, 16-bit memory label) sits right
// before them. Copying a name shares the word; a block shared by 65535 names is copied for the
// next share instead, so its count never wraps. Counts change atomically: names may be copied and
// released on any thread. The fixed-name table is read-only after start-up.

#include "Runtime/Core/Memory/MemoryLabels.h"

#include <cstddef>
#include <cstdint>

class SharedNameString
{
public:
    enum : uint32_t
    {
        kMaxShares = 0xFFFF
    };

    // The empty name.
    SharedNameString();
    SharedNameString(const SharedNameString& other);
    SharedNameString& operator=(const SharedNameString& other);
    ~SharedNameString() { Release(); }

    // Releases, then points to the empty name.
    void InitEmpty();
    // Releases, then shares the fixed-table entry equal to the text or allocates a block under the label.
    void Set(const char* text, MemoryLabel label);
    // Releases, then shares the other name's word (or copies a block that has kMaxShares names).
    void Assign(const SharedNameString& other);
    void AssignCopy(const SharedNameString& other) { Assign(other); }
    // Drops the reference; the word becomes 0 (no name).
    void Release();

    const char* c_str() const { return reinterpret_cast<const char*>(m_Word & ~uintptr_t(1)); }
    bool IsEmptyWord() const { return m_Word == 0; }
    // True when the name owns a share of a heap block.
    bool IsHeapBlock() const { return (m_Word & 1) != 0; }
    // Names sharing the heap block (0 for a fixed-table name).
    uint32_t GetShareCount() const;
    // The label the heap block was allocated with (-1 for a fixed-table name).
    MemoryLabel GetBlockLabel() const;
    uintptr_t GetWord() const { return m_Word; }

    // Heap blocks currently alive (for tests and leak checks).
    static int GetLiveBlockCount();

private:
    static uintptr_t MakeBlock(const char* text, size_t length, MemoryLabel label);

    uintptr_t m_Word;
};

// The fixed-name table: "" at index 0, "TextMesh" at index 1. Created by the object model's
// start-up callback (or on first use) and destroyed by its shut-down callback; names that point
// into it must not outlive it.
void CreateSharedNameTable();
void DestroySharedNameTable();
