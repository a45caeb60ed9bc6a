#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
struct ContactLog : NxUserContactReport
{
    struct Entry { NxActor* a; NxActor* b; NxU32 events; std::vector<NxContactPatch> patches; NxVec3 normalForce; };
    std::vector<Entry> entries;
    std::function<void(NxContactPair&, NxU32)> hook;
    void onContactNotify(NxContactPair& pair, NxU32 events) override
    {
        entries.push_back({pair.actors[0], pair.actors[1], events, std::vector<NxContactPatch>(pair.patches, pair.patches + pair.patchCount), pair.sumNormalForce});
        if (hook)
            hook(pair, events);
    }
    int count(NxU32 bit) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += (e.events & bit) != 0;
        return n;
    }
};

struct TriggerLog : NxUserTriggerReport
{
    struct Entry { NxShape* trigger; NxShape* other; NxTriggerFlag status; };
    std::vector<Entry> entries;
    void onTrigger(NxShape& t, NxShape& o, NxTriggerFlag status) override { entries.push_back({&t, &o, status}); }
    int count(NxTriggerFlag f) const
    {
        int n = 0;
        for (const Entry& e : entries)
            n += e.status == f;
        return n;
    }
};
} // namespace

class KitReportTest : public KitTest
{
protected:
    ContactLog contacts;
    TriggerLog triggers;
    void SetUp() override
    {
        KitTest::SetUp();
        scene->setUserContactReport(&contacts);
        scene->setUserTriggerReport(&triggers);
    }
};

TEST_F(KitReportTest, RestingBoxReportsStartTouchEndByPairFlags)
{
    struct Case { NxU32 flags; bool release; int starts, touches, ends; bool fallsThrough; } cases[] = {
        {14, false, 1, 40, 1, false}, // lifted after 40 steps on the floor
        {14, true, 1, 40, 1, false},  // released while resting
        {6, false, 1, 0, 1, false},
        {0, false, 0, 0, 0, false},
    };
    for (const Case& c : cases)
    {
        scene->setActorGroupPairFlags(0, 0, c.flags);
        NxActor* floor = box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false);
        NxActor* b = box(At(0, 0.499f, 0), NxVec3(0.5f), true);
        contacts.entries.clear();
        step(40);
        if (c.release)
            scene->releaseActor(*b);
        else
        {
            b->setGlobalPosition(NxVec3(0, 5, 0));
            b->setLinearVelocity(NxVec3(0, 0, 0));
            step(1);
        }
        EXPECT_EQ(contacts.count(NX_NOTIFY_ON_START_TOUCH), c.starts) << c.flags;
        EXPECT_EQ(contacts.count(NX_NOTIFY_ON_TOUCH), c.touches) << c.flags;
        EXPECT_EQ(contacts.count(NX_NOTIFY_ON_END_TOUCH), c.ends) << c.flags;
        if (!contacts.entries.empty())
        {
            EXPECT_EQ(contacts.entries.front().events & NX_NOTIFY_ON_START_TOUCH, NxU32(NX_NOTIFY_ON_START_TOUCH));
            EXPECT_EQ(contacts.entries.back().events, NxU32(NX_NOTIFY_ON_END_TOUCH));
        }
        if (!c.release)
            scene->releaseActor(*b);
        scene->releaseActor(*floor);
    }
    // Groups that do not collide: the box falls through the floor.
    scene->setGroupCollisionFlag(1, 2, false);
    box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false, 0, 1);
    NxActor* b = box(At(0, 0.6f, 0), NxVec3(0.5f), true, 0, 2);
    step(50);
    EXPECT_LT(b->getGlobalPosition().y, -1);
}

