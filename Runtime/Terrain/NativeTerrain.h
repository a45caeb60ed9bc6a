#pragma once

// The native half of the script component VorelEngine.Terrain: its render settings, its terrain
// data, its neighbours and, per camera that sees it, a set of renderers. The terrain manager keeps
// the enabled terrains and drives them once per camera from the camera's culling. Main thread only.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Terrain/TerrainRecords.h"

#include <vector>

class Camera;
class DetailRenderer;
class GameObject;
class Material;
class TerrainData;
class TerrainRenderer;
class TreeRenderer;

// The renderers of one terrain for one camera, made together when the camera first sees the
// terrain; the tree renderer is made anew when the terrain's first tree is placed.
struct TerrainRendererSet
{
    int cameraID = 0;
    TerrainRenderer* terrain = nullptr;
    TreeRenderer* trees = nullptr;
    DetailRenderer* details = nullptr;
    int lastUsedFrame = 0;
};

enum TerrainEditorRenderFlags
{
    kTerrainDrawHeightmap = 1,
    kTerrainDrawTrees = 2,
    kTerrainDrawDetails = 4,
    kTerrainDrawAll = 7
};

class NativeTerrain
{
public:
    // Sets unseen for more frames than this are destroyed.
    static const int kMaxUnusedFrames = 100;

    explicit NativeTerrain(GameObject* gameObject);
    // Only the instance: the sets must be gone (OnDisable destroys them).
    ~NativeTerrain();
    NativeTerrain(const NativeTerrain&) = delete;
    NativeTerrain& operator=(const NativeTerrain&) = delete;

    void OnEnable();
    void OnDisable();
    // Destroys every set. While a camera renders (the render manager has a current camera, so a
    // script in a camera callback) the sets are destroyed at the terrain's next pass instead: the
    // camera may still hold their patches.
    void Flush();
    // Destroys every set at once.
    void FlushNow();
    bool IsFlushPending() const { return m_FlushPending; }

    // The current camera's set, made when missing; null when the camera does not see the
    // terrain's layer or there is no terrain data.
    TerrainRendererSet* GetRenderersForCamera();
    // The current camera's terrain renderer, never made; null when the camera does not see it.
    TerrainRenderer* FindRenderersForCamera();
    void CollectGarbage();
    void ApplyPendingChanges();
    void OnTerrainChanged(int flags);

    // The game object's position; zero without one.
    Vector3f GetPosition() const;
    // The game object's layer; -1 without one (no camera sees it).
    int GetLayer() const;
    GameObject* GetGameObject() const;

    void SetNeighbors(NativeTerrain* left, NativeTerrain* top, NativeTerrain* right, NativeTerrain* bottom);
    NativeTerrain* GetLeftNeighbor() const { return m_Left; }
    NativeTerrain* GetRightNeighbor() const { return m_Right; }
    NativeTerrain* GetTopNeighbor() const { return m_Top; }
    NativeTerrain* GetBottomNeighbor() const { return m_Bottom; }
    // Clears every link to other, from any direction.
    void ForgetNeighbor(const NativeTerrain* other);

    void SetLightmapIndex(int index);
    int GetLightmapIndex() const { return m_LightmapIndex; }
    void SetDetailObjectDensity(float density);
    float GetDetailObjectDensity() const { return m_DetailObjectDensity; }

    // The interpolated height at a world position above the terrain's origin (without its y);
    // 0 without terrain data.
    float SampleHeight(const Vector3f& worldPosition) const;
    void ApplyDelayedHeightmapModification();
    void AddTreeInstance(const TreeInstance& tree);
    void RemoveTrees(float x, float z, float radius, int prototypeIndex);

    // The terrain pass of the manager for the current camera.
    // Step one: move check, aging, pending changes, the set, the base map and the selection.
    // Answers the set or null.
    TerrainRendererSet* PrepareForCamera(Camera& camera);
    // A constructed tree renderer for the data's tree database at the terrain's position.
    TreeRenderer* NewTreeRenderer(TerrainData& data);
    // Whether the set's renderers draw: the threshold is compared in double precision.
    bool DrawsTrees() const;
    bool DrawsDetails() const;

