#include "Runtime/Lighting/ShaderWarmup.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/HostServices/PlatformUtilities.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Rendering/CameraUtility.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPass.h"
#include "Runtime/Shaders/ShaderProgram.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"

#include <cstring>
#include <set>
#include <vector>

namespace ShaderWarmupDetail
{
const uint32_t kAllChannels = 63;
const size_t kWarmupVertexBytes = 60;

// Of the vertex and fragment program lists, the one with more variants (fragment on a tie).
Tintscript::Program* ChooseVariantList(const Tintscript::Pass& pass)
{
    Tintscript::Program* vertex = pass.m_State.GetProgram(kShaderVertex);
    Tintscript::Program* fragment = pass.m_State.GetProgram(kShaderFragment);
    if (!vertex)
        return fragment;
    if (!fragment)
        return vertex;
    return vertex->GetSubProgramCount() > fragment->GetSubProgramCount() ? vertex : fragment;
}

void Draw(DynamicVBO& vbo, const ChannelAssigns* channels)
{
    if (channels)
        vbo.DrawChunk(*channels);
}
} // namespace ShaderWarmupDetail

using namespace ShaderWarmupDetail;

ShaderWarmupResult WarmupAllShaders()
{
    ShaderWarmupResult result;
    const double start = GetTimeSinceStartup();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (!vbo.GetChunk(kAllChannels, 3, 0, kDrawTriangleStrip, &vertices, &indices))
        return result;
    std::memset(vertices, 0, 3 * kWarmupVertexBytes);
    vbo.ReleaseChunk(3, 0);
    result.ran = true;

    float world[16], view[16], projection[16];
    std::memcpy(world, device.GetWorldMatrix(), sizeof(world));
    std::memcpy(view, device.GetViewMatrix(), sizeof(view));
    std::memcpy(projection, device.GetProjectionMatrix(), sizeof(projection));
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f);

    std::set<const Tintscript::Pass*> warmedPasses;
    std::set<const Tintscript::Program*> warmedLists;
    std::vector<Object*> shaders;
    FindObjectsOfClassID(ClassID::Shader, &shaders, true);
    ShaderKeywordSet& keywords = GetGlobalShaderKeywords();
    for (Object* object : shaders)
    {
        Shader* shader = static_cast<Shader*>(object);
        Tintscript::RuntimeShader* parsed = shader->GetRuntimeShader();
        if (!parsed)
            continue;
        ++result.shaders;
        const ShaderKeywordSet saved = keywords;
        for (int s = 0; s < parsed->GetSubShaderCount(); ++s)
        {
            Tintscript::SubShader& sub = parsed->GetSubShader(s);
            for (int p = 0; p < sub.GetPassCount(); ++p)
            {
                Tintscript::Pass* pass = sub.GetPass(p);
                if (pass->m_Kind != Tintscript::Pass::kNormalPass)
                    continue;
                if (!warmedPasses.insert(pass).second)
                    continue;
                Tintscript::Program* list = ChooseVariantList(*pass);
                if (!list || list->GetSubProgramCount() == 0)
                {
                    Draw(vbo, pass->Apply(0, parsed->m_DefaultProperties, shader));
                    ++result.combinations;
                    continue;
                }
                if (!warmedLists.insert(list).second)
                    continue;
                for (size_t v = 0; v < list->GetSubProgramCount(); ++v)
                {
                    keywords = list->GetKeywordMask(v);
                    Draw(vbo, pass->Apply(0, parsed->m_DefaultProperties, shader));
                    ++result.combinations;
                }
            }
        }
        keywords = saved;
    }
    PrintConsole("Shader warmup: %i shaders %i combinations %.3fs\n", result.shaders, result.combinations,
                 GetTimeSinceStartup() - start);
    // Setting the view resets the world matrix: the world goes back last.
    device.SetViewMatrix(view);
    device.SetProjectionMatrix(projection);
    device.SetWorldMatrix(world);
    return result;
}
