// The physics manager over the real kit: a fresh manager's settings and scenes, the stored form
// (golden bytes, type tree, kit-held values, damaged data), the setters with their conversions and
// refusals, the layer matrix, the scene reset after a level unload, a kit that fails to load, the
// kit's messages, the Physics label, and the module's registration.

#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include "Runtime/Core/Files/PlatformFolders.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/CallbackSlots.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/Serialize/SerializedFieldRenames.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Physics/PhysicsKitAdapters.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();
const char* const kInvalidParameter = "Invalid parameter because it was infinity or nan.";
const char* const kLayerRange = "layer numbers must be between 0 and 31";

// The stored form of a manager with every field away from its default, written out by hand.
StoredBytes GoldenSettings()
{
    StoredBytes bytes;
    bytes.F32(1.5f).F32(-4.0f).F32(0.25f); // gravity
    bytes.Ref(0);                            // no default material
    bytes.F32(3.0f);                         // bounce threshold
    bytes.F32(0.5f).F32(0.25f);              // sleep velocity, sleep angular velocity
    bytes.F32(9.0f);                         // maximum angular velocity
    bytes.F32(0.02f);                        // minimum penetration
    bytes.I32(12);                           // solver iterations
    bytes.U8(0).Align();                     // ray casts do not hit triggers
    bytes.U32(32);
    for (int i = 0; i < 32; ++i)
        bytes.U32(i == 3 ? 0xFFFFFEFFu : i == 8 ? 0xFFFFFFF7u : 0xFFFFFFFFu);
    return bytes;
}

void ExpectAllLayersCollide(const PhysicsManager& manager)
{
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_EQ(manager.GetLayerCollisionMatrix()[i], 0xFFFFFFFFu) << i;
        for (int j = 0; j < 32; ++j)
            ASSERT_TRUE(GetPhysicsScene()->getGroupCollisionFlag(NxCollisionGroup(i), NxCollisionGroup(j))) << i << "," << j;
    }
}
}

TEST_F(PhysicsTest, AFreshManagerHasTheDefaultSettingsScenesAndMaterials)
{
    EXPECT_EQ(m_Manager->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_FLOAT_EQ(m_Manager->GetMinPenetrationForPenalty(), 0.01f);
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 6);
    EXPECT_TRUE(m_Manager->GetRaycastsHitTriggers());
    EXPECT_TRUE(m_Manager->GetColliderTransformMessages());
    ExpectAllLayersCollide(*m_Manager);
    NxVec3 gravity;
    GetPhysicsScene()->getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0, -9.81f, 0));

    const NxMaterialDesc scene0 = SceneMaterial(0);
    EXPECT_FLOAT_EQ(scene0.dynamicFriction, 0.6f);
    EXPECT_FLOAT_EQ(scene0.staticFriction, 0.6f);
    EXPECT_EQ(scene0.restitution, 0.0f);
    // The two extra materials: index 1 plain, index 2 frictionless; both without friction.
    for (NxMaterialIndex index : {1, 2})
    {
        ASSERT_NE(GetPhysicsScene()->getMaterialFromIndex(index), nullptr) << index;
        const NxMaterialDesc desc = SceneMaterial(index);
        EXPECT_EQ(desc.dynamicFriction, 0.0f);
        EXPECT_EQ(desc.staticFriction, 0.0f);
        EXPECT_EQ(desc.flags, index == 2 ? NxU32(NX_MF_DISABLE_FRICTION) : 0u) << index;
    }

    ASSERT_NE(GetInactivePhysicsScene(), nullptr);
    EXPECT_NE(GetInactivePhysicsScene(), GetPhysicsScene());
    const NxU32 table[3] = {0, 6, 14};
    for (NxScene* scene : {GetPhysicsScene(), GetInactivePhysicsScene()})
        for (NxActorGroup i = 0; i < 3; ++i)
            for (NxActorGroup j = 0; j < 3; ++j)
                EXPECT_EQ(scene->getActorGroupPairFlags(i, j), table[i] | table[j]) << i << "," << j;
    // The active scene steps by exactly the time given.
    NxReal step = 0;
    NxU32 iterations = 0;
    NxTimeStepMethod method = NX_TIMESTEP_FIXED;
    GetPhysicsScene()->getTiming(step, iterations, method);
    EXPECT_EQ(method, NX_TIMESTEP_VARIABLE);
    EXPECT_EQ(step, 1.0f);
    const int processors = GetProcessorCount();
    EXPECT_EQ(GetClothScenePool().size(), processors < 2 ? 1u : size_t(std::min(4 * processors, 32)));
    for (NxScene* cloth : GetClothScenePool())
        EXPECT_EQ(cloth, nullptr);
    // The reports are installed, bound to the manager's queues.
    const TriggerMessage* trigger = dynamic_cast<const TriggerMessage*>(GetPhysicsScene()->getUserTriggerReport());
    const ContactMessage* contact = dynamic_cast<const ContactMessage*>(GetPhysicsScene()->getUserContactReport());
    const BrokenJointMessage* joints = dynamic_cast<const BrokenJointMessage*>(GetPhysicsScene()->getUserNotify());
    ASSERT_TRUE(trigger && contact && joints);
    EXPECT_EQ(&trigger->GetQueue(), &m_Manager->GetTriggerQueue());
    EXPECT_EQ(&contact->GetQueue(), &m_Manager->GetContactQueue());
    EXPECT_EQ(&joints->GetQueue(), &m_Manager->GetBrokenJointQueue());
}

