#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/MeshCooking.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/ClassList.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Persistence/ModuleInterfaces.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Physics/PhysXRaycast.h"
#include "Runtime/Physics/PhysicsKitAdapters.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Player/PlayerLoop.h"

#include <algorithm>

namespace
{
const char* const kInvalidParameter = "Invalid parameter because it was infinity or nan.";
const NxVec3 kDefaultGravity(0, -9.81f, 0);
const float kWakeCounter = 0.4f;
// Contact-report flags of actor groups 0 (nothing), 1 (start and end), 2 (start, end and touch).
const NxU32 kActorGroupReportFlags[3] = {0, NX_NOTIFY_ON_START_TOUCH | NX_NOTIFY_ON_END_TOUCH, NX_NOTIFY_ALL};
// Parameters the kit only stores.
const NxParameter kParameterUnused73 = NxParameter(73);
const NxParameter kParameterUnused98 = NxParameter(98);

// The module-wide state: one kit SDK with its scenes, the adapters and the installed reports.
struct PhysicsModuleState
{
    bool initialized = false;
    NxPhysicsSDK* sdk = nullptr;
    NxScene* scene = nullptr;
    NxScene* inactiveScene = nullptr;
    std::vector<NxScene*> clothScenes;
    PhysicsKitAllocator allocator;
    ErrorStream errorStream;
    PhysicsModule* module = nullptr;
    PhysicsManager* reportOwner = nullptr;
    bool sdkCreationFails = false;
    bool cookingInitFails = false;
};

PhysicsModuleState& State()
{
    static PhysicsModuleState state;
    return state;
}

bool RefuseNonFinite(float value)
{
    if (std::isfinite(value))
        return false;
    VOREL_ERROR(kInvalidParameter);
    return true;
}

bool LayerInRange(int layer) { return layer >= 0 && layer < PhysicsManager::kLayerCount; }

void LogLayerRange() { VOREL_ERROR(FormatString("layer numbers must be between 0 and %d", PhysicsManager::kLayerCount - 1)); }

void SetActorGroupReports(NxScene& scene)
{
    for (NxActorGroup i = 0; i < 3; ++i)
        for (NxActorGroup j = 0; j < 3; ++j)
            scene.setActorGroupPairFlags(i, j, kActorGroupReportFlags[i] | kActorGroupReportFlags[j]);
}

void ReleaseClothScenes()
{
    PhysicsModuleState& state = State();
    for (NxScene*& scene : state.clothScenes)
        if (scene)
        {
            state.sdk->releaseScene(*scene);
            scene = nullptr;
        }
}
}

bool PhysicsManagerDetail::AllFinite(const Vector3f& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

PhysicsManager* GetPhysicsManagerPtr()
{
    return static_cast<PhysicsManager*>(GetManagerFromContext(ManagerSlot::PhysicsManager));
}
PhysicsManager& GetPhysicsManager() { return *GetPhysicsManagerPtr(); }
NxPhysicsSDK* GetPhysicsSDK() { return State().sdk; }
NxScene* GetPhysicsScene() { return State().scene; }
NxScene* GetInactivePhysicsScene() { return State().inactiveScene; }
const std::vector<NxScene*>& GetClothScenePool() { return State().clothScenes; }

NxScene* PhysicsManager::PickClothScene()
{
    PhysicsModuleState& state = State();
    if (!state.sdk)
        return nullptr;
    NxScene* best = nullptr;
    NxU32 bestTotal = 0;
    for (NxScene*& scene : state.clothScenes)
    {
        if (!scene)
        {
            // As the active scene, stepped by whatever time the job gives it.
            NxSceneDesc desc;
            desc.setToDefault();
            desc.maxTimestep = 1.0f / 60.0f;
            desc.maxIter = 8;
            desc.flags = 64;
            scene = state.sdk->createScene(desc);
            if (!scene)
                continue;
            scene->setGravity(kDefaultGravity);
            scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);
        }
        NxU32 total = 0;
        for (NxU32 i = 0; i < scene->getNbCloths(); ++i)
            total += scene->getCloths()[i]->getNumberOfParticles();
        if (total == 0)
            return scene;
        if (!best || total < bestTotal)
            best = scene, bestTotal = total;
    }
    return best;
}
void SetPhysicsSDKCreationFailsForTests(bool fails) { State().sdkCreationFails = fails; }
void SetPhysicsCookingInitFailsForTests(bool fails) { State().cookingInitFails = fails; }

