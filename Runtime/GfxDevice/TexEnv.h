#pragma once

// A texture environment: the texture bound to one texture property, its scale and offset, the
// texture matrix and texture-coordinate generation. The property sheets own them; the device
// holds one per built-in texture name.

#include "Runtime/Core/Containers/DynamicArray.h"
#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
struct TexEnvData;

namespace Tintscript
{
class PropertySheet;
class TexEnv;

// The environments bound to one texture, each holding its slot so that one leaves in constant time
// (the last takes its slot). The texture owns the list and detaches every environment when it goes.
class TexEnvUserList
{
public:
    explicit TexEnvUserList(MemoryLabel label) : m_Users(label) {}
    TexEnvUserList(const TexEnvUserList&) = delete;
    TexEnvUserList& operator=(const TexEnvUserList&) = delete;

    // Enters the environment as a user of texture, whose list this is.
    void Add(TexEnv* env, Texture* texture);
    // Takes the environment at index out; it then names no texture.
    void Remove(TexEnv* env, int index);
    // Every environment leaves; none names the texture any more.
    void DetachAll();

    size_t size() const { return m_Users.size(); }
    TexEnv* operator[](size_t index) const { return m_Users[index]; }
    TexEnv* const* begin() const { return m_Users.data(); }
    TexEnv* const* end() const { return m_Users.data() + m_Users.size(); }

private:
    DynamicArray<TexEnv*> m_Users;
};

class TexEnv
{
public:
    TexEnv();
    // Copies every field but the owner and the "_ST" pointer; the copy joins the source texture's
    // user list.
    TexEnv(const TexEnv& other);
    TexEnv& operator=(const TexEnv&) = delete;
    // Leaves the texture's user list.
    ~TexEnv();

    // Binds a texture by ID (0: the default name's texture) with its dimension; st is the owner's
    // "_ST" vector. Always leaves the previous texture's user list; joins texture's list when one
    // is given, taking its UV scale and mip bias. A texture of another dimension than a declared
    // one logs an error and stands. Defined with the texture class (Runtime/Textures/TextureBinding.cpp),
    // as is BindTexture: both read the texture object.
    void AssignTexture(TextureID id, int dimension, Texture* texture, Vector4f* st);
    // AssignTexture without a texture object: the ID and dimension set, the user list left.
    void AssignTextureID(TextureID id, int dimension, Vector4f* st);
    // Binds a texture object (null unbinds); its texel size and device size go to out and, unless
    // builtin is -1, to the device's built-in vector of that number.
    void BindTexture(Texture* texture, Vector4f* out, int builtin);
    void SetTexture(TextureID id, float uvScaleX, float uvScaleY);
    void SetTexGen(int mode) { m_TexGen = mode; }
    void SetScale(float x, float y);
    void SetOffset(float x, float y);
    void SetScaleOffsetComponent(int component, float value);
    void SetMatrix(const float matrix[16]);
    void SetMipBias(float bias);
    void SetUVScale(float x, float y);
    // Fills the device's binding record for one texture slot; an unbound environment takes the
    // default texture of its declared dimension.
    void PrepareData(int slot, int matrixProperty, const PropertySheet* sheet, ::TexEnvData& out);

    int32_t m_TextureDimension;  // of the bound texture, 0 when none
    int32_t m_PropertyDimension; // as the property was declared; 5 = any
    TextureID m_AssignedTextureID;
    TextureID m_TextureID;       // the assigned one, or the current texture of the default name
    Texture* m_Texture;          // the texture whose user list holds this environment
    TexEnvUserList* m_TextureUsers; // that list
    int32_t m_TextureUserIndex;  // slot in that list
    PropertySheet* m_Owner;
    Vector4f* m_ScaleOffsetVector; // the owner's "_ST" vector
    float m_UVScale[2];
    float m_MipBias;
    Matrix4x4f m_Matrix;
    int32_t m_MatrixName;        // FastPropertyName index, -1 none
    float m_ScaleOffset[4];
    uint8_t m_IsIdentity;
    int32_t m_TexGen;
    int32_t m_DefaultName;       // FastPropertyName index, -1 none
};
} // namespace Tintscript