TEST_F(PhysicsTest, TheReportsStayWithTheInstalledManagerWhenAnotherManagerEnds)
{
    // A second manager (a stored copy being read, say) takes the reports while it lives.
    Object* second = Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
    const TriggerMessage* taken = dynamic_cast<const TriggerMessage*>(GetPhysicsScene()->getUserTriggerReport());
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(&taken->GetQueue(), &static_cast<PhysicsManager*>(second)->GetTriggerQueue());
    DeleteObjectLocked(second);
    const TriggerMessage* back = dynamic_cast<const TriggerMessage*>(GetPhysicsScene()->getUserTriggerReport());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(&back->GetQueue(), &m_Manager->GetTriggerQueue());
    EXPECT_NE(GetPhysicsScene()->getUserContactReport(), nullptr);
    EXPECT_NE(GetPhysicsScene()->getUserNotify(), nullptr);
}

TEST_F(PhysicsTest, GoldenBytesReadIntoTheManagerAndTheKitAndWriteBackByteEqual)
{
    const StoredBytes golden = GoldenSettings();
    ASSERT_TRUE(ReadObjectBytes(*m_Manager, golden.data));
    m_Manager->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(m_Manager->GetGravity(), Vector3f(1.5f, -4.0f, 0.25f));
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 12);
    EXPECT_FALSE(m_Manager->GetRaycastsHitTriggers());
    // The kit-held values are in the kit in its own form.
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    EXPECT_EQ(sdk.getParameter(NX_BOUNCE_THRESHOLD), -3.0f);
    EXPECT_EQ(sdk.getParameter(NX_DEFAULT_SLEEP_LIN_VEL_SQUARED), 0.25f);
    EXPECT_EQ(sdk.getParameter(NX_DEFAULT_SLEEP_ANG_VEL_SQUARED), 0.0625f);
    EXPECT_EQ(sdk.getParameter(NX_MAX_ANGULAR_VELOCITY), 9.0f);
    EXPECT_EQ(sdk.getParameter(NX_SKIN_WIDTH), 0.02f);
    // The matrix reaches the scene: layers 3 and 8 pass through each other, nothing else does.
    EXPECT_FALSE(GetPhysicsScene()->getGroupCollisionFlag(3, 8));
    EXPECT_FALSE(GetPhysicsScene()->getGroupCollisionFlag(8, 3));
    EXPECT_TRUE(GetPhysicsScene()->getGroupCollisionFlag(3, 7));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(3, 8));
    EXPECT_EQ(WriteObjectBytes(*m_Manager), golden.data);
}