TEST_F(KitReportTest, GroupTableBothOrdersAndIgnoredShapePairs)
{
    scene->setGroupCollisionFlag(3, 7, false);
    scene->setGroupCollisionFlag(5, 5, false);
    struct Case { NxCollisionGroup a, b; bool collide; } cases[] = {
        {3, 7, false}, {7, 3, false}, {3, 3, true}, {7, 7, true}, {5, 5, false}, {5, 6, true}, {0, 31, true}};
    int x = 0;
    for (const Case& c : cases)
    {
        EXPECT_EQ(scene->getGroupCollisionFlag(c.a, c.b), c.collide);
        NxBodyDesc body;
        body.flags = NX_BF_DISABLE_GRAVITY;
        NxActor* lower = box(At(NxReal(x), 0, 100), NxVec3(0.5f), false, 0, c.a);
        body.linearVelocity = NxVec3(0, -2, 0);
        NxActor* upper = box(At(NxReal(x), 1.2f, 100), NxVec3(0.5f), true, 0, c.b, 0, &body);
        step(50);
        EXPECT_EQ(upper->getGlobalPosition().y > 0.5f, c.collide) << c.a << " " << c.b;
        (void)lower;
        x += 5;
    }
    // Two boxes of one actor against two of another: the ignored pair passes, the other collides.
    NxBoxShapeDesc s0, s1;
    s0.dimensions = s1.dimensions = NxVec3(0.5f);
    s0.localPose = At(-2, 0, 0);
    s1.localPose = At(2, 0, 0);
    NxActorDesc ground;
    ground.globalPose = At(0, 0, -100);
    ground.shapes = {&s0, &s1};
    NxActor* g = scene->createActor(ground);
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    body.linearVelocity = NxVec3(0, -2, 0);
    NxActorDesc faller = ground;
    faller.globalPose = At(0, 1.5f, -100);
    faller.body = &body;
    faller.density = 1;
    NxActor* f = scene->createActor(faller);
    scene->setShapePairFlags(*g->getShapes()[0], *f->getShapes()[0], NX_IGNORE_PAIR);
    EXPECT_EQ(scene->getShapePairFlags(*f->getShapes()[0], *g->getShapes()[0]), NxU32(NX_IGNORE_PAIR));
    step(60);
    // The right boxes meet, so the actor stops above the ground; it tilts around the right pair
    // because the left pair does not touch.
    EXPECT_GT(f->getShapes()[1]->getGlobalPosition().y, 0.9f);
    EXPECT_LT(f->getShapes()[0]->getGlobalPosition().y, f->getShapes()[1]->getGlobalPosition().y);
}

TEST_F(KitReportTest, TriggerEnterStayLeaveAndRelease)
{
    NxActor* zone = box(At(0, 0, 0), NxVec3(2), false, NX_TRIGGER_ENABLE);
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    body.linearVelocity = NxVec3(10, 0, 0);
    NxActor* mover = box(At(-3, 0, 0), NxVec3(0.25f), true, 0, 0, 0, &body);
    step(60); // crosses the 4 m zone at 10 m/s
    ASSERT_FALSE(triggers.entries.empty());
    EXPECT_EQ(triggers.entries.front().status, NX_TRIGGER_ON_ENTER_FLAG);
    EXPECT_EQ(triggers.entries.front().trigger, zone->getShapes()[0]);
    EXPECT_EQ(triggers.entries.front().other, mover->getShapes()[0]);
    EXPECT_EQ(triggers.count(NX_TRIGGER_ON_ENTER_FLAG), 1);
    EXPECT_EQ(triggers.count(NX_TRIGGER_ON_LEAVE_FLAG), 1);
    EXPECT_GE(triggers.count(NX_TRIGGER_ON_STAY_FLAG), 18);
    EXPECT_EQ(triggers.entries.back().status, NX_TRIGGER_ON_LEAVE_FLAG);

    // Leave on release inside; nothing for trigger against trigger or static against static.
    triggers.entries.clear();
    NxActor* inside = box(At(0, 0, 0), NxVec3(0.25f), true, 0, 0, 0, &body);
    inside->setLinearVelocity(NxVec3(0, 0, 0));
    box(At(1.2f, 0, 0), NxVec3(0.25f), false);                     // static inside the static trigger
    box(At(-1.2f, 0, 0), NxVec3(0.25f), true, NX_TRIGGER_ENABLE, 0, 0, &body); // a dynamic trigger
    step(3);
    EXPECT_EQ(triggers.count(NX_TRIGGER_ON_ENTER_FLAG), 1);
    scene->releaseActor(*inside);
    EXPECT_EQ(triggers.count(NX_TRIGGER_ON_LEAVE_FLAG), 1);
    triggers.entries.clear(); // the released actor's shape is gone
    step(2);
    EXPECT_TRUE(triggers.entries.empty());

    // A ray asking for triggers hits the zone; one that does not passes through.
    NxRay ray(NxVec3(0, 10, 3), NxVec3(0, -1, 0));
    ray.orig = NxVec3(1.5f, 10, 1.5f);
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(ray, NxShapesType(NX_ALL_SHAPES | NX_TRIGGER_SHAPES), hit), zone->getShapes()[0]);
    EXPECT_EQ(scene->raycastClosestShape(ray, NX_ALL_SHAPES, hit), nullptr);
}