void InitializePhysics()
{
    PhysicsModuleState& state = State();
    if (state.initialized)
        return;
    state.initialized = true;
    RegisterSerializedFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    state.module = new PhysicsModule();
    SetPhysicsModule(state.module);
    PhysXRaycast* raycast = new PhysXRaycast();
    SetPhysXRaycastService(raycast);
    SetPhysXRaycast(raycast);

    // The descriptor's four words: hardware page size and count, convex count, creation flags.
    NxPhysicsSDKDesc desc;
    desc.hwPageSize = 65536;
    desc.hwPageMax = 256;
    desc.hwConvexMax = 2048;
    desc.flags = 0x80000000u;
    const NxU32 version = state.sdkCreationFails ? 0 : NX_PHYSICS_SDK_VERSION;
    state.sdk = NxCreatePhysicsSDK(version, &state.allocator, &state.errorStream, desc, nullptr);
    if (!state.sdk)
    {
        VOREL_LOG_ENTRY("Couldn't load physics", kLogModeOutOfMemory, 0);
        SetPhysicsCookingAvailable(false);
    }
    else
    {
        state.sdk->setParameter(kParameterUnused98, 0);
        CreatePhysicsScene();
        // Cooking: without it the module runs and every cook answers null.
        const bool cooking = !state.cookingInitFails && NxInitCooking();
        SetPhysicsCookingAvailable(cooking);
        if (!cooking)
            VOREL_LOG_ENTRY("Couldn't load physics ", kLogModeOutOfMemory, 0);
    }
    // The player-loop hooks.
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.PhysicsFixedStep = &PhysicsFixedUpdateHook;
    callbacks.PhysicsAfterFixedSteps = &PhysicsInterpolateHook;
    callbacks.PhysicsZeroTimeScaleStep = &PhysicsSimulateZeroStepHook;
    callbacks.ClothUpdate = &PhysicsClothUpdateHook;
    callbacks.PhysicsBeforeFirstFixedStep = &PhysicsRestoreRigidbodyPosesHook;
    CallbackSlots::Add(GetCallbackSlotTable(kCallbacksDestroyingScene), &ResetPhysicsSceneIfEmpty);
}

void CleanupPhysics()
{
    PhysicsModuleState& state = State();
    if (!state.initialized)
        return;
    state.initialized = false;
    CallbackSlots::Remove(GetCallbackSlotTable(kCallbacksDestroyingScene), &ResetPhysicsSceneIfEmpty);
    SetPhysicsModule(nullptr);
    delete state.module;
    state.module = nullptr;
    PhysXRaycast* raycast = GetPhysXRaycastService();
    SetPhysXRaycast(nullptr);
    SetPhysXRaycastService(nullptr);
    delete raycast;
    SetPhysicsCookingAvailable(true);
    if (!state.sdk)
        return;
    SavePhysicMaterials(nullptr);
    RemovePhysicsReports();
    if (state.scene)
        state.sdk->releaseScene(*state.scene);
    if (state.inactiveScene)
        state.sdk->releaseScene(*state.inactiveScene);
    state.scene = state.inactiveScene = nullptr;
    ReleaseClothScenes();
    state.clothScenes.clear();
    state.clothScenes.shrink_to_fit();
    NxCloseCooking();
    state.sdk->release();
    state.sdk = nullptr;
    // The kit has no foundation object of its own to release.
}