TEST_F(PhysicsTest, TheTypeTreeNamesTheFieldsWithTheirMetaFlags)
{
    TypeTree tree;
    GenerateTypeTree(*m_Manager, tree, 0);
    EXPECT_EQ(tree.name, "Base");
    EXPECT_EQ(tree.type, "PhysicsManager");
    struct Row
    {
        const char* name;
        const char* type;
        uint32_t meta; // of 2048 and 1
    };
    const Row rows[] = {{"m_Gravity", "Vector3f", 2048},
                        {"m_DefaultMaterial", "PPtr<PhysicMaterial>", 2048},
                        {"m_BounceThreshold", "float", 0},
                        {"m_SleepVelocity", "float", 0},
                        {"m_SleepAngularVelocity", "float", 0},
                        {"m_MaxAngularVelocity", "float", 0},
                        {"m_MinPenetrationForPenalty", "float", 0},
                        {"m_SolverIterationCount", "int", 0},
                        {"m_RaycastsHitTriggers", "bool", 0},
                        {"m_LayerCollisionMatrix", "vector", 1}};
    std::vector<const TypeTree*> children;
    for (const TypeTree& child : tree.children)
        children.push_back(&child);
    ASSERT_EQ(children.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const TypeTree& node = *children[i];
        EXPECT_EQ(node.name, rows[i].name);
        EXPECT_EQ(node.type, rows[i].type) << rows[i].name;
        EXPECT_EQ(node.metaFlags & (2048u | 1u), rows[i].meta) << rows[i].name;
    }
    const TypeTree* reference = FindTypeTreeByPath(tree, "m_DefaultMaterial.m_PathID");
    ASSERT_NE(reference, nullptr);
    const TypeTree* word = FindTypeTreeByPath(tree, "m_LayerCollisionMatrix.Array.data");
    ASSERT_NE(word, nullptr);
    EXPECT_EQ(word->type, "unsigned int");
    EXPECT_STREQ(GetSerializedFieldRename("PhysicsManager", "m_BounceTreshold"), "m_BounceThreshold");
}

TEST_F(PhysicsTest, DamagedStoredFormsAreRefusedOrClampedAndNothingNonFiniteReachesTheKit)
{
    const StoredBytes golden = GoldenSettings();
    const std::vector<uint8_t> before = WriteObjectBytes(*m_Manager);
    // Truncated at every length: refused whole, the settings stay.
    for (size_t length = 0; length < golden.data.size(); ++length)
    {
        LogRecorder log;
        const std::vector<uint8_t> cut(golden.data.begin(), golden.data.begin() + long(length));
        EXPECT_FALSE(ReadObjectBytes(*m_Manager, cut)) << length;
        ASSERT_EQ(WriteObjectBytes(*m_Manager), before) << length;
    }
    // Extreme words at every aligned offset: whatever is read, the kit and the manager stay finite
    // and the matrix keeps 32 words.
    const uint32_t words[] = {0xFFFFFFFFu, 0x7F800000u, 0x7FC00000u, 0x80000000u, 0xFF800000u};
    for (size_t at = 0; at + 4 <= golden.data.size(); at += 4)
        for (uint32_t word : words)
        {
            LogRecorder quiet;
            std::vector<uint8_t> damaged = golden.data;
            PutU32(damaged, at, word);
            ReadObjectBytes(*m_Manager, damaged);
            m_Manager->AfterLoad(kAwakeDidLoadFromDisk);
            ASSERT_TRUE(PhysicsManagerDetail::AllFinite(m_Manager->GetGravity())) << at;
            ASSERT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 32u) << at;
            for (NxParameter p : {NX_SKIN_WIDTH, NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, NX_DEFAULT_SLEEP_ANG_VEL_SQUARED,
                                  NX_BOUNCE_THRESHOLD, NX_MAX_ANGULAR_VELOCITY})
                ASSERT_TRUE(std::isfinite(GetPhysicsSDK()->getParameter(p))) << at << " " << p;
            ASSERT_GE(m_Manager->GetSolverIterationCount(), 1);
            ASSERT_LE(m_Manager->GetSolverIterationCount(), 100);
        }
    m_Manager->Reset();
    // Non-finite values: the gravity keeps its value, the kit-held ones are refused with the error.
    StoredBytes nans;
    nans.F32(kNaN).F32(0).F32(0).Ref(0);
    for (int i = 0; i < 5; ++i)
        nans.F32(i % 2 ? kInfinity : kNaN);
    nans.I32(0).U8(1).Align().U32(3).U32(0).U32(0).U32(0);
    LogRecorder log;
    ASSERT_TRUE(ReadObjectBytes(*m_Manager, nans.data));
    EXPECT_EQ(log.CountExact(kInvalidParameter), 5u);
    EXPECT_EQ(m_Manager->GetGravity(), Vector3f(0, -9.81f, 0));
    NxPhysicsSDK& sdk = *GetPhysicsSDK();
    for (NxParameter p : {NX_SKIN_WIDTH, NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, NX_DEFAULT_SLEEP_ANG_VEL_SQUARED,
                          NX_BOUNCE_THRESHOLD, NX_MAX_ANGULAR_VELOCITY})
        EXPECT_TRUE(std::isfinite(sdk.getParameter(p))) << p;
    // Solver iterations 0 from data become 1; a matrix of three words keeps the other 29 colliding.
    EXPECT_EQ(m_Manager->GetSolverIterationCount(), 1);
    ASSERT_EQ(m_Manager->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[2], 0u);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[3], 0xFFFFFFFFu);
}