TEST_F(KitReportTest, ZeroStepReportsContactAndTriggerWithoutMoving)
{
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    NxBodyDesc body;
    NxActor* a = box(At(0, 0, 0), NxVec3(0.5f), true, 0, 0, 0, &body);
    NxActor* b = box(At(0.8f, 0, 0), NxVec3(0.5f), true, 0, 0, 0, &body);
    box(At(10, 0, 0), NxVec3(1), false, NX_TRIGGER_ENABLE);
    NxActor* c = box(At(10, 0, 0), NxVec3(0.25f), true, 0, 0, 0, &body);
    scene->simulate(0);
    scene->fetchResults(NX_RIGID_BODY_FINISHED);
    EXPECT_EQ(contacts.count(NX_NOTIFY_ON_START_TOUCH), 1);
    EXPECT_EQ(triggers.count(NX_TRIGGER_ON_ENTER_FLAG), 1);
    EXPECT_EQ(a->getGlobalPosition(), NxVec3(0, 0, 0));
    EXPECT_EQ(b->getGlobalPosition(), NxVec3(0.8f, 0, 0));
    EXPECT_EQ(c->getGlobalPosition(), NxVec3(10, 0, 0));
}

TEST_F(KitReportTest, CompoundContactsGroupedPerShapePair)
{
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    NxActor* floor = box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false);
    NxBoxShapeDesc s[3];
    NxActorDesc d;
    for (int i = 0; i < 3; ++i)
    {
        s[i].dimensions = NxVec3(0.5f);
        d.shapes.push_back(&s[i]);
    }
    s[0].localPose = At(-1.5f, 0, 0);
    s[1].localPose = At(1.5f, 0, 0);
    s[2].localPose = At(0, 1.0f, 0); // above the others: never touches the floor
    NxBodyDesc body;
    d.body = &body;
    d.density = 1;
    d.globalPose = At(0, 0.5f, 0);
    NxActor* c = scene->createActor(d);
    step(40);
    ASSERT_FALSE(contacts.entries.empty());
    const auto& last = contacts.entries.back();
    ASSERT_EQ(last.patches.size(), 2u);
    for (const NxContactPatch& p : last.patches)
    {
        bool floorFirst = p.shapes[0] == floor->getShapes()[0];
        NxShape* mine = floorFirst ? p.shapes[1] : p.shapes[0];
        EXPECT_EQ(&(floorFirst ? p.shapes[0] : p.shapes[1])->getActor(), floor);
        EXPECT_EQ(&mine->getActor(), c);
        EXPECT_NE(mine, c->getShapes()[2]);
        EXPECT_GT(p.pointCount, 0u);
        EXPECT_LE(p.pointCount, 4u);
    }
    // Resting: the summed normal force (impulses over the step) carries the weight.
    EXPECT_NEAR(last.normalForce.magnitude(), c->getMass() * 9.81f, 0.05f * c->getMass() * 9.81f);
    EXPECT_NE(last.patches[0].shapes[0] == floor->getShapes()[0] ? last.patches[0].shapes[1] : last.patches[0].shapes[0],
              last.patches[1].shapes[0] == floor->getShapes()[0] ? last.patches[1].shapes[1] : last.patches[1].shapes[0]);
}

