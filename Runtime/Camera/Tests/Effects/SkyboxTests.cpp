// The skybox on the recording device: a six-pass shader draws each face with its own pass and 2D
// coordinates, any other pass count the whole cube per pass with 3D coordinates; the camera's
// choice between its Skybox component and the render settings; the component's stored form.

#include "Runtime/Camera/Tests/Effects/EffectsTestSupport.h"

#include "Runtime/Camera/Skybox/Skybox.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Tintscript/SubShader.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"

#include <cstring>
#include <map>

namespace
{

const char* const kDepthFuncs[] = {"Less", "Greater", "LEqual", "GEqual", "Equal", "NotEqual"};
const int kDepthFuncValues[] = {kFuncLess, kFuncGreater, kFuncLEqual, kFuncGEqual, kFuncEqual, kFuncNotEqual};

// A shader of n passes, pass i testing depth with the i-th function.
std::string PassesBody(int count)
{
    std::string body = "SubShader {";
    for (int i = 0; i < count; ++i)
        body += std::string(" Pass { ZTest ") + kDepthFuncs[i] + " }";
    return body + " }";
}

class SkyboxTest : public EffectsTest
{
protected:
    // The pass (by its depth function) active at each draw of the log.
    std::vector<int> PassesAtDraws(const char* drawCall)
    {
        GfxDeviceRecording& device = MaterialsTestDevice();
        std::map<std::string, int> passOf;
        for (int i = 0; i < 6; ++i)
        {
            GfxDepthState state;
            state.depthFunc = kDepthFuncValues[i];
            char pointer[32];
            std::snprintf(pointer, sizeof(pointer), "%p", (const void*)device.CreateDepthState(state));
            passOf[std::string("SetDepthState(") + pointer + ")"] = i;
        }
        std::vector<int> passes;
        int current = -1;
        for (const std::string& entry : device.Log())
        {
            auto it = passOf.find(entry);
            if (it != passOf.end())
                current = it->second;
            if (entry.compare(0, std::strlen(drawCall), drawCall) == 0)
                passes.push_back(current);
        }
        return passes;
    }
};

TEST_F(SkyboxTest, SixPassShadersDrawAFacePerPassOthersTheCubePerPass)
{
    camera->SetNearClipPlane(0.5f);
    camera->SetFarClipPlane(200.0f);
    GfxDeviceRecording& device = MaterialsTestDevice();

    Material* six = MakeMaterial(MakeShader(ShaderText("Test/Six", PassesBody(6))));
    device.ClearLog();
    RenderSkybox(six, *camera);
    EXPECT_EQ(6, device.CountCalls("DynamicVBO::GetChunk"));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5}), PassesAtDraws("DynamicVBO::DrawChunk"));
    EXPECT_EQ(0, device.CountCalls("ImmediateBegin"));
    const RecordingDynamicVBO& vbo = device.GetRecordingDynamicVBO();
    EXPECT_EQ((1u << kShaderChannelVertex) | (1u << kShaderChannelTexCoord0), vbo.channelMask);
    // The last chunk is face 5 (-y) with 2D coordinates.
    const float face5[20] = {-1, -1, 1, 0, 1, 1, -1, 1, 1, 1, 1, -1, -1, 1, 0, -1, -1, -1, 0, 0};
    EXPECT_EQ(0, std::memcmp(face5, vbo.VertexData(), sizeof(face5)));
    // A refused chunk skips its face.
    device.GetRecordingDynamicVBO().refuseChunks = true;
    device.ClearLog();
    RenderSkybox(six, *camera);
    EXPECT_EQ(0, device.CountCalls("DynamicVBO::DrawChunk"));
    device.GetRecordingDynamicVBO().refuseChunks = false;

    Material* three = MakeMaterial(MakeShader(ShaderText("Test/Three", PassesBody(3))));
    device.ClearLog();
    RenderSkybox(three, *camera);
    EXPECT_EQ((std::vector<int>{0, 1, 2}), PassesAtDraws("ImmediateEnd"));
    EXPECT_EQ(3 * 24, device.CountCalls("ImmediateVertex"));
    EXPECT_EQ(0, device.CountCalls("DynamicVBO::GetChunk"));
    // Each vertex's position is also its 3D texture coordinate.
    const std::vector<std::string>& log = device.Log();
    for (size_t i = 0; i + 1 < log.size(); ++i)
        if (log[i].compare(0, 20, "ImmediateTexCoordAll") == 0)
        {
            ASSERT_EQ(0, log[i + 1].compare(0, 15, "ImmediateVertex"));
            EXPECT_EQ(log[i].substr(20), log[i + 1].substr(15));
        }

    // An active subshader without passes draws nothing (its passes taken away for the call).
    Tintscript::SubShader& sub = three->GetShader()->GetRuntimeShader()->GetActiveSubShader();
    std::vector<Tintscript::Pass*> passes(sub.m_Passes.begin(), sub.m_Passes.end());
    sub.m_Passes.resize_uninitialized(0);
    device.ClearLog();
    RenderSkybox(three, *camera);
    RenderSkybox(nullptr, *camera);
    for (Tintscript::Pass* pass : passes)
        sub.m_Passes.push_back(pass);
    EXPECT_EQ(0, device.CountCalls("ImmediateBegin"));
    EXPECT_EQ(0, device.CountCalls("DynamicVBO::GetChunk"));
}

TEST_F(SkyboxTest, TheCameraTakesAnEnabledSkyboxWithAMaterialElseTheRenderSettings)
{
    Material* scene = MakeMaterial(casterShader);
    Material* own = MakeMaterial(casterShader);
    EXPECT_EQ(nullptr, GetCameraSkyboxMaterial(*camera));
    renderSettings->SetSkybox(scene);
    EXPECT_EQ(scene, GetCameraSkyboxMaterial(*camera));
    Skybox* skybox = static_cast<Skybox*>(AddComponentOfClass(camera->GetGameObject(), ClassID::Skybox));
    ASSERT_NE(nullptr, skybox);
    EXPECT_TRUE(skybox->GetEnabled());
    EXPECT_EQ(scene, GetCameraSkyboxMaterial(*camera)) << "no material of its own";
    skybox->SetMaterial(own);
    EXPECT_EQ(own, skybox->GetMaterial());
    EXPECT_EQ(own, GetCameraSkyboxMaterial(*camera));
    skybox->SetEnabled(false);
    EXPECT_EQ(scene, GetCameraSkyboxMaterial(*camera)) << "disabled";
    skybox->SetEnabled(true);
    skybox->SetMaterial(nullptr);
    EXPECT_EQ(nullptr, skybox->GetMaterial());
    EXPECT_EQ(scene, GetCameraSkyboxMaterial(*camera));
}
}
