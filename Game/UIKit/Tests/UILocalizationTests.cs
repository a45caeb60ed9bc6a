using System;
using System.IO;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Counts the language refreshes its object receives.
    public class LocalizeRecorder : MonoBehaviour
    {
        public int refreshes;

        void OnLocalize() { ++refreshes; }
    }

    // The localization's class data emptied and a preferences file of the case's own around
    // every case. The test Data's resources hold the table "Localization" (KEY, English, Deutsch;
    // Hello, Bye with one text, Start with a "_Mobile" row, Icon) and the key/value asset "Deutsch"
    // (Hello = Hallo); "tests/assets/cymraeg" is the asset "Cymraeg" (Hello = Helo).
    public abstract class LocalizationFixture : LabelFixture
    {
        string preferences;

        [SetUp]
        public void UseOwnPreferences()
        {
            preferences = Path.Combine(Path.GetTempPath(), "vorel-uikit-prefs-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(preferences);
            ScriptApiCalls.UsePreferencesFile(Path.Combine(preferences, "UserDefaults"));
            ForgetLocalization();
        }

        [TearDown]
        public void DropOwnPreferences()
        {
            ForgetLocalization();
            ScriptApiCalls.UsePreferencesFile("");
            Directory.Delete(preferences, true);
        }

        protected string PreferencesFile { get { return Path.Combine(preferences, "UserDefaults"); } }

        static void ForgetLocalization()
        {
            if (UILocalization.instance != null)
                UnityDestroy(UILocalization.instance.gameObject);
            UILocalization.instance = null;
            UILocalization.languageNames = null;
            UILocalization.loadAttempted = false;
            UILocalization.keyValueTexts.Clear();
            UILocalization.tableTexts.Clear();
            UILocalization.languageIndex = -1;
            UILocalization.activeLanguage = null;
            UILocalization.tableResourcePath = UILocalization.kTableResource;
        }

        static void UnityDestroy(GameObject gameObject) { VorelEngine.Object.DestroyImmediate(gameObject); }

        // No table in the resources: the key/value form only.
        protected static void WithoutTable() { UILocalization.tableResourcePath = "tests/no table"; }

        protected static TextAsset Asset(string path) { return (TextAsset)Resources.Load(path, typeof(TextAsset)); }
    }

    [TestFixture]
    public class UILocalizationTests : LocalizationFixture
    {
        // A component that wakes with its settings (a null fallback keeps the default).
        UILocalization Awoken(string fallback, params TextAsset[] assets)
        {
            GameObject owner = Make("Localization");
            owner.SetActive(false);
            var component = owner.AddComponent<UILocalization>();
            if (fallback != null)
                component.fallbackLanguage = fallback;
            component.languageAssets = assets;
            owner.SetActive(true);
            return component;
        }

        [Test]
        public void WithoutTableOrAssetsAKeyIsItsOwnText()
        {
            WithoutTable();
            Assert.AreEqual("Hello", UILocalization.Lookup("Hello"));
            Assert.IsNull(UILocalization.activeLanguage);
            Assert.IsFalse(PlayerPrefs.HasKey(UILocalization.kLanguagePreference));
        }

        [Test]
        public void SelectingATableColumnStoresItAndRefreshesEveryRoot()
        {
            LocalizeRecorder first = MakeChild("First", root).AddComponent<LocalizeRecorder>();
            GameObject otherRoot = Make("Other root");
            otherRoot.AddComponent<UIScreenScaler>();
            LocalizeRecorder second = MakeChild("Second", otherRoot).AddComponent<LocalizeRecorder>();

            UILocalization.SetLanguage("Deutsch");
            Assert.AreEqual("Hallo", UILocalization.Lookup("Hello"));
            Assert.AreEqual(1, UILocalization.languageIndex);
            Assert.AreEqual("Deutsch", UILocalization.activeLanguage);
            CollectionAssert.AreEqual(new[] { "English", "Deutsch" }, UILocalization.languageNames);
            Assert.AreEqual("Deutsch", PlayerPrefs.GetString("Language"));
            Assert.AreEqual(1, first.refreshes);
            Assert.AreEqual(1, second.refreshes);

            UILocalization.SetLanguage("Deutsch");
            Assert.AreEqual(1, first.refreshes, "the language in use again: no refresh");
            Assert.AreEqual(1, second.refreshes);
        }

        [TestCase("English", "Hello", "Hello")]
        [TestCase("English", "Bye", "Goodbye")]
        [TestCase("Deutsch", "Bye", "Bye")]
        [TestCase("English", "Start", "Tap to start")]
        [TestCase("Deutsch", "Start", "Zum Starten tippen")]
        [TestCase("Deutsch", "Unknown", "Unknown")]
        [TestCase("Deutsch", "", "")]
        public void TableLookups(string language, string key, string expected)
        {
            UILocalization.SetLanguage(language);
            Assert.AreEqual(expected, UILocalization.Lookup(key));
        }

        [Test]
        public void ATableRowNeedsAKeyAndATextAndALaterRowWins()
        {
            var row = new UIList<string>();
            row.Add("Lone");
            UILocalization.AddTableRow(row);
            Assert.IsFalse(UILocalization.tableTexts.ContainsKey("Lone"));
            row.Add("first");
            UILocalization.AddTableRow(row);
            row[1] = "second";
            UILocalization.AddTableRow(row);
            CollectionAssert.AreEqual(new[] { "second" }, UILocalization.tableTexts["Lone"]);
        }

        [Test]
        public void AFreshStartRestoresTheStoredLanguageOnTheFirstLookup()
        {
            PlayerPrefs.SetString("Language", "Deutsch");
            Assert.AreEqual("Hallo", UILocalization.Lookup("Hello"));
            Assert.AreEqual("Deutsch", UILocalization.GetLanguage());
        }

        [Test]
        public void WithoutTableALanguageAssetOfTheResourcesIsLoaded()
        {
            WithoutTable();
            LocalizeRecorder recorder = MakeChild("Recorder", root).AddComponent<LocalizeRecorder>();
            UILocalization.SetLanguage("Deutsch");
            Assert.AreEqual("Hallo", UILocalization.Lookup("Hello"));
            Assert.AreEqual(-1, UILocalization.languageIndex);
            CollectionAssert.AreEqual(new[] { "Deutsch" }, UILocalization.languageNames);
            Assert.AreEqual("Deutsch", PlayerPrefs.GetString("Language"));
            Assert.AreEqual(1, recorder.refreshes);
            Assert.AreEqual("Hallo", UILocalization.Lookup("Hello"), "the stored language is the one in use");
            Assert.AreEqual(1, recorder.refreshes);
        }

        [Test]
        public void ALanguageFoundNowhereEmptiesTheTextsAndForgetsTheChoice()
        {
            WithoutTable();
            UILocalization.SetLanguage("Deutsch");
            UILocalization.SetLanguage("Klingon");
            Assert.AreEqual(0, UILocalization.keyValueTexts.Count);
            Assert.IsFalse(PlayerPrefs.HasKey("Language"));
            Assert.AreEqual("Deutsch", UILocalization.activeLanguage);
            Assert.AreEqual("Hello", UILocalization.Lookup("Hello"));
        }

        [Test]
        public void HasKeyAnswersFromTheFormInUse()
        {
            WithoutTable();
            UILocalization.SetLanguage("Deutsch");
            Assert.IsTrue(UILocalization.HasKey("Hello"));
            Assert.IsFalse(UILocalization.HasKey("Start"));
            Assert.IsFalse(UILocalization.HasKey(null));

            UILocalization.tableResourcePath = UILocalization.kTableResource;
            UILocalization.loadAttempted = false;
            UILocalization.tableTexts.Clear();
            UILocalization.SetLanguage("English");
            UILocalization.keyValueTexts["Only here"] = "x";
            Assert.IsTrue(UILocalization.HasKey("Start"));
            Assert.IsFalse(UILocalization.HasKey("Only here"));
        }

        [Test]
        public void TheComponentsAssetsServeLanguagesTheResourcesLack()
        {
            WithoutTable();
            UILocalization component = Awoken(null, null, Asset("tests/assets/cymraeg"));
            Assert.AreSame(component, UILocalization.instance);
            Assert.IsNull(UILocalization.activeLanguage, "no English anywhere, and the first asset is none");
            UILocalization.SetLanguage("Cymraeg");
            Assert.AreEqual("Helo", UILocalization.Lookup("Hello"));
            Assert.AreEqual("Cymraeg", component.GetComponentLanguage());
        }

        [Test]
        public void AwakeSelectsTheFirstAssetWhenTheFallbackIsFoundNowhere()
        {
            WithoutTable();
            Awoken("Klingon", Asset("tests/assets/cymraeg"));
            Assert.AreEqual("Cymraeg", UILocalization.activeLanguage);
            Assert.AreEqual("Helo", UILocalization.Lookup("Hello"));
        }

        [Test]
        public void ASecondComponentDestroysItsObject()
        {
            var first = Add<UILocalization>("First");
            var second = Add<UILocalization>("Second");
            GameObject secondObject = second.gameObject;
            Frames(1);
            Assert.IsTrue(secondObject == null);
            Assert.AreSame(first, UILocalization.instance);
            Assert.AreSame(first, UILocalization.GetInstance());
        }

        [Test]
        public void GetInstanceMakesTheObjectWhenThereIsNone()
        {
            WithoutTable();
            Assert.IsFalse(UILocalization.HasInstance());
            UILocalization made = UILocalization.GetInstance();
            Assert.IsNotNull(made);
            Assert.AreEqual("Localization", made.gameObject.name);
            Assert.IsTrue(UILocalization.HasInstance());
            Assert.AreSame(made, UILocalization.GetInstance());
            VorelEngine.Object.DestroyImmediate(made.gameObject);
            Assert.IsFalse(UILocalization.HasInstance());
        }
    }

    [TestFixture]
    public class UILocalizedTextTests : LocalizationFixture
    {
        [Test]
        public void ALabelsTextIsItsKeyFromStartOn()
        {
            UILabelWidget label = Label("Hello");
            var localized = label.gameObject.AddComponent<UILocalizedText>();
            UILocalization.SetLanguage("Deutsch");
            Assert.AreEqual("Hello", label.text, "nothing before the start");
            Frames(1);
            Assert.AreEqual("Hallo", label.text);
            Assert.AreEqual("Hello", localized.key);
            UILocalization.SetLanguage("English");
            Assert.AreEqual("Hello", label.text);
            UILocalization.SetLanguage("Deutsch");
            Assert.AreEqual("Hallo", label.text, "the key taken from the label is kept");
        }

        [Test]
        public void ATextInputsLabelGetsThePlaceholder()
        {
            UILabelWidget label = Label("Hello");
            var input = label.gameObject.AddComponent<UITextInput>();
            input.label = label;
            label.gameObject.AddComponent<UILocalizedText>();
            UILocalization.SetLanguage("Deutsch");
            Frames(1);
            Assert.AreEqual("Hallo", input.GetDefaultText());
            Assert.IsTrue(string.IsNullOrEmpty(input.GetValue()));
            Assert.AreEqual("Hallo", label.text);
        }

        [Test]
        public void ASpriteGetsTheTextAsItsSpriteNameAndItsPixelSize()
        {
            UISpriteAtlas atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "icon-en", 0, 0, 8, 8);
            AtlasMaker.Record(atlas, "icon-de", 8, 0, 12, 6);
            var sprite = MakeChild("Icon", panel.gameObject).AddComponent<UISpriteWidget>();
            sprite.SetAtlas(atlas);
            sprite.SetSpriteName("icon-en");
            sprite.width = sprite.height = 40;
            var localized = sprite.gameObject.AddComponent<UILocalizedText>();
            localized.key = "Icon";
            UILocalization.SetLanguage("Deutsch");
            Frames(1);
            Assert.AreEqual("icon-de", sprite.GetSpriteName());
            Assert.AreEqual(12, sprite.width);
            Assert.AreEqual(6, sprite.height);
        }
    }
}
