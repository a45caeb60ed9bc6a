// Meshes drawn through both ES devices on Mesa: every topology, compressed streams, submesh
// selection, and normal-shaded meshes (a sphere and the six built-in shapes) against their golden
// pictures.
#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/GameManager.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace
{
const float kClear[4] = {0, 0, 0, 1};

const char* kNormalProgram =
    "#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec3 _glesNormal;\nuniform mat4 glstate_matrix_mvp;\n"
    "varying mediump vec3 shade;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; shade = _glesNormal * 0.5 + 0.5; }\n#endif\n"
    "#ifdef FRAGMENT\nvarying mediump vec3 shade;\nvoid main() { gl_FragColor = vec4(shade, 1.0); }\n#endif\n";

const char* kNormalProgram3 =
    "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\nin vec3 _glesNormal;\nuniform mat4 glstate_matrix_mvp;\n"
    "out mediump vec3 shade;\n"
    "void main() { gl_Position = glstate_matrix_mvp * _glesVertex; shade = _glesNormal * 0.5 + 0.5; }\n#endif\n"
    "#ifdef FRAGMENT\nin mediump vec3 shade;\nout lowp vec4 color;\nvoid main() { color = vec4(shade, 1.0); }\n"
    "#endif\n";

// A sphere of radius 0.8 with smooth normals.
void BuildSphere(Mesh& mesh)
{
    const int rings = 12, segments = 16;
    std::vector<Vector3f> points;
    for (int r = 0; r <= rings; ++r)
        for (int s = 0; s <= segments; ++s)
        {
            const float theta = 3.14159265f * r / rings, phi = 2.0f * 3.14159265f * s / segments;
            points.push_back(Vector3f(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) *
                             0.8f);
        }
    std::vector<uint32_t> triangles;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < segments; ++s)
        {
            const uint32_t a = r * (segments + 1) + s, b = a + 1, c = a + segments + 1, d = c + 1;
            triangles.insert(triangles.end(), {a, c, b, b, c, d});
        }
    mesh.SetVertices(points.data(), points.size());
    mesh.SetIndices(triangles.data(), triangles.size(), 0, 0);
    std::vector<Vector3f> normals(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        normals[i] = Normalize(points[i]);
    mesh.SetNormals(normals.data(), normals.size());
}

// Half precision, rounded to nearest, for values of normal range.
uint16_t FloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, 4);
    const uint16_t sign = (uint16_t)((bits >> 16) & 0x8000);
    const float magnitude = std::fabs(value);
    if (magnitude < 6.1035156e-05f)
        return (uint16_t)(sign | (uint16_t)std::lround(magnitude / 5.9604645e-08f));
    int exponent;
    const float mantissa = std::frexp(magnitude, &exponent); // magnitude = mantissa x 2^exponent
    uint32_t m = (uint32_t)std::lround((mantissa * 2.0f - 1.0f) * 1024.0f);
    int e = exponent - 1 + 15;
    if (m == 1024)
    {
        m = 0;
        ++e;
    }
    return (uint16_t)(sign | (e << 10) | m);
}

// Lays the mesh out the way a stored mesh of that stream compression arrives (half or byte
// normals) and writes the normals in that format.
void StoreCompressedNormals(Mesh& mesh, int compression)
{
    std::vector<Vector3f> normals(mesh.GetVertexCount());
    StrideIterator<Vector3f> in = mesh.GetVertexData().MakeChannelIterator<Vector3f>(kVertexChannelNormal);
    for (size_t i = 0; i < normals.size(); ++i)
        normals[i] = in[i];
    mesh.SetStreamCompression(compression);
    {
        // Float channels do not convert to the compact formats; the normals are written below.
        LogRecorder quiet(LogRecorder::kConsole);
        mesh.ResizeVertices(mesh.GetVertexCount(), mesh.GetAvailableChannels(), mesh.GetStreamsLayout(),
                            mesh.GetChannelsLayout());
    }
    const VertexData& vd = mesh.GetVertexData();
    ASSERT_EQ(compression == 1 ? kChannelFormatFloat16 : kChannelFormatByte, vd.GetChannel(kVertexChannelNormal).format);
    uint8_t* out = vd.GetChannelPointer(kVertexChannelNormal);
    for (size_t i = 0; i < normals.size(); ++i, out += vd.GetChannelStride(kVertexChannelNormal))
        for (int k = 0; k < 4; ++k)
        {
            const float v = k < 3 ? normals[i][k] : 0.0f;
            if (compression == 1)
            {
                const uint16_t h = FloatToHalf(v);
                std::memcpy(out + 2 * k, &h, 2);
            }
            else
                out[k] = (uint8_t)(int8_t)std::lround(v * 127.0f);
        }
    mesh.SetChannelsDirty(kVertexMaskNormal, false);
}

