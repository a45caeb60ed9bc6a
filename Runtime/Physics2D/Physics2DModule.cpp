#include "Runtime/Physics2D/Physics2DModule.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/Physics2DContacts.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Rendering/ModuleHooks.h"

#include <box2d/box2d.h>

namespace
{
// The one record of the module: manager, world and ground body exist from InitializePhysics2D to
// CleanupPhysics2D, the contact listener (also the world's contact filter) with them.
struct Physics2DModuleState
{
    Physics2DManager* manager = nullptr;
    CollisionListener2D* listener = nullptr;
    b2World* world = nullptr;
    b2Body* groundBody = nullptr;
    Physics2DSolver solver{1.0f,  0.2f,  8.0f * 0.017453292f, 100.0f, 10000.0f, 360.0f * 0.017453292f,
                           (360.0f * 0.017453292f) * (360.0f * 0.017453292f), 0.2f, 0.75f, 0.5f, 0.01f,
                           2.0f * 0.017453292f, false};
};

Physics2DModuleState& State()
{
    static Physics2DModuleState state;
    return state;
}
}

void RegisterPhysics2DClasses()
{
#define VOREL_REGISTER_PHYSICS2D_CLASS(name)                                                            \
    if (!HasClassImplementation(name::kClassID))                                                        \
        RegisterClassImplementation(name::GetClassImplementation());
    VOREL_REGISTER_PHYSICS2D_CLASS(Physics2DSettings)
    VOREL_REGISTER_PHYSICS2D_CLASS(Rigidbody2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(Collider2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(CircleCollider2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(BoxCollider2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(EdgeCollider2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(PolygonColliderBase2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(PolygonCollider2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(PhysicsMaterial2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(Joint2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(AnchoredJoint2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(SpringJoint2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(DistanceJoint2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(HingeJoint2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(SliderJoint2D)
    VOREL_REGISTER_PHYSICS2D_CLASS(WheelJoint2D)
#undef VOREL_REGISTER_PHYSICS2D_CLASS
    RegisterPhysics2DScriptingHooks();
}

void RegisterPhysics2DModule()
{
    ModuleHooks::Append(ModuleHooks::HookPair{&RegisterPhysics2DClasses, nullptr});
}

b2World* GetPhysics2DWorld() { return State().world; }
b2Body* GetPhysics2DGroundBody() { return State().groundBody; }
Physics2DManager* GetPhysics2DManager() { return State().manager; }
CollisionListener2D* GetCollisionListener2D() { return State().listener; }
const Physics2DSolver& GetPhysics2DSolver() { return State().solver; }

void SetPhysics2DSolver(const Physics2DSolver& solver)
{
    Physics2DModuleState& state = State();
    const float oldThreshold = state.solver.velocityThreshold;
    state.solver = solver;
    b2World* world = state.world;
    if (!world)
        return;
    // 2.4 keeps the threshold per fixture and mixes it into each contact when the contact is made.
    if (solver.velocityThreshold != oldThreshold)
    {
        for (b2Body* body = world->GetBodyList(); body; body = body->GetNext())
            for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
                fixture->SetRestitutionThreshold(solver.velocityThreshold);
        for (b2Contact* contact = world->GetContactList(); contact; contact = contact->GetNext())
            contact->ResetRestitutionThreshold();
    }
    world->SetAllowSleeping(!solver.manualSleeping);
}

void Physics2DFixedUpdateHook()
{
    if (Physics2DManager* manager = State().manager)
        if (IsWorldPlaying())
            manager->FixedUpdate();
}

void Physics2DInterpolationHook()
{
    if (Physics2DManager* manager = State().manager)
        if (IsWorldPlaying())
            manager->InterpolateTransforms();
}

void InitializePhysics2D()
{
    Physics2DModuleState& state = State();
    if (state.manager)
        return;
    state.manager = new Physics2DManager();
    SetPhysics2DManager(state.manager);
    state.world = new b2World(b2Vec2(0, -9.81f));
    state.world->SetAllowSleeping(!state.solver.manualSleeping);
    state.listener = new CollisionListener2D();
    state.listener->Attach(*state.world);
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.position.Set(0, 0);
    ground.angle = 0;
    ground.linearDamping = 0;
    ground.angularDamping = 0;
    ground.allowSleep = true;
    ground.awake = true;
    ground.fixedRotation = false;
    ground.bullet = false;
    ground.enabled = true;
    ground.gravityScale = 1;
    state.groundBody = state.world->CreateBody(&ground);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks.Physics2DAfterFixedSteps = &Physics2DInterpolationHook;
    callbacks.Physics2DFixedStep = &Physics2DFixedUpdateHook;
}

void CleanupPhysics2D()
{
    Physics2DModuleState& state = State();
    if (!state.manager)
        return;
    if (state.world)
    {
        // Live joints forget their engine joints, live colliders their fixtures, live rigidbodies
        // their bodies before the world frees them.
        for (b2Joint* joint = state.world->GetJointList(); joint; joint = joint->GetNext())
            if (Joint2D* owner = reinterpret_cast<Joint2D*>(joint->GetUserData().pointer))
                owner->ForgetJoint();
        for (b2Body* body = state.world->GetBodyList(); body; body = body->GetNext())
        {
            for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext())
                if (Collider2D* collider = reinterpret_cast<Collider2D*>(fixture->GetUserData().pointer))
                    collider->ForgetFixtures();
            if (Rigidbody2D* owner = reinterpret_cast<Rigidbody2D*>(body->GetUserData().pointer))
                owner->ForgetBody();
        }
        delete state.world;
        state.world = nullptr;
        state.groundBody = nullptr;
    }
    delete state.listener;
    state.listener = nullptr;
    delete state.manager;
    state.manager = nullptr;
    SetPhysics2DManager(nullptr);
}
