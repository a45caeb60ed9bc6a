#include "Runtime/GUI/DrawGUITexture.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/PropertySheet.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/BuiltinResourceManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Textures/Texture.h"

#include <cstring>

namespace DrawGUITextureDetail
{
const char kGUITextureShaderName[] = "Internal-GUITexture.shader";
int g_MaterialID = 0;
int g_ShaderID = 0;
int g_ChosenShaderID = 0;
FastPropertyName g_GUIMainTex;

// Position, colour, first texture coordinate: 24 bytes.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "the dynamic buffer's layout of channel mask 13");
const uint32_t kGUIVertexChannels = (1u << 0) | (1u << 2) | (1u << 3);

bool IsPowerOfTwoSize(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
} // namespace DrawGUITextureDetail

using namespace DrawGUITextureDetail;

// The nine-slice triangles over a 4 x 4 vertex grid (vertex 4j + i).
extern const uint16_t kGUINineSliceIndices[54] = {
    0, 4, 1, 1, 4, 5,   1, 5, 2,  2, 5, 6,   2, 6, 3,   3, 6, 7,
    4, 8, 5, 5, 8, 9,   5, 9, 6,  6, 9, 10,  6, 10, 7,  7, 10, 11,
    8, 12, 9, 9, 12, 13, 9, 13, 10, 10, 13, 14, 10, 14, 11, 11, 14, 15};

int GetGUIMainTexName()
{
    if (g_GUIMainTex.index == -1)
        g_GUIMainTex.Init("_MainTex");
    return g_GUIMainTex.index;
}

int RoundGUICoordinate(float value)
{
    return value >= 0.0f ? int(value + 0.5f) : int(value - 0.5f);
}

Material* GetGUITextureMaterial()
{
    if (Material* material = InstanceIDToObjectOfClass<Material>(g_MaterialID))
        return material;
    Shader* shader = g_ChosenShaderID ? InstanceIDToObjectOfClass<Shader>(g_ChosenShaderID)
                                      : static_cast<Shader*>(FindBuiltinResource(ClassID::Shader, kGUITextureShaderName));
    if (!shader)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, 13);
    g_ShaderID = shader->GetInstanceID();
    g_MaterialID = material ? material->GetInstanceID() : 0;
    return material;
}

Shader* GetGUITextureShader()
{
    GetGUITextureMaterial();
    return InstanceIDToObjectOfClass<Shader>(g_ShaderID);
}

void SetGUITextureShader(Shader* shader)
{
    if (Material* material = InstanceIDToObjectOfClass<Material>(g_MaterialID))
        DestroyObjectImmediate(material, false);
    ForgetGUITextureMaterial();
    g_ChosenShaderID = shader ? shader->GetInstanceID() : 0;
}

void ForgetGUITextureMaterial()
{
    g_MaterialID = 0;
    g_ShaderID = 0;
}

bool GetGUITexturePaddingScale(const Texture& texture, int width, int height, float& fx, float& fy)
{
    fx = fy = 1.0f;
    if (texture.GetDimension() != kTexDim2D || (IsPowerOfTwoSize(width) && IsPowerOfTwoSize(height)) ||
        texture.IsNPOTSizeSupported())
        return false;
    int shift = texture.HasMipMap() ? (Texture::GetMasterTextureLimit() & 0xFF) : 0;
    if (shift > 31)
        shift = 31;
    const int glWidth = texture.GetGLWidth() >> shift;
    const int glHeight = texture.GetGLHeight() >> shift;
    fx = glWidth < 1 ? 1.0f : float(texture.GetDataWidth() >> shift) / float(glWidth);
    fy = glHeight < 1 ? 1.0f : float(texture.GetDataHeight() >> shift) / float(glHeight);
    return true;
}

