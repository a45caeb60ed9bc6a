#pragma once

// A texture environment: the texture bound to one texture property, its scale and offset, the
// texture matrix and texture-coordinate generation. The property sheets own them; the device
// holds one per built-in texture name.

#include "Runtime/Core/Math/Vector4.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;

namespace Tintscript
{
class PropertySheet;

class TexEnv
{
public:
    TexEnv();

    int32_t m_TextureDimension;  // of the bound texture, 0 when none
    int32_t m_PropertyDimension; // as the property was declared; 5 = any
    TextureID m_AssignedTextureID;
    TextureID m_TextureID;       // the assigned one, or the current texture of the default name
    Texture* m_Texture;          // the texture whose user list holds this environment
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
