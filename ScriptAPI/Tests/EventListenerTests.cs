using System;
using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using VorelEngine.Events;

namespace VorelTests
{
    public class EventRecorder
    {
        public readonly List<string> calls = new List<string>();
        public void None() { calls.Add("none"); }
        public void One(int a) { calls.Add("one " + a); }
        public void Two(int a, string b) { calls.Add("two " + a + b); }
        public void Three(int a, string b, float c) { calls.Add("three " + a + b + c); }
        public void Four(int a, string b, float c, object d) { calls.Add("four " + a + b + c + d); }
    }

    [TestFixture]
    public class EventListenerTests
    {
        // Per arity: the event, a listener adder on the recorder, the invoke with typed arguments,
        // the invoke through the base array path, the expected record.
        private sealed class Arity
        {
            public ScriptEventBase scriptEvent;
            public Action<EventRecorder> add;
            public Action<EventRecorder> remove;
            public Action invoke;
            public object[] goodArgs;
            public string expected;
        }

        private static Arity Make(int n)
        {
            switch (n)
            {
                case 0: { var e = new ScriptEvent(); return new Arity { scriptEvent = e, add = r => e.AddListener(r.None), remove = r => e.RemoveListener(r.None), invoke = () => e.Invoke(), goodArgs = new object[0], expected = "none" }; }
                case 1: { var e = new ScriptEvent<int>(); return new Arity { scriptEvent = e, add = r => e.AddListener(r.One), remove = r => e.RemoveListener(r.One), invoke = () => e.Invoke(7), goodArgs = new object[] { 7 }, expected = "one 7" }; }
                case 2: { var e = new ScriptEvent<int, string>(); return new Arity { scriptEvent = e, add = r => e.AddListener(r.Two), remove = r => e.RemoveListener(r.Two), invoke = () => e.Invoke(7, "x"), goodArgs = new object[] { 7, "x" }, expected = "two 7x" }; }
                case 3: { var e = new ScriptEvent<int, string, float>(); return new Arity { scriptEvent = e, add = r => e.AddListener(r.Three), remove = r => e.RemoveListener(r.Three), invoke = () => e.Invoke(7, "x", 1.5f), goodArgs = new object[] { 7, "x", 1.5f }, expected = "three 7x1.5" }; }
                default: { var e = new ScriptEvent<int, string, float, object>(); return new Arity { scriptEvent = e, add = r => e.AddListener(r.Four), remove = r => e.RemoveListener(r.Four), invoke = () => e.Invoke(7, "x", 1.5f, "o"), goodArgs = new object[] { 7, "x", 1.5f, "o" }, expected = "four 7x1.5o" }; }
            }
        }

        private static BaseInvokableCall CallFor(int n, EventRecorder r)
        {
            switch (n)
            {
                case 0: return new ActionCall(r.None);
                case 1: return new ActionCall<int>(r.One);
                case 2: return new ActionCall<int, string>(r.Two);
                case 3: return new ActionCall<int, string, float>(r.Three);
                default: return new ActionCall<int, string, float, object>(r.Four);
            }
        }

        [TestCase(0)]
        [TestCase(1)]
        [TestCase(2)]
        [TestCase(3)]
        [TestCase(4)]
        public void AddInvokeAndRemoveListeners(int n)
        {
            Arity arity = Make(n);
            EventRecorder r = new EventRecorder();
            arity.add(r);
            arity.invoke();
            Assert.AreEqual(new[] { arity.expected }, r.calls.ToArray());
            arity.add(r);
            arity.remove(r);
            r.calls.Clear();
            arity.invoke();
            Assert.AreEqual(0, r.calls.Count, "both entries of a listener added twice are removed");
            arity.add(r);
            arity.scriptEvent.RemoveAllListeners();
            arity.invoke();
            Assert.AreEqual(0, r.calls.Count);
        }

