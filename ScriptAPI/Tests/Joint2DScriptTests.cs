using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // 2D joints and materials from scripts: every property through the native joint with its
    // clamps, the records as values, the connected body, the run-time readings of posed joints,
    // refused records, and script-made materials.
    [TestFixture]
    public class Joint2DScriptTests
    {
        private const string kInvalid = "Invalid parameter because it was infinity or nan.";
        private readonly List<Object> m_Made = new List<Object>();

        [SetUp]
        public void StartCapture() { LifecycleCalls.StartLogCapture(); }

        [TearDown]
        public void DestroyMade()
        {
            foreach (Object o in m_Made)
                if (o != null)
                    Object.DestroyImmediate(o);
            m_Made.Clear();
        }

        // A dynamic unit box at (x, y) with the given gravity scale.
        private Rigidbody2D Body(string name, float x, float y, float gravityScale = 0)
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            go.transform.position = new Vector3(x, y, 0);
            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            go.AddComponent<BoxCollider2D>();
            body.gravityScale = gravityScale;
            return body;
        }

        private T Joint<T>(float x = 9000, float y = 0) where T : Joint2D
        {
            return Body("Jointed", x, y).gameObject.AddComponent<T>();
        }

        // Class, property, value set, value read back (clamps included).
        public static readonly object[][] s_Values = {
            new object[] { typeof(SpringJoint2D), "distance", 2.5f, 2.5f }, new object[] { typeof(SpringJoint2D), "distance", 0f, 0.005f },
            new object[] { typeof(SpringJoint2D), "dampingRatio", 0.3f, 0.3f }, new object[] { typeof(SpringJoint2D), "dampingRatio", 4f, 1f },
            new object[] { typeof(SpringJoint2D), "frequency", 3f, 3f }, new object[] { typeof(SpringJoint2D), "frequency", -1f, 0f },
            new object[] { typeof(DistanceJoint2D), "distance", 0f, 0.005f }, new object[] { typeof(DistanceJoint2D), "distance", 3f, 3f },
            new object[] { typeof(DistanceJoint2D), "maxDistanceOnly", true, true },
            new object[] { typeof(HingeJoint2D), "useMotor", true, true }, new object[] { typeof(HingeJoint2D), "useLimits", true, true },
            new object[] { typeof(SliderJoint2D), "angle", 30f, 30f }, new object[] { typeof(SliderJoint2D), "angle", 5e6f, 1e6f },
            new object[] { typeof(SliderJoint2D), "useMotor", true, true }, new object[] { typeof(SliderJoint2D), "useLimits", true, true },
            new object[] { typeof(WheelJoint2D), "useMotor", true, true }, new object[] { typeof(HingeJoint2D), "collideConnected", true, true },
        };

        [TestCaseSource("s_Values")]
        public void PropertiesRoundTripThroughTheNativeJoint(Type type, string name, object value, object expected)
        {
            Rigidbody2D body = Body("Jointed", 9000, 0);
            Component joint = body.gameObject.AddComponent(type);
            PropertyInfo p = type.GetProperty(name);
            p.SetValue(joint, value, null);
            if (expected is float)
                Assert.AreEqual((float)expected, (float)p.GetValue(joint, null), 1e-6f * Math.Max(1, Math.Abs((float)expected)));
            else
                Assert.AreEqual(expected, p.GetValue(joint, null));
        }

        [Test]
        public void RecordsAndAnchorsRoundTrip()
        {
            HingeJoint2D hinge = Joint<HingeJoint2D>();
            hinge.anchor = new Vector2(0.5f, -0.25f);
            hinge.connectedAnchor = new Vector2(3, 4);
            Assert.AreEqual(new Vector2(0.5f, -0.25f), hinge.anchor);
            Assert.AreEqual(new Vector2(3, 4), hinge.connectedAnchor);
            JointAngleLimits2D limits = new JointAngleLimits2D { lowerAngle = -20, upperAngle = 45 };
            hinge.limits = limits;
            Assert.AreEqual(-20f, hinge.limits.lowerAngle);
            Assert.AreEqual(45f, hinge.limits.upperAngle);
            Assert.IsTrue(hinge.useLimits, "assigning the limits turns them on");

            SliderJoint2D slider = Joint<SliderJoint2D>();
            slider.limits = new JointTranslationLimits2D { lowerTranslation = -1, upperTranslation = 2 };
            Assert.AreEqual(-1f, slider.limits.lowerTranslation);
            Assert.AreEqual(2f, slider.limits.upperTranslation);
            slider.motor = new JointMotor2D { motorSpeed = 15, maximumMotorForce = 2e6f };
            Assert.AreEqual(15f, slider.motor.motorSpeed, 1e-3f);
            Assert.AreEqual(1e6f, slider.motor.maximumMotorForce, "clamped");

            WheelJoint2D wheel = Joint<WheelJoint2D>();
            wheel.suspension = new JointSuspension2D { dampingRatio = 5, frequency = 3, angle = 60 };
            JointSuspension2D s = wheel.suspension;
            Assert.AreEqual(5f, s.dampingRatio, "stored as given");
            Assert.AreEqual(3f, s.frequency);
            Assert.AreEqual(60f, s.angle);
            wheel.motor = new JointMotor2D { motorSpeed = -40, maximumMotorForce = 12 };
            Assert.AreEqual(-40f, wheel.motor.motorSpeed);
            Assert.AreEqual(12f, wheel.motor.maximumMotorForce);
            Assert.IsTrue(wheel.useMotor);
        }

        [Test]
        public void AMotorReadIsAValueUntilItIsAssigned()
        {
            HingeJoint2D hinge = Joint<HingeJoint2D>();
            JointMotor2D motor = hinge.motor;
            Assert.AreEqual(0f, motor.motorSpeed);
            Assert.AreEqual(10000f, motor.maximumMotorForce);
            motor.motorSpeed = 90;
            Assert.AreEqual(0f, hinge.motor.motorSpeed, "the joint keeps its motor");
            Assert.IsFalse(hinge.useMotor);
            Rigidbody2D body = hinge.GetComponent<Rigidbody2D>();
            Assert.IsTrue(Physics2DCalls.FixedSteps(10));
            Assert.AreEqual(0f, body.angularVelocity, 1e-3f, "no motor drives the body");

            hinge.motor = motor;
            Assert.IsTrue(hinge.useMotor, "assigning turns the motor on");
            Assert.AreEqual(90f, hinge.motor.motorSpeed);
            Assert.IsTrue(Physics2DCalls.FixedSteps(10));
            Assert.AreEqual(90f, hinge.jointSpeed, 1f, "the motor turns the body");
        }

        [Test]
        public void NonFiniteRecordsAreRefusedAndChangeNothing()
        {
            HingeJoint2D hinge = Joint<HingeJoint2D>();
            SliderJoint2D slider = Joint<SliderJoint2D>();
            WheelJoint2D wheel = Joint<WheelJoint2D>();
            SpringJoint2D spring = Joint<SpringJoint2D>();
            hinge.motor = new JointMotor2D { motorSpeed = float.NaN, maximumMotorForce = 1 };
            hinge.limits = new JointAngleLimits2D { lowerAngle = 0, upperAngle = float.PositiveInfinity };
            slider.limits = new JointTranslationLimits2D { lowerTranslation = float.NaN, upperTranslation = 1 };
            slider.angle = float.NaN;
            wheel.suspension = new JointSuspension2D { dampingRatio = 0.5f, frequency = float.NaN, angle = 0 };
            spring.distance = float.NegativeInfinity;
            hinge.anchor = new Vector2(float.NaN, 0);
            Assert.AreEqual(7, LifecycleCalls.CapturedLogCount(kInvalid, -1));
            Assert.IsFalse(hinge.useMotor);
            Assert.IsFalse(hinge.useLimits);
            Assert.AreEqual(359f, hinge.limits.upperAngle);
            Assert.AreEqual(0f, slider.limits.lowerTranslation);
            Assert.AreEqual(0f, slider.angle);
            Assert.AreEqual(2f, wheel.suspension.frequency);
            Assert.AreEqual(1f, spring.distance);
            Assert.AreEqual(Vector2.zero, hinge.anchor);
        }

        [Test]
        public void TheConnectedBodyIsAScriptBodyTheGroundOrNull()
        {
            Rigidbody2D other = Body("Other", 9005, 0);
            DistanceJoint2D joint = Joint<DistanceJoint2D>();
            Assert.IsNull(joint.connectedBody);
            joint.connectedBody = other;
            Assert.AreSame(other, joint.connectedBody);
            Object.DestroyImmediate(other.gameObject);
            Assert.IsTrue(joint.connectedBody == null, "a destroyed body reads null");
            Assert.IsNull(joint.connectedBody);

            // Tied to the ground, a body under gravity hangs on its joint.
            Rigidbody2D hung = Body("Hung", 9010, 0, 1);
            HingeJoint2D hinge = hung.gameObject.AddComponent<HingeJoint2D>();
            hinge.connectedBody = null;
            hinge.connectedAnchor = new Vector2(9010, 0);
            Rigidbody2D free = Body("Free", 9020, 0, 1);
            Assert.IsTrue(Physics2DCalls.FixedSteps(25));
            Assert.AreEqual(0f, hung.position.y, 0.01f, "held by the ground body");
            Assert.Less(free.position.y, -1f, "a free body falls");
            Assert.AreEqual(9.81f, hinge.GetReactionForce(0.02f).magnitude, 0.1f, "the joint carries the weight of mass 1");
            Assert.AreEqual(Vector2.zero, hinge.GetReactionForce(0), "no step, no force");
            Assert.AreEqual(0f, hinge.GetReactionTorque(0));
        }

        [Test]
        public void PosedHingesAndSlidersReadTheirState()
        {
            // A hinge at the body's centre, tied to the ground, turned against its limits (the joint
            // angle is the ground's turn against the body's).
            Rigidbody2D body = Body("Hinged", 9030, 0);
            HingeJoint2D hinge = body.gameObject.AddComponent<HingeJoint2D>();
            hinge.connectedAnchor = new Vector2(9030, 0);
            hinge.limits = new JointAngleLimits2D { lowerAngle = -10, upperAngle = 30 };
            Assert.AreEqual(JointLimitState2D.Inactive, hinge.limitState);
            Assert.AreEqual(0f, hinge.referenceAngle);
            body.angularVelocity = 360;
            Assert.IsTrue(Physics2DCalls.FixedSteps(20));
            Assert.AreEqual(JointLimitState2D.LowerLimit, hinge.limitState);
            Assert.AreEqual(-10f, hinge.jointAngle, 1.5f);
            Assert.AreEqual(-body.rotation, hinge.jointAngle, 0.1f, "the body's own turn");
            Assert.AreEqual(0f, hinge.jointSpeed, 1f);
            body.angularVelocity = -720;
            Assert.IsTrue(Physics2DCalls.FixedSteps(20));
            Assert.AreEqual(JointLimitState2D.UpperLimit, hinge.limitState);
            Assert.AreEqual(30f, hinge.jointAngle, 1.5f);
            hinge.limits = new JointAngleLimits2D { lowerAngle = 5, upperAngle = 5 };
            Assert.AreEqual(JointLimitState2D.EqualLimits, hinge.limitState);

            // A slider along x: the body pushed along +x moves the ground back along the axis, to the
            // lower translation limit.
            Rigidbody2D sliding = Body("Sliding", 9040, 0);
            SliderJoint2D slider = sliding.gameObject.AddComponent<SliderJoint2D>();
            slider.connectedAnchor = new Vector2(9040, 0);
            slider.limits = new JointTranslationLimits2D { lowerTranslation = -1, upperTranslation = 0.5f };
            sliding.velocity = new Vector2(5, 3);
            Assert.IsTrue(Physics2DCalls.FixedSteps(20));
            Assert.AreEqual(-1f, slider.jointTranslation, 0.02f);
            Assert.AreEqual(JointLimitState2D.LowerLimit, slider.limitState);
            Assert.AreEqual(9041f, sliding.position.x, 0.02f);
            Assert.AreEqual(0f, sliding.position.y, 0.01f, "held on the axis");
            Assert.AreEqual(0f, slider.GetMotorForce(0.02f), "no motor");
        }

        [Test]
        public void QueriesWithoutAnEngineJointAnswerZero()
        {
            HingeJoint2D hinge = Joint<HingeJoint2D>();
            hinge.enabled = false;
            Assert.AreEqual(0f, hinge.jointAngle);
            Assert.AreEqual(0f, hinge.GetMotorTorque(0.02f));
            Assert.AreEqual(Vector2.zero, hinge.GetReactionForce(0.02f));
            WheelJoint2D wheel = Joint<WheelJoint2D>();
            wheel.enabled = false;
            Assert.AreEqual(0f, wheel.jointTranslation);
            Assert.AreEqual(0f, wheel.GetMotorTorque(0.02f));
        }

        [Test]
        public void ScriptMaterialsAreRunTimeObjectsBoundToTheirHandles()
        {
            PhysicsMaterial2D plain = new PhysicsMaterial2D();
            m_Made.Add(plain);
            Assert.AreEqual("", plain.name);
            Assert.AreEqual(0.4f, plain.friction, 1e-6f);
            Assert.AreEqual(0f, plain.bounciness);
            Assert.Less(plain.GetInstanceID(), 0, "a run-time instance ID");

            PhysicsMaterial2D ice = new PhysicsMaterial2D("Ice");
            m_Made.Add(ice);
            Assert.AreEqual("Ice", ice.name);
            ice.friction = 0;
            ice.bounciness = 2;
            Assert.AreEqual(0f, ice.friction);
            Assert.AreEqual(1f, ice.bounciness, "clamped to 1");
            ice.friction = float.NaN;
            Assert.AreEqual(0f, ice.friction, "NaN lands on 0");

            // A bouncy material applies when the collider rebuilds: the ball comes back up.
            Rigidbody2D ball = Body("Ball", 9050, 1, 1);
            GameObject floor = new GameObject("Floor");
            m_Made.Add(floor);
            floor.transform.position = new Vector3(9050, 0, 0);
            floor.AddComponent<EdgeCollider2D>().points = new[] { new Vector2(-3, -0.5f), new Vector2(3, -0.5f) };
            BoxCollider2D box = ball.GetComponent<BoxCollider2D>();
            box.sharedMaterial = ice;
            box.size = new Vector2(0.9f, 0.9f);
            float lowest = float.MaxValue, highestAfter = float.MinValue;
            for (int i = 0; i < 60; ++i)
            {
                Assert.IsTrue(Physics2DCalls.FixedSteps(1));
                if (ball.position.y < lowest)
                    lowest = ball.position.y;
                else if (lowest < 0.1f)
                    highestAfter = Math.Max(highestAfter, ball.position.y);
            }
            Assert.Less(lowest, 0.1f, "the ball reached the floor");
            Assert.Greater(highestAfter, 0.5f, "and bounced back up");
        }
    }
}
