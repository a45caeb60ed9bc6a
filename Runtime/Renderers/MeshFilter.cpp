#include "Runtime/Renderers/MeshFilter.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Renderers/MeshRenderer.h"

namespace MeshFilterDetail
{
MeshFilterParticleEmitterHandOver s_ParticleEmitterHandOver = nullptr;

MeshRenderer* FindMeshRenderer(const MeshFilter& filter)
{
    GameObject* gameObject = filter.GetGameObjectPtr();
    if (!gameObject)
        return nullptr;
    return static_cast<MeshRenderer*>(gameObject->QueryComponentExactClass(ClassID::MeshRenderer));
}

void OnDidAddComponent(Object* receiver, int, MessageData&)
{
    static_cast<MeshFilter*>(receiver)->AssignMeshToRenderers();
}
} // namespace MeshFilterDetail

using namespace MeshFilterDetail;

void SetMeshFilterParticleEmitterHandOver(MeshFilterParticleEmitterHandOver handOver) { s_ParticleEmitterHandOver = handOver; }

void MeshFilter::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    AssignMeshToRenderers();
}

void MeshFilter::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    if (MeshRenderer* renderer = FindMeshRenderer(*this))
        renderer->SetSharedMesh(m_Mesh);
    if (s_ParticleEmitterHandOver != nullptr)
        s_ParticleEmitterHandOver(*this, m_Mesh);
}

Mesh* MeshFilter::GetMesh()
{
    Mesh* mesh = Mesh::InstantiateForOwner(m_Mesh.Get(), *this);
    if (mesh && mesh->GetInstanceID() != m_Mesh.GetInstanceID())
        SetSharedMesh(PPtr<Mesh>(mesh));
    return mesh;
}

void MeshFilter::AssignMeshToRenderers()
{
    if (!GetGameObjectPtr())
        return;
    MeshRenderer* renderer = FindMeshRenderer(*this);
    if (renderer && renderer->GetSharedMesh() != m_Mesh)
        renderer->SetSharedMesh(m_Mesh);
    if (s_ParticleEmitterHandOver != nullptr)
        s_ParticleEmitterHandOver(*this, m_Mesh);
}

void MeshFilter::InitializeClass()
{
    RegisterMessageHandler(ClassID::MeshFilter, Messages::OnDidAddComponent, &OnDidAddComponent, ClassID::Component);
    // Old data named the field and its type after the level-of-detail mesh.
    RegisterSerializedFieldRename("MeshFilter", "m_LodMesh", "m_Mesh");
    RegisterSerializedTypeRename("PPtr<LodMesh>", "PPtr<Mesh>");
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(MeshFilter)
VOREL_IMPLEMENT_CLASS(MeshFilter, &MeshFilter::InitializeClass, nullptr, nullptr)
