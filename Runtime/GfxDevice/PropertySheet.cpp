#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Core/Log/LogAssert.h"

#include <cmath>

namespace PropertySheetDetail
{
Tintscript::PropertySheet* g_GlobalProperties = nullptr;
Tintscript::TexEnv* g_DefaultTexEnvs[6] = {};
TextureID g_DefaultTextureIDs[6] = {};
const float kZeroFloat = 0.0f;
const Vector4f kZeroVector(0, 0, 0, 0);
const float kIdentityMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

bool IsBuiltin(FastPropertyName name) { return (uint32_t)name.index >= kBuiltinVectorFlag; }

BuiltinShaderParamValues* DeviceValues()
{
    return IsGfxDeviceCreated() ? &GetGfxDevice().GetBuiltinParamValues() : nullptr;
}

// The texture ID of a default texture name: the global sheet's or the device's environment.
TextureID DefaultNameTextureID(int defaultName)
{
    if (defaultName == -1)
        return 0;
    FastPropertyName name;
    name.index = defaultName;
    if (name.IsBuiltinTexEnv())
    {
        BuiltinShaderParamValues* values = DeviceValues();
        return values ? values->GetTexEnvParam(name.BuiltinIndex()).m_TextureID : 0;
    }
    if (name.IsBuiltin() || g_GlobalProperties == nullptr)
        return 0;
    const Tintscript::TexEnv* env = g_GlobalProperties->GetTexEnv(name);
    return env ? env->m_TextureID : 0;
}

bool Fits(const Tintscript::TexEnv* env, int wanted)
{
    return env && env->m_TextureID != 0 && (wanted == kTexDimAny || env->m_TextureDimension == wanted);
}

// The sheet's value of a name, else the global sheet's when that is another sheet; null, with the
// source left as it is, when neither holds it.
template<class Map>
const typename Map::mapped_type* FindSheetOrGlobalValue(const Tintscript::PropertySheet* sheet,
                                                        const Map& (Tintscript::PropertySheet::*values)() const,
                                                        FastPropertyName name, PropertySource& source)
{
    if (sheet)
    {
        const Map& own = (sheet->*values)();
        auto it = own.find(name);
        if (it != own.end())
        {
            source = kPropertySourceSheet;
            return &it->second;
        }
    }
    if (g_GlobalProperties && g_GlobalProperties != sheet)
    {
        const Map& global = (g_GlobalProperties->*values)();
        auto it = global.find(name);
        if (it != global.end())
        {
            source = kPropertySourceGlobal;
            return &it->second;
        }
    }
    return nullptr;
}
} // namespace PropertySheetDetail

using namespace PropertySheetDetail;

const char* TextureDimensionName(int dimension)
{
    static const char* const kNames[6] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < 6 ? kNames[dimension] : "unknown";
}

void SetDefaultTextureIDForDimension(int dimension, TextureID id)
{
    if (dimension >= 0 && dimension < 6)
        g_DefaultTextureIDs[dimension] = id;
}

TextureID GetDefaultTextureIDForDimension(int dimension)
{
    return dimension >= 0 && dimension < 6 ? g_DefaultTextureIDs[dimension] : 0;
}

