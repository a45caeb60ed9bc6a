// Bodies with one convex shape turned about their centre of mass: the shape is given to the Bullet
// body directly, its rotation carried by the body's frame, and every pose, velocity, contact and
// query the kit answers is that of the actor and shape as described.

#include "Platform/PhysicsKit/Tests/KitFixture.h"

namespace
{
NxMat33 Turn(NxReal degrees, const NxVec3& axis)
{
    const NxReal length = axis.magnitude();
    return NxMat33(NxQuat::fromAngleAxis(degrees * 3.14159265f / 180, axis * (1 / length)));
}

NxMat34 Pose(const NxMat33& rotation, const NxVec3& at) { return NxMat34(rotation, at); }

bool CollidesDirectly(NxActor& a) { return NxKitAccess::body(a)->getCollisionShape() != NxKitAccess::compound(a); }

void ExpectNear(const NxMat34& a, const NxMat34& b, NxReal tolerance, const char* what)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(a.M.m[i][j], b.M.m[i][j], tolerance) << what << " rotation " << i << j;
    }
    EXPECT_NEAR(a.t.x, b.t.x, tolerance) << what;
    EXPECT_NEAR(a.t.y, b.t.y, tolerance) << what;
    EXPECT_NEAR(a.t.z, b.t.z, tolerance) << what;
}

struct FrameCase
{
    const char* name;
    NxMat34 localPose;
    NxVec3 half;
    bool dynamic;
    bool givenMass;       // mass, inertia and mass frame (identity) given in the body description
    NxVec3 givenInertia;
    bool direct;          // the shape is given to the body directly
};

std::vector<FrameCase> FrameCases()
{
    NxMat34 rounded;
    rounded.M.m[0][1] = 3e-8f;
    rounded.M.m[1][0] = -3e-8f;
    rounded.t = NxVec3(1e-8f, 0, -1e-8f);
    return {
        {"turned cube", Pose(Turn(35, NxVec3(1, 2, 3)), NxVec3(0, 0, 0)), NxVec3(0.5f), true, false, NxVec3(0), true},
        {"turned long box", Pose(Turn(50, NxVec3(-2, 1, 0.5f)), NxVec3(0, 0, 0)), NxVec3(0.2f, 0.5f, 1.5f), true, false,
         NxVec3(0), true},
        {"turned box off the actor origin", Pose(Turn(70, NxVec3(0, 1, 1)), NxVec3(0.4f, -0.3f, 0.2f)),
         NxVec3(0.3f, 0.6f, 0.9f), true, false, NxVec3(0), true},
        {"identity to rounding", rounded, NxVec3(0.5f, 0.25f, 1), true, false, NxVec3(0), true},
        {"turned static box", Pose(Turn(20, NxVec3(1, 0, 1)), NxVec3(0, 0, 0)), NxVec3(1, 0.5f, 2), false, false,
         NxVec3(0), true},
        {"turned about the given centre of mass, equal moments", Pose(Turn(40, NxVec3(1, 1, 0)), NxVec3(0, 0, 0)),
         NxVec3(0.5f, 0.25f, 1), true, true, NxVec3(2, 2, 2), true},
        {"offset from the given centre of mass", Pose(NxMat33(), NxVec3(0.3f, 0, 0)), NxVec3(0.5f), true, true,
         NxVec3(1, 1, 1), false},
        {"turned across unequal given moments", Pose(Turn(40, NxVec3(1, 1, 0)), NxVec3(0, 0, 0)), NxVec3(0.5f, 0.25f, 1), true,
         true, NxVec3(1, 2, 3), false},
    };
}

NxActor* MakeCase(NxScene& scene, const FrameCase& c, const NxMat34& actorPose)
{
    NxBoxShapeDesc s;
    s.dimensions = c.half;
    s.localPose = c.localPose;
    NxActorDesc a;
    a.globalPose = actorPose;
    a.shapes.push_back(&s);
    NxBodyDesc body;
    if (c.dynamic)
    {
        a.body = &body;
        if (c.givenMass)
        {
            body.mass = 2;
            body.massSpaceInertia = c.givenInertia;
        }
        else
            a.density = 1;
    }
    return scene.createActor(a);
}
} // namespace

