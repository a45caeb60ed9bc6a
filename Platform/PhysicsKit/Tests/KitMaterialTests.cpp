#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <functional>
#include <random>
#include <vector>

namespace
{
// The friction and restitution the contact hook combines for two shapes, read from a new contact.
struct Combined { float friction, restitution; };

Combined CombineThroughContact(NxScene* scene, NxMaterialIndex a, NxMaterialIndex b, KitTest* fixture)
{
    (void)fixture;
    NxBoxShapeDesc s0, s1;
    s0.dimensions = s1.dimensions = NxVec3(0.5f);
    s0.materialIndex = a;
    s1.materialIndex = b;
    NxActorDesc d0, d1;
    d0.globalPose = At(0, 0, 0);
    d0.shapes.push_back(&s0);
    d1.globalPose = At(0, 0.95f, 0);
    d1.shapes.push_back(&s1);
    NxBodyDesc body;
    body.flags = NX_BF_DISABLE_GRAVITY;
    d1.body = &body;
    d1.density = 1;
    NxActor* x = scene->createActor(d0);
    NxActor* y = scene->createActor(d1);
    scene->simulate(0);
    scene->fetchResults(NX_RIGID_BODY_FINISHED);
    Combined c{-1, -1};
    btDispatcher* dispatcher = NxKitAccess::world(*scene)->getDispatcher();
    for (int i = 0; i < dispatcher->getNumManifolds(); ++i)
    {
        btPersistentManifold* m = dispatcher->getManifoldByIndexInternal(i);
        if (m->getNumContacts())
        {
            c.friction = m->getContactPoint(0).m_combinedFriction;
            c.restitution = m->getContactPoint(0).m_combinedRestitution;
        }
    }
    scene->releaseActor(*x);
    scene->releaseActor(*y);
    return c;
}
} // namespace

TEST_F(KitTest, CombineModesTakeTheHigherPriority)
{
    const NxCombineMode modes[] = {NX_CM_AVERAGE, NX_CM_MIN, NX_CM_MULTIPLY, NX_CM_MAX};
    auto expect = [](NxCombineMode m, float a, float b) {
        switch (m)
        {
        case NX_CM_AVERAGE: return (a + b) / 2;
        case NX_CM_MIN: return std::min(a, b);
        case NX_CM_MULTIPLY: return a * b;
        default: return std::max(a, b);
        }
    };
    for (NxCombineMode ma : modes)
        for (NxCombineMode mb : modes)
        {
            NxMaterialDesc a, b;
            a.dynamicFriction = 0.2f;
            a.restitution = 0.9f;
            b.dynamicFriction = 0.8f;
            b.restitution = 0.3f;
            a.frictionCombineMode = a.restitutionCombineMode = ma;
            b.frictionCombineMode = b.restitutionCombineMode = mb;
            NxMaterial* A = scene->createMaterial(a);
            NxMaterial* B = scene->createMaterial(b);
            Combined c = CombineThroughContact(scene, A->getMaterialIndex(), B->getMaterialIndex(), this);
            NxCombineMode winner = std::max(ma, mb);
            EXPECT_NEAR(c.friction, expect(winner, 0.2f, 0.8f), 1e-6f) << ma << " " << mb;
            EXPECT_NEAR(c.restitution, expect(winner, 0.9f, 0.3f), 1e-6f) << ma << " " << mb;
            scene->releaseMaterial(*A);
            scene->releaseMaterial(*B);
        }
}

