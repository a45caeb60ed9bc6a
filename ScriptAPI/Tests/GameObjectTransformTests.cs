using System;
using System.Collections;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests.Objects
{
    public class PartA : MonoBehaviour
    {
    }

    public class PartB : MonoBehaviour
    {
    }

    // Detaches its parent's children while the parent is being deactivated: every re-parenting is
    // refused then.
    public class DetachOnDisable : MonoBehaviour
    {
        public static bool Returned;
        void OnDisable()
        {
            transform.parent.DetachChildren();
            Returned = true;
        }
    }

    [TestFixture]
    public class GameObjectTests : PlayerLoopFixture
    {
        [Test]
        public void ConstructorsNameAndAddInOrder()
        {
            GameObject plain = new GameObject();
            m_Made.Add(plain);
            Assert.AreEqual("New Game Object", plain.name);
            Assert.AreEqual(new[] { 4 }, SceneApiCalls.ComponentClassIDs(plain));
            Assert.IsNotNull(plain.transform);

            LifecycleCalls.StartLogCapture();
            GameObject made = new GameObject("a", typeof(PartA), typeof(GameObject), typeof(PartB));
            m_Made.Add(made);
            Component[] all = made.GetComponents(typeof(Component));
            Assert.AreEqual(3, all.Length);
            Assert.IsInstanceOf<PartA>(all[1]);
            Assert.IsInstanceOf<PartB>(all[2]);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("GameObject", 4), "the refused type is logged");
        }

        [Test]
        public void AddComponentByNameAndType()
        {
            GameObject go = Make("adder");
            LifecycleCalls.StartLogCapture();
            Assert.IsNull(go.AddComponent("NoSuchComponentName"));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("NoSuchComponentName", 4));
            Assert.IsNotNull(go.AddComponent("MeshRenderer"));
            Assert.IsNull(go.AddComponent(typeof(string)));
        }

        [Test]
        public void LayerStaticAndAnimationCalls()
        {
            GameObject go = Make("layered");
            go.layer = 5;
            LifecycleCalls.StartLogCapture();
            go.layer = 32;
            Assert.AreEqual(5, go.layer);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "A game object can only be in one layer. The layer needs to be in the range [0...31]", 1));
            go.isStatic = true;
            Assert.IsFalse(go.isStatic);
            Assert.IsFalse(go.isStaticBatchable);
            go.PlayAnimation(null);
            go.StopAnimation();
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("gameObject.PlayAnimation(); is not supported anymore. Use animation.Stop();", 1));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("gameObject.StopAnimation(); is not supported anymore. Use animation.Stop();", 1));
        }

        [Test]
        public void ActivityOverThreeLevels()
        {
            GameObject top = Make("top");
            GameObject middle = Make("middle", top);
            GameObject leaf = Make("leaf", middle);
            middle.SetActive(false);
            Assert.IsTrue(top.activeInHierarchy);
            Assert.IsFalse(middle.activeSelf);
            Assert.IsFalse(leaf.activeInHierarchy);
            Assert.IsTrue(leaf.activeSelf);
            Assert.IsFalse(leaf.active);
            top.SetActiveRecursively(false);
            Assert.IsFalse(leaf.activeSelf);
            Assert.IsFalse(top.activeSelf);
            top.SetActiveRecursively(true);
            Assert.IsTrue(leaf.activeInHierarchy);
            Assert.IsTrue(middle.activeSelf);
            top.active = false;
            Assert.IsFalse(leaf.activeInHierarchy);
            top.active = true;
        }

        [Test]
        public void PrimitivesByType()
        {
            GameObject cube = GameObject.CreatePrimitive(3);
            m_Made.Add(cube);
            Assert.AreEqual("Cube", cube.name);
            Assert.IsTrue(cube.activeSelf);
            var expected = new List<int> { 4 };
            GameObject scratch = Make("scratch");
            foreach (int classID in new[] { 33, 65, 23 })
                if (SceneApiCalls.AddEngineComponent(scratch, classID) != null)
                    expected.Add(classID);
            Assert.AreEqual(expected.ToArray(), SceneApiCalls.ComponentClassIDs(cube));
            Assert.IsNull(GameObject.CreatePrimitive(6));
            Assert.IsNull(GameObject.CreatePrimitive(-1));
        }

        [Test]
        public void FindByNameAndPath()
        {
            GameObject root = Make("FindRoot");
            GameObject child = Make("FindChild", root);
            Make("FindLeaf", child);
            Assert.AreEqual(root, GameObject.Find("FindRoot"));
            Assert.AreEqual(child, GameObject.Find("FindRoot/FindChild"));
            Assert.AreEqual("FindLeaf", GameObject.Find("/FindRoot/FindChild/FindLeaf").name);
            Assert.IsNull(GameObject.Find("FindRoot/Nothing"));
            Assert.AreEqual(child.transform, root.transform.Find("FindChild"));
            Assert.AreEqual("FindLeaf", root.transform.FindChild("FindChild/FindLeaf").name);
        }

        [Test]
        public void FindAlongAVeryDeepPath()
        {
            const int depth = 2001;
            GameObject top = Make("deep0");
            Transform parent = top.transform;
            var path = new System.Text.StringBuilder("deep0");
            for (int i = 1; i < depth; i++)
            {
                GameObject next = new GameObject("deep" + i);
                next.transform.parent = parent;
                parent = next.transform;
                path.Append("/deep").Append(i);
            }
            Assert.AreEqual(parent.gameObject, GameObject.Find(path.ToString()));
            Assert.IsNull(GameObject.Find(path.ToString() + "/none"));
        }

        [Test]
        public void TagSearches()
        {
            GameObject first = Make("t1");
            GameObject second = Make("t2");
            GameObject hidden = Make("t3");
            first.tag = "Respawn";
            second.tag = "Respawn";
            hidden.tag = "Respawn";
            hidden.SetActive(false);
            GameObject[] found = GameObject.FindGameObjectsWithTag("Respawn");
            Assert.AreEqual(2, found.Length);
            Assert.AreEqual(typeof(GameObject[]), found.GetType());
            Assert.AreEqual(new[] { first, second }, found);
            Assert.IsTrue(found[0] == GameObject.FindWithTag("Respawn"));
            Assert.IsTrue(first.CompareTag("Respawn"));
            foreach (Action call in new Action[] {
                () => GameObject.FindGameObjectWithTag("NoSuchTag"), () => GameObject.FindGameObjectsWithTag("NoSuchTag"),
                () => first.tag = "NoSuchTag", () => first.CompareTag("NoSuchTag") })
            {
                VorelException raised = Assert.Throws<VorelException>(() => call());
                Assert.AreEqual("Tag: NoSuchTag is not defined!", raised.Message);
            }
            SceneApiCalls.SetRawTag(first, 30000);
            Assert.AreEqual("GameObject has undefined tag!", Assert.Throws<VorelException>(() => { string t = first.tag; }).Message);
        }

        [Test]
        public void ComponentSearchesOverTheHierarchy()
        {
            GameObject top = Make("top");
            GameObject middle = Make("middle", top);
            GameObject leaf = Make("leaf", middle);
            PartA topA = top.AddComponent<PartA>();
            PartA leafA = leaf.AddComponent<PartA>();
            PartA leafA2 = leaf.AddComponent<PartA>();
            Assert.AreEqual(leafA, leaf.GetComponentInParent(typeof(PartA)));
            Assert.AreEqual(topA, middle.GetComponentInParent(typeof(PartA)));
            Assert.AreEqual(topA, middle.GetComponentInParent<PartA>());
            Assert.IsNull(middle.GetComponentInParent<PartB>());
            Assert.AreEqual(new Component[] { leafA, leafA2, topA }, leaf.GetComponentsInParent(typeof(PartA)));
            Assert.AreEqual(new[] { leafA, leafA2, topA }, leaf.GetComponentsInParent<PartA>());

            Assert.AreEqual(leafA, middle.GetComponentInChildren(typeof(PartA)));
            Assert.AreEqual(leafA, middle.GetComponentInChildren<PartA>());
            middle.SetActive(false);
            Assert.IsNull(middle.GetComponentInChildren(typeof(PartA)), "an inactive game object's children are inactive too");
            Assert.AreEqual(topA, top.GetComponentInChildren(typeof(PartA)));
            Assert.AreEqual(new Component[] { leafA, leafA2 }, middle.GetComponentsInChildren(typeof(PartA), true));
        }
    }

    [TestFixture]
    public class TransformTests : PlayerLoopFixture
    {
        private const float kTolerance = 1e-5f;

        private static void AssertNear(Vector3 expected, Vector3 actual)
        {
            Assert.AreEqual(expected.x, actual.x, kTolerance, "x of " + actual);
            Assert.AreEqual(expected.y, actual.y, kTolerance, "y of " + actual);
            Assert.AreEqual(expected.z, actual.z, kTolerance, "z of " + actual);
        }

        private static void AssertSameRotation(Quaternion expected, Quaternion actual)
        {
            Assert.AreEqual(1.0, Math.Abs(Quaternion.Dot(expected, actual)), kTolerance, actual.ToString());
        }

        // Three levels with turned and non-uniformly scaled parents.
        private Transform[] Chain()
        {
            GameObject a = Make("a");
            GameObject b = Make("b", a);
            GameObject c = Make("c", b);
            a.transform.localPosition = new Vector3(1, 2, 3);
            a.transform.localRotation = Quaternion.Euler(10, 20, 30);
            a.transform.localScale = new Vector3(1, 2, 3);
            b.transform.localPosition = new Vector3(-1, 0.5f, 2);
            b.transform.localRotation = Quaternion.Euler(-40, 5, 70);
            b.transform.localScale = new Vector3(0.5f, 1, 2);
            c.transform.localPosition = new Vector3(3, -2, 1);
            return new[] { a.transform, b.transform, c.transform };
        }

        [Test]
        public void PoseMatchesTheNativeTransform()
        {
            Transform[] chain = Chain();
            foreach (Transform t in chain)
            {
                float[] native = SceneApiCalls.NativeWorldPose(t);
                Assert.AreEqual(new Vector3(native[0], native[1], native[2]), t.position);
                Assert.AreEqual(native[3], t.rotation.x);
                Assert.AreEqual(native[6], t.rotation.w);
                Assert.AreEqual(new Vector3(native[7], native[8], native[9]), t.lossyScale);
            }
            Transform c = chain[2];
            c.position = new Vector3(5, 6, 7);
            AssertNear(new Vector3(5, 6, 7), c.position);
            Quaternion turn = Quaternion.Euler(15, 25, 35);
            c.rotation = turn;
            AssertSameRotation(turn, c.rotation);
            AssertNear(new Vector3(5, 6, 7), c.localToWorldMatrix.MultiplyPoint(Vector3.zero));
            AssertNear(Vector3.zero, c.worldToLocalMatrix.MultiplyPoint(new Vector3(5, 6, 7)));
            Vector3 point = new Vector3(0.3f, -1, 2);
            AssertNear(c.localToWorldMatrix.MultiplyPoint(point), c.TransformPoint(point));
            AssertNear(point, c.InverseTransformPoint(c.TransformPoint(point)));
            AssertNear(turn * point, c.TransformDirection(point));
            AssertNear(point, c.InverseTransformDirection(c.TransformDirection(point)));
            c.localEulerAngles = new Vector3(0, 90, 0);
            AssertNear(new Vector3(0, 90, 0), c.localEulerAngles);
        }

        [Test]
        public void LookAtCases()
        {
            Transform t = Make("looker").transform;
            t.position = new Vector3(1, 1, 1);
            Quaternion start = Quaternion.Euler(10, 20, 30);
            t.rotation = start;
            t.LookAt(new Vector3(1, 1, 1));
            AssertSameRotation(start, t.rotation);
            t.LookAt(new Vector3(1, 3, 1));
            AssertSameRotation(Quaternion.FromToRotation(Vector3.forward, Vector3.up), t.rotation);
            t.LookAt(new Vector3(2, 1, 1));
            AssertNear(Vector3.right, t.forward);
            GameObject target = new GameObject("target");
            Transform targetTransform = target.transform;
            Object.DestroyImmediate(target);
            Quaternion before = t.rotation;
            t.LookAt(targetTransform);
            Assert.AreEqual(before, t.rotation);
            AssertNear(new Vector3(1, 1, 1), t.position);
        }

        // The bulk query against the per-child calls, with arrays shorter, as long as and longer than
        // the child list, and without some arrays.
        [Test]
        public void GetChildrenMatchesThePerChildCalls()
        {
            Transform parent = Make("p").transform;
            for (int i = 0; i < 4; ++i)
                Make("c" + i, parent.gameObject).transform.localPosition = new Vector3(i, 2 * i, -i);
            parent.GetChild(1).gameObject.SetActive(false);
            parent.GetChild(3).SetAsFirstSibling();
            foreach (int size in new[] { 0, 2, 4, 6 })
            {
                var children = new Transform[size];
                var active = new bool[size];
                var positions = new Vector3[size];
                Assert.AreEqual(4, parent.GetChildren(children, active, positions), "size " + size);
                for (int i = 0; i < size; ++i)
                {
                    Transform expected = i < 4 ? parent.GetChild(i) : null;
                    Assert.AreSame(expected, children[i], "size " + size + ", child " + i);
                    Assert.AreEqual(expected != null && expected.gameObject.activeInHierarchy, active[i], "active " + i);
                    Assert.AreEqual(expected != null ? expected.localPosition : Vector3.zero, positions[i], "position " + i);
                }
            }
            var only = new bool[4];
            Assert.AreEqual(4, parent.GetChildren(null, only, null));
            Assert.AreEqual(new[] { true, true, false, true }, only);
            // A child under an inactive parent is inactive in the hierarchy.
            parent.gameObject.SetActive(false);
            Assert.AreEqual(4, parent.GetChildren(null, only, null));
            Assert.AreEqual(new[] { false, false, false, false }, only);
            Assert.AreEqual(0, parent.GetChild(0).GetChildren(new Transform[2], null, null));
        }

        // An array refilled by the query: slots holding the same children, other children or
        // unrelated transforms all end up with the children in their current order.
        [Test]
        public void GetChildrenRefillsAnArrayInUse()
        {
            Transform parent = Make("p").transform;
            Transform stranger = Make("stranger").transform;
            for (int i = 0; i < 3; ++i)
                Make("c" + i, parent.gameObject);
            var children = new Transform[4];
            children[3] = stranger;
            Assert.AreEqual(3, parent.GetChildren(children, null, null));
            parent.GetChild(2).SetAsFirstSibling();
            children[1] = stranger;
            Assert.AreEqual(3, parent.GetChildren(children, null, null));
            for (int i = 0; i < 3; ++i)
                Assert.AreSame(parent.GetChild(i), children[i], "child " + i);
            Assert.AreSame(stranger, children[3], "a slot past the children is not written");
        }

        [Test]
        public void ChildrenAndTheirErrors()
        {
            Transform parent = Make("p").transform;
            Transform[] children = { Make("c0", parent.gameObject).transform, Make("c1", parent.gameObject).transform,
                                     Make("c2", parent.gameObject).transform };
            Assert.AreEqual(3, parent.childCount);
            Assert.AreEqual(3, parent.GetChildCount());
            foreach (int index in new[] { -1, 3 })
                Assert.AreEqual("Transform child out of bounds", Assert.Throws<VorelException>(() => parent.GetChild(index)).Message);
            IEnumerator e = parent.GetEnumerator();
            Assert.AreEqual("Transform child out of bounds", Assert.Throws<VorelException>(() => { object o = e.Current; }).Message);
            var seen = new List<Transform>();
            while (e.MoveNext())
                seen.Add((Transform)e.Current);
            Assert.AreEqual(children, seen.ToArray());
            Assert.IsFalse(e.MoveNext());

            Transform grandChild = Make("g", children[0].gameObject).transform;
            LifecycleCalls.StartLogCapture();
            parent.parent = grandChild;
            Assert.IsNull(parent.parent);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", 1));
            Assert.AreEqual(parent, grandChild.root);
            Assert.IsTrue(grandChild.IsChildOf(grandChild));
            Assert.IsTrue(grandChild.IsChildOf(parent));
            Assert.IsFalse(parent.IsChildOf(grandChild));
            Assert.Throws<NullReferenceException>(() => parent.IsChildOf(null));

            children[0].SetSiblingIndex(1000);
            Assert.AreEqual(2, children[0].GetSiblingIndex());
            children[0].SetAsFirstSibling();
            Assert.AreEqual(0, children[0].GetSiblingIndex());
            Assert.AreEqual(0, parent.GetSiblingIndex());

            GameObject gone = new GameObject("gone");
            Transform goneTransform = gone.transform;
            Object.DestroyImmediate(gone);
            children[1].parent = goneTransform;
            Assert.IsNull(children[1].parent);
            m_Made.Add(children[1].gameObject);
            children[1].parent = parent;

            parent.hasChanged = false;
            Assert.IsFalse(parent.hasChanged);
            parent.position = Vector3.one;
            Assert.IsTrue(parent.hasChanged);

            parent.DetachChildren();
            Assert.AreEqual(0, parent.childCount);
            foreach (Transform child in children)
            {
                Assert.IsNull(child.parent);
                m_Made.Add(child.gameObject);
            }
        }

        [Test]
        public void DetachChildrenEndsWhenReparentingIsRefused()
        {
            GameObject parent = Make("busy");
            GameObject child = Make("refusing", parent);
            child.AddComponent<DetachOnDisable>();
            DetachOnDisable.Returned = false;
            LifecycleCalls.StartLogCapture();
            parent.SetActive(false);
            Assert.IsTrue(DetachOnDisable.Returned);
            Assert.AreEqual(parent.transform, child.transform.parent, "the refused child stays");
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("Cannot change GameObject hierarchy while activating or deactivating the parent.", 1));
        }

        [Test]
        public void TranslateRotateAndDirections()
        {
            Transform t = Make("mover").transform;
            t.rotation = Quaternion.Euler(0, 90, 0);
            t.Translate(new Vector3(0, 0, 1));
            AssertNear(new Vector3(1, 0, 0), t.position);
            t.Translate(new Vector3(0, 0, 1), Space.World);
            AssertNear(new Vector3(1, 0, 1), t.position);
            t.Translate(0, 1, 0, (Transform)null);
            AssertNear(new Vector3(1, 1, 1), t.position);

            // 90 degrees become 90 * 0.0174532924 in single precision.
            t.rotation = Quaternion.identity;
            t.Rotate(Vector3.up, 90);
            Transform reference = Make("reference").transform;
            reference.RotateAround(Vector3.up, 1.57079637f);
            Assert.AreEqual(reference.rotation, t.rotation);
            // The two-argument RotateAround takes radians.
            reference.rotation = Quaternion.identity;
            reference.RotateAround(Vector3.up, 90);
            AssertSameRotation(Quaternion.AngleAxis((float)(90 * 180 / Math.PI), Vector3.up), reference.rotation);

            Vector3 before = t.position;
            t.rotation = Quaternion.identity;
            t.RotateAround(before, Vector3.up, 90);
            AssertNear(before, t.position);
            AssertSameRotation(Quaternion.AngleAxis(90, Vector3.up), t.rotation);
            t.RotateAround(new Vector3(0, 1, 1), Vector3.up, 90);
            AssertNear(new Vector3(0, 1, 0), t.position);

            t.Rotate(new Vector3(0, 0, 45), Space.World);
            t.forward = Vector3.forward;
            AssertSameRotation(Quaternion.identity, t.rotation);
            t.Rotate(30, 0, 0);
            t.up = Vector3.up;
            AssertSameRotation(Quaternion.identity, t.rotation);
            t.Rotate(0, 30, 0);
            t.right = Vector3.right;
            AssertSameRotation(Quaternion.identity, t.rotation);
            t.eulerAngles = new Vector3(0, 90, 0);
            AssertNear(new Vector3(1, 0, 0), t.forward);
            AssertNear(new Vector3(0, 0, -1), t.right);
            AssertNear(Vector3.up, t.up);
        }

        // right, up and forward against rotation * the basis vectors (the managed body that the
        // axis calls evaluate natively), bit for bit, over seeded rotations of the last of three
        // turned, scaled levels and of its root; and through the regular call when the fast one
        // declines (a handle without its cached pointer).
        [Test]
        public void AxesEqualTheRotatedBasisBitForBit()
        {
            Transform[] chain = Chain();
            Transform root = chain[0], leaf = chain[2];
            System.Random rng = new System.Random(71);
            Func<Quaternion> anyRotation = () => new Quaternion(ValueTestSupport.Next(rng, 1f), ValueTestSupport.Next(rng, 1f),
                                                                ValueTestSupport.Next(rng, 1f), ValueTestSupport.Next(rng, 1f));
            Vector3[] basis = { Vector3.right, Vector3.up, Vector3.forward };
            Transform withoutPointer = SceneApiCalls.HandleWithoutPointer(leaf.GetInstanceID());
            for (int round = 0; round < 400; round++)
            {
                root.localRotation = anyRotation();
                leaf.localRotation = anyRotation();
                foreach (Transform t in new[] { root, leaf, withoutPointer })
                {
                    Quaternion rotation = t.rotation;
                    Vector3[] axes = { t.right, t.up, t.forward };
                    for (int a = 0; a < 3; a++)
                    {
                        Vector3 expected = rotation * basis[a];
                        string what = "axis " + a + " of " + t.name + " in round " + round;
                        Assert.AreEqual(ValueTestSupport.Bits(expected.x), ValueTestSupport.Bits(axes[a].x), what);
                        Assert.AreEqual(ValueTestSupport.Bits(expected.y), ValueTestSupport.Bits(axes[a].y), what);
                        Assert.AreEqual(ValueTestSupport.Bits(expected.z), ValueTestSupport.Bits(axes[a].z), what);
                    }
                }
            }
        }

        // Values with a NaN or an infinity through every pose setter: the fast call leaves them to
        // the regular one, which logs the refusal and keeps the pose.
        [Test]
        public void NonFinitePoseValuesAreRefusedWithOneError()
        {
            Transform parent = Make("nf parent").transform;
            Transform t = Make("nf", parent.gameObject).transform;
            parent.localRotation = Quaternion.Euler(0, 30, 0);
            t.localPosition = new Vector3(1, 2, 3);
            t.localRotation = Quaternion.Euler(10, 20, 30);
            t.localScale = new Vector3(2, 1, 0.5f);
            // (setter, message prefix)
            object[][] cases = {
                new object[] { (Action<float>)(f => t.position = new Vector3(1, f, 0)), "Transform::SetPosition:" },
                new object[] { (Action<float>)(f => t.localPosition = new Vector3(f, 0, 0)), "Transform::SetLocalPosition:" },
                new object[] { (Action<float>)(f => t.rotation = new Quaternion(0, 0, f, 1)), "Transform::SetRotation:" },
                new object[] { (Action<float>)(f => t.localRotation = new Quaternion(f, 0, 0, 1)), "Transform::SetLocalRotation:" },
                new object[] { (Action<float>)(f => t.localScale = new Vector3(0, 0, f)), "Transform::SetLocalScale:" },
            };
            foreach (float bad in new[] { float.NaN, float.PositiveInfinity, float.NegativeInfinity })
                foreach (object[] c in cases)
                {
                    string message = (string)c[1];
                    Vector3 position = t.position, localPosition = t.localPosition, localScale = t.localScale;
                    Quaternion localRotation = t.localRotation;
                    LifecycleCalls.StartLogCapture();
                    ((Action<float>)c[0])(bad);
                    Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(message, 1), message + " " + bad);
                    Assert.AreEqual(position, t.position, message);
                    Assert.AreEqual(localPosition, t.localPosition, message);
                    Assert.AreEqual(localRotation, t.localRotation, message);
                    Assert.AreEqual(localScale, t.localScale, message);
                }
        }

        // A parent chain that loops (damaged in memory): the fast calls decline and the regular
        // ones' bounded walks answer, for every pose member.
        [Test]
        public void PoseMembersOverAParentLoopReturn()
        {
            Transform a = Make("loop a").transform, b = Make("loop b").transform;
            a.localPosition = new Vector3(1, 0, 0);
            b.localRotation = Quaternion.Euler(0, 90, 0);
            SceneApiCalls.SetParentSlot(a, b);
            SceneApiCalls.SetParentSlot(b, a);
            try
            {
                float[] native = SceneApiCalls.NativeWorldPose(a);
                Assert.AreEqual(new Vector3(native[0], native[1], native[2]), a.position);
                Assert.AreEqual(new Quaternion(native[3], native[4], native[5], native[6]), a.rotation);
                a.position = new Vector3(4, 5, 6);
                a.rotation = Quaternion.Euler(0, 0, 45);
                a.localPosition = new Vector3(1, 2, 3);
                a.localRotation = Quaternion.identity;
                a.localScale = Vector3.one;
                Assert.AreEqual(new Vector3(1, 2, 3), a.localPosition);
                native = SceneApiCalls.NativeWorldPose(a);
                Assert.AreEqual(new Vector3(native[0], native[1], native[2]), a.position);
            }
            finally
            {
                SceneApiCalls.SetParentSlot(a, null);
                SceneApiCalls.SetParentSlot(b, null);
            }
        }

        // Handle states against every fast member: each answers what the regular path answers.
        [TestCase("root")]
        [TestCase("deep")]
        [TestCase("unresolved child")]
        [TestCase("destroyed")]
        [TestCase("in a file not loaded yet")]
        public void FastMembersOverHandleStates(string state)
        {
            if (state == "in a file not loaded yet")
            {
                int id = SceneApiCalls.ResourceTransformInstanceID();
                Assert.AreNotEqual(0, id);
                Transform handle = SceneApiCalls.HandleWithoutPointer(id);
                bool wasLoaded = ObjectCalls.IsLoaded(id);
                // The first read loads the file's transform and answers its position.
                Assert.AreEqual(Vector3.zero, handle.position);
                Assert.IsTrue(ObjectCalls.IsLoaded(id), "loaded (before: " + wasLoaded + ")");
                Assert.AreEqual(id, handle.GetInstanceID());
                Assert.AreEqual(Quaternion.identity, handle.localRotation);
                Assert.AreEqual(Vector3.one, handle.localScale);
                Assert.AreEqual("thing", handle.gameObject.name);
                return;
            }
            Transform t = Make("r").transform;
            Transform probe = t;
            if (state != "root")
            {
                for (int i = 0; i < 4; i++)
                {
                    Transform next = new GameObject("l" + i).transform;
                    next.parent = probe;
                    next.localPosition = new Vector3(1, 0, 0);
                    next.localRotation = Quaternion.Euler(0, 30, 0);
                    probe = next;
                }
            }
            if (state == "unresolved child")
            {
                probe = probe.parent;
                SceneApiCalls.UnresolveChildSlot(probe, 0);
                Assert.IsFalse(SceneApiCalls.ChildSlotResolved(probe, 0));
            }
            if (state == "destroyed")
            {
                Object.DestroyImmediate(probe.gameObject);
                foreach (Action call in new Action[] {
                    () => { Vector3 v = probe.position; }, () => probe.position = Vector3.one,
                    () => { Vector3 v = probe.localPosition; }, () => probe.localPosition = Vector3.one,
                    () => { Quaternion q = probe.rotation; }, () => probe.rotation = Quaternion.identity,
                    () => { Quaternion q = probe.localRotation; }, () => probe.localRotation = Quaternion.identity,
                    () => { Vector3 v = probe.localScale; }, () => probe.localScale = Vector3.one,
                    () => { Vector3 v = probe.forward; }, () => { Vector3 v = probe.up; },
                    () => { Transform x = probe.transform; }, () => { GameObject g = probe.gameObject; } })
                    Assert.AreEqual("", Assert.Throws<NullReferenceException>(() => call()).Message);
                return;
            }
            Vector3 worldTarget = new Vector3(2, 3, 4);
            probe.position = worldTarget;
            float[] native = SceneApiCalls.NativeWorldPose(probe);
            Assert.AreEqual(new Vector3(native[0], native[1], native[2]), probe.position);
            AssertNear(worldTarget, probe.position);
            Quaternion turn = Quaternion.Euler(5, 10, 15);
            probe.rotation = turn;
            AssertSameRotation(turn, probe.rotation);
            probe.localPosition = new Vector3(0.5f, 0.25f, 0);
            Assert.AreEqual(new Vector3(0.5f, 0.25f, 0), probe.localPosition);
            probe.localRotation = Quaternion.Euler(0, 0, 90);
            AssertSameRotation(Quaternion.Euler(0, 0, 90), probe.localRotation);
            probe.localScale = new Vector3(2, 1, 0.5f);
            Assert.AreEqual(new Vector3(2, 1, 0.5f), probe.localScale);
            if (state == "unresolved child")
            {
                // The regular call's notification resolved the slot; the child followed its parent.
                Assert.IsTrue(SceneApiCalls.ChildSlotResolved(probe, 0));
                Transform child = probe.GetChild(0);
                float[] childPose = SceneApiCalls.NativeWorldPose(child);
                Assert.AreEqual(new Vector3(childPose[0], childPose[1], childPose[2]), child.position);
                AssertNear(probe.TransformPoint(child.localPosition), child.position);
            }
            Assert.AreEqual(probe, probe.gameObject.transform);
            Assert.AreEqual(probe.gameObject, probe.transform.gameObject);
            Assert.AreEqual(typeof(Transform), probe.GetType());
        }
    }
}
