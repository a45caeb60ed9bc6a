#include "Runtime/Physics/CharacterController.h"

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Mono/CommonScriptingClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/RootMotionData.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Renderers/ObjectBounds.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>


namespace
{
const char* const kControllerInvalidParameter = "Invalid parameter because it was infinity or nan.";
const char* const kControllerCannotBeTrigger = "A Character Controller cannot be a trigger.";

// Straight to the C heap: the manager's own blocks (the kit's scene objects go to the SDK's).
class ControllerManagerAllocator : public NxUserAllocator
{
public:
    void* mallocDEBUG(size_t size, const char*, int) override { return malloc(size); }
    void* malloc(size_t size) override
    {
        void* block = nullptr;
        return posix_memalign(&block, 16, size) == 0 ? block : nullptr;
    }
    void* realloc(void* memory, size_t size) override { return std::realloc(memory, size); }
    void free(void* memory) override { std::free(memory); }
};

// One report for every controller: records the shapes a move touches while its controller's
// game object has a receiver; answers "no action".
class ControllerHitReport : public NxUserControllerHitReport
{
public:
    bool collect = false;
    std::vector<ControllerHitRecord> hits;

    NxControllerAction onShapeHit(const NxControllerShapeHit& hit) override
    {
        if (!collect || !hit.shape)
            return NX_ACTION_NONE;
        ControllerHitRecord record;
        record.collider = static_cast<Collider*>(hit.shape->userData);
        record.point = Vector3f(float(hit.worldPos.x), float(hit.worldPos.y), float(hit.worldPos.z));
        record.normal = KitMath::ToVector(hit.worldNormal);
        record.moveDirection = KitMath::ToVector(hit.dir);
        record.moveLength = hit.length;
        hits.push_back(record);
        return NX_ACTION_NONE;
    }
    NxControllerAction onControllerHit(const NxControllersHit&) override { return NX_ACTION_NONE; }
};

struct ControllerModuleRecord
{
    ControllerManagerAllocator* allocator = nullptr;
    NxControllerManager* manager = nullptr;
    ControllerHitReport report;
};

ControllerModuleRecord& ControllerModuleState()
{
    static ControllerModuleRecord module;
    return module;
}

bool ControllerFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

float ControllerFiniteOr(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

void ControllerRootMotionHandler(Object* receiver, int, MessageData& data)
{
    static_cast<CharacterController*>(static_cast<Component*>(receiver))
        ->ApplyRootMotion(*reinterpret_cast<RootMotionData*>(data.data));
}

float ControllerDeltaTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? time->GetDeltaTime() : 0.0f;
}
}

void CreateCharacterControllerManager()
{
    ControllerModuleRecord& m = ControllerModuleState();
    if (m.manager)
        return;
    m.allocator = new ControllerManagerAllocator();
    m.manager = NxCreateControllerManager(m.allocator);
}

void DestroyCharacterControllerManager()
{
    ControllerModuleRecord& m = ControllerModuleState();
    if (m.manager)
        NxReleaseControllerManager(m.manager);
    m.manager = nullptr;
    delete m.allocator;
    m.allocator = nullptr;
}

NxControllerManager* GetCharacterControllerManager() { return ControllerModuleState().manager; }

CharacterController::CharacterController(MemoryLabel label, ObjectCreationMode mode)
    : Collider(label, mode), m_MinMoveDistance(0), m_SkinWidth(0.08f), m_SlopeLimit(45), m_StepOffset(0.3f), m_Height(2),
      m_Radius(0.3f), m_Center(0, 0, 0)
{
}

CharacterController::~CharacterController() { CharacterController::ReleaseShape(); }

void CharacterController::InitializeClass()
{
    RegisterMessageHandler(ClassID::CharacterController, Messages::OnAnimatorMoveBuiltin, &ControllerRootMotionHandler,
                           kMessageParamAnimatorMove);
}

void CharacterController::Reset()
{
    Collider::Reset();
    m_MinMoveDistance = 0;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45;
    m_StepOffset = 0.3f;
    m_Height = 2;
    m_Radius = 0.3f;
    m_Center = Vector3f(0, 0, 0);
}

void CharacterController::SanitizeStoredValues()
{
    m_Height = std::max(0.0f, ControllerFiniteOr(m_Height, 2));
    m_Radius = std::max(0.0f, ControllerFiniteOr(m_Radius, 0.3f));
    m_SlopeLimit = std::min(180.0f, std::max(0.0f, ControllerFiniteOr(m_SlopeLimit, 45)));
    m_StepOffset = std::max(0.0f, ControllerFiniteOr(m_StepOffset, 0.3f));
    m_SkinWidth = std::max(0.0f, ControllerFiniteOr(m_SkinWidth, 0.08f));
    m_MinMoveDistance = std::max(0.0f, ControllerFiniteOr(m_MinMoveDistance, 0));
    if (!ControllerFinite(m_Center))
        m_Center = Vector3f(0, 0, 0);
}

