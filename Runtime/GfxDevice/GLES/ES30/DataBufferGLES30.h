#pragma once

// GL buffer objects of the ES 3.0 device (vertex, index, transform-feedback and uniform-block
// data) and the process-wide pool that hands released buffers out again to requests of a similar
// size, holds back buffers the GPU may still read (two frames after their last use) and deletes
// buffers that stayed idle. Every operation binds the buffer to its own target only for its
// duration and leaves binding 0 there. Main (render) thread only; the pool has no lock.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class DataBufferPoolGLES30;

// Binding kinds: 0 static vertex, 1 dynamic vertex, 2 transform-feedback output, 3 static index,
// 4 dynamic index, 5 static uniform block, 6 dynamic uniform block.
enum { kDataBufferKindCountGLES30 = 7 };

class DataBufferGLES30
{
public:
    // Generates one GL name; allocates no storage. A kind outside 0-6 is reported on the console
    // and gets GL_COPY_WRITE_BUFFER with GL_DYNAMIC_DRAW (such a buffer cannot go back to the pool).
    DataBufferGLES30(DataBufferPoolGLES30& pool, int size, int kind);
    ~DataBufferGLES30();
    DataBufferGLES30(const DataBufferGLES30&) = delete;
    DataBufferGLES30& operator=(const DataBufferGLES30&) = delete;

    // Sets the name to 0 without deleting it (the name was handed over or its context is gone).
    void ForgetName();
    void Release();
    bool IsInFlight() const;

    void Allocate(int size);
    void Upload(int size, const void* data);
    void EnsureSize(int size);
    void RecordStorage(int size);
    // Writes into existing storage; the first write of the whole capacity allocates and fills in
    // one glBufferData. Does not grow the buffer.
    void Update(int offset, int size, const void* data);
    void* Map(int offset, int size, unsigned accessFlags);
    void FlushMappedRange(int offset, int size);
    void Unmap();
    void RecordUpload();
    void RecordUse();

    unsigned GetName() const { return m_Name; }
    int GetSize() const { return m_Size; }
    int GetKind() const { return m_Kind; }
    unsigned GetTarget() const { return m_Target; }
    unsigned GetUsage() const { return m_Usage; }
    bool HasStorage() const { return m_HasStorage; }
    uint32_t GetAllocationFrame() const { return m_AllocationFrame; }
    uint32_t GetWriteFrame() const { return m_WriteFrame; }
    uint32_t GetUseFrame() const { return m_UseFrame; }

private:
    void Bind() const;
    void Unbind() const;

    DataBufferPoolGLES30& m_Pool;
    unsigned m_Name = 0;
    int m_Size;
    int m_Kind;
    unsigned m_Target;
    unsigned m_Usage;
    bool m_HasStorage = false;
    uint32_t m_AllocationFrame = 0, m_WriteFrame = 0, m_UseFrame = 0;
};

class DataBufferPoolGLES30
{
public:
    DataBufferPoolGLES30() = default;
    ~DataBufferPoolGLES30();
    DataBufferPoolGLES30(const DataBufferPoolGLES30&) = delete;
    DataBufferPoolGLES30& operator=(const DataBufferPoolGLES30&) = delete;

    // A free buffer of the kind whose capacity lies in [size, 2 x size), else a new one of size.
    DataBufferGLES30* GetBuffer(int size, int kind);
    // In flight while the buffer was used less than two frames ago, else free.
    void ReleaseBuffer(DataBufferGLES30* buffer);
    // Once per presented frame: in-flight buffers whose time is up become free; every 10th frame
    // the idle free buffers are deleted.
    void NextFrame();
    void ProcessInFlight();
    void EvictIdle();
    // Drops every pooled buffer without deleting GL names (the context is gone).
    void ForgetAll();

    uint32_t GetFrame() const { return m_Frame; }
    size_t GetInFlightCount() const { return m_InFlight.size(); }
    size_t GetFreeCount(int kind) const { return m_Free[kind].size(); }

private:
    uint32_t m_Frame = 0;
    std::vector<DataBufferGLES30*> m_InFlight;
    std::multimap<int, DataBufferGLES30*> m_Free[kDataBufferKindCountGLES30];
};

// The one pool, created empty on first use; it lives until process end.
DataBufferPoolGLES30& GetDataBufferPoolGLES30();