namespace Tintscript
{
TexEnv::TexEnv(const TexEnv& o)
    : m_TextureDimension(o.m_TextureDimension), m_PropertyDimension(o.m_PropertyDimension),
      m_AssignedTextureID(o.m_AssignedTextureID), m_TextureID(o.m_TextureID), m_Texture(nullptr),
      m_TextureUsers(nullptr), m_TextureUserIndex(0), m_Owner(nullptr), m_ScaleOffsetVector(nullptr), m_UVScale{o.m_UVScale[0], o.m_UVScale[1]},
      m_MipBias(o.m_MipBias), m_Matrix(o.m_Matrix), m_MatrixName(o.m_MatrixName),
      m_ScaleOffset{o.m_ScaleOffset[0], o.m_ScaleOffset[1], o.m_ScaleOffset[2], o.m_ScaleOffset[3]},
      m_IsIdentity(o.m_IsIdentity), m_TexGen(o.m_TexGen), m_DefaultName(o.m_DefaultName)
{
    if (o.m_TextureUsers)
        o.m_TextureUsers->Add(this, o.m_Texture);
}

TexEnv::~TexEnv()
{
    if (m_TextureUsers)
        m_TextureUsers->Remove(this, m_TextureUserIndex);
}

void TexEnv::AssignTextureID(TextureID id, int dimension, Vector4f* st)
{
    m_ScaleOffsetVector = st;
    m_AssignedTextureID = id;
    m_TextureID = id != 0 ? id : DefaultNameTextureID(m_DefaultName);
    m_TextureDimension = dimension;
    m_UVScale[0] = m_UVScale[1] = 1.0f;
    m_MipBias = 0.0f;
    if (m_TextureUsers)
        m_TextureUsers->Remove(this, m_TextureUserIndex);
}

void TexEnv::SetTexture(TextureID id, float x, float y)
{
    m_TextureID = id;
    m_MipBias = 0.0f;
    if (m_TextureUsers)
        m_TextureUsers->Remove(this, m_TextureUserIndex);
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    m_ScaleOffsetVector = nullptr;
}

void TexEnv::SetScale(float x, float y)
{
    if (fabsf(x - 1.0f) < 1e-6f && fabsf(y - 1.0f) < 1e-6f)
    {
        m_ScaleOffset[0] = m_ScaleOffset[1] = 1.0f;
        m_Matrix[0] = m_Matrix[5] = 1.0f;
        return;
    }
    m_ScaleOffset[0] = x;
    m_ScaleOffset[1] = y;
    m_Matrix[0] = x;
    m_Matrix[5] = y;
    m_IsIdentity = 0;
}

void TexEnv::SetOffset(float x, float y)
{
    if (fabsf(x) < 1e-6f && fabsf(y) < 1e-6f)
    {
        m_ScaleOffset[2] = m_ScaleOffset[3] = 0.0f;
        m_Matrix[12] = m_Matrix[13] = 0.0f;
        return;
    }
    m_ScaleOffset[2] = x;
    m_ScaleOffset[3] = y;
    m_Matrix[12] = x;
    m_Matrix[13] = y;
    m_IsIdentity = 0;
}

void TexEnv::SetScaleOffsetComponent(int c, float v)
{
    m_IsIdentity = 0;
    m_ScaleOffset[c & 3] = v;
    m_Matrix[0] = m_ScaleOffset[0];
    m_Matrix[5] = m_ScaleOffset[1];
    m_Matrix[12] = m_ScaleOffset[2];
    m_Matrix[13] = m_ScaleOffset[3];
}

void TexEnv::SetMatrix(const float matrix[16])
{
    m_MatrixName = -1;
    memcpy(m_Matrix.m_Data, matrix, sizeof(m_Matrix.m_Data));
    m_IsIdentity = 0;
}

void TexEnv::SetMipBias(float bias)
{
    m_MipBias = bias;
    if (m_Owner && m_Owner->m_OwnerMaterial)
        m_Owner->m_OwnerMaterialDirty = true;
}

void TexEnv::SetUVScale(float x, float y)
{
    m_UVScale[0] = x;
    m_UVScale[1] = y;
    if (m_ScaleOffsetVector)
        *m_ScaleOffsetVector = Vector4f(x * m_ScaleOffset[0], y * m_ScaleOffset[1], m_ScaleOffset[2], m_ScaleOffset[3]);
    if (m_Owner && m_Owner->m_OwnerMaterial)
        m_Owner->m_OwnerMaterialDirty = true;
}

void TexEnv::PrepareData(int slot, int matrixProperty, const PropertySheet* sheet, ::TexEnvData& out)
{
    memset(&out, 0, sizeof(out));
    // Without a texture of its own the environment reads the default table at every use (not
    // kept), so a later graphics start-up's defaults replace an earlier one's.
    TextureID textureID = m_TextureID;
    int dimension = m_TextureDimension;
    if (textureID == 0)
    {
        textureID = GetDefaultTextureIDForDimension(m_PropertyDimension);
        if (dimension == kTexDimNone || dimension == kTexDimAny)
            dimension = kTexDim2D;
    }
    out.textureID = textureID;
    out.word = (uint32_t)slot;
    out.mipBias = m_MipBias;
    uint16_t flags = (uint16_t)((dimension & 0xF) | ((m_TexGen & 0xF) << 4));
    bool identity;
    const int matrixName = matrixProperty != -1 ? matrixProperty : m_MatrixName;
    if (matrixName != -1)
    {
        FastPropertyName name;
        name.index = matrixName;
        int count = 0;
        const float* m = PropertySheet::GetMatrixValue(sheet, name, 16, count);
        memcpy(out.matrix, kIdentityMatrix, sizeof(out.matrix));
        memcpy(out.matrix, m, sizeof(float) * (size_t)std::min(count, 16));
        identity = false;
    }
    else
    {
        memcpy(out.matrix, m_Matrix.m_Data, sizeof(out.matrix));
        identity = m_IsIdentity != 0;
    }
    if (m_UVScale[0] != 1.0f || m_UVScale[1] != 1.0f)
    {
        for (int i = 0; i < 4; ++i)
        {
            out.matrix[i * 4] *= m_UVScale[0];
            out.matrix[i * 4 + 1] *= m_UVScale[1];
        }
        identity = false;
    }
    if (identity)
        flags |= 0x100;
    out.flags = flags;
}

PropertySheet::PropertySheet() : m_OwnerMaterial(nullptr), m_OwnerMaterialDirty(false) {}

PropertySheet::PropertySheet(const PropertySheet& other)
    : ThreadSharedObject(), m_OwnerMaterial(nullptr), m_OwnerMaterialDirty(false), m_Floats(other.m_Floats),
      m_Vectors(other.m_Vectors), m_Matrices(other.m_Matrices), m_MatrixData(other.m_MatrixData),
      m_ColorNames(other.m_ColorNames), m_ComputeBuffers(other.m_ComputeBuffers)
{
    for (const auto& it : other.m_TexEnvs)
    {
        TexEnvEntry entry = {new TexEnv(*it.second.texEnv), nullptr, nullptr};
        entry.texEnv->m_Owner = this;
        TexEnvEntry& stored = m_TexEnvs.insert(std::make_pair(it.first, entry)).first->second;
        UpdateTexEnvCompanions(it.first, stored);
        if (it.second.scaleOffsetValue && stored.scaleOffsetValue)
            *stored.scaleOffsetValue = *it.second.scaleOffsetValue;
        if (it.second.texelSizeValue && stored.texelSizeValue)
            *stored.texelSizeValue = *it.second.texelSizeValue;
        if (it.second.texEnv->m_ScaleOffsetVector)
            stored.texEnv->m_ScaleOffsetVector = stored.scaleOffsetValue;
    }
}

PropertySheet::~PropertySheet()
{
    for (auto& it : m_TexEnvs)
        delete it.second.texEnv;
}

void PropertySheet::SetVectorComponent(FastPropertyName name, int component, float value)
{
    auto result = m_Vectors.insert(std::make_pair(name, Vector4f(0, 0, 0, 0)));
    result.first->second[component & 3] = value;
}

void PropertySheet::SetMatrix(FastPropertyName name, int count, const float* values)
{
    if (count < 0)
        return;
    auto it = m_Matrices.find(name);
    if (it != m_Matrices.end() && it->second.second >= count)
    {
        memcpy(m_MatrixData.data() + it->second.first, values, sizeof(float) * (size_t)count);
        it->second.second = count;
        return;
    }
    const int start = (int)m_MatrixData.size();
    m_MatrixData.resize_uninitialized(m_MatrixData.size() + (size_t)count);
    memcpy(m_MatrixData.data() + start, values, sizeof(float) * (size_t)count);
    m_Matrices[name] = std::make_pair(start, count);
}

Vector4f* PropertySheet::CompanionVector(FastPropertyName name, const char* suffix, const Vector4f& initial)
{
    const char* base = name.GetName();
    std::string text(base);
    text += suffix;
    int builtin;
    if (IsBuiltinVectorParam(text.c_str(), builtin))
    {
        BuiltinShaderParamValues* values = DeviceValues();
        if (values)
            return &values->GetWritableVectorParam(builtin);
    }
    FastPropertyName companion(text.c_str());
    return &m_Vectors.insert(std::make_pair(companion, initial)).first->second;
}

void PropertySheet::UpdateTexEnvCompanions(FastPropertyName name, TexEnvEntry& entry)
{
    if (entry.scaleOffsetValue == nullptr)
        entry.scaleOffsetValue = CompanionVector(name, "_ST", Vector4f(1, 1, 0, 0));
    if (entry.texelSizeValue == nullptr)
        entry.texelSizeValue = CompanionVector(name, "_TexelSize", Vector4f(1, 1, 1, 1));
}

TexEnvEntry& PropertySheet::GetOrCreateTexEnv(FastPropertyName name)
{
    auto it = m_TexEnvs.find(name);
    if (it != m_TexEnvs.end())
        return it->second;
    TexEnvEntry entry = {new TexEnv(), nullptr, nullptr};
    entry.texEnv->m_Owner = this;
    TexEnvEntry& stored = m_TexEnvs.insert(std::make_pair(name, entry)).first->second;
    UpdateTexEnvCompanions(name, stored);
    return stored;
}

void PropertySheet::RewriteScaleOffset(TexEnvEntry& entry)
{
    const TexEnv& env = *entry.texEnv;
    if (entry.scaleOffsetValue)
        *entry.scaleOffsetValue = Vector4f(env.m_UVScale[0] * env.m_ScaleOffset[0], env.m_UVScale[1] * env.m_ScaleOffset[1],
                                           env.m_ScaleOffset[2], env.m_ScaleOffset[3]);
}

void PropertySheet::UnbindEntryTexture(TexEnvEntry& entry)
{
    entry.texEnv->AssignTextureID(0, kTexDimNone, entry.scaleOffsetValue);
    *entry.texelSizeValue = Vector4f(1, 1, 1, 1);
}

void PropertySheet::SetTextureByID(FastPropertyName name, TextureID id, int width, int height, float texelX,
                                   float texelY, float uvScaleX, float uvScaleY)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    UpdateTexEnvCompanions(name, entry);
    if (id != 0)
    {
        entry.texEnv->AssignTextureID(id, kTexDim2D, entry.scaleOffsetValue);
        entry.texEnv->SetUVScale(uvScaleX, uvScaleY);
        *entry.texelSizeValue = Vector4f(texelX, texelY, (float)width, (float)height);
    }
    else
        UnbindEntryTexture(entry);
    RewriteScaleOffset(entry);
}

void PropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetOffset(x, y);
    if (entry.scaleOffsetValue)
    {
        entry.scaleOffsetValue->z = x;
        entry.scaleOffsetValue->w = y;
    }
}

void PropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetScale(x, y);
    if (entry.scaleOffsetValue)
    {
        entry.scaleOffsetValue->x = x * entry.texEnv->m_UVScale[0];
        entry.scaleOffsetValue->y = y * entry.texEnv->m_UVScale[1];
    }
}

void PropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value)
{
    TexEnvEntry& entry = GetOrCreateTexEnv(name);
    entry.texEnv->SetScaleOffsetComponent(component, value);
    if (entry.scaleOffsetValue)
    {
        float v = value;
        if (component == 0)
            v *= entry.texEnv->m_UVScale[0];
        else if (component == 1)
            v *= entry.texEnv->m_UVScale[1];
        (*entry.scaleOffsetValue)[component & 3] = v;
    }
}

TexEnv* PropertySheet::GetTexEnv(FastPropertyName name)
{
    auto it = m_TexEnvs.find(name);
    return it == m_TexEnvs.end() ? nullptr : it->second.texEnv;
}

TexEnvEntry* PropertySheet::FindTexEnv(FastPropertyName name)
{
    auto it = m_TexEnvs.find(name);
    return it == m_TexEnvs.end() ? nullptr : &it->second;
}