    TerrainData* GetTerrainData() const;
    void SetTerrainData(TerrainData* data);
    int GetTerrainDataID() const { return m_TerrainData.GetInstanceID(); }

    float GetHeightmapPixelError() const { return m_HeightmapPixelError; }
    void SetHeightmapPixelError(float v) { m_HeightmapPixelError = v; }
    int GetHeightmapMaximumLOD() const { return m_HeightmapMaximumLOD; }
    void SetHeightmapMaximumLOD(int v) { m_HeightmapMaximumLOD = v; }
    float GetBasemapDistance() const { return m_BasemapDistance; }
    void SetBasemapDistance(float v) { m_BasemapDistance = v; }
    int GetLightmapSize() const { return m_LightmapSize; }
    void SetLightmapSize(int v) { m_LightmapSize = v; }
    float GetTreeDistance() const { return m_TreeDistance; }
    void SetTreeDistance(float v) { m_TreeDistance = v; }
    float GetTreeBillboardDistance() const { return m_TreeBillboardDistance; }
    void SetTreeBillboardDistance(float v) { m_TreeBillboardDistance = v; }
    float GetTreeCrossFadeLength() const { return m_TreeCrossFadeLength; }
    void SetTreeCrossFadeLength(float v) { m_TreeCrossFadeLength = v; }
    int GetTreeMaximumFullLODCount() const { return m_TreeMaximumFullLODCount; }
    void SetTreeMaximumFullLODCount(int v) { m_TreeMaximumFullLODCount = v; }
    float GetDetailObjectDistance() const { return m_DetailObjectDistance; }
    void SetDetailObjectDistance(float v) { m_DetailObjectDistance = v; }
    bool GetCastShadows() const { return m_CastShadows; }
    void SetCastShadows(bool v) { m_CastShadows = v; }
    bool GetDrawTreesAndFoliage() const { return m_DrawTreesAndFoliage; }
    void SetDrawTreesAndFoliage(bool v) { m_DrawTreesAndFoliage = v; }
    Material* GetMaterialTemplate() const;
    void SetMaterialTemplate(Material* material);
    int GetEditorRenderFlags() const { return m_EditorRenderFlags; }
    void SetEditorRenderFlags(int v) { m_EditorRenderFlags = v; }
    int GetPendingChanges() const { return m_PendingChanges; }

    // Whether the pointer is a native terrain made and not yet destroyed (the script side holds
    // raw pointers).
    static bool IsLive(const NativeTerrain* terrain);
    // Every live terrain, in no order.
    static std::vector<NativeTerrain*> GetLiveTerrains();

    std::vector<TerrainRendererSet>& GetRendererSets() { return m_Sets; }
    const Vector3f& GetLastPosition() const { return m_LastPosition; }

private:
    static void DestroySet(TerrainRendererSet& set);
    // The set of the camera with this instance ID, or null.
    TerrainRendererSet* FindSet(int cameraID);

    PPtr<TerrainData> m_TerrainData;
    Vector3f m_LastPosition = Vector3f(0, 0, 0);
    PPtr<GameObject> m_GameObject;
    float m_HeightmapPixelError = 5.0f;
    int m_HeightmapMaximumLOD = 0;
    float m_BasemapDistance = 1000.0f;
    int m_LightmapIndex = -1;
    int m_LightmapSize = 1024;
    float m_TreeDistance = 5000.0f;
    float m_TreeBillboardDistance = 50.0f;
    float m_TreeCrossFadeLength = 5.0f;
    int m_TreeMaximumFullLODCount = 50;
    float m_DetailObjectDistance = 80.0f;
    float m_DetailObjectDensity = 1.0f;
    bool m_CastShadows = true;
    bool m_DrawTreesAndFoliage = true;
    PPtr<Material> m_MaterialTemplate;
    NativeTerrain* m_Left = nullptr;
    NativeTerrain* m_Right = nullptr;
    NativeTerrain* m_Bottom = nullptr;
    NativeTerrain* m_Top = nullptr;
    int m_EditorRenderFlags = kTerrainDrawAll;
    int m_PendingChanges = 0;
    bool m_FlushPending = false;
    std::vector<TerrainRendererSet> m_Sets;
};