TEST_F(KitTest, FrictionlessFlagDefaultMaterialAndReleasedIndices)
{
    // Flag 16: a box slides on a 5 degree slope it would otherwise hold.
    NxReal a = 5.0f / 180.0f * 3.1415927f;
    NxMat34 tilt(NxMat33(NxQuat::fromAngleAxis(a, NxVec3(0, 0, 1))), NxVec3(0, 0, 0));
    NxMaterialDesc ice;
    ice.dynamicFriction = ice.staticFriction = 0.6f;
    ice.flags = NX_MF_DISABLE_FRICTION;
    NxMaterial* iceMaterial = scene->createMaterial(ice);
    for (bool frictionless : {false, true})
    {
        NxMaterialIndex m = frictionless ? iceMaterial->getMaterialIndex() : 0;
        NxActor* slope = box(tilt, NxVec3(20, 0.5f, 5), false, 0, 0, m);
        NxActor* b = box(tilt * At(0, 1.0f, 0), NxVec3(0.5f), true, 0, 0, m);
        step(60);
        NxReal moved = (b->getGlobalPosition() - (tilt * At(0, 1.0f, 0)).t).magnitude();
        EXPECT_EQ(moved > 0.1f, frictionless) << moved;
        scene->releaseActor(*b);
        scene->releaseActor(*slope);
    }
    // Index 0 follows changes of the default material.
    scene->getMaterialFromIndex(0)->setDynamicFriction(0.3f);
    scene->getMaterialFromIndex(0)->setRestitution(0.7f);
    Combined c = CombineThroughContact(scene, 0, 0, this);
    EXPECT_NEAR(c.friction, 0.3f, 1e-6f);
    EXPECT_NEAR(c.restitution, 0.7f, 1e-6f);
    // A released material's index is refused afterwards; the default cannot be released.
    NxMaterial* temp = scene->createMaterial(NxMaterialDesc());
    NxMaterialIndex gone = temp->getMaterialIndex();
    scene->releaseMaterial(*temp);
    EXPECT_EQ(scene->getMaterialFromIndex(gone), nullptr);
    int errors = output.errors;
    NxActor* x = box(At(0, 0, 0), NxVec3(0.5f), true, 0, 0, gone);
    EXPECT_EQ(x, nullptr);
    NxActor* y = box(At(0, 0, 0), NxVec3(0.5f), true);
    y->getShapes()[0]->setMaterial(gone);
    EXPECT_EQ(y->getShapes()[0]->getMaterial(), 0);
    scene->releaseMaterial(*scene->getMaterialFromIndex(0));
    EXPECT_NE(scene->getMaterialFromIndex(0), nullptr);
    EXPECT_EQ(output.errors, errors + 3);
}