void CreatePhysicsScene()
{
    PhysicsModuleState& state = State();
    if (!state.sdk)
        return;
    NxSceneDesc desc;
    desc.setToDefault();
    desc.maxTimestep = 1.0f / 60.0f;
    desc.maxIter = 8;
    desc.timeStepMethod = NX_TIMESTEP_FIXED;
    desc.flags = 64;
    if (!state.inactiveScene)
    {
        state.inactiveScene = state.sdk->createScene(desc);
        if (state.inactiveScene)
            SetActorGroupReports(*state.inactiveScene);
    }
    state.scene = state.sdk->createScene(desc);
    NxScene* scene = state.scene;
    if (!scene)
        return;
    // One simulation call of dt advances exactly dt: the fixed steps are the player loop's.
    scene->setGravity(kDefaultGravity);
    scene->setTiming(1.0f, 8, NX_TIMESTEP_VARIABLE);

    const int processors = GetProcessorCount();
    const size_t clothScenes = processors < 2 ? 1 : size_t(std::min(4 * processors, 32));
    state.clothScenes.assign(clothScenes, nullptr);

    SetActorGroupReports(*scene);
    scene->setGroupCollisionFlag(3, 3, false);

    NxMaterialDesc material;
    material.setToDefault();
    scene->createMaterial(material);
    material.flags = NX_MF_DISABLE_FRICTION;
    scene->createMaterial(material);
}

void SavePhysicMaterials(std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>>* saved)
{
    std::vector<Object*> materials;
    FindObjectsOfClassID(ClassID::PhysicMaterial, &materials, false);
    // In kit-index order, so that the recreated materials get their indices in the same order.
    std::sort(materials.begin(), materials.end(), [](Object* a, Object* b) {
        return static_cast<PhysicMaterial*>(a)->GetMaterialIndex() < static_cast<PhysicMaterial*>(b)->GetMaterialIndex();
    });
    for (Object* object : materials)
    {
        PhysicMaterial* material = static_cast<PhysicMaterial*>(object);
        NxMaterial* kitMaterial = material->GetKitMaterial();
        if (!kitMaterial)
            continue;
        NxMaterialDesc desc;
        kitMaterial->saveToDesc(desc);
        if (saved)
            saved->emplace_back(material, desc);
        kitMaterial->getScene().releaseMaterial(*kitMaterial);
        material->SetKitMaterial(nullptr);
    }
}

void InstallPhysicsReports(PhysicsManager& owner)
{
    RemovePhysicsReports();
    PhysicsModuleState& state = State();
    if (!state.scene)
        return;
    state.reportOwner = &owner;
    state.scene->setUserTriggerReport(new TriggerMessage(owner.GetTriggerQueue()));
    state.scene->setUserContactReport(new ContactMessage(owner.GetContactQueue()));
    state.scene->setUserNotify(new BrokenJointMessage(owner.GetBrokenJointQueue()));
}

void RemovePhysicsReports()
{
    PhysicsModuleState& state = State();
    state.reportOwner = nullptr;
    NxScene* scene = state.scene;
    if (!scene)
        return;
    NxUserTriggerReport* trigger = scene->getUserTriggerReport();
    scene->setUserTriggerReport(nullptr);
    delete trigger;
    NxUserContactReport* contact = scene->getUserContactReport();
    scene->setUserContactReport(nullptr);
    delete contact;
    NxUserNotify* notify = scene->getUserNotify();
    scene->setUserNotify(nullptr);
    delete notify;
}

void ResetPhysicsSceneIfEmpty()
{
    PhysicsModuleState& state = State();
    if (!state.sdk || !state.scene || state.scene->getNbActors() != 0 || state.scene->getNbStaticShapes() != 0 ||
        state.scene->getNbJoints() != 0)
        return;
    // Live cloth components hold their kit cloths: their scenes stay.
    if (state.scene->getNbCloths() != 0 ||
        std::any_of(state.clothScenes.begin(), state.clothScenes.end(), [](NxScene* s) { return s && s->getNbCloths() != 0; }))
        return;
    std::vector<std::pair<PhysicMaterial*, NxMaterialDesc>> saved;
    SavePhysicMaterials(&saved);
    PhysicsManager* owner = state.reportOwner;
    RemovePhysicsReports();
    ReleaseClothScenes();
    {
        PhysicsSceneMutation lock;
        state.sdk->releaseScene(*state.scene);
        state.scene = nullptr;
        CreatePhysicsScene();
    }
    if (owner)
        InstallPhysicsReports(*owner);
    for (auto& entry : saved)
    {
        PhysicMaterial& material = *entry.first;
        NxMaterial* created = state.scene ? CreateKitMaterial(*state.scene, entry.second) : nullptr;
        if (!created)
            VOREL_ERROR_OBJECT(std::string("Invalid physics material ") + material.GetName(), material.GetInstanceID());
        material.SetKitMaterial(created);
        material.AfterLoad(kAwakeDefault);
    }
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->AfterLoad(kAwakeDefault);
}

