using System;
using System.Collections;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    [TestFixture]
    public class GUISkinTests
    {
        GUISkin m_Skin;

        [SetUp]
        public void SetUp()
        {
            m_Skin = ScriptableObject.CreateInstance<GUISkin>();
        }

        [TearDown]
        public void TearDown()
        {
            VorelEngine.Object.DestroyImmediate(m_Skin);
        }

        [Test]
        public void ANewSkinFindsEachBuiltInStyleByItsNameInAnyLetterCase()
        {
            Assert.AreEqual(20, GUISkin.BuiltinStyleNames.Length);
            var styles = new HashSet<GUIStyle>();
            foreach (string name in GUISkin.BuiltinStyleNames)
            {
                GUIStyle style = m_Skin.GetStyle(name);
                Assert.AreEqual(name, style.name);
                Assert.AreSame(style, m_Skin.GetStyle(name.ToUpperInvariant()));
                Assert.AreNotSame(GUISkin.error, style);
                styles.Add(style);
            }
            Assert.AreEqual(20, styles.Count);
            Assert.AreSame(m_Skin.button, m_Skin.GetStyle("Button"));
            Assert.AreSame(m_Skin.horizontalScrollbarLeftButton, m_Skin.FindStyle(m_Skin.horizontalScrollbar.name + "leftbutton"));
            int enumerated = 0;
            IEnumerator all = m_Skin.GetEnumerator();
            while (all.MoveNext())
                ++enumerated;
            Assert.AreEqual(20, enumerated, "the custom array of a new skin holds one null");
        }

        [Test]
        public void AnUnknownNameWarnsAndAnswersTheSameErrorStyle()
        {
            using (GUILogCapture log = new GUILogCapture())
            {
                GUIStyle first = m_Skin.GetStyle("no such style");
                GUIStyle second = m_Skin.GetStyle("another");
                Assert.AreSame(first, second);
                Assert.AreSame(GUISkin.error, first);
                Assert.IsTrue(first.stretchHeight);
                Assert.AreEqual(Color.red, first.normal.textColor);
                Assert.AreEqual(2, log.Count(LogType.Warning));
                Assert.AreEqual(1, log.Containing("'no such style'"));
                Assert.IsNull(m_Skin.FindStyle("no such style"));
            }
        }

        [Test]
        public void ANullButtonIsReplacedByADefaultStyleOnApply()
        {
            GUIStyle old = m_Skin.button;
            m_Skin.button = null;
            Assert.IsNotNull(m_Skin.button);
            Assert.AreNotSame(old, m_Skin.button);
            Assert.AreEqual("button", m_Skin.button.name);
            Assert.AreEqual(TextAnchor.UpperLeft, m_Skin.button.alignment);
        }

        [Test]
        public void ACustomStyleKeepsItsOldNameUntilTheArrayIsAssignedAgain()
        {
            GUIStyle custom = new GUIStyle();
            custom.name = "Title";
            m_Skin.customStyles = new[] {custom};
            Assert.AreSame(custom, m_Skin.FindStyle("title"));
            custom.name = "Heading";
            Assert.AreSame(custom, m_Skin.FindStyle("Title"));
            Assert.IsNull(m_Skin.FindStyle("Heading"));
            m_Skin.customStyles = m_Skin.customStyles;
            Assert.IsNull(m_Skin.FindStyle("Title"));
            Assert.AreSame(custom, m_Skin.FindStyle("Heading"));
        }

        [Test]
        public void TheFirstStyleOfANameKeepsItAndTheDuplicatesAreLoggedOncePerBuild()
        {
            GUIStyle first = new GUIStyle(), second = new GUIStyle(), shadow = new GUIStyle(), unnamed = new GUIStyle();
            first.name = "Title";
            second.name = "TITLE";
            shadow.name = "Label";
            unnamed.name = null;
            using (GUILogCapture log = new GUILogCapture())
            {
                Assert.DoesNotThrow(() => m_Skin.customStyles = new[] {first, null, second, shadow, unnamed});
                Assert.AreEqual(1, log.Count(LogType.Warning));
                StringAssert.Contains("TITLE", log.messages[0]);
                StringAssert.Contains("Label", log.messages[0]);
                StringAssert.Contains("(no name) at 4", log.messages[0]);
            }
            Assert.AreSame(first, m_Skin.FindStyle("title"));
            Assert.AreSame(m_Skin.label, m_Skin.FindStyle("label"));
            Assert.AreEqual("label", m_Skin.label.name);
        }

        [Test]
        public void ANullCustomArrayIsReportedAndTheBuiltInsStay()
        {
            using (GUILogCapture log = new GUILogCapture())
            {
                m_Skin.customStyles = null;
                Assert.AreEqual(1, log.Count(LogType.Log));
            }
            Assert.AreSame(m_Skin.box, m_Skin.GetStyle("box"));
        }

        [Test]
        public void ADestroyedSkinFindsNothing()
        {
            GUISkin gone = ScriptableObject.CreateInstance<GUISkin>();
            VorelEngine.Object.DestroyImmediate(gone);
            using (GUILogCapture log = new GUILogCapture())
            {
                Assert.IsNull(gone.FindStyle("box"));
                Assert.AreSame(GUISkin.error, gone.GetStyle("box"));
                Assert.AreEqual(2, log.Count(LogType.Error));
                Assert.AreEqual(1, log.Count(LogType.Warning));
            }
        }

        [Test]
        public void ADamagedSkinEnablesWithDefaultStylesInPlaceOfTheMissingOnes()
        {
            // What a truncated or damaged load leaves: style fields without styles, a custom array
            // with holes and a style without a name.
            var flags = System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic;
            foreach (var field in typeof(GUISkin).GetFields(flags))
                if (field.FieldType == typeof(GUIStyle))
                    field.SetValue(m_Skin, null);
            GUIStyle unnamed = new GUIStyle();
            unnamed.name = "";
            GUIStyle kept = new GUIStyle();
            kept.name = "Kept";
            typeof(GUISkin).GetField("m_CustomStyles", flags).SetValue(m_Skin, new[] {null, unnamed, null, kept});
            using (GUILogCapture log = new GUILogCapture())
            {
                Assert.DoesNotThrow(() => m_Skin.OnEnable());
                Assert.AreEqual(1, log.Count(LogType.Warning), "the unnamed style is reported");
            }
            foreach (string name in GUISkin.BuiltinStyleNames)
                Assert.AreEqual(name, m_Skin.GetStyle(name).name);
            Assert.AreSame(kept, m_Skin.FindStyle("kept"));
        }

        [TestCase(-5f, 2f)]
        [TestCase(float.NaN, 2f)]
        [TestCase(0f, 0f)]
        [TestCase(0.75f, 0.75f)]
        public void ANegativeFlashSpeedReadsThePlatformValue(float set, float read)
        {
            m_Skin.settings.cursorFlashSpeed = set;
            Assert.AreEqual(read, m_Skin.settings.cursorFlashSpeed);
        }

        [Test]
        public void AScriptMadeSkinHasTheDefaultSettings()
        {
            GUISettings settings = m_Skin.settings;
            Assert.IsTrue(settings.doubleClickSelectsWord);
            Assert.IsTrue(settings.tripleClickSelectsLine);
            Assert.AreEqual(Color.white, settings.cursorColor);
            Assert.AreEqual(new Color(0.5f, 0.5f, 1, 1), settings.selectionColor);
            Assert.AreEqual(1, m_Skin.customStyles.Length);
            Assert.IsNull(m_Skin.customStyles[0]);
        }

        [Test]
        public void AStyleNameConvertsThroughTheCurrentSkin()
        {
            GUISkin before = GUISkin.current;
            try
            {
                m_Skin.MakeCurrent();
                GUIStyle found = "toggle";
                Assert.AreSame(m_Skin.toggle, found);
            }
            finally
            {
                GUISkin.current = before;
            }
        }
    }
}