// Which bodies take their shape directly, and that for each the actor's pose, the shape's pose,
// the centre of mass and the kinematic target come back as they were set.
TEST_F(KitTest, ASingleShapeTurnedAboutTheCentreOfMassCollidesDirectlyAndPosesRoundTrip)
{
    const NxMat34 placed = Pose(Turn(-65, NxVec3(0.3f, 1, -0.7f)), NxVec3(3, 4, -5));
    const NxMat34 moved = Pose(Turn(110, NxVec3(1, -1, 2)), NxVec3(-2, 7, 1.5f));
    for (const FrameCase& c : FrameCases())
    {
        SCOPED_TRACE(c.name);
        NxActor* a = MakeCase(*scene, c, placed);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(CollidesDirectly(*a), c.direct);
        NxShape* shape = a->getShapes()[0];
        ExpectNear(a->getGlobalPose(), placed, 2e-5f, "actor pose as created");
        ExpectNear(shape->getGlobalPose(), placed * c.localPose, 2e-5f, "shape pose as created");
        a->setGlobalPose(moved);
        ExpectNear(a->getGlobalPose(), moved, 2e-5f, "actor pose set");
        NxVec3 position;
        NxQuat orientation;
        a->getGlobalPositionAndOrientation(position, orientation);
        ExpectNear(NxMat34(NxMat33(orientation), position), moved, 2e-5f, "position and orientation");
        // The body's own transform is where the shape is: the shape is at the identity of it.
        if (c.direct)
            ExpectNear(ToNx(NxKitAccess::body(*a)->getWorldTransform()), moved * c.localPose, 2e-5f, "body frame");
        if (c.dynamic)
        {
            ExpectNear(a->getCMassGlobalPose(), moved * a->getCMassLocalPose(), 2e-5f, "centre of mass");
            // Kinematic: the target is reached in one step, the shape carried with it.
            a->raiseBodyFlag(NX_BF_KINEMATIC);
            a->moveGlobalPose(placed);
            step();
            ExpectNear(a->getGlobalPose(), placed, 2e-4f, "kinematic target");
            ExpectNear(shape->getGlobalPose(), placed * c.localPose, 2e-4f, "shape after the kinematic move");
            a->clearBodyFlag(NX_BF_KINEMATIC);
            EXPECT_EQ(CollidesDirectly(*a), c.direct);
        }
        scene->releaseActor(*a);
    }
    EXPECT_EQ(output.errors.load(), 0);
}

// A long box turned on its side inside an upright actor (its 0.5 half upward, its footprint turned
// 30 degrees) drops onto a floor and rests at its turned height (0.5, not the actor's upright
// 0.25); the actor stays upright, the shape stays turned in it; rays from above and from the side
// meet its faces where the turned box has them, through the scene and the shape alike.
TEST_F(KitTest, ATurnedSingleBoxRestsAtItsTurnedHeightAndRaysMeetItsFaces)
{
    box(At(0, -0.5f, 0), NxVec3(20, 0.5f, 20), false);
    const NxMat34 local = Pose(Turn(30, NxVec3(0, 1, 0)) * Turn(90, NxVec3(1, 0, 0)), NxVec3(0, 0, 0));
    NxBoxShapeDesc s;
    s.dimensions = NxVec3(1, 0.25f, 0.5f);
    s.localPose = local;
    NxActor* a = actor(At(2, 0.6f, -1), s, true);
    ASSERT_TRUE(CollidesDirectly(*a));
    step(100);
    const NxMat34 pose = a->getGlobalPose();
    EXPECT_NEAR(pose.t.y, 0.5f, 0.03f);
    EXPECT_NEAR(pose.t.x, 2.0f, 0.01f);
    EXPECT_NEAR(pose.t.z, -1.0f, 0.01f);
    ExpectNear(NxMat34(pose.M, NxVec3(0, 0, 0)), NxMat34(), 2e-3f, "the actor stays upright");
    ExpectNear(a->getShapes()[0]->getGlobalPose(), pose * local, 2e-5f, "the shape stays turned in it");
    EXPECT_LT(a->getLinearVelocity().magnitude(), 0.02f);

    a->raiseBodyFlag(NX_BF_KINEMATIC); // held still for the rays
    const NxRay down(NxVec3(2.1f, 10, -0.9f), NxVec3(0, -1, 0));
    NxRaycastHit hit;
    ASSERT_EQ(scene->raycastClosestShape(down, NX_ALL_SHAPES, hit, 0xffffffff, 20), a->getShapes()[0]);
    EXPECT_NEAR(hit.worldImpact.y, pose.t.y + 0.5f, 1e-3f);
    EXPECT_NEAR(hit.worldNormal.y, 1.0f, 1e-3f);
    NxRaycastHit own;
    ASSERT_TRUE(a->getShapes()[0]->raycast(down, 20, NX_RAYCAST_IMPACT | NX_RAYCAST_NORMAL, own, true));
    EXPECT_NEAR(own.worldImpact.y, hit.worldImpact.y, 1e-4f);
    // Along z through the centre the footprint (halves 1 by 0.25, turned 30 degrees) is entered
    // 0.25 / cos 30 from the centre.
    const NxRay across(NxVec3(pose.t.x, pose.t.y, 5), NxVec3(0, 0, -1));
    ASSERT_EQ(scene->raycastClosestShape(across, NX_ALL_SHAPES, hit, 0xffffffff, 20), a->getShapes()[0]);
    EXPECT_NEAR(hit.worldImpact.z, pose.t.z + 0.25f / std::cos(3.14159265f / 6), 2e-3f);
    EXPECT_EQ(output.errors.load(), 0);
}

