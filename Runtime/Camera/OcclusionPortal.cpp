#include "Runtime/Camera/OcclusionPortal.h"

#include "Runtime/Rendering/RendererScene.h"

VOREL_IMPLEMENT_OBJECT_SERIALIZE(OcclusionPortal)
VOREL_IMPLEMENT_CLASS(OcclusionPortal, nullptr, nullptr, nullptr)

OcclusionPortal::OcclusionPortal(MemoryLabel label, ObjectCreationMode mode)
    : Component(label, mode), m_Open(true), m_Center(0, 0, 0), m_Size(1, 1, 1), m_GateIndex(-1), m_GateGeneration(0)
{
}

void OcclusionPortal::Reset()
{
    Super::Reset();
    m_Open = true;
    m_Center = Vector3f(0, 0, 0);
    m_Size = Vector3f(1, 1, 1);
}

void OcclusionPortal::AfterLoad(AwakeFromLoadMode mode)
{
    Super::AfterLoad(mode);
    const int gate = GetGateIndex();
    if (gate != -1)
        GetRendererScene().SetPortalState(gate, IsEffectivelyOpen());
}

void OcclusionPortal::Deactivate(int operation)
{
    Super::Deactivate(operation);
    const int gate = GetGateIndex();
    if (gate != -1)
        GetRendererScene().SetPortalState(gate, true);
}

void OcclusionPortal::SetOpen(bool open)
{
    m_Open = open;
    const int gate = GetGateIndex();
    if (gate != -1)
        GetRendererScene().SetPortalState(gate, IsEffectivelyOpen());
}

bool OcclusionPortal::IsEffectivelyOpen() const
{
    if (!IsActiveInHierarchy())
        return true;
    return m_Open;
}

int OcclusionPortal::GetGateIndex() const
{
    return m_GateGeneration == GetRendererScene().GetStaticPartGeneration() ? m_GateIndex : -1;
}

void OcclusionPortal::SetGateIndex(int gate, unsigned generation)
{
    m_GateIndex = gate;
    m_GateGeneration = generation;
}

bool AttachOcclusionPortalToGate(int instanceID, int gate, bool* outOpen)
{
    Object* object = InstanceIDToObjectNoLock(instanceID);
    if (!object || object->GetClassID() != ClassID::OcclusionPortal)
        return false;
    OcclusionPortal* portal = static_cast<OcclusionPortal*>(static_cast<Component*>(object));
    portal->SetGateIndex(gate, GetRendererScene().GetStaticPartGeneration());
    *outOpen = portal->IsEffectivelyOpen();
    return true;
}