        [TestCase(1)]
        [TestCase(2)]
        [TestCase(3)]
        [TestCase(4)]
        public void WrongCountOrTypeRaisesBeforeAnythingIsCalled(int n)
        {
            EventRecorder r = new EventRecorder();
            BaseInvokableCall call = CallFor(n, r);
            object[] longer = new object[n + 1];
            Array.Copy(Make(n).goodArgs, longer, n);
            Assert.Throws<ArgumentException>(() => call.Invoke(longer));
            Assert.Throws<ArgumentException>(() => call.Invoke(new object[n - 1]));
            object[] wrongType = (object[])Make(n).goodArgs.Clone();
            wrongType[n - 1] = n == 4 ? (object)null : new List<int>();
            if (n != 4)
                Assert.Throws<ArgumentException>(() => call.Invoke(wrongType));
            object[] firstWrong = (object[])Make(n).goodArgs.Clone();
            firstWrong[0] = "not an int";
            Assert.Throws<ArgumentException>(() => call.Invoke(firstWrong));
            Assert.AreEqual(0, r.calls.Count);
            call.Invoke(Make(n).goodArgs);
            Assert.AreEqual(1, r.calls.Count);
        }

        [Test]
        public void ADelegateWithANullTargetIsSkipped()
        {
            MethodInfo method = typeof(EventRecorder).GetMethod("One");
            ListenerAction<int> open = (ListenerAction<int>)Delegate.CreateDelegate(typeof(ListenerAction<int>), null, method);
            ScriptEvent<int> e = new ScriptEvent<int>();
            EventRecorder r = new EventRecorder();
            e.AddListener(open);
            e.AddListener(r.One);
            e.Invoke(3);
            Assert.AreEqual(new[] { "one 3" }, r.calls.ToArray());
        }

        [Test]
        public void ListenersAddedDuringInvokeRunInTheSamePass()
        {
            ScriptEvent<int> e = new ScriptEvent<int>();
            List<string> order = new List<string>();
            bool added = false;
            e.AddListener(a => { order.Add("first"); if (!added) { added = true; e.AddListener(b => order.Add("late")); } });
            e.AddListener(a => order.Add("second"));
            e.Invoke(1);
            Assert.AreEqual(new[] { "first", "second", "late" }, order.ToArray());
        }

        [Test]
        public void ARemovalDuringInvokeSkipsTheEntryThatMovesIntoTheCurrentIndex()
        {
            ScriptEvent e = new ScriptEvent();
            List<string> order = new List<string>();
            ListenerAction first = null;
            first = () => { order.Add("first"); e.RemoveListener(first); };
            e.AddListener(first);
            e.AddListener(() => order.Add("second"));
            e.AddListener(() => order.Add("third"));
            e.Invoke();
            Assert.AreEqual(new[] { "first", "third" }, order.ToArray());
            order.Clear();
            e.Invoke();
            Assert.AreEqual(new[] { "second", "third" }, order.ToArray());
        }

        [Test]
        public void InvokeOfAnUnchangedIntegerAllocatesNothing()
        {
            ScriptEvent<int> e = new ScriptEvent<int>();
            int sum = 0;
            for (int i = 0; i < 10; i++)
                e.AddListener(a => sum += a);
            e.Invoke(2);
            int collections = GC.CollectionCount(0);
            long before = GC.GetTotalMemory(false);
            for (int i = 0; i < 100000; i++)
                e.Invoke(2);
            Assert.AreEqual(before, GC.GetTotalMemory(false));
            Assert.AreEqual(collections, GC.CollectionCount(0));
            Assert.AreEqual(20 * 100001, sum);
        }

        [Test]
        public void PersistentAccessorsPastTheEnd()
        {
            ScriptEvent<float> e = new ScriptEvent<float>();
            Assert.AreEqual(0, e.GetPersistentEventCount());
            Assert.AreEqual("", e.GetPersistentMethodName(3));
            Assert.IsNull(e.GetPersistentTarget(3));
            Assert.IsNull(e.GetPersistentTarget(-1));
            e.SetPersistentListenerOff(5);
            StringAssert.EndsWith(typeof(ScriptEvent<float>).FullName, e.ToString());
        }

        [Test]
        public void BaseCallConstructorChecksTargetAndMethod()
        {
            MethodInfo method = typeof(EventRecorder).GetMethod("None");
            Assert.AreEqual("target", Assert.Throws<ArgumentNullException>(() => new ActionCall(null, method)).ParamName);
            Assert.AreEqual("function", Assert.Throws<ArgumentNullException>(() => new ActionCall(new EventRecorder(), null)).ParamName);
        }
    }
}
