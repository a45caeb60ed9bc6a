// The wheel collider over the real kit: a car resting on its suspensions, motor and brake,
// steering, revolutions, scale, the ground hit, the material and rigidbody errors, refused input
// and the stored bytes.

#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Physics/Tests/RigidbodyTestSupport.h"
#include "Runtime/Physics/WheelCollider.h"

#include <cmath>
#include <limits>

namespace
{
class WheelColliderTest : public RigidbodyTest
{
protected:
    GameObject* car = nullptr;
    WheelCollider* wheels[4] = {};

    static WheelCollider& WheelOf(GameObject* gameObject) { return *gameObject->QueryComponent<WheelCollider>(); }

    // A 1,000 kg box on four wheels (radius 0.4, travel 0.3, spring 35,000, damper 4,500) over a
    // floor 200 m wide.
    void BuildCar()
    {
        GameObject* floor = Make("BoxCollider", Vector3f(0, -0.5f, 0), "Floor");
        ColliderOf<BoxCollider>(floor)->SetSize(Vector3f(200, 1, 200));
        car = Body("BoxCollider", Vector3f(0, 0.9f, 0), "Car");
        ColliderOf<BoxCollider>(car)->SetSize(Vector3f(2, 0.5f, 4));
        BodyOf(car)->SetMass(1000);
        const float x[4] = {-0.9f, 0.9f, -0.9f, 0.9f}, z[4] = {-1.6f, -1.6f, 1.6f, 1.6f};
        for (int i = 0; i < 4; ++i)
        {
            GameObject* wheel = Make("WheelCollider", Vector3f(x[i], 0.7f, z[i]), "Wheel");
            TransformOf(wheel).SetParent(&TransformOf(car));
            WheelCollider& w = WheelOf(wheel);
            // Made before it had a parent: a new parent does not re-create a wheel.
            w.SetEnabled(false);
            w.SetEnabled(true);
            w.SetRadius(0.4f);
            w.SetSuspensionDistance(0.3f);
            w.SetSuspensionSpring(JointSpring{35000, 4500, 0});
            w.SetMass(20);
            wheels[i] = &w;
        }
    }
    static float Compression(const WheelCollider& w, const WheelHit& hit)
    {
        const Vector3f origin = w.GetTransformPtr()->TransformPoint(w.GetCenter());
        return w.GetWorldSuspensionDistance() - ((origin.y - hit.point.y) - w.GetWorldRadius());
    }
};

TEST_F(WheelColliderTest, FourWheelsCarryTheCarAtTheSpringsStaticCompression)
{
    BuildCar();
    for (WheelCollider* w : wheels)
        ASSERT_NE(w->GetWheelShape(), nullptr);
    Frames(300);
    const float expected = 1000 * 9.81f / (4 * 35000);
    for (WheelCollider* w : wheels)
    {
        WheelHit hit;
        ASSERT_TRUE(w->GetGroundHit(hit));
        EXPECT_TRUE(w->IsGrounded());
        EXPECT_NEAR(Compression(*w, hit), expected, 0.05f * expected);
        EXPECT_EQ(hit.collider->GetGameObject().GetName(), std::string("Floor"));
        EXPECT_NEAR(hit.force, 1000 * 9.81f / 4, 0.05f * 1000 * 9.81f / 4);
        EXPECT_EQ(w->GetShape()->getMaterial(), 2) << "the frictionless material";
    }
}

TEST_F(WheelColliderTest, MotorTorqueDrivesTheCarAndBrakeTorqueStopsIt)
{
    BuildCar();
    Frames(50);
    for (WheelCollider* w : wheels)
        w->SetMotorTorque(400);
    EXPECT_FLOAT_EQ(wheels[0]->GetMotorTorque(), 400);
    Frames(100);
    EXPECT_GT(BodyOf(car)->GetVelocity().z, 1.0f);
    EXPECT_NEAR(wheels[0]->GetRpm(), wheels[0]->GetWheelShape()->getAxleSpeed() / 6.2831855f * 60, 1e-3f);
    EXPECT_GT(wheels[0]->GetRpm(), 0);
    for (WheelCollider* w : wheels)
    {
        w->SetMotorTorque(0);
        w->SetBrakeTorque(5000);
    }
    Frames(150);
    EXPECT_LT(std::fabs(BodyOf(car)->GetVelocity().z), 0.05f);
    EXPECT_NEAR(wheels[0]->GetRpm(), 0, 0.1f);
}

TEST_F(WheelColliderTest, SteeringReadsBackInDegreesAndNothingWithoutAShape)
{
    BuildCar();
    wheels[0]->SetSteerAngle(90);
    EXPECT_NEAR(wheels[0]->GetSteerAngle(), 90, 1e-4f);
    EXPECT_NEAR(wheels[0]->GetWheelShape()->getSteerAngle(), 3.1415927f / 2, 1e-6f);
    wheels[0]->SetEnabled(false);
    EXPECT_EQ(wheels[0]->GetSteerAngle(), 0);
    EXPECT_EQ(wheels[0]->GetRpm(), 0);
    EXPECT_EQ(wheels[0]->GetMotorTorque(), 0);
    WheelHit hit;
    EXPECT_FALSE(wheels[0]->GetGroundHit(hit));
}

TEST_F(WheelColliderTest, YScaleSizesTheWheelAndXAndZDoNot)
{
    BuildCar();
    NxWheelShape* shape = wheels[1]->GetWheelShape();
    TransformOf(wheels[1]->GetGameObjectPtr()).SetLocalScale(Vector3f(5, 2, 7));
    EXPECT_FLOAT_EQ(shape->getRadius(), 0.8f);
    EXPECT_FLOAT_EQ(shape->getSuspensionTravel(), 0.6f);
    TransformOf(wheels[1]->GetGameObjectPtr()).SetLocalScale(Vector3f(0.5f, -2, 3));
    EXPECT_FLOAT_EQ(shape->getRadius(), 0.8f);
    EXPECT_FLOAT_EQ(shape->getSuspensionTravel(), 0.6f);
}

TEST_F(WheelColliderTest, InTheAirThereIsNoGroundHit)
{
    BuildCar();
    BodyOf(car)->SetPosition(Vector3f(0, 30, 0));
    Frame();
    WheelHit hit;
    EXPECT_FALSE(wheels[0]->GetGroundHit(hit));
    EXPECT_FALSE(wheels[0]->IsGrounded());
}

TEST_F(WheelColliderTest, AMaterialIsRefusedAndTheFrictionlessOneStays)
{
    BuildCar();
    PhysicMaterial* material = MakeMaterial("Rubber");
    LogRecorder log;
    wheels[0]->SetMaterial(PPtr<PhysicMaterial>(material));
    EXPECT_EQ(log.Count("Setting the Material property is not supported for Colliders of type WheelCollider."), 1u);
    EXPECT_EQ(wheels[0]->GetShape()->getMaterial(), 2);
    DestroyMaterial(material);
}

TEST_F(WheelColliderTest, WithoutARigidbodyTheWheelLogsAndHasNoShape)
{
    BuildCar();
    LogRecorder log;
    DestroyObjectImmediateWithRules(BodyOf(car), false);
    for (WheelCollider* w : wheels)
        EXPECT_EQ(w->GetShape(), nullptr);
    EXPECT_GE(log.Count("WheelCollider requires an attached Rigidbody to function."), 4u);
    const size_t before = log.Count("WheelCollider requires an attached Rigidbody to function.");
    wheels[0]->SetEnabled(false);
    wheels[0]->SetEnabled(true);
    EXPECT_EQ(log.Count("WheelCollider requires an attached Rigidbody to function."), before + 1);
    EXPECT_EQ(wheels[0]->GetShape(), nullptr);
}

TEST_F(WheelColliderTest, NonFiniteInputsAreRefused)
{
    BuildCar();
    LogRecorder log;
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    wheels[0]->SetMotorTorque(nan);
    wheels[0]->SetBrakeTorque(inf);
    wheels[0]->SetSteerAngle(-inf);
    wheels[0]->SetRadius(nan);
    wheels[0]->SetForwardFriction(WheelFrictionCurve{1, nan, 2, 1, 1});
    EXPECT_EQ(log.Count("Invalid parameter because it was infinity or nan."), 5u);
    EXPECT_EQ(wheels[0]->GetMotorTorque(), 0);
    EXPECT_EQ(wheels[0]->GetBrakeTorque(), 0);
    EXPECT_EQ(wheels[0]->GetSteerAngle(), 0);
    EXPECT_EQ(wheels[0]->GetRadius(), 0.4f);
    EXPECT_EQ(wheels[0]->GetForwardFriction().extremumValue, 20000);
    wheels[0]->SetMass(-3);
    EXPECT_EQ(wheels[0]->GetMass(), 0.00001f);
}

TEST_F(WheelColliderTest, StoredBytesHaveNoMaterialAndNoTrigger)
{
    BuildCar();
    WheelCollider& w = *wheels[0];
    const std::vector<uint8_t> expected = StoredBytes()
                                              .Ref(w.GetGameObjectPtr()->GetInstanceID())
                                              .F32(0).F32(0).F32(0)
                                              .F32(0.4f)
                                              .F32(0.3f)
                                              .F32(35000).F32(4500).F32(0)
                                              .F32(20)
                                              .F32(1).F32(20000).F32(2).F32(10000).F32(1)
                                              .F32(1).F32(20000).F32(2).F32(10000).F32(1)
                                              .U8(1)
                                              .Align()
                                              .data;
    EXPECT_EQ(WriteObjectBytes(w), expected);
    // Damaged values come back finite.
    std::vector<uint8_t> damaged = expected;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PutU32(damaged, 8 + 12, *reinterpret_cast<const uint32_t*>(&nan));
    PutU32(damaged, 8 + 36 + 4, *reinterpret_cast<const uint32_t*>(&nan));
    ASSERT_TRUE(ReadObjectBytes(w, damaged));
    w.AfterLoad(kAwakeDefault);
    EXPECT_TRUE(std::isfinite(w.GetRadius()));
    EXPECT_TRUE(std::isfinite(w.GetForwardFriction().extremumValue));
    ASSERT_NE(w.GetWheelShape(), nullptr);
    EXPECT_TRUE(std::isfinite(w.GetWheelShape()->getRadius()));
}
} // namespace
