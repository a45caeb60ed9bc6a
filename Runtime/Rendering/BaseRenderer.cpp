#include "Runtime/Rendering/BaseRenderer.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Core/Utilities/Hash.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"

#include <algorithm>
#include <cstring>
#include <vector>

BaseRenderer::BaseRenderer(RendererType type)
    : m_LightmapST(1.0f, 1.0f, 0.0f, 0.0f), m_RendererType(type), m_LightmapIndex(255), m_CastShadows(true),
      m_ReceiveShadows(true), m_IsVisibleInScene(false), m_TransformDirty(true), m_BoundsDirty(true),
      m_CustomProperties(nullptr), m_CustomPropertiesHash(0), m_LayeringValue(0)
{
    m_TransformInfo.worldMatrix.SetIdentity();
    m_TransformInfo.worldAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    m_TransformInfo.invScale = 1.0f;
    m_TransformInfo.transformType = 0;
}

BaseRenderer::~BaseRenderer()
{
    delete m_CustomProperties;
}

void BaseRenderer::GetWorldAABB(AABB& result)
{
    if (m_TransformDirty || m_BoundsDirty)
    {
        UpdateTransformInfo();
        m_TransformDirty = m_BoundsDirty = false;
    }
    result = m_TransformInfo.worldAABB;
}

void BaseRenderer::SetLightmapIndex(int index)
{
    if (index < 0)
        m_LightmapIndex = 255;
    else if (index <= 255)
        m_LightmapIndex = uint8_t(index);
    else
    {
        m_LightmapIndex = 255;
        VOREL_ERROR("Lightmap index must be less than 256");
    }
}

uint32_t BaseRenderer::ComputePropertiesHash()
{
    if (!m_CustomProperties)
        return m_CustomPropertiesHash = 0;
    // Names and shapes enter the hash with the values: blocks that merely hold the same numbers
    // must not compare equal, or the loops would batch them under one block.
    const MaterialPropertyBlock& block = *m_CustomProperties;
    // Word by word, as MurmurHash2A of the records' words followed by their values' bits.
    MurmurHash2AWords hash(0x9747b28c);
    for (const MaterialPropertyBlock::Property& p : block.properties)
    {
        hash.Add(uint32_t(p.nameIndex));
        hash.Add(uint32_t(p.rows) | (uint32_t(p.texDim) << 8) | (uint32_t(p.arraySize) << 16));
        hash.Add(p.cols);
        const size_t floats = size_t(p.rows) * p.cols * (p.arraySize ? p.arraySize : 1);
        if (p.offset >= 0 && size_t(p.offset) + floats <= block.values.size())
        {
            static_assert(sizeof(float) == sizeof(uint32_t), "values hash as their bits");
            uint32_t bits[16];
            for (size_t done = 0; done < floats; done += 16)
            {
                const size_t n = std::min<size_t>(16, floats - done);
                memcpy(bits, block.values.data() + p.offset + done, n * sizeof(float));
                hash.Add(bits, n);
            }
        }
    }
    return m_CustomPropertiesHash = hash.Finish();
}

namespace BaseRendererDetail
{
float g_ObjectLODFadeAndScale[4] = {1.0f, 1.0f, 0.0f, 0.0f};
int g_LODFadeKeyword = -1;
}

void SetupObjectLODFadeAndScale(GfxDevice& device, float lodFade, float invScale)
{
    using namespace BaseRendererDetail;
    device.SetInverseScale(invScale);
    g_ObjectLODFadeAndScale[0] = lodFade;
    g_ObjectLODFadeAndScale[1] = invScale;
    g_ObjectLODFadeAndScale[2] = 0.0f;
    g_ObjectLODFadeAndScale[3] = 0.0f;
    if (g_LODFadeKeyword < 0)
        g_LODFadeKeyword = ShaderKeywordMap::Create("ENABLE_LOD_FADE");
    if (lodFade == 0.999f)
        GetGlobalShaderKeywords().Disable(g_LODFadeKeyword);
    else
        GetGlobalShaderKeywords().Enable(g_LODFadeKeyword);
}

const float* GetObjectLODFadeAndScale()
{
    return BaseRendererDetail::g_ObjectLODFadeAndScale;
}
