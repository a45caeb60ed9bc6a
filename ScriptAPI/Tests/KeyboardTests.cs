using System;
using System.Reflection;
using System.Runtime.CompilerServices;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // TouchScreenKeyboard and iPhoneKeyboard over the keyboard stand-in, driven by input-script lines.
    [TestFixture]
    public class KeyboardTests
    {
        [SetUp]
        public void Begin() { KeyboardCalls.BeginKeyboard(); }

        [TearDown]
        public void End() { KeyboardCalls.EndKeyboard(); }

        static void DestroyNow(object keyboard)
        {
            keyboard.GetType().GetMethod("Destroy", BindingFlags.NonPublic | BindingFlags.Instance).Invoke(keyboard, null);
        }

        [Test]
        public void DoneKeepsTheTypedTextAndCancelTheOpeningText()
        {
            TouchScreenKeyboard keyboard = new TouchScreenKeyboard("", TouchScreenKeyboardType.Default, true, false, false, false, "");
            KeyboardCalls.Pass();
            Assert.IsTrue(keyboard.active);
            Assert.IsFalse(keyboard.done);
            KeyboardCalls.Run("text \"abc\"\nkeyboard-done\n");
            Assert.AreEqual("abc", keyboard.text);
            Assert.IsTrue(keyboard.done);
            Assert.IsFalse(keyboard.wasCanceled);
            Assert.IsFalse(keyboard.active);

            TouchScreenKeyboard second = new TouchScreenKeyboard("xy", TouchScreenKeyboardType.Default, true, false, false, false, "");
            KeyboardCalls.Pass();
            KeyboardCalls.Run("text \"abc\"\nkeyboard-cancel\n");
            Assert.AreEqual("xy", second.text);
            Assert.IsTrue(second.wasCanceled);
            Assert.IsTrue(second.done);
            DestroyNow(keyboard);
            DestroyNow(second);
        }

        [Test]
        public void ActiveHidesAndShowsAgainWithTheRecordsSettingsAndNoText()
        {
            TouchScreenKeyboard keyboard = new TouchScreenKeyboard("12", TouchScreenKeyboardType.NumberPad, false, false, true, false, "pin");
            KeyboardCalls.Pass();
            int type;
            bool secure, multiline;
            string text, placeholder;
            Assert.IsTrue(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
            Assert.AreEqual(4, type);
            Assert.IsTrue(secure);
            Assert.IsFalse(multiline);
            Assert.AreEqual("12", text);
            Assert.AreEqual("pin", placeholder);
            Assert.IsTrue(TouchScreenKeyboard.visible);

            keyboard.active = false;
            KeyboardCalls.Pass();
            Assert.IsFalse(keyboard.active);
            Assert.IsFalse(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
            Assert.IsFalse(TouchScreenKeyboard.visible);
            Rect hiddenArea = TouchScreenKeyboard.area;
            Assert.AreEqual(0.0f, hiddenArea.width);
            Assert.AreEqual(0.0f, hiddenArea.height);

            keyboard.active = true;
            KeyboardCalls.Pass();
            Assert.IsTrue(keyboard.active);
            Assert.IsTrue(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
            Assert.AreEqual(4, type);
            Assert.IsTrue(secure);
            Assert.AreEqual("", text);
            Assert.AreEqual("pin", placeholder);
            keyboard.text = "34";
            Assert.AreEqual("34", keyboard.text);
            DestroyNow(keyboard);
        }

        [Test]
        public void AfterDestroyTheQueriesAnswerTheDefaults()
        {
            TouchScreenKeyboard keyboard = new TouchScreenKeyboard("xy", TouchScreenKeyboardType.Default, true, false, false, false, "");
            KeyboardCalls.Pass();
            KeyboardCalls.Run("keyboard-done\n");
            Assert.IsTrue(keyboard.done);
            KeyboardCalls.DrainReleases();
            int released = KeyboardCalls.ReleasedRecords();
            DestroyNow(keyboard);
            DestroyNow(keyboard);
            KeyboardCalls.DrainReleases();
            Assert.AreEqual(released + 1, KeyboardCalls.ReleasedRecords(), "a second Destroy has nothing to release");
            Assert.AreEqual("", keyboard.text);
            Assert.IsFalse(keyboard.done);
            Assert.IsFalse(keyboard.wasCanceled);
            Assert.IsFalse(keyboard.active);
            keyboard.text = "ignored";
            keyboard.active = true;
            Assert.AreEqual("", keyboard.text);
        }

        [Test]
        public void AKeyboardObjectWithoutARecordAnswersTheDefaults()
        {
            // Objects the constructor never ran on (the older keyboard's calls test the object too).
            foreach (Type type in new[] {typeof(iPhoneKeyboard), typeof(TouchScreenKeyboard)})
            {
                object keyboard = System.Runtime.Serialization.FormatterServices.GetUninitializedObject(type);
                GC.SuppressFinalize(keyboard);
                Assert.AreEqual("", type.GetProperty("text").GetValue(keyboard, null), type.Name);
                Assert.AreEqual(false, type.GetProperty("done").GetValue(keyboard, null), type.Name);
                Assert.AreEqual(false, type.GetProperty("active").GetValue(keyboard, null), type.Name);
                type.GetProperty("active").SetValue(keyboard, true, null);
                int kind;
                bool secure, multiline;
                string text, placeholder;
                Assert.IsFalse(KeyboardCalls.Shown(out kind, out secure, out multiline, out text, out placeholder), type.Name);
                DestroyNow(keyboard);
            }
        }

        [Test]
        public void HideInputRoundTrips()
        {
            bool before = TouchScreenKeyboard.hideInput;
            TouchScreenKeyboard.hideInput = !before;
            Assert.AreEqual(!before, TouchScreenKeyboard.hideInput);
            Assert.AreEqual(!before, iPhoneKeyboard.hideInput);
            iPhoneKeyboard.hideInput = before;
            Assert.AreEqual(before, TouchScreenKeyboard.hideInput);
        }

        [Test]
        public void TheOlderKeyboardTakesItsArgumentsByValue()
        {
            iPhoneKeyboard keyboard = new iPhoneKeyboard("hello", TouchScreenKeyboardType.EmailAddress, false, true, true, false, "mail");
            KeyboardCalls.Pass();
            int type;
            bool secure, multiline;
            string text, placeholder;
            Assert.IsTrue(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
            Assert.AreEqual(7, type);
            Assert.IsTrue(secure);
            Assert.IsTrue(multiline);
            Assert.AreEqual("hello", text);
            Assert.IsTrue(keyboard.active);
            Assert.IsTrue(iPhoneKeyboard.visible);
            Assert.AreEqual(TouchScreenKeyboard.area, iPhoneKeyboard.area);
            KeyboardCalls.Run("text \" you\"\nkeyboard-done\n");
            Assert.AreEqual("hello you", keyboard.text);
            Assert.IsTrue(keyboard.done);
            keyboard.active = false;
            KeyboardCalls.Pass();
            Assert.IsFalse(keyboard.active);
            DestroyNow(keyboard);
            Assert.AreEqual("", keyboard.text);
            Assert.IsFalse(keyboard.done);
        }

        [MethodImpl(MethodImplOptions.NoInlining)]
        static void DropKeyboards(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                if ((i & 1) == 0)
                    new TouchScreenKeyboard("", TouchScreenKeyboardType.Default, true, false, false, false, "");
                else
                    new iPhoneKeyboard("", TouchScreenKeyboardType.Default, true, false, false, false, "");
            }
        }

        [Test]
        public void AFinalizedKeyboardIsReleasedOnTheMainThreadInTheNextDrain()
        {
            GC.Collect();
            GC.WaitForPendingFinalizers();
            KeyboardCalls.DrainReleases();
            int before = KeyboardCalls.ReleasedRecords();
            // Made on a thread of their own: the collector scans stacks conservatively, and a stale
            // slot of this thread's stack could keep one keyboard alive; the ended thread's cannot.
            var maker = new System.Threading.Thread(() => DropKeyboards(1000));
            maker.Start();
            maker.Join();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.AreEqual(before, KeyboardCalls.ReleasedRecords(), "the finalizers only queue the releases");
            Assert.GreaterOrEqual(KeyboardCalls.DrainReleases(), 1000);
            Assert.AreEqual(before + 1000, KeyboardCalls.ReleasedRecords());
        }
    }
}
