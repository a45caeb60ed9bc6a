#pragma once

// Forests for the tree renderer's tests: a terrain data whose tree prototypes come from prefabs
// (a mesh filter with the given mesh bounds and a mesh renderer of one tree material whose
// shader names a billboard shader), and instances written straight into the database.

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Terrain/Tests/TerrainTestSupport.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <memory>
#include <random>
#include <vector>

// A tree at a relative position with scales 1 and white colours.
inline TreeInstance ForestTree(float x, float y, float z, int prototype = 0, float ws = 1, float hs = 1)
{
    TreeInstance t;
    t.position = Vector3f(x, y, z);
    t.widthScale = ws;
    t.heightScale = hs;
    t.color = ColorRGBA32{255, 255, 255, 255};
    t.lightmapColor = ColorRGBA32{255, 255, 255, 255};
    t.index = prototype;
    return t;
}

// go made a tree prefab: a mesh filter with a mesh of the given bounds (kept alive in meshes) and a
// mesh renderer of the materials, the components added by add(go, class ID).
template<class AddComponent>
GameObject* MakeTreePrefab(GameObject* go, AddComponent add, const AABB& bounds, const std::vector<Material*>& materials,
                           std::vector<std::unique_ptr<ScopedObjectForTest>>& meshes)
{
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    meshes.emplace_back(new ScopedObjectForTest(mesh));
    mesh->SetBounds(bounds);
    static_cast<MeshFilter*>(add(*go, ClassID::MeshFilter))->SetSharedMesh(PPtr<Mesh>(mesh));
    Renderer* renderer = static_cast<Renderer*>(add(*go, ClassID::MeshRenderer));
    renderer->SetMaterialCount(int(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        renderer->SetMaterial(PPtr<Material>(materials[i]), int(i));
    return go;
}

class TreeForestTest : public TerrainTest
{
protected:
    // A database with one prototype per mesh box (each prefab with one material).
    TreeDatabase& Forest(const std::vector<AABB>& prototypeBounds)
    {
        m_Data = MakeTerrainData("Forest");
        if (m_TreeShader == nullptr)
        {
            Shader* billboard = MakeShader(ShaderText("Test/TreeImposter", "SubShader { Pass { } }"));
            mapper->AddShader(billboard, "Test/TreeImposter");
            m_TreeShader =
                MakeShader(ShaderText("Test/Tree", "Properties { _Color (\"c\", Color) = (1,1,1,1) }\n"
                                                   "SubShader { Pass { } }\n"
                                                   "Dependency \"BillboardShader\" = \"Test/TreeImposter\""));
        }
        std::vector<TreePrototype> prototypes;
        for (size_t i = 0; i < prototypeBounds.size(); ++i)
        {
            Material* material = MakeMaterial(m_TreeShader);
            prototypes.push_back(TreePrototype{PPtr<GameObject>(Prefab("Tree", prototypeBounds[i], {material})), 0});
        }
        m_Data->GetTreeDatabase().SetTreePrototypes(prototypes);
        return m_Data->GetTreeDatabase();
    }

    GameObject* Prefab(const char* name, const AABB& bounds, const std::vector<Material*>& materials)
    {
        return MakeTreePrefab(
            MakeGameObject(name), [this](GameObject& go, int classID) { return AddComponentOfClass(go, classID); },
            bounds, materials, m_Meshes);
    }

    void TearDown() override
    {
        TerrainTest::TearDown();
        m_Meshes.clear();
    }

    TerrainData* m_Data = nullptr;
    Shader* m_TreeShader = nullptr;
    std::vector<std::unique_ptr<ScopedObjectForTest>> m_Meshes;
};
