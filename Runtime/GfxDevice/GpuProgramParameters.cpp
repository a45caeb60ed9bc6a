#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Log/LogAssert.h"

namespace GpuParamsDetail
{
void GrowPropertySet(GpuProgramPropertySet* set, int nameIndex, uint32_t bytes)
{
    if (set == nullptr || (uint32_t)nameIndex >= (uint32_t)kBuiltinVectorFlag)
        return;
    if (set->names.insert(nameIndex).second)
        set->byteTotal += bytes;
}
} // namespace GpuParamsDetail

using namespace GpuParamsDetail;

uint32_t GpuProgramParameters::ValueParamSize(int rows, int cols, int arraySize)
{
    // Sized by what the value buffer holds: four floats for a scalar or vector, a count word and
    // max(rows * columns * arraySize, 16) floats for a matrix or array.
    if (rows <= 1 && arraySize <= 1)
        return 16;
    const int floats = std::max(rows * cols * arraySize, 16);
    return 4u * (1u + (uint32_t)floats);
}

std::vector<GpuProgramParameters::ValueParameter>& GpuProgramParameters::ListFor(int constantBuffer)
{
    if (constantBuffer >= 0 && constantBuffer < (int)m_ConstantBuffers.size())
        return m_ConstantBuffers[constantBuffer].valueParams;
    return m_ValueParams;
}

void GpuProgramParameters::AddVectorParam(int gpuIndex, int valueType, int dimension, const char* name,
                                          int constantBuffer, GpuProgramPropertySet* propertySet)
{
    if (strcmp(name, "vorel_Scale") == 0)
    {
        const int cbName = constantBuffer >= 0 && constantBuffer < (int)m_ConstantBuffers.size()
                               ? m_ConstantBuffers[constantBuffer].nameIndex : -1;
        m_BuiltinParams.SetVectorParam(name, gpuIndex, dimension, cbName);
        return;
    }
    FastPropertyName prop;
    prop.Init(name);
    ListFor(constantBuffer).push_back(ValueParameter{prop.index, gpuIndex, 1, valueType, 1, (uint8_t)dimension});
    m_ValuesSize += ValueParamSize(1, dimension, 1);
    m_Status = kStatusChanged;
    GrowPropertySet(propertySet, prop.index, 16);
}

void GpuProgramParameters::AddMatrixParam(int gpuIndex, const char* name, int rows, int cols, int constantBuffer,
                                          GpuProgramPropertySet* propertySet, int arraySize)
{
    const int cbName = constantBuffer >= 0 && constantBuffer < (int)m_ConstantBuffers.size()
                           ? m_ConstantBuffers[constantBuffer].nameIndex : -1;
    if (m_BuiltinParams.SetMatrixParam(name, gpuIndex, rows, cols, cbName))
        return;
    FastPropertyName prop;
    prop.Init(name);
    ListFor(constantBuffer).push_back(ValueParameter{prop.index, gpuIndex, arraySize, 0, (uint8_t)rows, (uint8_t)cols});
    m_ValuesSize += ValueParamSize(rows, cols, arraySize);
    m_Status = kStatusChanged;
    GrowPropertySet(propertySet, prop.index, 68);
}

void GpuProgramParameters::AddTextureParam(int gpuIndex, int samplerIndex, const char* name, int dimension,
                                           GpuProgramPropertySet* propertySet)
{
    FastPropertyName prop;
    prop.Init(name);
    m_TextureParams.push_back(TextureParameter{prop.index, gpuIndex, samplerIndex, dimension});
    m_ValuesSize += 80;
    m_Status = kStatusChanged;
    GrowPropertySet(propertySet, prop.index, 80);
}

void GpuProgramParameters::AddBufferParam(int gpuIndex, const char* name, GpuProgramPropertySet* propertySet)
{
    FastPropertyName prop;
    prop.Init(name);
    m_BufferParams.push_back(BufferParameter{prop.index, gpuIndex});
    m_ValuesSize += 4;
    GrowPropertySet(propertySet, prop.index, 4);
}

int GpuProgramParameters::AddConstantBuffer(const char* name, int size, int bindIndex)
{
    FastPropertyName prop;
    prop.Init(name);
    m_ConstantBuffers.push_back(ConstantBuffer{prop.index, {}, size, bindIndex});
    return (int)m_ConstantBuffers.size() - 1;
}

