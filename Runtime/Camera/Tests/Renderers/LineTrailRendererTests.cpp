// The line and trail renderers over the recording device: what each draw writes into the dynamic
// vertex buffer under a current camera, scene membership, the setters' messages, the trail's point
// history against the time manager's clock, autodestruct, and the stored forms.

#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraServices.h"
#include "Runtime/Camera/LineRenderer.h"
#include "Runtime/Camera/TrailRenderer.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/VBO.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/DelayedCallManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"
#include "Runtime/Rendering/RenderManager.h"

#include <cstring>

namespace
{
const bool s_Registered = (RegisterCameraClasses(), RegisterLineAndTrailRendererClasses(), true);

double g_Now = 0.0;
double Now() { return g_Now; }

class LineTrailTest : public RenderersTest
{
protected:
    void SetUp() override
    {
        RenderersTest::SetUp();
        g_Now = 0.0;
        GetCameraServices().GetCurrentTime = &Now;
        MaterialsTestDevice().CreateBackBuffer(640, 480);
        GetRenderManager().SetWindowRect(Rectf(0, 0, 640, 480));
        GetRenderManager().SetWindowPixelRect(RectRoundToInt(Rectf(0, 0, 640, 480)));
        GameObject* eye = CreateGameObjectWithComponents("Eye", {"Transform", "Camera"});
        gameObjects.push_back(eye->GetInstanceID());
        camera = static_cast<Camera*>(eye->QueryComponentExactClass(ClassID::Camera));
        // The camera at (0, 0, -10) looking down +z: camera space is (x, y, -(z + 10)).
        eye->GetTransformPtr()->SetPosition(Vector3f(0, 0, -10));
        GetRenderManager().SetCurrentCamera(camera);
    }
    void TearDown() override
    {
        GetRenderManager().SetCurrentCamera(nullptr);
        GetCameraServices().GetCurrentTime = nullptr;
        SetIsWorldPlaying(false);
        if (delayedCalls)
        {
            SetManagerPtrInContext(ManagerSlot::DelayedCallManager, nullptr);
            DeleteObjectLocked(delayedCalls);
            delayedCalls = nullptr;
        }
        RenderersTest::TearDown();
    }

    template<class T>
    T* Make(const char* className)
    {
        GameObject* go = CreateGameObjectWithComponents("Strip", {"Transform", className});
        gameObjects.push_back(go->GetInstanceID());
        return static_cast<T*>(go->QueryComponentExactClass(T::kClassID));
    }

    // The vertices of the last released chunk, or none when the draw asked for no chunk.
    std::vector<LineStripVertex> Draw(Renderer& renderer)
    {
        RecordingDynamicVBO& vbo = MaterialsTestDevice().GetRecordingDynamicVBO();
        const size_t before = MaterialsTestDevice().Log().size();
        ChannelAssigns channels;
        renderer.Render(0, channels);
        bool asked = false;
        for (size_t i = before; i < MaterialsTestDevice().Log().size(); ++i)
            asked |= MaterialsTestDevice().Log()[i].compare(0, 20, "DynamicVBO::GetChunk") == 0;
        if (!asked)
            return {};
        EXPECT_EQ(13u, vbo.channelMask);
        EXPECT_EQ(kDrawTriangleStrip, vbo.renderMode);
        const LineStripVertex* vertices = reinterpret_cast<const LineStripVertex*>(vbo.VertexData());
        return std::vector<LineStripVertex>(vertices, vertices + vbo.vertexCount);
    }

    Camera* camera = nullptr;
    DelayedCallManager* delayedCalls = nullptr;
};
} // namespace

