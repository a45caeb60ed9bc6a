#pragma once

// The skinned renderer tests: a recording device that logs the skinning calls (and can offer GPU
// skinning), bone meshes with optional blend-shape channels, renderers with their bone objects,
// and the skinned positions those should produce, computed independently of the renderer.

#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Renderers/Tests/RenderersTestSupport.h"

#include <string>
#include <vector>

struct MeshOptions
{
    int bones;          // bind poses and influences; 0: none
    int channels;       // blend-shape channels of one frame (full weight 100); 0: none
    int badIndex = 0;   // 0 none; otherwise vertex 0's first bone index
    int rows = 6;       // vertex rows along y, three vertices each
};

class SkinTestDevice : public GfxDeviceRecording
{
public:
    void BeginSkinning(int count) override;
    bool SkinMesh(const SkinningJob& job, VBO* vbo) override;
    void EndSkinning() override;
    GPUSkinningInfo* CreateGPUSkinningInfo() override;
    void DeleteGPUSkinningInfo(GPUSkinningInfo* info) override;
    void UpdateSkinSourceData(GPUSkinningInfo* info, const void* vertices, const void* skin, bool dirty) override;
    void SkinOnGPU(GPUSkinningInfo* info, bool last) override;

    std::vector<std::string> skinLog;
    bool gpuSkinning = false; // CreateGPUSkinningInfo answers an object
};

namespace SkinnedMeshTestSupport
{
struct Skinned
{
    GameObject* gameObject;
    SkinnedMeshRenderer* renderer;
    Mesh* mesh;
    std::vector<GameObject*> bones;
};

// An IPhysics whose operations do nothing.
struct NoPhysics : IPhysics
{
    _MonoObject* CreateScriptCollision(const void*) override { return nullptr; }
    void* CookAndCreateNxMesh(Object*, int, const float*, int) override { return nullptr; }
    void* CookNxMeshToNewStream(Object*, int) override { return nullptr; }
    void* CreateNxMeshFromStream(int, void*) override { return nullptr; }
    void DeleteStream(void*) override {}
    void ReleaseNxTriangleMesh(void*) override {}
    void ReleaseNxConvexMesh(void*) override {}
    void SetRigidbodyState(Object&, const RigidbodyState&) override {}
    void GetRigidbodyState(Object&, RigidbodyState&) override {}
    void GetRigidbodyVelocity(Vector3f& v, Object&) override { v = Vector3f(0, 0, 0); }
    void GetGravity(Vector3f& g) override { g = Vector3f(0, 0, 0); }
    void SetCapsuleColliderHeight(Object&, float) override {}
    int GetColliderMaterial(Object&) override { return 0; }
    int GetMeshColliderSharedMesh(Object&) override { return 0; }
    bool CookNxMesh(Object*, int, const float*, int, void*) override { return false; }
    void* CreateNxHeightField(const void*) override { return nullptr; }
    void ReleaseNxHeightField(void*) override {}
};
} // namespace SkinnedMeshTestSupport

class SkinnedMeshTest : public RenderersTest
{
public:
    void SetUp() override;
    void TearDown() override;

    Mesh* MakeMesh(const MeshOptions& options);
    // A renderer of the mesh on a new game object at the origin, with boneCount bone objects at
    // their bind positions (bone b at height b) listed as its bones.
    SkinnedMeshTestSupport::Skinned MakeSkinned(Mesh* mesh, int boneCount);
    // An Animator (class 95) on the game object.
    Component* AddAnimator(GameObject& gameObject);
    const ChannelAssigns& Channels() const { return m_Channels; }

    // Root space x bone world x bind pose of bone b.
    Matrix4x4f SkinMatrix(const SkinnedMeshTestSupport::Skinned& s, int bone) const;
    // World positions of the mesh's vertices under the renderer's bones (four influences) and its
    // blend weights; blendShapes false leaves the weights out.
    std::vector<Vector3f> SkinnedWorldVertices(const SkinnedMeshTestSupport::Skinned& s, bool blendShapes = true) const;
    // Positions in the renderer's vertex buffer.
    std::vector<Vector3f> BufferPositions(const SkinnedMeshTestSupport::Skinned& s) const;
    void ExpectBufferHoldsSkinnedVertices(const SkinnedMeshTestSupport::Skinned& s) const;

    SkinTestDevice device;

private:
    std::vector<int> m_Meshes;
    ChannelAssigns m_Channels;
};