std::string GoldenPath(const std::string& name)
{
    return std::string(VOREL_MESHES_GOLDEN_DIR) + "/" + name + ".png";
}

class MeshDrawingGLES : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    bool Start()
    {
        if (GetParam() == 3 ? !StartDevice30(64) : !StartDevice(64))
            return false;
        Gles().Clear(kGfxClearColor | kGfxClearDepth, kClear, 1.0f, 0);
        DefaultState();
        return true;
    }
    void UseNormalProgram()
    {
        if (GetParam() == 3)
            UseProgram(kNormalProgram3, "!!GLES3");
        else
            UseProgram(kNormalProgram);
    }
    Mesh* NewMesh()
    {
        m_Meshes.push_back(Mesh::Produce(kMemGeometry));
        return m_Meshes.back();
    }
    void TearDown() override
    {
        for (Mesh* mesh : m_Meshes)
            DeleteObjectLocked(mesh);
        m_Meshes.clear();
        GLES20DeviceTest::TearDown();
    }
    static ChannelAssigns PositionColorNormal()
    {
        ChannelAssigns c;
        c.Bind(kShaderChannelVertex, 1);
        c.Bind(kShaderChannelColor, 2);
        c.Bind(kShaderChannelNormal, 3);
        return c;
    }
    // Lit pixels (any channel above 0) inside and outside the rectangle of the 64 x 64 target.
    void CountLit(int x0, int y0, int x1, int y1, int& inside, int& outside)
    {
        std::vector<uint8_t> all(64 * 64 * 4);
        Gles().CaptureScreenshot(0, 0, 64, 64, all.data());
        inside = outside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                const uint8_t* p = &all[((size_t)y * 64 + x) * 4];
                if (p[0] | p[1] | p[2])
                    (x >= x0 && x < x1 && y >= y0 && y < y1 ? inside : outside)++;
            }
    }
    std::vector<Mesh*> m_Meshes;
};

struct TopologyCase
{
    int topology;
    std::vector<uint32_t> indices;
    int triangles;
};

TEST_P(MeshDrawingGLES, EveryTopologyDrawsItsPixelsAndStatistics)
{
    if (!Start())
        GTEST_SKIP() << "no GL ES context";
    // Four corners of a centred square (pixels 16 to 48), red.
    const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const std::vector<ColorRGBA32> red(4, ColorRGBA32{255, 0, 0, 255});
    const TopologyCase cases[] = {{kPrimitiveTriangles, {0, 1, 2, 0, 2, 3}, 2},
                                  {kPrimitiveTriangleStrip, {0, 1, 3, 2}, 2},
                                  {kPrimitiveQuads, {0, 1, 2, 3}, 2},
                                  {kPrimitiveLines, {0, 1, 2, 3}, 2},
                                  {kPrimitiveLineStrip, {0, 1, 2, 3}, 3},
                                  {kPrimitivePoints, {0, 1, 2, 3}, 4}};
    for (const TopologyCase& c : cases)
    {
        SCOPED_TRACE(c.topology);
        Gles().Clear(kGfxClearColor | kGfxClearDepth, kClear, 1.0f, 0);
        Mesh* mesh = NewMesh();
        mesh->SetVertices(corners, 4);
        mesh->SetColors32(red.data(), 4);
        ASSERT_TRUE(mesh->SetIndices(c.indices.data(), c.indices.size(), 0, c.topology));
        GfxDeviceStats& stats = Gles().GetFrameStats();
        const int drawCalls = stats.counters.drawCalls, triangles = stats.counters.triangles;
        DrawMeshRaw(PositionColorNormal(), *mesh, 0);
        EXPECT_EQ(drawCalls + 1, stats.counters.drawCalls);
        EXPECT_EQ(triangles + c.triangles, stats.counters.triangles);
        int inside = 0, outside = 0;
        CountLit(15, 15, 49, 49, inside, outside);
        EXPECT_EQ(0, outside);
        if (c.topology <= kPrimitiveQuads)
        {
            EXPECT_GE(inside, 30 * 30); // filled
            EXPECT_EQ(0xFF0000FFu, At(32, 32));
        }
        else
        {
            EXPECT_GT(inside, 0);
            EXPECT_EQ(0u, At(32, 32) & 0xFFFFFF00u); // lines and points leave the centre clear
        }
    }
}

