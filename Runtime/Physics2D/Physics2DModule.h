#pragma once

// 2D physics as an engine module over Debian's Box2D 2.4.1, used as it is. RegisterPhysics2DModule
// appends one hook pair to the module table (the row of VOREL_ENGINE_MODULE_LIST when
// VOREL_WITH_PHYSICS2D_MODULE is set); its class hook registers the module's classes (the settings
// of class 19 carry InitializePhysics2D and CleanupPhysics2D), its internal-call hook is null (the
// engine's generated table registers the 2D calls). The module owns one b2World for the process,
// a static ground body at the origin and the Physics2DManager, from InitializePhysics2D to
// CleanupPhysics2D. Main thread only.
//
// Box2D 2.4.1 compiles in the solver values the settings treat as run-time values; how each
// reaches the world:
// - velocity threshold: per fixture and contact in 2.4.1. A change walks every fixture and every
//   contact of the world (b2Fixture::SetRestitutionThreshold, b2Contact::ResetRestitutionThreshold);
//   fixtures made later take GetPhysics2DSolver().velocityThreshold. Exact.
// - maximum translation and rotation per step: 2.4.1 caps every step at 2 units and pi/2. Before
//   each fixed step the manager clamps every awake body's velocities to the settings' per-step
//   values, then runs the fixed step as n equal sub-steps, n the smallest count (at most 8) that
//   keeps every awake body under 2.4.1's caps; n is 1 whenever nothing is that fast, so ordinary
//   worlds step exactly as Box2D alone. Deviations: the settings' cap acts before the step, not
//   after the step's forces; beyond 8 sub-steps 2.4.1's cap applies (16 units per fixed step).
// - maximum linear and angular correction, Baumgarte and time-of-impact Baumgarte factors:
//   compiled in 2.4.1 (equal to the defaults 0.2, 8 degrees, 0.2, 0.75). Stored, clamped and read
//   back; no effect on the solver.
// - time to sleep, linear and angular sleep tolerance: while the stored values equal 2.4.1's (0.5 s,
//   0.01, 2 degrees) Box2D sleeps bodies itself. Otherwise the world's own sleeping is off
//   (b2World::SetAllowSleeping(false), which wakes every body once) and after every sub-step the
//   manager puts islands to sleep with the stored values: an island is the awake non-static
//   bodies joined by touching, enabled, non-sensor contacts and by joints; it sleeps when every
//   body in it allows sleep and each has stayed below both tolerances for the time to sleep.
// - 2.3's void* user data and SetActive/IsActive are 2.4.1's userData.pointer and
//   SetEnabled/IsEnabled. A body's user data is its Rigidbody2D.
// Box2D 2.4.1 aborts the process on a non-finite body definition, on SetMassData leaving a
// rotational inertia <= 0 and on other invalid input: every value is validated (or rounded, for
// the inertia) before it reaches Box2D, and a pose that integration made non-finite is reset by
// the fixed step.

#include <cstdint>

class b2World;
class b2Body;
class b2Fixture;
class b2Joint;
class Physics2DManager;

void RegisterPhysics2DModule();
// Fills the scripting layer's 2D row (the Collision2D of the collision messages); called by the
// class hook.
void RegisterPhysics2DScriptingHooks();
// The module's class hook: the module's classes in its order (settings, rigidbody, colliders, material,
// joints).
void RegisterPhysics2DClasses();

// The class-19 start-up and clean-up hooks. A second InitializePhysics2D before CleanupPhysics2D
// does nothing. Start-up makes the manager (published with SetPhysics2DManager), the world with
// gravity (0, -9.81), the ground body, and fills the player-loop slots Physics2DFixedStep and
// Physics2DAfterFixedSteps. Clean-up destroys the world (its bodies, fixtures and joints; every
// Rigidbody2D forgets its body) and the manager, and publishes null.
void InitializePhysics2D();
void CleanupPhysics2D();

// Plain reads of the module state; null outside the module's lifetime.
b2World* GetPhysics2DWorld();
b2Body* GetPhysics2DGroundBody();
Physics2DManager* GetPhysics2DManager();

// The player-loop hooks: each calls the manager's FixedUpdate or InterpolateTransforms while the
// world plays (IsWorldPlaying) and a manager exists.
void Physics2DFixedUpdateHook();
void Physics2DInterpolationHook();

// The solver values as the world sees them (angles in radians), written by
// Physics2DSettings::ApplySolverSettings and read by every fixed step.
struct Physics2DSolver
{
    float velocityThreshold;
    float maxLinearCorrection;
    float maxAngularCorrection;
    float maxTranslation;
    float maxTranslationSquared;
    float maxRotation;
    float maxRotationSquared;
    float baumgarte;
    float toiBaumgarte;
    float timeToSleep;
    float linearSleepTolerance;
    float angularSleepTolerance;
    // Set when the three sleep values differ from Box2D's compiled ones: the manager sleeps islands.
    bool manualSleeping;
};
const Physics2DSolver& GetPhysics2DSolver();
// Stores the record and brings the world in line: the velocity threshold into every fixture and
// contact, the world's own sleeping on or off.
void SetPhysics2DSolver(const Physics2DSolver& solver);

// Box2D 2.4.1's compiled caps per step (b2_maxTranslation, b2_maxRotation) and the most sub-steps
// a fixed step is split into.
constexpr float kBox2DMaxTranslation = 2.0f;
constexpr float kBox2DMaxRotation = 1.57079632679f;
constexpr int kPhysics2DMaxSubSteps = 8;