void CharacterController::ResetAfterCreate()
{
    Collider::ResetAfterCreate();
    AABB bounds;
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject && GetObjectLocalBounds(*gameObject, bounds))
    {
        const Vector3f c = bounds.GetCenter(), e = bounds.GetExtent();
        SetRadius(std::max(c.x + e.x, c.z + e.z));
        SetHeight(2 * (c.y + e.y));
        return;
    }
    SetRadius(0.5f);
    SetHeight(2);
}

void CharacterController::AfterLoad(AwakeFromLoadMode mode)
{
    if (IsActiveInHierarchy())
        Create(nullptr);
    Collider::AfterLoad(mode);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        VOREL_ERROR_OBJECT(kControllerCannotBeTrigger, GetInstanceID());
    m_IsTrigger = false;
}

void CharacterController::GetWorldSize(float& radius, float& height) const
{
    const Transform* transform = GetTransformPtr();
    ColliderSizes::Capsule(m_Radius, m_Height, transform ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1), radius, height);
}

Vector3f CharacterController::GetWorldCenter() const
{
    const Transform* transform = GetTransformPtr();
    return transform ? transform->TransformPoint(m_Center) : m_Center;
}

void CharacterController::Create(Component*)
{
    NxControllerManager* manager = GetCharacterControllerManager();
    NxScene* scene = GetPhysicsScene();
    if (!manager || !scene)
        return;
    const Vector3f center = GetWorldCenter();
    if (!ControllerFinite(center))
    {
        VOREL_ERROR_OBJECT(kControllerInvalidParameter, GetInstanceID());
        return;
    }
    NxCapsuleControllerDesc desc;
    desc.position = NxExtendedVec3(center.x, center.y, center.z);
    desc.upDirection = NX_Y;
    desc.slopeLimit = std::max(0.0f, std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.1415927f));
    desc.skinWidth = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.callback = &ControllerModuleState().report;
    desc.interactionFlag = NXIF_INTERACTION_USE_FILTER;
    desc.userData = this;
    GetWorldSize(desc.radius, desc.height);
    desc.climbingMode = CLIMB_CONSTRAINED;
    ReleaseShape();
    if (m_DamagedData)
    {
        VOREL_ERROR_OBJECT("This collider has some illegal parameters. Reset the component to fix it.", GetInstanceID());
        return;
    }
    PhysicsSceneMutation lock;
    m_Controller = manager->createController(scene, desc);
    if (!m_Controller)
        return;
    m_Shape = m_Controller->getActor()->getShapes()[0];
    m_Shape->userData = this;
    m_Shape->setGroup(NxCollisionGroup(GetGameObject().GetLayer()));
    m_Controller->setCollision(m_DetectCollisions);
}

void CharacterController::ReleaseShape()
{
    if (!m_Controller)
        return;
    if (NxControllerManager* manager = GetCharacterControllerManager())
    {
        PhysicsSceneMutation lock;
        manager->releaseController(*m_Controller);
    }
    m_Controller = nullptr;
    m_Shape = nullptr;
}

void CharacterController::ScaleChanged()
{
    if (!m_Controller)
        return;
    float radius, height;
    GetWorldSize(radius, height);
    PhysicsSceneMutation lock;
    NxCapsuleController* capsule = static_cast<NxCapsuleController*>(m_Controller);
    capsule->setRadius(radius);
    capsule->setHeight(height);
}

void CharacterController::TransformChanged(int mask)
{
    if (!m_Controller)
        return;
    if (mask & kScaleChanged)
        ScaleChanged();
    if (mask & kPositionChanged)
    {
        const Vector3f center = GetWorldCenter();
        PhysicsSceneMutation lock;
        m_Controller->setPosition(NxExtendedVec3(center.x, center.y, center.z));
        m_VerticalSpeed = 0;
    }
}

AABB CharacterController::GetBounds()
{
    if (!m_Controller)
        return Collider::GetBounds();
    float radius, height;
    GetWorldSize(radius, height);
    const Vector3f center = GetWorldCenter();
    return AABB(center, Vector3f(radius, height * 0.5f + radius, radius));
}

