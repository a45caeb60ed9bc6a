#include "Runtime/Physics/InteractiveCloth.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <cmath>

using ClothChecks::AtLeastZero;

static float AtMostOne(float v, int instanceID) { return ClothChecks::Unit(AtLeastZero(v, instanceID), instanceID); }

InteractiveCloth::InteractiveCloth(MemoryLabel label, ObjectCreationMode mode) : Cloth(label, mode) { Reset(); }

InteractiveCloth::~InteractiveCloth() {}

void InteractiveCloth::Reset()
{
    Super::Reset();
    m_Friction = 0.5f;
    m_Density = 1;
    m_Pressure = 0;
    m_CollisionResponse = 0;
    m_TearFactor = 0;
    m_AttachmentTearFactor = 0.5f;
    m_AttachmentResponse = 0.2f;
    m_AttachedColliders.clear();
}

void InteractiveCloth::Create()
{
    Cleanup();
    m_MeshLastUsed = m_Mesh.GetInstanceID();
    Mesh* mesh = m_Mesh;
    if (!mesh)
        return;
    m_Torn = 0;
    const bool tearable = m_TearFactor > 0;
    if (!BuildClothMeshData(true, false, tearable ? 2 : 1))
        return;
    if (tearable && m_V > kMaxTearableVertices)
    {
        // Twice the vertices would not fit the 16-bit indices.
        VOREL_ERROR_OBJECT("A tearable cloth can have at most 32767 vertices after welding", GetInstanceID());
        Cleanup();
        return;
    }
    NxScene* scene = GetPhysicsScene();
    if (!scene)
        return;
    NxClothDesc desc;
    FillStartValues(desc);
    SetupClothDesc(desc, true);
    desc.density = m_Density;
    desc.pressure = m_Pressure;
    desc.friction = m_Friction;
    if (tearable)
        desc.tearFactor = m_TearFactor + 1;
    desc.collisionResponseCoefficient = m_CollisionResponse;
    desc.attachmentTearFactor = m_AttachmentTearFactor + 1;
    desc.attachmentResponseCoefficient = m_AttachmentResponse;
    if (m_Pressure > 0)
        desc.flags |= kFlagPressure;
    if (m_CollisionResponse > 0)
        desc.flags |= kFlagTwoWay;
    if (tearable)
        desc.flags |= kFlagTearable;
    m_Cloth = desc.clothMesh ? scene->createCloth(desc) : nullptr;
    if (!m_Cloth)
    {
        if (desc.clothMesh)
            if (NxPhysicsSDK* sdk = GetPhysicsSDK())
                sdk->releaseClothMesh(*desc.clothMesh);
        m_V = m_Vk = m_Vr = m_I = m_Ik = m_Ir = 0;
        return;
    }
    m_Scene = scene;
    for (const ClothAttachment& a : m_AttachedColliders)
        AttachToCollider(a.m_Collider, a.m_Tearable, a.m_TwoWayInteraction);
}

// ---- Settings ------------------------------------------------------------------------------

void InteractiveCloth::SetFriction(float value)
{
    value = AtMostOne(value, GetInstanceID());
    if (value != m_Friction)
    {
        m_Friction = value;
        RequestWake();
    }
    if (m_Cloth)
        m_Cloth->setFriction(value);
}

void InteractiveCloth::SetDensity(float value)
{
    value = ClothChecks::Positive(value, GetInstanceID()); // the kit refuses 0
    if (value != m_Density)
    {
        m_Density = value;
        RequestWake();
    }
    if (m_Cloth && m_Cloth->getDensity() != m_Density)
        Create();
}

void InteractiveCloth::SetPressure(float value)
{
    value = AtLeastZero(value, GetInstanceID());
    if (value != m_Pressure)
    {
        m_Pressure = value;
        RequestWake();
    }
    if (!m_Cloth)
        return;
    if (value > 0 && !m_Torn)
        m_Cloth->setPressure(value);
    SetKitFlag(kFlagPressure, value > 0 && !m_Torn);
}

void InteractiveCloth::SetCollisionResponse(float value)
{
    value = AtLeastZero(value, GetInstanceID());
    if (value != m_CollisionResponse)
    {
        m_CollisionResponse = value;
        RequestWake();
    }
    if (!m_Cloth)
        return;
    if (value > 0)
        m_Cloth->setCollisionResponseCoefficient(value);
    SetKitFlag(kFlagTwoWay, value > 0);
}

void InteractiveCloth::SetTearFactor(float value)
{
    value = AtLeastZero(value, GetInstanceID());
    if (value != m_TearFactor)
    {
        m_TearFactor = value;
        RequestWake();
    }
    if (!m_Cloth)
        return;
    const bool tearable = (m_Cloth->getFlags() & kFlagTearable) != 0;
    if (tearable != (m_TearFactor > 0))
        Create();
    else if (m_TearFactor > 0)
        m_Cloth->setTearFactor(m_TearFactor + 1);
}

