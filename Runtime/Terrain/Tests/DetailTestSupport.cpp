#include "Runtime/Terrain/Tests/DetailTestSupport.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/ScriptMapper.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"

#include <fstream>
#include <iterator>

void DetailTest::SetUp()
{
    SplatTest::SetUp();
    time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::TimeManager, time);
    time->Reset();
    time->AfterLoad(kAwakeDefault);
    time->ResetClocks();
    diffuse = MakeShader(ReadSource("Game/Data/Builtin/Diffuse.shader"));
    mapper->AddShader(diffuse, "Diffuse");
}

void DetailTest::TearDown()
{
    SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
    DeleteObjectLocked(time);
    SplatTest::TearDown();
}

std::string DetailTest::ReadSource(const char* relative) const
{
    std::ifstream in(std::string(VOREL_SOURCE_DIR) + "/" + relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void DetailTest::AddDetailShaders()
{
    const char* const files[3][2] = {
        {"Game/Data/Builtin/DetailBillboardWavingDoublePass.shader", "Hidden/TerrainEngine/Details/BillboardWavingDoublePass"},
        {"Game/Data/Builtin/DetailVertexlit.shader", "Hidden/TerrainEngine/Details/Vertexlit"},
        {"Game/Data/Builtin/DetailWavingDoublePass.shader", "Hidden/TerrainEngine/Details/WavingDoublePass"}};
    for (const auto& file : files)
        mapper->AddShader(MakeShader(ReadSource(file[0])), file[1]);
}

TerrainData* DetailTest::MakeDetailTerrain(int P, int S, const Vector3f& size, const std::function<float(int, int)>& f)
{
    TerrainData* data = MakeTerrainData();
    Heightmap& map = data->GetHeightmap();
    map.SetResolution(33);
    map.SetSize(size);
    if (f)
    {
        std::vector<float> values(33 * 33);
        for (int y = 0; y < 33; ++y)
            for (int x = 0; x < 33; ++x)
                values[size_t(x + y * 33)] = f(x, y);
        map.SetHeights(0, 0, 33, 33, values.data(), false);
    }
    data->GetDetailDatabase().SetDetailResolution(P * S, S);
    return data;
}

DetailPrototype DetailTest::Grass(Texture2D* texture, int mode)
{
    DetailPrototype p;
    p.prototypeTexture = PPtr<Texture2D>(texture);
    p.renderMode = mode;
    return p;
}

Mesh* DetailTest::MakeMesh(const std::vector<Vector3f>& positions, const std::vector<uint32_t>& triangles,
                           const std::vector<ColorRGBA32>& colors, const std::vector<Vector3f>& normals, bool uvs)
{
    Mesh* mesh = NewMeshObject(kAwakeInstantiateOrCreateFromCode, kMemBaseObject);
    Track(mesh);
    mesh->SetVertices(positions.data(), positions.size());
    if (uvs)
    {
        std::vector<Vector2f> uv;
        for (const Vector3f& p : positions)
            uv.push_back(Vector2f(p.x, p.y));
        mesh->SetUv(0, uv.data(), uv.size());
    }
    if (!colors.empty())
        mesh->SetColors32(colors.data(), colors.size());
    if (!normals.empty())
        mesh->SetNormals(normals.data(), normals.size());
    if (!triangles.empty())
        mesh->SetIndices(triangles.data(), triangles.size(), 0, 0);
    return mesh;
}

GameObject* DetailTest::MakeMeshPrototypeObject(Mesh* mesh, int materialCount, Texture2D* texture)
{
    GameObject* go = MakeGameObject("Detail Mesh");
    Renderer* renderer = static_cast<Renderer*>(AddComponentOfClass(*go, ClassID::MeshRenderer));
    renderer->SetMaterialCount(materialCount);
    for (int m = 0; m < materialCount; ++m)
    {
        Material* material = MakeMaterial(diffuse);
        if (texture)
            material->SetTexture(FastPropertyName("_MainTex"), texture);
        renderer->SetMaterial(PPtr<Material>(material), m);
    }
    if (mesh)
        static_cast<MeshFilter*>(AddComponentOfClass(*go, ClassID::MeshFilter))->SetMesh(mesh);
    return go;
}

void DetailTest::FillLayer(TerrainData& data, int layer, int count)
{
    DetailDatabase& d = data.GetDetailDatabase();
    const int r = d.GetResolution();
    std::vector<int> values(size_t(r) * r, count);
    d.SetLayers(0, 0, r, r, layer, values.data());
}

Camera* DetailTest::MakeCamera(const char* name, const Vector3f& position, const Vector3f& lookAt)
{
    GameObject* go = MakeGameObject(name);
    Camera* camera = static_cast<Camera*>(AddComponentOfClass(*go, ClassID::Camera));
    camera->AfterLoad(kAwakeInstantiateOrCreateFromCode);
    Transform* t = camera->GetTransformPtr();
    t->SetPosition(position);
    const Vector3f forward = lookAt - position;
    Quaternionf q;
    if (Magnitude(forward) > 0 && LookRotationToQuaternion(Normalize(forward), Vector3f(0, 1, 0), q))
        t->SetRotation(q);
    return camera;
}
