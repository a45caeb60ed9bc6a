#include "Runtime/GfxDevice/TexEnv.h"

namespace Tintscript
{
TexEnv::TexEnv()
    : m_TextureDimension(kTexDimNone), m_PropertyDimension(kTexDimAny), m_AssignedTextureID(0),
      m_TextureID(0), m_Texture(nullptr), m_TextureUsers(nullptr), m_TextureUserIndex(0), m_Owner(nullptr),
      m_ScaleOffsetVector(nullptr), m_UVScale{1.0f, 1.0f}, m_MipBias(0.0f), m_MatrixName(-1),
      m_ScaleOffset{1.0f, 1.0f, 0.0f, 0.0f}, m_IsIdentity(1), m_TexGen(0), m_DefaultName(-1)
{
    m_Matrix.SetIdentity();
}

void TexEnvUserList::Add(TexEnv* env, Texture* texture)
{
    env->m_Texture = texture;
    env->m_TextureUsers = this;
    env->m_TextureUserIndex = (int32_t)m_Users.size();
    m_Users.push_back(env);
}

void TexEnvUserList::Remove(TexEnv* env, int index)
{
    TexEnv* last = m_Users.back();
    m_Users[(size_t)index] = last;
    last->m_TextureUserIndex = index;
    m_Users.pop_back();
    env->m_Texture = nullptr;
    env->m_TextureUsers = nullptr;
    env->m_TextureUserIndex = 0;
}

void TexEnvUserList::DetachAll()
{
    for (TexEnv* env : m_Users)
    {
        env->m_Texture = nullptr;
        env->m_TextureUsers = nullptr;
        env->m_TextureUserIndex = 0;
    }
    m_Users.ClearAndFree();
}
} // namespace Tintscript
