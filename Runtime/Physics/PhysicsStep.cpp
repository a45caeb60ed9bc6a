// The player-loop hooks of the physics manager: the fixed step with the pose write-back, the
// zero-length step, the pose restore before the first step, the interpolation of rendered poses
// and the cloth hook; and the delivery of the queued reports.

#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsKitMath.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/SkinnedCloth.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Renderers/SkinnedMeshRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
PhysicsKitCallObserver s_KitCallObserver = nullptr;

inline void Observe(const char* call, float time = 0)
{
    if (s_KitCallObserver)
        s_KitCallObserver(call, time);
}


// Switches the rigidbody's "OnTransformChanged" handler with the colliders', so that transform
// writes of physics neither move shapes nor teleport actors.
struct TransformHandlersOff
{
    PhysicsManager& manager;
    explicit TransformHandlersOff(PhysicsManager& m) : manager(m) { Set(false); }
    ~TransformHandlersOff() { Set(true); }
    void Set(bool enabled)
    {
        manager.SetColliderTransformMessages(enabled);
        const int message = Messages::OnTransformChanged.messageID;
        if (message >= 0)
            GetMessageHandlerRegistry().SetMessageCallbackBit(ClassID::Rigidbody, message, enabled);
    }
};

void SendToGameObject(Component* component, const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = component ? component->GetGameObjectPtr() : nullptr)
        gameObject->SendMessage(message, data);
}

void ReadActorPose(const NxActor& actor, Vector3f& position, Quaternionf& rotation)
{
    NxVec3 p;
    NxQuat q;
    actor.getGlobalPositionAndOrientation(p, q);
    position = KitMath::ToVector(p);
    rotation = KitMath::ToQuaternion(q);
}

MessageData ColliderArgument(Collider* collider) { return MessageData(ClassID::Collider, reinterpret_cast<intptr_t>(collider)); }
}

void SetPhysicsKitCallObserverForTests(PhysicsKitCallObserver observer) { s_KitCallObserver = observer; }

void PhysicsFixedUpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->FixedUpdate();
}

void PhysicsInterpolateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->Interpolate();
}

void PhysicsSimulateZeroStepHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SimulateZeroStep();
}

void PhysicsClothUpdateHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
    {
        manager->BeginClothUpdate();
        manager->EndClothUpdate();
    }
}

void PhysicsRestoreRigidbodyPosesHook()
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->RestoreRigidbodyPoses();
}

// Lists ---------------------------------------------------------------------------------------------

void PhysicsManager::AddRigidbodyAtDepth(int depth, Rigidbody& body)
{
    RemoveRigidbodyFromDepthList(body);
    if (depth >= kDepthListCount - 1)
    {
        VOREL_WARNING_OBJECT("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange",
                             body.GetInstanceID());
        depth = kDepthListCount - 1;
    }
    depth = std::max(depth, 0);
    std::vector<Rigidbody*>& list = m_DepthLists[depth];
    body.m_DepthList = depth;
    body.m_DepthIndex = int(list.size());
    list.push_back(&body);
}

void PhysicsManager::RemoveRigidbodyFromDepthList(Rigidbody& body)
{
    if (body.m_DepthList < 0)
        return;
    // Order within a list does not matter: the last entry takes the free place.
    std::vector<Rigidbody*>& list = m_DepthLists[body.m_DepthList];
    if (size_t(body.m_DepthIndex) >= list.size() || list[size_t(body.m_DepthIndex)] != &body)
    {
        body.m_DepthList = body.m_DepthIndex = -1;
        return;
    }
    Rigidbody* last = list.back();
    list[size_t(body.m_DepthIndex)] = last;
    last->m_DepthIndex = body.m_DepthIndex;
    list.pop_back();
    body.m_DepthList = body.m_DepthIndex = -1;
}

void PhysicsManager::AddInterpolationRecord(Rigidbody& body)
{
    if (body.m_InterpolationIndex >= 0)
        return;
    body.m_InterpolationIndex = int(m_Interpolated.size());
    m_Interpolated.push_back(&body);
}

