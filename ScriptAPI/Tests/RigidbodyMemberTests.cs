using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The rigid body's script members over the real kit: a 1 kg sphere body of radius 0.5 with
    // gravity off, stepped by the fixed step (0.02 s), far from the other fixtures' objects.
    [TestFixture]
    public class RigidbodyMemberTests
    {
        private const float kStep = 0.02f;
        private static readonly Vector3 kV = new Vector3(1, 2, 3);
        private readonly List<GameObject> m_Made = new List<GameObject>();

        [TearDown]
        public void DestroyMade()
        {
            foreach (GameObject go in m_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            m_Made.Clear();
        }

        private GameObject Make(string name, Vector3 position)
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            go.transform.position = position;
            return go;
        }

        private Rigidbody Sphere(Vector3 position, float yawDegrees = 0, bool kinematic = false)
        {
            GameObject go = Make("Sphere", position);
            go.transform.rotation = Quaternion.Euler(0, yawDegrees, 0);
            go.AddComponent<SphereCollider>();
            Rigidbody body = go.AddComponent<Rigidbody>();
            body.useGravity = false;
            body.mass = 1;
            body.isKinematic = kinematic;
            return body;
        }

        private static void Step(int count = 1) { Assert.IsTrue(RigidbodyCalls.FixedSteps(count)); }

        // Within 1e-4 of the larger magnitude per component (an absolute 1e-6 around zero).
        private static void AssertClose(Vector3 expected, Vector3 actual, string what)
        {
            for (int i = 0; i < 3; ++i)
            {
                float tolerance = Math.Max(1e-4f * Math.Abs(expected[i]), 1e-6f);
                Assert.AreEqual(expected[i], actual[i], tolerance, what + " component " + i + ": " + actual);
            }
        }

        private static IEnumerable<TestCaseData> ForceRows()
        {
            Vector3 small = new Vector3(0.02f, 0.04f, 0.06f);
            yield return Row("AddForce(x, y, z)", b => b.AddForce(1, 2, 3), small);
            yield return Row("AddForce(v)", b => b.AddForce(kV), small);
            yield return Row("AddForce(v, Force)", b => b.AddForce(kV, ForceMode.Force), small);
            yield return Row("AddForce(x, y, z, Force)", b => b.AddForce(1, 2, 3, ForceMode.Force), small);
            yield return Row("AddForce(x, y, z, Impulse)", b => b.AddForce(1, 2, 3, ForceMode.Impulse), kV);
            yield return Row("AddForce(v, VelocityChange)", b => b.AddForce(kV, ForceMode.VelocityChange), kV);
            yield return Row("AddRelativeForce(x, y, z) unturned", b => b.AddRelativeForce(1, 2, 3), small);
            yield return Row("AddRelativeForce(v) unturned", b => b.AddRelativeForce(kV), small);
            yield return Row("AddRelativeForce(1, 0, 0, Impulse) turned 90", b => b.AddRelativeForce(1, 0, 0, ForceMode.Impulse),
                             new Vector3(0, 0, -1), 90);
            yield return Row("AddRelativeForce(v, Impulse) turned 90", b => b.AddRelativeForce(new Vector3(1, 0, 0), ForceMode.Impulse),
                             new Vector3(0, 0, -1), 90);
            yield return Row("AddForce(v) kinematic", b => b.AddForce(kV), Vector3.zero, 0, true);
            yield return Row("AddForce(x, y, z, Impulse) kinematic", b => b.AddForce(1, 2, 3, ForceMode.Impulse), Vector3.zero, 0, true);
        }

        private static TestCaseData Row(string name, Action<Rigidbody> call, Vector3 expected, float yaw = 0, bool kinematic = false)
        {
            return new TestCaseData(call, expected, yaw, kinematic).SetName("VelocityAfterOneStep " + name);
        }

        [TestCaseSource("ForceRows")]
        public void VelocityAfterOneStep(Action<Rigidbody> call, Vector3 expected, float yaw, bool kinematic)
        {
            Rigidbody body = Sphere(new Vector3(4000, 0, 0), yaw, kinematic);
            Assert.AreEqual(kStep, Time.fixedDeltaTime, 1e-7f);
            call(body);
            Step();
            AssertClose(expected, body.velocity, "velocity");
        }

        private Vector3 AngularVelocityAfter(Action<Rigidbody> call, float yaw = 0)
        {
            Rigidbody body = Sphere(new Vector3(4010, 0, 0), yaw);
            call(body);
            Step();
            Vector3 result = body.angularVelocity;
            Object.DestroyImmediate(body.gameObject);
            return result;
        }

        [Test]
        public void TorqueFormsOfEachFamilyTurnTheBodyAlike()
        {
            Vector3 t = new Vector3(0.1f, 0.2f, 0.3f);
            Action<Rigidbody>[][] families =
            {
                new Action<Rigidbody>[] {b => b.AddTorque(0.1f, 0.2f, 0.3f), b => b.AddTorque(t), b => b.AddTorque(t, ForceMode.Force),
                                         b => b.AddTorque(0.1f, 0.2f, 0.3f, ForceMode.Force)},
                new Action<Rigidbody>[] {b => b.AddTorque(0.1f, 0.2f, 0.3f, ForceMode.Impulse), b => b.AddTorque(t, ForceMode.Impulse)},
                new Action<Rigidbody>[] {b => b.AddRelativeTorque(0.1f, 0.2f, 0.3f), b => b.AddRelativeTorque(t),
                                         b => b.AddRelativeTorque(t, ForceMode.Force), b => b.AddRelativeTorque(0.1f, 0.2f, 0.3f, ForceMode.Force)},
                new Action<Rigidbody>[] {b => b.AddRelativeTorque(0.1f, 0.2f, 0.3f, ForceMode.Impulse),
                                         b => b.AddRelativeTorque(t, ForceMode.Impulse)},
            };
            Vector3 plain = AngularVelocityAfter(families[0][0]);
            Vector3 impulse = AngularVelocityAfter(families[1][0]);
            Assert.Greater(plain.magnitude, 0);
            // An impulse is the force over a whole second: fifty steps' worth, less the damping.
            Assert.Greater(impulse.magnitude, 10 * plain.magnitude);
            for (int f = 0; f < families.Length; ++f)
            {
                Vector3 first = AngularVelocityAfter(families[f][0]);
                AssertClose(f % 2 == 0 ? plain : impulse, first, "family " + f);
                for (int i = 1; i < families[f].Length; ++i)
                    AssertClose(first, AngularVelocityAfter(families[f][i]), "family " + f + " form " + i);
            }
            // A turned body takes the local x axis as the world's -z.
            AssertClose(AngularVelocityAfter(b => b.AddTorque(0, 0, -1, ForceMode.Impulse), 90),
                        AngularVelocityAfter(b => b.AddRelativeTorque(1, 0, 0, ForceMode.Impulse), 90), "turned");
            Vector3 velocityChange = AngularVelocityAfter(b => b.AddTorque(t, ForceMode.VelocityChange));
            Assert.AreEqual(t.normalized.x, velocityChange.normalized.x, 1e-4f);
            Assert.AreEqual(t.normalized.z, velocityChange.normalized.z, 1e-4f);
        }

        private Vector3 VelocityAfter(Action<Rigidbody> call)
        {
            Rigidbody body = Sphere(new Vector3(4020, 0, 0));
            call(body);
            Step();
            Vector3 result = body.velocity;
            Object.DestroyImmediate(body.gameObject);
            return result;
        }

        [Test]
        public void ShortExplosionAndPositionFormsEqualTheirFullForms()
        {
            Vector3 blast = new Vector3(4019, -0.5f, 0.25f);
            Vector3 three = VelocityAfter(b => b.AddExplosionForce(10, blast, 5));
            Assert.Greater(three.x, 0, "pushed away from the blast");
            Assert.AreEqual(three, VelocityAfter(b => b.AddExplosionForce(10, blast, 5, 0, ForceMode.Force)));
            Assert.AreEqual(three, VelocityAfter(b => b.AddExplosionForce(10, blast, 5, 0)));
            Assert.AreNotEqual(three, VelocityAfter(b => b.AddExplosionForce(10, blast, 5, 0, ForceMode.Impulse)));

            Vector3 at = new Vector3(4020, 0.5f, 0);
            Vector3 two = VelocityAfter(b => b.AddForceAtPosition(kV, at));
            AssertClose(new Vector3(0.02f, 0.04f, 0.06f), two, "force at a point");
            Assert.AreEqual(two, VelocityAfter(b => b.AddForceAtPosition(kV, at, ForceMode.Force)));
        }

        [Test]
        public void SweepsFindABoxFarAheadOnlyWithinTheirDistance()
        {
            Rigidbody body = Sphere(new Vector3(4030, 0, 0));
            BoxCollider far = Make("FarBox", new Vector3(4030, 0, 1000)).AddComponent<BoxCollider>();
            RaycastHit hit;
            Assert.IsTrue(body.SweepTest(Vector3.forward, out hit));
            Assert.AreSame(far, hit.collider);
            Assert.AreEqual(999, hit.distance, 0.01f);
            RaycastHit limited;
            Assert.IsFalse(body.SweepTest(Vector3.forward, out limited, 10));
            Assert.IsNull(limited.collider);
            Assert.IsTrue(body.SweepTest(Vector3.forward, out limited, 1000));

            RaycastHit[] all = body.SweepTestAll(Vector3.forward);
            Assert.AreEqual(1, all.Length);
            Assert.AreSame(hit.collider, all[0].collider);
            Assert.AreEqual(hit.distance, all[0].distance, 1e-4f);
            Assert.AreEqual(0, body.SweepTestAll(Vector3.forward, 10).Length);
            Assert.IsFalse(body.SweepTest(Vector3.zero, out hit));
            Assert.AreEqual(0, body.SweepTestAll(Vector3.zero).Length);
        }

        [Test]
        public void PoseSleepAndAngularLimitReadBackWhatWasSet()
        {
            Rigidbody body = Sphere(new Vector3(4040, 0, 0));
            body.SetMaxAngularVelocity(5);
            Assert.AreEqual(5, body.maxAngularVelocity, 1e-6f);
            body.position = new Vector3(4040, 1, 2);
            AssertClose(new Vector3(4040, 1, 2), body.position, "position");
            Quaternion turned = Quaternion.Euler(0, 90, 0);
            body.rotation = turned;
            Assert.AreEqual(1, Mathf.Abs(Quaternion.Dot(turned, body.rotation)), 1e-5f);
            AssertClose(Vector3.zero, body.centerOfMass, "centre of mass");
            AssertClose(new Vector3(4040, 1, 2), body.worldCenterOfMass, "world centre of mass");

            body.Sleep();
            Assert.IsTrue(body.IsSleeping());
            body.WakeUp();
            Assert.IsFalse(body.IsSleeping());

            body.velocity = new Vector3(0, 0, 2);
            AssertClose(new Vector3(0, 0, 2), body.GetPointVelocity(body.worldCenterOfMass), "point velocity");
            AssertClose(new Vector3(0, 0, 2), body.GetRelativePointVelocity(Vector3.zero), "relative point velocity");
            AssertClose(new Vector3(4040, 1, 1.5f), body.ClosestPointOnBounds(new Vector3(4040, 1, -10)), "closest point");
        }

        [Test]
        public void MovePositionTakesAKinematicBodyToTheTargetAtTheNextStep()
        {
            Rigidbody body = Sphere(new Vector3(4050, 0, 0), 0, true);
            Vector3 target = new Vector3(4050, 2, 1);
            body.MovePosition(target);
            AssertClose(new Vector3(4050, 0, 0), body.transform.position, "before the step");
            Step();
            AssertClose(target, body.position, "body");
            AssertClose(target, body.transform.position, "transform");
        }

        // Both targets of one step hold: the turn keeps the pending position and the move the
        // pending turn.
        [TestCase(true)]
        [TestCase(false)]
        public void MovePositionAndMoveRotationInOneStepBothReachTheirTargets(bool positionFirst)
        {
            Rigidbody body = Sphere(new Vector3(4055, 0, 0), 0, true);
            Vector3 target = new Vector3(4055, 2, 1);
            Quaternion turn = Quaternion.Euler(0, 45, 0);
            if (positionFirst)
                body.MovePosition(target);
            body.MoveRotation(turn);
            if (!positionFirst)
                body.MovePosition(target);
            Step();
            AssertClose(target, body.position, "body");
            AssertClose(target, body.transform.position, "transform");
            Assert.AreEqual(1, Mathf.Abs(Quaternion.Dot(turn, body.rotation)), 1e-5f);
            Assert.AreEqual(1, Mathf.Abs(Quaternion.Dot(turn, body.transform.rotation)), 1e-5f);
        }

        [Test]
        public void HitRecordsAnswerTheBodyOfAChildColliderAndTheOwnTransformWithout()
        {
            GameObject root = Make("BodyRoot", new Vector3(4060, 0, 0));
            Rigidbody body = root.AddComponent<Rigidbody>();
            body.isKinematic = true;
            GameObject child = Make("BodyChild", new Vector3(4060, 0, 5));
            child.transform.parent = root.transform;
            BoxCollider childBox = child.AddComponent<BoxCollider>();
            BoxCollider plain = Make("PlainBox", new Vector3(4062, 0, 5)).AddComponent<BoxCollider>();

            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(new Vector3(4060, 0, 0), Vector3.forward, out hit, 100, -1));
            Assert.AreSame(childBox, hit.collider);
            Assert.AreSame(body, hit.rigidbody);
            Assert.AreSame(root.transform, hit.transform);
            Assert.AreSame(body, childBox.attachedRigidbody);

            Assert.IsTrue(Physics.Raycast(new Vector3(4062, 0, 0), Vector3.forward, out hit, 100, -1));
            Assert.AreSame(plain, hit.collider);
            Assert.IsNull(hit.rigidbody);
            Assert.AreSame(plain.transform, hit.transform);
        }

        [Test]
        public void TheComponentAndGameObjectPropertiesAnswerTheBodyTyped()
        {
            Assert.AreEqual(typeof(Rigidbody), typeof(Component).GetProperty("rigidbody").PropertyType);
            Assert.AreEqual(typeof(Rigidbody), typeof(GameObject).GetProperty("rigidbody").PropertyType);
            Rigidbody body = Sphere(new Vector3(4070, 0, 0));
            Rigidbody viaCollider = body.GetComponent<SphereCollider>().rigidbody;
            Assert.AreSame(body, viaCollider);
            Assert.AreSame(body, body.gameObject.rigidbody);
            Assert.IsNull(Make("NoBody", Vector3.zero).transform.rigidbody);
        }

        private static IEnumerable<TestCaseData> NonFiniteRows()
        {
            Vector3 nan = new Vector3(float.NaN, 0, 0), inf = new Vector3(0, float.PositiveInfinity, 0);
            Quaternion badTurn = new Quaternion(float.NaN, 0, 0, 1);
            Action<Rigidbody>[] calls =
            {
                b => b.AddForce(nan), b => b.AddForce(0, float.NegativeInfinity, 0, ForceMode.Impulse), b => b.AddRelativeForce(inf),
                b => b.AddTorque(nan, ForceMode.VelocityChange), b => b.AddRelativeTorque(inf, ForceMode.Impulse),
                b => b.AddForceAtPosition(kV, nan, ForceMode.Impulse), b => b.AddForceAtPosition(inf, Vector3.zero, ForceMode.Impulse),
                b => b.AddExplosionForce(float.NaN, Vector3.zero, 5, 0, ForceMode.Impulse),
                b => b.AddExplosionForce(10, inf, 5, 0, ForceMode.Impulse),
                b => b.position = nan, b => b.rotation = badTurn, b => b.velocity = inf, b => b.angularVelocity = nan,
                b => b.MovePosition(nan), b => b.MoveRotation(badTurn),
            };
            string[] names =
            {
                "AddForce NaN", "AddForce -inf impulse", "AddRelativeForce inf", "AddTorque NaN", "AddRelativeTorque inf",
                "AddForceAtPosition NaN position", "AddForceAtPosition inf force", "AddExplosionForce NaN force",
                "AddExplosionForce inf position", "position NaN", "rotation NaN", "velocity inf", "angularVelocity NaN",
                "MovePosition NaN", "MoveRotation NaN",
            };
            for (int i = 0; i < calls.Length; ++i)
                yield return new TestCaseData(calls[i]).SetName("NonFiniteInputLeavesTheBodyAtRest " + names[i]);
        }

        [TestCaseSource("NonFiniteRows")]
        public void NonFiniteInputLeavesTheBodyAtRest(Action<Rigidbody> call)
        {
            Rigidbody body = Sphere(new Vector3(4080, 0, 0));
            call(body);
            Step();
            Assert.AreEqual(Vector3.zero, body.velocity);
            Assert.AreEqual(Vector3.zero, body.angularVelocity);
            Assert.AreEqual(new Vector3(4080, 0, 0), body.position);
            Assert.AreEqual(Quaternion.identity, body.rotation);
        }

        [Test]
        public void EveryMemberOfADestroyedBodyRaisesNullReferenceWithoutWriting()
        {
            Rigidbody body = Sphere(new Vector3(4090, 0, 0));
            Object.DestroyImmediate(body);
            RaycastHit kept = default(RaycastHit);
            kept.point = new Vector3(7, 7, 7);
            kept.distance = 7;
            Action[] calls =
            {
                () => body.AddForce(kV), () => body.AddForce(kV, ForceMode.Impulse), () => body.AddForce(1, 2, 3),
                () => body.AddForce(1, 2, 3, ForceMode.Impulse), () => body.AddRelativeForce(kV), () => body.AddRelativeForce(1, 2, 3),
                () => body.AddTorque(kV), () => body.AddTorque(1, 2, 3), () => body.AddRelativeTorque(kV),
                () => body.AddRelativeTorque(1, 2, 3, ForceMode.Force), () => body.AddForceAtPosition(kV, kV),
                () => body.AddForceAtPosition(kV, kV, ForceMode.Impulse), () => body.AddExplosionForce(1, kV, 2),
                () => body.AddExplosionForce(1, kV, 2, 0), () => body.AddExplosionForce(1, kV, 2, 0, ForceMode.Force),
                () => body.SweepTest(Vector3.forward, out kept), () => body.SweepTest(Vector3.forward, out kept, 10),
                () => body.SweepTestAll(Vector3.forward), () => body.SweepTestAll(Vector3.forward, 10),
                () => body.SetMaxAngularVelocity(5), () => body.ClosestPointOnBounds(kV), () => body.GetPointVelocity(kV),
                () => body.GetRelativePointVelocity(kV), () => body.MovePosition(kV), () => body.MoveRotation(Quaternion.identity),
                () => body.SetDensity(1), () => body.Sleep(), () => body.IsSleeping(), () => body.WakeUp(),
                () => { Vector3 v = body.velocity; }, () => body.velocity = kV, () => { Vector3 v = body.angularVelocity; },
                () => body.angularVelocity = kV, () => { Vector3 v = body.centerOfMass; }, () => body.centerOfMass = kV,
                () => { Vector3 v = body.worldCenterOfMass; }, () => { Vector3 v = body.inertiaTensor; }, () => body.inertiaTensor = kV,
                () => { Vector3 v = body.position; }, () => body.position = kV, () => { Quaternion q = body.rotation; },
                () => body.rotation = Quaternion.identity, () => { Quaternion q = body.inertiaTensorRotation; },
                () => body.inertiaTensorRotation = Quaternion.identity, () => { float m = body.mass; }, () => body.drag = 1,
                () => body.isKinematic = true, () => { RigidbodyConstraints c = body.constraints; },
            };
            for (int i = 0; i < calls.Length; ++i)
                Assert.Throws<NullReferenceException>(() => calls[i](), "member " + i);
            Assert.AreEqual(new Vector3(7, 7, 7), kept.point);
            Assert.AreEqual(7, kept.distance);
            Assert.IsNull(kept.collider);
        }
    }
}
