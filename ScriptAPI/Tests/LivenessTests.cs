using System;
using System.Collections;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests.Objects
{
    public struct Holder
    {
        public int count;
        public Object target;
    }

    public class Node
    {
        public Node next;
        public Object target;
    }

    public static class WalkRoots
    {
        public static Holder viaStruct;
        public static Object first, second;
        public static object[] many;
        public static Node ring;
        public static TextAsset held;
    }

    public class CoroutineHolder : MonoBehaviour
    {
        public IEnumerator Hold(TextAsset asset)
        {
            while (asset != null)
                yield return null;
        }
    }

    public class Unreferenced : ScriptableObject
    {
        public static readonly List<string> Events = new List<string>();
        void OnDisable() { Events.Add("OnDisable"); }
        void OnDisableINTERNAL() { Events.Add("OnDisableINTERNAL"); }
    }

    [TestFixture]
    public class LivenessWalkTests : PlayerLoopFixture
    {
        [TearDown]
        public void ClearRoots()
        {
            WalkRoots.viaStruct = new Holder();
            WalkRoots.first = WalkRoots.second = null;
            WalkRoots.many = null;
            WalkRoots.ring = null;
            WalkRoots.held = null;
        }

        private static int Count(object[] reported, object o) { return reported.Count(r => ReferenceEquals(r, o)); }

        [Test]
        public void StaticsAreWalkedThroughStructsArraysAndCyclesReportingEachOnce()
        {
            GameObject viaStruct = Make("struct"), shared = Make("shared"), inRing = Make("ring");
            WalkRoots.viaStruct = new Holder { count = 1, target = viaStruct };
            WalkRoots.first = WalkRoots.second = shared;
            GameObject[] distinct = Enumerable.Range(0, 100).Select(i => Make("many" + i)).ToArray();
            WalkRoots.many = new object[10000];
            for (int i = 0; i < WalkRoots.many.Length; i++)
                WalkRoots.many[i] = distinct[i % distinct.Length];
            Node a = new Node(), b = new Node { target = inRing };
            a.next = b;
            b.next = a;
            WalkRoots.ring = a;

            object[] reported = ObjectCalls.Walk(typeof(Object), true, null);
            Assert.AreEqual(1, Count(reported, viaStruct));
            Assert.AreEqual(1, Count(reported, shared));
            Assert.AreEqual(1, Count(reported, inRing));
            foreach (GameObject go in distinct)
                Assert.AreEqual(1, Count(reported, go));
            Assert.IsFalse(reported.Any(r => !(r is Object)));
            Assert.LessOrEqual(ObjectCalls.LastWalkMaxBatch(), 64);
            Assert.Greater(ObjectCalls.LastWalkMaxBatch(), 0);
        }

        [Test]
        public void ARootPassReportsOnlyNewlyVisitedObjects()
        {
            // Not kept by the fixture's list, which the statics reach through the test runner.
            GameObject known = new GameObject("known"), fresh = new GameObject("fresh");
            WalkRoots.first = known;
            Node onlyKnown = new Node { target = known };
            Node both = new Node { target = fresh, next = onlyKnown };
            object[] reported = ObjectCalls.Walk(typeof(Object), true, new object[] { onlyKnown, both });
            Assert.AreEqual(0, ObjectCalls.LastWalkPassCount(1));
            Assert.AreEqual(1, ObjectCalls.LastWalkPassCount(2));
            Assert.AreEqual(1, Count(reported, fresh));
            Object.DestroyImmediate(known);
            Object.DestroyImmediate(fresh);
        }

        [Test]
        public void WithoutAFilterEveryVisitedObjectIsReportedOnceButNotTheRoot()
        {
            Node tail = new Node();
            Node root = new Node { next = tail };
            string text = "walked text";
            object[] holder = { text, root, text, tail };
            object[] reported = ObjectCalls.Walk(null, false, new object[] { holder });
            Assert.AreEqual(1, Count(reported, root));
            Assert.AreEqual(1, Count(reported, tail));
            Assert.AreEqual(1, Count(reported, text));
            Assert.AreEqual(0, Count(reported, holder));
            Assert.AreEqual(3, reported.Length);
        }
    }

    [TestFixture]
    public class UnloadWithScriptsTests : PlayerLoopFixture
    {
        [TearDown]
        public void ClearRoots()
        {
            WalkRoots.held = null;
        }

        [Test]
        public void AnAssetHeldByAStaticFieldSurvivesUntilTheFieldIsCleared()
        {
            WalkRoots.held = Resources.Load<TextAsset>("unload/static");
            int id = WalkRoots.held.GetInstanceID();
            ObjectCalls.UnloadUnusedAssets();
            Assert.IsTrue(ObjectCalls.IsLoaded(id));
            WalkRoots.held = null;
            ObjectCalls.UnloadUnusedAssets();
            Assert.IsFalse(ObjectCalls.IsLoaded(id));
        }

        [Test]
        public void AnAssetHeldByARunningCoroutineSurvivesWhileItRuns()
        {
            CoroutineHolder holder = Make("holder").AddComponent<CoroutineHolder>();
            int id = StartHolding(holder);
            ObjectCalls.UnloadUnusedAssets();
            Assert.IsTrue(ObjectCalls.IsLoaded(id));
            holder.StopAllCoroutines();
            ObjectCalls.UnloadUnusedAssets();
            Assert.IsFalse(ObjectCalls.IsLoaded(id));
        }

        private static int StartHolding(CoroutineHolder holder)
        {
            TextAsset asset = Resources.Load<TextAsset>("unload/coroutine");
            holder.StartCoroutine(holder.Hold(asset));
            return asset.GetInstanceID();
        }

        [Test]
        public void AnUnreferencedScriptableObjectIsDisabledBeforeItIsDeleted()
        {
            LifecycleCalls.SetExecutionOrder("VorelTests.Objects", "Unreferenced", 0);
            Unreferenced.Events.Clear();
            int id = MakeUnreferenced();
            ObjectCalls.UnloadUnusedAssets();
            CollectionAssert.AreEqual(new[] { "OnDisable", "OnDisableINTERNAL" }, Unreferenced.Events);
            Assert.IsFalse(ObjectCalls.IsLoaded(id));
        }

        private static int MakeUnreferenced()
        {
            return ScriptableObject.CreateInstance<Unreferenced>().GetInstanceID();
        }
    }
}
