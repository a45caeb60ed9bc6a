#pragma once

// The inputs of one GPU program: value, texture and buffer parameters and constant buffers, and
// where the per-object built-in matrices land.

#include "Runtime/GfxDevice/BuiltinShaderParams.h"

#include <set>
#include <vector>

// The names and byte total of a pass's property set, grown as programs add parameters.
struct GpuProgramPropertySet
{
    std::set<int> names;
    uint32_t byteTotal = 0;
};

namespace Tintscript { class PropertySheet; class TexEnv; }

// Collects the values of a prepared buffer that came from outside the material's own sheet
// (global sheet, built-ins, defaults), with their byte offsets; the pass value hashing reads it.
struct GpuProgramValueRecorder
{
    struct Value
    {
        int32_t nameIndex;
        const void* value; // null when the value is the default
        uint32_t offset;   // from the buffer start
    };
    struct Texture
    {
        int32_t nameIndex;
        int32_t matrixName;
        const Tintscript::TexEnv* texEnv;
        int32_t dimension;
        uint32_t offset;
        uint32_t bits; // 1: environment from the global sheet or built-ins; 2: its matrix likewise
    };
    std::vector<Value> floats, vectors, matrices, buffers;
    std::vector<Texture> textures;
};

class GpuProgramParameters
{
public:
    struct ValueParameter
    {
        int32_t nameIndex;
        int32_t gpuIndex;
        int32_t arraySize;
        int32_t valueType; // 0 float, 1 integer, 2 boolean (0 for matrices)
        uint8_t rows;
        uint8_t cols;
    };
    struct ParamNameEntry
    {
        int32_t nameIndex;
        uint32_t location; // low 16 bits constant buffer (0xFFFF top level), high 16 bits position
    };
    struct TextureParameter
    {
        int32_t nameIndex, gpuIndex, samplerIndex, dimension;
    };
    struct BufferParameter
    {
        int32_t nameIndex, gpuIndex;
    };
    struct ConstantBuffer
    {
        int32_t nameIndex;
        std::vector<ValueParameter> valueParams;
        int32_t size;
        int32_t bindIndex;
    };
    enum Status { kStatusNew = 0, kStatusChanged = 1, kStatusFinished = 2 };

    // Bytes one value parameter takes in the value buffer.
    static uint32_t ValueParamSize(int rows, int cols, int arraySize);

    void AddVectorParam(int gpuIndex, int valueType, int dimension, const char* name, int constantBuffer,
                        GpuProgramPropertySet* propertySet);
    void AddMatrixParam(int gpuIndex, const char* name, int rows, int cols, int constantBuffer,
                        GpuProgramPropertySet* propertySet, int arraySize = 1);
    void AddTextureParam(int gpuIndex, int samplerIndex, const char* name, int dimension,
                         GpuProgramPropertySet* propertySet);
    void AddBufferParam(int gpuIndex, const char* name, GpuProgramPropertySet* propertySet);
    int AddConstantBuffer(const char* name, int size, int bindIndex);
    // Drops every constant buffer with its value parameters (a program's blocks are read again).
    void ClearConstantBuffers();

    void Finish();
    void FinishIfChanged()
    {
        if (m_Status == kStatusChanged)
            Finish();
    }
    // Writes exactly GetValuesSize() bytes of values for the sheet into buffer; answers the end.
    uint8_t* PrepareValues(const Tintscript::PropertySheet* sheet, uint8_t* buffer, const uint8_t* bufferStart,
                           GpuProgramValueRecorder* recorder, bool* outIncomplete);

    const ValueParameter* FindParam(int nameIndex, int* outConstantBuffer = nullptr) const;
    const TextureParameter* FindTextureParam(int nameIndex, int dimension) const;

    const std::vector<ValueParameter>& GetValueParams() const { return m_ValueParams; }
    const std::vector<ParamNameEntry>& GetNameMap() const { return m_NameMap; }
    const std::vector<TextureParameter>& GetTextureParams() const { return m_TextureParams; }
    const std::vector<BufferParameter>& GetBufferParams() const { return m_BufferParams; }
    const std::vector<ConstantBuffer>& GetConstantBuffers() const { return m_ConstantBuffers; }
    const BuiltinShaderParamIndices& GetBuiltinParams() const { return m_BuiltinParams; }
    uint32_t GetValuesSize() const { return m_ValuesSize; }
    int GetStatus() const { return m_Status; }

private:
    std::vector<ValueParameter>& ListFor(int constantBuffer);

    std::vector<ValueParameter> m_ValueParams;
    std::vector<ParamNameEntry> m_NameMap;
    std::vector<TextureParameter> m_TextureParams;
    std::vector<BufferParameter> m_BufferParams;
    std::vector<ConstantBuffer> m_ConstantBuffers;
    BuiltinShaderParamIndices m_BuiltinParams;
    uint32_t m_ValuesSize = 0;
    int m_Status = kStatusNew;
};
