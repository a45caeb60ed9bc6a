using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;
using System.Runtime.Serialization;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The internal calls of script GUI events over their native records, and the player's gizmos.
    [TestFixture]
    public class EventBindingTests
    {
        static KeyValuePair<string, Action> Case(string name, Action call)
        {
            return new KeyValuePair<string, Action>(name, call);
        }

        [Test]
        public void EveryCallOnAMissingEventOrRecordRaisesGetRef()
        {
            Event e = (Event)FormatterServices.GetUninitializedObject(typeof(Event));
            Vector2 v = Vector2.zero;
            var calls = new[] {
                Case("rawType", () => { var x = e.rawType; }),
                Case("type", () => { var x = e.type; }),
                Case("type=", () => e.type = EventType.Used),
                Case("GetTypeForControl", () => e.GetTypeForControl(1)),
                Case("SetMousePosition", () => Event.INTERNAL_CALL_Internal_SetMousePosition(e, ref v)),
                Case("SetMousePosition(null)", () => Event.INTERNAL_CALL_Internal_SetMousePosition(null, ref v)),
                Case("GetMousePosition", () => e.Internal_GetMousePosition(out v)),
                Case("SetMouseDelta", () => Event.INTERNAL_CALL_Internal_SetMouseDelta(e, ref v)),
                Case("SetMouseDelta(null)", () => Event.INTERNAL_CALL_Internal_SetMouseDelta(null, ref v)),
                Case("GetMouseDelta", () => e.Internal_GetMouseDelta(out v)),
                Case("button", () => { var x = e.button; }),
                Case("button=", () => e.button = 1),
                Case("modifiers", () => { var x = e.modifiers; }),
                Case("modifiers=", () => e.modifiers = EventModifiers.Shift),
                Case("pressure", () => { var x = e.pressure; }),
                Case("pressure=", () => e.pressure = 1),
                Case("clickCount", () => { var x = e.clickCount; }),
                Case("clickCount=", () => e.clickCount = 1),
                Case("character", () => { var x = e.character; }),
                Case("character=", () => e.character = 'a'),
                Case("commandName", () => { var x = e.commandName; }),
                Case("commandName=", () => e.commandName = "Copy"),
                Case("keyCode", () => { var x = e.keyCode; }),
                Case("keyCode=", () => e.keyCode = KeyCode.A),
                Case("Use", () => e.Use()),
                Case("PopEvent", () => Event.PopEvent(e)),
                Case("PopEvent(null)", () => Event.PopEvent(null)),
                Case("InitCopy of an unbacked event", () => new Event(e)),
            };
            foreach (var row in calls)
            {
                NullReferenceException x = Assert.Throws<NullReferenceException>(() => row.Value(), row.Key);
                Assert.AreEqual("GetRef", x.Message, row.Key);
            }
        }

        [Test]
        public void UsedEventsReadUsedAndTheDisabledGUIHidesAMouseDown()
        {
            Event e = new Event();
            Assert.AreEqual(EventType.Ignore, e.rawType, "a new event");
            e.type = EventType.MouseDown;
            Assert.AreEqual(EventType.MouseDown, e.type);
            try
            {
                GUICalls.SetGUIEnabled(false);
                Assert.AreEqual(EventType.MouseDown, e.rawType);
                Assert.AreEqual(EventType.Ignore, e.type);
                e.Use();
                Assert.AreEqual(EventType.Used, e.rawType);
                Assert.AreEqual(EventType.Used, e.type);
            }
            finally
            {
                GUICalls.SetGUIEnabled(true);
            }
        }

        [Test]
        public void FieldsReadBackAndKeyCodesKeepSixteenBits()
        {
            Event e = new Event();
            Vector2 position = new Vector2(3.5f, -4), delta = new Vector2(1, 2), seen;
            Event.INTERNAL_CALL_Internal_SetMousePosition(e, ref position);
            Event.INTERNAL_CALL_Internal_SetMouseDelta(e, ref delta);
            e.button = 2;
            e.modifiers = EventModifiers.Shift | EventModifiers.Alt;
            e.pressure = 0.75f;
            e.clickCount = 3;
            e.character = '\u00e9';
            e.keyCode = (KeyCode)0x10061;
            e.Internal_GetMousePosition(out seen);
            Assert.AreEqual(position, seen);
            e.Internal_GetMouseDelta(out seen);
            Assert.AreEqual(delta, seen);
            Assert.AreEqual(2, e.button);
            Assert.AreEqual(EventModifiers.Shift | EventModifiers.Alt, e.modifiers);
            Assert.AreEqual(0.75f, e.pressure);
            Assert.AreEqual(3, e.clickCount);
            Assert.AreEqual('\u00e9', e.character);
            Assert.AreEqual((KeyCode)0x61, e.keyCode);

            Event copy = new Event(e);
            e.button = 5;
            Assert.AreEqual(2, copy.button, "a copy has a record of its own");
            Assert.AreEqual((KeyCode)0x61, copy.keyCode);
        }

        [TestCase(null, "")]
        [TestCase("", "")]
        [TestCase("Paste", "Paste")]
        public void CommandNamesReadAsStoredAndNoneReadsEmpty(string name, string expected)
        {
            Event e = new Event();
            Assert.AreEqual("", e.commandName);
            if (name != null)
                e.commandName = name;
            Assert.AreEqual(expected, e.commandName);
            Assert.AreEqual(expected, new Event(e).commandName);
        }

        [Test]
        public void PopEventTakesTheOldestQueuedEventAndLeavesTheEventOnAnEmptyQueue()
        {
            TestCalls.RunPlayerLoopFrames(1); // the queue is cleared at the end of a frame
            Event e = new Event();
            e.button = 9;
            Assert.IsFalse(Event.PopEvent(e));
            Assert.AreEqual(9, e.button);
            Assert.AreEqual(EventType.Ignore, e.rawType);
            GUICalls.QueueMouseDown(10, 20);
            Assert.IsTrue(Event.PopEvent(e));
            Assert.AreEqual(EventType.MouseDown, e.rawType);
            Vector2 at;
            e.Internal_GetMousePosition(out at);
            Assert.AreEqual(new Vector2(10, 20), at);
            Assert.AreEqual(0, GUICalls.QueuedEventCount());
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void MakeEventsAndPointTheGUIAtOne()
        {
            Event owned = new Event();
            owned.type = EventType.KeyDown;
            Event.Internal_SetNativeEvent(owned.m_Ptr);
            new Event(owned);
            new Event(GUICalls.CurrentEventPointer()); // borrows the owned record
            new Event(GUICalls.OwnEventPointer());     // borrows the state's own record
            new Event().commandName = "Copy";
        }

        [Test]
        public void FinalisedEventsFreeOnlyTheirOwnRecordsAndLeaveTheCurrentEventValid()
        {
            IntPtr own = GUICalls.OwnEventPointer();
            for (int round = 0; round < 3; ++round)
            {
                MakeEventsAndPointTheGUIAtOne();
                Assert.AreEqual((int)EventType.KeyDown, GUICalls.CurrentEventRawType());
                GC.Collect();
                GC.WaitForPendingFinalizers();
                Assert.AreEqual((int)EventType.KeyDown, GUICalls.CurrentEventRawType(),
                                "finalised events are released on the main thread");
                TestCalls.RunPlayerLoopFrames(1);
                Assert.AreEqual(Event.current.m_Ptr, GUICalls.CurrentEventPointer(), "the frame's dispatch points the state at the master event");
                Assert.AreEqual((int)EventType.Repaint, GUICalls.CurrentEventRawType(), "the master event's record is live");
                Assert.AreEqual(own, GUICalls.OwnEventPointer(), "its own event was not freed");
            }
            Event.Internal_SetNativeEvent(own);
        }

        [Test]
        public void GizmosKeepNoStateAndDrawNothing()
        {
            Color red = Color.red, seen;
            Gizmos.INTERNAL_set_color(ref red);
            Gizmos.INTERNAL_get_color(out seen);
            Assert.AreEqual(Color.white, seen);
            Matrix4x4 m = Matrix4x4.zero, back;
            Gizmos.INTERNAL_set_matrix(ref m);
            Gizmos.INTERNAL_get_matrix(out back);
            Assert.AreEqual(Matrix4x4.identity, back);
            Vector3 p = Vector3.one;
            Gizmos.INTERNAL_CALL_DrawLine(ref p, ref p);
            Gizmos.INTERNAL_CALL_DrawIcon(ref p, null, true);
            Rect r = new Rect(0, 0, 1, 1);
            Gizmos.INTERNAL_CALL_DrawGUITexture(ref r, null, 0, 0, 0, 0, null);
        }

        [Test]
        public void EveryGizmoCallRunsWithoutEffectAndTheStateReadsFixed()
        {
            Vector3 p = new Vector3(1, 2, 3);
            Rect r = new Rect(0, 0, 8, 8);
            Texture2D texture = new Texture2D(2, 2);
            Material material = new Material(TestShaders.Lit);
            try
            {
                foreach (Texture t in new Texture[] {null, texture})
                    foreach (Material m in new[] {null, material})
                    {
                        Gizmos.DrawGUITexture(r, t);
                        Gizmos.DrawGUITexture(r, t, m);
                        Gizmos.DrawGUITexture(r, t, 1, 2, 3, 4);
                        Gizmos.DrawGUITexture(r, t, 1, 2, 3, 4, m);
                    }
                foreach (string icon in new[] {null, "", "icon.png"})
                {
                    Gizmos.DrawIcon(p, icon);
                    Gizmos.DrawIcon(p, icon, false);
                }
                Gizmos.DrawRay(new Ray(p, Vector3.up));
                Gizmos.DrawRay(p, Vector3.up);
                Gizmos.DrawLine(p, Vector3.zero);
                Gizmos.DrawWireSphere(p, 2);
                Gizmos.DrawSphere(p, -1);
                Gizmos.DrawWireCube(p, Vector3.one);
                Gizmos.DrawCube(p, Vector3.one);
                Gizmos.DrawFrustum(p, 60, 100, 0.3f, 1.5f);

                Gizmos.color = Color.red;
                Assert.AreEqual(new Color(1, 1, 1, 1), Gizmos.color);
                Gizmos.matrix = Matrix4x4.TRS(new Vector3(5, 6, 7), Quaternion.identity, Vector3.one);
                Assert.AreEqual(Matrix4x4.identity, Gizmos.matrix);
            }
            finally
            {
                VorelEngine.Object.DestroyImmediate(texture);
                VorelEngine.Object.DestroyImmediate(material);
            }
        }
    }
}
