using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Collects the script log while it is open.
    public sealed class GUILogCapture : IDisposable
    {
        public readonly List<string> messages = new List<string>();
        public readonly List<LogType> types = new List<LogType>();

        public GUILogCapture()
        {
            Application.RegisterLogCallback(Hear);
        }

        void Hear(string condition, string stackTrace, LogType type)
        {
            messages.Add(condition);
            types.Add(type);
        }

        public int Count(LogType type)
        {
            return types.FindAll(t => t == type).Count;
        }

        public int Containing(string part)
        {
            return messages.FindAll(m => m.Contains(part)).Count;
        }

        public void Dispose()
        {
            Application.RegisterLogCallback(null);
        }
    }

    [TestFixture]
    public class GUIEventRecordTests
    {
        [Test]
        public void ANewEventIsAnIgnoreEventWithEveryFieldZero()
        {
            Event e = new Event();
            Assert.AreEqual(EventType.Ignore, e.rawType);
            Assert.AreEqual(Vector2.zero, e.mousePosition);
            Assert.AreEqual(0, e.button);
            Assert.AreEqual((EventModifiers)0, e.modifiers);
            Assert.AreEqual((KeyCode)0, e.keyCode);
            Assert.AreEqual('\0', e.character);
            Assert.AreEqual("", e.commandName);
        }

        [TestCase(EventType.MouseDown)]
        [TestCase(EventType.Repaint)]
        [TestCase(EventType.Layout)]
        public void UseMarksTheEventUsed(EventType before)
        {
            Event e = new Event();
            e.type = before;
            e.Use();
            Assert.AreEqual(EventType.Used, e.rawType);
            Assert.AreEqual(EventType.Used, e.type);
        }

        [Test]
        public void EachModifierPropertySetsAndClearsItsOwnBitOnly()
        {
            Event e = new Event();
            e.numeric = true;
            Assert.AreEqual(EventModifiers.Numeric, e.modifiers);
            Assert.IsFalse(e.shift);
            e.modifiers = EventModifiers.Shift | EventModifiers.Numeric | EventModifiers.CapsLock;
            e.numeric = false;
            Assert.AreEqual(EventModifiers.Shift | EventModifiers.CapsLock, e.modifiers);
            e.capsLock = false;
            e.control = true;
            e.alt = true;
            e.command = true;
            Assert.AreEqual(EventModifiers.Shift | EventModifiers.Control | EventModifiers.Alt | EventModifiers.Command, e.modifiers);
            Assert.IsTrue(e.shift && e.control && e.alt && e.command);
            Assert.IsFalse(e.functionKey);
        }

        [Test]
        public void TheKeyCodeKeepsItsLow16BitsAndTheRayIsFixed()
        {
            Event e = new Event();
            e.keyCode = (KeyCode)70000;
            Assert.AreEqual((KeyCode)(70000 & 0xFFFF), e.keyCode);
            e.mouseRay = new Ray(new Vector3(5, 6, 7), Vector3.forward);
            Assert.AreEqual(new Vector3(0, 1, 0), e.mouseRay.origin);
            Assert.AreEqual(new Vector3(0, 1, 0), e.mouseRay.direction);
        }

        [Test]
        public void MouseValuesRoundTripAndCopiesAreSeparate()
        {
            Event e = new Event();
            e.mousePosition = new Vector2(3, 4);
            e.delta = new Vector2(-1, 2);
            e.commandName = "Copy";
            Event copy = new Event(e);
            e.mousePosition = new Vector2(9, 9);
            e.commandName = null;
            Assert.AreEqual(new Vector2(3, 4), copy.mousePosition);
            Assert.AreEqual(new Vector2(-1, 2), copy.delta);
            Assert.AreEqual("Copy", copy.commandName);
            Assert.AreEqual("", e.commandName);
            Assert.Throws<ArgumentException>(() => new Event(null));
        }

        // key string, type, modifiers, key code, character, errors logged
        [TestCase("a", EventModifiers.None, 97, 'a', 0)]
        [TestCase("A", EventModifiers.None, 97, 'a', 0)]
        [TestCase("^a", EventModifiers.Control, 97, '\0', 0)]
        [TestCase("#[+]", EventModifiers.Shift, 270, '+', 0)]
        [TestCase("&[enter]", EventModifiers.Alt, 271, '\n', 0)]
        [TestCase("%[=]", EventModifiers.Command, 272, '=', 0)]
        [TestCase("%[equals]", EventModifiers.Command, 272, '=', 0)]
        [TestCase("##^a", EventModifiers.Shift | EventModifiers.Control, 97, '\0', 0)]
        [TestCase("$a", EventModifiers.None, 0, '\0', 1)]
        [TestCase("#", EventModifiers.Shift, 0, '\0', 1)]
        [TestCase("^nosuchkey", EventModifiers.Control, 0, '\0', 1)]
        [TestCase("", EventModifiers.None, 0, '\0', 0)]
        [TestCase(null, EventModifiers.None, 0, '\0', 0)]
        [TestCase("up", EventModifiers.FunctionKey, 273, '\0', 0)]
        [TestCase("#left", EventModifiers.Shift | EventModifiers.FunctionKey, 276, '\0', 0)]
        [TestCase("pgdown", EventModifiers.FunctionKey, 281, '\0', 0)]
        [TestCase("page up", EventModifiers.FunctionKey, 280, '\0', 0)]
        [TestCase("backspace", EventModifiers.FunctionKey, 8, '\0', 0)]
        [TestCase("f15", EventModifiers.FunctionKey, 296, '\0', 0)]
        [TestCase("tab", EventModifiers.None, 9, '\0', 0)]
        [TestCase("escape", EventModifiers.None, 27, '\0', 0)]
        [TestCase("return", EventModifiers.None, 13, '\n', 0)]
        [TestCase("^space", EventModifiers.Control, 32, ' ', 0)]
        [TestCase("LeftShift", EventModifiers.None, (int)KeyCode.LeftShift, '\0', 0)]
        public void KeyboardEventParsesTheKeyString(string key, EventModifiers modifiers, int code, char character, int errors)
        {
            using (GUILogCapture log = new GUILogCapture())
            {
                Event e = Event.KeyboardEvent(key);
                Assert.AreEqual(EventType.KeyDown, e.rawType);
                Assert.AreEqual(modifiers, e.modifiers);
                Assert.AreEqual((KeyCode)code, e.keyCode);
                Assert.AreEqual(character, e.character);
                Assert.AreEqual(errors, log.Count(LogType.Error));
            }
        }

        [Test]
        public void ReturnAndSpaceClearTheFunctionKeyFlagTheOthersKeepIt()
        {
            // A table entry after a prefix sets the same flags whatever came before; return and space
            // clear the function-key flag set by the event's own modifiers.
            Event e = Event.KeyboardEvent("return");
            Assert.IsFalse(e.functionKey);
            Assert.IsTrue(Event.KeyboardEvent("insert").functionKey);
            Assert.IsTrue(Event.KeyboardEvent("f1").functionKey);
            Assert.IsFalse(Event.KeyboardEvent("[0]").functionKey);
        }

        [Test]
        public void EveryTableNameParsesWithoutAnError()
        {
            string[] names = Event.KeyNames;
            Assert.AreEqual(49, names.Length);
            Assert.AreEqual(49, new HashSet<string>(names).Count);
            using (GUILogCapture log = new GUILogCapture())
            {
                var codes = new HashSet<KeyCode>();
                foreach (string name in names)
                {
                    Assert.AreEqual(name.ToLowerInvariant(), name);
                    Event e = Event.KeyboardEvent(name);
                    Assert.AreNotEqual((KeyCode)0, e.keyCode, name);
                    codes.Add(e.keyCode);
                }
                Assert.AreEqual(0, log.messages.Count);
                // Three pairs of names share a key: 46 codes, keypad multiply never among them.
                Assert.AreEqual(46, codes.Count);
                Assert.IsFalse(codes.Contains(KeyCode.KeypadMultiply));
            }
        }

        [Test]
        public void KeyEventsFromOneStringAreEqualOnlyWhileTheGUIIsEnabled()
        {
            Event a = Event.KeyboardEvent("^[+]");
            Event b = Event.KeyboardEvent("^[+]");
            Assert.AreEqual(a, b);
            Assert.AreEqual(a.GetHashCode(), b.GetHashCode());
            Assert.AreEqual(270 * 37 | 2, a.GetHashCode());
            Event up = Event.KeyboardEvent("^[+]");
            up.type = EventType.KeyUp;
            Assert.AreNotEqual(a, up);
            GUICalls.SetGUIEnabled(false);
            try
            {
                Assert.AreEqual(EventType.Ignore, a.type);
                Assert.IsFalse(a.isKey);
                Assert.AreNotEqual(a, b);
            }
            finally
            {
                GUICalls.SetGUIEnabled(true);
            }
        }

        [Test]
        public void RepaintsAreNeverEqualAndHashToThirtySevenWithTheirModifiers()
        {
            Event a = new Event();
            Event b = new Event();
            a.type = b.type = EventType.Repaint;
            a.modifiers = b.modifiers = EventModifiers.Alt;
            Assert.IsFalse(a.Equals(b));
            Assert.IsTrue(a.Equals(a));
            Assert.AreEqual(37 | 4, a.GetHashCode());
            Assert.IsFalse(a.Equals(null));
            Assert.IsFalse(a.Equals("Repaint"));
        }

        [Test]
        public void MouseEventsAreEqualAtTheSamePosition()
        {
            Event a = new Event();
            Event b = new Event();
            a.type = b.type = EventType.MouseDown;
            a.mousePosition = new Vector2(10, 20);
            b.mousePosition = new Vector2(10, 20);
            Assert.AreEqual(a, b);
            Assert.AreEqual(new Vector2(10, 20).GetHashCode() * 37, a.GetHashCode());
            b.mousePosition = new Vector2(10, 21);
            Assert.AreNotEqual(a, b);
        }

        [TestCase("^a", "KeyDown", "Control")]
        [TestCase("b", "KeyDown", "None")]
        public void TheTextNamesTypeModifiersAndKey(string key, string type, string modifiers)
        {
            string text = Event.KeyboardEvent(key).ToString();
            StringAssert.Contains(type, text);
            StringAssert.Contains(modifiers, text);
        }

        [Test]
        public void TheNativeDispatchMakesTheMasterEventCurrent()
        {
            GameObject probe = new GameObject("master event probe");
            var seen = new List<Event>();
            GUIProbe.Draw = () => seen.Add(Event.current);
            try
            {
                probe.AddComponent<GUIProbe>();
                TestCalls.RunPlayerLoopFrames(2);
                Assert.GreaterOrEqual(seen.Count, 4);
                foreach (Event e in seen)
                    Assert.AreSame(seen[0], e);
                Assert.AreEqual(GUICalls.CurrentEventPointer(), seen[0].m_Ptr);
                // Events of the scripts, collected between passes, free their own records only.
                for (int i = 0; i < 200; ++i)
                    new Event(seen[0]).commandName = "made " + i;
                GC.Collect();
                GC.WaitForPendingFinalizers();
                TestCalls.RunPlayerLoopFrames(2);
                GC.Collect();
                GC.WaitForPendingFinalizers();
                TestCalls.RunPlayerLoopFrames(1);
                Assert.AreSame(seen[0], seen[seen.Count - 1]);
                Assert.AreEqual(EventType.Repaint, GUIProbe.LastType);
            }
            finally
            {
                GUIProbe.Draw = null;
                VorelEngine.Object.DestroyImmediate(probe);
            }
        }

        [Test]
        public void CurrentNullSelectsTheMasterEvent()
        {
            TestCalls.RunPlayerLoopFrames(1);
            Event master = Event.current;
            Assert.IsNotNull(master);
            Event mine = new Event();
            IntPtr own = GUICalls.CurrentEventPointer();
            try
            {
                Event.current = mine;
                Assert.AreSame(mine, Event.current);
                Assert.AreEqual(mine.m_Ptr, GUICalls.CurrentEventPointer());
                Event.current = null;
                Assert.AreSame(master, Event.current);
                Assert.AreEqual(master.m_Ptr, GUICalls.CurrentEventPointer());
            }
            finally
            {
                Event.Internal_SetNativeEvent(own);
            }
        }
    }

    // A behaviour whose OnGUI runs the test's drawing code.
    public class GUIProbe : MonoBehaviour
    {
        public static Action Draw;
        public static EventType LastType;

        void OnGUI()
        {
            LastType = Event.current.type;
            if (Draw != null)
                Draw();
        }
    }
}