void GpuProgramParameters::ClearConstantBuffers()
{
    for (const ConstantBuffer& cb : m_ConstantBuffers)
        for (const ValueParameter& p : cb.valueParams)
            m_ValuesSize -= ValueParamSize(p.rows, p.cols, p.arraySize);
    m_ConstantBuffers.clear();
    m_Status = kStatusChanged;
}

void GpuProgramParameters::Finish()
{
    if (m_Status == kStatusChanged)
    {
        m_NameMap.clear();
        auto byName = [](const ValueParameter& a, const ValueParameter& b) { return a.nameIndex < b.nameIndex; };
        std::stable_sort(m_ValueParams.begin(), m_ValueParams.end(), byName);
        for (size_t i = 0; i < m_ValueParams.size(); ++i)
            m_NameMap.push_back(ParamNameEntry{m_ValueParams[i].nameIndex, 0xFFFFu | ((uint32_t)i << 16)});
        for (size_t cb = 0; cb < m_ConstantBuffers.size(); ++cb)
        {
            std::vector<ValueParameter>& list = m_ConstantBuffers[cb].valueParams;
            std::stable_sort(list.begin(), list.end(), byName);
            for (size_t i = 0; i < list.size(); ++i)
                m_NameMap.push_back(ParamNameEntry{list[i].nameIndex, (uint32_t)cb | ((uint32_t)i << 16)});
        }
        std::stable_sort(m_NameMap.begin(), m_NameMap.end(),
                         [](const ParamNameEntry& a, const ParamNameEntry& b) { return a.nameIndex < b.nameIndex; });
    }
    m_Status = kStatusFinished;
}

const GpuProgramParameters::ValueParameter* GpuProgramParameters::FindParam(int nameIndex, int* outConstantBuffer) const
{
    for (const ParamNameEntry& e : m_NameMap)
    {
        if (e.nameIndex != nameIndex)
            continue;
        const uint32_t cb = e.location & 0xFFFFu;
        const uint32_t pos = e.location >> 16;
        if (outConstantBuffer)
            *outConstantBuffer = cb == 0xFFFFu ? -1 : (int)cb;
        if (cb == 0xFFFFu)
            return pos < m_ValueParams.size() ? &m_ValueParams[pos] : nullptr;
        if (cb < m_ConstantBuffers.size() && pos < m_ConstantBuffers[cb].valueParams.size())
            return &m_ConstantBuffers[cb].valueParams[pos];
        return nullptr;
    }
    return nullptr;
}

const GpuProgramParameters::TextureParameter* GpuProgramParameters::FindTextureParam(int nameIndex, int dimension) const
{
    for (const TextureParameter& t : m_TextureParams)
        if (t.nameIndex == nameIndex && t.dimension == dimension)
            return &t;
    return nullptr;
}

CreateGpuProgramOutput::~CreateGpuProgramOutput()
{
    delete parameters;
    delete errors;
    delete channelAssigns;
}

GpuProgramParameters& CreateGpuProgramOutput::CreateParameters()
{
    delete parameters;
    parameters = new GpuProgramParameters();
    return *parameters;
}

