// A terrain data's splat layers drawn on the ES 2.0 and ES 3.0 devices (Mesa): the built-in plane
// with the first-pass and add-pass materials of the splat material set over six solid-colour
// layers, whose alpha maps ramp from layer 0 on the left to layer 5 on the right, shows the
// weighted sum of the two colours times the directional light term; the base-map material shows
// the base map under the same term; both devices agree.

#include "Runtime/GfxDevice/GLES/Tests/GLES20DeviceFixture.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Materials/Tests/MaterialsTestSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshDrawing.h"
#include "Runtime/Meshes/PrimitiveMeshes.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Terrain/SplatMaterialSet.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Textures/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>

namespace
{
const int kSize = 64;
const int kAlphaResolution = 16;
const float kLight = 0.4f;          // _LightColor0; the term counts it twice
const float kTerm = 2.0f * kLight;  // the plane faces the light
const ColorRGBA32 kLeft{200, 40, 20, 255}, kRight{30, 180, 240, 255};
const int kColumns[8] = {2, 10, 18, 26, 34, 42, 50, 60};

std::string ReadSourceFile(const char* relative)
{
    std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The pictures of each level, for the comparison between the devices.
std::map<int, std::vector<uint8_t>>& Pictures()
{
    static std::map<int, std::vector<uint8_t>> pictures;
    return pictures;
}
} // namespace

class SplatPixelTest : public GLES20DeviceTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        Shader::UnloadDefaultShader();
        savedCaps = GetGraphicsCaps();
        savedMapper = GetManagerFromContext(ManagerSlot::ScriptMapper);
    }
    void TearDown() override
    {
        set.reset();
        for (int id : objects)
            if (Object* o = InstanceIDToObjectNoLock(id))
                DestroyObjectImmediate(o, false);
        objects.clear();
        SetManagerPtrInContext(ManagerSlot::ScriptMapper, savedMapper);
        if (mapper)
            DestroyObjectImmediate(mapper, false);
        Shader::UnloadDefaultShader();
        GLES20DeviceTest::TearDown();
        GetGraphicsCaps() = savedCaps;
        SetGfxDevice(&MaterialsTestDevice());
        InstallMaterialsTestProgramFactory();
    }
    template<class T>
    T* Keep(T* object)
    {
        objects.push_back(object->GetInstanceID());
        return object;
    }
    Shader* LoadShader(const char* file, const char* name)
    {
        Shader* shader = Keep(static_cast<Shader*>(Object::Produce(ClassID::Shader, 0, kMemBaseObject, kCreateObjectDefault)));
        shader->SetScript(ReadSourceFile(file));
        mapper->AddShader(shader, name);
        return shader;
    }
    Texture2D* Solid(ColorRGBA32 color)
    {
        Texture2D* texture = Keep(NewTexture2DObject(0));
        texture->Resize(4, 4, kTexFormatRGBA32, true);
        std::vector<ColorRGBA32> pixels(16, color);
        texture->SetPixels32(0, pixels.data(), pixels.size());
        texture->Apply(true, false);
        return texture;
    }
    // Six layers (0 and 5 coloured, the rest grey) over a 64 base map, the alpha maps a ramp from
    // layer 0 (column 0) to layer 5 (the last column).
    TerrainData* MakeTerrain()
    {
        TerrainData* data = Keep(static_cast<TerrainData*>(
            Object::Produce(ClassID::TerrainData, 0, kMemTerrain, kCreateObjectDefault)));
        data->Reset();
        data->AfterLoad(kAwakeDefault);
        data->GetHeightmap().SetResolution(33);
        data->GetHeightmap().SetSize(Vector3f(100, 20, 100));
        SplatDatabase& s = data->GetSplatDatabase();
        s.SetAlphamapResolution(kAlphaResolution);
        s.SetBaseMapResolution(kSize);
        std::vector<SplatPrototype> layers(6);
        for (int i = 0; i < 6; ++i)
        {
            layers[i].texture = PPtr<Texture2D>(Solid(i == 0 ? kLeft : i == 5 ? kRight : ColorRGBA32{128, 128, 128, 255}));
            layers[i].tileSize = Vector2f(25, 25);
        }
        s.SetSplatPrototypes(layers);
        for (const PPtr<Texture2D>& map : s.GetAlphaTextures())
            objects.push_back(map.GetInstanceID());
        std::vector<float> weights(size_t(kAlphaResolution) * kAlphaResolution * 6, 0.0f);
        for (int y = 0; y < kAlphaResolution; ++y)
            for (int x = 0; x < kAlphaResolution; ++x)
            {
                const float right = float(x) / float(kAlphaResolution - 1);
                float* w = &weights[(size_t(y) * kAlphaResolution + x) * 6];
                w[0] = 1.0f - right;
                w[5] = right;
            }
        s.SetAlphamaps(0, 0, kAlphaResolution, kAlphaResolution, weights.data());
        s.RecalculateBasemapIfDirty();
        return data;
    }
    // The plane's x, z over the target's x, y, its normal towards -z (at the light).
    void Draw(Material& material, Mesh& plane)
    {
        Matrix4x4f m;
        m.SetIdentity();
        m.Get(0, 0) = 0.2f;
        m.Get(1, 1) = 0.0f;
        m.Get(1, 2) = 0.2f;
        m.Get(2, 1) = -1.0f;
        m.Get(2, 2) = 0.0f;
        // The forward base pass (the first of each shader) with the main directional light.
        const ChannelAssigns* channels = material.SetPass(0);
        ASSERT_NE(channels, nullptr);
        DrawMeshNowWithMatrix(*channels, plane, m, -1);
    }
    void SetLight()
    {
        BuiltinShaderParamValues& values = Gles().GetBuiltinParamValues();
        values.SetVectorParamByName("_LightColor0", Vector4f(kLight, kLight, kLight, 1));
        values.SetVectorParamByName("_WorldSpaceLightPos0", Vector4f(0, 0, -1, 0));
        for (const char* sh : {"vorel_SHAr", "vorel_SHAg", "vorel_SHAb", "vorel_SHBr", "vorel_SHBg", "vorel_SHBb",
                               "vorel_SHC", "vorel_LightColor0", "vorel_LightColor1", "vorel_LightColor2",
                               "vorel_LightColor3"})
            values.SetVectorParamByName(sh, Vector4f(0, 0, 0, 0));
    }

    GraphicsCaps savedCaps;
    Object* savedMapper = nullptr;
    ScriptMapper* mapper = nullptr;
    std::vector<int> objects;
    std::unique_ptr<SplatMaterialSet> set;
};

