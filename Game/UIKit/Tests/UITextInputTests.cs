using System;
using System.IO;
using System.Text;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // A text input on a 30 x 10 layout-font label (fontSize 10: three letters fit) in the middle of
    // a 640 x 960 screen (one UI unit is 8 pixels), with a widget collider and an event recorder;
    // the fixture's camera is the event camera, the on-screen keyboard is the stand-in of this
    // platform (8), the preferences a file of the case's own.
    public abstract class TextInputFixture : LocalizationFixture
    {
        protected static readonly Color kPlaceholderColor = new Color(0.5f, 0.5f, 0.5f, 1f);
        protected UICamera events;
        protected UILabelWidget label;
        protected UITextInput input;
        protected int submits, changes;

        [SetUp]
        public void MakeField()
        {
            KeyboardCalls.BeginKeyboard();
            InputCalls.BeginInputFrames();
            SetScreen(640, 960);
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UICamera", UICamera.kExecutionOrder);
            EventCameraFixture.ResetCameraStatics();
            ResetInputStatics();
            EventRecorder.log.Clear();
            EventRecorder.reaction = null;
            submits = changes = 0;
            events = eye.gameObject.AddComponent<UICamera>();
            label = Label("Name", 30, 10, UIPivot.Center);
            label.color = kPlaceholderColor;
            UITools.AddWidgetCollider(label.gameObject);
            label.gameObject.AddComponent<EventRecorder>();
            input = label.gameObject.AddComponent<UITextInput>();
            input.label = label;
            input.focusedTextColor = Color.yellow;
            UIEventCallback.AddToList(input.submitCallbacks, () => ++submits);
            UIEventCallback.AddToList(input.changeCallbacks, () => ++changes);
        }

        [TearDown]
        public void DropField()
        {
            InputCalls.SetCompositionString("");
            InputCalls.EndInputFrames();
            KeyboardCalls.EndKeyboard();
            EventCameraFixture.ResetCameraStatics();
            ResetInputStatics();
        }

        static void ResetInputStatics()
        {
            UITextInput.current = null;
            UITextInput.selection = null;
            UITextInput.scrollOffset = 0;
            UITextInput.keyboard = null;
            UICamera.textInputFocused = false;
        }

        // One frame of input-script lines, then one player-loop frame.
        protected static void Step(params string[] lines)
        {
            InputCalls.Frame(string.Join("\n", lines) + "\n");
            Frames(1);
        }

        // A tap on the screen's middle, where the field is (view points are half pixels).
        protected static void TapField()
        {
            Step("touch began 1 160 240");
            Step("touch ended 1 160 240");
        }

        protected void Select()
        {
            input.SetSelected(true);
            Frames(1);
            KeyboardCalls.Pass();
        }

        // Keyboard lines, each followed by one frame.
        protected static void Keyboard(params string[] lines)
        {
            foreach (string line in lines)
            {
                KeyboardCalls.Run(line + "\n");
                Frames(1);
            }
        }

        protected static void Type(UITextInput field, string characters)
        {
            foreach (char c in characters)
                field.SetValue((field.GetValue() ?? "") + c);
        }
    }

    [TestFixture]
    public class UITextInputTests : TextInputFixture
    {
        [TestCase(UIInputFilter.WholeNumber, "-12-3", "-123")]
        [TestCase(UIInputFilter.WholeNumber, "1-2", "12")]
        [TestCase(UIInputFilter.DecimalNumber, "1.5.", "1.5")]
        [TestCase(UIInputFilter.DecimalNumber, "-.5-", "-.5")]
        [TestCase(UIInputFilter.LettersAndDigits, "a_B-9 ", "aB9")]
        [TestCase(UIInputFilter.LowercaseName, "Ab1_", "ab1")]
        [TestCase(UIInputFilter.PersonName, "tarn  o", "Tarn O")]
        [TestCase(UIInputFilter.PersonName, "TA", "Ta")]
        [TestCase(UIInputFilter.PersonName, "o'ne'il", "O'neil")]
        [TestCase(UIInputFilter.PersonName, " ' x", "X")]
        // A character that comes out as 0 is dropped whatever the filter: NUL never enters a value.
        [TestCase(UIInputFilter.AnyText, "a\u0000\u0007b", "a\u0007b")]
        public void TypedCharactersPassTheFilter(UIInputFilter filter, string typed, string expected)
        {
            input.inputFilter = filter;
            Type(input, typed);
            Assert.AreEqual(expected, input.GetValue());
            input.SetValue("");
            input.SetValue(typed);
            Assert.AreEqual(expected, input.GetValue(), "the same filter over a pasted text");
        }

        [Test]
        public void ValidateCharLooksAtTheTextItIsGiven()
        {
            input.inputFilter = UIInputFilter.PersonName;
            Assert.AreEqual('A', input.ValidateChar("", 0, 'a'));
            Assert.AreEqual('a', input.ValidateChar("Jo", 2, 'A'));
            Assert.AreEqual((char)0, input.ValidateChar("Jo'", 3, '\''));
            input.inputFilter = UIInputFilter.WholeNumber;
            Assert.AreEqual((char)0, input.ValidateChar("-1", 0, '-'));
            input.enabled = false;
            Assert.AreEqual('x', input.ValidateChar("", 0, 'x'), "a disabled field filters nothing");
        }

        [TestCase("abcdef", 3, "abc")]
        [TestCase("a\U0001F600b", 2, "a")]
        [TestCase("a\U0001F600b", 3, "a\U0001F600")]
        [TestCase("abc", 0, "abc")]
        public void ValuesAreCutToMaxCharsWithoutSplittingAPair(string text, int maxChars, string expected)
        {
            input.maxChars = maxChars;
            input.SetValue(text);
            // Compared as code units: a failure message holding half a pair breaks the result file.
            Assert.AreEqual(Units(expected), Units(input.GetValue()));
        }

        static string Units(string text)
        {
            var units = new StringBuilder();
            foreach (char c in text)
                units.Append(((int)c).ToString("X4")).Append(' ');
            return units.ToString();
        }

        [TestCase(0, 100000)]
        [TestCase(40, 40)]
        public void AHundredThousandCharacterPasteIsFilteredInOnePass(int maxChars, int expectedLength)
        {
            input.inputFilter = UIInputFilter.LettersAndDigits;
            input.maxChars = maxChars;
            var paste = new StringBuilder();
            for (int i = 0; i < 100000; ++i)
                paste.Append((char)('a' + i % 26));
            DateTime start = DateTime.UtcNow;
            input.SetValue(paste.ToString());
            Assert.AreEqual(expectedLength, input.GetValue().Length);
            Assert.Less((DateTime.UtcNow - start).TotalSeconds, 1.0);
        }

        [Test]
        public void AValidatorDecidesEveryCharacter()
        {
            input.inputFilter = UIInputFilter.WholeNumber;
            input.validator = (text, position, c) => "aeiou".IndexOf(c) >= 0 ? (char)0 : c;
            input.SetValue("education");
            Assert.AreEqual("dctn", input.GetValue());
        }

        [Test]
        public void AThrowingValidatorLeavesTheFieldUsable()
        {
            input.SetValue("kept");
            input.validator = (text, position, c) => { throw new InvalidOperationException("validator"); };
            Assert.Throws<InvalidOperationException>(() => input.SetValue("lost"));
            Assert.AreEqual("kept", input.GetValue());
            input.validator = null;
            input.SetValue("next");
            Assert.AreEqual("next", input.GetValue());
        }

        [Test]
        public void AValidatorThrowingWhileTheKeyboardTypesIsLoggedAndTheFieldGoesOn()
        {
            Select();
            input.validator = (text, position, c) => { throw new InvalidOperationException("validator refused"); };
            Keyboard("text \"ab\"");
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("validator refused", -1));
            Assert.IsTrue(string.IsNullOrEmpty(input.GetValue()));
            input.validator = null;
            Keyboard("text \"c\"");
            Assert.AreEqual("abc", input.GetValue());
            Keyboard("keyboard-done");
            Assert.AreEqual(1, submits);
        }

        [Test]
        public void AnEmptyFieldShowsThePlaceholderUntilSelected()
        {
            // The stand-in's multi-line editor has no placeholder: a one-line field shows it.
            label.lineLimit = 1;
            Frames(1);
            Assert.AreEqual("Name", label.text);
            Assert.AreEqual(kPlaceholderColor, label.color);
            Assert.AreEqual("Name", input.GetDefaultText());
            Assert.IsFalse(label.encoding, "markup off");

            TapField();
            Assert.IsTrue(input.IsSelected());
            Assert.AreEqual("", label.text);
            Assert.AreEqual(Color.yellow, label.color);
            Assert.IsTrue(UICamera.textInputFocused);
            KeyboardCalls.Pass();
            int type;
            bool secure, multiline;
            string text, placeholder;
            Assert.IsTrue(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
            Assert.AreEqual("", text);
            Assert.AreEqual("Name", placeholder);
            Assert.AreEqual((int)TouchScreenKeyboardType.Default, type);
            Assert.IsFalse(multiline);
            Assert.IsFalse(secure);
        }

        [Test]
        public void TheKeyboardOpensWithTheValueAndTheFieldsKind()
        {
            input.SetValue("Holm");
            input.keyboardType = TouchScreenKeyboardType.NamePhonePad;
            input.inputKind = UITextInputKind.AutoCorrected;
            Select();
            int type;
            bool secure, multiline, autocorrection, alert;
            string text, placeholder;
            Assert.IsTrue(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
            Assert.IsTrue(KeyboardCalls.ShownTraits(out autocorrection, out alert));
            Assert.AreEqual("Holm", text);
            Assert.AreEqual((int)TouchScreenKeyboardType.NamePhonePad, type);
            Assert.IsTrue(multiline, "a label without a line limit");
            Assert.IsTrue(autocorrection);
            Assert.IsFalse(alert);
        }

        [TestCase(false, "***")]
        [TestCase(true, "\u2022\u2022\u2022")]
        public void AMaskedValueShowsOneMaskPerCharacter(bool fontWithoutStar, string expected)
        {
            if (!fontWithoutStar)
            {
                label.kitFont = null;
                label.engineFont = FontMaker.BuiltinArial();
            }
            input.inputKind = UITextInputKind.Masked;
            input.SetValue("a\U0001F600c");
            Assert.AreEqual(expected, label.text);
            Select();
            int type;
            bool secure, multiline;
            string text, placeholder;
            Assert.IsTrue(KeyboardCalls.Shown(out type, out secure, out multiline, out text, out placeholder));
            Assert.IsTrue(secure);
            Assert.IsFalse(multiline);
            Assert.AreEqual(expected, label.text);
        }

        [Test]
        public void AMaskedValueNeverReachesThePreferencesFile()
        {
            input.inputKind = UITextInputKind.Masked;
            input.savePrefsKey = "secret";
            input.SetValue("hunter2");
            Select();
            Keyboard("text \"x\"", "keyboard-done");
            Assert.AreEqual(1, submits);
            Assert.AreEqual("hunter2x", input.GetValue());
            Assert.IsFalse(PlayerPrefs.HasKey("secret"));
            PlayerPrefs.Save();
            string stored = File.Exists(PreferencesFile) ? File.ReadAllText(PreferencesFile) : "";
            StringAssert.DoesNotContain("hunter2", stored);
            StringAssert.DoesNotContain("secret", stored);
        }

        [Test]
        public void AClippedLabelScrollsToTheCaretAndPinsItsRightEdge()
        {
            label.overflow = UILabelOverflow.Clip;
            Frames(1);
            Vector3[] before = (Vector3[])label.GetWorldCorners().Clone();
            Select();
            input.SetValue("ABCDEFGH");
            Assert.AreEqual("FGH", label.text);
            Assert.AreEqual(5, UITextInput.scrollOffset);
            Assert.AreEqual(UIPivot.Right, label.pivot);
            Vector3[] after = label.GetWorldCorners();
            for (int i = 0; i < 4; ++i)
                AssertNear(before[i], after[i], 1e-4f, "corner " + i);

            input.SetSelected(false);
            Frames(1);
            Assert.AreEqual(UIPivot.Center, label.pivot, "the pivot back after editing");
            Assert.AreEqual("ABCDEFGH", label.text);
        }

        [Test]
        public void DoneSubmitsOnceDeselectsAndStoresTheValue()
        {
            input.savePrefsKey = "world name";
            TapField();
            KeyboardCalls.Pass();
            Keyboard("text \"abc\"");
            Assert.AreEqual("abc", input.GetValue());
            Assert.AreEqual("abc", label.text);
            Assert.IsFalse(PlayerPrefs.HasKey("world name"), "not saved while editing");
            Keyboard("keyboard-done");
            Assert.AreEqual(1, submits);
            Assert.IsFalse(input.IsSelected());
            Assert.IsNull(UICamera.selection);
            Assert.AreEqual("abc", PlayerPrefs.GetString("world name"));
            Frames(2);
            Assert.AreEqual(1, submits);
            Assert.AreEqual(Color.yellow, label.color, "a value shows in the focused colour");
        }

        [Test]
        public void CancelKeepsTheTypedValueWithoutSubmitting()
        {
            input.SetValue("xy");
            Select();
            Keyboard("text \"abc\"", "keyboard-cancel");
            Assert.AreEqual("xyabc", input.GetValue());
            Assert.AreEqual(0, submits);
            Assert.IsFalse(input.IsSelected());
        }

        [Test]
        public void TheCompositionStringShowsAtTheCaret()
        {
            input.SetValue("ab");
            Select();
            InputCalls.SetCompositionString("xy");
            input.RefreshShownText();
            Assert.AreEqual("abxy", label.text);
            Assert.AreEqual("ab", input.GetValue());
        }

        [Test]
        public void ChangesOutsideEditingAreSavedAndAnEmptyValueDeletesTheKey()
        {
            input.savePrefsKey = "server";
            input.SetValue("Holm");
            Assert.AreEqual("Holm", PlayerPrefs.GetString("server"));
            Assert.AreEqual(1, changes);
            input.SetValue("Holm");
            Assert.AreEqual(1, changes, "the same value changes nothing");
            input.SetValue("");
            Assert.IsFalse(PlayerPrefs.HasKey("server"));
            Assert.AreEqual(2, changes);
        }

        [Test]
        public void StartRestoresTheStoredValue()
        {
            string longValue = new string('q', 20000);
            PlayerPrefs.SetString("server", longValue);
            input.savePrefsKey = "server";
            Frames(1);
            Assert.AreEqual(longValue, input.GetValue());
            Assert.IsFalse(input.valueUnset);
        }

        [Test]
        public void StartTurnsEscapedLineBreaksOfTheStoredValueIntoLineFeeds()
        {
            input.value = "one\\ntwo";
            input.valueUnset = false;
            Frames(1);
            Assert.AreEqual("one\ntwo", input.GetValue());
        }

        [Test]
        public void AJustifiedLabelIsSetToLeftWithOneWarning()
        {
            label.alignment = UITextAlignment.Justified;
            Frames(1);
            Assert.AreEqual(UITextAlignment.Left, label.alignment);
            Assert.AreEqual(1, Warnings("justified"));
            input.SetValue("x");
            Assert.AreEqual(1, Warnings("justified"));
        }

        [Test]
        public void LetterKeysDoNotStepWhileAFieldEdits()
        {
            Select();
            events.acceptKeys = true;
            EventRecorder.log.Clear();
            Step("key w down");
            Step("key w up");
            CollectionAssert.IsEmpty(EventRecorder.Texts());
            Step("key up down");
            Step("key up up");
            CollectionAssert.AreEqual(new[] { "Label KeyPressed(273)" }, EventRecorder.Texts());
        }

        [Test]
        public void AThrowingSubmitCallbackLeavesOtherFieldsCallbacksRunning()
        {
            UIEventCallback.AddToList(input.submitCallbacks, () => { throw new InvalidOperationException("submit"); });
            UILabelWidget otherLabel = Label("Other", 30, 10, UIPivot.Center);
            var other = otherLabel.gameObject.AddComponent<UITextInput>();
            other.label = otherLabel;
            int otherChanges = 0;
            UIEventCallback.AddToList(other.changeCallbacks, () => ++otherChanges);
            Frames(1);
            Assert.Throws<InvalidOperationException>(() => input.Submit());
            Assert.IsNull(UITextInput.current);
            other.SetValue("runs");
            Assert.AreEqual(1, otherChanges);
        }

        [Test]
        public void AFieldWithoutALabelKeepsItsValueAndIsSelected()
        {
            var bare = Add<UITextInput>("Bare");
            bare.SetValue("kept");
            Assert.AreEqual("kept", bare.GetValue());
            bare.SendMessage("SelectionChanged", true);
            Assert.IsTrue(bare.IsSelected());
            Assert.AreEqual(4, bare.GetCursorPosition());
        }
    }
}