TEST_F(LineTrailTest, LinePointCountsDecideDrawingAndSceneMembership)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    struct Case
    {
        int count;
        size_t vertices;
        bool inScene;
    } cases[] = {{0, 0, false}, {1, 0, false}, {2, 4, true}, {5, 10, true}};
    for (const Case& c : cases)
    {
        line->SetVertexCount(c.count);
        for (int i = 0; i < c.count; ++i)
            line->SetPosition(i, Vector3f(float(i), 0, 0));
        UpdateAllPendingRenderers();
        EXPECT_EQ(c.inScene, line->IsInScene()) << c.count;
        const std::vector<LineStripVertex> vertices = Draw(*line);
        ASSERT_EQ(c.vertices, vertices.size()) << c.count;
        if (!vertices.empty())
        {
            EXPECT_EQ(0.0f, vertices.front().u);
            EXPECT_EQ(1.0f, vertices.back().u);
        }
    }
    // No current camera: nothing is drawn.
    GetRenderManager().SetCurrentCamera(nullptr);
    EXPECT_TRUE(Draw(*line).empty());
}

TEST_F(LineTrailTest, LineSettersLogTheirMessagesAndKeepThePoints)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    TakeErrors();
    line->SetVertexCount(-3);
    EXPECT_EQ(0, line->GetVertexCount());
    std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("LineRenderer.SetVertexCount: Vertex count can't be set to negative value!"));
    line->SetVertexCount(3);
    line->SetPosition(1, Vector3f(4, 5, 6));
    line->SetPosition(3, Vector3f(9, 9, 9));
    errors = TakeErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("LineRenderer.SetPosition index out of bounds!"));
    EXPECT_EQ(Vector3f(4, 5, 6), line->GetPosition(1));
    // A count beyond the bound is refused and the line keeps its points.
    line->SetVertexCount(0x7FFFFFFF);
    errors = TakeErrors();
    ASSERT_EQ(1u, errors.size());
    EXPECT_NE(std::string::npos, errors[0].find("LineRenderer.SetVertexCount: Vertex count can't be larger than 65535!"));
    EXPECT_EQ(3, line->GetVertexCount());
    EXPECT_EQ(Vector3f(4, 5, 6), line->GetPosition(1));
    line->SetVertexCount(65535);
    EXPECT_EQ(65535, line->GetVertexCount());
    EXPECT_EQ(Vector3f(4, 5, 6), line->GetPosition(1));
}

TEST_F(LineTrailTest, LocalLinesFollowTheirTransformAndWorldLinesDoNot)
{
    for (bool world : {false, true})
    {
        LineRenderer* line = Make<LineRenderer>("LineRenderer");
        line->SetUseWorldSpace(world);
        line->SetVertexCount(2);
        line->SetPosition(0, Vector3f(0, 0, 0));
        line->SetPosition(1, Vector3f(1, 0, 0));
        const std::vector<LineStripVertex> before = Draw(*line);
        line->GetTransformPtr()->SetPosition(Vector3f(0, 3, 0));
        const std::vector<LineStripVertex> after = Draw(*line);
        ASSERT_EQ(4u, after.size());
        const float moved = after[0].position.y - before[0].position.y;
        EXPECT_NEAR(world ? 0.0f : 3.0f, moved, 1e-5f) << world;
        // Camera space: the points lie 10 units ahead.
        EXPECT_NEAR(-10.0f, after[0].position.z, 1e-5f);
        // The device draws the camera-space strip with the camera-to-world matrix.
        const Matrix4x4f cameraToWorld = camera->GetCameraToWorldMatrix();
        const float* world16 = MaterialsTestDevice().GetWorldMatrix();
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(cameraToWorld[i], world16[i], 1e-6f);
    }
}

