using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The text samples: the typewriter over a layout-font label, the chat entry and the link
    // opener on the text input fixture's field, the language list over the test table.
    [TestFixture]
    public class SampleTextTests : TextInputFixture
    {
        // The pointer rests off the widgets, as later cases expect to find it.
        [TearDown]
        public void MovePointerAway()
        {
            Step("touch began 9 1 479");
            Step("touch ended 9 1 479");
        }

        // The real time of each frame in which the label's text changed, and the text.
        List<KeyValuePair<float, string>> Reveal(UILabelWidget target, int frames)
        {
            var seen = new List<KeyValuePair<float, string>>();
            string last = target.text;
            for (int i = 0; i < frames; ++i)
            {
                Frames(1);
                if (target.text != last)
                    seen.Add(new KeyValuePair<float, string>(UIRealTime.GetTime(), last = target.text));
            }
            return seen;
        }

        [Test]
        public void TheRevealTypesACharacterEveryFortiethAndPausesAfterAFullStop()
        {
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.005);
            UILabelWidget typed = Label("Hi. Yes");
            typed.gameObject.AddComponent<SampleLetterReveal>();
            List<KeyValuePair<float, string>> seen = Reveal(typed, 80);
            CollectionAssert.AreEqual(new[] { "H", "Hi", "Hi.", "Hi. ", "Hi. Y", "Hi. Ye", "Hi. Yes" },
                                      seen.ConvertAll(p => p.Value));
            float[] gaps = { 0.025f, 0.025f, 0.1f, 0.025f, 0.025f, 0.025f };
            for (int i = 0; i < gaps.Length; ++i)
                Assert.AreEqual(gaps[i], seen[i + 1].Key - seen[i].Key, 0.0051f, "after \"" + seen[i].Value + "\"");
        }

        [Test]
        public void AMarkupCodeAppearsWholeAndEnablingAgainStartsOver()
        {
            UILabelWidget typed = Label("a[FF0000]bc");
            typed.encoding = true;
            var reveal = typed.gameObject.AddComponent<SampleLetterReveal>();
            reveal.charsPerSecond = 1000;
            List<KeyValuePair<float, string>> seen = Reveal(typed, 6);
            CollectionAssert.AreEqual(new[] { "a", "a[FF0000]b", "a[FF0000]bc" }, seen.ConvertAll(p => p.Value));
            reveal.enabled = false;
            reveal.enabled = true;
            Frames(1);
            Assert.AreEqual("a", typed.text, "from the start again");
        }

        [Test]
        public void ASubmittedLineGoesToTheLogWithoutMarkupAndTheInputEmpties()
        {
            UILogView log = LogView();
            var chat = label.gameObject.AddComponent<SampleChatEntry>();
            chat.logView = log;
            Frames(1);
            Assert.AreSame(input, chat.textInput);
            Assert.AreEqual(1, label.lineLimit, "one line");
            TapField();
            KeyboardCalls.Pass();
            Keyboard("text \"[FF0000]hi\"");
            Keyboard("keyboard-done");
            Assert.AreEqual(1, log.entries.count);
            Assert.AreEqual("hi", log.entries.items[0].sourceText);
            Assert.AreEqual("", input.GetValue());
            Assert.IsFalse(input.IsSelected());

            input.SetValue("[00FF00]");
            input.Submit();
            Assert.AreEqual(1, log.entries.count, "nothing left without the markup");
        }

        [Test]
        public void SamplesFillTheLogWithThirtyNumberedLinesInTwoColours()
        {
            UILogView log = LogView();
            var chat = label.gameObject.AddComponent<SampleChatEntry>();
            chat.logView = log;
            chat.fillWithSamples = true;
            Frames(1);
            Assert.AreEqual(30, log.entries.count);
            for (int i = 0; i < 30; ++i)
            {
                string line = log.entries.items[i].sourceText;
                StringAssert.StartsWith(i % 2 == 0 ? "[FFFFFF]" : "[AAAAAA]", line);
                StringAssert.EndsWith(" " + i, line);
            }
        }

        UILogView LogView()
        {
            UILabelWidget logLabel = Label("", 200, 100, UIPivot.TopLeft, MakeChild("Log", panel.gameObject));
            var log = logLabel.gameObject.AddComponent<UILogView>();
            log.logLabel = logLabel;
            return log;
        }

        [Test]
        public void AClickOnALabelsLinkOpensIt()
        {
            VorelEngine.Object.DestroyImmediate(input);
            label.encoding = true;
            label.text = "[url=https://example.invalid/vorel]abc[/url]";
            label.gameObject.AddComponent<SampleLinkOpener>();
            Frames(1);
            int before = ApplicationCalls.OpenedURLCount();
            TapField();
            Assert.AreEqual(before + 1, ApplicationCalls.OpenedURLCount());
            Assert.AreEqual("https://example.invalid/vorel", ApplicationCalls.LastOpenedURL());
            label.text = "abc";
            Frames(1);
            TapField();
            Assert.AreEqual(before + 1, ApplicationCalls.OpenedURLCount(), "no link, nothing opened");
        }

        [Test]
        public void TheLanguageListShowsTheKnownLanguagesAndSelectsTheChosenOne()
        {
            var list = Make("Languages").AddComponent<UIChoiceList>();
            list.gameObject.AddComponent<SampleLanguagePopup>();
            Frames(1);
            CollectionAssert.AreEqual(UILocalization.languageNames, list.items);
            CollectionAssert.AreEqual(new[] { "English", "Deutsch" }, list.items);
            Assert.AreEqual(UILocalization.activeLanguage, list.selection);
            list.SetSelection("Deutsch");
            Assert.AreEqual("Deutsch", UILocalization.activeLanguage);
            Assert.AreEqual("Hallo", UILocalization.Lookup("Hello"));
        }
    }
}
