#pragma once

// Character controllers: a capsule moved through a scene by displacements rather than forces. A
// controller owns a kinematic capsule actor in its scene (other bodies collide with it and the
// scene's queries see it; its user data is null, the controller's user data is the caller's).
// move() is the layer's own collide-and-slide over the scene's capsule sweeps:
// - an up pass by the upward part of the displacement, plus the step offset (less the skin width
//   the capsule keeps above the ground) while the controller moves sideways and not upwards;
// - at most 10 side passes: each sweeps the remaining sideways motion, stops the skin width short
//   of the first shape touched and slides the rest along it: a walkable surface is followed, one
//   steeper than the slope limit acts as a vertical wall (a short ray at the contact tells the
//   surface's own slope from the capsule's rounded contact with an edge, so a step's edge is a
//   wall and only the step offset climbs it);
// - a down pass by the downward part plus the step used; having climbed onto ground steeper than
//   the slope limit, or whose top is higher above the ground left than the step offset, the move
//   is undone and repeated without the step offset.
// Trigger shapes and the controller's own actor never stop it. Hit reports (one per shape touched
// per move) run on the calling thread inside move(); a report may release the controller, which
// ends the move at once. Positions are kept in double precision.
//
// Cannot match the kit: its exact step, slide and slope numbers; the push answer of a hit report
// is not applied (the move treats every shape as an obstacle); a sharpness below 1 is taken as 1;
// the groups mask of move() is not supported (pass null); reportSceneChanged has no cache to
// drop. Main thread only.

#include "Platform/PhysicsKit/NxFoundation.h"

#include <vector>

class NxActor;
class NxScene;
class NxShape;
class NxController;
class NxControllerManager;

// A position in double precision.
struct NxExtendedVec3
{
    NxF64 x = 0, y = 0, z = 0;
    NxExtendedVec3() = default;
    constexpr NxExtendedVec3(NxF64 inX, NxF64 inY, NxF64 inZ) : x(inX), y(inY), z(inZ) {}
    bool isFinite() const;
};

// Axis of the controller's up direction.
enum NxHeightFieldAxis
{
    NX_X = 0,
    NX_Y = 1,
    NX_Z = 2,
};

enum NxControllerType
{
    NX_CONTROLLER_BOX = 0, // not supported: createController answers null
    NX_CONTROLLER_CAPSULE = 1,
};

// The collision flags move() answers.
enum NxControllerFlag
{
    NXCC_COLLISION_SIDES = 1 << 0,
    NXCC_COLLISION_UP = 1 << 1,
    NXCC_COLLISION_DOWN = 1 << 2,
};

// Whether a controller collides with other controllers: always, never, or by the active groups.
enum NxCCTInteractionFlag
{
    NXIF_INTERACTION_INCLUDE = 0,
    NXIF_INTERACTION_EXCLUDE = 1,
    NXIF_INTERACTION_USE_FILTER = 2,
};

enum NxCapsuleClimbingMode
{
    // Stored and answered: both climb as constrained climbing does (edges only by the step offset).
    CLIMB_EASY = 0,
    CLIMB_CONSTRAINED = 1,
};

enum NxControllerAction
{
    NX_ACTION_NONE = 0,
    NX_ACTION_PUSH = 1,
};

struct NxControllerShapeHit
{
    NxController* controller = nullptr;
    NxShape* shape = nullptr;
    NxExtendedVec3 worldPos; // the contact point
    NxVec3 worldNormal;
    NxU32 id = 0;
    NxVec3 dir; // direction of the pass that touched the shape
    NxF32 length = 0; // length of that pass's motion
};

struct NxControllersHit
{
    NxController* controller = nullptr;
    NxController* other = nullptr;
};

class NxUserControllerHitReport
{
public:
    virtual ~NxUserControllerHitReport() {}
    virtual NxControllerAction onShapeHit(const NxControllerShapeHit& hit) = 0;
    virtual NxControllerAction onControllerHit(const NxControllersHit& hit) = 0;
};

struct NxControllerDesc
{
    NxExtendedVec3 position; // the capsule's centre
    NxHeightFieldAxis upDirection = NX_Y;
    NxF32 slopeLimit = 0.707f; // cosine of the steepest walkable slope; 0: everything is walkable
    NxF32 skinWidth = 0.1f;
    NxF32 stepOffset = 0.5f;
    NxUserControllerHitReport* callback = nullptr;
    NxCCTInteractionFlag interactionFlag = NXIF_INTERACTION_INCLUDE;
    void* userData = nullptr;
    NxControllerType getType() const { return m_Type; }
    virtual ~NxControllerDesc() {}
    // Finite values, slope limit in [0, 1], skin width and step offset not negative.
    bool isValid() const;

protected:
    explicit NxControllerDesc(NxControllerType type) : m_Type(type) {}
    NxControllerType m_Type;
};

struct NxCapsuleControllerDesc : NxControllerDesc
{
    NxF32 radius = 0; // above 0
    NxF32 height = 0; // between the end spheres' centres, above 0
    NxCapsuleClimbingMode climbingMode = CLIMB_EASY;
    NxCapsuleControllerDesc() : NxControllerDesc(NX_CONTROLLER_CAPSULE) {}
    void setToDefault() { *this = NxCapsuleControllerDesc(); }
    bool isValid() const;
};