// Destroyed meshes give their vertex buffers back: the device's live-buffer list returns to its
// length before.
TEST_P(MeshDrawingGLES, DestroyedMeshesGiveTheirVertexBuffersBack)
{
    if (!Start())
        GTEST_SKIP() << "no GL ES context";
    const auto liveBuffers = [this] {
        size_t count = 0;
        Gles().ForEachVBO([&count](VBO*) { ++count; });
        return count;
    };
    const size_t before = liveBuffers();
    const Vector3f corners[3] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}};
    const uint32_t indices[3] = {0, 1, 2};
    for (int i = 0; i < 1000; ++i)
    {
        Mesh* mesh = Mesh::Produce(kMemGeometry);
        mesh->SetVertices(corners, 3);
        ASSERT_TRUE(mesh->SetIndices(indices, 3, 0, kPrimitiveTriangles));
        DrawMeshRaw(PositionColorNormal(), *mesh, 0);
        ASSERT_NE(mesh->GetVBO(), nullptr);
        DestroyObjectImmediate(mesh, false);
    }
    EXPECT_EQ(liveBuffers(), before);
}

TEST_P(MeshDrawingGLES, CompressedStreamsDrawTheFloatPicture)
{
    if (!Start())
        GTEST_SKIP() << "no GL ES context";
    UseNormalProgram();
    std::vector<std::vector<uint8_t>> pictures;
    for (int compression = 0; compression < 3; ++compression)
    {
        Gles().Clear(kGfxClearColor | kGfxClearDepth, kClear, 1.0f, 0);
        Mesh* mesh = NewMesh();
        BuildSphere(*mesh);
        if (compression > 0)
            StoreCompressedNormals(*mesh, compression);
        DrawMeshRaw(PositionColorNormal(), *mesh, 0);
        pictures.push_back(Capture());
    }
    EXPECT_LE(CompareRGBA8(pictures[0], pictures[1], nullptr), 1);
    EXPECT_LE(CompareRGBA8(pictures[0], pictures[2], nullptr), 1);
}

TEST_P(MeshDrawingGLES, SubsetBeyondTheLastDrawsTheLast)
{
    if (!Start())
        GTEST_SKIP() << "no GL ES context";
    // Three squares side by side, each its own submesh.
    std::vector<Vector3f> points;
    for (int s = 0; s < 3; ++s)
    {
        const float x0 = -0.9f + 0.6f * s, x1 = x0 + 0.5f;
        points.insert(points.end(), {{x0, -0.5f, 0}, {x1, -0.5f, 0}, {x1, 0.5f, 0}, {x0, 0.5f, 0}});
    }
    Mesh* mesh = NewMesh();
    mesh->SetVertices(points.data(), points.size());
    const std::vector<ColorRGBA32> white(12, ColorRGBA32{255, 255, 255, 255});
    mesh->SetColors32(white.data(), 12);
    mesh->SetSubMeshCount(3);
    for (uint32_t s = 0; s < 3; ++s)
    {
        const uint32_t b = 4 * s, tri[6] = {b, b + 1, b + 2, b, b + 2, b + 3};
        mesh->SetIndices(tri, 6, s, 0);
    }
    VBO* vbo = mesh->GetSharedVBO(0x05);
    ASSERT_NE(nullptr, vbo);
    DrawMeshSubsetWithVBO(*vbo, *mesh, PositionColorNormal(), 7);
    int inside = 0, outside = 0;
    // Submesh 2 spans x 0.3 .. 0.8: pixels 41 to 58.
    CountLit(41, 15, 58, 49, inside, outside);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(0, outside);
}

// After a lost context the device buffers are gone (the ES 3.0 buffer keeps no copy of a mesh's
// data): the next draw sends vertices and indices again and shows the same picture.
TEST_P(MeshDrawingGLES, ALostContextMakesTheNextDrawSendTheMeshAgain)
{
    if (!Start())
        GTEST_SKIP() << "no GL ES context";
    const Vector3f corners[4] = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    const std::vector<ColorRGBA32> red(4, ColorRGBA32{255, 0, 0, 255});
    const uint32_t quad[4] = {0, 1, 2, 3};
    Mesh* mesh = NewMesh();
    mesh->SetVertices(corners, 4);
    mesh->SetColors32(red.data(), 4);
    ASSERT_TRUE(mesh->SetIndices(quad, 4, 0, kPrimitiveQuads));
    DrawMeshRaw(PositionColorNormal(), *mesh, 0);
    ASSERT_EQ(0xFF0000FFu, At(32, 32));
    Gles().RecreateResources();
    VBO* vbo = mesh->GetSharedVBO(0x05);
    ASSERT_NE(nullptr, vbo);
    EXPECT_FALSE(vbo->IsVertexBufferLost());
    EXPECT_FALSE(vbo->IsIndexBufferLost());
    Gles().Clear(kGfxClearColor | kGfxClearDepth, kClear, 1.0f, 0);
    DefaultState();
    DrawMeshRaw(PositionColorNormal(), *mesh, 0);
    EXPECT_EQ(0xFF0000FFu, At(32, 32));
    int inside = 0, outside = 0;
    CountLit(15, 15, 49, 49, inside, outside);
    EXPECT_GE(inside, 30 * 30);
    EXPECT_EQ(0, outside);
}

