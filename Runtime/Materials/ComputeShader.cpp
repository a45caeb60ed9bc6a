#include "Runtime/Materials/ComputeShader.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <algorithm>
#include <cstring>

namespace ComputeShaderDetail
{
ComputeBuffer* g_FirstBuffer = nullptr;
size_t g_BufferCount = 0;

void ComputeStaticCleanup()
{
    ComputeBuffer::UnlinkAll();
}
} // namespace ComputeShaderDetail

using namespace ComputeShaderDetail;

VOREL_IMPLEMENT_OBJECT_SERIALIZE(ComputeShader)
VOREL_IMPLEMENT_CLASS(ComputeShader, nullptr, nullptr, &ComputeStaticCleanup)

ComputeShader::ComputeShader(MemoryLabel label, ObjectCreationMode mode)
    : NamedObject(label, mode), m_CBTotalSize(0), m_DirtyMask(0), m_CBOffsets{}, m_CBSizes{}, m_CBHandles{},
      m_HasConstantBuffers(false)
{
}

ComputeShader::~ComputeShader()
{
    DestroyRuntimeData();
}

void ComputeShader::AfterLoad(AwakeFromLoadMode mode)
{
    NamedObject::AfterLoad(mode);
    DestroyRuntimeData();
    CreateRuntimeData();
}

bool ComputeShader::CreateRuntimeData()
{
    DestroyRuntimeData();
    // The lists come from the file: anything the 16-entry tables cannot hold is refused.
    if (m_ConstantBuffers.size() > kMaxComputeTableEntries)
    {
        VOREL_ERROR_FORMAT("Compute shader '%s' has %d constant buffers; at most %d are supported", GetName(),
                           (int)m_ConstantBuffers.size(), (int)kMaxComputeTableEntries);
        return false;
    }
    for (const ComputeShaderKernel& k : m_Kernels)
    {
        const size_t counts[] = {k.cbs.size(), k.textures.size(), k.builtinSamplers.size(), k.inBuffers.size(),
                                 k.outBuffers.size()};
        const char* what[] = {"constant buffers", "textures", "samplers", "input buffers", "output buffers"};
        for (int i = 0; i < 5; ++i)
            if (counts[i] > kMaxComputeTableEntries)
            {
                VOREL_ERROR_FORMAT("Compute shader '%s': kernel '%s' uses %d %s; at most %d are supported", GetName(),
                                   k.name.GetName(), (int)counts[i], what[i], (int)kMaxComputeTableEntries);
                return false;
            }
    }
    int64_t total = 0;
    for (const ComputeShaderCB& cb : m_ConstantBuffers)
    {
        if (cb.byteSize < 0)
        {
            VOREL_ERROR_FORMAT("Compute shader '%s': constant buffer '%s' has a negative size", GetName(),
                               cb.name.GetName());
            return false;
        }
        for (const ComputeShaderParam& p : cb.params)
            if (p.offset < 0)
            {
                VOREL_ERROR_FORMAT("Compute shader '%s': parameter '%s' has a negative offset", GetName(),
                                   p.name.GetName());
                return false;
            }
        total += cb.byteSize;
        if (total > kMaxComputeConstantBufferBytes)
        {
            VOREL_ERROR_FORMAT("Compute shader '%s': its constant buffers take more than %d bytes", GetName(),
                               (int)kMaxComputeConstantBufferBytes);
            return false;
        }
    }

    GfxDevice& device = GetGfxDevice();
    m_KernelStates.resize(m_Kernels.size());
    for (size_t i = 0; i < m_Kernels.size(); ++i)
    {
        const ComputeShaderKernel& k = m_Kernels[i];
        ComputeKernelState& s = m_KernelStates[i];
        std::memset(&s, 0, sizeof(s));
        s.program = device.CreateComputeProgram(k.code.data(), k.code.size());
        std::fill(s.cbBindPoints, s.cbBindPoints + kMaxComputeTableEntries, -1);
        for (const ComputeShaderResource& r : k.cbs)
            for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
                if (m_ConstantBuffers[b].name == r.name)
                {
                    s.cbBindPoints[b] = r.bindPoint;
                    break;
                }
        for (size_t t = 0; t < k.textures.size(); ++t)
            s.textureBindPoints[t] = k.textures[t].bindPoint;
        for (size_t t = 0; t < k.builtinSamplers.size(); ++t)
            s.samplers[t] = (uint32_t(k.builtinSamplers[t].bindPoint) & 0xFFFFu) | (uint32_t(k.builtinSamplers[t].sampler) << 16);
        for (size_t t = 0; t < k.inBuffers.size(); ++t)
            s.inBufferBindPoints[t] = k.inBuffers[t].bindPoint;
        for (size_t t = 0; t < k.outBuffers.size(); ++t)
            s.outBindPoints[t] = uint32_t(k.outBuffers[t].bindPoint);
    }
    int32_t offset = 0;
    for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
    {
        m_CBOffsets[b] = offset;
        m_CBSizes[b] = uint32_t(m_ConstantBuffers[b].byteSize);
        offset += m_ConstantBuffers[b].byteSize;
    }
    m_CBTotalSize = offset;
    m_CBData.assign(size_t(offset), 0);
    m_DirtyMask = 0;
    device.CreateComputeConstantBuffers(unsigned(m_ConstantBuffers.size()), m_CBSizes, m_CBHandles);
    m_HasConstantBuffers = true;
    return true;
}