TEST_F(KitReportTest, CallbacksMayReleaseAndCreateActors)
{
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false);
    std::vector<NxActor*> boxes;
    for (int i = 0; i < 6; ++i)
        boxes.push_back(box(At(NxReal(i) * 2 - 5, 0.49f, 0), NxVec3(0.5f), true));
    int created = 0;
    contacts.hook = [&](NxContactPair& pair, NxU32 events) {
        if (!(events & NX_NOTIFY_ON_START_TOUCH))
            return;
        NxActor* mine = pair.actors[0]->isDynamic() ? pair.actors[0] : pair.actors[1];
        scene->releaseActor(*mine);
        if (created++ < 3)
            box(At(NxReal(created) * 2, 3, 5), NxVec3(0.5f), true);
    };
    step(60);
    // Six resting boxes and the three made in callbacks each start a touch and are released.
    EXPECT_EQ(created, 9);
    EXPECT_EQ(scene->getNbActors(), 1u);
}

TEST_F(KitReportTest, TwoScenesKeepTheirOwnCallbacksAndMaterials)
{
    NxScene* other = makeScene(NxVec3(0, -9.81f, 0));
    ContactLog otherContacts;
    other->setUserContactReport(&otherContacts);
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    other->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    // Slippery default material in one scene only.
    other->getMaterialFromIndex(0)->setDynamicFriction(0);
    other->getMaterialFromIndex(0)->setStaticFriction(0);
    NxReal a = 10.0f / 180.0f * 3.1415927f;
    NxMat34 tilt(NxMat33(NxQuat::fromAngleAxis(a, NxVec3(0, 0, 1))), NxVec3(0, 0, 0));
    NxActor* boxes[2];
    NxScene* scenes[2] = {scene, other};
    for (int i = 0; i < 2; ++i)
    {
        box(tilt, NxVec3(20, 0.5f, 5), false, 0, 0, 0, nullptr, scenes[i]);
        boxes[i] = box(tilt * At(0, 1.0f, 0), NxVec3(0.5f), true, 0, 0, 0, nullptr, scenes[i]);
    }
    for (int i = 0; i < 60; ++i)
        for (NxScene* s : scenes)
            s->simulate(0.02f), s->fetchResults(NX_RIGID_BODY_FINISHED);
    EXPECT_GT(contacts.entries.size(), 0u);
    EXPECT_GT(otherContacts.entries.size(), 0u);
    for (auto& e : contacts.entries)
        EXPECT_EQ(&e.a->getScene(), scene);
    for (auto& e : otherContacts.entries)
        EXPECT_EQ(&e.a->getScene(), other);
    NxReal slid0 = (boxes[0]->getGlobalPosition() - (tilt * At(0, 1.0f, 0)).t).magnitude();
    NxReal slid1 = (boxes[1]->getGlobalPosition() - (tilt * At(0, 1.0f, 0)).t).magnitude();
    EXPECT_LT(slid0, 0.05f);
    EXPECT_GT(slid1, 0.5f);
}

TEST_F(KitReportTest, ReleasingAgainFromTheEndReportIsRefused)
{
    // The end report of a release runs before the object goes: releasing the same actor or shape
    // from inside it is refused with the kit's error and the outer release finishes cleanly.
    for (bool wholeActor : {true, false})
    {
        scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
        NxActor* floor = box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false);
        NxActor* b = box(At(0, 0.49f, 0), NxVec3(0.5f), true);
        step(3);
        const int errorsBefore = output.errors;
        int ends = 0;
        contacts.hook = [&](NxContactPair&, NxU32 events) {
            if (!(events & NX_NOTIFY_ON_END_TOUCH))
                return;
            ++ends;
            if (wholeActor)
                scene->releaseActor(*b);
            else
                b->releaseShape(*b->getShapes()[0]);
        };
        if (wholeActor)
            scene->releaseActor(*b);
        else
            b->releaseShape(*b->getShapes()[0]);
        contacts.hook = nullptr;
        EXPECT_EQ(ends, 1) << wholeActor;
        EXPECT_EQ(output.errors - errorsBefore, 1) << wholeActor;
        if (!wholeActor)
        {
            EXPECT_EQ(b->getNbShapes(), 0u);
            scene->releaseActor(*b);
        }
        scene->releaseActor(*floor);
        step(1);
        EXPECT_EQ(scene->getNbActors(), 0u);
    }
}

