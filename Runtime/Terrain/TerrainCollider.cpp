#include "Runtime/Terrain/TerrainCollider.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PrimitiveColliders.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TreeDatabase.h"

#include <algorithm>
#include <cmath>

namespace
{
// Shape flags of the field and the capsules: the visualisation bit and two the kit keeps unused.
constexpr NxU32 kTerrainShapeFlags = 0x00120008;
constexpr float kMinimumSize = 0.00001f;

void TerrainChangedHandler(Object* receiver, int, MessageData& data)
{
    static_cast<TerrainCollider*>(receiver)->TerrainChanged(int(data.data));
}

Vector3f WorldPosition(const Component& component)
{
    const Transform* transform = component.GetTransformPtr();
    return transform ? transform->GetPosition() : Vector3f(0, 0, 0);
}
} // namespace

TerrainCollider::TerrainCollider(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_CreateTreeColliders(true)
{
}

TerrainCollider::~TerrainCollider()
{
    ReleaseShape();
}

void TerrainCollider::InitializeClass()
{
    RegisterMessageHandler(kClassID, Messages::OnTerrainChanged, &TerrainChangedHandler,
                           Messages::OnTerrainChanged.parameterCode);
}

TerrainData* TerrainCollider::GetTerrainData() const
{
    return m_TerrainData.Get();
}

void TerrainCollider::SetTerrainData(PPtr<TerrainData> data)
{
    if (data.GetInstanceID() == m_TerrainData.GetInstanceID())
        return;
    m_TerrainData = data;
    // Only an enabled collider of an active game object collides.
    if (IsActiveInHierarchy() && m_Enabled)
        Create(nullptr);
    else
        ReleaseShape();
}

void TerrainCollider::TerrainChanged(int flags)
{
    if (flags == TerrainChangedFlags::DataDestroyed)
        ReleaseShape();
}

void TerrainCollider::RebuildHeightfieldGeometry(int)
{
    Create(nullptr);
}

void TerrainCollider::HeightmapDestroyed()
{
    ReleaseShape();
    m_LinkedHeightmap = nullptr;
}

void TerrainCollider::Create(Component* ignoreRigidbody)
{
    ReleaseShape();
    TerrainData* data = GetTerrainData();
    if (!data)
        return;
    ITerrainManager* manager = GetTerrainManager();
    Heightmap& heightmap = data->GetHeightmap();
    NxHeightField* field = manager ? manager->GetHeightField(&heightmap) : nullptr;
    if (!field)
        return;

    NxHeightFieldShapeDesc desc;
    desc.shapeFlags = kTerrainShapeFlags;
    desc.materialIndex = 0;
    desc.density = 1;
    desc.mass = -1;
    desc.skinWidth = -1;
    desc.heightField = field;
    const Vector3f scale = heightmap.GetScale();
    desc.heightScale = scale.y / float(Heightmap::kMaxSample);
    desc.rowScale = scale.x;
    desc.columnScale = scale.z;
    desc.materialIndexHighBits = NxMaterialIndex(manager->GetMaterialIndex(&heightmap) >> 7);
    // The kit has no holes: the hole material is stored and never matched (a material of kit
    // index 1 collides like any other).
    desc.holeMaterial = 1;
    desc.meshFlags = NX_MESH_SMOOTH_SPHERE_COLLISIONS;

    const Vector3f size = manager->GetTerrainSize(&heightmap);
    m_InverseTerrainSize = Vector3f(1.0f / size.x, 1.0f / size.y, 1.0f / size.z);

    CreateShapeAndActor(desc, true, ignoreRigidbody);
    if (m_Shape)
        LinkToHeightmap(heightmap);
    if (m_CreateTreeColliders && IsWorldPlaying())
        CreateTreeColliders(*data);
}

void TerrainCollider::CreateTreeColliders(TerrainData& data)
{
    NxScene* scene = GetPhysicsScene();
    if (!scene)
        return;
    TreeDatabase& trees = data.GetTreeDatabase();
    const std::vector<TreePrototype>& prototypes = trees.GetTreePrototypes();
    ITerrainManager* manager = GetTerrainManager();
    const Vector3f size = manager ? manager->GetTerrainSize(&data.GetHeightmap()) : data.GetHeightmap().GetSize();
    const Vector3f origin = WorldPosition(*this);

    NxCapsuleShapeDesc capsule;
    capsule.shapeFlags = kTerrainShapeFlags;
    capsule.density = 1;
    capsule.mass = -1;
    capsule.skinWidth = -1;
    capsule.flags = 0;
    capsule.userData = this;
    capsule.materialIndex = GetMaterialIndex();
    NxActorDesc actor;
    actor.group = KitMath::ActorGroupOfMask(GetGameObject().GetMessageMask());
    actor.shapes.push_back(&capsule);

    for (const TreeInstance& tree : trees.GetInstances())
    {
        // An index outside the prototypes gets no capsule.
        if (tree.index < 0 || size_t(tree.index) >= prototypes.size())
            continue;
        GameObject* prefab = prototypes[size_t(tree.index)].prefab.Get();
        if (!prefab)
            continue;
        const CapsuleCollider* source =
            static_cast<const CapsuleCollider*>(prefab->QueryComponentByDerivedClass(CapsuleCollider::kClassID));
        if (!source)
            continue;
        const float r = std::fabs(tree.widthScale) * source->GetRadius();
        const float h = std::max(kMinimumSize, std::fabs(tree.heightScale * source->GetHeight()));
        capsule.radius = std::max(kMinimumSize, r);
        capsule.height = std::max(kMinimumSize, h - 2 * r);
        capsule.group = NxCollisionGroup(prefab->GetLayer());
        const Vector3f& center = source->GetCenter();
        actor.globalPose = NxMat34(NxMat33(NxQuat(0, 0, 0, 1)),
                                   NxVec3(origin.x + size.x * tree.position.x + center.x * tree.widthScale,
                                          origin.y + size.y * tree.position.y + center.y * tree.heightScale,
                                          origin.z + size.z * tree.position.z + center.z * tree.widthScale));
        NxActor* created;
        {
            PhysicsSceneMutation lock;
            created = scene->createActor(actor);
        }
        if (!created)
        {
            VOREL_ERROR("Could not create tree colliders. Maybe there are more trees than the physics engine can handle?");
            ReleaseTreeShapes();
            return;
        }
        m_TreeShapes.push_back(created->getShapes()[0]);
    }
}

void TerrainCollider::ReleaseTreeShapes()
{
    if (m_TreeShapes.empty())
        return;
    {
        PhysicsSceneMutation lock;
        for (NxShape* shape : m_TreeShapes)
        {
            NxActor& actor = shape->getActor();
            actor.getScene().releaseActor(actor);
        }
    }
    m_TreeShapes.clear();
}

void TerrainCollider::ReleaseShape()
{
    Collider::ReleaseShape();
    ReleaseTreeShapes();
    UnlinkFromHeightmap();
}

void TerrainCollider::LinkToHeightmap(Heightmap& heightmap)
{
    if (m_LinkedHeightmap != &heightmap)
        UnlinkFromHeightmap();
    heightmap.AddCollider(*this);
    m_LinkedHeightmap = &heightmap;
}

void TerrainCollider::UnlinkFromHeightmap()
{
    if (!m_LinkedHeightmap)
        return;
    m_LinkedHeightmap->RemoveCollider(*this);
    m_LinkedHeightmap = nullptr;
}

bool TerrainCollider::ComputeWorldPose(NxMat34& pose) const
{
    const Vector3f p = WorldPosition(*this);
    pose = NxMat34(NxMat33(NxQuat(0, 0, 0, 1)), NxVec3(p.x, p.y, p.z));
    if (pose.isFinite())
        return true;
    VOREL_ERROR("Invalid parameter because it was infinity or nan.");
    return false;
}

Vector2f TerrainCollider::TextureCoordOfPoint(const Vector3f& point) const
{
    const Vector3f p = WorldPosition(*this);
    return Vector2f((point.x - p.x) * m_InverseTerrainSize.x, (point.z - p.z) * m_InverseTerrainSize.z);
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)
VOREL_IMPLEMENT_CLASS(TerrainCollider, &TerrainCollider::InitializeClass, nullptr, nullptr)