namespace
{
struct KitSetting
{
    const char* name;
    void (PhysicsManager::*set)(float);
    float (PhysicsManager::*get)() const;
    NxParameter parameter;
    float value;
    float inKit;
};

void PrintTo(const KitSetting& s, std::ostream* os) { *os << s.name << "=" << s.value; }

class KitSettingTest : public PhysicsTest, public ::testing::WithParamInterface<KitSetting>
{
};

const KitSetting kKitSettings[] = {
    {"bounceThreshold", &PhysicsManager::SetBounceThreshold, &PhysicsManager::GetBounceThreshold, NX_BOUNCE_THRESHOLD, 2.0f, -2.0f},
    {"sleepVelocity", &PhysicsManager::SetSleepVelocity, &PhysicsManager::GetSleepVelocity, NX_DEFAULT_SLEEP_LIN_VEL_SQUARED, 0.15f, 0.0225f},
    {"sleepAngularVelocity", &PhysicsManager::SetSleepAngularVelocity, &PhysicsManager::GetSleepAngularVelocity,
     NX_DEFAULT_SLEEP_ANG_VEL_SQUARED, 0.3f, 0.09f},
    {"maxAngularVelocity", &PhysicsManager::SetMaxAngularVelocity, &PhysicsManager::GetMaxAngularVelocity, NX_MAX_ANGULAR_VELOCITY, 11.0f, 11.0f},
    {"minPenetrationForPenalty", &PhysicsManager::SetMinPenetrationForPenalty, &PhysicsManager::GetMinPenetrationForPenalty,
     NX_SKIN_WIDTH, 0.05f, 0.05f},
};
}

TEST_P(KitSettingTest, StoresTheKitFormReadsTheValueBackAndRefusesNonFiniteValues)
{
    const KitSetting& s = GetParam();
    PhysicsManager& manager = *m_Manager;
    (manager.*s.set)(s.value);
    EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(s.parameter), s.inKit);
    EXPECT_NEAR((manager.*s.get)(), s.value, 1e-6f);
    for (float bad : {kNaN, kInfinity, -kInfinity})
    {
        LogRecorder log;
        (manager.*s.set)(bad);
        EXPECT_EQ(log.CountExact(kInvalidParameter), 1u);
        EXPECT_EQ(log.Size(), 1u);
        EXPECT_FLOAT_EQ(GetPhysicsSDK()->getParameter(s.parameter), s.inKit);
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, KitSettingTest, ::testing::ValuesIn(kKitSettings));

TEST_F(PhysicsTest, ANegativeBounceThresholdIsRefusedByTheKitAndTheOldValueStays)
{
    m_Manager->SetBounceThreshold(2);
    LogRecorder log;
    m_Manager->SetBounceThreshold(-1);
    ASSERT_EQ(log.Size(), 1u);
    EXPECT_EQ(log.Entries()[0].mode, uint32_t(kLogModeError));
    EXPECT_EQ(GetPhysicsSDK()->getParameter(NX_BOUNCE_THRESHOLD), -2.0f);
    EXPECT_EQ(m_Manager->GetBounceThreshold(), 2.0f);
}

TEST_F(PhysicsTest, SolverIterationsAreClampedToOneToAHundred)
{
    const std::pair<int, int> cases[] = {{0, 1}, {-5, 1}, {1, 1}, {42, 42}, {100, 100}, {250, 100}};
    for (const auto& c : cases)
    {
        m_Manager->SetSolverIterationCount(c.first);
        EXPECT_EQ(m_Manager->GetSolverIterationCount(), c.second) << c.first;
    }
}

