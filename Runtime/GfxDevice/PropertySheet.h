#pragma once

// Values of named shader properties: floats, vectors, matrices, texture environments and compute
// buffers keyed by FastPropertyName, with the lookups that fall back from a material's sheet to
// the global sheet, the device's built-in values and the defaults. Main thread only; only the
// reference count may change on other threads.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/TexEnv.h"

#include <map>
#include <set>

struct TexEnvData;
class Material;

// Where a lookup found its value.
enum PropertySource
{
    kPropertySourceSheet = 0,
    kPropertySourceGlobal = 1,
    kPropertySourceBuiltin = 2,
    kPropertySourceNotInitialised = 3,
    kPropertySourceDefault = 4
};

// The printed name of a texture dimension ("NONE", "1D", "2D", "3D", "cubemap", "any").
const char* TextureDimensionName(int dimension);

namespace Tintscript
{
struct TexEnvEntry
{
    TexEnv* texEnv;
    Vector4f* scaleOffsetValue; // "_ST"
    Vector4f* texelSizeValue;   // "_TexelSize"
};

class PropertySheet : public ThreadSharedObject
{
public:
    PropertySheet();
    PropertySheet(const PropertySheet& other);
    ~PropertySheet() override;
    PropertySheet& operator=(const PropertySheet&) = delete;

    void SetFloat(FastPropertyName name, float value) { m_Floats[name] = value; }
    void SetVector(FastPropertyName name, const Vector4f& value) { m_Vectors[name] = value; }
    void SetVector4(FastPropertyName name, float x, float y, float z, float w) { m_Vectors[name] = Vector4f(x, y, z, w); }
    void SetVectorComponent(FastPropertyName name, int component, float value);
    void SetMatrix(FastPropertyName name, int count, const float* values);
    // Binds a texture object (null: unbinds, back to the default name's texture). A texture of
    // another dimension than the declared one is bound and logs both dimension errors. This and the
    // other operations that take a texture object are defined with the texture class
    // (Runtime/Textures/TextureBinding.cpp).
    void SetTexture(FastPropertyName name, Texture* texture);
    void SetTextureWithScaleOffset(FastPropertyName name, Texture* texture, float scaleX, float scaleY, float offsetX,
                                   float offsetY);
    void SetTextureByID(FastPropertyName name, TextureID id, int width, int height, float texelX, float texelY,
                        float uvScaleX, float uvScaleY);
    void SetTextureOffset(FastPropertyName name, float x, float y);
    void SetTextureScale(FastPropertyName name, float x, float y);
    void SetTextureScaleOffsetComponent(FastPropertyName name, int component, float value);
    void AddColorPropertyName(FastPropertyName name) { m_ColorNames.insert(name); }
    bool IsColorProperty(FastPropertyName name) const { return m_ColorNames.count(name) != 0; }
    void SetComputeBuffer(FastPropertyName name, ComputeBufferID id) { m_ComputeBuffers[name] = id; }

    TexEnv* GetTexEnv(FastPropertyName name);
    TexEnvEntry* FindTexEnv(FastPropertyName name);
    const float* GetMatrix(FastPropertyName name, int& outCount) const;
    ComputeBufferID GetComputeBuffer(FastPropertyName name) const;
    bool HasProperty(FastPropertyName name) const;
    int GetMemoryUsage() const;

    TexEnvEntry& GetOrCreateTexEnv(FastPropertyName name);
    void UpdateTexEnvCompanions(FastPropertyName name, TexEnvEntry& entry);

    // Lookups with fallback; each reports where its value came from.
    static const float& GetFloatValue(const PropertySheet* sheet, FastPropertyName name, PropertySource* source = nullptr);
    static const Vector4f& GetVectorValue(const PropertySheet* sheet, FastPropertyName name, PropertySource* source = nullptr);
    static const float* GetMatrixValue(const PropertySheet* sheet, FastPropertyName name, int wanted, int& outCount,
                                       PropertySource* source = nullptr);
    static ComputeBufferID GetComputeBufferValue(const PropertySheet* sheet, FastPropertyName name,
                                                 PropertySource* source = nullptr);
    static TexEnv* GetTexEnvForName(const PropertySheet* sheet, FastPropertyName name, int wantedDimension,
                                    PropertySource* source = nullptr);
    static void GetTexEnvInfo(const PropertySheet* sheet, FastPropertyName name, int& outDimension, int& outTexGen);
    static void LerpProperties(PropertySheet& destination, const PropertySheet& from, const PropertySheet& to, float t);

    Material* m_OwnerMaterial;
    bool m_OwnerMaterialDirty; // set when a texture pushes a change while m_OwnerMaterial is set

    typedef std::map<FastPropertyName, float> Floats;
    typedef std::map<FastPropertyName, Vector4f> Vectors;
    typedef std::map<FastPropertyName, std::pair<int, int>> Matrices;
    typedef std::map<FastPropertyName, TexEnvEntry> TexEnvs;
    const Floats& GetFloats() const { return m_Floats; }
    const Vectors& GetVectors() const { return m_Vectors; }
    const TexEnvs& GetTexEnvs() const { return m_TexEnvs; }
    size_t GetMatrixDataSize() const { return m_MatrixData.size(); }

private:
    Vector4f* CompanionVector(FastPropertyName name, const char* suffix, const Vector4f& initial);
    void RewriteScaleOffset(TexEnvEntry& entry);
    // The assignment half of SetTexture: the environment bound (or unbound) and "_TexelSize" set.
    void AssignTextureToEntry(FastPropertyName name, TexEnvEntry& entry, Texture* texture);
    // The unbinding half of it: no texture, "_TexelSize" (1, 1, 1, 1).
    void UnbindEntryTexture(TexEnvEntry& entry);

    Floats m_Floats;
    Vectors m_Vectors;
    Matrices m_Matrices;
    DynamicArray<float> m_MatrixData;
    TexEnvs m_TexEnvs;
    std::set<FastPropertyName> m_ColorNames;
    std::map<FastPropertyName, ComputeBufferID> m_ComputeBuffers;
};

// The global sheet and the six default texture environments, made by the shader-language
// start-up and destroyed at shutdown.
void CreateGlobalProperties();
void DestroyGlobalProperties();
PropertySheet* GetGlobalProperties();
TexEnv& GetDefaultTexEnv(int dimension);

} // namespace Tintscript

// The built-in default texture of each dimension (0-5), filled when the built-in textures exist.
void SetDefaultTextureIDForDimension(int dimension, TextureID id);
TextureID GetDefaultTextureIDForDimension(int dimension);