void ComputeShader::DestroyRuntimeData()
{
    if (!m_KernelStates.empty() || m_HasConstantBuffers)
    {
        GfxDevice& device = GetGfxDevice();
        for (ComputeKernelState& s : m_KernelStates)
            device.DestroyComputeProgram(s.program);
        if (m_HasConstantBuffers)
            device.DestroyComputeConstantBuffers(unsigned(std::min<size_t>(m_ConstantBuffers.size(), kMaxComputeTableEntries)),
                                                 m_CBHandles);
    }
    m_KernelStates.clear();
    std::memset(m_CBHandles, 0, sizeof(m_CBHandles));
    std::vector<uint8_t>().swap(m_CBData);
    m_CBTotalSize = 0;
    m_DirtyMask = 0;
    m_HasConstantBuffers = false;
}

int ComputeShader::FindKernel(FastPropertyName name) const
{
    for (size_t i = 0; i < m_Kernels.size(); ++i)
        if (m_Kernels[i].name == name)
            return (int)i;
    return -1;
}

void ComputeShader::SetValueParam(FastPropertyName name, int byteCount, const void* data)
{
    // Refused assets have no data block to write into.
    if (!m_HasConstantBuffers || byteCount < 0)
        return;
    for (size_t b = 0; b < m_ConstantBuffers.size(); ++b)
    {
        const ComputeShaderCB& cb = m_ConstantBuffers[b];
        for (const ComputeShaderParam& p : cb.params)
        {
            if (p.name != name)
                continue;
            if (p.offset >= cb.byteSize || int64_t(p.offset) + byteCount > cb.byteSize)
                return;
            m_DirtyMask |= 1u << b;
            if (byteCount)
                std::memcpy(m_CBData.data() + m_CBOffsets[b] + p.offset, data, size_t(byteCount));
        }
    }
}

void ComputeShader::SetTextureParam(int kernelIndex, FastPropertyName name, TextureID texture)
{
    if (kernelIndex < 0 || kernelIndex >= GetKernelStateCount())
        return;
    const ComputeShaderKernel& k = m_Kernels[kernelIndex];
    ComputeKernelState& s = m_KernelStates[kernelIndex];
    for (size_t t = 0; t < k.textures.size(); ++t)
        if (k.textures[t].name == name)
        {
            s.textures[t] = texture;
            break;
        }
    for (size_t t = 0; t < k.outBuffers.size(); ++t)
        if (k.outBuffers[t].name == name)
        {
            s.outTextures[t] = texture;
            s.outBindPoints[t] |= kComputeOutputIsTexture;
            break;
        }
}

void ComputeShader::SetBufferParam(int kernelIndex, FastPropertyName name, ComputeBufferID buffer)
{
    if (kernelIndex < 0 || kernelIndex >= GetKernelStateCount())
        return;
    const ComputeShaderKernel& k = m_Kernels[kernelIndex];
    ComputeKernelState& s = m_KernelStates[kernelIndex];
    for (size_t t = 0; t < k.inBuffers.size(); ++t)
        if (k.inBuffers[t].name == name)
        {
            s.inBuffers[t] = buffer;
            break;
        }
    for (size_t t = 0; t < k.outBuffers.size(); ++t)
        if (k.outBuffers[t].name == name)
        {
            s.outBuffers[t] = buffer;
            s.outBindPoints[t] &= ~kComputeOutputIsTexture;
            break;
        }
}