TEST_F(PhysicsTest, GravityWakesEveryDynamicActorOnlyWhenItChanges)
{
    NxScene& scene = *GetPhysicsScene();
    NxActor* a = MakeSphereActor(scene, true, 0);
    NxActor* b = MakeSphereActor(scene, true, 5);
    NxActor* ground = MakeSphereActor(scene, false, -5);
    a->putToSleep();
    b->putToSleep();
    m_Manager->SetGravity(Vector3f(0, -9.81f, 0));
    EXPECT_TRUE(a->isSleeping());
    EXPECT_TRUE(b->isSleeping());
    m_Manager->SetGravity(Vector3f(0, -9.81f, 1));
    EXPECT_FALSE(a->isSleeping());
    EXPECT_FALSE(b->isSleeping());
    NxVec3 gravity;
    scene.getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0, -9.81f, 1));
    // A non-finite gravity is refused before the comparison and stores nothing.
    a->putToSleep();
    for (const Vector3f& bad : {Vector3f(kNaN, 0, 0), Vector3f(0, kInfinity, 0), Vector3f(0, 0, -kInfinity)})
    {
        LogRecorder log;
        m_Manager->SetGravity(bad);
        EXPECT_EQ(log.CountExact(kInvalidParameter), 1u);
        EXPECT_EQ(m_Manager->GetGravity(), Vector3f(0, -9.81f, 1));
    }
    EXPECT_TRUE(a->isSleeping());
    scene.getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0, -9.81f, 1));
    for (NxActor* actor : {a, b, ground})
        scene.releaseActor(*actor);
}

TEST_F(PhysicsTest, IgnoringALayerPairClearsBothMatrixBitsAndTheSceneFlag)
{
    m_Manager->IgnoreLayerCollision(3, 8, true);
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[3], ~(1u << 8));
    EXPECT_EQ(m_Manager->GetLayerCollisionMatrix()[8], ~(1u << 3));
    EXPECT_FALSE(GetPhysicsScene()->getGroupCollisionFlag(3, 8));
    EXPECT_TRUE(m_Manager->GetIgnoreLayerCollision(8, 3));
    m_Manager->IgnoreLayerCollision(8, 3, false);
    ExpectAllLayersCollide(*m_Manager);
    EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(3, 8));
}

TEST_F(PhysicsTest, LayersOutsideTheRangeLogAndChangeNothing)
{
    const std::pair<int, int> cases[] = {{32, 0}, {-1, 0}, {0, 32}, {5, -7}};
    for (const auto& c : cases)
    {
        LogRecorder log;
        m_Manager->IgnoreLayerCollision(c.first, c.second, true);
        EXPECT_FALSE(m_Manager->GetIgnoreLayerCollision(c.first, c.second));
        EXPECT_EQ(log.CountExact(kLayerRange), 2u) << c.first << "," << c.second;
    }
    ExpectAllLayersCollide(*m_Manager);
}

TEST_F(PhysicsTest, ALevelUnloadThatEmptiesTheSceneRecreatesItAndKeepsTheMaterials)
{
    PhysicMaterial* first = MakeMaterial("First");
    PhysicMaterial* second = MakeMaterial("Second");
    second->SetDynamicFriction(0.75f);
    second->SetBounciness(0.5f);
    second->SetFrictionDirection2(Vector3f(0, 0, 3));
    m_Manager->SetDefaultMaterial(second);
    m_Manager->SetGravity(Vector3f(0, -3, 0));
    m_Manager->IgnoreLayerCollision(1, 2, true);
    const NxMaterialIndex firstIndex = first->GetMaterialIndex(), secondIndex = second->GetMaterialIndex();
    ASSERT_LT(firstIndex, secondIndex);
    NxScene* before = GetPhysicsScene();
    NxScene* inactive = GetInactivePhysicsScene();
    NxActor* inactiveActor = MakeSphereActor(*inactive, true);

    CallbackSlots::CallAll(GetCallbackSlotTable(kCallbacksDestroyingScene));

    NxScene* after = GetPhysicsScene();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(GetInactivePhysicsScene(), inactive);
    EXPECT_EQ(inactive->getNbActors(), 1u);
    // The materials have live kit materials again, in the same index order, with their values.
    for (PhysicMaterial* m : {first, second})
    {
        ASSERT_NE(m->GetKitMaterial(), nullptr) << m->GetName();
        EXPECT_EQ(&m->GetKitMaterial()->getScene(), after);
        EXPECT_EQ(after->getMaterialFromIndex(m->GetMaterialIndex()), m->GetKitMaterial());
    }
    EXPECT_EQ(first->GetMaterialIndex(), firstIndex);
    EXPECT_EQ(second->GetMaterialIndex(), secondIndex);
    NxMaterialDesc desc;
    second->GetKitMaterial()->saveToDesc(desc);
    EXPECT_EQ(desc.dynamicFriction, 0.75f);
    EXPECT_EQ(desc.restitution, 0.5f);
    EXPECT_EQ(desc.dirOfAnisotropy, NxVec3(0, 0, 1));
    EXPECT_EQ(desc.flags & NX_MF_ANISOTROPIC, NxU32(NX_MF_ANISOTROPIC));
    // The settings' AfterLoad ran again: gravity, the matrix and the default material reach the new scene.
    EXPECT_EQ(SceneMaterial(0).dynamicFriction, 0.75f);
    NxVec3 gravity;
    after->getGravity(gravity);
    EXPECT_EQ(gravity, NxVec3(0, -3, 0));
    EXPECT_FALSE(after->getGroupCollisionFlag(1, 2));
    EXPECT_NE(after->getUserContactReport(), nullptr);
    // Something left in the scene keeps it.
    NxActor* left = MakeSphereActor(*after, false);
    CallbackSlots::CallAll(GetCallbackSlotTable(kCallbacksDestroyingScene));
    EXPECT_EQ(GetPhysicsScene(), after);
    EXPECT_EQ(first->GetKitMaterial()->getMaterialIndex(), firstIndex);
    after->releaseActor(*left);
    inactive->releaseActor(*inactiveActor);
    (void)before;
    m_Manager->SetDefaultMaterial(nullptr);
    DestroyMaterial(first);
    DestroyMaterial(second);
}

