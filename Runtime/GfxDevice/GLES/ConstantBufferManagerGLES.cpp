#include "Runtime/GfxDevice/GLES/ConstantBufferManagerGLES.h"
#include "Runtime/GfxDevice/GLES/DeviceStateGLES20.h"
#include "Runtime/GfxDevice/GLES/GLESFunctions.h"
#include "Runtime/Core/Memory/MemoryManager.h"

ConstantBufferManagerGLES::ConstantBufferManagerGLES()
{
    memset(m_BindingSlots, 0, sizeof(m_BindingSlots));
}

ConstantBufferManagerGLES::~ConstantBufferManagerGLES()
{
    Clear();
}

void ConstantBufferManagerGLES::Clear()
{
    memset(m_BindingSlots, 0, sizeof(m_BindingSlots));
    for (Buffer& b : m_Buffers)
    {
        VOREL_FREE(kMemGfxDevice, b.data);
        GetMemoryManager().UnregisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagUniformBuffer, b.glBuffer));
        // The names of a lost context are forgotten, never deleted.
        if (!IsForgettingLostContextNamesGLES())
            GLES().DeleteBuffers(1, &b.glBuffer);
    }
    m_Buffers.clear();
}

void ConstantBufferManagerGLES::Create(int propertyID, int size)
{
    for (const Buffer& b : m_Buffers)
        if (b.propertyID == propertyID && b.size == size)
            return;
    Buffer b;
    b.propertyID = propertyID;
    b.size = size;
    b.data = static_cast<uint8_t*>(VOREL_MALLOC(kMemGfxDevice, (size_t)(size > 0 ? size : 1)));
    memset(b.data, 0, (size_t)(size > 0 ? size : 1));
    b.glBuffer = 0;
    GLES().GenBuffers(1, &b.glBuffer);
    GLES().BindBuffer(GL_UNIFORM_BUFFER, b.glBuffer);
    GLES().BufferData(GL_UNIFORM_BUFFER, size, nullptr, GL_DYNAMIC_DRAW);
    GetMemoryManager().RegisterExternalAllocation(GpuMemoryIdentifier(kGpuMemoryTagUniformBuffer, b.glBuffer),
                                                  (size_t)size, this, __FILE__, __LINE__);
    b.bindIndex = -1;
    b.dirty = true;
    m_Buffers.push_back(b);
}

int ConstantBufferManagerGLES::Find(int propertyID, int bindIndex, int size)
{
    for (size_t i = 0; i < m_Buffers.size(); ++i)
    {
        Buffer& b = m_Buffers[i];
        if (b.propertyID == propertyID && b.size == size)
        {
            if (bindIndex >= 0)
                b.bindIndex = (int16_t)bindIndex;
            return (int)i;
        }
    }
    return -1;
}

void ConstantBufferManagerGLES::ResetBindings()
{
    for (Buffer& b : m_Buffers)
        b.bindIndex = -1;
}

void ConstantBufferManagerGLES::SetValue(int buffer, int offset, const void* value, int size)
{
    Buffer& b = m_Buffers[(size_t)buffer];
    uint8_t* dst = b.data + offset;
    if (size == 4)
    {
        uint32_t a, v;
        memcpy(&a, dst, 4);
        memcpy(&v, value, 4);
        if (a == v)
            return;
    }
    else if (memcmp(dst, value, (size_t)size) == 0)
        return;
    memcpy(dst, value, (size_t)size);
    b.dirty = true;
}

void ConstantBufferManagerGLES::Commit()
{
    for (Buffer& b : m_Buffers)
    {
        if (b.dirty)
        {
            GLES().BindBuffer(GL_UNIFORM_BUFFER, b.glBuffer);
            GLES().BufferData(GL_UNIFORM_BUFFER, b.size, b.data, GL_DYNAMIC_DRAW);
        }
        if (b.bindIndex >= 0 && b.bindIndex < kBindingSlots && m_BindingSlots[b.bindIndex] != b.glBuffer)
        {
            if (GetGlesExtensions().BindBufferBase)
                GetGlesExtensions().BindBufferBase(GL_UNIFORM_BUFFER, (GLuint)b.bindIndex, b.glBuffer);
            m_BindingSlots[b.bindIndex] = b.glBuffer;
        }
        b.dirty = false;
    }
}
