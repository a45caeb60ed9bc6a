#include "Runtime/GfxDevice/GLES/ES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/GfxDevice/GLES/VertexBuffersGLES20.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Memory/MemoryManager.h"

#include <algorithm>
#include <cstring>

namespace DataBufferGLES30Detail
{
struct KindRow
{
    unsigned target, usage;
};
const KindRow kKinds[kDataBufferKindCountGLES30] = {
    {GL_ARRAY_BUFFER, GL_STATIC_DRAW},         {GL_ARRAY_BUFFER, GL_DYNAMIC_DRAW},
    {GL_TRANSFORM_FEEDBACK_BUFFER, GL_STREAM_COPY}, {GL_ELEMENT_ARRAY_BUFFER, GL_STATIC_DRAW},
    {GL_ELEMENT_ARRAY_BUFFER, GL_DYNAMIC_DRAW}, {GL_UNIFORM_BUFFER, GL_STATIC_DRAW},
    {GL_UNIFORM_BUFFER, GL_DYNAMIC_DRAW},
};

uint32_t MemoryKey(unsigned name) { return name | 0xC0000000u; }
} // namespace DataBufferGLES30Detail

using namespace DataBufferGLES30Detail;

DataBufferGLES30::DataBufferGLES30(DataBufferPoolGLES30& pool, int size, int kind)
    : m_Pool(pool), m_Size(size), m_Kind(kind)
{
    if (kind >= 0 && kind < kDataBufferKindCountGLES30)
    {
        m_Target = kKinds[kind].target;
        m_Usage = kKinds[kind].usage;
    }
    else
    {
        PrintConsole("ERROR: Invalid DataBufferGLES30 binding: %d", kind);
        PrintConsole("ERROR: Invalid DataBufferGLES30 usage: %d", kind);
        m_Target = GL_COPY_WRITE_BUFFER;
        m_Usage = GL_DYNAMIC_DRAW;
    }
    GLES().GenBuffers(1, &m_Name);
}

DataBufferGLES30::~DataBufferGLES30()
{
    if (m_Name != 0)
    {
        GetMemoryManager().UnregisterExternalAllocation(MemoryKey(m_Name));
        GLES().DeleteBuffers(1, &m_Name);
    }
}

void DataBufferGLES30::ForgetName()
{
    if (m_Name != 0)
        GetMemoryManager().UnregisterExternalAllocation(MemoryKey(m_Name));
    m_Name = 0;
}

void DataBufferGLES30::Bind() const { GLES().BindBuffer(m_Target, m_Name); }
void DataBufferGLES30::Unbind() const
{
    GLES().BindBuffer(m_Target, 0);
    NoteBufferUnboundGLES(m_Target);
}

void DataBufferGLES30::Release() { m_Pool.ReleaseBuffer(this); }

bool DataBufferGLES30::IsInFlight() const { return m_Pool.GetFrame() - m_UseFrame < 2u; }

void DataBufferGLES30::Allocate(int size) { Upload(size, nullptr); }

void DataBufferGLES30::Upload(int size, const void* data)
{
    Bind();
    GLES().BufferData(m_Target, size, data, m_Usage);
    Unbind();
    RecordStorage(size);
}

void DataBufferGLES30::EnsureSize(int size)
{
    if (!m_HasStorage || m_Size < size)
        Allocate(size);
}

void DataBufferGLES30::RecordStorage(int size)
{
    m_Size = size;
    m_AllocationFrame = m_Pool.GetFrame();
    m_HasStorage = true;
    GetMemoryManager().UnregisterExternalAllocation(MemoryKey(m_Name));
    GetMemoryManager().RegisterExternalAllocation(MemoryKey(m_Name), (size_t)std::max(size, 0), this, __FILE__,
                                                  __LINE__);
}

void DataBufferGLES30::Update(int offset, int size, const void* data)
{
    if (!m_HasStorage)
    {
        if (offset == 0 && size == m_Size)
        {
            Upload(size, data);
            return;
        }
        Upload(m_Size, nullptr);
    }
    Bind();
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (GetGraphicsCaps().respecifyWholeBuffers && ext.MapBufferRange && ext.UnmapBuffer)
    {
        void* target = ext.MapBufferRange(m_Target, offset, size, GL_MAP_WRITE_BIT);
        if (target)
            memcpy(target, data, (size_t)size);
        ext.UnmapBuffer(m_Target);
    }
    else
        GLES().BufferSubData(m_Target, offset, size, data);
    Unbind();
    m_WriteFrame = m_Pool.GetFrame();
}

