#pragma once

// The trees of a terrain data: the prototypes (prefabs a tree may look like), the instances
// (where trees stand, positions relative to the terrain size) and one run-time record per
// prototype with what the tree renderers need: the prefab's mesh, private copies of its materials
// and billboard copies, the materials' colours and alpha cut-offs, and the tree's size. Records
// are rebuilt as a whole by RefreshPrototypes; renderers keep no material pointer across a
// refresh (users get ReloadAll). Main thread only.

#include "Runtime/Core/Math/AABB.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/TerrainRecords.h"

#include <vector>

class Material;
class TerrainData;

class TreeDatabase
{
public:
    // The run-time record of one prototype. Owns its material copies (hide flags 13), destroyed
    // by Destroy.
    class Prototype
    {
    public:
        PPtr<GameObject> prefab;
        PPtr<Mesh> mesh;
        std::vector<float> inverseAlphaCutoff;
        std::vector<Material*> materials;
        std::vector<ColorRGBA> materialColors;
        std::vector<Material*> imposterMaterials;
        float treeHeight = 1;
        float treeVisibleHeight = 1;
        float treeWidth = 1;
        float treeAspectRatio = 1;
        AABB bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        float bendFactor = 0;

        // Fills the record from the source prototype; what is missing is logged and the record
        // keeps its default sizes (and possibly no mesh).
        void Set(const TreePrototype& source, float bend, TerrainData& terrainData);
        // Entry j's colour, cut-off and copies; false when the material's shader has no
        // "BillboardShader" dependency (the billboard copy keeps the material's shader).
        bool SetMaterial(int j, Material& material);
        // Destroys every material copy and empties the arrays.
        void Destroy();
    };

    explicit TreeDatabase(TerrainData* owner);
    ~TreeDatabase();
    TreeDatabase(const TreeDatabase&) = delete;
    TreeDatabase& operator=(const TreeDatabase&) = delete;

    // Rebuilds every record from the prototypes, then ReloadAll to the users.
    void RefreshPrototypes();
    // Replaces the prototypes, validates the instances, refreshes.
    void SetTreePrototypes(const std::vector<TreePrototype>& prototypes);
    // Clamps every position to [0, 1] and removes the instances of invalid prototype indices,
    // logging each invalid index once.
    void ValidateTrees();
    // After the instance array was replaced: validates, then TreesChanged.
    void UpdateTreeInstances();
    // Every instance's y from the heightmap, validates, TreesChanged.
    void RecalculateTreePositions();
    // Appends the instance seated on the heights; false (logged) for an invalid prototype index.
    bool AddTree(const TreeInstance& instance);
    // Removes the instances of the prototype (-1: any) within radius of position (x and z relative
    // to the terrain size); the number removed. Nothing removed: no change and no notice.
    int RemoveTrees(const Vector2f& position, float radius, int prototypeIndex);
    // Not available in the player: logs "only implemented in editor".
    void RemoveTreePrototype(int index);

    std::vector<TreePrototype>& GetTreePrototypes() { return m_Prototypes; }
    const std::vector<TreePrototype>& GetTreePrototypes() const { return m_Prototypes; }
    std::vector<TreeInstance>& GetInstances() { return m_Instances; }
    const std::vector<TreeInstance>& GetInstances() const { return m_Instances; }
    const std::vector<Prototype>& GetPrototypeRecords() const { return m_PrototypeRecords; }
    TerrainData* GetTerrainData() const { return m_TerrainData; }

private:
    void DestroyRecords();
    float SeatedHeight(const TreeInstance& instance) const;
    void UpdateUsers(int flags);

    TerrainData* m_TerrainData;
    std::vector<TreePrototype> m_Prototypes;
    std::vector<TreeInstance> m_Instances;
    std::vector<Prototype> m_PrototypeRecords;
};