TEST_F(KitReportTest, CollisionsOffActorFallsThroughAndStaysVisibleToRays)
{
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    box(At(0, -0.5f, 0), NxVec3(10, 0.5f, 10), false);
    NxActor* b = box(At(0, 0.6f, 0), NxVec3(0.5f), true);
    NxActor* t = box(At(0, -3, 0), NxVec3(2), false, NX_TRIGGER_ENABLE);
    ASSERT_NE(t, nullptr);
    b->raiseActorFlag(NX_AF_DISABLE_COLLISION);
    EXPECT_TRUE(b->readActorFlag(NX_AF_DISABLE_COLLISION));
    step(60);
    EXPECT_LT(b->getGlobalPosition().y, -5);
    EXPECT_TRUE(contacts.entries.empty());
    EXPECT_TRUE(triggers.entries.empty());
    NxRaycastHit hit;
    // The box is still the first thing a ray from far below meets.
    const NxRay up(NxVec3(0, b->getGlobalPosition().y - 10, 0), NxVec3(0, 1, 0));
    NxShape* shape = scene->raycastClosestShape(up, NX_ALL_SHAPES, hit);
    EXPECT_EQ(shape, b->getShapes()[0]);
    // Cone friction is only stored.
    b->raiseActorFlag(NX_AF_FORCE_CONE_FRICTION);
    EXPECT_TRUE(b->readActorFlag(NX_AF_FORCE_CONE_FRICTION));
    b->clearActorFlag(NX_AF_FORCE_CONE_FRICTION);
    b->clearActorFlag(NX_AF_DISABLE_COLLISION);
    EXPECT_FALSE(b->readActorFlag(NX_AF_FORCE_CONE_FRICTION) || b->readActorFlag(NX_AF_DISABLE_COLLISION));
    // The description's flags reach the actor.
    NxBoxShapeDesc s;
    s.dimensions = NxVec3(0.5f);
    NxActorDesc a;
    a.shapes.push_back(&s);
    a.flags = NX_AF_DISABLE_COLLISION;
    EXPECT_TRUE(scene->createActor(a)->readActorFlag(NX_AF_DISABLE_COLLISION));
}