PhysicsManager::PhysicsManager(MemoryLabel label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(0, -9.81f, 0), m_CachedDefaultMaterial(nullptr),
      m_SolverIterationCount(kDefaultSolverIterations), m_RaycastsHitTriggers(true), m_ColliderTransformMessages(true),
      m_LayerCollisionMatrix(kLayerCount, 0xFFFFFFFFu)
{
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return;
    sdk->setParameter(NX_SKIN_WIDTH, kDefaultMinPenetration);
    sdk->setParameter(NX_CONTINUOUS_CD, 1.0f);
    sdk->setParameter(kParameterUnused73, 0.01f);
    ApplyDefaultMaterial();
    InstallPhysicsReports(*this);
    FindDerivedClassIDs(ClassID::Collider, m_ColliderClassIDs, true);
}

PhysicsManager::~PhysicsManager()
{
    // Bodies that outlive the manager keep no positions in its lists.
    for (std::vector<Rigidbody*>& list : m_DepthLists)
        for (Rigidbody* body : list)
            body->m_DepthList = body->m_DepthIndex = -1;
    for (Rigidbody* body : m_Interpolated)
        body->m_InterpolationIndex = -1;
    if (State().reportOwner != this)
        return;
    // The reports go over to the manager of slot 9 when that is another one.
    RemovePhysicsReports();
    PhysicsManager* installed = GetPhysicsManagerPtr();
    if (installed && installed != this)
        InstallPhysicsReports(*installed);
}

void PhysicsManager::AfterLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AfterLoad(mode);
    NxScene* scene = GetPhysicsScene();
    if (!GetPhysicsSDK() || !scene)
        return;
    scene->setGravity(NxVec3(m_Gravity.x, m_Gravity.y, m_Gravity.z));
    ApplyLayerCollisionMatrix();
    if (GetPhysicsManagerPtr() == this)
        ApplyDefaultMaterial();
}

void PhysicsManager::Reset()
{
    GlobalGameManager::Reset();
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    if (!sdk)
        return;
    m_Gravity = Vector3f(0, -9.81f, 0);
    m_LayerCollisionMatrix.assign(kLayerCount, 0xFFFFFFFFu);
    m_SolverIterationCount = kDefaultSolverIterations;
    sdk->setParameter(NX_SKIN_WIDTH, kDefaultMinPenetration);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // A NaN differs from every stored value: finiteness is tested first.
    if (!PhysicsManagerDetail::AllFinite(gravity))
    {
        VOREL_ERROR_OBJECT(kInvalidParameter, GetInstanceID());
        return;
    }
    NxScene* scene = GetPhysicsScene();
    if (!scene || (gravity.x == m_Gravity.x && gravity.y == m_Gravity.y && gravity.z == m_Gravity.z))
        return;
    m_Gravity = gravity;
    scene->setGravity(NxVec3(gravity.x, gravity.y, gravity.z));
    NxActor** actors = scene->getActors();
    for (NxU32 i = 0, count = scene->getNbActors(); i < count; ++i)
        if (actors[i]->isDynamic())
            actors[i]->wakeUp(kWakeCounter);
}

float PhysicsManager::GetMinPenetrationForPenalty() const
{
    const NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk ? sdk->getParameter(NX_SKIN_WIDTH) : kNoKitMinPenetration;
}

void PhysicsManager::SetMinPenetrationForPenalty(float value)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (!RefuseNonFinite(value))
            sdk->setParameter(NX_SKIN_WIDTH, value);
}

float PhysicsManager::GetBounceThreshold() const
{
    const NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk ? -sdk->getParameter(NX_BOUNCE_THRESHOLD) : kNoKitBounceThreshold;
}

void PhysicsManager::SetBounceThreshold(float value)
{
    // The kit refuses a positive parameter: a negative threshold keeps the old one, with its error.
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (!RefuseNonFinite(value))
            sdk->setParameter(NX_BOUNCE_THRESHOLD, -value);
}

float PhysicsManager::GetSleepVelocity() const
{
    const NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk ? std::sqrt(sdk->getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED)) : kNoKitSleepVelocity;
}

void PhysicsManager::SetSleepVelocity(float value)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (!RefuseNonFinite(value))
            sdk->setParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, value * value);
}