void PhysicsManager::RemoveInterpolationRecord(Rigidbody& body)
{
    if (body.m_InterpolationIndex < 0)
        return;
    if (size_t(body.m_InterpolationIndex) >= m_Interpolated.size() || m_Interpolated[size_t(body.m_InterpolationIndex)] != &body)
    {
        body.m_InterpolationIndex = -1;
        return;
    }
    Rigidbody* last = m_Interpolated.back();
    m_Interpolated[size_t(body.m_InterpolationIndex)] = last;
    last->m_InterpolationIndex = body.m_InterpolationIndex;
    m_Interpolated.pop_back();
    body.m_InterpolationIndex = -1;
}

// Steps ---------------------------------------------------------------------------------------------

void PhysicsManager::SimulateActiveScene(float elapsed)
{
    NxScene* scene = GetPhysicsScene();
    // The report objects record only while the kit steps: releases outside a step report ends at
    // once, from colliders that are being destroyed.
    SetPhysicsReportsRecording(true);
    Observe("simulate", elapsed);
    scene->simulate(elapsed);
    if (elapsed == 0)
    {
        Observe("flushCaches");
        scene->flushCaches();
    }
    Observe("flushStream");
    scene->flushStream();
    Observe("fetchResults");
    scene->fetchResults(NX_RIGID_BODY_FINISHED, true, nullptr);
    SetPhysicsReportsRecording(false);
}

void PhysicsManager::FixedUpdate()
{
    if (!GetPhysicsSDK() || !GetPhysicsScene())
        return;
    for (Rigidbody* body : m_Interpolated)
    {
        Rigidbody::InterpolationRecord& record = body->GetInterpolationRecord();
        record.skip = false;
        record.currentValid = false;
        if (body->GetInterpolation() == Rigidbody::kInterpolate && body->GetActor())
            ReadActorPose(*body->GetActor(), record.previousPosition, record.previousRotation);
    }
    if (NxScene* inactive = GetInactivePhysicsScene())
        inactive->flushCaches();
    {
        PhysicsSceneMutation lock;
        SimulateActiveScene(GetTimeManager().GetFixedDeltaTime());
    }
    // The queued records name colliders: nothing may be destroyed at once until they are
    // delivered, velocity-change receivers of the write-back included.
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    WritePosesBack();
    SendQueuedMessages();
    SetDisableImmediateDestruction(wasDisabled);
}

void PhysicsManager::WritePosesBack()
{
    SetColliderTransformMessages(false);
    MessageData velocityData(kMessageParamVelocityChange, 0);
    for (int depth = 0; depth < kDepthListCount; ++depth)
    {
        const std::vector<Rigidbody*>& list = m_DepthLists[depth];
        // By index: a velocity-change receiver may add or remove bodies.
        for (size_t i = 0; i < list.size(); ++i)
        {
            Rigidbody& body = *list[i];
            NxActor* actor = body.GetActor();
            if (!actor || actor->isSleeping() || (body.GetKinematicMoved() && actor->readBodyFlag(NX_BF_KINEMATIC)))
                continue;
            Transform* transform = body.GetTransformPtr();
            if (!transform)
                continue;
            Vector3f position;
            Quaternionf rotation;
            ReadActorPose(*actor, position, rotation);
            transform->SetPositionAndRotationFromPhysics(position, rotation);
            if (body.HasInterpolationRecord())
            {
                Rigidbody::InterpolationRecord& record = body.GetInterpolationRecord();
                record.currentValid = true;
                record.currentSerial = actor->getPoseSerial();
                record.currentActor = actor;
                record.currentTransform = transform;
                record.currentPosition = position;
                record.currentRotation = rotation;
            }
            GameObject& gameObject = body.GetGameObject();
            if (gameObject.GetMessageMask() & kNavigationObstacleMask)
            {
                Vector3f velocity = KitMath::ToVector(actor->getLinearVelocity());
                velocityData.data = reinterpret_cast<intptr_t>(&velocity);
                gameObject.SendMessage(Messages::OnDidVelocityChange, velocityData);
            }
        }
    }
    SetColliderTransformMessages(true);
}

