#pragma once

// The first-block size an owner stores beside a constant (an avatar's m_AvatarSize, a
// controller's m_ControllerSize) so that a later read of the constant lands in one block of its
// ChainedAllocator: the constant is written, then read back into an allocator that places records
// as a ChainedAllocator's block does (a request takes the cursor rounded up to its alignment and
// needs align - 1 bytes to spare) and keeps the capacity that held them all. A plain blob copy is
// smaller than that: the reader places records in its own order with its own padding.

#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class BlobReadMeasure final : public Kinemor::memory::Allocator
{
public:
    explicit BlobReadMeasure(size_t capacity) : m_Storage(new uint8_t[capacity + 16]), m_Capacity(capacity)
    {
        m_Base = reinterpret_cast<uint8_t*>((uintptr_t(m_Storage.get()) + 15) & ~uintptr_t(15));
    }
    void* Allocate(size_t size, size_t align) override
    {
        const size_t slack = align ? align - 1 : 0;
        if (slack > m_Capacity - m_Cursor || size > m_Capacity - m_Cursor - slack)
        {
            m_Exhausted = true;
            return nullptr;
        }
        const size_t start = (m_Cursor + slack) & ~slack;
        m_Required = std::max(m_Required, m_Cursor + slack + size);
        m_Cursor = start + size;
        return m_Base + start;
    }
    void Deallocate(void*) override {}
    bool IsExhausted() const { return m_Exhausted; }
    size_t GetRequired() const { return m_Required; }

private:
    std::unique_ptr<uint8_t[]> m_Storage;
    uint8_t* m_Base = nullptr;
    size_t m_Capacity;
    size_t m_Cursor = 0;
    size_t m_Required = 0;
    bool m_Exhausted = false;
};

// The block size a read of constant (a root record of type T, written without an allocator, so
// missing records are written as defaults and nothing is linked into it) needs; 0 when it cannot
// be measured.
template<class T>
uint32_t MeasureBlobRead(T& constant, const char* name)
{
    BinaryWriteTransfer writer;
    writer.Transfer(constant, name);
    const std::vector<uint8_t>& bytes = writer.GetBuffer();
    for (size_t capacity = 4096 + 4 * bytes.size(); capacity <= (size_t(1) << 31); capacity *= 2)
    {
        BlobReadMeasure measure(capacity);
        T* copy = Kinemor::memory::New<T>(measure);
        if (!copy)
            continue;
        BinaryReadTransfer reader(bytes.data(), bytes.size());
        reader.SetAllocator(&measure);
        reader.Transfer(*copy, name);
        if (measure.IsExhausted())
            continue;
        if (reader.IsCorrupted() || measure.GetRequired() > UINT32_MAX)
            return 0;
        return uint32_t(measure.GetRequired());
    }
    return 0;
}

// Whether a read reserves the stored first-block size. A constant in memory is at most a few times
// its stream (defaults of absent records, padding, wider records): a stored size beyond that bound
// comes from damaged data and is not reserved; the constant is then read block by block. Writers
// reserve what the owner holds.
const size_t kMaxBlobExpansion = 8;

template<class TransferFunction>
bool ShouldReserveBlob(TransferFunction& transfer, uint32_t size)
{
    if constexpr (TransferFunction::kIsReading)
        return size != 0 && size <= kMaxBlobExpansion * transfer.GetRemaining() + 4096;
    else
        return size != 0;
}
