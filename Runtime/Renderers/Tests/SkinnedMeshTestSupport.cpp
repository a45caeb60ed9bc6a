#include "Runtime/Renderers/Tests/SkinnedMeshTestSupport.h"

#include "Runtime/GfxDevice/GPUSkinningInfo.h"
#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Components/DestroyObject.h"

#include <gtest/gtest.h>

namespace SkinnedMeshTestClasses
{
// Class 95 stands in for the animator the animation module drives.
class Animator : public Behaviour
{
    VOREL_OBJECT_CLASS(Animator, Behaviour)

public:
    Animator(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode) {}
};
VOREL_IMPLEMENT_CLASS(Animator, nullptr, nullptr, nullptr)

void RegisterTestAnimator()
{
    if (!HasClassImplementation(ClassID::Animator))
        RegisterClassImplementation(Animator::GetClassImplementation());
}
const bool s_Registered = (AddModuleClassRegistrationHook(&RegisterTestAnimator), true);
} // namespace SkinnedMeshTestClasses

void SkinTestDevice::BeginSkinning(int count)
{
    skinLog.push_back("BeginSkinning " + std::to_string(count));
    GfxDeviceRecording::BeginSkinning(count);
}

bool SkinTestDevice::SkinMesh(const SkinningJob& job, VBO* vbo)
{
    skinLog.push_back("SkinMesh");
    return GfxDeviceRecording::SkinMesh(job, vbo);
}

void SkinTestDevice::EndSkinning()
{
    skinLog.push_back("EndSkinning");
    GfxDeviceRecording::EndSkinning();
}

GPUSkinningInfo* SkinTestDevice::CreateGPUSkinningInfo()
{
    return gpuSkinning ? new GPUSkinningInfo() : nullptr;
}

void SkinTestDevice::DeleteGPUSkinningInfo(GPUSkinningInfo* info)
{
    delete info;
}

void SkinTestDevice::UpdateSkinSourceData(GPUSkinningInfo*, const void*, const void*, bool)
{
    skinLog.push_back("UpdateSkinSourceData");
}

void SkinTestDevice::SkinOnGPU(GPUSkinningInfo*, bool last)
{
    skinLog.push_back(last ? "SkinOnGPU last" : "SkinOnGPU");
}

using namespace SkinnedMeshTestSupport;

void SkinnedMeshTest::SetUp()
{
    RenderersTest::SetUp();
    SetGfxDevice(&device);
    m_Channels.Bind(kShaderChannelVertex, 1);
    m_Channels.Bind(kShaderChannelNormal, 2);
}

void SkinnedMeshTest::TearDown()
{
    for (auto it = gameObjects.rbegin(); it != gameObjects.rend(); ++it)
        if (GameObject* go = InstanceIDToObjectOfClass<GameObject>(*it))
            DestroyGameObjectHierarchy(*go);
    gameObjects.clear();
    for (int id : m_Meshes)
        if (Mesh* m = InstanceIDToObjectOfClass<Mesh>(id))
            DeleteObjectLocked(m);
    m_Meshes.clear();
    SetGfxDevice(&MaterialsTestDevice());
    RenderersTest::TearDown();
}