TEST_F(LineTrailTest, LineStoredFormRoundTripsAndReadsTheOldName)
{
    LineRenderer* line = Make<LineRenderer>("LineRenderer");
    line->SetVertexCount(3);
    line->SetPosition(2, Vector3f(1, 2, 3));
    line->SetWidth(0.25f, 2.0f);
    line->SetColors(ColorRGBA32{1, 2, 3, 4}, ColorRGBA32{250, 251, 252, 253});
    line->SetUseWorldSpace(false);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*line);
    // The tail: count, points (the reset's two and the new one), widths, colours as bytes r, g, b,
    // a, the flag without alignment.
    StoredBytes tail;
    tail.U32(3).F32(0).F32(0).F32(0).F32(0).F32(0).F32(1).F32(1).F32(2).F32(3);
    tail.F32(0.25f).F32(2.0f).U8(1).U8(2).U8(3).U8(4).U8(250).U8(251).U8(252).U8(253).U8(0);
    ASSERT_GE(bytes.size(), tail.data.size());
    EXPECT_TRUE(std::equal(tail.data.begin(), tail.data.end(), bytes.end() - long(tail.data.size())));
    LineRenderer* read = Make<LineRenderer>("LineRenderer");
    ASSERT_TRUE(ReadObjectBytes(*read, bytes));
    EXPECT_EQ(bytes, WriteObjectBytes(*read));
    EXPECT_EQ(Vector3f(1, 2, 3), read->GetPosition(2));
    EXPECT_FALSE(read->GetUseWorldSpace());
    EXPECT_EQ(253, read->GetParameters().m_EndColor.a);
    EXPECT_STREQ("m_UseWorldSpace", GetSerializedFieldRename("LineRenderer", "m_WorldSpace"));
    TypeTree tree;
    GenerateTypeTree(*line, tree, 0);
    const TypeTree* data = FindTypeTreeByPath(tree, "m_Positions.Array.data");
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0x200000u, data->metaFlags & 0x200000u);
    const TypeTree* color = FindTypeTreeByPath(tree, "m_Parameters.m_StartColor.rgba");
    ASSERT_NE(nullptr, color);
    EXPECT_STREQ("unsigned int", color->type.c_str());
    // Truncated copies are refused.
    for (size_t length = bytes.size() - tail.data.size(); length < bytes.size(); ++length)
    {
        LineRenderer* cut = Make<LineRenderer>("LineRenderer");
        EXPECT_FALSE(ReadObjectBytes(*cut, std::vector<uint8_t>(bytes.begin(), bytes.begin() + long(length))))
            << length;
    }
}

TEST_F(LineTrailTest, TrailPointsFollowMovesAndTheClock)
{
    TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
    Transform& transform = *trail->GetTransformPtr();
    ASSERT_EQ(5.0f, trail->GetTime());
    ASSERT_FLOAT_EQ(0.1f, trail->GetMinVertexDistance());
    g_Now = 1.0;
    trail->UpdateRenderer(); // the reset's moved flag records the start
    EXPECT_EQ(1u, trail->GetPoints().size());
    EXPECT_FALSE(trail->GetMoved());
    // No move: no point.
    g_Now = 1.5;
    trail->UpdateRenderer();
    EXPECT_EQ(1u, trail->GetPoints().size());
    // A move of exactly the minimum distance adds nothing; a longer one adds a point.
    transform.SetPosition(Vector3f(0.1f, 0, 0));
    EXPECT_TRUE(trail->GetMoved());
    trail->UpdateRenderer();
    EXPECT_EQ(1u, trail->GetPoints().size());
    transform.SetPosition(Vector3f(0.25f, 0, 0));
    g_Now = 2.0;
    trail->UpdateRenderer();
    ASSERT_EQ(2u, trail->GetPoints().size());
    EXPECT_EQ(2.0f, trail->GetPointTimes().front());
    EXPECT_TRUE(trail->GetHadTrail());
    // The point of time 1.0 goes after 6.0; the one of 2.0 is there at 7.0 and gone after it.
    g_Now = 7.0;
    trail->UpdateRenderer();
    ASSERT_EQ(1u, trail->GetPoints().size());
    EXPECT_EQ(2.0f, trail->GetPointTimes().back());
    g_Now = 7.01;
    trail->UpdateRenderer();
    EXPECT_TRUE(trail->GetPoints().empty());
    // It stays on the update list.
    EXPECT_TRUE(trail->IsInUpdateList());
}