TEST_F(KitReportTest, SavedBodyMakesTheSameBodyInAnotherScene)
{
    NxBodyDesc body;
    body.mass = 3;
    body.massSpaceInertia = NxVec3(1, 2, 3);
    body.massLocalPose.t = NxVec3(0.1f, 0.2f, 0.3f);
    body.linearDamping = 0.5f;
    body.angularDamping = 0.25f;
    body.sleepLinearVelocity = 0.3f;
    body.sleepAngularVelocity = 0.2f;
    body.maxAngularVelocity = 9;
    body.solverIterationCount = 12;
    body.CCDMotionThreshold = 0.5f;
    body.flags = NX_BF_DISABLE_GRAVITY | NX_BF_FROZEN_ROT_X;
    NxActor* a = box(At(1, 2, 3), NxVec3(0.5f), true, 0, 0, 0, &body);
    a->setLinearVelocity(NxVec3(1, 0, 0));
    a->setAngularVelocity(NxVec3(0, 1, 0));
    NxBodyDesc saved;
    ASSERT_TRUE(a->saveBodyToDesc(saved));
    EXPECT_EQ(saved.mass, 3);
    EXPECT_EQ(saved.massSpaceInertia, NxVec3(1, 2, 3));
    EXPECT_EQ(saved.massLocalPose.t, NxVec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(saved.linearVelocity, NxVec3(1, 0, 0));
    EXPECT_EQ(saved.angularVelocity, NxVec3(0, 1, 0));
    EXPECT_EQ(saved.wakeUpCounter, 0.4f);
    EXPECT_EQ(saved.linearDamping, 0.5f);
    EXPECT_EQ(saved.angularDamping, 0.25f);
    EXPECT_EQ(saved.sleepLinearVelocity, 0.3f);
    EXPECT_EQ(saved.sleepAngularVelocity, 0.2f);
    EXPECT_EQ(saved.maxAngularVelocity, 9);
    EXPECT_EQ(saved.solverIterationCount, 12u);
    EXPECT_EQ(saved.CCDMotionThreshold, 0.5f);
    EXPECT_EQ(saved.flags, NxU32(NX_BF_DISABLE_GRAVITY | NX_BF_FROZEN_ROT_X));
    // Made again elsewhere from the saved body, both step alike.
    NxScene* other = makeScene(NxVec3(0, -9.81f, 0));
    NxActor* b = box(At(1, 2, 3), NxVec3(0.5f), true, 0, 0, 0, &saved, other);
    for (int i = 0; i < 10; ++i)
    {
        scene->simulate(0.02f);
        scene->fetchResults(NX_RIGID_BODY_FINISHED);
        other->simulate(0.02f);
        other->fetchResults(NX_RIGID_BODY_FINISHED);
    }
    // A body made with its mass given moves: it joined the world as a dynamic body.
    EXPECT_GT(a->getGlobalPosition().x, 1.1f);
    EXPECT_NEAR((a->getGlobalPosition() - b->getGlobalPosition()).magnitude(), 0, 1e-5f);
    EXPECT_NEAR((a->getLinearVelocity() - b->getLinearVelocity()).magnitude(), 0, 1e-5f);
    a->putToSleep();
    ASSERT_TRUE(a->saveBodyToDesc(saved));
    EXPECT_EQ(saved.wakeUpCounter, 0.0f);
    NxActor* st = box(At(0, 0, 0), NxVec3(1), false);
    NxBodyDesc untouched;
    EXPECT_FALSE(st->saveBodyToDesc(untouched));
}

TEST_F(KitReportTest, KinematicActorRefusesVelocities)
{
    NxActor* k = box(At(0, 0, 0), NxVec3(0.5f), true);
    k->raiseBodyFlag(NX_BF_KINEMATIC);
    const int before = output.errors;
    k->setLinearVelocity(NxVec3(1, 0, 0));
    k->setAngularVelocity(NxVec3(0, 1, 0));
    EXPECT_EQ(output.errors - before, 2);
    EXPECT_EQ(k->getLinearVelocity(), NxVec3(0, 0, 0));
    EXPECT_EQ(k->getAngularVelocity(), NxVec3(0, 0, 0));
    step(1);
    EXPECT_EQ(k->getGlobalPosition(), NxVec3(0, 0, 0));
}

TEST_F(KitReportTest, PositionAndOrientationReadTheSamePoseAsTheMatrix)
{
    NxBodyDesc body;
    body.mass = 2;
    body.massSpaceInertia = NxVec3(1, 2, 3);
    body.massLocalPose = NxMat34(NxMat33(NxQuat::fromAngleAxis(0.7f, NxVec3(0.6f, 0.8f, 0))), NxVec3(0.3f, -0.2f, 0.1f));
    NxActor* a = box(At(1, 2, 3), NxVec3(0.5f), true, 0, 0, 0, &body);
    a->setAngularVelocity(NxVec3(1, 2, 0.5f));
    NxActor* s = box(NxMat34(NxMat33(NxQuat::fromAngleAxis(0.3f, NxVec3(0, 0, 1))), NxVec3(4, 0, 0)), NxVec3(1), false);
    step(7);
    a->setCMassOffsetLocalPosition(NxVec3(0, 0.4f, 0));
    for (NxActor* actor : {a, s})
    {
        NxVec3 p;
        NxQuat q;
        actor->getGlobalPositionAndOrientation(p, q);
        const NxMat34 pose = actor->getGlobalPose();
        EXPECT_NEAR((p - pose.t).magnitude(), 0, 1e-5f);
        const NxQuat m = pose.M.toQuat();
        EXPECT_NEAR(std::fabs(q.x * m.x + q.y * m.y + q.z * m.z + q.w * m.w), 1, 1e-5f);
    }
}
