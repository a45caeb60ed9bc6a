using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Keeps every Collision2D and trigger collider its game object receives.
    public class Collision2DKeeper : MonoBehaviour
    {
        public readonly List<Collision2D> entered = new List<Collision2D>();
        public readonly List<Collider2D> triggered = new List<Collider2D>();
        public void OnCollisionEnter2D(Collision2D c) { entered.Add(c); }
        public void OnTriggerEnter2D(Collider2D other) { triggered.Add(other); }
    }

    // A second handler on the same game object.
    public class SecondCollision2DKeeper : MonoBehaviour
    {
        public readonly List<Collision2D> entered = new List<Collision2D>();
        public void OnCollisionEnter2D(Collision2D c) { entered.Add(c); }
    }

    // The records 2D collision and trigger messages hand to scripts, from a box dropped on an edge.
    [TestFixture]
    public class Collision2DTests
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

        private GameObject Keep(GameObject go)
        {
            m_Made.Add(go);
            return go;
        }

        [Test]
        public void EachHandlerGetsItsOwnRecordOfTheOtherSide()
        {
            GameObject floor = Keep(Physics2DCalls.NewFloor("Floor2D", 7000, 0));
            GameObject box = Keep(Physics2DCalls.NewBox("Box2D", 7000, 0.8f));
            Collision2DKeeper first = box.AddComponent<Collision2DKeeper>();
            SecondCollision2DKeeper second = box.AddComponent<SecondCollision2DKeeper>();
            Collision2DKeeper floorKeeper = floor.AddComponent<Collision2DKeeper>();
            Assert.IsTrue(Physics2DCalls.FixedSteps(40));

            Assert.AreEqual(1, first.entered.Count);
            Assert.AreEqual(1, second.entered.Count);
            Collision2D c = first.entered[0];
            Assert.AreNotSame(c, second.entered[0], "a fresh object per handler");
            Collider2D floorCollider = Physics2DCalls.ColliderOf(floor);
            Collider2D boxCollider = Physics2DCalls.ColliderOf(box);
            Assert.IsNotNull(floorCollider);
            Assert.AreSame(floorCollider, c.m_Collider);
            Assert.IsNull(c.m_Rigidbody, "the edge has no rigidbody");
            Assert.Greater(c.m_Contacts.Length, 0);
            Assert.LessOrEqual(c.m_Contacts.Length, 2);
            foreach (ContactPoint2D point in c.m_Contacts)
            {
                Assert.AreSame(floorCollider, point.m_Collider);
                Assert.AreSame(boxCollider, point.m_OtherCollider);
                Assert.AreEqual(1.0f, point.m_Normal.y, 1e-4f, "from the floor towards the box");
                Assert.AreEqual(0.0f, point.m_Point.y, 0.05f);
            }
            Assert.Less(c.m_RelativeVelocity.y, 0.0f, "the box's velocity minus the floor's");

            // The floor's side: the box's rigidbody and collider, the normal and velocity reversed.
            Assert.AreEqual(1, floorKeeper.entered.Count);
            Collision2D f = floorKeeper.entered[0];
            Assert.AreSame(boxCollider, f.m_Collider);
            Assert.AreSame(Physics2DCalls.RigidbodyOf(box), f.m_Rigidbody);
            Assert.AreEqual(-1.0f, f.m_Contacts[0].m_Normal.y, 1e-4f);
            Assert.Greater(f.m_RelativeVelocity.y, 0.0f);
        }

        [Test]
        public void ATriggerHandlerGetsTheOtherCollidersWrapper()
        {
            GameObject floor = Keep(Physics2DCalls.NewFloor("TriggerFloor2D", 7100, 0));
            GameObject box = Keep(Physics2DCalls.NewBox("TriggerBox2D", 7100, 0.8f));
            Physics2DCalls.SetTrigger(box, true);
            Collision2DKeeper keeper = box.AddComponent<Collision2DKeeper>();
            Collision2DKeeper floorKeeper = floor.AddComponent<Collision2DKeeper>();
            Assert.IsTrue(Physics2DCalls.FixedSteps(40));
            Assert.AreEqual(0, keeper.entered.Count, "no Collision2D for triggers");
            Assert.AreEqual(1, keeper.triggered.Count);
            Assert.AreSame(Physics2DCalls.ColliderOf(floor), keeper.triggered[0]);
            Assert.AreEqual(1, floorKeeper.triggered.Count);
            Assert.AreSame(Physics2DCalls.ColliderOf(box), floorKeeper.triggered[0]);
        }
    }

    // 10,000 deliveries with collections between them: run again by its own ctest entry with a
    // small nursery and the collector's remembered-set check.
    [TestFixture]
    public class Collision2DCollectionTests
    {
        [Test]
        public void RecordsKeepTheirReferencesThroughCollections()
        {
            List<GameObject> made = new List<GameObject>();
            try
            {
                GameObject floor = Physics2DCalls.NewFloor("CollectFloor2D", 7200, 0);
                made.Add(floor);
                GameObject box = Physics2DCalls.NewBox("CollectBox2D", 7200, 0.6f);
                made.Add(box);
                Collision2DKeeper keeper = box.AddComponent<Collision2DKeeper>();
                Collider2D floorCollider = Physics2DCalls.ColliderOf(floor);
                Collider2D boxCollider = Physics2DCalls.ColliderOf(box);
                int delivered = 0;
                for (int round = 0; round < 10000 && delivered < 10000; ++round)
                {
                    // Lifted off (an exit), then set down on the floor: one enter each round.
                    Physics2DCalls.Place(box, 7200, 3);
                    Assert.IsTrue(Physics2DCalls.FixedSteps(1));
                    Physics2DCalls.Place(box, 7200, 0.5f);
                    Assert.IsTrue(Physics2DCalls.FixedSteps(1));
                    delivered = keeper.entered.Count;
                    if (round % 50 == 0)
                        GC.Collect();
                }
                Assert.GreaterOrEqual(delivered, 10000);
                GC.Collect();
                for (int i = 0; i < keeper.entered.Count; ++i)
                {
                    Collision2D c = keeper.entered[i];
                    Assert.AreSame(floorCollider, c.m_Collider, "message " + i);
                    Assert.Greater(c.m_Contacts.Length, 0, "message " + i);
                    foreach (ContactPoint2D point in c.m_Contacts)
                    {
                        Assert.AreSame(floorCollider, point.m_Collider, "message " + i);
                        Assert.AreSame(boxCollider, point.m_OtherCollider, "message " + i);
                    }
                }
            }
            finally
            {
                foreach (GameObject go in made)
                    Object.DestroyImmediate(go);
            }
        }
    }
}
