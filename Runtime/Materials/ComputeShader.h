#pragma once

// Class 72: precompiled compute kernels with their constant buffers and resource bindings, and
// the script-facing compute buffers. The run-time tables hold 16 entries each: an asset whose
// lists exceed them, or whose buffer sizes and offsets are negative or add up to more than 1 MB,
// is refused at load (no run-time data, every dispatch a no-op after its message). The devices
// of this system report no compute support, so every dispatch ends with an error message; the
// bookkeeping is complete. Main thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Materials/SavedProperties.h"
#include "Runtime/Objects/NamedObject.h"

#include <cstdint>
#include <string>
#include <vector>

struct ComputeShaderResource
{
    FastPropertyName name;
    int32_t bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderResource"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderBuiltinSampler
{
    int32_t sampler = 0;
    int32_t bindPoint = 0;
    static const char* GetTypeString() { return "ComputeShaderBuiltinSampler"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(sampler, "sampler");
        transfer.Transfer(bindPoint, "bindPoint");
    }
};

struct ComputeShaderParam
{
    FastPropertyName name;
    int32_t type = 0, offset = 0, arraySize = 0, rowCount = 0, colCount = 0;
    static const char* GetTypeString() { return "ComputeShaderParam"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(type, "type");
        transfer.Transfer(offset, "offset");
        transfer.Transfer(arraySize, "arraySize");
        transfer.Transfer(rowCount, "rowCount");
        transfer.Transfer(colCount, "colCount");
    }
};

struct ComputeShaderCB
{
    FastPropertyName name;
    int32_t byteSize = 0;
    std::vector<ComputeShaderParam> params;
    static const char* GetTypeString() { return "ComputeShaderCB"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(byteSize, "byteSize");
        transfer.Transfer(params, "params");
    }
};

struct ComputeShaderKernel
{
    FastPropertyName name;
    std::vector<ComputeShaderResource> cbs;
    std::vector<ComputeShaderResource> textures;
    std::vector<ComputeShaderBuiltinSampler> builtinSamplers;
    std::vector<ComputeShaderResource> inBuffers;
    std::vector<ComputeShaderResource> outBuffers;
    std::vector<uint8_t> code;
    static const char* GetTypeString() { return "ComputeShaderKernel"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(name, "name");
        transfer.Transfer(cbs, "cbs");
        transfer.Transfer(textures, "textures");
        transfer.Transfer(builtinSamplers, "builtinSamplers");
        transfer.Transfer(inBuffers, "inBuffers");
        transfer.Transfer(outBuffers, "outBuffers");
        transfer.Transfer(code, "code");
        transfer.Align();
    }
};

enum { kMaxComputeTableEntries = 16, kMaxComputeConstantBufferBytes = 1 << 20 };
// Output bind point bit: a texture, not a buffer, is bound there.
enum : uint32_t { kComputeOutputIsTexture = 0x80000000u };

struct ComputeKernelState
{
    NativeHandle program;
    int32_t cbBindPoints[kMaxComputeTableEntries];
    int32_t textureBindPoints[kMaxComputeTableEntries];
    TextureID textures[kMaxComputeTableEntries];
    uint32_t samplers[kMaxComputeTableEntries];
    int32_t inBufferBindPoints[kMaxComputeTableEntries];
    ComputeBufferID inBuffers[kMaxComputeTableEntries];
    uint32_t outBindPoints[kMaxComputeTableEntries];
    ComputeBufferID outBuffers[kMaxComputeTableEntries];
    TextureID outTextures[kMaxComputeTableEntries];
};

class ComputeShader : public NamedObject
{
    VOREL_OBJECT_CLASS(ComputeShader, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    ComputeShader(MemoryLabel label, ObjectCreationMode mode);
    ~ComputeShader() override;

    void AfterLoad(AwakeFromLoadMode mode) override;

    // The first kernel of that name; -1 when none.
    int FindKernel(FastPropertyName name) const;
    // Writes into every parameter of the name; a write that would leave its buffer stops the
    // whole operation.
    void SetValueParam(FastPropertyName name, int byteCount, const void* data);
    void SetTextureParam(int kernelIndex, FastPropertyName name, TextureID texture);
    void SetBufferParam(int kernelIndex, FastPropertyName name, ComputeBufferID buffer);
    void Dispatch(int kernelIndex, int x, int y, int z);

    // False (with an error naming the kernel or the count) when the asset breaks the limits.
    bool CreateRuntimeData();
    void DestroyRuntimeData();

    std::vector<ComputeShaderKernel>& GetKernels() { return m_Kernels; }
    std::vector<ComputeShaderCB>& GetConstantBuffers() { return m_ConstantBuffers; }
    int GetKernelStateCount() const { return (int)m_KernelStates.size(); }
    const ComputeKernelState& GetKernelState(int i) const { return m_KernelStates[i]; }
    uint32_t GetDirtyMask() const { return m_DirtyMask; }
    const std::vector<uint8_t>& GetConstantBufferData() const { return m_CBData; }
    int GetConstantBufferOffset(int i) const { return m_CBOffsets[i]; }

private:
    std::vector<ComputeShaderKernel> m_Kernels;
    std::vector<ComputeShaderCB> m_ConstantBuffers;

    std::vector<ComputeKernelState> m_KernelStates;
    std::vector<uint8_t> m_CBData;
    int32_t m_CBTotalSize;
    uint32_t m_DirtyMask;
    int32_t m_CBOffsets[kMaxComputeTableEntries];
    uint32_t m_CBSizes[kMaxComputeTableEntries];
    ComputeBufferID m_CBHandles[kMaxComputeTableEntries];
    bool m_HasConstantBuffers;
};

template<class TransferFunction>
void ComputeShader::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    if constexpr (!TransferFunction::kIsRemapping)
    {
        transfer.Transfer(m_Kernels, "kernels");
        transfer.Transfer(m_ConstantBuffers, "constantBuffers");
    }
}

// A GPU buffer for kernels and materials; not an engine object, owned by its script object.
class ComputeBuffer
{
public:
    // False, creating nothing, for a negative count or stride.
    bool Create(int count, int stride, uint32_t type);
    void Release();
    void SetData(const void* data, size_t byteCount);
    void GetData(void* data, size_t byteCount);
    static void CopyCount(ComputeBuffer* source, ComputeBuffer* destination, uint32_t byteOffset);

    int GetCount() const { return m_Count; }
    int GetStride() const { return m_Stride; }
    uint32_t GetType() const { return m_Type; }
    ComputeBufferID GetBufferID() const { return m_BufferID; }
    // The live buffers (the clean-up at exit unlinks them).
    static size_t GetLiveCount();
    static void UnlinkAll();

private:
    // The bytes a transfer of byteCount moves: min(count x stride, byteCount) in whole elements.
    size_t TransferSize(size_t byteCount) const;

    int32_t m_Count = 0;
    int32_t m_Stride = 0;
    uint32_t m_Type = 0;
    ComputeBufferID m_BufferID = 0;
    ComputeBuffer* m_Previous = nullptr;
    ComputeBuffer* m_Next = nullptr;
    bool m_Linked = false;
};
