using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Keeps every collision it is given, and reads nothing from it until the test does.
    public class CollisionKeeper : MonoBehaviour
    {
        public readonly List<Collision> entered = new List<Collision>();
        public readonly List<Collision> exited = new List<Collision>();
        public int stays;
        public GameObject destroyOnEnter;
        public string destroyError;

        private void OnCollisionEnter(Collision collision)
        {
            entered.Add(collision);
            if (destroyOnEnter != null)
            {
                try { Object.DestroyImmediate(destroyOnEnter); }
                catch (Exception e) { destroyError = e.Message; }
            }
        }

        private void OnCollisionStay(Collision collision) { ++stays; }
        private void OnCollisionExit(Collision collision) { exited.Add(collision); }
    }

    public class JointBreakKeeper : MonoBehaviour
    {
        public readonly List<float> impulses = new List<float>();
        private void OnJointBreak(float impulse) { impulses.Add(impulse); }
    }

    // Rigid bodies and their collision messages from scripts, over the real kit.
    [TestFixture]
    public class RigidbodyScriptTests
    {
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

        [Test]
        public void CollisionsSurviveACollectionAndAreSeenFromEachSide()
        {
            GameObject floor = Make("Floor", new Vector3(0, -0.5f, 0));
            BoxCollider floorBox = floor.AddComponent<BoxCollider>();
            floorBox.size = new Vector3(20, 1, 20);
            CollisionKeeper floorKeeper = floor.AddComponent<CollisionKeeper>();
            GameObject box = Make("Box", new Vector3(0, 0.7f, 0));
            BoxCollider boxCollider = box.AddComponent<BoxCollider>();
            Rigidbody body = box.AddComponent<Rigidbody>();
            CollisionKeeper boxKeeper = box.AddComponent<CollisionKeeper>();
            Assert.IsTrue(RigidbodyCalls.FixedSteps(40));

            // A forced collection between the message and the reading keeps every reference.
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.AreEqual(1, boxKeeper.entered.Count);
            Assert.AreEqual(1, floorKeeper.entered.Count);
            Collision fromBox = boxKeeper.entered[0], fromFloor = floorKeeper.entered[0];
            Assert.IsNull(fromBox.rigidbody);
            Assert.AreSame(floorBox, fromBox.collider);
            Assert.AreSame(floor.transform, fromBox.transform);
            Assert.AreSame(floorBox, fromBox.other);
            Assert.AreSame(body, fromFloor.rigidbody);
            Assert.AreSame(boxCollider, fromFloor.collider);
            Assert.AreSame(box, fromFloor.gameObject);
            Assert.AreEqual(-fromFloor.relativeVelocity.y, fromBox.relativeVelocity.y, 1e-6f);
            Assert.AreEqual(fromBox.relativeVelocity, fromBox.relativeVelocityLegacy);
            Assert.AreEqual(Vector3.zero, fromBox.zeroVectorLegacy);
            Assert.Greater(fromBox.contacts.Length, 1);
            Assert.AreEqual(fromBox.contacts.Length, fromFloor.contacts.Length);
            for (int i = 0; i < fromBox.contacts.Length; ++i)
            {
                ContactPoint b = fromBox.contacts[i], f = fromFloor.contacts[i];
                Assert.AreSame(boxCollider, b.thisCollider, "contact " + i);
                Assert.AreSame(floorBox, b.otherCollider, "contact " + i);
                Assert.AreSame(floorBox, f.thisCollider, "contact " + i);
                Assert.AreSame(boxCollider, f.otherCollider, "contact " + i);
                // Pointing from the other object to the receiver: up for the box, down for the floor.
                Assert.Greater(b.normal.y, 0.9f, "contact " + i);
                Assert.Less(f.normal.y, -0.9f, "contact " + i);
                Assert.AreEqual(0, b.point.y, 0.05f, "contact " + i);
            }
            int visited = 0;
            foreach (ContactPoint point in fromBox)
                Assert.AreEqual(fromBox.contacts[visited++].point, point.point);
            Assert.AreEqual(fromBox.contacts.Length, visited);
            // Only the body asks for touch reports: the floor's keeper hears them through it.
            Assert.Greater(boxKeeper.stays, 0);

            body.position = new Vector3(0, 10, 0);
            Assert.IsTrue(RigidbodyCalls.FixedSteps(1));
            Assert.AreEqual(1, boxKeeper.exited.Count);
            Assert.AreEqual(1, floorKeeper.exited.Count);
        }

        [Test]
        public void ImmediateDestructionFromACollisionIsRefusedAndTheRestIsDelivered()
        {
            GameObject floor = Make("Floor", new Vector3(0, -0.5f, 0));
            floor.AddComponent<BoxCollider>().size = new Vector3(20, 1, 20);
            CollisionKeeper floorKeeper = floor.AddComponent<CollisionKeeper>();
            GameObject box = Make("Box", new Vector3(0, 0.6f, 0));
            box.AddComponent<BoxCollider>();
            box.AddComponent<Rigidbody>();
            CollisionKeeper boxKeeper = box.AddComponent<CollisionKeeper>();
            boxKeeper.destroyOnEnter = floor;
            Assert.IsTrue(RigidbodyCalls.FixedSteps(30));
            Assert.IsTrue(floor != null);
            Assert.AreEqual(1, floorKeeper.entered.Count);
            Assert.AreEqual(1, boxKeeper.entered.Count);
        }

        [Test]
        public void PropertiesReachTheBodyAndNonFiniteValuesChangeNothing()
        {
            GameObject go = Make("Body", new Vector3(1, 2, 3));
            go.AddComponent<SphereCollider>();
            Rigidbody body = go.AddComponent<Rigidbody>();
            body.mass = 4;
            Assert.AreEqual(4, body.mass, 1e-5f);
            body.useGravity = false;
            Assert.IsFalse(body.useGravity);
            body.constraints = RigidbodyConstraints.FreezeRotation | RigidbodyConstraints.FreezePositionX;
            body.freezeRotation = false;
            Assert.AreEqual(RigidbodyConstraints.FreezePositionX, body.constraints);
            body.SetMaxAngularVelocity(5);
            Assert.AreEqual(5, body.maxAngularVelocity, 1e-6f);
            body.constraints = RigidbodyConstraints.None;
            body.velocity = new Vector3(float.NaN, 0, 0);
            Assert.AreEqual(Vector3.zero, body.velocity);
            body.AddForce(1, 2, 3, ForceMode.VelocityChange);
            Assert.AreEqual(new Vector3(1, 2, 3), body.velocity);
            body.interpolation = RigidbodyInterpolation.Extrapolate;
            Assert.AreEqual(RigidbodyInterpolation.Extrapolate, body.interpolation);
            RaycastHit hit;
            Assert.IsFalse(body.SweepTest(new Vector3(0, 1e-6f, 0), out hit));
            Assert.IsNull(hit.collider);
            Assert.AreEqual(0, body.SweepTestAll(Vector3.zero).Length);
            Object.DestroyImmediate(body);
            Assert.Throws<NullReferenceException>(() => { float m = body.mass; });
        }

        [Test]
        public void JointBreaksReachScriptsOfActiveObjectsAndDestroyTheJoint()
        {
            GameObject go = Make("Jointed", Vector3.zero);
            BoxCollider joint = go.AddComponent<BoxCollider>();
            JointBreakKeeper keeper = go.AddComponent<JointBreakKeeper>();
            RigidbodyCalls.QueueJointBreak(joint, 12.5f);
            RigidbodyCalls.SendQueuedMessages();
            CollectionAssert.AreEqual(new[] {12.5f}, keeper.impulses);
            Assert.IsTrue(joint == null);
        }
    }
}