TEST_F(LineTrailTest, TrailDrawsFromTheObjectWithItsColoursAndWidths)
{
    TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
    Transform& transform = *trail->GetTransformPtr();
    trail->SetStartWidth(2.0f);
    trail->SetEndWidth(0.0f);
    g_Now = 0.0;
    trail->UpdateRenderer();
    EXPECT_TRUE(Draw(*trail).empty()); // one point draws nothing
    for (int i = 1; i <= 4; ++i)
    {
        g_Now = i;
        transform.SetPosition(Vector3f(float(i), 0, 0));
        trail->UpdateRenderer();
    }
    ASSERT_EQ(5u, trail->GetPoints().size());
    // The object moves on without a new record: the head still sits on it.
    transform.SetPositionSilently(Vector3f(4.05f, 0, 0));
    const std::vector<LineStripVertex> vertices = Draw(*trail);
    ASSERT_EQ(10u, vertices.size());
    EXPECT_NEAR(4.05f, (vertices[0].position.x + vertices[1].position.x) * 0.5f, 1e-5f);
    EXPECT_EQ(0.0f, vertices[0].u);
    EXPECT_EQ(1.0f, vertices[9].u);
    // Full start width at the object, the end width at the oldest point.
    EXPECT_NEAR(2.0f, Magnitude(vertices[0].position - vertices[1].position), 1e-5f);
    EXPECT_NEAR(0.0f, Magnitude(vertices[8].position - vertices[9].position), 1e-5f);
    // The reset's fifth colour has alpha 0: the tail fades out (k = 3, f = 255 at the end).
    EXPECT_EQ(255, vertices[0].color.a);
    EXPECT_EQ(0, vertices[8].color.a);
    EXPECT_EQ(255, vertices[8].color.r);
    // The draw's bounds (widened by half the larger width) replace the stored ones.
    EXPECT_NEAR(-1.0f, trail->GetStoredMinimum().y, 1e-5f);
    EXPECT_NEAR(4.05f + 1.0f, trail->GetStoredMaximum().x, 1e-5f);
}