void ApplyGUITextureToSheet(Tintscript::PropertySheet& sheet, Texture* texture)
{
    FastPropertyName name;
    name.index = GetGUIMainTexName();
    sheet.SetTexture(name, texture);
    Tintscript::TexEnvEntry* entry = sheet.FindTexEnv(name);
    if (!entry || !entry->scaleOffsetValue || !texture)
        return;
    float fx, fy;
    const bool padded =
        GetGUITexturePaddingScale(*texture, texture->GetDataWidth(), texture->GetDataHeight(), fx, fy);
    const float sx = fx * texture->GetUVScaleX();
    const float sy = fy * texture->GetUVScaleY();
    if (padded)
        entry->texEnv->SetTexture(texture->GetUnscaledTextureID(), sx, sy);
    *entry->scaleOffsetValue = Vector4f(sx, sy, 0.0f, 0.0f);
}

void DrawGUITexture(const Rectf& screen, Texture* texture, const Rectf& source, int leftBorder, int rightBorder,
                    int topBorder, int bottomBorder, ColorRGBA32 color, Material* material)
{
    Material* shared = GetGUITextureMaterial();
    if (!texture)
    {
        VOREL_ERROR("DrawGUITexture: texture is null");
        return;
    }
    const float x0 = float(RoundGUICoordinate(screen.x));
    const float x3 = float(RoundGUICoordinate(screen.x + screen.width));
    const float ya = float(RoundGUICoordinate(screen.y + screen.height));
    const float yb = float(RoundGUICoordinate(screen.y));
    const bool borders = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    const uint32_t vertexCount = borders ? 16 : 4;
    const uint32_t indexCount = borders ? 54 : 6;

    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertexMemory = nullptr;
    void* indexMemory = nullptr;
    if (!vbo.GetChunk(kGUIVertexChannels, vertexCount, indexCount, kDrawIndexedTriangles, &vertexMemory, &indexMemory))
        return;
    GUIVertex* vertices = static_cast<GUIVertex*>(vertexMemory);
    uint16_t* indices = static_cast<uint16_t*>(indexMemory);
    if (!borders)
    {
        const GUIVertex quad[4] = {{x0, ya, 0, color, source.x, source.y},
                                   {x3, ya, 0, color, source.x + source.width, source.y},
                                   {x0, yb, 0, color, source.x, source.y + source.height},
                                   {x3, yb, 0, color, source.x + source.width, source.y + source.height}};
        static const uint16_t kQuadIndices[6] = {0, 2, 1, 1, 2, 3};
        std::memcpy(vertices, quad, sizeof(quad));
        std::memcpy(indices, kQuadIndices, sizeof(kQuadIndices));
    }
    else
    {
        const float tw = float(texture->GetDataWidth());
        const float th = float(texture->GetDataHeight());
        const float xs[4] = {x0, x0 + float(leftBorder), x3 - float(rightBorder), x3};
        const float us[4] = {source.x, source.x + leftBorder / tw, source.x + source.width - rightBorder / tw,
                             source.x + source.width};
        const float ys[4] = {ya, ya - float(bottomBorder), yb + float(topBorder), yb};
        const float vs[4] = {source.y, source.y + bottomBorder / th, source.y + source.height - topBorder / th,
                             source.y + source.height};
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                vertices[4 * j + i] = GUIVertex{xs[i], ys[j], 0.0f, color, us[i], vs[j]};
        std::memcpy(indices, kGUINineSliceIndices, sizeof(kGUINineSliceIndices));
    }
    vbo.ReleaseChunk(vertexCount, indexCount);

    Material* drawWith = material ? material : shared;
    if (!drawWith)
        return;
    Tintscript::PropertySheet* sheet = drawWith->EnsurePropertySheet();
    if (!sheet)
        return;
    // The texture changes the sheet behind the material's back: its next pass rebuilds its state.
    sheet->m_OwnerMaterialDirty = true;
    ApplyGUITextureToSheet(*sheet, texture);
    const int passes = drawWith->GetPassCount();
    for (int pass = 0; pass < passes; ++pass)
        if (const ChannelAssigns* channels = drawWith->SetPass(pass))
            vbo.DrawChunk(*channels);
}

void DrawGUITextureSimple(const Rectf& screen, Texture* texture, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, color, material);
}

void DrawGUITextureWithBorders(const Rectf& screen, Texture* texture, int leftBorder, int rightBorder, int topBorder,
                               int bottomBorder, ColorRGBA32 color, Material* material)
{
    DrawGUITexture(screen, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, color,
                   material);
}