// A long box turned inside its actor: a velocity change by torque gives exactly that angular
// velocity, an angular impulse turns it by the box's own inertia tensor carried into the world,
// and a spin about one of the box's axes turns the actor about that axis.
TEST_F(KitTest, ATurnedSingleBoxSpinsByItsOwnInertia)
{
    NxScene* still = makeScene(NxVec3(0, 0, 0));
    const NxMat33 turn = Turn(50, NxVec3(-2, 1, 0.5f));
    const NxMat34 placed = Pose(Turn(25, NxVec3(1, 0, 0)), NxVec3(0, 5, 0));
    const NxVec3 half(0.2f, 0.5f, 1.5f);
    NxBoxShapeDesc s;
    s.dimensions = half;
    s.localPose = Pose(turn, NxVec3(0, 0, 0));
    NxBodyDesc undamped;
    undamped.angularDamping = 0;
    NxActor* a = actor(placed, s, true, &undamped, still);
    ASSERT_TRUE(CollidesDirectly(*a));
    const NxReal mass = a->getMass();
    EXPECT_NEAR(mass, 8 * half.x * half.y * half.z, 1e-4f);

    const NxVec3 change(0.3f, -1.2f, 0.7f);
    a->addTorque(change, NX_VELOCITY_CHANGE);
    const NxVec3 w = a->getAngularVelocity();
    EXPECT_NEAR(w.x, change.x, 1e-4f);
    EXPECT_NEAR(w.y, change.y, 1e-4f);
    EXPECT_NEAR(w.z, change.z, 1e-4f);

    // The box's moments along its own axes, and the axes in the world.
    const NxVec3 moments(mass / 3 * (half.y * half.y + half.z * half.z), mass / 3 * (half.x * half.x + half.z * half.z),
                         mass / 3 * (half.x * half.x + half.y * half.y));
    const NxMat33 axes = placed.M * turn;
    a->setAngularVelocity(NxVec3(0, 0, 0));
    const NxVec3 impulse(0.05f, 0.02f, -0.04f);
    a->addTorque(impulse, NX_IMPULSE);
    const NxVec3 local = axes.transposed() * impulse;
    const NxVec3 expected = axes * NxVec3(local.x / moments.x, local.y / moments.y, local.z / moments.z);
    const NxVec3 got = a->getAngularVelocity();
    EXPECT_NEAR(got.x, expected.x, 2e-3f * expected.magnitude());
    EXPECT_NEAR(got.y, expected.y, 2e-3f * expected.magnitude());
    EXPECT_NEAR(got.z, expected.z, 2e-3f * expected.magnitude());

    // A quarter turn about the box's long axis in 0.5 s.
    const NxVec3 longAxis = axes.getColumn(2);
    a->setAngularVelocity(longAxis * (3.14159265f));
    for (int i = 0; i < 25; ++i)
    {
        still->simulate(0.02f);
        still->fetchResults(NX_RIGID_BODY_FINISHED, true);
    }
    const NxMat34 expectedPose =
        Pose(NxMat33(NxQuat::fromAngleAxis(3.14159265f / 2, longAxis)) * placed.M, placed.t);
    ExpectNear(a->getGlobalPose(), expectedPose, 2e-3f, "a quarter turn about the long axis");
    const NxVec3 spin = a->getAngularVelocity();
    EXPECT_NEAR((spin - longAxis * 3.14159265f).magnitude(), 0, 1e-3f);
    EXPECT_EQ(output.errors.load(), 0);
}