namespace GpuParamsDetail
{
bool FromOutside(PropertySource s)
{
    return s == kPropertySourceGlobal || s == kPropertySourceBuiltin || s == kPropertySourceDefault;
}

uint8_t* WriteValueParams(const std::vector<GpuProgramParameters::ValueParameter>& params,
                          const Tintscript::PropertySheet* sheet, uint8_t* out, const uint8_t* end,
                          const uint8_t* bufferStart, GpuProgramValueRecorder* recorder)
{
    using Tintscript::PropertySheet;
    for (const GpuProgramParameters::ValueParameter& p : params)
    {
        FastPropertyName name;
        name.index = p.nameIndex;
        PropertySource source;
        const uint32_t size = GpuProgramParameters::ValueParamSize(p.rows, p.cols, p.arraySize);
        if (out + size > end)
        {
            VOREL_ERROR("GpuProgramParameters::PrepareValues would write past the value buffer");
            return out;
        }
        float* f = reinterpret_cast<float*>(out);
        if (p.rows <= 1 && p.arraySize <= 1)
        {
            if (p.cols == 1)
            {
                const float& v = PropertySheet::GetFloatValue(sheet, name, &source);
                f[0] = v;
                f[1] = f[2] = f[3] = 0.0f;
                if (recorder && FromOutside(source))
                    recorder->floats.push_back({p.nameIndex, source == kPropertySourceDefault ? nullptr : &v,
                                                (uint32_t)(out - bufferStart)});
            }
            else
            {
                const Vector4f& v = PropertySheet::GetVectorValue(sheet, name, &source);
                memcpy(f, &v, 16);
                if (recorder && FromOutside(source))
                    recorder->vectors.push_back({p.nameIndex, source == kPropertySourceDefault ? nullptr : &v,
                                                 (uint32_t)(out - bufferStart)});
            }
            out += 16;
            continue;
        }
        const int wanted = std::max(p.rows * p.cols * p.arraySize, 16);
        int count = 0;
        const float* values = PropertySheet::GetMatrixValue(sheet, name, wanted, count, &source);
        count = std::max(0, std::min(count, wanted));
        int32_t n = count;
        memcpy(out, &n, 4);
        memcpy(out + 4, values, sizeof(float) * (size_t)count);
        if (recorder && FromOutside(source))
            recorder->matrices.push_back({p.nameIndex, source == kPropertySourceDefault ? nullptr : values,
                                          (uint32_t)(out + 4 - bufferStart)});
        out += size;
    }
    return out;
}
} // namespace GpuParamsDetail

uint8_t* GpuProgramParameters::PrepareValues(const Tintscript::PropertySheet* sheet, uint8_t* buffer,
                                             const uint8_t* bufferStart, GpuProgramValueRecorder* recorder,
                                             bool* outIncomplete)
{
    using Tintscript::PropertySheet;
    FinishIfChanged();
    static_assert(sizeof(TexEnvData) == 80, "a texture binding record takes 80 bytes of the value buffer");
    const uint8_t* end = buffer + m_ValuesSize;
    uint8_t* out = WriteValueParams(m_ValueParams, sheet, buffer, end, bufferStart, recorder);
    for (const ConstantBuffer& cb : m_ConstantBuffers)
        out = WriteValueParams(cb.valueParams, sheet, out, end, bufferStart, recorder);
    for (const TextureParameter& t : m_TextureParams)
    {
        if (out + 80 > end)
        {
            VOREL_ERROR("GpuProgramParameters::PrepareValues would write past the value buffer");
            return out;
        }
        FastPropertyName name;
        name.index = t.nameIndex;
        PropertySource source;
        Tintscript::TexEnv* env = PropertySheet::GetTexEnvForName(sheet, name, t.dimension, &source);
        TexEnvData record;
        env->PrepareData(t.samplerIndex, -1, sheet, record);
        memcpy(out, &record, 80);
        if (source == kPropertySourceDefault)
        {
            if (outIncomplete)
                *outIncomplete = true;
        }
        else if (recorder)
        {
            uint32_t bits = (source == kPropertySourceGlobal || source == kPropertySourceBuiltin) ? 1u : 0u;
            if (env->m_MatrixName != -1)
            {
                FastPropertyName matrixName;
                matrixName.index = env->m_MatrixName;
                int count;
                PropertySource ms;
                PropertySheet::GetMatrixValue(sheet, matrixName, 16, count, &ms);
                if (FromOutside(ms))
                    bits |= 2u;
            }
            if (bits)
                recorder->textures.push_back({t.nameIndex, env->m_MatrixName, env, t.dimension,
                                              (uint32_t)(out - bufferStart), bits});
        }
        out += 80;
    }
    for (const BufferParameter& b : m_BufferParams)
    {
        if (out + 4 > end)
        {
            VOREL_ERROR("GpuProgramParameters::PrepareValues would write past the value buffer");
            return out;
        }
        FastPropertyName name;
        name.index = b.nameIndex;
        PropertySource source;
        const ComputeBufferID id = PropertySheet::GetComputeBufferValue(sheet, name, &source);
        memcpy(out, &id, 4);
        if (recorder && FromOutside(source))
            recorder->buffers.push_back({b.nameIndex, nullptr, (uint32_t)(out - bufferStart)});
        out += 4;
    }
    return out;
}
