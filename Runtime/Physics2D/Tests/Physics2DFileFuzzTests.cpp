// Damaged copies of one serialized file holding a 2D settings object, a 2D material, a game object
// with a Rigidbody2D, a box, a circle, an edge and a polygon collider (a concave path and a
// triangle) and the five joints, and a second game object with the Rigidbody2D the joints connect
// to, a child of the first: truncated at every byte of the object data, and every word replaced by a boundary value (NaN,
// infinities, 1e30 and -1 among them; a damaged connected-body reference names a missing object or
// one that is no Rigidbody2D, which counts as none). The settings are loaded (their after-load pushes
// gravity and the solver values into the world); each loaded game object is cloned into play.
// Whatever reaches Box2D must be finite (it aborts on what is not), the matrix always holds 32
// words, and a frame runs over it.

#include "Runtime/Objects/Components/CloneObject.h"
#include "Runtime/Objects/Persistence/PathNamePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Core/Files/File.h"
#include "Runtime/Physics2D/Joints2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Tests/Physics2DTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include <box2d/box2d.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace Physics2DFileFuzzTestsFile
{
const uint32_t kBoundaryValues[] = {0u, 0xFFFFFFFFu, 0x7FC00000u /* NaN */, 0x7F800000u /* +inf */,
                                    0xFF800000u /* -inf */, 0x7149F2CAu /* 1e30 */, 0xBF800000u /* -1 */};
const int kObjectCount = 17;

bool FiniteBody(const b2Body& body)
{
    return std::isfinite(body.GetPosition().x) && std::isfinite(body.GetPosition().y) && std::isfinite(body.GetAngle()) &&
           std::isfinite(body.GetMass()) && (body.GetMass() > 0 || body.GetType() != b2_dynamicBody) &&
           std::isfinite(body.GetInertia()) &&
           std::isfinite(body.GetLinearDamping()) && std::isfinite(body.GetAngularDamping()) &&
           std::isfinite(body.GetGravityScale());
}

bool FiniteFixtures(const Collider2D& collider)
{
    for (const b2Fixture* fixture : collider.GetFixtures())
    {
        const b2Shape* shape = fixture->GetShape();
        if (!std::isfinite(shape->m_radius) || !std::isfinite(fixture->GetFriction()) || !std::isfinite(fixture->GetRestitution()))
            return false;
        for (int child = 0; child < shape->GetChildCount(); ++child)
        {
            b2AABB box;
            shape->ComputeAABB(&box, fixture->GetBody()->GetTransform(), child);
            if (!box.IsValid() || !std::isfinite(box.lowerBound.x) || !std::isfinite(box.upperBound.y))
                return false;
        }
    }
    return true;
}

bool FiniteVector(const b2Vec2& v) { return std::isfinite(v.x) && std::isfinite(v.y); }

// Everything Box2D holds of the joint is finite, and its limits are in order.
bool FiniteJoint(b2Joint& joint)
{
    if (!FiniteVector(joint.GetAnchorA()) || !FiniteVector(joint.GetAnchorB()) || !FiniteVector(joint.GetReactionForce(50)) ||
        !std::isfinite(joint.GetReactionTorque(50)))
        return false;
    switch (joint.GetType())
    {
        case e_distanceJoint:
        {
            const b2DistanceJoint& d = static_cast<b2DistanceJoint&>(joint);
            return std::isfinite(d.GetLength()) && std::isfinite(d.GetMinLength()) && d.GetMinLength() <= d.GetMaxLength() &&
                   std::isfinite(d.GetStiffness()) && std::isfinite(d.GetDamping());
        }
        case e_revoluteJoint:
        {
            const b2RevoluteJoint& r = static_cast<b2RevoluteJoint&>(joint);
            return std::isfinite(r.GetLowerLimit()) && std::isfinite(r.GetUpperLimit()) && r.GetLowerLimit() <= r.GetUpperLimit() &&
                   std::isfinite(r.GetMotorSpeed()) && std::isfinite(r.GetMaxMotorTorque()) && std::isfinite(r.GetReferenceAngle());
        }
        case e_prismaticJoint:
        {
            const b2PrismaticJoint& p = static_cast<b2PrismaticJoint&>(joint);
            return std::isfinite(p.GetLowerLimit()) && std::isfinite(p.GetUpperLimit()) && p.GetLowerLimit() <= p.GetUpperLimit() &&
                   std::isfinite(p.GetMotorSpeed()) && std::isfinite(p.GetMaxMotorForce()) && FiniteVector(p.GetLocalAxisA());
        }
        case e_wheelJoint:
        {
            const b2WheelJoint& w = static_cast<b2WheelJoint&>(joint);
            return std::isfinite(w.GetStiffness()) && std::isfinite(w.GetDamping()) && std::isfinite(w.GetMotorSpeed()) &&
                   std::isfinite(w.GetMaxMotorTorque()) && FiniteVector(w.GetLocalAxisA());
        }
        default:
            return false;
    }
}

class Physics2DFileFuzz : public Physics2DTest
{
protected:
    void SetUp() override
    {
        Physics2DTest::SetUp();
        ASSERT_FALSE(m_Folder.Path().empty());
        m_Persistent.reset(new PathNamePersistentManager(0, 2));
        GameObject* body = Make(Vector3f(1, 2, 0));
        BodyOf(body)->SetMass(3);
        BodyOf(body)->SetInterpolation(kInterpolation2DInterpolate);
        m_Settings->SetGravity(Vector2f(0.5f, -3));
        m_Settings->IgnoreLayerCollision(1, 2, true);
        BoxCollider2D* box = Add<BoxCollider2D>(body);
        box->SetSize(Vector2f(2, 3));
        box->SetCenter(Vector2f(0.5f, 0.25f));
        CircleCollider2D* circle = Add<CircleCollider2D>(body);
        circle->SetRadius(0.75f);
        circle->SetCenter(Vector2f(-1, 0));
        circle->SetIsTrigger(true);
        EdgeCollider2D* edge = Add<EdgeCollider2D>(body);
        const Vector2f points[3] = {Vector2f(-1, -1), Vector2f(0, -1.5f), Vector2f(1, -1)};
        edge->SetPoints(points, 3);
        PolygonCollider2D* polygon = Add<PolygonCollider2D>(body);
        const Vector2f l[6] = {Vector2f(0, 0), Vector2f(3, 0), Vector2f(3, 1), Vector2f(1, 1), Vector2f(1, 3), Vector2f(0, 3)};
        const Vector2f triangle[3] = {Vector2f(-3, 0), Vector2f(-2, 0), Vector2f(-2, 1)};
        polygon->GetPoly().SetPathCount(2);
        polygon->GetPoly().SetPath(0, l, 6);
        polygon->GetPoly().SetPath(1, triangle, 3);
        polygon->RefreshShapes();
        m_PolygonPieces = polygon->GetShapeCount();
        ASSERT_GE(m_PolygonPieces, 3);
        // Five joints, each to the rigidbody of a second game object, with settings away from their
        // defaults.
        // The second body is a child, so that a clone of the first game object brings its own.
        GameObject* other = Make(Vector3f(3, 2, 0), true, "Other");
        TransformOf(other).SetParent(body->GetTransformPtr());
        const PPtr<Rigidbody2D> otherBody(BodyOf(other));
        DistanceJoint2D* distance = Add<DistanceJoint2D>(body);
        distance->SetDistance(1.5f);
        distance->SetMaxDistanceOnly(true);
        HingeJoint2D* hinge = Add<HingeJoint2D>(body);
        hinge->SetMotor(JointMotor2D{45, 200});
        hinge->SetLimits(JointAngleLimit2D{30, -30});
        SliderJoint2D* slider = Add<SliderJoint2D>(body);
        slider->SetAngle(60);
        slider->SetLimits(JointTranslationLimits2D{-1, 2});
        slider->SetMotor(JointMotor2D{10, 50});
        SpringJoint2D* spring = Add<SpringJoint2D>(body);
        spring->SetFrequency(3);
        spring->SetDampingRatio(0.5f);
        WheelJoint2D* wheel = Add<WheelJoint2D>(body);
        wheel->SetMotor(JointMotor2D{90, 100});
        std::vector<Joint2D*> joints = {distance, hinge, slider, spring, wheel};
        for (Joint2D* joint : joints)
        {
            joint->SetConnectedBody(otherBody);
            static_cast<AnchoredJoint2D*>(joint)->SetAnchor(Vector2f(0.5f, -0.25f));
            static_cast<AnchoredJoint2D*>(joint)->SetConnectedAnchor(Vector2f(-0.5f, 0.25f));
            ASSERT_NE(joint->GetJoint(), nullptr) << joint->GetClassName();
        }
        m_Material = static_cast<PhysicsMaterial2D*>(Object::Produce(ClassID::PhysicsMaterial2D, 0, kMemBaseObject, kCreateObjectDefault));
        m_Material->Reset();
        m_Material->SetFriction(0.3f);
        m_Material->SetBounciness(0.6f);
        box->SetMaterial(m_Material->GetInstanceID());
        SerializedFileWriter writer;
        writer.AddObject(1, *m_Settings);
        writer.AddObject(2, *body);
        writer.AddObject(3, *body->GetTransformPtr());
        writer.AddObject(4, *BodyOf(body));
        writer.AddObject(5, *box);
        writer.AddObject(6, *circle);
        writer.AddObject(7, *edge);
        writer.AddObject(8, *m_Material);
        writer.AddObject(9, *polygon);
        writer.AddObject(10, *other);
        writer.AddObject(11, *other->GetTransformPtr());
        writer.AddObject(12, *BodyOf(other));
        for (int i = 0; i < 5; ++i)
            writer.AddObject(13 + i, *joints[size_t(i)]);
        ASSERT_TRUE(writer.Build(m_Valid));
        ASSERT_TRUE(m_Damage.Init(m_Valid, kObjectCount));
        DestroyGameObjectHierarchy(*body);
        m_Settings->Reset();
        m_Settings->AfterLoad(kAwakeDefault);
    }
    void TearDown() override
    {
        DeleteObjectLocked(m_Material);
        m_Persistent.reset();
        Physics2DTest::TearDown();
    }

    // Loads the copy, checks the loaded settings and the world, plays a clone of the game object
    // and checks its body. Answers the number of objects checked.
    int LoadAndPlay(const std::vector<uint8_t>& bytes, const std::string& label, int frames = 1)
    {
        int checked = 0;
        PathNamePersistentManager& manager = *m_Persistent;
        const std::string name = label + ".assets";
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.File(name)));
        std::vector<int> ids, clones;
        for (int32_t pathID = 1; pathID <= kObjectCount; ++pathID)
            ids.push_back(manager.InstanceIDFromPathAndLocalID(name, pathID));
        for (int id : ids)
        {
            Object* object = InstanceIDToObjectOrLoad(id);
            if (Physics2DSettings* settings = dynamic_cast<Physics2DSettings*>(object))
            {
                ++checked;
                EXPECT_EQ(settings->GetLayerCollisionMatrix().size(), 32u) << label;
                EXPECT_GE(settings->GetVelocityIterations(), 1) << label;
                EXPECT_GE(settings->GetPositionIterations(), 1) << label;
                for (int i = 0; i < Physics2DSettings::kSolverValueCount; ++i)
                {
                    const float v = settings->GetSolverValue(Physics2DSettings::SolverValue(i));
                    EXPECT_TRUE(v >= Physics2DSettings::kMinSolverValue && v <= Physics2DSettings::kMaxSolverValue) << label << " " << i;
                }
                const b2Vec2 g = GetPhysics2DWorld()->GetGravity();
                EXPECT_TRUE(std::isfinite(g.x) && std::isfinite(g.y)) << label;
                if (m_StepWithLoadedSettings)
                    SetManagerPtrInContext(ManagerSlot::Physics2DSettings, settings);
                continue;
            }
            GameObject* owner = dynamic_cast<GameObject*>(object);
            if (!owner || !owner->QueryComponent<Transform>())
                continue;
            GameObject* copy = dynamic_cast<GameObject*>(Internal_CloneSingle(*owner));
            if (!copy)
                continue;
            clones.push_back(copy->GetInstanceID());
            copy->Activate(true);
            for (int i = 0; i < copy->GetComponentCount(); ++i)
                if (Collider2D* collider = dynamic_cast<Collider2D*>(&copy->GetComponentAtIndex(i)))
                {
                    ++checked;
                    EXPECT_TRUE(FiniteFixtures(*collider)) << label;
                    const PolygonCollider2D* polygon = dynamic_cast<PolygonCollider2D*>(collider);
                    if (polygon && label == "valid")
                    {
                        EXPECT_EQ(polygon->GetPolygon().GetPathCount(), 2);
                        EXPECT_EQ(polygon->GetPolygon().GetTotalPointCount(), 9u);
                        EXPECT_EQ(polygon->GetShapeCount(), m_PolygonPieces) << "the loaded paths make the same pieces";
                    }
                    // Damaged points may cross the paths into more pieces; never unbounded.
                    EXPECT_LE(collider->GetShapeCount(), dynamic_cast<PolygonCollider2D*>(collider) ? 32 : 2) << label;
                }
            for (int i = 0; i < copy->GetComponentCount(); ++i)
                if (Joint2D* joint = dynamic_cast<Joint2D*>(&copy->GetComponentAtIndex(i)))
                    if (b2Joint* engineJoint = joint->GetJoint())
                    {
                        ++checked;
                        ++m_LiveJoints;
                        EXPECT_TRUE(FiniteJoint(*engineJoint)) << label << " " << joint->GetClassName();
                        // The live setters on whatever was read.
                        if (auto* hinge = dynamic_cast<HingeJoint2D*>(joint))
                            hinge->SetLimits(hinge->GetLimits());
                        if (auto* slider = dynamic_cast<SliderJoint2D*>(joint))
                            slider->SetLimits(slider->GetLimits());
                    }
            if (Rigidbody2D* body = copy->QueryComponent<Rigidbody2D>())
                if (b2Body* b = body->GetBody())
                {
                    ++checked;
                    EXPECT_TRUE(FiniteBody(*b)) << label;
                    body->SetVelocity(Vector2f(1, 1));
                    body->MovePosition(Vector2f(2, 2));
                }
        }
        const auto framesStart = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i)
            Frame();
        m_FramesSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - framesStart).count();
        SetManagerPtrInContext(ManagerSlot::Physics2DSettings, m_Settings);
        for (int id : clones)
            if (GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(id)))
            {
                if (Rigidbody2D* body = go->QueryComponent<Rigidbody2D>())
                    if (b2Body* b = body->GetBody())
                        EXPECT_TRUE(FiniteBody(*b)) << label << " after a frame";
                for (int i = 0; i < go->GetComponentCount(); ++i)
                {
                    if (Collider2D* collider = dynamic_cast<Collider2D*>(&go->GetComponentAtIndex(i)))
                        EXPECT_TRUE(FiniteFixtures(*collider)) << label << " after a frame";
                    if (Joint2D* joint = dynamic_cast<Joint2D*>(&go->GetComponentAtIndex(i)))
                        if (b2Joint* engineJoint = joint->GetJoint())
                            EXPECT_TRUE(FiniteJoint(*engineJoint)) << label << " after a frame";
                }
                DestroyObjectImmediate(go, true);
            }
        for (int id : ids)
            if (Component* component = dynamic_cast<Component*>(InstanceIDToObjectNoLock(id)))
                if (GameObject* go = component->GetGameObjectPtr())
                    if (!go->IsBeingDestroyed() && !go->IsPersistent())
                        DestroyObjectImmediate(go, true);
        for (int id : ids)
            if (GameObject* go = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(id)))
                if (!go->IsBeingDestroyed())
                    DestroyObjectImmediate(go, true);
        for (auto it = ids.rbegin(); it != ids.rend(); ++it)
            if (InstanceIDToObjectNoLock(*it))
                DestroyObjectByInstanceID(*it);
        manager.UnloadStream(name);
        // The loaded settings pushed their values: the test's settings take the world back.
        m_Settings->AfterLoad(kAwakeDefault);
        return checked;
    }

    TemporaryDataFolder m_Folder;
    std::unique_ptr<PathNamePersistentManager> m_Persistent;
    std::vector<uint8_t> m_Valid;
    SerializedFileDamage m_Damage;
    PhysicsMaterial2D* m_Material = nullptr;
    int m_PolygonPieces = 0;
    int m_LiveJoints = 0;
    double m_FramesSeconds = 0.0; // of the last copy's frames
    bool m_StepWithLoadedSettings = false; // the frames step with the loaded settings in the slot
};
}
using namespace Physics2DFileFuzzTestsFile;