const float* PropertySheet::GetMatrix(FastPropertyName name, int& outCount) const
{
    auto it = m_Matrices.find(name);
    if (it == m_Matrices.end())
    {
        outCount = 0;
        return nullptr;
    }
    outCount = it->second.second;
    return m_MatrixData.data() + it->second.first;
}

ComputeBufferID PropertySheet::GetComputeBuffer(FastPropertyName name) const
{
    auto it = m_ComputeBuffers.find(name);
    return it == m_ComputeBuffers.end() ? 0 : it->second;
}

bool PropertySheet::HasProperty(FastPropertyName name) const
{
    return m_Floats.count(name) || m_Vectors.count(name) || m_Matrices.count(name) || m_TexEnvs.count(name) ||
           m_ComputeBuffers.count(name);
}

int PropertySheet::GetMemoryUsage() const
{
    return 172 + 8 * (int)(m_Floats.size() + m_ColorNames.size() + m_ComputeBuffers.size()) + 20 * (int)m_Vectors.size() +
           12 * (int)m_Matrices.size() + 16 * (int)m_TexEnvs.size() + (int)m_MatrixData.size();
}

const float& PropertySheet::GetFloatValue(const PropertySheet* sheet, FastPropertyName name, PropertySource* source)
{
    PropertySource s;
    const float* result = &kZeroFloat;
    if (name.index == -1)
        s = kPropertySourceNotInitialised;
    else if (IsBuiltin(name))
    {
        BuiltinShaderParamValues* values = DeviceValues();
        s = kPropertySourceBuiltin;
        if (values)
            result = &values->GetVectorParam(name.BuiltinIndex() % kShaderVecCount).x;
    }
    else
    {
        s = kPropertySourceDefault;
        if (const float* found = FindSheetOrGlobalValue(sheet, &PropertySheet::GetFloats, name, s))
            result = found;
    }
    if (source)
        *source = s;
    return *result;
}