namespace
{
NxMaterial* RefuseMaterial(NxScene&, const NxMaterialDesc&) { return nullptr; }
}

TEST_F(PhysicsTest, AMaterialTheKitRefusesAfterTheResetKeepsIndexZeroAndNoKitMaterial)
{
    PhysicMaterial* material = MakeMaterial("Refused");
    ASSERT_NE(material->GetKitMaterial(), nullptr);
    SetKitMaterialCreateFunctionForTests(&RefuseMaterial);
    LogRecorder log;
    ResetPhysicsSceneIfEmpty();
    SetKitMaterialCreateFunctionForTests(nullptr);
    EXPECT_EQ(log.CountExact("Invalid physics material Refused"), 1u);
    EXPECT_EQ(material->GetMaterialIndex(), 0);
    EXPECT_EQ(material->GetKitMaterial(), nullptr);
    DestroyMaterial(material);
}

TEST_F(PhysicsTest, TheKitsMessagesReachTheLogInTheirModes)
{
    ErrorStream stream;
    LogRecorder log;
    stream.reportError(NXE_DB_WARNING, "dropped", "Kit.cpp", 10);
    EXPECT_TRUE(log.Empty());
    struct Case
    {
        std::function<void()> report;
        const char* message;
        uint32_t mode;
        const char* file;
        int line;
    };
    const Case cases[] = {
        {[&] { stream.reportError(NXE_INVALID_PARAMETER, "refused", "Kit.cpp", 11); }, "refused", kLogModeError, "Kit.cpp", 11},
        {[&] { stream.reportError(NXE_DB_INFO, "information", "Kit.cpp", 12); }, "information", kLogModeError, "Kit.cpp", 12},
        {[&] { EXPECT_EQ(stream.reportAssertViolation("asserted", "Kit.cpp", 13), NX_AR_CONTINUE); }, "asserted", kLogModeAssert,
         "Kit.cpp", 13},
        {[&] { stream.print("printed"); }, "printed", kLogModeLog, "", 0},
    };
    for (const Case& c : cases)
    {
        c.report();
        const std::vector<LogRecorder::Entry> entries = log.Take();
        ASSERT_EQ(entries.size(), 1u) << c.message;
        EXPECT_EQ(entries[0].message, c.message);
        EXPECT_EQ(entries[0].mode, c.mode) << c.message;
        EXPECT_EQ(entries[0].file, c.file) << c.message;
        EXPECT_EQ(entries[0].line, c.line) << c.message;
    }
    // A call the module's kit refuses reaches the log once, as an error.
    EXPECT_FALSE(GetPhysicsSDK()->setParameter(NX_SKIN_WIDTH, kNaN));
    const std::vector<LogRecorder::Entry> entries = log.Take();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mode, uint32_t(kLogModeError));
}