void PhysicsManager::SimulateZeroStep()
{
    if (!GetPhysicsSDK() || !GetPhysicsScene())
        return;
    {
        PhysicsSceneMutation lock;
        SimulateActiveScene(0);
    }
    SendQueuedMessages();
}

void PhysicsManager::RestoreRigidbodyPoses()
{
    if (!GetPhysicsSDK() || m_Interpolated.empty())
        return;
    // The true pose is the actor's already: no handler needs to hear of it.
    TransformHandlersOff off(*this);
    for (Rigidbody* body : m_Interpolated)
    {
        NxActor* actor = body->GetActor();
        Transform* transform = body->GetTransformPtr();
        if (!actor || !transform || actor->isSleeping())
            continue;
        Vector3f position;
        Quaternionf rotation;
        ReadActorPose(*actor, position, rotation);
        transform->SetPositionAndRotationFromPhysics(position, rotation);
    }
}

void PhysicsManager::Interpolate()
{
    if (!GetPhysicsSDK() || m_Interpolated.empty())
        return;
    const TimeManager& time = GetTimeManager();
    // The two clocks are subtracted in double: as floats both lose the fraction after hours.
    const float elapsed = float(time.GetCurTime() - time.GetFixedTime());
    const float fixedDelta = time.GetFixedDeltaTime();
    float t = fixedDelta > 0 ? elapsed / fixedDelta : 0;
    t = t < 0 ? 0 : std::min(t, 1.0f);
    TransformHandlersOff off(*this);
    // The bodies, their actors and transforms lie apart in memory: each is fetched a few bodies
    // ahead of its use, the records first, then what the records point at.
    const size_t count = m_Interpolated.size();
    for (size_t i = 0; i < count; ++i)
    {
        if (i + 8 < count)
        {
            const char* ahead = reinterpret_cast<const char*>(&m_Interpolated[i + 8]->GetInterpolationRecord());
            __builtin_prefetch(ahead);
            __builtin_prefetch(ahead + 64);
        }
        if (i + 4 < count)
        {
            const Rigidbody::InterpolationRecord& record = m_Interpolated[i + 4]->GetInterpolationRecord();
            if (record.currentValid)
            {
                const char* transform = reinterpret_cast<const char*>(record.currentTransform);
                __builtin_prefetch(record.currentActor);
                __builtin_prefetch(transform);
                __builtin_prefetch(transform + 64);
                __builtin_prefetch(transform + 128);
            }
        }
        Rigidbody* body = m_Interpolated[i];
        const Rigidbody::InterpolationRecord& record = body->GetInterpolationRecord();
        if (record.skip)
            continue;
        NxActor* actor = body->GetActor();
        Transform* transform;
        Vector3f position;
        Quaternionf rotation;
        if (record.currentValid && actor && record.currentActor == actor && actor->getPoseSerial() == record.currentSerial)
        {
            // The pose the last step wrote back is still the actor's, awake.
            transform = record.currentTransform;
            position = record.currentPosition;
            rotation = record.currentRotation;
        }
        else
        {
            transform = body->GetTransformPtr();
            if (!actor || !transform || actor->isSleeping())
                continue;
            ReadActorPose(*actor, position, rotation);
        }
        if (body->GetInterpolation() == Rigidbody::kInterpolate)
        {
            transform->SetPositionAndRotationFromPhysics(position * t + record.previousPosition * (1 - t),
                                                         QuaternionSlerp(record.previousRotation, rotation, t));
            continue;
        }
        const Vector3f w = KitMath::ToVector(actor->getAngularVelocity());
        const float speed = Magnitude(w);
        Quaternionf delta = Quaternionf::identity;
        if (speed > 1e-5f)
        {
            const float half = elapsed * speed * 0.5f;
            const Vector3f axis = w / speed * std::sin(half);
            const Quaternionf d(axis.x, axis.y, axis.z, std::cos(half));
            const float length = Magnitude(d);
            if (length >= 1e-5f)
                delta = d / length;
        }
        transform->SetPositionAndRotationFromPhysics(position + KitMath::ToVector(actor->getLinearVelocity()) * elapsed, delta * rotation);
    }
}

