// Character controllers: the manager, the kinematic capsule actor and the collide-and-slide move
// (NxController.h describes the passes).

#include "Platform/PhysicsKit/KitBullet.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
const int kSidePasses = 10;

NxVec3 ToFloat(const NxExtendedVec3& p) { return NxVec3(NxReal(p.x), NxReal(p.y), NxReal(p.z)); }

void Add(NxExtendedVec3& p, const NxVec3& d)
{
    p.x += d.x;
    p.y += d.y;
    p.z += d.z;
}

NxVec3 Normalized(const NxVec3& v, bool& ok)
{
    const NxReal length = v.magnitude();
    ok = length > 1e-6f;
    return ok ? v * (1.0f / length) : NxVec3(0, 0, 0);
}

NxMat33 AxisRotation(NxHeightFieldAxis up)
{
    // The capsule shape runs along local Y: turned onto X or Z for those up directions.
    const NxReal half = 0.70710678f;
    if (up == NX_X)
        return NxMat33(NxQuat(0, 0, -half, half));
    if (up == NX_Z)
        return NxMat33(NxQuat(half, 0, 0, half));
    return NxMat33();
}

NxVec3 AxisVector(NxHeightFieldAxis up)
{
    return up == NX_X ? NxVec3(1, 0, 0) : up == NX_Z ? NxVec3(0, 0, 1) : NxVec3(0, 1, 0);
}
} // namespace

bool NxExtendedVec3::isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }

bool NxControllerDesc::isValid() const
{
    return position.isFinite() && KitFinite(slopeLimit) && slopeLimit >= 0 && slopeLimit <= 1 && KitFinite(skinWidth) &&
           skinWidth >= 0 && KitFinite(stepOffset) && stepOffset >= 0 && upDirection >= NX_X && upDirection <= NX_Z;
}

bool NxCapsuleControllerDesc::isValid() const
{
    return NxControllerDesc::isValid() && KitFinite(radius) && radius > 0 && KitFinite(height) && height > 0;
}

// The working state of one move: the position being moved, the shapes already reported and the
// flags so far.
struct NxControllerMove
{
    NxController& c;
    NxU32 groups;
    NxReal minDistance;
    NxExtendedVec3 position;
    NxU32 flags = 0;
    bool aborted = false;
    NxShape* reported[16];
    int reportedCount = 0;
    KitVector<NxShape*> reportedMore;

    NxControllerMove(NxController& controller, NxU32 activeGroups, NxReal minimum)
        : c(controller), groups(activeGroups), minDistance(minimum), position(controller.m_Position)
    {
    }

    static bool Accept(const NxShape& shape, const void* context)
    {
        const NxController& self = *static_cast<const NxController*>(context);
        const NxController* other = NxKitAccess::controller(shape.getActor());
        return !other || self.getInteraction() != NXIF_INTERACTION_EXCLUDE;
    }

    NxCapsule capsuleAt(const NxVec3& centre) const
    {
        const NxVec3 half = c.m_Up * (c.m_Height * 0.5f);
        return NxCapsule(centre - half, centre + half, c.m_Radius);
    }

    bool sweep(const NxVec3& motion, NxSweepQueryHit& hit) const
    {
        return KitClosestCapsuleSweep(*c.m_Scene, capsuleAt(ToFloat(position)), motion, groups, c.m_Actor, &Accept, &c, hit);
    }

    // Moves by motion, stopping the skin width short of the first shape; the sweep looks the skin
    // width further, so a shape within the skin counts as touched. Answers whether one was hit,
    // with the distance moved.
    bool pass(const NxVec3& motion, NxSweepQueryHit& hit, NxReal& moved)
    {
        const NxReal length = motion.magnitude();
        moved = 0;
        if (!(length > 0))
            return false;
        const NxReal reach = length + c.m_SkinWidth;
        if (!sweep(motion * (reach / length), hit))
        {
            Add(position, motion);
            moved = length;
            return false;
        }
        moved = std::min(length, std::max(0.0f, hit.t * reach - c.m_SkinWidth));
        Add(position, motion * (moved / length));
        return true;
    }

    bool alreadyReported(NxShape* shape)
    {
        for (int i = 0; i < reportedCount; ++i)
            if (reported[i] == shape)
                return true;
        if (std::find(reportedMore.begin(), reportedMore.end(), shape) != reportedMore.end())
            return true;
        if (reportedCount < 16)
            reported[reportedCount++] = shape;
        else
            reportedMore.push_back(shape);
        return false;
    }

