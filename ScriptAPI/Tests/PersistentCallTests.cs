using System;
using NUnit.Framework;
using VorelEngine;
using VorelEngine.Events;
using VorelTests.Serialization;

namespace VorelTests
{
    // Records built in code on live components; the round trip through a file is in the native
    // serialization tests.
    [TestFixture]
    public class PersistentCallTests
    {
        private int m_GameObject;

        [SetUp]
        public void CreateHost() { m_GameObject = LifecycleCalls.CreateGameObject("Event targets", true); }

        [TearDown]
        public void DestroyHost()
        {
            if (LifecycleCalls.Exists(m_GameObject))
                LifecycleCalls.DestroyImmediate(m_GameObject);
        }

        private T Add<T>() where T : class
        {
            return (T)LifecycleCalls.Instance(LifecycleCalls.AddScript(m_GameObject, "VorelTests.Serialization", typeof(T).Name));
        }

        [TestCase("", "payload crate")]
        [TestCase("No.Such.Type, NoSuchAssembly", "object EventPayload")]
        public void ObjectRecordLooksTheMethodUpWithTheStoredTypeOrObject(string typeName, string expected)
        {
            EventReceiver receiver = Add<EventReceiver>();
            EventPayload payload = Add<EventPayload>();
            payload.label = "crate";
            FloatEvent e = new FloatEvent();
            PersistentCallList list = e.persistentCalls;
            list.AddListener();
            list.RegisterObjectPersistentListener(0, receiver, payload, "TakePayload");
            list.AddListener();
            list.RegisterObjectPersistentListener(1, receiver, payload, "TakeObject");
            Assert.AreEqual(typeof(EventPayload).AssemblyQualifiedName, list.GetListener(0).arguments.objectArgumentTypeName);
            if (typeName != "")
            {
                list.GetListener(0).arguments.objectArgumentTypeName = typeName;
                list.GetListener(1).arguments.objectArgumentTypeName = typeName;
            }
            EventHolder.calls.Clear();
            e.OnAfterDeserialize();
            e.Invoke(3f);
            Assert.AreEqual(new[] { expected }, EventHolder.calls.ToArray());
            Assert.AreEqual(typeof(FloatEvent).AssemblyQualifiedName, e.typeName);
        }

        [Test]
        public void RecordsOffOrWithoutAMethodYieldNoCall()
        {
            EventReceiver receiver = Add<EventReceiver>();
            FloatEvent e = new FloatEvent();
            PersistentCallList list = e.persistentCalls;
            for (int i = 0; i < 4; i++)
                list.AddListener();
            list.RegisterFloatPersistentListener(0, receiver, 1f, "TakeFloat");
            list.RegisterFloatPersistentListener(1, receiver, 2f, "NoSuchMethod");
            list.RegisterIntPersistentListener(2, receiver, 3, "TakeFloat");
            list.RegisterFloatPersistentListener(3, receiver, 4f, "TakeFloat");
            list.GetListener(3).argumentMode = (ListenerArgumentMode)99;
            EventHolder.calls.Clear();
            e.OnAfterDeserialize();
            e.Invoke(0f);
            Assert.AreEqual(new[] { "float 1" }, EventHolder.calls.ToArray());
            e.SetPersistentListenerOff(0);
            EventHolder.calls.Clear();
            e.Invoke(0f);
            Assert.AreEqual(0, EventHolder.calls.Count);
            e.SetPersistentListenerOn(0);
            e.RemoveAllListeners();
            EventHolder.calls.Clear();
            e.Invoke(0f);
            Assert.AreEqual(new[] { "float 1" }, EventHolder.calls.ToArray(), "RemoveAllListeners keeps the records' calls");
            Assert.AreEqual("TakeFloat", e.GetPersistentMethodName(0));
            Assert.AreSame(receiver, e.GetPersistentTarget(0));
            list.UnregisterPersistentListener(0);
            Assert.AreEqual("", e.GetPersistentMethodName(0));
            Assert.IsNull((object)e.GetPersistentTarget(0));
        }

        [Test]
        public void RemoveListenersMatchesTargetsUnderEngineObjectEquality()
        {
            EventReceiver kept = Add<EventReceiver>();
            int doomedGameObject = LifecycleCalls.CreateGameObject("Doomed", true);
            int doomedID = LifecycleCalls.AddScript(doomedGameObject, "VorelTests.Serialization", "EventReceiver");
            EventReceiver doomed = (EventReceiver)LifecycleCalls.Instance(doomedID);
            PersistentCallList list = new PersistentCallList();
            for (int i = 0; i < 4; i++)
                list.AddListener();
            list.RegisterVoidPersistentListener(0, doomed, "TakeFloat");
            list.RegisterVoidPersistentListener(1, doomed, "Other");
            list.RegisterVoidPersistentListener(2, kept, "TakeFloat");
            list.RegisterVoidPersistentListener(3, doomed, "TakeFloat");
            LifecycleCalls.DestroyImmediate(doomedGameObject);
            Assert.IsTrue(doomed == null);
            list.RemoveListeners(null, "TakeFloat");
            Assert.AreEqual(2, list.Count);
            Assert.AreEqual("Other", list.GetListener(0).methodName);
            Assert.AreSame(kept, list.GetListener(1).targetObject);
            list.RemoveListeners(kept, "TakeFloat");
            Assert.AreEqual(1, list.Count);
        }
    }
}