TEST_F(KitTest, BadInputIsRefusedAndLeavesTheObjectAsItWas)
{
    NxActor* a = box(At(1, 2, 3), NxVec3(0.5f), true);
    NxShape* s = a->getShapes()[0];
    const NxReal nan = NAN, inf = INFINITY;
    NxMat34 badPose = At(nan, 0, 0);
    struct Case { const char* what; std::function<void()> call; } cases[] = {
        {"actor pose", [&] { a->setGlobalPose(badPose); }},
        {"actor position", [&] { a->setGlobalPosition(NxVec3(inf, 0, 0)); }},
        {"kinematic move of a dynamic", [&] { a->moveGlobalPose(At(0, 0, 0)); }},
        {"shape pose", [&] { s->setLocalPose(badPose); }},
        {"box size NaN", [&] { s->isBox()->setDimensions(NxVec3(nan, 1, 1)); }},
        {"box size negative", [&] { s->isBox()->setDimensions(NxVec3(-1, 1, 1)); }},
        {"velocity", [&] { a->setLinearVelocity(NxVec3(nan, 0, 0)); }},
        {"angular velocity", [&] { a->setAngularVelocity(NxVec3(0, inf, 0)); }},
        {"force", [&] { a->addForce(NxVec3(nan, 0, 0)); }},
        {"torque", [&] { a->addTorque(NxVec3(0, 0, inf)); }},
        {"mass", [&] { a->setMass(-1); }},
        {"mass NaN", [&] { a->setMass(nan); }},
        {"damping", [&] { a->setLinearDamping(-1); }},
        {"group 32", [&] { s->setGroup(32); }},
        {"unknown material", [&] { s->setMaterial(77); }},
        {"gravity", [&] { scene->setGravity(NxVec3(nan, -9.81f, 0)); }},
        {"group flag 32", [&] { scene->setGroupCollisionFlag(32, 0, false); }},
        {"simulate NaN", [&] { scene->simulate(nan); }},
    };
    for (const Case& c : cases)
    {
        int errors = output.errors;
        c.call();
        EXPECT_EQ(output.errors, errors + 1) << c.what;
        EXPECT_EQ(a->getGlobalPosition(), NxVec3(1, 2, 3)) << c.what;
        EXPECT_EQ(a->getLinearVelocity(), NxVec3(0, 0, 0)) << c.what;
        EXPECT_EQ(s->getLocalPose().t, NxVec3(0, 0, 0)) << c.what;
        EXPECT_EQ(s->isBox()->getDimensions(), NxVec3(0.5f)) << c.what;
        EXPECT_EQ(s->getGroup(), 0) << c.what;
        EXPECT_EQ(s->getMaterial(), 0) << c.what;
        NxVec3 g;
        scene->getGravity(g);
        EXPECT_EQ(g, NxVec3(0, -9.81f, 0)) << c.what;
    }
    // Descriptions: each flaw alone makes creation fail with an error.
    struct DescCase { const char* what; std::function<void(NxActorDesc&, NxBodyDesc&, NxBoxShapeDesc&)> spoil; } descs[] = {
        {"pose", [&](NxActorDesc& d, NxBodyDesc&, NxBoxShapeDesc&) { d.globalPose = badPose; }},
        {"size", [&](NxActorDesc&, NxBodyDesc&, NxBoxShapeDesc& b) { b.dimensions.y = -0.1f; }},
        {"velocity", [&](NxActorDesc&, NxBodyDesc& b, NxBoxShapeDesc&) { b.linearVelocity.x = nan; }},
        {"mass", [&](NxActorDesc&, NxBodyDesc& b, NxBoxShapeDesc&) { b.mass = -2; }},
        {"group", [&](NxActorDesc&, NxBodyDesc&, NxBoxShapeDesc& b) { b.group = 32; }},
        {"material", [&](NxActorDesc&, NxBodyDesc&, NxBoxShapeDesc& b) { b.materialIndex = 500; }},
        {"local pose", [&](NxActorDesc&, NxBodyDesc&, NxBoxShapeDesc& b) { b.localPose.M.m[1][1] = inf; }},
    };
    NxU32 before = scene->getNbActors();
    for (const DescCase& c : descs)
    {
        NxBoxShapeDesc shape;
        shape.dimensions = NxVec3(0.5f);
        NxBodyDesc body;
        NxActorDesc d;
        d.density = 1;
        c.spoil(d, body, shape);
        d.shapes.push_back(&shape);
        d.body = &body;
        int errors = output.errors;
        EXPECT_EQ(scene->createActor(d), nullptr) << c.what;
        EXPECT_EQ(output.errors, errors + 1) << c.what;
    }
    EXPECT_EQ(scene->getNbActors(), before);
    NxSceneDesc badScene;
    badScene.gravity = NxVec3(0, nan, 0);
    EXPECT_EQ(sdk->createScene(badScene), nullptr);
    // The world still answers sensibly afterwards.
    NxRaycastHit hit;
    EXPECT_EQ(scene->raycastClosestShape(NxRay(NxVec3(1, 10, 3), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit), s);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
}

TEST_F(KitTest, FuzzOfRandomCallsRunsClean)
{
    std::mt19937 rng(20261217);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto value = [&]() -> float {
        switch (rng() % 16)
        {
        case 0: return NAN;
        case 1: return INFINITY;
        case 2: return -uni(0, 5);
        default: return uni(0, 5);
        }
    };
    std::vector<NxActor*> actors;
    std::vector<NxMaterial*> materials;
    scene->setActorGroupPairFlags(0, 0, NX_NOTIFY_ALL);
    struct Sink : NxUserContactReport, NxUserTriggerReport
    {
        int n = 0;
        void onContactNotify(NxContactPair& p, NxU32) override { n += p.patchCount; }
        void onTrigger(NxShape&, NxShape&, NxTriggerFlag) override { ++n; }
    } sink;
    scene->setUserContactReport(&sink);
    scene->setUserTriggerReport(&sink);
    box(At(0, -1, 0), NxVec3(50, 1, 50), false);
    const int calls = 100000;
    for (int i = 0; i < calls; ++i)
    {
        NxActor* a = actors.empty() ? nullptr : actors[rng() % actors.size()];
        NxShape* s = a && a->getNbShapes() ? a->getShapes()[rng() % a->getNbShapes()] : nullptr;
        switch (rng() % 20)
        {
        case 0: case 1:
        {
            NxBoxShapeDesc b;
            NxSphereShapeDesc sp;
            NxCapsuleShapeDesc c;
            NxShapeDesc* d = rng() % 3 == 0 ? static_cast<NxShapeDesc*>(&b) : rng() % 2 ? static_cast<NxShapeDesc*>(&sp) : &c;
            b.dimensions = NxVec3(value(), value(), value());
            sp.radius = value();
            c.radius = value();
            c.height = value();
            d->group = NxCollisionGroup(rng() % 34);
            d->shapeFlags = rng() % 5 == 0 ? NX_TRIGGER_ENABLE : 0;
            d->materialIndex = NxMaterialIndex(rng() % 4);
            NxBodyDesc body;
            body.mass = rng() % 4 == 0 ? value() : 0;
            body.flags = rng() % 6 == 0 ? NX_BF_KINEMATIC : 0;
            NxActor* made = actor(At(uni(-20, 20), uni(0, 20), rng() % 50 == 0 ? NAN : uni(-20, 20)), *d, rng() % 3 != 0, &body);
            if (made)
                actors.push_back(made);
            break;
        }
        case 2:
            if (a)
            {
                scene->releaseActor(*a);
                actors.erase(std::find(actors.begin(), actors.end(), a));
            }
            break;
        case 3: if (a) a->setGlobalPosition(NxVec3(value(), value(), value())); break;
        case 4: if (a) a->addForce(NxVec3(value(), value(), value()), NxForceMode(rng() % 6)); break;
        case 5: if (a) a->setLinearVelocity(NxVec3(value(), value(), value())); break;
        case 6: if (s) s->setGroup(NxCollisionGroup(rng() % 34)); break;
        case 7: if (s && s->isBox()) s->isBox()->setDimensions(NxVec3(value(), value(), value())); break;
        case 8: if (s) s->setLocalPosition(NxVec3(value(), value(), value())); break;
        case 9: if (s) s->setFlag(rng() % 2 ? NX_TRIGGER_ENABLE : NX_SF_DISABLE_RAYCASTING, rng() % 2); break;
        case 10: if (s) s->setMaterial(NxMaterialIndex(rng() % 6)); break;
        case 11: scene->simulate(rng() % 10 == 0 ? 0 : 0.02f); scene->fetchResults(NX_RIGID_BODY_FINISHED); break;
        case 12:
        {
            NxRaycastHit hit;
            scene->raycastClosestShape(NxRay(NxVec3(value(), 30, value()), NxVec3(0, -1, 0)), NX_ALL_SHAPES, hit);
            break;
        }
        case 13:
        {
            NxShape* out[16];
            scene->overlapSphereShapes(NxSphere(NxVec3(value(), value(), value()), value()), NX_ALL_SHAPES, 16, out, nullptr);
            break;
        }
        case 14:
        {
            NxSweepQueryHit hits[4];
            scene->linearCapsuleSweep(NxCapsule(NxVec3(0, 5, 0), NxVec3(0, 6, 0), value()), NxVec3(value(), -value(), 0),
                                      NX_SF_STATICS | NX_SF_DYNAMICS | NX_SF_ALL_HITS, nullptr, 4, hits, nullptr);
            break;
        }
        case 15:
            if (rng() % 2 && materials.size() < 4)
            {
                NxMaterialDesc m;
                m.dynamicFriction = value();
                m.restitution = uni(0, 1);
                if (NxMaterial* made = scene->createMaterial(m))
                    materials.push_back(made);
            }
            else if (!materials.empty())
            {
                scene->releaseMaterial(*materials.back());
                materials.pop_back();
            }
            break;
        case 16: if (a && a->getNbShapes() > 1 && s) a->releaseShape(*s); break;
        case 17:
            if (a)
            {
                NxSphereShapeDesc sp;
                sp.radius = value();
                a->createShape(sp);
            }
            break;
        case 18: if (a && a->isDynamic()) a->moveGlobalPosition(NxVec3(value(), value(), value())); break;
        default: if (a) a->setMass(value()); break;
        }
        // Nothing a caller can reach ever becomes non-finite.
        if (a && (i % 97) == 0 && std::find(actors.begin(), actors.end(), a) != actors.end())
        {
            ASSERT_TRUE(a->getGlobalPose().isFinite()) << i;
        }
    }
    EXPECT_GT(output.errors.load(), 0);
}