    // One report per shape per move; a report that releases the controller ends the move.
    void report(const NxSweepQueryHit& hit, const NxVec3& direction, NxReal length)
    {
        if (!c.m_Callback || alreadyReported(hit.hitShape))
            return;
        if (NxController* other = NxKitAccess::controller(hit.hitShape->getActor()))
        {
            NxControllersHit h;
            h.controller = &c;
            h.other = other;
            c.m_Callback->onControllerHit(h);
        }
        else
        {
            NxControllerShapeHit h;
            h.controller = &c;
            h.shape = hit.hitShape;
            h.worldPos = NxExtendedVec3(hit.point.x, hit.point.y, hit.point.z);
            h.worldNormal = hit.normal;
            h.dir = direction;
            h.length = length;
            c.m_Callback->onShapeHit(h);
        }
        aborted = c.m_Released;
    }

    NxReal probeDistance() const { return std::max(1e-3f, std::min(0.02f, 0.05f * c.m_Radius)); }

    // The touched surface's own normal near a side contact (a short ray along the pass, from just
    // before and below the contact): a step's face rather than the capsule's rounded contact with
    // its edge. The sweep's normal when the ray finds nothing facing the capsule.
    NxVec3 sideSurfaceNormal(const NxSweepQueryHit& hit, const NxVec3& direction) const
    {
        bool ok;
        const NxVec3 flat = Normalized(direction - c.m_Up * direction.dot(c.m_Up), ok);
        if (!ok)
            return hit.normal;
        const NxReal d = probeDistance();
        NxRaycastHit probe;
        if (hit.hitShape->raycast(NxRay(hit.point - flat * d - c.m_Up * d, flat), 3 * d, 0, probe, true) &&
            probe.worldNormal.dot(flat) < 0 && probe.worldNormal.dot(c.m_Up) > -0.01f)
            return probe.worldNormal;
        return hit.normal;
    }

    // The surface under a down contact: a short ray down beside it, away from the capsule's axis,
    // from high enough to clear a rounded edge (a step's top rather than its edge). The sweep's
    // contact when the ray finds nothing facing up.
    void groundUnder(const NxSweepQueryHit& hit, NxVec3& normal, NxVec3& point) const
    {
        const NxVec3 centre = ToFloat(position);
        const NxVec3 off = hit.point - centre;
        bool ok;
        const NxVec3 outward = Normalized(off - c.m_Up * off.dot(c.m_Up), ok);
        const NxReal d = probeDistance();
        NxRaycastHit probe;
        if (hit.hitShape->raycast(NxRay(hit.point + outward * d + c.m_Up * (4 * d), -c.m_Up), 8 * d, 0, probe, true) &&
            probe.worldNormal.dot(c.m_Up) > 0)
        {
            normal = probe.worldNormal;
            point = probe.worldImpact;
            return;
        }
        normal = hit.normal;
        point = hit.point;
    }

    bool walkable(const NxVec3& normal) const { return c.m_SlopeLimit <= 0 || normal.dot(c.m_Up) >= c.m_SlopeLimit; }

    // The sideways passes: slide along what is walkable, treat the rest as vertical walls, follow
    // the crease where two walls meet.
    void sidePasses(NxVec3 remaining)
    {
        NxVec3 firstPlane;
        bool havePlane = false;
        const NxReal minimum = std::max(minDistance, 1e-6f);
        for (int i = 0; i < kSidePasses && !aborted; ++i)
        {
            const NxReal length = remaining.magnitude();
            if (length < minimum)
                return;
            const NxVec3 direction = remaining * (1.0f / length);
            NxSweepQueryHit hit;
            NxReal moved;
            if (!pass(remaining, hit, moved))
                return;
            flags |= NXCC_COLLISION_SIDES;
            report(hit, direction, length);
            remaining = remaining - direction * moved;
            NxVec3 plane = sideSurfaceNormal(hit, direction);
            if (!walkable(plane))
            {
                bool ok;
                const NxVec3 wall = Normalized(plane - c.m_Up * plane.dot(c.m_Up), ok);
                if (ok)
                    plane = wall;
            }
            const NxReal into = remaining.dot(plane);
            if (into < 0)
                remaining = remaining - plane * into;
            if (havePlane && remaining.dot(firstPlane) < 0)
            {
                // Between two planes: along their crease, or stop in a corner.
                bool ok;
                const NxVec3 crease = Normalized(firstPlane.cross(plane), ok);
                remaining = ok ? crease * remaining.dot(crease) : NxVec3(0, 0, 0);
            }
            firstPlane = plane;
            havePlane = true;
        }
    }