void InteractiveCloth::SetAttachmentTearFactor(float value)
{
    value = AtLeastZero(value, GetInstanceID());
    if (value != m_AttachmentTearFactor)
    {
        m_AttachmentTearFactor = value;
        RequestWake();
    }
    if (m_Cloth && m_AttachmentTearFactor > 0)
        m_Cloth->setAttachmentTearFactor(m_AttachmentTearFactor + 1);
}

void InteractiveCloth::SetAttachmentResponse(float value)
{
    value = AtMostOne(value, GetInstanceID());
    if (value != m_AttachmentResponse)
    {
        m_AttachmentResponse = value;
        RequestWake();
    }
    if (m_Cloth)
        m_Cloth->setAttachmentResponseCoefficient(value);
}

void InteractiveCloth::SetMesh(int meshInstanceID)
{
    if (meshInstanceID == m_MeshLastUsed)
        return;
    m_Mesh.SetInstanceID(meshInstanceID);
    Create();
}

// ---- Attachments, forces, tearing ----------------------------------------------------------

void InteractiveCloth::AttachToCollider(Collider* collider, bool tearable, bool twoWay)
{
    if (!collider || !m_Cloth)
        return;
    // The collider has its shape exactly while its game object is active and it is enabled.
    NxShape* shape = collider->IsActiveInHierarchy() ? collider->GetShape() : nullptr;
    if (!shape)
        return;
    m_Cloth->attachToShape(shape, (twoWay ? NX_CLOTH_ATTACHMENT_TWOWAY : 0) | (tearable ? NX_CLOTH_ATTACHMENT_TEARABLE : 0));
    RequestWake();
}

void InteractiveCloth::DetachFromCollider(Collider* collider)
{
    if (!collider || !m_Cloth || !collider->IsActiveInHierarchy())
        return;
    if (NxShape* shape = collider->GetShape())
        m_Cloth->detachFromShape(shape);
    RequestWake();
}

void InteractiveCloth::AddForceAtPosition(const Vector3f& force, const Vector3f& position, float radius, int mode)
{
    if (!m_Cloth)
        return;
    if (!m_Paused)
        m_Cloth->wakeUp(kWakeCounter);
    m_Cloth->addDirectedForceAtPos(KitMath::ToNx(position), KitMath::ToNx(force), radius, NxForceMode(mode));
}

void InteractiveCloth::CheckTearing()
{
    if (m_Cloth && m_Vk > m_V)
    {
        m_Torn = 1;
        SetKitFlag(kFlagPressure, false);
    }
}

void InteractiveCloth::FixedUpdate()
{
    Cloth::FixedUpdate();
    if (m_Cloth)
        CheckTearing();
}

void InteractiveCloth::UpdateRenderMesh()
{
    CheckTearing();
    Cloth::UpdateRenderMesh();
}

void InteractiveCloth::PauseSimulation()
{
    Cloth::PauseSimulation();
    if (m_Cloth)
        m_Cloth->setFlags(m_Cloth->getFlags() | kFlagStatic | kFlagCollisionDisabled);
}

void InteractiveCloth::ResumeSimulation()
{
    Cloth::ResumeSimulation();
    if (m_Cloth)
        m_Cloth->setFlags(m_Cloth->getFlags() & ~(kFlagStatic | kFlagCollisionDisabled));
}

void InteractiveCloth::AfterLoad(AwakeFromLoadMode mode)
{
    if (m_Cloth)
    {
        if (m_Mesh.GetInstanceID() != m_MeshLastUsed)
            Create();
        SetFriction(m_Friction);
        SetPressure(m_Pressure);
        SetCollisionResponse(m_CollisionResponse);
        SetAttachmentTearFactor(m_AttachmentTearFactor);
        SetAttachmentResponse(m_AttachmentResponse);
        SetTearFactor(m_TearFactor);
        SetDensity(m_Density);
    }
    else
    {
        // Stored values the setters would refuse are corrected as they correct them.
        const int id = GetInstanceID();
        m_Friction = AtMostOne(m_Friction, id);
        m_Density = ClothChecks::Positive(m_Density, id);
        m_Pressure = AtLeastZero(m_Pressure, id);
        m_CollisionResponse = AtLeastZero(m_CollisionResponse, id);
        m_TearFactor = AtLeastZero(m_TearFactor, id);
        m_AttachmentTearFactor = AtLeastZero(m_AttachmentTearFactor, id);
        m_AttachmentResponse = AtMostOne(m_AttachmentResponse, id);
    }
    Cloth::AfterLoad(mode);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(InteractiveCloth)
VOREL_IMPLEMENT_CLASS(InteractiveCloth, nullptr, nullptr, nullptr)
