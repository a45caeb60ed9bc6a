using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    public class StayListener : MonoBehaviour
    {
        private void OnCollisionStay() { }
    }

    public class EnterListener : MonoBehaviour
    {
        private void OnCollisionEnter() { }
    }

    // Colliders and the scene queries from scripts, over the real kit; every test destroys what it
    // made.
    [TestFixture]
    public class ColliderScriptTests
    {
        private readonly List<GameObject> m_Made = new List<GameObject>();

        private static readonly MethodInfo s_RaycastAll =
            typeof(Physics).GetMethod("INTERNAL_CALL_RaycastAll", BindingFlags.NonPublic | BindingFlags.Static);
        private static readonly MethodInfo s_OverlapSphere =
            typeof(Physics).GetMethod("INTERNAL_CALL_OverlapSphere", BindingFlags.NonPublic | BindingFlags.Static);

        [TearDown]
        public void DestroyMade()
        {
            foreach (GameObject go in m_Made)
                if (go != null)
                    Object.DestroyImmediate(go);
            m_Made.Clear();
        }

        private T Make<T>(string name, Vector3 position) where T : Collider
        {
            GameObject go = new GameObject(name);
            m_Made.Add(go);
            go.transform.position = position;
            return go.AddComponent<T>();
        }

        private static RaycastHit[] RaycastAll(Vector3 origin, Vector3 direction, float distance, int mask)
        {
            return (RaycastHit[])s_RaycastAll.Invoke(null, new object[] {origin, direction, distance, mask});
        }

        [Test]
        public void RaycastFindsTheClosestColliderOfTheMask()
        {
            BoxCollider box = Make<BoxCollider>("Box", new Vector3(0, 0, 5));
            box.gameObject.layer = 5;
            RaycastHit hit;
            Ray ray = new Ray(Vector3.zero, new Vector3(0, 0, 1));
            Assert.IsTrue(Physics.Raycast(ray, out hit, Mathf.Infinity, 1 << 5));
            Assert.AreEqual(box, hit.collider);
            Assert.AreEqual(box, box.gameObject.collider);
            Assert.AreEqual("Box", hit.collider.name);
            Assert.AreEqual(4.5f, hit.distance, 1e-3f);
            Assert.AreEqual(4.5f, hit.point.z, 1e-3f);
            Assert.AreEqual(-1f, hit.normal.z, 1e-3f);
            Assert.AreEqual(Vector2.zero, hit.textureCoord);
            Assert.IsFalse(Physics.Raycast(ray, out hit, Mathf.Infinity, 1 << 4));
            Assert.IsNull(hit.collider);
            // A zero direction hits nothing.
            Assert.IsFalse(Physics.Raycast(Vector3.zero, Vector3.zero, out hit, Mathf.Infinity, -1));
        }

        [Test]
        public void RaycastAllFillsEveryElementAndKeepsTheCollidersThroughACollection()
        {
            List<string> names = new List<string>();
            for (int i = 0; i < 40; i++)
            {
                Make<BoxCollider>("Box" + i, new Vector3(0, 0, 2 + 2 * i));
                names.Add("Box" + i);
            }
            RaycastHit[] hits = RaycastAll(new Vector3(0, 0, -1), new Vector3(0, 0, 3), Mathf.Infinity, -1);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            Assert.AreEqual(40, hits.Length);
            Array.Sort(hits, (a, b) => a.distance.CompareTo(b.distance));
            for (int i = 0; i < 40; i++)
            {
                // The kit's convex ray test converges to a few parts in ten thousand of the cast.
                float tolerance = 1e-3f + 3e-4f * (2.5f + 2 * i);
                Assert.AreEqual(names[i], hits[i].collider.name, "element " + i);
                Assert.AreEqual(2.5f + 2 * i, hits[i].distance, tolerance, "element " + i);
                Assert.AreEqual(1.5f + 2 * i, hits[i].point.z, tolerance, "element " + i);
                Assert.AreEqual(-1f, hits[i].normal.z, 1e-3f, "element " + i);
            }
            Assert.AreEqual(0, RaycastAll(Vector3.zero, new Vector3(1e-6f, 0, 0), Mathf.Infinity, -1).Length);
            Assert.AreEqual(0, RaycastAll(Vector3.zero, new Vector3(0, 0, 1), Mathf.Infinity, 0).Length);
        }

        [Test]
        public void OverlapSphereReturnsColliders()
        {
            SphereCollider sphere = Make<SphereCollider>("Sphere", new Vector3(50, 0, 0));
            Collider[] found = (Collider[])s_OverlapSphere.Invoke(null, new object[] {new Vector3(50.5f, 0, 0), 0.25f, -1});
            Assert.AreEqual(1, found.Length);
            Assert.AreEqual(sphere, found[0]);
        }

        [Test]
        public void SettingsReachTheShape()
        {
            CapsuleCollider capsule = Make<CapsuleCollider>("Capsule", Vector3.zero);
            Assert.AreEqual(0.5f, capsule.radius);
            Assert.AreEqual(1.0f, capsule.height);
            Assert.AreEqual(1, capsule.direction);
            capsule.height = 2;
            capsule.direction = 0;
            capsule.center = new Vector3(0, 1, 0);
            Assert.AreEqual(new Vector3(0, 1, 0), capsule.center);
            Bounds bounds = capsule.bounds;
            Assert.AreEqual(1.0f, bounds.extents.x, 1e-4f);
            Assert.AreEqual(0.5f, bounds.extents.y, 1e-4f);
            Assert.AreEqual(1.0f, bounds.center.y, 1e-4f);

            BoxCollider box = Make<BoxCollider>("Box", new Vector3(20, 0, 0));
            box.size = new Vector3(2, 2, 2);
            Assert.AreEqual(new Vector3(21, 0, 0), box.ClosestPointOnBounds(new Vector3(30, 0, 0)));
            RaycastHit hit;
            Assert.IsTrue(box.Raycast(new Ray(new Vector3(20, 0, -10), new Vector3(0, 0, 1)), out hit, Mathf.Infinity));
            Assert.AreEqual(box, hit.collider);
            Assert.AreEqual(9.0f, hit.distance, 1e-2f);

            int shapes = PhysicsCalls.StaticShapeCount();
            box.enabled = false;
            Assert.IsFalse(box.enabled);
            Assert.AreEqual(shapes - 1, PhysicsCalls.StaticShapeCount());
            box.enabled = true;
            box.isTrigger = true;
            Assert.IsTrue(box.isTrigger);
            Assert.IsNull(box.attachedRigidbody);
            box.gameObject.layer = 7;
            Assert.AreEqual(7, PhysicsCalls.ShapeGroup(box));
        }

        [Test]
        public void MaterialIsCopiedOnceAndNamedAfterTheShared()
        {
            BoxCollider box = Make<BoxCollider>("Box", Vector3.zero);
            Assert.IsNull(box.sharedMaterial);
            PhysicMaterial own = box.material;
            Assert.AreEqual("Default (Instance)", own.name);
            Assert.AreEqual(own, box.material);
            Assert.AreEqual(own, box.sharedMaterial);

            PhysicMaterial ice = new PhysicMaterial("Ice");
            SphereCollider sphere = Make<SphereCollider>("Sphere", new Vector3(5, 0, 0));
            sphere.sharedMaterial = ice;
            PhysicMaterial copy = sphere.material;
            Assert.AreEqual("Ice (Instance)", copy.name);
            Assert.AreNotEqual(ice, copy);
            Assert.AreEqual(copy, sphere.material);
            sphere.material = null;
            Assert.IsNull(sphere.sharedMaterial);
            Object.DestroyImmediate(own);
            Object.DestroyImmediate(copy);
            Object.DestroyImmediate(ice);
        }

        [Test]
        public void StaticActorGroupFollowsTheScriptsMessages()
        {
            BoxCollider box = Make<BoxCollider>("Box", Vector3.zero);
            Assert.AreEqual(0, PhysicsCalls.ActorGroup(box));
            StayListener stay = box.gameObject.AddComponent<StayListener>();
            Assert.AreEqual(2, PhysicsCalls.ActorGroup(box));
            Object.DestroyImmediate(stay);
            Assert.AreEqual(0, PhysicsCalls.ActorGroup(box));
            box.gameObject.AddComponent<EnterListener>();
            Assert.AreEqual(1, PhysicsCalls.ActorGroup(box));
        }

        [Test]
        public void DestroyedRecycledAndNullCollidersRaise()
        {
            BoxCollider box = Make<BoxCollider>("Box", Vector3.zero);
            BoxCollider other = Make<BoxCollider>("Other", new Vector3(3, 0, 0));
            Physics.IgnoreCollision(box, other, true);
            Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(null, other, true));
            Assert.Throws<NullReferenceException>(() => Physics.IgnoreCollision(box, null, false));

            BoxCollider recycled = Make<BoxCollider>("Recycled", new Vector3(6, 0, 0));
            PhysicsCalls.PointHandleAt(recycled, box.transform);
            Assert.Throws<NullReferenceException>(() => { bool e = recycled.enabled; });
            Assert.Throws<NullReferenceException>(() => { Vector3 s = recycled.size; });

            Object.DestroyImmediate(box.gameObject);
            Assert.Throws<NullReferenceException>(() => { bool e = box.enabled; });
            Assert.Throws<NullReferenceException>(() => box.isTrigger = true);
            Assert.Throws<NullReferenceException>(() => { Bounds b = box.bounds; });
            // A hit record on a destroyed collider answers the fallback coordinate.
            RaycastHit empty = new RaycastHit();
            Assert.AreEqual(Vector2.zero, empty.textureCoord2);
        }

        [Test]
        public void HostileArgumentsHitNothing()
        {
            Make<SphereCollider>("Sphere", new Vector3(0, 0, 5));
            RaycastHit hit;
            Assert.IsFalse(Physics.Raycast(new Vector3(float.NaN, 0, 0), new Vector3(0, 0, 1), out hit, Mathf.Infinity, -1));
            Assert.IsFalse(Physics.Raycast(Vector3.zero, new Vector3(float.PositiveInfinity, 0, 1), out hit, Mathf.Infinity, -1));
            Assert.AreEqual(1, RaycastAll(Vector3.zero, new Vector3(0, 0, 1), 1e30f, -1).Length);
            Assert.AreEqual(0, RaycastAll(Vector3.zero, new Vector3(0, 0, 1), -5, -1).Length);
            Collider[] none = (Collider[])s_OverlapSphere.Invoke(null, new object[] {new Vector3(0, 0, 5), -1.0f, -1});
            Assert.AreEqual(0, none.Length);
        }
    
        [Test]
        public void MeshColliderTakesItsMeshAndRebuildsOnConvexAndItsUVsReachTheHit()
        {
            Mesh mesh = new Mesh();
            mesh.vertices = new Vector3[] {new Vector3(-1, 0, -1), new Vector3(1, 0, -1), new Vector3(-1, 0, 1), new Vector3(1, 0, 1)};
            mesh.uv = new Vector2[] {new Vector2(0, 0), new Vector2(1, 0), new Vector2(0, 1), new Vector2(1, 1)};
            mesh.triangles = new int[] {0, 2, 1, 1, 2, 3};
            MeshCollider collider = Make<MeshCollider>("MeshFloor", new Vector3(0, 0, 20));
            Assert.IsNull(collider.sharedMesh);
            collider.sharedMesh = mesh;
            Assert.AreEqual(mesh, collider.sharedMesh);
            RaycastHit hit;
            Assert.IsTrue(Physics.Raycast(new Vector3(0.5f, 5, 20.5f), new Vector3(0, -1, 0), out hit, 10, -1));
            Assert.AreEqual(collider, hit.collider);
            Assert.AreEqual(0.75f, hit.textureCoord.x, 1e-4f);
            Assert.AreEqual(0.75f, hit.textureCoord.y, 1e-4f);
            Assert.IsFalse(collider.convex);
            collider.convex = true; // a flat hull has no volume: no shape
            Assert.IsTrue(collider.convex);
            Assert.IsFalse(Physics.Raycast(new Vector3(0.5f, 5, 20.5f), new Vector3(0, -1, 0), out hit, 10, -1));
            collider.convex = false;
            collider.smoothSphereCollisions = true;
            Assert.IsTrue(collider.smoothSphereCollisions);
            collider.sharedMesh = null;
            Assert.IsNull(collider.sharedMesh);
            Assert.IsFalse(Physics.Raycast(new Vector3(0.5f, 5, 20.5f), new Vector3(0, -1, 0), out hit, 10, -1));
            Object.DestroyImmediate(mesh);
        }

        [Test]
        public void MeshColliderMeshAndSharedMeshAnswerOneMesh()
        {
            Mesh a = new Mesh(), b = new Mesh();
            MeshCollider collider = Make<MeshCollider>("MeshNames", new Vector3(0, 0, 40));
            try
            {
                Assert.IsNull(collider.mesh);
                collider.mesh = a;
                Assert.AreSame(a, collider.sharedMesh);
                Assert.AreSame(a, collider.mesh);
                collider.sharedMesh = b;
                Assert.AreSame(b, collider.mesh);
                collider.mesh = null;
                Assert.IsNull(collider.sharedMesh);
            }
            finally
            {
                Object.DestroyImmediate(a);
                Object.DestroyImmediate(b);
            }
        }
    }
}