    // One attempt of the whole move with the given step offset; answers whether it climbed onto
    // ground it may not stand on.
    bool attempt(const NxVec3& displacement, NxReal stepOffset)
    {
        const NxVec3& up = c.m_Up;
        const NxReal upward = displacement.dot(up);
        const NxVec3 side = displacement - up * upward;
        const NxExtendedVec3 start = position;
        NxSweepQueryHit hit;
        NxReal moved;

        // Up: the upward part of the motion, then the step offset.
        NxReal stepUsed = 0;
        const NxReal rise = std::max(upward, 0.0f) + stepOffset;
        if (rise > 0)
        {
            const bool hitUp = pass(up * rise, hit, moved);
            stepUsed = std::max(0.0f, moved - std::max(upward, 0.0f));
            if (hitUp && upward > 0)
            {
                flags |= NXCC_COLLISION_UP;
                report(hit, up, rise);
            }
        }
        if (aborted)
            return false;
        sidePasses(side);
        if (aborted)
            return false;

        // Down: the downward part of the motion and the step climbed. Having climbed, the ground
        // reached must be walkable and no higher above the ground left than the step offset.
        const NxReal fall = std::max(-upward, 0.0f) + stepUsed;
        if (fall > 0 && pass(up * -fall, hit, moved))
        {
            flags |= NXCC_COLLISION_DOWN;
            report(hit, -up, fall);
            if (aborted)
                return false;
            const NxVec3 climbed(NxReal(position.x - start.x), NxReal(position.y - start.y), NxReal(position.z - start.z));
            if (stepUsed > 0 && climbed.dot(up) > 1e-4f)
            {
                NxVec3 normal, point;
                groundUnder(hit, normal, point);
                const NxVec3 startGround = ToFloat(start) - up * (c.m_Height * 0.5f + c.m_Radius + c.m_SkinWidth);
                if (!walkable(normal) || (point - startGround).dot(up) > c.m_StepOffset + 1e-4f)
                    return true;
            }
        }
        return false;
    }
};

// ---- Controller ----------------------------------------------------------------------------

NxController::NxController(NxControllerManager& manager, NxScene& scene, const NxCapsuleControllerDesc& desc)
    : m_Manager(&manager), m_Scene(&scene), m_Position(desc.position), m_Up(AxisVector(desc.upDirection)),
      m_SlopeLimit(desc.slopeLimit), m_SkinWidth(desc.skinWidth), m_StepOffset(desc.stepOffset), m_Radius(desc.radius),
      m_Height(desc.height), m_Climbing(desc.climbingMode), m_Callback(desc.callback), m_Interaction(desc.interactionFlag),
      m_UserData(desc.userData)
{
    NxCapsuleShapeDesc shape;
    shape.radius = m_Radius;
    shape.height = m_Height;
    shape.localPose.M = AxisRotation(desc.upDirection);
    NxBodyDesc body;
    body.flags = NX_BF_KINEMATIC;
    body.mass = 1;
    body.massSpaceInertia = NxVec3(1, 1, 1);
    NxActorDesc actor;
    actor.globalPose.t = ToFloat(m_Position);
    actor.body = &body;
    actor.shapes.push_back(&shape);
    m_Actor = scene.createActor(actor);
    if (m_Actor)
        NxKitAccess::controller(*m_Actor) = this;
}

NxController::~NxController()
{
    if (m_Actor)
        m_Scene->releaseActor(*m_Actor);
}

void NxController::placeActor(bool teleport)
{
    NxMat34 pose = m_Actor->getGlobalPose();
    pose.t = ToFloat(m_Position);
    if (teleport)
        m_Actor->setGlobalPose(pose);
    else
        m_Actor->moveGlobalPose(pose);
}

void NxController::move(const NxVec3& displacement, NxU32 activeGroups, NxF32 minDistance, NxU32& collisionFlags,
                        NxF32 sharpness, const void* groupsMask)
{
    (void)sharpness;
    (void)groupsMask;
    collisionFlags = 0;
    if (!displacement.isFinite() || !KitFinite(minDistance))
    {
        KitError(m_Scene->getPhysicsSDK(), "NxController::move: the displacement is not finite");
        return;
    }
    if (m_Moving || m_Released)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxController::move: called again during the controller's own move");
        return;
    }
    m_Moving = true;
    NxControllerMove move(*this, activeGroups, minDistance);
    const NxReal upward = displacement.dot(m_Up);
    const bool sideways = (displacement - m_Up * upward).magnitudeSquared() > 0;
    // The step offset climbs only while moving sideways and not upwards; it is measured from the
    // ground, which the capsule keeps a skin width below it.
    const NxReal step = sideways && upward <= 0 ? std::max(0.0f, m_StepOffset - m_SkinWidth) : 0.0f;
    if (move.attempt(displacement, step) && !move.aborted)
    {
        // Climbed onto ground too steep or too high: the move again without climbing.
        move.position = m_Position;
        move.flags = 0;
        move.attempt(displacement, 0);
    }
    collisionFlags = move.flags;
    m_Moving = false;
    if (m_Released)
    {
        NxUserAllocator& allocator = m_Manager->getAllocator();
        this->~NxController();
        allocator.free(this);
        return;
    }
    m_Position = move.position;
    placeActor(false);
}