TEST_F(Physics2DFileFuzz, NothingNonFiniteReachesBox2D)
{
    // The settings, four colliders, the two bodies and the five joints.
    EXPECT_EQ(LoadAndPlay(m_Valid, "valid"), 12);
    EXPECT_EQ(m_LiveJoints, 5);
    int checked = 0;
    SerializedFileDamage::QuietConsole quiet;
    const size_t copies = m_Damage.ForEachDamagedCopy(
        kBoundaryValues, [&](const std::vector<uint8_t>& bytes, const std::string& label) { checked += LoadAndPlay(bytes, label); });
    EXPECT_GT(copies, 100u);
    EXPECT_GT(checked, 0);
}

// The stored velocity and position iterations set to 16,777,215 (one word each): the loaded
// settings keep 1,000 with one warning naming each setting, and 40 frames of the joined bodies run
// at about the valid file's pace.
TEST_F(Physics2DFileFuzz, HugeStoredIterationCountsAreBoundedWithAWarning)
{
    SerializedFile file;
    uint8_t* block = m_Valid.data();
    ASSERT_TRUE(file.InitializeReadFromMemory(&block, m_Valid.size(), 0, 0));
    const ObjectEntry* entry = file.FindEntry(1);
    ASSERT_NE(entry, nullptr);
    // The two counts follow each other (8 and 3 as written); no earlier pair of words is 8, 3.
    size_t at = 0;
    for (size_t i = entry->byteStart; i + 8 <= size_t(entry->byteStart) + entry->byteSize && !at; i += 4)
    {
        int32_t words[2];
        std::memcpy(words, &m_Valid[i], 8);
        if (words[0] == Physics2DSettings::kDefaultVelocityIterations && words[1] == Physics2DSettings::kDefaultPositionIterations)
            at = i;
    }
    ASSERT_NE(at, 0u) << "the stored iterations";
    m_StepWithLoadedSettings = true;
    {
        LogRecorder log;
        EXPECT_EQ(LoadAndPlay(m_Valid, "valid", 40), 12);
        EXPECT_TRUE(log.Entries().empty());
    }
    const double valid = m_FramesSeconds;
    std::vector<uint8_t> bytes = m_Damage.WithWord(at, 16777215u);
    PutU32(bytes, at + 4, 16777215u);
    for (int which = 0; which < 2; ++which)
    {
        LogRecorder log;
        // The velocity count alone, then both.
        EXPECT_EQ(LoadAndPlay(which == 0 ? m_Damage.WithWord(at, 16777215u) : bytes, "iterations", 40), 12);
        std::vector<std::string> warnings;
        for (const LogRecorder::Entry& e : log.Entries())
            warnings.push_back(e.message);
        ASSERT_EQ(warnings.size(), size_t(which + 1)) << (warnings.empty() ? "" : warnings[0]);
        EXPECT_NE(warnings[0].find("velocity iterations"), std::string::npos) << warnings[0];
        if (which == 1)
            EXPECT_NE(warnings[1].find("position iterations"), std::string::npos) << warnings[1];
        EXPECT_LT(m_FramesSeconds, 4 * valid + 0.25) << "40 frames; the valid file's took " << valid << " s";
    }
    // The setters store what they are given.
    m_Settings->SetVelocityIterations(5000);
    m_Settings->SetPositionIterations(2000);
    EXPECT_EQ(m_Settings->GetVelocityIterations(), 5000);
    EXPECT_EQ(m_Settings->GetPositionIterations(), 2000);
}

TEST_F(Physics2DTest, AMatrixCountBeyondTheBytesLeftIsRefused)
{
    StoredBytes bytes;
    bytes.F32(0).F32(-9.81f).Ref(0).I32(8).I32(3);
    for (float v : Physics2DSettings::kSolverDefaults)
        bytes.F32(v);
    bytes.U8(1).Align().U32(1000000);
    for (int i = 0; i < 32; ++i)
        bytes.U32(0);
    m_Settings->IgnoreLayerCollision(4, 4, true);
    EXPECT_FALSE(ReadObjectBytes(*m_Settings, bytes.data));
    ASSERT_EQ(m_Settings->GetLayerCollisionMatrix().size(), 32u);
    EXPECT_TRUE(m_Settings->GetIgnoreLayerCollision(4, 4)) << "a refused read changes nothing";
    EXPECT_FALSE(m_Settings->GetIgnoreLayerCollision(4, 5));
}