namespace
{
// One cloth scene's frame on a worker: gravity and the cloths' accelerations scaled to the ratio
// of the fixed step to the frame, one step of the smoothed frame time, then each skinned cloth
// writes its vertices into its renderer's skinned buffer.
struct ClothSceneJob
{
    NxScene* scene;
    Vector3f gravity;
    float fixedDelta;
    float smoothed;
};

void* SimulateClothSceneJob(void* userData)
{
    const ClothSceneJob& job = *static_cast<const ClothSceneJob*>(userData);
    NxScene& scene = *job.scene;
    const float k = job.fixedDelta / job.smoothed;
    scene.setGravity(KitMath::ToNx(job.gravity * k));
    for (NxU32 i = 0; i < scene.getNbCloths(); ++i)
    {
        NxCloth* cloth = scene.getCloths()[i];
        cloth->setExternalAcceleration(cloth->getExternalAcceleration() * k);
    }
    scene.simulate(job.smoothed);
    scene.flushStream();
    scene.fetchResults(NX_RIGID_BODY_FINISHED, true);
    for (NxU32 i = 0; i < scene.getNbCloths(); ++i)
        if (SkinnedCloth* cloth = static_cast<SkinnedCloth*>(scene.getCloths()[i]->userData))
            cloth->CopySimulatedVertices();
    return nullptr;
}

std::vector<ClothSceneJob>& ClothJobs()
{
    static std::vector<ClothSceneJob> jobs;
    return jobs;
}
} // namespace

void PhysicsManager::BeginClothUpdate()
{
    const float delta = GetTimeManager().GetDeltaTime();
    m_SmoothedClothDeltaTime = m_SmoothedClothDeltaTime == 0 ? delta : 0.01f * delta + 0.99f * m_SmoothedClothDeltaTime;
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    std::vector<NxScene*>& pool = const_cast<std::vector<NxScene*>&>(GetClothScenePool());
    if (!sdk || std::none_of(pool.begin(), pool.end(), [](NxScene* s) { return s != nullptr; }))
        return;
    SkinnedMeshRenderer::UpdateAllSkinnedMeshes(0, &m_ClothRenderers);
    std::vector<ClothSceneJob>& jobs = ClothJobs();
    jobs.clear();
    jobs.reserve(pool.size()); // the jobs hold pointers into it
    for (NxScene*& scene : pool)
    {
        if (!scene)
            continue;
        if (scene->getNbCloths() == 0)
        {
            sdk->releaseScene(*scene);
            scene = nullptr;
            continue;
        }
        // Until a frame has taken time there is no ratio to scale by: the cloth waits.
        if (m_SmoothedClothDeltaTime > 0)
            jobs.push_back(ClothSceneJob{scene, m_Gravity, GetTimeManager().GetFixedDeltaTime(), m_SmoothedClothDeltaTime});
    }
    if (jobs.empty())
        return;
    JobScheduler* scheduler = GetJobScheduler();
    m_ClothJobGroup = scheduler ? scheduler->BeginGroup(int(jobs.size())) : -1;
    for (ClothSceneJob& job : jobs)
        if (m_ClothJobGroup < 0 || !scheduler->SubmitJob(m_ClothJobGroup, &SimulateClothSceneJob, &job, nullptr))
            SimulateClothSceneJob(&job);
}

void PhysicsManager::EndClothUpdate()
{
    if (m_ClothJobGroup >= 0)
    {
        GetJobScheduler()->WaitForGroup(m_ClothJobGroup);
        m_ClothJobGroup = -1;
    }
    if (!m_ClothRenderers.empty())
        SkinnedMeshRenderer::UploadSkinnedVertices(m_ClothRenderers);
    m_ClothRenderers.clear();
}

// Delivery ------------------------------------------------------------------------------------------

void PhysicsManager::SendQueuedMessages()
{
    const bool wasDisabled = GetDisableImmediateDestruction();
    SetDisableImmediateDestruction(true);
    DeliverTriggers();
    DeliverContacts();
    DeliverJointBreaks();
    SetDisableImmediateDestruction(wasDisabled);
}

