using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // The selection memory over the case's own preferences file.
    [TestFixture]
    public class UISelectionMemoryTests : ChoiceListFixture
    {
        // A toggle (or a memory alone, for a group) on an object, woken and enabled with the
        // memory, started by a frame.
        UIToggleControl Toggle(string name, GameObject parent, bool initiallyOn = false, int group = 0)
        {
            GameObject gameObject = parent != null ? MakeChild(name, parent) : Make(name);
            var toggle = gameObject.AddComponent<UIToggleControl>();
            toggle.initiallyOn = initiallyOn;
            toggle.exclusiveGroup = group;
            return toggle;
        }

        static UISelectionMemory Remember(GameObject gameObject)
        {
            var memory = gameObject.AddComponent<UISelectionMemory>();
            Frames(1);
            return memory;
        }

        [Test]
        public void TheKeyIsThePrefixAndTheObjectsNameUnlessGiven()
        {
            UISelectionMemory memory = Remember(Make("Quality"));
            Assert.AreEqual("UISelection:Quality", memory.GetKey());
            memory.prefKey = "Own key";
            Assert.AreEqual("Own key", memory.GetKey());
        }

        [Test]
        public void AToggleWithoutAStoredValueIsRestoredOnAndEveryChangeIsWritten()
        {
            UIToggleControl toggle = Toggle("Sound", null);
            UISelectionMemory memory = Remember(toggle.gameObject);
            Assert.AreSame(toggle, memory.toggle);
            Assert.IsTrue(toggle.isOn);
            toggle.SetOn(false);
            Assert.AreEqual(0, PlayerPrefs.GetInt("UISelection:Sound", 5), "written at once");
            toggle.SetOn(true);
            Assert.AreEqual(1, PlayerPrefs.GetInt("UISelection:Sound", 5));
        }

        [Test]
        public void AStoredToggleStateComesBackAtEnable()
        {
            PlayerPrefs.SetInt("UISelection:Music", 0);
            UIToggleControl toggle = Toggle("Music", null, true);
            Remember(toggle.gameObject);
            Assert.IsFalse(toggle.isOn);
        }

        [Test]
        public void AListGetsItsStoredSelectionAtEnableAndWritesItsChanges()
        {
            PlayerPrefs.SetString("UISelection:List", "Medium");
            UIChoiceList list = List(setUp: l => l.gameObject.AddComponent<UISelectionMemory>());
            Assert.AreEqual("Medium", list.GetSelection());
            list.SetSelection("High");
            Assert.AreEqual("High", PlayerPrefs.GetString("UISelection:List"));
            list.enabled = false;
            list.gameObject.GetComponent<UISelectionMemory>().enabled = false;
            list.SetSelection("Low");
            Assert.AreEqual("High", PlayerPrefs.GetString("UISelection:List"), "disabled, the memory no longer listens");
        }

        [Test]
        public void AGroupBelowTurnsOnTheStoredMemberAndStoresTheMemberThatIsOn()
        {
            PlayerPrefs.SetString("UISelection:Quality", "High");
            GameObject group = Make("Quality");
            group.SetActive(false);
            Toggle("Low", group, true, 3);
            UIToggleControl high = Toggle("High", group, false, 3);
            high.gameObject.SetActive(false);
            UISelectionMemory memory = group.AddComponent<UISelectionMemory>();
            group.SetActive(true);
            Frames(1);
            Assert.IsTrue(high.isOn, "the inactive member too");
            Assert.IsNull(memory.toggle);

            PlayerPrefs.SetString("UISelection:Quality", "");
            high.SetOn(false);
            high.mayAllBeOff = true;
            high.SetOn(false);
            group.transform.Find("Low").GetComponent<UIToggleControl>().SetOn(true);
            memory.enabled = false;
            Assert.AreEqual("Low", PlayerPrefs.GetString("UISelection:Quality"));
        }

        [Test]
        public void NothingStoredLeavesAGroupAsItIs()
        {
            GameObject group = Make("Difficulty");
            group.SetActive(false);
            UIToggleControl normal = Toggle("Normal", group, true, 4);
            Toggle("Hard", group, false, 4);
            group.AddComponent<UISelectionMemory>();
            group.SetActive(true);
            Frames(1);
            Assert.IsTrue(normal.isOn);
        }

        [Test]
        public void AStoredValueOfTheWrongKindIsTheDefault()
        {
            PlayerPrefs.SetString("UISelection:Vibration", "on");
            UIToggleControl toggle = Toggle("Vibration", null);
            Remember(toggle.gameObject);
            Assert.IsTrue(toggle.isOn);
            PlayerPrefs.SetInt("UISelection:List", 7);
            UIChoiceList list = List(setUp: l => l.gameObject.AddComponent<UISelectionMemory>());
            Assert.AreEqual("Low", list.GetSelection(), "no stored string: the first item at start");
            Assert.AreEqual(0, VorelTests.LifecycleCalls.CapturedLogCount("Exception", -1));
        }
    }
}