bool NxController::setPosition(const NxExtendedVec3& position)
{
    if (!position.isFinite())
    {
        KitError(m_Scene->getPhysicsSDK(), "NxController::setPosition: the position is not finite");
        return false;
    }
    m_Position = position;
    placeActor(true);
    return true;
}

void NxController::setCollision(bool enabled)
{
    m_Collision = enabled;
    if (enabled)
        m_Actor->clearActorFlag(NX_AF_DISABLE_COLLISION);
    else
        m_Actor->raiseActorFlag(NX_AF_DISABLE_COLLISION);
}

void NxController::setStepOffset(NxF32 offset)
{
    if (!KitFinite(offset) || offset < 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxController::setStepOffset: the offset is not finite or negative");
        return;
    }
    m_StepOffset = offset;
}

void NxController::resizeShape()
{
    if (NxCapsuleShape* capsule = m_Actor->getShapes()[0]->isCapsule())
        capsule->setDimensions(m_Radius, m_Height);
}

bool NxCapsuleController::setRadius(NxF32 radius)
{
    if (!KitFinite(radius) || radius <= 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxCapsuleController::setRadius: the radius is not finite or not positive");
        return false;
    }
    m_Radius = radius;
    resizeShape();
    return true;
}

bool NxCapsuleController::setHeight(NxF32 height)
{
    if (!KitFinite(height) || height <= 0)
    {
        KitError(m_Scene->getPhysicsSDK(), "NxCapsuleController::setHeight: the height is not finite or not positive");
        return false;
    }
    m_Height = height;
    resizeShape();
    return true;
}

// ---- Manager -------------------------------------------------------------------------------

NxControllerManager::NxControllerManager(NxUserAllocator* allocator)
    : m_Allocator(allocator), m_Controllers(Blocks<NxController*>(allocator))
{
}

NxControllerManager::~NxControllerManager() { purgeControllers(); }

NxController* NxControllerManager::createController(NxScene* scene, const NxControllerDesc& desc)
{
    if (!scene)
        return nullptr;
    if (desc.getType() != NX_CONTROLLER_CAPSULE || !static_cast<const NxCapsuleControllerDesc&>(desc).isValid())
    {
        KitError(scene->getPhysicsSDK(), "NxControllerManager::createController: invalid or unsupported description");
        return nullptr;
    }
    const NxCapsuleControllerDesc& capsule = static_cast<const NxCapsuleControllerDesc&>(desc);
    void* block = m_Allocator->malloc(sizeof(NxCapsuleController));
    if (!block)
        return nullptr;
    NxCapsuleController* controller = new (block) NxCapsuleController(*this, *scene, capsule);
    if (!controller->getActor())
    {
        controller->~NxCapsuleController();
        m_Allocator->free(controller);
        return nullptr;
    }
    m_Controllers.push_back(controller);
    return controller;
}

void NxControllerManager::releaseController(NxController& controller)
{
    auto it = std::find(m_Controllers.begin(), m_Controllers.end(), &controller);
    if (it == m_Controllers.end())
        return;
    m_Controllers.erase(it);
    if (controller.m_Moving)
    {
        // Inside its own hit report: the actor goes now, the block when move returns.
        controller.m_Released = true;
        controller.m_Scene->releaseActor(*controller.m_Actor);
        controller.m_Actor = nullptr;
        return;
    }
    controller.~NxController();
    m_Allocator->free(&controller);
}

void NxControllerManager::purgeControllers()
{
    while (!m_Controllers.empty())
        releaseController(*m_Controllers.back());
}

NxControllerManager* NxCreateControllerManager(NxUserAllocator* allocator)
{
    if (!allocator)
        return nullptr;
    void* block = allocator->malloc(sizeof(NxControllerManager));
    return block ? new (block) NxControllerManager(allocator) : nullptr;
}

void NxReleaseControllerManager(NxControllerManager* manager)
{
    if (!manager)
        return;
    NxUserAllocator* allocator = manager->m_Allocator;
    manager->~NxControllerManager();
    allocator->free(manager);
}