Mesh* SkinnedMeshTest::MakeMesh(const MeshOptions& options)
{
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    m_Meshes.push_back(mesh->GetInstanceID());
    const int count = options.rows * 3;
    std::vector<Vector3f> positions(count), normals(count, Vector3f(0, 0, 1));
    std::vector<Vector2f> uvs(count);
    const float height = options.bones > 1 ? float(options.bones - 1) : 1.0f;
    for (int i = 0; i < count; ++i)
    {
        positions[i] = Vector3f(float(i % 3) - 1.0f, height * float(i / 3) / float(options.rows - 1), 0.25f * (i % 2));
        uvs[i] = Vector2f(float(i) / count, float(i % 3));
    }
    mesh->SetVertices(positions.data(), positions.size());
    mesh->SetNormals(normals.data(), normals.size());
    mesh->SetUv(0, uvs.data(), uvs.size());
    std::vector<uint32_t> indices;
    for (int r = 0; r + 1 < options.rows; ++r)
        for (int c = 0; c < 2; ++c)
        {
            const uint32_t a = uint32_t(r * 3 + c);
            indices.insert(indices.end(), {a, a + 1, a + 3, a + 1, a + 4, a + 3});
        }
    mesh->SetIndices(indices.data(), indices.size(), 0, 0);
    if (options.bones > 0)
    {
        std::vector<Matrix4x4f> bind(options.bones);
        for (int b = 0; b < options.bones; ++b)
            bind[b].SetTranslate(Vector3f(0, -float(b), 0));
        mesh->SetBindposes(bind.data(), bind.size());
        std::vector<BoneInfluence> weights(count);
        for (int i = 0; i < count; ++i)
        {
            // Each vertex leans on the bone below and the bone above its height.
            const float y = positions[i].y;
            const int below = std::min(int(y), options.bones - 1);
            const int above = std::min(below + 1, options.bones - 1);
            const float t = y - float(below);
            weights[i] = BoneInfluence{{1.0f - t, t, 0.0f, 0.0f}, {below, above, 0, 0}};
            if (options.bones >= 4)
                weights[i] = BoneInfluence{{0.5f * (1.0f - t), 0.5f * t, 0.3f, 0.2f},
                                           {below, above, (below + 2) % options.bones, (i % options.bones)}};
        }
        if (options.badIndex != 0)
            weights[0].boneIndex[0] = options.badIndex;
        mesh->SetBoneWeights(weights.data(), weights.size());
        DynamicArray<uint32_t>& hashes = mesh->GetBoneNameHashes();
        hashes.clear();
        for (int b = 0; b < options.bones; ++b)
            hashes.push_back(0x1000u + uint32_t(b));
    }
    BlendShapeData& shapes = mesh->GetBlendShapeData();
    for (int c = 0; c < options.channels; ++c)
    {
        const uint32_t first = uint32_t(shapes.vertices.size());
        for (int i = 0; i < count; i += 2)
            shapes.vertices.push_back(BlendShapeVertex{Vector3f(0, 0, 1.0f + float(c)), Vector3f(0, 0, 0),
                                                       Vector3f(0, 0, 0), uint32_t(i)});
        shapes.shapes.push_back(MeshBlendShape{first, uint32_t(shapes.vertices.size() - first), false, false});
        shapes.fullWeights.push_back(100.0f);
        const std::string name = "shape" + std::to_string(c);
        shapes.channels.push_back(MeshBlendShapeChannel{name, ComputeBindingHash(name), c, 1});
    }
    mesh->RefreshLayout();
    return mesh;
}

Skinned SkinnedMeshTest::MakeSkinned(Mesh* mesh, int boneCount)
{
    Skinned s;
    s.gameObject = MakeGameObject("Skinned");
    s.renderer = static_cast<SkinnedMeshRenderer*>(AddComponentOfClass(*s.gameObject, ClassID::SkinnedMeshRenderer));
    s.mesh = mesh;
    s.renderer->SetMesh(mesh);
    DynamicArray<PPtr<Transform>> bones;
    for (int b = 0; b < boneCount; ++b)
    {
        GameObject* bone = MakeGameObject("Bone");
        bone->GetTransformPtr()->SetPosition(Vector3f(0, float(b), 0));
        s.bones.push_back(bone);
        bones.push_back(PPtr<Transform>(bone->GetTransformPtr()->GetInstanceID()));
    }
    s.renderer->SetBones(bones);
    return s;
}

Component* SkinnedMeshTest::AddAnimator(GameObject& gameObject)
{
    return AddComponentOfClass(gameObject, ClassID::Animator);
}