int CharacterController::Move(const Vector3f& motion)
{
    if (!m_Controller)
        return 0;
    if (!ControllerFinite(motion))
    {
        VOREL_ERROR_OBJECT(kControllerInvalidParameter, GetInstanceID());
        return 0;
    }
    const NxExtendedVec3 before = m_Controller->getPosition();
    m_Controller->reportSceneChanged();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // A layer outside the matrix (damaged data) collides with everything.
    const uint32_t layer = GetGameObject().GetLayer();
    const std::vector<uint32_t>* matrix = manager ? &manager->GetLayerCollisionMatrix() : nullptr;
    const NxU32 groups = matrix && layer < matrix->size() ? (*matrix)[layer] : 0xFFFFFFFFu;

    ControllerHitReport& report = ControllerModuleState().report;
    report.hits.clear();
    report.collect = GetGameObject().WillHandleMessage(Messages::OnControllerColliderHit);
    NxU32 flags = 0;
    {
        PhysicsSceneMutation lock;
        m_Controller->move(KitMath::ToNx(motion), groups, m_MinMoveDistance, flags, 1.0f);
    }
    report.collect = false;

    if (!report.hits.empty())
    {
        // Taken over: a receiver's own move collects into the emptied report.
        std::vector<ControllerHitRecord> hits;
        hits.swap(report.hits);
        const bool wasDisabled = GetDisableImmediateDestruction();
        SetDisableImmediateDestruction(true);
        for (const ControllerHitRecord& hit : hits)
        {
            MessageData data(kMessageParamControllerHit, reinterpret_cast<intptr_t>(&hit));
            data.scriptParameter = reinterpret_cast<intptr_t>(CreateScriptControllerHit(*this, hit));
            GetGameObject().SendMessage(Messages::OnControllerColliderHit, data);
            if (!m_Controller)
            {
                // A receiver released the controller: nothing of this move is kept.
                SetDisableImmediateDestruction(wasDisabled);
                return int(flags);
            }
        }
        SetDisableImmediateDestruction(wasDisabled);
    }

    m_CollisionFlags = int(flags);
    if ((flags & kCollidedBelow) && m_VerticalSpeed < 0)
        m_VerticalSpeed = 0;
    const NxExtendedVec3 after = m_Controller->getPosition();
    // A frame of no time keeps the last velocity (the reciprocal would be infinite).
    if (ControllerDeltaTime() > 0)
    {
        const float inverse = GetTimeManager().GetInverseDeltaTime();
        m_Velocity = Vector3f(float(after.x - before.x), float(after.y - before.y), float(after.z - before.z)) * inverse;
    }

    // The transform follows without the controller hearing of its own move.
    Transform& transform = *GetTransformPtr();
    const Vector3f target(float(after.x), float(after.y), float(after.z));
    const Vector3f moved = transform.GetPosition() + (target - transform.TransformPoint(m_Center));
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int message = Messages::OnTransformChanged.messageID;
    const bool hears = registry.HasMessageCallback(ClassID::CharacterController, message);
    registry.SetMessageCallbackBit(ClassID::CharacterController, message, false);
    transform.SetPosition(moved);
    registry.SetMessageCallbackBit(ClassID::CharacterController, message, hears);
    return int(flags);
}

bool CharacterController::SimpleMove(const Vector3f& speed)
{
    if (!ControllerFinite(speed))
    {
        VOREL_ERROR_OBJECT(kControllerInvalidParameter, GetInstanceID());
        return IsGrounded();
    }
    const float dt = ControllerDeltaTime();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    const float gravity = manager ? manager->GetGravity().y : -9.81f;
    m_VerticalSpeed += dt * gravity;
    if (IsGrounded())
        m_LastGroundedSpeed = Vector3f(speed.x, m_VerticalSpeed, speed.z);
    Move(Vector3f(dt * m_LastGroundedSpeed.x, dt * m_VerticalSpeed, dt * m_LastGroundedSpeed.z));
    return IsGrounded();
}

bool CharacterController::ApplyRootMotion(RootMotionData& motion)
{
    if (!GetEnabled())
        return false;
    const float dt = ControllerDeltaTime();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    m_VerticalSpeed += (manager ? manager->GetGravity().y : -9.81f) * dt;
    const float w = std::min(1.0f, std::max(0.0f, motion.gravityWeight));
    Vector3f delta = motion.deltaPosition;
    delta.y = dt * m_VerticalSpeed * w + delta.y * (1 - w);
    Move(delta);
    GetTransformPtr()->SetRotation(motion.targetRotation);
    motion.didApply = true;
    return true;
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ScaleChanged();
}

void CharacterController::SetSlopeLimit(float degrees)
{
    m_SlopeLimit = degrees;
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetCenter(const Vector3f& center)
{
    m_Center = center;
    if (m_Controller)
        Create(nullptr);
}

void CharacterController::SetStepOffset(float offset)
{
    m_StepOffset = offset;
    if (m_Controller)
    {
        PhysicsSceneMutation lock;
        m_Controller->setStepOffset(offset);
    }
}

void CharacterController::SetDetectCollisions(bool detect)
{
    m_DetectCollisions = detect;
    if (m_Controller)
    {
        PhysicsSceneMutation lock;
        m_Controller->setCollision(detect);
    }
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(CharacterController)
VOREL_IMPLEMENT_CLASS(CharacterController, &CharacterController::InitializeClass, nullptr, nullptr)