const Vector4f& PropertySheet::GetVectorValue(const PropertySheet* sheet, FastPropertyName name, PropertySource* source)
{
    PropertySource s;
    const Vector4f* result = &kZeroVector;
    if (name.index == -1)
        s = kPropertySourceNotInitialised;
    else if (IsBuiltin(name))
    {
        // Vector numbers of any kind are below the vector count (at most 117).
        BuiltinShaderParamValues* values = DeviceValues();
        s = kPropertySourceBuiltin;
        if (values)
            result = &values->GetVectorParam(name.BuiltinIndex() % kShaderVecCount);
    }
    else
    {
        s = kPropertySourceDefault;
        if (const Vector4f* found = FindSheetOrGlobalValue(sheet, &PropertySheet::GetVectors, name, s))
            result = found;
    }
    if (source)
        *source = s;
    return *result;
}

const float* PropertySheet::GetMatrixValue(const PropertySheet* sheet, FastPropertyName name, int wanted, int& outCount,
                                           PropertySource* source)
{
    const int capped = std::min(wanted, 16);
    PropertySource s = kPropertySourceDefault;
    const float* result = kIdentityMatrix;
    outCount = capped;
    if (name.index == -1)
        s = kPropertySourceNotInitialised;
    else if (IsBuiltin(name))
    {
        // Only a built-in matrix name reaches the device's matrix table; other kinds are absent.
        BuiltinShaderParamValues* values = DeviceValues();
        if (name.IsBuiltinMatrix() && name.BuiltinIndex() < kShaderMatCount && values)
        {
            result = values->GetMatrixParam(name.BuiltinIndex()).m_Data;
            s = kPropertySourceBuiltin;
        }
    }
    else
    {
        const PropertySheet* sheets[2] = {sheet, g_GlobalProperties != sheet ? g_GlobalProperties : nullptr};
        const PropertySource sources[2] = {kPropertySourceSheet, kPropertySourceGlobal};
        for (int i = 0; i < 2; ++i)
        {
            if (sheets[i] == nullptr)
                continue;
            int count;
            const float* m = sheets[i]->GetMatrix(name, count);
            if (m == nullptr || (count < wanted && wanted <= 16))
                continue;
            result = m;
            outCount = std::min(count, wanted);
            s = sources[i];
            break;
        }
    }
    if (source)
        *source = s;
    return result;
}

ComputeBufferID PropertySheet::GetComputeBufferValue(const PropertySheet* sheet, FastPropertyName name,
                                                     PropertySource* source)
{
    PropertySource s = kPropertySourceDefault;
    ComputeBufferID id = 0;
    if (name.index == -1)
        s = kPropertySourceNotInitialised;
    else if (sheet && (id = sheet->GetComputeBuffer(name)) != 0)
        s = kPropertySourceSheet;
    else if (g_GlobalProperties && (id = g_GlobalProperties->GetComputeBuffer(name)) != 0)
        s = kPropertySourceGlobal;
    if (source)
        *source = s;
    return id;
}