Matrix4x4f SkinnedMeshTest::SkinMatrix(const Skinned& s, int bone) const
{
    const Matrix4x4f root = s.renderer->GetActualRootBone().GetWorldToLocalMatrixNoScale();
    const Matrix4x4f world = s.bones[size_t(bone)]->GetTransformPtr()->GetLocalToWorldMatrix();
    Matrix4x4f out;
    MultiplyMatrix4x4(&root, &world, &out);
    MultiplyMatrix4x4(&out, &s.mesh->GetBindposes()[size_t(bone)], &out);
    return out;
}

std::vector<Vector3f> SkinnedMeshTest::SkinnedWorldVertices(const Skinned& s, bool blendShapes) const
{
    Mesh& mesh = *s.mesh;
    std::vector<Vector3f> positions(mesh.GetVertexCount());
    mesh.CopyVertexPositions(positions.data());
    const BlendShapeData& shapes = mesh.GetBlendShapeData();
    for (size_t c = 0; blendShapes && c < shapes.channels.size(); ++c)
    {
        const float w = std::min(s.renderer->GetBlendShapeWeight(int(c)) / shapes.fullWeights[c], 1.0f);
        if (w <= 0.0001f)
            continue;
        const MeshBlendShape& frame = shapes.shapes[c];
        for (uint32_t j = 0; j < frame.vertexCount; ++j)
        {
            const BlendShapeVertex& v = shapes.vertices[frame.firstVertex + j];
            positions[v.index] = positions[v.index] + v.vertex * w;
        }
    }
    const BoneInfluence* influences = static_cast<const BoneInfluence*>(mesh.GetBoneWeights(4));
    std::vector<Vector3f> out(positions.size());
    for (size_t i = 0; i < positions.size(); ++i)
    {
        double sum[3] = {0, 0, 0};
        for (int k = 0; k < 4; ++k)
        {
            const int bone = influences[i].boneIndex[k];
            Matrix4x4f m;
            const Matrix4x4f world = s.bones[size_t(bone)]->GetTransformPtr()->GetLocalToWorldMatrix();
            MultiplyMatrix4x4(&world, &mesh.GetBindposes()[size_t(bone)], &m);
            const Vector3f p = m.MultiplyPoint3(positions[i]);
            for (int a = 0; a < 3; ++a)
                sum[a] += double(influences[i].weight[k]) * (&p.x)[a];
        }
        out[i] = Vector3f(float(sum[0]), float(sum[1]), float(sum[2]));
    }
    return out;
}

std::vector<Vector3f> SkinnedMeshTest::BufferPositions(const Skinned& s) const
{
    std::vector<Vector3f> out;
    const BufferedVBO* vbo = dynamic_cast<const BufferedVBO*>(s.renderer->GetVertexBuffer());
    if (!vbo || !vbo->GetVertexData())
        return out;
    const int stride = s.mesh->GetVertexData().GetStream(0).stride;
    for (uint32_t i = 0; i < s.mesh->GetVertexCount(); ++i)
    {
        Vector3f p;
        std::memcpy(&p, vbo->GetVertexData() + size_t(i) * stride, 12);
        out.push_back(p);
    }
    return out;
}

void SkinnedMeshTest::ExpectBufferHoldsSkinnedVertices(const Skinned& s) const
{
    const std::vector<Vector3f> buffer = BufferPositions(s);
    const std::vector<Vector3f> world = SkinnedWorldVertices(s);
    ASSERT_EQ(world.size(), buffer.size());
    const Matrix4x4f toRoot = s.renderer->GetActualRootBone().GetWorldToLocalMatrixNoScale();
    for (size_t i = 0; i < world.size(); ++i)
    {
        const Vector3f want = toRoot.MultiplyPoint3(world[i]);
        for (int a = 0; a < 3; ++a)
            ASSERT_NEAR((&want.x)[a], (&buffer[i].x)[a], 1e-4f) << "vertex " << i;
    }
}