float PhysicsManager::GetSleepAngularVelocity() const
{
    const NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk ? std::sqrt(sdk->getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED)) : kNoKitSleepAngularVelocity;
}

void PhysicsManager::SetSleepAngularVelocity(float value)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (!RefuseNonFinite(value))
            sdk->setParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, value * value);
}

float PhysicsManager::GetMaxAngularVelocity() const
{
    const NxPhysicsSDK* sdk = GetPhysicsSDK();
    return sdk ? sdk->getParameter(NX_MAX_ANGULAR_VELOCITY) : kNoKitMaxAngularVelocity;
}

void PhysicsManager::SetMaxAngularVelocity(float value)
{
    if (NxPhysicsSDK* sdk = GetPhysicsSDK())
        if (!RefuseNonFinite(value))
            sdk->setParameter(NX_MAX_ANGULAR_VELOCITY, value);
}

void PhysicsManager::SetSolverIterationCount(int count)
{
    if (GetPhysicsSDK())
        m_SolverIterationCount = std::min(std::max(count, int(kMinSolverIterations)), int(kMaxSolverIterations));
}

void PhysicsManager::IgnoreLayerCollision(int layer1, int layer2, bool ignore)
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerRange();
        return;
    }
    if (NxScene* scene = GetPhysicsScene())
        scene->setGroupCollisionFlag(NxCollisionGroup(layer1), NxCollisionGroup(layer2), !ignore);
    const uint32_t bit2 = 1u << layer2, bit1 = 1u << layer1;
    if (ignore)
    {
        m_LayerCollisionMatrix[layer1] &= ~bit2;
        m_LayerCollisionMatrix[layer2] &= ~bit1;
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= bit2;
        m_LayerCollisionMatrix[layer2] |= bit1;
    }
}

bool PhysicsManager::GetIgnoreLayerCollision(int layer1, int layer2) const
{
    if (!LayerInRange(layer1) || !LayerInRange(layer2))
    {
        LogLayerRange();
        return false;
    }
    if (const NxScene* scene = GetPhysicsScene())
        return !scene->getGroupCollisionFlag(NxCollisionGroup(layer1), NxCollisionGroup(layer2));
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::ApplyLayerCollisionMatrix()
{
    NxScene* scene = GetPhysicsScene();
    if (!scene)
        return;
    for (int i = 0; i < kLayerCount; ++i)
        for (int j = i; j < kLayerCount; ++j)
            scene->setGroupCollisionFlag(NxCollisionGroup(i), NxCollisionGroup(j), (m_LayerCollisionMatrix[i] >> j) & 1u);
}

void PhysicsManager::SetDefaultMaterial(PhysicMaterial* material)
{
    m_DefaultMaterial = PPtr<PhysicMaterial>(material);
    ApplyDefaultMaterial();
}

void PhysicsManager::ApplyDefaultMaterial()
{
    m_CachedDefaultMaterial = m_DefaultMaterial.Get();
    if (m_CachedDefaultMaterial)
    {
        m_CachedDefaultMaterial->ApplyToSceneDefault();
        return;
    }
    NxScene* scene = GetPhysicsScene();
    NxMaterial* sceneDefault = scene ? scene->getMaterialFromIndex(0) : nullptr;
    if (!sceneDefault)
        return;
    NxMaterialDesc desc;
    desc.setToDefault();
    desc.dynamicFriction = 0.6f;
    desc.staticFriction = 0.6f;
    desc.dirOfAnisotropy = NxVec3(1, 0, 0);
    sceneDefault->loadFromDesc(desc);
}

void PhysicsManager::SetColliderTransformMessages(bool enabled)
{
    MessageHandlerRegistry& registry = GetMessageHandlerRegistry();
    const int message = Messages::OnTransformChanged.messageID;
    if (message >= 0)
        for (int classID : m_ColliderClassIDs)
            registry.SetMessageCallbackBit(classID, message, enabled);
    m_ColliderTransformMessages = enabled;
}

VOREL_IMPLEMENT_OBJECT_SERIALIZE(PhysicsManager)
VOREL_IMPLEMENT_CLASS(PhysicsManager, &InitializePhysics, nullptr, &CleanupPhysics)
