#include "Runtime/GfxDevice/TexEnv.h"

namespace Tintscript
{
TexEnv::TexEnv()
    : m_TextureDimension(kTexDimNone), m_PropertyDimension(kTexDimAny), m_AssignedTextureID(0),
      m_TextureID(0), m_Texture(nullptr), m_TextureUserIndex(0), m_Owner(nullptr),
      m_ScaleOffsetVector(nullptr), m_UVScale{1.0f, 1.0f}, m_MipBias(0.0f), m_MatrixName(-1),
      m_ScaleOffset{1.0f, 1.0f, 0.0f, 0.0f}, m_IsIdentity(1), m_TexGen(0), m_DefaultName(-1)
{
    m_Matrix.SetIdentity();
}
} // namespace Tintscript