TEST_F(LineTrailTest, AutodestructNeedsATrailThatHadTwoPointsAndAPlayingWorld)
{
    struct Case
    {
        bool hadTwo, playing, destroyed;
    } cases[] = {{false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases)
    {
        TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
        const int id = trail->GetGameObject().GetInstanceID();
        if (!GetDelayedCallManagerPtr())
        {
            delayedCalls = static_cast<DelayedCallManager*>(
                Object::Produce(ClassID::DelayedCallManager, 0, kMemBaseObject, kCreateObjectDefault));
            SetManagerPtrInContext(ManagerSlot::DelayedCallManager, delayedCalls);
        }
        trail->SetAutodestruct(true);
        SetIsWorldPlaying(c.playing);
        g_Now = 100.0;
        trail->UpdateRenderer();
        if (c.hadTwo)
        {
            trail->GetTransformPtr()->SetPosition(Vector3f(1, 0, 0));
            trail->UpdateRenderer();
        }
        g_Now = 200.0;
        trail->UpdateRenderer();
        EXPECT_TRUE(trail->GetPoints().empty());
        GetDelayedCallManager().Update(DelayedCallManager::kRunDynamicFrameRate);
        EXPECT_EQ(c.destroyed, InstanceIDToObjectNoLock(id) == nullptr) << c.hadTwo << c.playing;
        SetIsWorldPlaying(false);
    }
}

TEST_F(LineTrailTest, TrailStoredFormWithItsFiveColoursRoundTrips)
{
    TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
    trail->SetTime(3.5f);
    trail->SetStartWidth(0.5f);
    trail->SetEndWidth(0.125f);
    for (int i = 0; i < 5; ++i)
        trail->SetColor(i, ColorRGBA32{uint8_t(i), uint8_t(10 + i), uint8_t(20 + i), uint8_t(30 + i)});
    trail->SetMinVertexDistance(0.75f);
    trail->SetAutodestruct(true);
    const std::vector<uint8_t> bytes = WriteObjectBytes(*trail);
    StoredBytes tail;
    tail.F32(3.5f).F32(0.5f).F32(0.125f);
    for (int i = 0; i < 5; ++i)
        tail.U8(uint8_t(i)).U8(uint8_t(10 + i)).U8(uint8_t(20 + i)).U8(uint8_t(30 + i));
    tail.F32(0.75f).U8(1);
    ASSERT_GE(bytes.size(), tail.data.size());
    EXPECT_TRUE(std::equal(tail.data.begin(), tail.data.end(), bytes.end() - long(tail.data.size())));
    TrailRenderer* read = Make<TrailRenderer>("TrailRenderer");
    ASSERT_TRUE(ReadObjectBytes(*read, bytes));
    EXPECT_EQ(bytes, WriteObjectBytes(*read));
    EXPECT_EQ(34, read->GetColor(4).a);
    TypeTree tree;
    GenerateTypeTree(*trail, tree, 0);
    const TypeTree* colors = FindTypeTreeByPath(tree, "m_Colors");
    ASSERT_NE(nullptr, colors);
    EXPECT_STREQ("Gradient", colors->type.c_str());
    ASSERT_EQ(5u, colors->children.size());
    EXPECT_STREQ("m_Color[4]", colors->children.back().name.c_str());
    EXPECT_NE(nullptr, FindTypeTreeByPath(tree, "m_Colors.m_Color[0].rgba"));
}

TEST_F(LineTrailTest, BoundsComeFromThePointsInTheirSpaceWithoutTheWidths)
{
    for (bool world : {false, true})
    {
        LineRenderer* line = Make<LineRenderer>("LineRenderer");
        line->GetTransformPtr()->SetPosition(Vector3f(0, 2, 0));
        line->SetUseWorldSpace(world);
        line->SetWidth(4.0f, 4.0f);
        line->SetVertexCount(2);
        line->SetPosition(0, Vector3f(-1, 0, 0));
        line->SetPosition(1, Vector3f(3, 1, 0));
        UpdateAllPendingRenderers();
        AABB bounds;
        line->GetWorldAABB(bounds);
        EXPECT_NEAR(1.0f, bounds.GetCenter().x, 1e-5f) << world;
        EXPECT_NEAR(world ? 0.5f : 2.5f, bounds.GetCenter().y, 1e-5f) << world;
        EXPECT_NEAR(2.0f, bounds.GetExtent().x, 1e-5f) << world;
        EXPECT_NEAR(0.5f, bounds.GetExtent().y, 1e-5f) << world;
        EXPECT_NEAR(world ? -1.5f : 0.5f, line->GetLocalAABB().GetCenter().y, 1e-5f) << world;
    }
    // The trail's world bounds are its stored box, grown around each new point by half the larger width.
    TrailRenderer* trail = Make<TrailRenderer>("TrailRenderer");
    trail->SetStartWidth(1.0f);
    trail->SetEndWidth(3.0f);
    trail->GetTransformPtr()->SetPosition(Vector3f(10, 0, 0));
    trail->UpdateRenderer();
    EXPECT_EQ(Vector3f(0, -1.5f, -1.5f), trail->GetStoredMinimum());
    EXPECT_EQ(Vector3f(11.5f, 1.5f, 1.5f), trail->GetStoredMaximum());
    trail->UpdateTransformInfo();
    EXPECT_NEAR(5.75f, trail->GetWorldAABBCached().GetCenter().x, 1e-5f);
    EXPECT_NEAR(-4.25f, trail->GetLocalAABB().GetCenter().x, 1e-5f);
}