void PhysicsManager::DeliverTriggers()
{
    // By index: a receiver's deferred work never adds records (the reports record only inside a step).
    for (size_t i = 0; i < m_TriggerQueue.size(); ++i)
    {
        const TriggerRecord record = m_TriggerQueue[i];
        const MessageIdentifier& message = record.status == NX_TRIGGER_ON_LEAVE_FLAG   ? Messages::OnTriggerExit
                                           : record.status == NX_TRIGGER_ON_ENTER_FLAG ? Messages::OnTriggerEnter
                                                                                       : Messages::OnTriggerStay;
        Collider* trigger = record.trigger;
        Collider* other = record.other;
        Component* triggerBody = trigger->GetAttachedRigidbody();
        Component* otherBody = other->GetAttachedRigidbody();
        MessageData withOther = ColliderArgument(other);
        MessageData withTrigger = ColliderArgument(trigger);
        SendToGameObject(trigger, message, withOther);
        SendToGameObject(otherBody ? otherBody : other, message, withTrigger);
        if (otherBody && otherBody->GetGameObjectPtr() != other->GetGameObjectPtr() && other->GetIsTrigger())
        {
            withTrigger = ColliderArgument(trigger);
            SendToGameObject(other, message, withTrigger);
        }
        if (triggerBody && triggerBody->GetGameObjectPtr() != trigger->GetGameObjectPtr())
        {
            withOther = ColliderArgument(other);
            SendToGameObject(triggerBody, message, withOther);
        }
    }
    m_TriggerQueue.clear();
}

namespace
{
void DeliverContactSide(ContactRecord& record, uint8_t side, const MessageIdentifier& message)
{
    record.side = side;
    Component* body = side == 0 ? static_cast<Component*>(record.rigidbodyA) : static_cast<Component*>(record.rigidbodyB);
    Component* collider = side == 0 ? record.colliderA : record.colliderB;
    MessageData data(kMessageParamCollision, reinterpret_cast<intptr_t>(&record));
    SendToGameObject(body ? body : collider, message, data);
}
}

void PhysicsManager::DeliverContacts()
{
    m_ContactQueue.Seal();
    for (ContactRecord& record : m_ContactQueue.records)
    {
        if (record.events & NX_NOTIFY_ON_START_TOUCH)
        {
            DeliverContactSide(record, 0, Messages::OnCollisionEnter);
            DeliverContactSide(record, 1, Messages::OnCollisionEnter);
        }
        if (record.events & NX_NOTIFY_ON_END_TOUCH)
        {
            DeliverContactSide(record, 0, Messages::OnCollisionExit);
            DeliverContactSide(record, 1, Messages::OnCollisionExit);
        }
        if (record.events & NX_NOTIFY_ON_TOUCH)
        {
            DeliverContactSide(record, 0, Messages::OnCollisionStay);
            DeliverContactSide(record, 1, Messages::OnCollisionStay);
        }
    }
    m_ContactQueue.clear();
}

void PhysicsManager::DeliverJointBreaks()
{
    for (size_t i = 0; i < m_BrokenJointQueue.size(); ++i)
    {
        const BrokenJointRecord record = m_BrokenJointQueue[i];
        Component* joint = dynamic_cast<Component*>(PPtr<Object>(record.jointInstanceID).Get());
        if (joint && joint->GetGameObjectPtr() && joint->GetGameObject().IsActiveInHierarchy())
        {
            uint32_t bits;
            std::memcpy(&bits, &record.impulse, sizeof(bits));
            MessageData data(kMessageParamFloatAsInt, intptr_t(bits));
            joint->GetGameObject().SendMessage(Messages::OnJointBreak, data);
        }
        // The message may have destroyed it: resolve again.
        joint = dynamic_cast<Component*>(PPtr<Object>(record.jointInstanceID).Get());
        if (joint && joint->GetGameObjectPtr())
        {
            SetDisableImmediateDestruction(false);
            DestroyObjectImmediateWithRules(joint, true);
            SetDisableImmediateDestruction(true);
        }
    }
    m_BrokenJointQueue.clear();
}