TEST_P(MeshDrawingGLES, NormalShadedSphereMatchesItsGolden)
{
    if (!Start())
        GTEST_SKIP() << "no GL ES context";
    UseNormalProgram();
    Mesh* mesh = NewMesh();
    BuildSphere(*mesh);
    Matrix4x4f identity;
    identity.SetIdentity();
    DrawMeshNowWithMatrix(PositionColorNormal(), *mesh, identity, -1);
    const std::vector<uint8_t> picture = Capture();
    const std::string path = GoldenPath("mesh-normal-sphere");
    if (std::getenv("VOREL_UPDATE_GOLDENS"))
    {
        ASSERT_TRUE(WriteRGBA8PNG(path, 64, 64, picture));
        return;
    }
    int width = 0, height = 0;
    std::vector<uint8_t> golden;
    ASSERT_TRUE(ReadRGBA8PNG(path, width, height, golden)) << path;
    ASSERT_EQ(64, width);
    std::vector<uint8_t> diff;
    const int difference = CompareRGBA8(golden, picture, &diff);
    if (difference > 2)
        WriteRGBA8PNG(OutputFolder() + "/mesh-normal-sphere-actual.png", 64, 64, picture);
    EXPECT_LE(difference, 2);
}

// The built-in shapes, turned so that their faces show and scaled into the view, shaded by normal.
struct BuiltinShapeCase
{
    const char* shape;
    Vector3f euler;  // degrees
    float scale;
};
const BuiltinShapeCase kBuiltinShapes[] = {
    {"cube", Vector3f(35, 40, 0), 1.1f},    {"sphere", Vector3f(30, 0, 0), 1.6f},
    {"capsule", Vector3f(30, 0, 35), 0.8f}, {"cylinder", Vector3f(30, 0, 0), 0.8f},
    {"plane", Vector3f(-60, 0, 0), 0.15f},  {"quad", Vector3f(0, 30, 0), 1.5f},
};

class BuiltinShapeGLES : public MeshDrawingGLES
{
};

TEST_P(BuiltinShapeGLES, EveryShapeMatchesItsGolden)
{
    if (!Start())
        GTEST_SKIP() << "no GL ES context";
    UseNormalProgram();
    for (const BuiltinShapeCase& c : kBuiltinShapes)
    {
        SCOPED_TRACE(c.shape);
        Gles().Clear(kGfxClearColor | kGfxClearDepth, kClear, 1.0f, 0);
        Mesh* mesh = NewMesh();
        ASSERT_TRUE(BuildPrimitiveMesh(c.shape, *mesh));
        Matrix4x4f matrix;
        matrix.SetTRS(Vector3f(0, 0, 0), EulerToQuaternion(c.euler * (3.14159265f / 180.0f)),
                      Vector3f(c.scale, c.scale, c.scale));
        DrawMeshNowWithMatrix(PositionColorNormal(), *mesh, matrix, -1);
        const std::vector<uint8_t> picture = Capture();
        const std::string name = std::string("builtin-mesh-") + c.shape;
        const std::string path = GoldenPath(name);
        if (std::getenv("VOREL_UPDATE_GOLDENS"))
        {
            ASSERT_TRUE(WriteRGBA8PNG(path, 64, 64, picture));
            continue;
        }
        int width = 0, height = 0;
        std::vector<uint8_t> golden;
        ASSERT_TRUE(ReadRGBA8PNG(path, width, height, golden)) << path;
        ASSERT_EQ(64, width);
        const int difference = CompareRGBA8(golden, picture, nullptr);
        if (difference > 2)
            WriteRGBA8PNG(OutputFolder() + "/" + name + "-actual.png", 64, 64, picture);
        EXPECT_LE(difference, 2);
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, BuiltinShapeGLES, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });

INSTANTIATE_TEST_SUITE_P(Devices, MeshDrawingGLES, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });
} // namespace