void ComputeShader::Dispatch(int kernelIndex, int x, int y, int z)
{
    if (!GetGraphicsCaps().hasComputeShaders)
    {
        VOREL_ERROR("Platform does not support compute shaders");
        return;
    }
    if (kernelIndex < 0 || kernelIndex >= GetKernelStateCount())
        return;
    GfxDevice& device = GetGfxDevice();
    const ComputeShaderKernel& k = m_Kernels[kernelIndex];
    ComputeKernelState& s = m_KernelStates[kernelIndex];
    const unsigned cbCount = unsigned(m_ConstantBuffers.size());
    device.UpdateComputeConstantBuffers(cbCount, m_CBHandles, m_DirtyMask, size_t(m_CBTotalSize), m_CBData.data());
    device.UpdateComputeResources(unsigned(k.textures.size()), s.textures, unsigned(k.builtinSamplers.size()), s.samplers,
                                  unsigned(k.inBuffers.size()), s.inBuffers, s.outBindPoints);
    device.DispatchComputeProgram(s.program, unsigned(x), unsigned(y), unsigned(z));
    for (unsigned b = 0; b < cbCount; ++b)
        if (s.cbBindPoints[b] >= 0)
            m_DirtyMask &= ~(1u << b);
}

// ---- compute buffers ----

bool ComputeBuffer::Create(int count, int stride, uint32_t type)
{
    if (count < 0 || stride < 0)
    {
        VOREL_ERROR_FORMAT("Compute buffer count (%d) and stride (%d) must not be negative", count, stride);
        return false;
    }
    m_Count = count;
    m_Stride = stride;
    m_Type = type;
    if (!m_Linked)
    {
        m_Previous = nullptr;
        m_Next = g_FirstBuffer;
        if (g_FirstBuffer)
            g_FirstBuffer->m_Previous = this;
        g_FirstBuffer = this;
        m_Linked = true;
        ++g_BufferCount;
    }
    GfxDevice& device = GetGfxDevice();
    m_BufferID = device.CreateComputeBufferID();
    device.CreateComputeBuffer(m_BufferID, size_t(count), size_t(stride), type);
    return true;
}

void ComputeBuffer::Release()
{
    if (m_BufferID)
    {
        GfxDevice& device = GetGfxDevice();
        device.DestroyComputeBuffer(m_BufferID);
        device.FreeComputeBufferID(m_BufferID);
        m_BufferID = 0;
    }
    if (m_Linked)
    {
        if (m_Previous)
            m_Previous->m_Next = m_Next;
        else
            g_FirstBuffer = m_Next;
        if (m_Next)
            m_Next->m_Previous = m_Previous;
        m_Previous = m_Next = nullptr;
        m_Linked = false;
        --g_BufferCount;
    }
}

size_t ComputeBuffer::TransferSize(size_t byteCount) const
{
    if (m_Stride <= 0)
        return 0;
    const uint64_t capacity = uint64_t(uint32_t(m_Count)) * uint64_t(uint32_t(m_Stride));
    const uint64_t size = std::min<uint64_t>(capacity, byteCount);
    return size_t(size - size % uint64_t(m_Stride));
}

void ComputeBuffer::SetData(const void* data, size_t byteCount)
{
    if (!data || !byteCount || !m_BufferID)
        return;
    GetGfxDevice().SetComputeBufferData(m_BufferID, data, TransferSize(byteCount));
}

void ComputeBuffer::GetData(void* data, size_t byteCount)
{
    if (!data || !byteCount || !m_BufferID)
        return;
    GetGfxDevice().GetComputeBufferData(m_BufferID, data, TransferSize(byteCount));
}

void ComputeBuffer::CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t byteOffset)
{
    if (!source || !source->m_BufferID || !destination || !destination->m_BufferID)
        return;
    // Only append and counter buffers carry a count.
    if (!(source->m_Type & (2u | 4u)))
        return;
    GetGfxDevice().CopyComputeBufferCount(source->m_BufferID, destination->m_BufferID, byteOffset);
}

size_t ComputeBuffer::GetLiveCount()
{
    return g_BufferCount;
}

void ComputeBuffer::UnlinkAll()
{
    while (g_FirstBuffer)
    {
        ComputeBuffer* b = g_FirstBuffer;
        g_FirstBuffer = b->m_Next;
        b->m_Previous = b->m_Next = nullptr;
        b->m_Linked = false;
    }
    g_BufferCount = 0;
}
