using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The records collision messages hand to scripts, from boxes dropped with gravity onto a static
    // box and onto a body whose collider sits on a child object.
    [TestFixture]
    public class CollisionRecordTests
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

        // A 1 kg unit box with gravity, 0.3 above what it falls on, recording its collisions.
        private CollisionKeeper DropBox(Vector3 position)
        {
            GameObject box = Make("Falling", position);
            box.AddComponent<BoxCollider>();
            Rigidbody body = box.AddComponent<Rigidbody>();
            body.mass = 1;
            return box.AddComponent<CollisionKeeper>();
        }

        private static Collision FirstEnter(CollisionKeeper keeper)
        {
            Assert.IsTrue(RigidbodyCalls.FixedSteps(40));
            Assert.AreEqual(1, keeper.entered.Count);
            return keeper.entered[0];
        }

        [Test]
        public void AStaticBoxIsReportedByItsColliderAndTheContactsAreTheArrayItself()
        {
            GameObject ground = Make("StaticBox", new Vector3(5000, -0.5f, 0));
            BoxCollider groundBox = ground.AddComponent<BoxCollider>();
            groundBox.size = new Vector3(4, 1, 4);
            Collision c = FirstEnter(DropBox(new Vector3(5000, 0.8f, 0)));

            Assert.AreSame(groundBox, c.collider);
            Assert.IsNull(c.rigidbody);
            Assert.AreSame(ground.transform, c.transform);
            Assert.AreSame(ground, c.gameObject);
            Assert.AreSame(groundBox, c.other);
            Assert.AreEqual(c.relativeVelocity, c.relativeVelocityLegacy);
            Assert.AreEqual(Vector3.zero, c.zeroVectorLegacy);
            Assert.AreSame(c.contacts, c.contacts);
            Assert.Greater(c.contacts.Length, 0);
            int visited = 0;
            foreach (ContactPoint point in c)
            {
                ContactPoint expected = c.contacts[visited++];
                Assert.AreEqual(expected.point, point.point);
                Assert.AreEqual(expected.normal, point.normal);
                Assert.AreSame(expected.thisCollider, point.thisCollider);
                Assert.AreSame(groundBox, point.otherCollider);
            }
            Assert.AreEqual(c.contacts.Length, visited);

            // Its collider destroyed, the record still names the dead handle but has no transform.
            Object.DestroyImmediate(ground);
            Assert.Throws<NullReferenceException>(() => { Transform t = c.transform; });
            Assert.Throws<NullReferenceException>(() => { GameObject g = c.gameObject; });
            Assert.AreSame(groundBox, c.other);
        }

        [Test]
        public void ABodyWithAChildColliderIsReportedByTheBodysTransform()
        {
            GameObject root = Make("BodyRoot", new Vector3(5010, -0.5f, 0));
            Rigidbody body = root.AddComponent<Rigidbody>();
            body.isKinematic = true;
            GameObject child = Make("BodyChild", new Vector3(5010, -0.5f, 0));
            child.transform.parent = root.transform;
            BoxCollider childBox = child.AddComponent<BoxCollider>();
            childBox.size = new Vector3(4, 1, 4);
            Collision c = FirstEnter(DropBox(new Vector3(5010, 0.8f, 0)));

            Assert.AreSame(body, c.rigidbody);
            Assert.AreSame(childBox, c.collider);
            Assert.AreSame(root.transform, c.transform);
            Assert.AreSame(root, c.gameObject);
            Assert.AreSame(body, c.other);
            foreach (ContactPoint point in c.contacts)
                Assert.AreSame(childBox, point.otherCollider);

            // Body and collider destroyed: the choice falls to the dead collider, which raises.
            Object.DestroyImmediate(root);
            Assert.Throws<NullReferenceException>(() => { Transform t = c.transform; });
            Assert.Throws<NullReferenceException>(() => { GameObject g = c.gameObject; });
            Assert.AreSame(childBox, c.other);
        }

        // Managed bytes allocated on this thread by delivering the stay records of one step.
        private static long DeliveryAllocation()
        {
            RigidbodyCalls.DeliverSnapshotNanoseconds(2);
            long before = Bench.BenchmarkTiming.AllocatedBytes();
            RigidbodyCalls.DeliverSnapshotNanoseconds(5);
            return Bench.BenchmarkTiming.AllocatedBytes() - before;
        }

        [Test]
        public void AReceiverWithoutAParameterIsCalledWithoutARecordBuilt()
        {
            Make("RestFloor", new Vector3(5020, -0.5f, 0)).AddComponent<BoxCollider>().size = new Vector3(4, 1, 4);
            GameObject box = Make("Resting", new Vector3(5020, 0.5f, 0));
            box.AddComponent<BoxCollider>();
            box.AddComponent<Rigidbody>();
            RestingPlainReceiver plain = box.AddComponent<RestingPlainReceiver>();
            Assert.IsTrue(RigidbodyCalls.FixedSteps(3));
            try
            {
                Assert.AreEqual(1, RigidbodyCalls.SnapshotContacts());
                int before = plain.received;
                Assert.AreEqual(0, DeliveryAllocation());
                Assert.AreEqual(before + 7, plain.received);
                Object.DestroyImmediate(plain);
                RestingCollisionReceiver taking = box.AddComponent<RestingCollisionReceiver>();
                Assert.Greater(DeliveryAllocation(), 0);
                Assert.AreEqual(7, taking.received);
            }
            finally
            {
                RigidbodyCalls.ClearContactSnapshot();
            }
        }

        [Test]
        public void EnumeratingARecordWithoutContactsRaisesNullReference()
        {
            Collision empty = new Collision();
            Assert.IsNull(empty.contacts);
            Assert.Throws<NullReferenceException>(() => empty.GetEnumerator());
        }
    }

    // Keeps every collision-stay record and forces a collection every hundredth message.
    public class CollectingStayKeeper : MonoBehaviour
    {
        public static readonly List<Collision> kept = new List<Collision>();
        public static int messages;

        private void OnCollisionStay(Collision collision)
        {
            kept.Add(collision);
            if (++messages % 100 == 0)
            {
                GC.Collect();
                GC.WaitForPendingFinalizers();
            }
        }
    }

    // Collision records through collections: run again by its own ctest entry with a small nursery
    // and the collector's remembered-set check.
    [TestFixture]
    public class CollisionCollectionTests
    {
        [Test]
        public void RecordsKeepTheirCollidersThroughCollections()
        {
            List<GameObject> made = new List<GameObject>();
            List<Collider> scene = new List<Collider>();
            List<Rigidbody> bodies = new List<Rigidbody>();
            CollectingStayKeeper.kept.Clear();
            CollectingStayKeeper.messages = 0;
            try
            {
                GameObject floor = new GameObject("CollectFloor");
                made.Add(floor);
                floor.transform.position = new Vector3(6000, -0.5f, 0);
                BoxCollider floorBox = floor.AddComponent<BoxCollider>();
                floorBox.size = new Vector3(40, 1, 4);
                floor.AddComponent<CollectingStayKeeper>();
                scene.Add(floorBox);
                for (int i = 0; i < 10; ++i)
                {
                    GameObject box = new GameObject("CollectBox" + i);
                    made.Add(box);
                    box.transform.position = new Vector3(5982 + 4 * i, 0.5f, 0);
                    scene.Add(box.AddComponent<BoxCollider>());
                    bodies.Add(box.AddComponent<Rigidbody>());
                    box.AddComponent<CollectingStayKeeper>();
                }
                for (int step = 0; step < 1000 && CollectingStayKeeper.messages < 2000; ++step)
                {
                    foreach (Rigidbody body in bodies)
                        body.WakeUp();
                    Assert.IsTrue(RigidbodyCalls.FixedSteps(1));
                }
                Assert.GreaterOrEqual(CollectingStayKeeper.messages, 2000);
                GC.Collect();
                for (int i = 0; i < CollectingStayKeeper.kept.Count; ++i)
                {
                    Collision c = CollectingStayKeeper.kept[i];
                    AssertAmong(scene, c.collider, "message " + i);
                    Assert.Greater(c.contacts.Length, 0, "message " + i);
                    foreach (ContactPoint point in c.contacts)
                    {
                        AssertAmong(scene, point.thisCollider, "message " + i + ", this collider");
                        AssertAmong(scene, point.otherCollider, "message " + i + ", other collider");
                    }
                }
            }
            finally
            {
                foreach (GameObject go in made)
                    Object.DestroyImmediate(go);
                CollectingStayKeeper.kept.Clear();
            }
        }

        private static void AssertAmong(List<Collider> scene, Collider collider, string what)
        {
            foreach (Collider c in scene)
                if (ReferenceEquals(c, collider))
                    return;
            Assert.Fail(what + ": " + (ReferenceEquals(collider, null) ? "null" : "a collider not of the scene"));
        }
    }
}