TexEnv* PropertySheet::GetTexEnvForName(const PropertySheet* sheet, FastPropertyName name, int wanted,
                                        PropertySource* source)
{
    PropertySource s = kPropertySourceDefault;
    TexEnv* result = nullptr;
    BuiltinShaderParamValues* values = DeviceValues();
    if (IsBuiltin(name))
    {
        // Only a built-in texture name reaches the device's texture table.
        if (name.IsBuiltinTexEnv() && name.BuiltinIndex() < kShaderTexEnvCount && values)
        {
            TexEnv* env = &values->GetWritableTexEnvParam(name.BuiltinIndex());
            if (Fits(env, wanted))
            {
                result = env;
                s = kPropertySourceBuiltin;
            }
        }
    }
    else if (name.index != -1)
    {
        TexEnv* own = sheet ? const_cast<PropertySheet*>(sheet)->GetTexEnv(name) : nullptr;
        if (Fits(own, wanted))
        {
            result = own;
            s = kPropertySourceSheet;
        }
        else if (own && own->m_DefaultName != -1)
        {
            FastPropertyName def;
            def.index = own->m_DefaultName;
            TexEnv* env = nullptr;
            PropertySource ds = kPropertySourceDefault;
            if (def.IsBuiltinTexEnv() && def.BuiltinIndex() < kShaderTexEnvCount && values)
            {
                env = &values->GetWritableTexEnvParam(def.BuiltinIndex());
                ds = kPropertySourceBuiltin;
            }
            else if (!def.IsBuiltin() && g_GlobalProperties)
            {
                env = g_GlobalProperties->GetTexEnv(def);
                ds = kPropertySourceGlobal;
            }
            if (Fits(env, wanted))
            {
                result = env;
                s = ds;
            }
        }
        if (result == nullptr && g_GlobalProperties)
        {
            TexEnv* global = g_GlobalProperties->GetTexEnv(name);
            if (Fits(global, wanted))
            {
                result = global;
                s = kPropertySourceGlobal;
            }
        }
    }
    if (result == nullptr)
    {
        result = &GetDefaultTexEnv(wanted);
        s = kPropertySourceDefault;
    }
    if (source)
        *source = s;
    return result;
}

void PropertySheet::GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int& outDimension, int& outTexGen)
{
    outDimension = outTexGen = -1;
    const TexEnv* env = nullptr;
    if (name.index == -1)
        return;
    if (IsBuiltin(name))
    {
        BuiltinShaderParamValues* values = DeviceValues();
        if (name.IsBuiltinTexEnv() && name.BuiltinIndex() < kShaderTexEnvCount && values)
            env = &values->GetTexEnvParam(name.BuiltinIndex());
    }
    else
    {
        env = sheet ? const_cast<PropertySheet*>(sheet)->GetTexEnv(name) : nullptr;
        if (env == nullptr && g_GlobalProperties)
            env = g_GlobalProperties->GetTexEnv(name);
    }
    if (env)
    {
        outDimension = env->m_TextureDimension;
        outTexGen = env->m_TexGen;
    }
}

void PropertySheet::LerpProperties(PropertySheet& destination, const PropertySheet& from, const PropertySheet& to, float t)
{
    for (const auto& it : from.m_Floats)
    {
        auto other = to.m_Floats.find(it.first);
        const float b = other == to.m_Floats.end() ? 0.0f : other->second;
        destination.m_Floats[it.first] = (1.0f - t) * it.second + t * b;
    }
    for (const auto& it : from.m_Vectors)
    {
        auto other = to.m_Vectors.find(it.first);
        const Vector4f b = other == to.m_Vectors.end() ? Vector4f(0, 0, 0, 0) : other->second;
        Vector4f r;
        for (int c = 0; c < 4; ++c)
            r[c] = (1.0f - t) * it.second[c] + t * b[c];
        destination.m_Vectors[it.first] = r;
    }
}

void CreateGlobalProperties()
{
    if (g_GlobalProperties == nullptr)
        g_GlobalProperties = new PropertySheet();
    for (int d = 0; d < 6; ++d)
        if (g_DefaultTexEnvs[d] == nullptr)
        {
            g_DefaultTexEnvs[d] = new TexEnv();
            g_DefaultTexEnvs[d]->m_TextureDimension = d;
            g_DefaultTexEnvs[d]->m_PropertyDimension = d;
        }
}

void DestroyGlobalProperties()
{
    if (g_GlobalProperties)
        ThreadSharedObjectRelease(g_GlobalProperties);
    g_GlobalProperties = nullptr;
    for (TexEnv*& env : g_DefaultTexEnvs)
    {
        delete env;
        env = nullptr;
    }
}

PropertySheet* GetGlobalProperties()
{
    return g_GlobalProperties;
}

TexEnv& GetDefaultTexEnv(int dimension)
{
    if (g_DefaultTexEnvs[0] == nullptr)
        CreateGlobalProperties();
    return *g_DefaultTexEnvs[dimension >= 0 && dimension < 6 ? dimension : kTexDimAny];
}
} // namespace Tintscript