TEST(PhysicsKitAllocator, BlocksAreAlignedAndReallocationKeepsTheAlignmentAndTheBytes)
{
    PhysicsKitAllocator allocator;
    for (size_t size : {2u, 24u, 1000u, 100000u})
    {
        uint8_t* block = static_cast<uint8_t*>(allocator.malloc(size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        block[0] = 0x5A;
        block[size - 1] = 0xA5;
        uint8_t* grown = static_cast<uint8_t*>(allocator.realloc(block, size * 3 + 7));
        ASSERT_NE(grown, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(grown) % 16, 0u) << size;
        EXPECT_EQ(grown[0], 0x5A);
        EXPECT_EQ(grown[size - 1], 0xA5);
        allocator.free(grown);
        void* debug = allocator.mallocDEBUG(size, "Kit.cpp", 1);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(debug) % 16, 0u);
        allocator.free(debug);
    }
}

// Restarts the module around a test and leaves it started as the executable had it.
class PhysicsRestartTest : public ::testing::Test
{
protected:
    void SetUp() override { CleanupPhysics(); }
    void TearDown() override
    {
        CleanupPhysics();
        SetPhysicsSDKCreationFailsForTests(false);
        SetPhysicsCookingInitFailsForTests(false);
        InitializePhysics();
    }
};

TEST_F(PhysicsRestartTest, EveryKitBlockCarriesThePhysicsLabelAndIsFreedByTheCleanup)
{
    MemoryManager& memory = GetMemoryManager();
    memory.SetLiveAllocationCounting(true);
    const int64_t start = memory.GetLiveAllocationCount(kMemPhysics);
    InitializePhysics();
    ASSERT_NE(GetPhysicsSDK(), nullptr);
    EXPECT_GT(memory.GetLiveAllocationCount(kMemPhysics), start);
    {
        PhysicsManager* manager =
            static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, manager);
        manager->AfterLoad(kAwakeDefault);
        PhysicMaterial* material =
            static_cast<PhysicMaterial*>(Object::Produce(ClassID::PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
        material->AfterLoad(kAwakeDefault);
        NxActor* actor = MakeSphereActor(*GetPhysicsScene(), true);
        GetPhysicsScene()->simulate(0.02f);
        GetPhysicsScene()->fetchResults(NX_RIGID_BODY_FINISHED);
        GetPhysicsScene()->releaseActor(*actor);
        ResetPhysicsSceneIfEmpty();
        CleanupPhysics();
        // The objects outlive the kit: their destructors leave it alone.
        DeleteObjectLocked(material);
        DeleteObjectLocked(manager);
        SetManagerPtrInContext(ManagerSlot::PhysicsManager, nullptr);
    }
    EXPECT_EQ(memory.GetLiveAllocationCount(kMemPhysics), start);
    memory.SetLiveAllocationCounting(false);
}

TEST_F(PhysicsRestartTest, AKitThatFailsToLoadLeavesTheModuleInert)
{
    SetPhysicsSDKCreationFailsForTests(true);
    LogRecorder log;
    InitializePhysics();
    ASSERT_EQ(log.CountExact("Couldn't load physics"), 1u);
    EXPECT_EQ(log.Entries()[0].mode, uint32_t(kLogModeOutOfMemory));
    EXPECT_EQ(GetPhysicsSDK(), nullptr);
    EXPECT_EQ(GetPhysicsScene(), nullptr);
    EXPECT_EQ(GetInactivePhysicsScene(), nullptr);
    EXPECT_NE(GetPhysicsModule(), nullptr);
    log.Clear();

    PhysicsManager* manager =
        static_cast<PhysicsManager*>(Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::PhysicsManager, manager);
    manager->Reset();
    manager->AfterLoad(kAwakeDefault);
    EXPECT_EQ(manager->GetMinPenetrationForPenalty(), 1.0f);
    EXPECT_EQ(manager->GetBounceThreshold(), PhysicsManager::kNoKitBounceThreshold);
    EXPECT_EQ(manager->GetSleepVelocity(), PhysicsManager::kNoKitSleepVelocity);
    EXPECT_EQ(manager->GetSleepAngularVelocity(), PhysicsManager::kNoKitSleepAngularVelocity);
    EXPECT_EQ(manager->GetMaxAngularVelocity(), PhysicsManager::kNoKitMaxAngularVelocity);
    manager->SetSolverIterationCount(40);
    manager->SetGravity(Vector3f(0, 1, 0));
    manager->SetBounceThreshold(5);
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    EXPECT_EQ(manager->GetGravity(), Vector3f(0, -9.81f, 0));
    EXPECT_EQ(manager->GetBounceThreshold(), PhysicsManager::kNoKitBounceThreshold);
    // Stored data is read without reaching a kit; the solver iterations are not taken.
    ASSERT_TRUE(ReadObjectBytes(*manager, GoldenSettings().data));
    manager->AfterLoad(kAwakeDidLoadFromDisk);
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    EXPECT_EQ(manager->GetGravity(), Vector3f(1.5f, -4.0f, 0.25f));
    PhysicMaterial* material =
        static_cast<PhysicMaterial*>(Object::Produce(ClassID::PhysicMaterial, 0, kMemBaseObject, kCreateObjectDefault));
    material->AfterLoad(kAwakeDefault);
    material->SetBounciness(0.5f);
    EXPECT_EQ(material->GetKitMaterial(), nullptr);
    EXPECT_EQ(material->GetBounciness(), 0.5f);
    ResetPhysicsSceneIfEmpty();
    EXPECT_TRUE(log.Empty()) << log.Messages()[0];
    DeleteObjectLocked(material);
    DeleteObjectLocked(manager);
    SetManagerPtrInContext(ManagerSlot::PhysicsManager, nullptr);
}

TEST(PhysicsModuleRow, TheBuiltListHasTheRowAndItsClassHookStartsTheModuleOnce)
{
    EXPECT_EQ(ModuleHooks::GetBuiltModuleCount(), 7); // navigation, animation, 3D physics, 2D physics, terrain, audio and canvas UI
    EXPECT_EQ(ModuleHooks::GetCount(), ModuleHooks::GetBuiltModuleCount());
    EXPECT_TRUE(HasClassImplementation(ClassID::PhysicsManager));
    EXPECT_TRUE(HasClassImplementation(ClassID::PhysicMaterial));
    Object* produced = Object::Produce(ClassID::PhysicsManager, 0, kMemBaseObject, kCreateObjectDefault);
    EXPECT_NE(dynamic_cast<PhysicsManager*>(produced), nullptr);
    DeleteObjectLocked(produced);
    IPhysics* module = GetPhysicsModule();
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->CreateScriptCollision(nullptr), nullptr);
    EXPECT_EQ(module->CookNxMeshToNewStream(nullptr, 0), nullptr);
    EXPECT_EQ(module->CreateNxMeshFromStream(0, nullptr), nullptr);
    NxPhysicsSDK* sdk = GetPhysicsSDK();
    NxScene* scene = GetPhysicsScene();
    InitializePhysics();
    EXPECT_EQ(GetPhysicsSDK(), sdk);
    EXPECT_EQ(GetPhysicsScene(), scene);
    EXPECT_EQ(GetPhysicsModule(), module);
    EXPECT_EQ(sdk->getNbScenes(), 2u);
}

TEST_F(PhysicsRestartTest, CookingThatFailsToInitialiseLeavesEveryCookNullAndNoSDKAnswersNothing)
{
    Mesh* mesh = Mesh::ConstructComplete(kMemBaseObject);
    const Vector3f p[3] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    const uint32_t t[3] = {0, 2, 1};
    mesh->SetVertices(p, 3);
    mesh->SetIndices(t, 3, 0, 0);
    Matrix4x4f identity;
    identity.SetIdentity();
    for (int sdkFails = 0; sdkFails < 2; ++sdkFails)
    {
        SetPhysicsCookingInitFailsForTests(!sdkFails);
        SetPhysicsSDKCreationFailsForTests(sdkFails);
        LogRecorder log;
        InitializePhysics();
        EXPECT_EQ(log.CountExact(sdkFails ? "Couldn't load physics" : "Couldn't load physics "), 1u) << sdkFails;
        IPhysics* module = GetPhysicsModule();
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->CookAndCreateNxMesh(mesh, 0, identity.m_Data, 0), nullptr);
        EXPECT_EQ(module->CookNxMeshToNewStream(mesh, 0), nullptr);
        EXPECT_EQ(mesh->GetCollisionTriangleMesh(), nullptr);
        NxU32 samples[4] = {};
        NxHeightFieldDesc field;
        field.nbRows = field.nbColumns = 2;
        field.samples = samples;
        if (sdkFails)
            EXPECT_EQ(module->CreateNxHeightField(&field), nullptr);
        Vector3f gravity(1, 1, 1);
        module->GetGravity(gravity);
        module->DeleteStream(nullptr);
        CleanupPhysics();
    }
    SetPhysicsModule(nullptr);
    DestroyObjectImmediateWithRules(mesh, true);
}