TEST_P(SplatPixelTest, LayersBlendByTheirWeightsAndTheBaseMapShowsTheMix)
{
    if (GetParam() == 3 ? !StartDevice30(kSize) : !StartDevice(kSize))
        GTEST_SKIP() << "no GL ES context";
    DefaultState(); // identity view and projection over the whole target
    mapper = static_cast<ScriptMapper*>(Object::Produce(ClassID::ScriptMapper, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::ScriptMapper, mapper);
    LoadShader("Game/Data/Builtin/Diffuse.shader", "Diffuse");
    LoadShader("Game/Data/Builtin/TerrainSplatAddPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass");
    LoadShader("Game/Data/Builtin/TerrainSplatFirstPass.shader", "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass");
    TerrainData* data = MakeTerrain();
    set.reset(new SplatMaterialSet(data->GetInstanceID()));
    Mesh* plane = Keep(Mesh::Produce(kMemGeometry));
    ASSERT_TRUE(BuildPrimitiveMesh("plane", *plane));
    SetLight();

    const float black[4] = {0, 0, 0, 0};
    int passes = 0;
    Material** materials = set->GetSplatMaterials(nullptr, passes);
    ASSERT_EQ(passes, 2);
    Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    for (int p = 0; p < passes; ++p)
        Draw(*materials[p], *plane);
    std::vector<uint8_t> splats = Capture();

    // The ramp: bilinear between the texel centres of the 16-wide control map, clamped at the ends.
    const int row = kSize / 2;
    for (int column : kColumns)
    {
        const float u = (column + 0.5f) / kSize;
        const float right = std::min(std::max((u * kAlphaResolution - 0.5f) / (kAlphaResolution - 1), 0.0f), 1.0f);
        const uint8_t* p = &splats[(size_t(row) * kSize + column) * 4];
        const uint8_t left[3] = {kLeft.r, kLeft.g, kLeft.b}, rightColor[3] = {kRight.r, kRight.g, kRight.b};
        for (int c = 0; c < 3; ++c)
        {
            const float expected = ((1.0f - right) * left[c] + right * rightColor[c]) * kTerm;
            EXPECT_NEAR(p[c], expected, 3.0f) << "level " << GetParam() << " column " << column << " channel " << c;
        }
    }

    Material* base = set->GetSplatBaseMaterial(nullptr);
    ASSERT_NE(base, nullptr);
    Gles().Clear(kGfxClearColor | kGfxClearDepth, black, 1.0f, 0);
    Draw(*base, *plane);
    std::vector<uint8_t> baseMap = Capture();
    const uint8_t* map = data->GetSplatDatabase().GetBasemap()->GetRawImageData();
    for (int column : kColumns)
    {
        // The capture's top row is the map's last row; the map's rows are all alike here.
        const uint8_t* p = &baseMap[(size_t(row) * kSize + column) * 4];
        const uint8_t* texel = &map[(size_t(kSize - 1 - row) * kSize + column) * 4];
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(p[c], texel[c] * kTerm, 2.0f) << "level " << GetParam() << " column " << column;
        }
    }

    splats.insert(splats.end(), baseMap.begin(), baseMap.end());
    Pictures()[GetParam()] = splats;
    if (Pictures().count(2) && Pictures().count(3))
        EXPECT_LE(CompareRGBA8(Pictures()[2], Pictures()[3], nullptr), 2);
}

INSTANTIATE_TEST_SUITE_P(Levels, SplatPixelTest, ::testing::Values(2, 3));
