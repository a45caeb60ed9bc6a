using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // 2D bodies from scripts: every property through the native body, bodies without an engine
    // body, forces against the fixed step, the space conversions, refused values and handles.
    [TestFixture]
    public class Rigidbody2DTests
    {
        private const string kInvalid = "Invalid parameter because it was infinity or nan.";
        private readonly List<GameObject> m_Made = new List<GameObject>();

        [SetUp]
        public void StartCapture() { LifecycleCalls.StartLogCapture(); }

        [TearDown]
        public void DestroyMade()
        {
            foreach (GameObject go in m_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            m_Made.Clear();
        }

        // A dynamic body with a centred unit box at (x, y), gravity off.
        private Rigidbody2D Body(float x, float y)
        {
            GameObject go = new GameObject("Body2D");
            m_Made.Add(go);
            go.transform.position = new Vector3(x, y, 0);
            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            Physics2DCalls.AddBoxCollider(go, 1, 1);
            body.gravityScale = 0;
            return body;
        }

        private static void Near(Vector2 expected, Vector2 actual, string what, float tolerance = 1e-4f)
        {
            Assert.LessOrEqual((expected - actual).magnitude, tolerance, what + ": expected " + expected + ", was " + actual);
        }

        // Property, value set, value read back (clamps included).
        public static readonly object[][] s_Floats = {
            new object[] { "rotation", 30f, 30f }, new object[] { "angularVelocity", 90f, 90f },
            new object[] { "mass", 2.5f, 2.5f }, new object[] { "mass", 0f, 0.0001f }, new object[] { "mass", 5e6f, 1e6f },
            new object[] { "inertia", 3f, 3f }, new object[] { "drag", 0.3f, 0.3f }, new object[] { "angularDrag", 0.7f, 0.7f },
            new object[] { "gravityScale", -2f, -2f },
        };

        [TestCaseSource("s_Floats")]
        public void FloatPropertiesRoundTrip(string name, float value, float expected)
        {
            Rigidbody2D body = Body(0, 0);
            PropertyInfo p = typeof(Rigidbody2D).GetProperty(name);
            p.SetValue(body, value, null);
            Assert.AreEqual(expected, (float)p.GetValue(body, null), 1e-3f * Math.Max(1, Math.Abs(expected)));
        }

        [Test]
        public void VectorFlagAndModePropertiesRoundTrip()
        {
            Rigidbody2D body = Body(1, 2);
            Near(new Vector2(1, 2), body.position, "position from the body");
            body.position = new Vector2(3, -4);
            Near(new Vector2(3, -4), body.position, "position");
            body.velocity = new Vector2(1.5f, -2);
            Near(new Vector2(1.5f, -2), body.velocity, "velocity");
            body.centerOfMass = new Vector2(0.25f, 0);
            Near(new Vector2(0.25f, 0), body.centerOfMass, "centre of mass");
            Near(new Vector2(3.25f, -4), body.worldCenterOfMass, "world centre of mass");
            foreach (bool flag in new[] { true, false })
            {
                body.isKinematic = flag;
                Assert.AreEqual(flag, body.isKinematic);
                body.fixedAngle = flag;
                Assert.AreEqual(flag, body.fixedAngle);
                body.simulated = !flag;
                Assert.AreEqual(!flag, body.simulated);
            }
            for (int mode = 2; mode >= 0; mode--)
            {
                body.interpolation = (RigidbodyInterpolation2D)mode;
                Assert.AreEqual(mode, (int)body.interpolation);
                body.sleepMode = (RigidbodySleepMode2D)mode;
                Assert.AreEqual(mode, (int)body.sleepMode);
            }
            body.collisionDetectionMode = CollisionDetectionMode2D.Continuous;
            Assert.AreEqual(1, (int)body.collisionDetectionMode);
            body.Sleep();
            Assert.IsTrue(body.IsSleeping());
            Assert.IsFalse(body.IsAwake());
            body.WakeUp();
            Assert.IsTrue(body.IsAwake());
        }

        [Test]
        public void ABodyWithoutAnEngineBodyAnswersFromItsTransform()
        {
            GameObject go = new GameObject("Inactive2D");
            m_Made.Add(go);
            go.transform.position = new Vector3(4, 5, 0);
            go.SetActive(false);
            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            Assert.IsTrue(body.IsAwake());
            Assert.IsFalse(body.IsSleeping());
            Assert.IsFalse(body.simulated);
            Assert.AreEqual(Vector2.zero, body.velocity);
            Assert.AreEqual(0, body.angularVelocity);
            Near(new Vector2(4, 5), body.position, "position");
            body.AddForce(new Vector2(1, 1));
            body.MovePosition(new Vector2(9, 9));
            Near(new Vector2(4, 5), body.position, "unmoved");
        }

        [Test]
        public void ForcesWaitForTheStepAndImpulsesDoNot()
        {
            Rigidbody2D body = Body(0, 0);
            body.mass = 2;
            body.AddForce(new Vector2(10, 0));
            body.AddTorque(5);
            Assert.AreEqual(Vector2.zero, body.velocity, "a force changes nothing before the step");
            Assert.AreEqual(0, body.angularVelocity);
            Assert.IsTrue(Physics2DCalls.FixedSteps(1));
            float dt = Time.fixedDeltaTime;
            Near(new Vector2(10 / 2f * dt, 0), body.velocity, "after one step", 1e-3f);
            Assert.Greater(body.angularVelocity, 0);

            Rigidbody2D kicked = Body(10, 0);
            kicked.mass = 2;
            kicked.AddForce(new Vector2(0, 4), ForceMode2D.Impulse);
            Near(new Vector2(0, 2), kicked.velocity, "an impulse applies at once");
        }

        [Test]
        public void ConversionsMatchTheHandComputedPose()
        {
            Rigidbody2D body = Body(2, 3);
            body.rotation = 90;
            body.velocity = new Vector2(1, 0);
            body.angularVelocity = 90;
            float w = Mathf.PI / 2;
            Near(new Vector2(1, 0), body.GetPoint(new Vector2(2, 4)), "GetPoint");
            Near(new Vector2(2, 4), body.GetRelativePoint(new Vector2(1, 0)), "GetRelativePoint");
            Near(new Vector2(1, 0), body.GetVector(new Vector2(0, 1)), "GetVector");
            Near(new Vector2(0, 1), body.GetRelativeVector(new Vector2(1, 0)), "GetRelativeVector");
            Near(new Vector2(1 - w, 0), body.GetPointVelocity(new Vector2(2, 4)), "GetPointVelocity");
            Near(new Vector2(1 - w, 0), body.GetRelativePointVelocity(new Vector2(1, 0)), "GetRelativePointVelocity");
        }

        [Test]
        public void MovePositionArrivesInOneStep()
        {
            Rigidbody2D body = Body(0, 0);
            body.MovePosition(new Vector2(1, 0.5f));
            Assert.IsTrue(Physics2DCalls.FixedSteps(1));
            Near(new Vector2(1, 0.5f), body.position, "after one step", 1e-3f);
            body.MoveRotation(45);
            Assert.IsTrue(Physics2DCalls.FixedSteps(1));
            Assert.AreEqual(45, body.rotation, 1e-2f);
        }

        public static readonly float[] s_NonFinite = { float.NaN, float.PositiveInfinity, float.NegativeInfinity };

        [Test]
        public void NonFiniteValuesAreRefusedWithTheEngineText([ValueSource("s_NonFinite")] float bad)
        {
            Rigidbody2D body = Body(1, 1);
            body.velocity = new Vector2(1, 0);
            body.mass = 2;
            Vector2 b = new Vector2(bad, 0);
            Action[] calls = {
                () => body.position = b, () => body.rotation = bad, () => body.velocity = b, () => body.angularVelocity = bad,
                () => body.mass = bad, () => body.centerOfMass = b, () => body.inertia = bad, () => body.drag = bad,
                () => body.angularDrag = bad, () => body.gravityScale = bad, () => body.MovePosition(b), () => body.MoveRotation(bad),
                () => body.AddForce(b), () => body.AddRelativeForce(b, ForceMode2D.Impulse), () => body.AddForceAtPosition(Vector2.zero, b),
                () => body.AddTorque(bad),
            };
            foreach (Action call in calls)
                call();
            Assert.AreEqual(calls.Length, LifecycleCalls.CapturedLogCount(kInvalid, -1));
            Near(new Vector2(1, 1), body.position, "position");
            Near(new Vector2(1, 0), body.velocity, "velocity");
            Assert.AreEqual(2, body.mass);
            Assert.AreEqual(0, body.gravityScale);
            Assert.IsTrue(Physics2DCalls.FixedSteps(1));
            Assert.IsFalse(float.IsNaN(body.position.x) || float.IsNaN(body.rotation));
        }

        // A destroyed body, a handle repointed at a game object and one at a collider.
        public static readonly string[] s_BadHandles = { "destroyed", "other class", "collider" };

        [Test]
        public void BadHandlesRaiseAnEmptyNullReference([ValueSource("s_BadHandles")] string kind)
        {
            Rigidbody2D body = Body(0, 0);
            Rigidbody2D handle = body;
            if (kind == "destroyed")
                Object.DestroyImmediate(body);
            else
            {
                Rigidbody2D spare = Body(5, 5);
                PhysicsCalls.PointHandleAt(spare, kind == "collider" ? (Object)Physics2DCalls.ColliderOf(body.gameObject) : body.gameObject);
                handle = spare;
            }
            Vector2 before = body != null ? body.velocity : Vector2.zero;
            Action[] calls = {
                () => { float m = handle.mass; }, () => handle.mass = 3, () => handle.velocity = Vector2.one,
                () => { Vector2 v = handle.position; }, () => handle.AddForce(Vector2.one), () => handle.AddTorque(1),
                () => handle.GetPoint(Vector2.one), () => handle.IsSleeping(), () => handle.WakeUp(), () => handle.isKinematic = true,
                () => handle.MovePosition(Vector2.one), () => { RigidbodyInterpolation2D i = handle.interpolation; },
            };
            for (int i = 0; i < calls.Length; i++)
            {
                NullReferenceException e = Assert.Throws<NullReferenceException>(() => calls[i](), "call " + i);
                Assert.AreEqual(new NullReferenceException("").Message, e.Message, "call " + i);
            }
            if (body != null)
            {
                Assert.AreEqual(before, body.velocity);
                Assert.IsFalse(body.isKinematic);
            }
        }

        [Test]
        public void TheTypedPropertiesAnswerTheBody()
        {
            Rigidbody2D body = Body(0, 0);
            Assert.AreSame(body, body.gameObject.rigidbody2D);
            Assert.AreSame(body, body.transform.rigidbody2D);
            Assert.AreSame(body, Physics2DCalls.ColliderOf(body.gameObject).attachedRigidbody);
        }
    }

    // The 2D settings and ignore rules from scripts, and the dragged-bodies list.
    [TestFixture]
    public class Physics2DSettingsTests
    {
        private readonly List<GameObject> m_Made = new List<GameObject>();
        private Dictionary<string, object> m_Saved;

        private static PropertyInfo[] SettingProperties()
        {
            return typeof(Physics2D).GetProperties(BindingFlags.Public | BindingFlags.Static);
        }

        [SetUp]
        public void Save()
        {
            LifecycleCalls.StartLogCapture();
            m_Saved = new Dictionary<string, object>();
            foreach (PropertyInfo p in SettingProperties())
                m_Saved[p.Name] = p.GetValue(null, null);
        }

        [TearDown]
        public void Restore()
        {
            foreach (PropertyInfo p in SettingProperties())
                p.SetValue(null, m_Saved[p.Name], null);
            foreach (GameObject go in m_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            m_Made.Clear();
            Physics2D.SetDraggedBodiesKinematic(false, null);
        }

        public static readonly object[][] s_Values = {
            new object[] { "velocityIterations", 12, 12 }, new object[] { "velocityIterations", 0, 1 },
            new object[] { "positionIterations", 5, 5 }, new object[] { "positionIterations", -3, 1 },
            new object[] { "raycastsHitTriggers", false, false }, new object[] { "raycastsHitTriggers", true, true },
            new object[] { "velocityThreshold", 2.5f, 2.5f }, new object[] { "velocityThreshold", 0f, 0.0001f },
            new object[] { "maxLinearCorrection", 0.4f, 0.4f }, new object[] { "maxAngularCorrection", 9f, 9f },
            new object[] { "maxTranslationSpeed", 2e6f, 1e6f }, new object[] { "maxRotationSpeed", 180f, 180f },
            new object[] { "baumgarteScale", 0.3f, 0.3f }, new object[] { "baumgarteTOIScale", -1f, 0.0001f },
            new object[] { "timeToSleep", 1.5f, 1.5f }, new object[] { "linearSleepTolerance", 0.02f, 0.02f },
            new object[] { "angularSleepTolerance", 4f, 4f }, new object[] { "angularSleepTolerance", float.NaN, 2f },
        };

        [TestCaseSource("s_Values")]
        public void SettingsRoundTripWithTheirClamps(string name, object value, object expected)
        {
            PropertyInfo p = typeof(Physics2D).GetProperty(name);
            if (value is float && float.IsNaN((float)value))
                p.SetValue(null, 2f, null);
            p.SetValue(null, value, null);
            Assert.AreEqual(expected, p.GetValue(null, null));
        }

        [Test]
        public void GravityRoundTripsAndWakesSleepingBodies()
        {
            GameObject go = new GameObject("Sleeper2D");
            m_Made.Add(go);
            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            Physics2DCalls.AddBoxCollider(go, 1, 1);
            body.Sleep();
            Assert.IsTrue(body.IsSleeping());
            Physics2D.gravity = new Vector2(1, -3);
            Assert.AreEqual(new Vector2(1, -3), Physics2D.gravity);
            Assert.IsTrue(body.IsAwake());
        }

        [Test]
        public void LayerRulesCheckTheirLayers()
        {
            Physics2D.IgnoreLayerCollision(3, 7);
            Assert.IsTrue(Physics2D.GetIgnoreLayerCollision(7, 3));
            Physics2D.IgnoreLayerCollision(7, 3, false);
            Assert.IsFalse(Physics2D.GetIgnoreLayerCollision(3, 7));
            Physics2D.IgnoreLayerCollision(32, 0);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Failed IgnoreLayerCollision : layer numbers must be between 0 and 31", -1));
            Assert.IsFalse(Physics2D.GetIgnoreLayerCollision(-1, 0));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31", -1));
            for (int layer = 0; layer < 32; layer++)
                Assert.IsFalse(Physics2D.GetIgnoreLayerCollision(0, layer), "layer " + layer);
        }

        [Test]
        public void ColliderRulesIgnorePairsOfTwo()
        {
            GameObject a = new GameObject("A2D"), b = new GameObject("B2D");
            m_Made.Add(a);
            m_Made.Add(b);
            Collider2D ca = Physics2DCalls.AddBoxCollider(a, 1, 1), cb = Physics2DCalls.AddCircleCollider(b, 1);
            Physics2D.IgnoreCollision(null, ca);
            Physics2D.IgnoreCollision(ca, ca);
            Assert.IsFalse(Physics2D.GetIgnoreCollision(ca, ca));
            Assert.IsFalse(Physics2D.GetIgnoreCollision(null, ca));
            Assert.IsFalse(Physics2D.GetIgnoreCollision(ca, cb));
            Physics2D.IgnoreCollision(ca, cb);
            Assert.IsTrue(Physics2D.GetIgnoreCollision(cb, ca));
            Physics2D.IgnoreCollision(cb, ca, false);
            Assert.IsFalse(Physics2D.GetIgnoreCollision(ca, cb));
        }

        [Test]
        public void BoolsArrivingAsTwoReadTrue()
        {
            GameObject a = new GameObject("RawA2D"), b = new GameObject("RawB2D");
            m_Made.Add(a);
            m_Made.Add(b);
            Rigidbody2D body = a.AddComponent<Rigidbody2D>();
            Collider2D ca = Physics2DCalls.AddBoxCollider(a, 1, 1), cb = Physics2DCalls.AddBoxCollider(b, 1, 1);
            body.simulated = false;
            Physics2D.raycastsHitTriggers = false;
            Physics2DCalls.SetBoolsRaw(body, ca, cb, 2);
            Assert.IsTrue(body.isKinematic);
            Assert.IsTrue(body.fixedAngle);
            Assert.IsTrue(body.simulated);
            Assert.IsTrue(Physics2D.raycastsHitTriggers);
            Assert.IsTrue(Physics2D.GetIgnoreCollision(ca, cb));
            Physics2DCalls.SetBoolsRaw(body, ca, cb, 0);
            Assert.IsFalse(body.isKinematic || body.fixedAngle || body.simulated || Physics2D.raycastsHitTriggers);
            Assert.IsFalse(Physics2D.GetIgnoreCollision(ca, cb));
        }

        private Rigidbody2D BodyOn(GameObject go, bool kinematic)
        {
            Rigidbody2D body = go.AddComponent<Rigidbody2D>();
            body.isKinematic = kinematic;
            return body;
        }

        [Test]
        public void DraggedBodiesAreMadeKinematicAndRestored()
        {
            GameObject a = new GameObject("DragA"), aChild = new GameObject("DragAChild"), b = new GameObject("DragB"), c = new GameObject("DragC");
            m_Made.AddRange(new[] { a, aChild, b, c });
            aChild.transform.parent = a.transform;
            Rigidbody2D ra = BodyOn(a, false), rChild = BodyOn(aChild, false), rb = BodyOn(b, true), rc = BodyOn(c, false);

            Physics2D.SetDraggedBodiesKinematic(true, new[] { a, b });
            Assert.IsTrue(ra.isKinematic && rChild.isKinematic && rb.isKinematic);
            Assert.IsFalse(rc.isKinematic);

            Physics2D.SetDraggedBodiesKinematic(true, new[] { c });
            Assert.IsFalse(ra.isKinematic || rChild.isKinematic, "the first set restored");
            Assert.IsTrue(rb.isKinematic, "an already kinematic body is not listed");
            Assert.IsTrue(rc.isKinematic);

            Physics2D.SetDraggedBodiesKinematic(false, new[] { a });
            Assert.IsFalse(rc.isKinematic || ra.isKinematic);
            Assert.IsTrue(rb.isKinematic);
        }
    }
}
