// A line drawn by the line renderer under a current camera on both ES devices of Mesa, with an
// untextured vertex-colour program, against its golden picture (within 2 per channel).

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstdlib>

namespace
{
const char* kVertexColorProgram =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesColor;\nuniform mat4 glstate_matrix_mvp;\n"
    "varying lowp vec4 tint;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying lowp vec4 tint;\nvoid main() { gl_FragColor = tint; }\n#endif\n";

const char* kVertexColorProgram3 =
    "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nin vec4 _glesColor;\nuniform mat4 glstate_matrix_mvp;\n"
    "out lowp vec4 tint;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; tint = _glesColor; }\n#endif\n"
    "#ifdef FRAGMENT\nin lowp vec4 tint;\nout lowp vec4 color;\nvoid main() { color = tint; }\n#endif\n";

class LinePixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
};
} // namespace

TEST_P(LinePixelTest, ALineUnderTheCurrentCameraMatchesItsGolden)
{
    if (GetParam() == 3 ? !StartDevice30(64) : !StartDevice(64))
        GTEST_SKIP() << "no GL ES context";
    const float clear[4] = {0, 0, 0, 1};
    Gles().Clear(kGfxClearColor | kGfxClearDepth, clear, 1.0f, 0);
    DefaultState();
    if (GetParam() == 3)
        UseProgram(kVertexColorProgram3, "!!GLES3");
    else
        UseProgram(kVertexColorProgram);
    const Rectf savedWindow = GetRenderManager().GetWindowRect();
    GetRenderManager().SetWindowRect(Rectf(0, 0, 64, 64));
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 64, 64)));

    // A camera 6 units before the origin, turned a little, looking down +z.
    GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
    ASSERT_NE(nullptr, eye);
    Camera* camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
    eye->GetTransformPtr()->SetPosition(Vector3f(0.3f, -0.2f, -6));
    eye->GetTransformPtr()->SetRotation(Normalize(Quaternionf(0.05f, -0.04f, 0.02f, 1.0f)));
    // A bent line from red to blue, narrow at its start, in world space.
    GameObject* strokes = CreateGameObjectWithComponents("Strokes", {"Transform", "LineRenderer"});
    ASSERT_NE(nullptr, strokes);
    LineRenderer* line = static_cast<LineRenderer*>(strokes->QueryComponentExactClass(ClassID::LineRenderer));
    line->SetVertexCount(4);
    line->SetPosition(0, Vector3f(-2.0f, -1.5f, 0));
    line->SetPosition(1, Vector3f(-0.5f, 1.5f, 1));
    line->SetPosition(2, Vector3f(0.8f, -0.5f, 0));
    line->SetPosition(3, Vector3f(2.0f, 1.2f, -1));
    line->SetWidth(0.2f, 0.9f);
    line->SetColors(ColorRGBA32{255, 32, 0, 255}, ColorRGBA32{0, 64, 255, 255});

    Gles().SetViewMatrix(camera->GetWorldToCameraMatrix().m_Data);
    Gles().SetProjectionMatrix(camera->GetProjectionMatrix().m_Data);
    {
        ScopedCurrentCamera current(camera);
        line->Render(0, PositionColorUV());
    }
    const std::vector<uint8_t> picture = Capture();
    DestroyGameObjectHierarchy(*strokes);
    DestroyGameObjectHierarchy(*eye);
    GetRenderManager().SetWindowRect(savedWindow);
    GetRenderManager().SetWindowPixelRect(RectRoundToInt(savedWindow));

    const std::string path = std::string(VOREL_CAMERA_GOLDEN_DIR) + "/line-renderer.png";
    if (std::getenv("VOREL_UPDATE_GOLDENS"))
    {
        ASSERT_TRUE(WriteRGBA8PNG(path, 64, 64, picture));
        return;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadRGBA8PNG(path, width, height, golden)) << path;
    ASSERT_EQ(64, width);
    ASSERT_EQ(64, height);
    std::vector<uint8_t> diff;
    const int difference = CompareRGBA8(golden, picture, &diff);
    if (difference > 2)
        WriteRGBA8PNG(OutputFolder() + "/line-renderer-actual.png", 64, 64, picture);
    EXPECT_LE(difference, 2);
}

INSTANTIATE_TEST_SUITE_P(Devices, LinePixelTest, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param == 3 ? "ES30" : "ES20"; });