void* DataBufferGLES30::Map(int offset, int size, unsigned accessFlags)
{
    if (!m_HasStorage)
        Upload(m_Size, nullptr);
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (ext.MapBufferRange == nullptr)
        return nullptr;
    Bind();
    void* pointer = ext.MapBufferRange(m_Target, offset, size, accessFlags);
    Unbind();
    return pointer;
}

void DataBufferGLES30::FlushMappedRange(int offset, int size)
{
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    if (ext.FlushMappedBufferRange == nullptr)
        return;
    Bind();
    ext.FlushMappedBufferRange(m_Target, offset, size);
    Unbind();
}

void DataBufferGLES30::Unmap()
{
    const GlesExtensionFunctions& ext = GetGlesExtensions();
    Bind();
    if (ext.UnmapBuffer)
        ext.UnmapBuffer(m_Target);
    Unbind();
    RecordUpload();
}

void DataBufferGLES30::RecordUpload() { m_WriteFrame = m_Pool.GetFrame(); }
void DataBufferGLES30::RecordUse() { m_UseFrame = m_Pool.GetFrame(); }

DataBufferPoolGLES30::~DataBufferPoolGLES30()
{
    // The process-wide pool outlives every context: its names are gone with them.
    ForgetAll();
}

DataBufferGLES30* DataBufferPoolGLES30::GetBuffer(int size, int kind)
{
    if (kind >= 0 && kind < kDataBufferKindCountGLES30)
    {
        std::multimap<int, DataBufferGLES30*>& free = m_Free[kind];
        auto found = free.lower_bound(size);
        if (found != free.end() && (int64_t)found->first < 2 * (int64_t)size)
        {
            DataBufferGLES30* buffer = found->second;
            free.erase(found);
            return buffer;
        }
    }
    return new DataBufferGLES30(*this, size, kind);
}

void DataBufferPoolGLES30::ReleaseBuffer(DataBufferGLES30* buffer)
{
    if (buffer == nullptr)
        return;
    if (buffer->GetKind() < 0 || buffer->GetKind() >= kDataBufferKindCountGLES30)
    {
        delete buffer;
        return;
    }
    if (m_Frame - buffer->GetUseFrame() < 2u)
        m_InFlight.push_back(buffer);
    else
        m_Free[buffer->GetKind()].insert(std::make_pair(buffer->GetSize(), buffer));
}

void DataBufferPoolGLES30::NextFrame()
{
    ++m_Frame;
    ProcessInFlight();
    if (m_Frame % 10 == 0)
        EvictIdle();
}

void DataBufferPoolGLES30::ProcessInFlight()
{
    size_t i = 0;
    while (i < m_InFlight.size())
    {
        DataBufferGLES30* buffer = m_InFlight[i];
        if (m_Frame - buffer->GetUseFrame() >= 2u)
        {
            m_InFlight[i] = m_InFlight.back();
            m_InFlight.pop_back();
            m_Free[buffer->GetKind()].insert(std::make_pair(buffer->GetSize(), buffer));
        }
        else
            ++i;
    }
}

void DataBufferPoolGLES30::EvictIdle()
{
    for (std::multimap<int, DataBufferGLES30*>& free : m_Free)
        for (auto it = free.begin(); it != free.end();)
        {
            const float idle = (float)(m_Frame - it->second->GetUseFrame());
            const float allowance = std::min((float)it->second->GetSize() * 0.00016666666f, 50.0f);
            if (idle + allowance >= 59.0f)
            {
                delete it->second;
                it = free.erase(it);
            }
            else
                ++it;
        }
}

void DataBufferPoolGLES30::ForgetAll()
{
    for (DataBufferGLES30* buffer : m_InFlight)
    {
        buffer->ForgetName();
        delete buffer;
    }
    m_InFlight.clear();
    for (std::multimap<int, DataBufferGLES30*>& free : m_Free)
    {
        for (auto& entry : free)
        {
            entry.second->ForgetName();
            delete entry.second;
        }
        free.clear();
    }
}

DataBufferPoolGLES30& GetDataBufferPoolGLES30()
{
    static DataBufferPoolGLES30* pool = new DataBufferPoolGLES30();
    return *pool;
}
