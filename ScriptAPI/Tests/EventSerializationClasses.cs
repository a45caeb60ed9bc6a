using System;
using System.Collections.Generic;
using System.Globalization;
using VorelEngine;
using VorelEngine.Events;

namespace VorelTests.Serialization
{
    // A behaviour whose event's records are stored with it; the native serialization test writes
    // it to a file with its receiver and payload, loads it and fires it (ScriptSerializationTests).
    public class EventHolder : MonoBehaviour
    {
        public static readonly List<string> calls = new List<string>();

        public FloatEvent onValue = new FloatEvent();
        public EventReceiver receiver;
        public EventPayload payload;

        // Three records in order: float mode with 7.5, object mode with the payload (of the payload's
        // class), event-defined.
        public void Build()
        {
            PersistentCallList list = onValue.persistentCalls;
            list.AddListener();
            list.RegisterFloatPersistentListener(0, receiver, 7.5f, "TakeFloat");
            list.AddListener();
            list.RegisterObjectPersistentListener(1, receiver, payload, "TakePayload");
            list.AddListener();
            list.RegisterEventPersistentListener(2, receiver, "TakeFloat");
        }

        // Invokes with 2.5 after adding one runtime listener; the calls in order, joined by "|".
        public string Fire()
        {
            calls.Clear();
            onValue.AddListener(v => calls.Add("runtime " + v.ToString(CultureInfo.InvariantCulture)));
            onValue.Invoke(2.5f);
            string fired = String.Join("|", calls.ToArray());
            onValue.SetPersistentListenerOff(1);
            calls.Clear();
            onValue.Invoke(1f);
            return fired + "/" + String.Join("|", calls.ToArray()) + "/" + onValue.GetPersistentEventCount();
        }
    }

    // The script serialization stores fields of generic class instances (other than lists) not at
    // all, so a stored event field is of a closed subclass.
    [Serializable]
    public class FloatEvent : ScriptEvent<float>
    {
    }

    public class EventReceiver : MonoBehaviour
    {
        private void TakeFloat(float value) { EventHolder.calls.Add("float " + value.ToString(CultureInfo.InvariantCulture)); }
        private void TakePayload(EventPayload value) { EventHolder.calls.Add("payload " + (value == null ? "null" : value.label)); }
        private void TakeObject(VorelEngine.Object value) { EventHolder.calls.Add("object " + (value == null ? "null" : value.GetType().Name)); }
    }

    public class EventPayload : MonoBehaviour
    {
        public string label;
    }
}
