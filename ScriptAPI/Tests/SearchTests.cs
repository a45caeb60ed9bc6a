using System;
using System.Collections;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests.Objects
{
    public class Findable : MonoBehaviour
    {
        public static readonly List<string> Heard = new List<string>();
        void Ping() { Heard.Add(gameObject.GetInstanceID().ToString()); }
    }

    public class DerivedFindable : Findable
    {
    }

    public class FindableAsset : ScriptableObject
    {
    }

    public class SelfDestroyer : MonoBehaviour
    {
        void Ping() { Findable.Heard.Add("destroyer"); Object.DestroyImmediate(gameObject); }
    }

    [TestFixture]
    public class FindObjectsTests : PlayerLoopFixture
    {
        // Which of the six objects each mode finds.
        [TestCase(0, "enabled disabled inactive persistent scriptable")]
        [TestCase(1, "enabled disabled scriptable")]
        [TestCase(2, "enabled disabled inactive persistent hidden scriptable")]
        public void ModesOverObjectKinds(int mode, string expected)
        {
            var made = new Dictionary<int, string>();
            Action<Object, string> add = (o, name) => made.Add(o.GetInstanceID(), name);
            add(Make("a").AddComponent<Findable>(), "enabled");
            Findable disabled = Make("b").AddComponent<Findable>();
            LifecycleCalls.SetEnabled(disabled.GetInstanceID(), false);
            add(disabled, "disabled");
            GameObject inactive = Make("c");
            add(inactive.AddComponent<Findable>(), "inactive");
            inactive.SetActive(false);
            Findable persistent = Make("d").AddComponent<Findable>();
            ObjectCalls.SetPersistent(persistent, true);
            add(persistent, "persistent");
            Findable hidden = Make("e").AddComponent<Findable>();
            ObjectCalls.SetHideFlags(hidden, 4);
            add(hidden, "hidden");
            FindableAsset scriptable = ScriptableObject.CreateInstance<FindableAsset>();
            add(scriptable, "scriptable");
            try
            {
                Object[] found = mode == 0 ? Object.FindObjectsOfTypeIncludingAssets(typeof(Object))
                               : mode == 1 ? Object.FindObjectsOfType(typeof(Object))
                                           : Resources.FindObjectsOfTypeAll(typeof(Object));
                int[] ids = found.Select(o => o.GetInstanceID()).ToArray();
                CollectionAssert.IsOrdered(ids);
                string names = String.Join(" ", ids.Where(made.ContainsKey).Select(id => made[id]).ToArray());
                Assert.AreEqual(expected, names.Length == 0 ? "" : String.Join(" ", names.Split(' ').OrderBy(n => expected.IndexOf(n)).ToArray()));
                Assert.AreEqual(expected.Split(' ').Length, ids.Count(made.ContainsKey));
            }
            finally
            {
                ObjectCalls.SetPersistent(persistent, false);
                ObjectCalls.SetHideFlags(hidden, 0);
                Object.DestroyImmediate(scriptable);
            }
        }

        [Test]
        public void TypedSearchHasTheSearchedElementClass()
        {
            Findable a = Make("a").AddComponent<Findable>();
            DerivedFindable b = Make("b").AddComponent<DerivedFindable>();
            Findable[] found = Object.FindObjectsOfType<Findable>();
            CollectionAssert.Contains(found, a);
            CollectionAssert.Contains(found, b);
            Assert.AreEqual(typeof(Findable[]), Object.FindObjectsOfType(typeof(Findable)).GetType());
            CollectionAssert.DoesNotContain(Object.FindObjectsOfType<DerivedFindable>(), a);
        }

        [Test]
        public void NotAnEngineTypeLogsAndAnswersNull()
        {
            LifecycleCalls.StartLogCapture();
            Assert.IsNull(Object.FindObjectsOfType(typeof(string)));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(
                "FindAllObjectsOfType: The type has to be derived from VorelEngine.Object. Type is String.", 1));
        }

        [TestCase(0, true)]
        [TestCase(248, true)]
        [TestCase(249, false)]
        [TestCase(10000, false)]
        public void BufferStaysOnTheStackBelowTwoThousandBytes(int count, bool onStack)
        {
            Assert.AreEqual(onStack, ObjectCalls.SearchBufferOnStack(count));
        }

        [Test]
        public void TenThousandObjectsAreAllFound()
        {
            FindableAsset[] made = new FindableAsset[10000];
            for (int i = 0; i < made.Length; i++)
                made[i] = ScriptableObject.CreateInstance<FindableAsset>();
            FindableAsset[] found = Object.FindObjectsOfType<FindableAsset>();
            Assert.AreEqual(made.Length, found.Length);
            CollectionAssert.AreEqual(made.Select(m => m.GetInstanceID()).OrderBy(id => id).ToArray(),
                                      found.Select(f => f.GetInstanceID()).ToArray());
            foreach (FindableAsset asset in made)
                Object.DestroyImmediate(asset);
        }
    }

    [TestFixture]
    public class ComponentSearchTests : PlayerLoopFixture
    {
        [Test]
        public void TransformMatchesOnlyItselfAndBasesMatchDerivedClasses()
        {
            GameObject go = Make("go");
            Findable script = go.AddComponent<Findable>();
            Assert.AreEqual(go.transform, go.GetComponent(typeof(Transform)));
            Assert.AreEqual(go.transform, go.GetComponent(typeof(Component)));
            Assert.AreEqual(script, go.GetComponent(typeof(Behaviour)));
            Assert.AreEqual(script, go.GetComponent<MonoBehaviour>());
            Assert.AreEqual(script, script.GetComponent<Findable>());
            Assert.IsNull(go.GetComponent<DerivedFindable>());
            ArgumentException raised = Assert.Throws<ArgumentException>(() => go.GetComponent((Type)null));
            Assert.AreEqual("Type cannot be null.", raised.Message);
        }

        // root (Findable) > child (inactive, Findable) > grandchild (Findable); root > sibling (Findable).
        private Findable[] Hierarchy(out GameObject root, out GameObject grandchild)
        {
            root = Make("root");
            GameObject child = Make("child", root);
            grandchild = Make("grandchild", child);
            GameObject sibling = Make("sibling", root);
            Findable[] scripts = { root.AddComponent<Findable>(), child.AddComponent<Findable>(),
                                   grandchild.AddComponent<Findable>(), sibling.AddComponent<Findable>() };
            child.SetActive(false);
            return scripts;
        }

        [Test]
        public void RecursiveSearchesSkipInactiveSubtreesUnlessAsked()
        {
            GameObject root, grandchild;
            Findable[] s = Hierarchy(out root, out grandchild);
            CollectionAssert.AreEqual(new[] { s[0], s[3] }, root.GetComponentsInChildren<Findable>());
            CollectionAssert.AreEqual(new[] { s[0], s[1], s[2], s[3] }, root.GetComponentsInChildren<Findable>(true));
            CollectionAssert.AreEqual(new[] { s[2], s[1], s[0] }, grandchild.GetComponentsInParent<Findable>(true));
            CollectionAssert.AreEqual(new[] { s[0] }, grandchild.GetComponentsInParent<Findable>());
            Assert.AreEqual(s[0], root.GetComponentInChildren<Findable>());
            Assert.AreEqual(typeof(Component[]), root.GetComponentsInChildren(typeof(Findable)).GetType());
            Assert.AreEqual(typeof(Findable[]), root.GetComponentsInChildren<Findable>().GetType());
            Assert.AreEqual(typeof(Component[]), s[0].GetComponents(typeof(Findable)).GetType());
            Assert.AreEqual(2, root.GetComponents(typeof(Component)).Length);
        }

        [Test]
        public void ByNameFindsEngineAndScriptClasses()
        {
            GameObject go = Make("go");
            DerivedFindable derived = go.AddComponent<DerivedFindable>();
            LifecycleCalls.SetExecutionOrder("VorelTests.Objects", "Findable", 0);
            Assert.AreEqual(go.transform, go.GetComponent("Transform"));
            Assert.AreEqual(derived, go.GetComponent("Findable"));
            Assert.AreEqual(derived, go.GetComponent("DerivedFindable"));
            Assert.IsNull(go.GetComponent(""));
            Assert.IsNull(go.GetComponent("NoSuchClass"));
        }
    }

    [TestFixture]
    public class MessageTests : PlayerLoopFixture
    {
        [SetUp]
        public void Clear()
        {
            Findable.Heard.Clear();
        }

        private static string Id(GameObject go) { return go.GetInstanceID().ToString(); }

        [Test]
        public void InactiveGameObjectsHearNothingDisabledBehavioursDo()
        {
            GameObject off = Make("off");
            off.AddComponent<Findable>();
            off.SetActive(false);
            off.SendMessage("Ping");
            CollectionAssert.IsEmpty(Findable.Heard);
            GameObject on = Make("on");
            Findable disabled = on.AddComponent<Findable>();
            LifecycleCalls.SetEnabled(disabled.GetInstanceID(), false);
            disabled.SendMessage("Ping");
            CollectionAssert.AreEqual(new[] { Id(on) }, Findable.Heard);
        }

        [Test]
        public void AReceiverThatDestroysTheGameObjectEndsTheWalk()
        {
            GameObject go = Make("go");
            go.AddComponent<SelfDestroyer>();
            go.AddComponent<Findable>();
            go.SendMessage("Ping");
            CollectionAssert.AreEqual(new[] { "destroyer" }, Findable.Heard);
            Assert.IsTrue(go == null);
        }

        [Test]
        public void BroadcastVisitsChildrenInOrderAndUpwardsWalksToTheRoot()
        {
            GameObject root = Make("root");
            GameObject first = Make("first", root);
            GameObject deep = Make("deep", first);
            GameObject second = Make("second", root);
            foreach (GameObject go in new[] { root, first, deep, second })
                go.AddComponent<Findable>();
            root.BroadcastMessage("Ping");
            CollectionAssert.AreEqual(new[] { Id(root), Id(first), Id(deep), Id(second) }, Findable.Heard);
            Findable.Heard.Clear();
            deep.GetComponent<Findable>().SendMessageUpwards("Ping", SendMessageOptions.DontRequireReceiver);
            CollectionAssert.AreEqual(new[] { Id(deep), Id(first), Id(root) }, Findable.Heard);
        }
    }
}