class NxController
{
public:
    // Moves by displacement; collisionFlags receives the NxControllerFlag bits (also answered
    // when the controller is released by a hit report during the move). activeGroups: bit g
    // makes shapes of group g obstacles. A non-finite displacement is refused with an error and
    // moves nothing (flags 0).
    void move(const NxVec3& displacement, NxU32 activeGroups, NxF32 minDistance, NxU32& collisionFlags,
              NxF32 sharpness = 1.0f, const void* groupsMask = nullptr);
    // Teleports the capsule's centre; false for a non-finite position.
    bool setPosition(const NxExtendedVec3& position);
    const NxExtendedVec3& getPosition() const { return m_Position; }
    NxActor* getActor() const { return m_Actor; }
    // Whether other bodies collide with the controller's actor.
    void setCollision(bool enabled);
    bool getCollision() const { return m_Collision; }
    void setStepOffset(NxF32 offset);
    NxF32 getStepOffset() const { return m_StepOffset; }
    NxF32 getSlopeLimit() const { return m_SlopeLimit; }
    NxF32 getSkinWidth() const { return m_SkinWidth; }
    void setInteraction(NxCCTInteractionFlag flag) { m_Interaction = flag; }
    NxCCTInteractionFlag getInteraction() const { return m_Interaction; }
    NxControllerType getType() const { return NX_CONTROLLER_CAPSULE; }
    NxScene& getScene() const { return *m_Scene; }
    // The layer caches nothing between moves: scene changes are always seen.
    void reportSceneChanged() {}
    void* getUserData() const { return m_UserData; }
    void setUserData(void* data) { m_UserData = data; }

protected:
    friend class NxControllerManager;
    friend struct NxControllerMove;
    NxController(NxControllerManager& manager, NxScene& scene, const NxCapsuleControllerDesc& desc);
    ~NxController();
    void placeActor(bool teleport);
    void resizeShape();

    NxControllerManager* m_Manager;
    NxScene* m_Scene;
    NxActor* m_Actor = nullptr;
    NxExtendedVec3 m_Position;
    NxVec3 m_Up;
    NxF32 m_SlopeLimit, m_SkinWidth, m_StepOffset;
    NxF32 m_Radius, m_Height;
    NxCapsuleClimbingMode m_Climbing;
    NxUserControllerHitReport* m_Callback;
    NxCCTInteractionFlag m_Interaction;
    void* m_UserData;
    bool m_Collision = true;
    bool m_Moving = false;
    bool m_Released = false; // released by a hit report during a move: freed when move returns
};

class NxCapsuleController : public NxController
{
public:
    // Above 0 and finite, else refused with an error (the size stays).
    bool setRadius(NxF32 radius);
    bool setHeight(NxF32 height);
    NxF32 getRadius() const { return m_Radius; }
    NxF32 getHeight() const { return m_Height; }
    NxCapsuleClimbingMode getClimbingMode() const { return m_Climbing; }

private:
    friend class NxControllerManager;
    using NxController::NxController;
};

// Owns a set of controllers. Its own blocks (itself, its controllers, its list) come from the
// allocator it is created with; the controllers' actors and shapes are scene objects and go to the
// live SDK's allocator, as every other kit object.
class NxControllerManager
{
public:
    // Null (with an error) for a description that is not valid or not a capsule's.
    NxController* createController(NxScene* scene, const NxControllerDesc& desc);
    // Releases the controller and its actor. Inside one of its own hit reports the move ends at
    // once and the controller is freed when move returns.
    void releaseController(NxController& controller);
    NxU32 getNbControllers() const { return NxU32(m_Controllers.size()); }
    NxController* getController(NxU32 index) const { return index < m_Controllers.size() ? m_Controllers[index] : nullptr; }
    void purgeControllers();
    NxUserAllocator& getAllocator() const { return *m_Allocator; }

private:
    friend NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
    friend void NxReleaseControllerManager(NxControllerManager* manager);
    friend class NxController;
    explicit NxControllerManager(NxUserAllocator* allocator);
    ~NxControllerManager();

    template<typename T>
    struct Blocks
    {
        typedef T value_type;
        NxUserAllocator* allocator;
        explicit Blocks(NxUserAllocator* a) : allocator(a) {}
        template<typename U>
        Blocks(const Blocks<U>& o) : allocator(o.allocator) {}
        T* allocate(size_t n) { return static_cast<T*>(allocator->malloc(n * sizeof(T))); }
        void deallocate(T* p, size_t) { allocator->free(p); }
        template<typename U>
        bool operator==(const Blocks<U>& o) const { return allocator == o.allocator; }
        template<typename U>
        bool operator!=(const Blocks<U>& o) const { return allocator != o.allocator; }
    };

    NxUserAllocator* m_Allocator;
    std::vector<NxController*, Blocks<NxController*>> m_Controllers;
};

// A manager whose own blocks come from allocator (null: none is made).
NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator);
// Releases the manager's controllers, then the manager.
void NxReleaseControllerManager(NxControllerManager* manager);
