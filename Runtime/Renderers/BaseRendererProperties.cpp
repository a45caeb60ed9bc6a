// The part of BaseRenderer that writes property blocks into materials. The block values go into
// the shared material for the duration of one renderer's passes; the values they overwrote are
// kept and put back before the next renderer's values go in (or at the end of the loop), so a
// later renderer of the same material without a block never draws with an earlier one's values.

#include "Runtime/Rendering/BaseRenderer.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <algorithm>
#include <vector>

namespace BaseRendererPropertiesDetail
{
enum SavedKind
{
    kSavedFloat,
    kSavedColor,
    kSavedMatrix
};

struct SavedValue
{
    int32_t name;
    int kind;
    float values[16];
};

// What the last ApplyPropertyBlock overwrote, in the material of this ID.
int g_SavedMaterialID = 0;
std::vector<SavedValue> g_Saved;
} // namespace BaseRendererPropertiesDetail

using namespace BaseRendererPropertiesDetail;

void BaseRenderer::RestoreAppliedPropertyBlock()
{
    if (g_Saved.empty())
        return;
    Material* material = InstanceIDToObjectOfClass<Material>(g_SavedMaterialID);
    // Back in reverse order: an entry written twice ends with its first saved value.
    for (auto it = g_Saved.rbegin(); material && it != g_Saved.rend(); ++it)
    {
        FastPropertyName name;
        name.index = it->name;
        if (it->kind == kSavedFloat)
            material->SetFloat(name, it->values[0]);
        else if (it->kind == kSavedColor)
            material->SetColor(name, ColorRGBA(it->values[0], it->values[1], it->values[2], it->values[3]));
        else
            material->SetMatrix(name, it->values);
    }
    g_Saved.clear();
    g_SavedMaterialID = 0;
}

void BaseRenderer::ApplyPropertyBlock(Material& material, Shader* shader, int subShaderIndex)
{
    RestoreAppliedPropertyBlock();
    if (!m_CustomProperties || m_CustomProperties->properties.empty() || !shader)
        return;
    Tintscript::RuntimeShader* runtime = shader->GetRuntimeShader();
    if (!runtime || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    const DynamicArray<FastPropertyName>& used = runtime->GetSubShader(subShaderIndex).m_PropertyNames;
    if (used.empty())
        return;

    const MaterialPropertyBlock& block = *m_CustomProperties;
    g_SavedMaterialID = material.GetInstanceID();
    for (const MaterialPropertyBlock::Property& p : block.properties)
    {
        FastPropertyName name;
        name.index = p.nameIndex;
        if (std::find(used.begin(), used.end(), name) == used.end() || p.texDim != 0)
            continue;
        const size_t count = size_t(p.rows) * p.cols;
        if (p.offset < 0 || size_t(p.offset) + count > block.values.size())
            continue;
        const float* v = block.values.data() + p.offset;
        SavedValue saved;
        saved.name = p.nameIndex;
        if (p.rows == 1 && p.cols == 4)
        {
            const ColorRGBA old = material.GetColor(name);
            saved.kind = kSavedColor;
            saved.values[0] = old.r, saved.values[1] = old.g, saved.values[2] = old.b, saved.values[3] = old.a;
            g_Saved.push_back(saved);
            material.SetColor(name, ColorRGBA(v[0], v[1], v[2], v[3]));
        }
        else if (p.rows == 1 && p.cols == 1)
        {
            saved.kind = kSavedFloat;
            saved.values[0] = material.GetFloat(name);
            g_Saved.push_back(saved);
            material.SetFloat(name, v[0]);
        }
        else if (p.rows == 4 && p.cols == 4)
        {
            saved.kind = kSavedMatrix;
            material.GetMatrix(name, saved.values);
            g_Saved.push_back(saved);
            material.SetMatrix(name, v);
        }
    }
}
