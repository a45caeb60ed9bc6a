using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Receives the older selection message.
    public class SelectionMessageReceiver : MonoBehaviour
    {
        public readonly List<string> received = new List<string>();

        void OnSelectionChange(string selection) { received.Add(selection); }
    }

    [TestFixture]
    public class UIChoiceListTests : ChoiceListFixture
    {
        static void Key(string key)
        {
            Step("key " + key + " down");
            Step("key " + key + " up");
        }

        static float[] LabelHeights(UIChoiceList list)
        {
            var ys = new float[list.itemLabels.count];
            for (int i = 0; i < ys.Length; ++i)
                ys[i] = list.itemLabels[i].transform.localPosition.y;
            return ys;
        }

        [Test]
        public void OpeningStacksTheLabelsUnderTheMarginsAndSizesTheBackground()
        {
            UIChoiceList list = List();
            list.Clicked();
            Assert.IsTrue(list.IsOpen());
            Assert.IsTrue(list.IsFaceDisabled(), "the face is off while open");
            Settle();
            CollectionAssert.AreEqual(new[] { -4f, -24f, -44f }, LabelHeights(list));
            Assert.AreEqual(64, list.dropDownBackground.height);
            Assert.AreEqual(UIChoiceList.kDropDownName, list.dropDown.name);
            Assert.AreSame(panel.transform, list.dropDown.transform.parent);
            Assert.AreEqual(new Vector3(-20f, 34f, 0f), list.dropDown.transform.localPosition, "below the face's bounds");
            foreach (UILabelWidget label in list.itemLabels)
            {
                Assert.AreEqual(4f, label.transform.localPosition.x);
                Assert.AreEqual(Vector3.one, label.transform.localScale);
                Assert.IsNotNull(label.GetComponent<BoxCollider>());
                Assert.AreEqual(UILabelOverflow.GrowBoth, label.overflow);
            }
            Assert.AreEqual(16f + 4f, list.itemLabels[0].GetComponent<BoxCollider>().size.y, "a row and its margin");
            Assert.Greater(list.dropDownBackground.depth, 0);
            Assert.Greater(list.dropDownHighlight.depth, list.dropDownBackground.depth);
        }

        [Test]
        public void AKitFontIsScaledToTheListsFontSize()
        {
            UIBitmapFont kit = FontMaker.LayoutFont(Make("Layout font"));
            kit.fontData.nominalSize = 20;
            kit.material = FontMaker.ShaderMaterial("UIKit/Text");
            UIChoiceList list = List(setUp: l => { l.engineFont = null; l.kitFont = kit; });
            Assert.AreEqual(20, list.GetEffectiveFontSize());
            Assert.AreEqual(0.8f, list.GetEffectiveFontScale());
            list.Clicked();
            Settle();
            CollectionAssert.AreEqual(new[] { -4f, -24f, -44f }, LabelHeights(list), "line height 16");
            Assert.AreEqual(new Vector3(0.8f, 0.8f, 0.8f), list.itemLabels[1].transform.localScale);
            Assert.AreEqual(20, list.itemLabels[1].fontSize);
        }

        [Test]
        public void TheFirstOpeningWithoutASelectionHighlightsTheFirstItemOnly()
        {
            UIChoiceList list = List();
            Assert.AreEqual("Low", list.GetSelection(), "the first item is selected at start");
            list.selection = null;
            int notified = 0;
            list.SetSelectionChanged(s => ++notified);
            list.Clicked();
            Assert.AreSame(list.itemLabels[0], list.highlightedLabel);
            Assert.IsNull(list.GetSelection());
            Assert.AreEqual(0, notified);
        }

        [Test]
        public void HoverSlidesTheHighlightToTheItem()
        {
            UIChoiceList list = List();
            list.Clicked();
            Settle();
            UILabelWidget second = list.itemLabels[1];
            UICamera.Notify(second.gameObject, UIMessages.HoverChanged, true);
            Assert.AreSame(second, list.highlightedLabel);
            var slide = list.dropDownHighlight.GetComponent<UIPositionTween>();
            Assert.IsTrue(slide.enabled);
            Assert.AreEqual(0.15f, slide.durationSeconds);
            Assert.AreEqual(UITweenEasing.SineOut, slide.easing);
            Assert.AreEqual(second.transform.localPosition + new Vector3(-2f, 2f, 1f), slide.endValue, "the highlight's insets around the label");
            Settle();
            Assert.AreEqual(slide.endValue, list.dropDownHighlight.transform.localPosition);
        }

        [Test]
        public void PressingAnItemSelectsItNotifiesOnceAndTheDropDownFadesAway()
        {
            UIChoiceList list = List();
            var sound = list.gameObject.AddComponent<UISoundTrigger>();
            sound.clip = listener.clip;
            var seen = new List<string>();
            UIEventCallback.AddToList(list.changeCallbacks, () =>
            {
                Assert.AreSame(list, UIChoiceList.notifyingList);
                seen.Add(list.GetSelection());
            });
            Tap(1, FacePixel(list));
            Assert.IsTrue(list.IsOpen());
            Assert.AreSame(list.gameObject, UICamera.selection);
            Settle();
            listener.Sounded();
            GameObject dropDown = list.dropDown;
            Step(Touch("began", 1, ItemPixel(list, 1)));
            CollectionAssert.AreEqual(new[] { "Medium" }, seen);
            Assert.IsTrue(listener.Sounded(), "the list's click sound");
            Step(Touch("ended", 1, ItemPixel(list, 1)));
            Idle(1);
            Assert.IsFalse(list.IsOpen(), "closed with the selection gone");
            Assert.IsFalse(list.IsFaceDisabled());
            Assert.IsTrue(dropDown != null, "still fading");
            foreach (Collider collider in dropDown.GetComponentsInChildren<Collider>())
                Assert.IsFalse(collider.enabled);
            foreach (UIColorTween fade in dropDown.GetComponentsInChildren<UIColorTween>())
            {
                Assert.AreEqual(0f, fade.endValue.a);
                Assert.AreEqual(0.15f, fade.durationSeconds);
            }
            Idle(10);
            Assert.IsTrue(dropDown == null, "destroyed after the fade");
            CollectionAssert.AreEqual(new[] { "Medium" }, seen, "once");
        }

        [Test]
        public void ArrowKeysStopAtTheEndsAndEscapeCloses()
        {
            UseKeys();
            UIChoiceList list = List();
            Tap(1, FacePixel(list));
            Settle();
            Key("up");
            Assert.AreEqual("Low", list.GetSelection(), "up on the first item");
            Key("down");
            Assert.AreEqual("Medium", list.GetSelection());
            Key("down");
            Key("down");
            Assert.AreEqual("High", list.GetSelection(), "down on the last item");
            Assert.AreSame(list.itemLabels[2], list.highlightedLabel);
            Key("escape");
            Idle(1);
            Assert.IsFalse(list.IsOpen());
        }

        [Test]
        public void ASecondClickCloses()
        {
            UIChoiceList list = List();
            Tap(1, FacePixel(list));
            Assert.IsTrue(list.IsOpen());
            Settle();
            Tap(1, FacePixel(list));
            Assert.IsFalse(list.IsOpen());
        }

        [Test]
        public void SettingTheSameSelectionNotifiesAgainAndNullOnlyClears()
        {
            UIChoiceList list = List();
            int notified = 0;
            list.SetSelectionChanged(s => ++notified);
            list.SetSelection("Low");
            list.SetSelection("Low");
            Assert.AreEqual(2, notified);
            list.SetSelection(null);
            Assert.AreEqual(2, notified);
            Assert.IsNull(list.GetSelection());
        }

        [TestCase(-40f, UIListPlacement.AutoPlace, true)]
        [TestCase(40f, UIListPlacement.AutoPlace, false)]
        [TestCase(40f, UIListPlacement.PlaceAbove, true)]
        [TestCase(-40f, UIListPlacement.PlaceBelow, false)]
        public void PlacementOpensAboveOrBelow(float y, UIListPlacement placement, bool above)
        {
            UIChoiceList list = List(0f, y, l => l.placement = placement);
            list.Clicked();
            float top = list.dropDown.transform.localPosition.y;
            if (above)
                Assert.AreEqual(y + 6f + 64f, top, "its bottom at the face's top");
            else
                Assert.AreEqual(y - 6f, top, "its top at the face's bottom");
        }

        [Test]
        public void WithoutCallbacksTheOlderMessageCarriesTheSelection()
        {
            var receiver = Make("Receiver").AddComponent<SelectionMessageReceiver>();
            UIChoiceList list = List(setUp: l => l.messageTarget = receiver.gameObject);
            list.SetSelection("Medium");
            CollectionAssert.AreEqual(new[] { "Low", "Medium" }, receiver.received, "the start's notification, then the change");
        }

        [Test]
        public void TheLegacySelectionLabelBecomesALastingCallback()
        {
            var shown = MakeChild("Shown", panel.gameObject).AddComponent<UILabelWidget>();
            shown.engineFont = FontMaker.TestSans();
            UIChoiceList list = List(setUp: l => l.legacySelectionLabel = shown);
            Assert.IsNull(list.legacySelectionLabel);
            Assert.AreEqual("Low", shown.text, "notified at start");
            list.SetSelection("High");
            list.SetSelection("Medium");
            Assert.AreEqual("Medium", shown.text);
        }

        [Test]
        public void LocalizedItemsShowTheirTextAndTheSelectionIsNotifiedOnLanguageChange()
        {
            Texts("Low", "Niedrig", "High", "Hoch");
            var shown = MakeChild("Shown", panel.gameObject).AddComponent<UILabelWidget>();
            shown.engineFont = FontMaker.TestSans();
            UIChoiceList list = List(setUp: l =>
            {
                l.localizeItems = true;
                l.legacySelectionLabel = shown;
            });
            Assert.AreEqual("Niedrig", shown.text, "the selection label shows the text");
            list.Clicked();
            Assert.AreEqual("Niedrig", list.itemLabels[0].text);
            Assert.AreEqual("Medium", list.itemLabels[1].text, "a key without text shows itself");
            Assert.AreEqual("Low", list.itemLabels[0].GetComponent<UIEventForwarder>().userData, "the item itself is selected");

            int notified = 0;
            list.SetSelectionChanged(s => ++notified);
            UILocalization.keyValueTexts["Low"] = "Tief";
            list.gameObject.SendMessage(UIMessages.OnLocalize);
            Assert.AreEqual(1, notified);
            Assert.AreEqual("Tief", shown.text);
            list.localizeItems = false;
            list.gameObject.SendMessage(UIMessages.OnLocalize);
            Assert.AreEqual(1, notified, "unlocalized lists ignore the language");
        }

        [Test]
        public void WakingConvertsTheOlderFonts()
        {
            Font sans = FontMaker.TestSans();
            UIBitmapFont dynamicKit = FontMaker.DynamicFont(Make("Dynamic kit font"), sans);
            dynamicKit.dynamicStyle = FontStyle.Bold;
            UIChoiceList fromDynamic = List(setUp: l =>
            {
                l.engineFont = null;
                l.legacyFont = dynamicKit;
            }, name: "Dynamic");
            Assert.AreSame(sans, fromDynamic.engineFont);
            Assert.AreEqual(FontStyle.Bold, fromDynamic.fontStyle);
            Assert.IsTrue(fromDynamic.legacyUsedDynamicFont);
            Assert.IsNull(fromDynamic.legacyFont);

            UIBitmapFont kit = FontMaker.LayoutFont(Make("Layout font"));
            kit.fontData.nominalSize = 20;
            UIChoiceList scaled = List(setUp: l =>
            {
                l.engineFont = null;
                l.kitFont = kit;
                l.legacyTextScale = 0.5f;
            }, name: "Scaled");
            Assert.AreEqual(10, scaled.fontSize);
            Assert.AreEqual(0f, scaled.legacyTextScale);
            Assert.AreSame(kit, scaled.kitFont);

            UIChoiceList fromKit = List(setUp: l =>
            {
                l.engineFont = null;
                l.kitFont = dynamicKit;
            }, name: "Kit");
            Assert.AreSame(sans, fromKit.engineFont, "a dynamic kit font gives its dynamic font");
            Assert.IsNull(fromKit.kitFont);
        }

        [Test]
        public void WakingWithCallbacksDropsTheOlderMessage()
        {
            UIChoiceList list = List(setUp: l =>
            {
                l.messageTarget = l.gameObject;
                UIEventCallback.AddToList(l.changeCallbacks, () => { });
            });
            Assert.IsNull(list.messageTarget);
            Assert.IsNull(list.messageName);
        }

        [TestCase(true, false, false, false, "dynamic")]
        [TestCase(true, true, false, false, "dynamic")]
        [TestCase(true, true, false, true, "kit")]
        [TestCase(false, true, false, true, "kit")]
        [TestCase(false, true, true, false, "kit's dynamic")]
        public void NormalizingKeepsOneFont(bool withDynamic, bool withKit, bool kitIsDynamic, bool usedDynamicBefore, string expected)
        {
            Font sans = FontMaker.TestSans();
            UIBitmapFont kit = kitIsDynamic ? FontMaker.DynamicFont(Make("Kit"), FontMaker.BuiltinArial()) : FontMaker.LayoutFont(Make("Kit"));
            UIChoiceList list = List();
            list.engineFont = withDynamic ? sans : null;
            list.kitFont = withKit ? kit : null;
            list.legacyUsedDynamicFont = usedDynamicBefore;
            list.NormalizeFont();
            switch (expected)
            {
                case "dynamic":
                    Assert.AreSame(sans, list.engineFont);
                    Assert.IsNull(list.kitFont);
                    Assert.IsTrue(list.legacyUsedDynamicFont);
                    break;
                case "kit":
                    Assert.AreSame(kit, list.kitFont);
                    Assert.IsNull(list.engineFont, "a dynamic font held beside it is dropped");
                    Assert.IsFalse(list.legacyUsedDynamicFont);
                    break;
                default:
                    Assert.AreSame(FontMaker.BuiltinArial(), list.engineFont);
                    Assert.IsNull(list.kitFont);
                    Assert.AreEqual(kit.GetDefaultSize(), list.fontSize);
                    Assert.IsTrue(list.legacyUsedDynamicFont);
                    break;
            }
        }

        [Test]
        public void AThrowingChangeCallbackLeavesOtherListsNotifying()
        {
            UIChoiceList first = List(name: "First");
            UIEventCallback.AddToList(first.changeCallbacks, () => { throw new InvalidOperationException("change fault"); });
            Assert.Throws<InvalidOperationException>(() => first.SetSelection("High"));
            Assert.IsNull(UIChoiceList.notifyingList);
            UIChoiceList second = List(0f, 0f, name: "Second");
            int notified = 0;
            UIEventCallback.AddToList(second.changeCallbacks, () => ++notified);
            second.SetSelection("High");
            Assert.AreEqual(1, notified);
        }

        [Test]
        public void FontsAreSetOneAtATime()
        {
            UIChoiceList list = List();
            UIBitmapFont kit = FontMaker.LayoutFont(Make("Kit"));
            list.legacyFont = kit;
            list.SetFont(kit);
            Assert.AreSame(kit, list.GetFont());
            Assert.IsNull(list.engineFont);
            Assert.IsNull(list.legacyFont);
            list.SetFont(FontMaker.TestSans());
            Assert.AreSame(FontMaker.TestSans(), list.GetFont());
            Assert.IsNull(list.kitFont);
            list.SetFont(atlas);
            Assert.AreSame(FontMaker.TestSans(), list.GetFont(), "anything else is ignored");
        }

        // ---- bad input

        [Test]
        public void OddItemsOpenWithoutFault()
        {
            UIChoiceList list = List(setUp: l =>
            {
                l.items.Clear();
                l.items.AddRange(new[] { null, "", "Twice", "Twice" });
            });
            list.Clicked();
            Assert.AreEqual(4, list.itemLabels.count);
            Settle();
            list.KeyPressed(KeyCode.DownArrow);
            list.KeyPressed(KeyCode.DownArrow);
            Assert.AreEqual("Twice", list.GetSelection());
            Settle();
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }

        [Test]
        public void WithoutItemsAtlasOrFontAClickOnlyCloses()
        {
            UIChoiceList list = List(setUp: l => l.items.Clear());
            list.Clicked();
            Assert.IsFalse(list.IsOpen());
            list.items.Add("One");
            list.atlas = null;
            list.Clicked();
            Assert.IsFalse(list.IsOpen());
            list.atlas = atlas;
            list.engineFont = null;
            list.Clicked();
            Assert.IsFalse(list.IsOpen());
            Assert.IsFalse(list.IsFaceDisabled());
        }

        [Test]
        public void AMissingHighlightStopsTheOpeningAndAClickClosesIt()
        {
            UIChoiceList list = List(setUp: l => l.highlightSprite = "no such sprite");
            list.Clicked();
            Assert.IsTrue(list.IsOpen(), "the drop-down stays as built");
            Assert.AreEqual(0, list.itemLabels.count);
            list.KeyPressed(KeyCode.DownArrow);
            list.Clicked();
            Assert.IsFalse(list.IsOpen());
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }

        [Test]
        public void WithoutAFaceTheListStillOpensAndCloses()
        {
            UIChoiceList list = List();
            Object.DestroyImmediate(list.GetComponent<UIPushButton>());
            Assert.IsTrue(list.IsFaceDisabled());
            list.SetFaceDisabled(false);
            list.Clicked();
            list.KeyPressed(KeyCode.DownArrow);
            Assert.AreEqual("Medium", list.GetSelection());
            list.Clicked();
            Assert.IsFalse(list.IsOpen());
        }

        [TestCase(true)]
        [TestCase(false)]
        public void ADestroyedListLeavesNoDropDownOpen(bool whileFading)
        {
            UIChoiceList list = List();
            list.Clicked();
            GameObject dropDown = list.dropDown;
            if (whileFading)
                list.Close();
            Object.Destroy(list.gameObject);
            Frames(12);
            Assert.IsTrue(dropDown == null);
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }
    }
}
