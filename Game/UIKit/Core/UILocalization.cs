using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Turns text keys into the text of the selected language. Two sources: one comma-separated
    // table of every language (the resource "Localization": a first row of language names, then a
    // key and one text per language on each row), or per-language "key = value" text assets found
    // in the resources under the language's name or in the component's own list. The data is
    // class data, so lookups work before and without the component; the component (one live
    // instance, kept across scene loads) carries the fallback language and the language assets.
    // The chosen language is kept in the player preferences; selecting one sends "OnLocalize" to
    // every UI root and its children. Main thread only.
    public class UILocalization : MonoBehaviour
    {
        public const string kLanguagePreference = "Language";
        public const string kDefaultLanguage = "English";
        public const string kTableResource = "Localization";
        // The first cell of the table's first row, whatever the file holds there.
        public const string kKeyColumn = "KEY";
        // A row of the key with this suffix overrides the plain row.
        public const string kVariantSuffix = "_Mobile";
        public const string kInstanceObjectName = "Localization";

        public string fallbackLanguage = kDefaultLanguage;
        // Key/value assets, each named after its language.
        public TextAsset[] languageAssets;

        public static UILocalization instance;
        public static string[] languageNames;
        // Set once the table resource was tried; cleared by a key/value load.
        public static bool loadAttempted;
        public static Dictionary<string, string> keyValueTexts = new Dictionary<string, string>();
        // Every table row: key to one text per language column.
        public static Dictionary<string, string[]> tableTexts = new Dictionary<string, string[]>();
        // Column of the selected language in tableTexts; -1 while the key/value form is in use.
        public static int languageIndex = -1;
        public static string activeLanguage;
        // The resources path of the table (tests point it at a path without one).
        public static string tableResourcePath = kTableResource;

        // ---- the instance

        public static UILocalization GetInstance()
        {
            if (instance == null)
            {
                instance = (UILocalization)FindObjectOfType(typeof(UILocalization));
                if (instance == null)
                {
                    var owner = new GameObject(kInstanceObjectName);
                    DontDestroyOnLoad(owner);
                    instance = owner.AddComponent<UILocalization>();
                }
            }
            return instance;
        }

        public static bool HasInstance() { return instance != null; }

        void Awake()
        {
            if (instance == null)
            {
                instance = this;
                DontDestroyOnLoad(gameObject);
                if (keyValueTexts.Count == 0 && tableTexts.Count == 0)
                    SetLanguage(PlayerPrefs.GetString(kLanguagePreference, fallbackLanguage));
                if (string.IsNullOrEmpty(activeLanguage) && languageAssets != null && languageAssets.Length > 0 &&
                    languageAssets[0] != null)
                    SetLanguage(languageAssets[0].name);
            }
            else if (instance != this)
                Destroy(gameObject);
        }

        void OnEnable()
        {
            if (instance == null)
                instance = this;
        }

        void OnDestroy()
        {
            if (instance == this)
                instance = null;
        }

        // Forgets every loaded text; the next lookup restores the language again.
        public void ForgetAll()
        {
            loadAttempted = false;
            languageIndex = -1;
            keyValueTexts.Clear();
            tableTexts.Clear();
        }

        public string GetComponentLanguage() { return activeLanguage; }

        // ---- languages

        public static string GetLanguage() { return activeLanguage; }

        // Selects a language: its column of the table, else its key/value asset from the resources
        // (when there is no table), else the component's asset of that name. A language found
        // nowhere empties the key/value texts and deletes the stored choice; the active language
        // stays what it was.
        public static void SetLanguage(string name)
        {
            if (name == activeLanguage)
                return;
            if (!string.IsNullOrEmpty(name))
            {
                if (tableTexts.Count == 0)
                {
                    TextAsset table = null;
                    if (!loadAttempted)
                        table = Resources.Load(tableResourcePath, typeof(TextAsset)) as TextAsset;
                    loadAttempted = true;
                    if (table == null || !LoadTable(table))
                    {
                        var asset = Resources.Load(name, typeof(TextAsset)) as TextAsset;
                        if (asset != null)
                        {
                            LoadKeyValueAsset(asset);
                            return;
                        }
                    }
                }
                if (tableTexts.Count > 0 && SelectTableLanguage(name))
                    return;
                if (instance != null && instance.languageAssets != null)
                    foreach (TextAsset asset in instance.languageAssets)
                        if (asset != null && asset.name == name)
                        {
                            LoadKeyValueAsset(asset);
                            return;
                        }
            }
            keyValueTexts.Clear();
            PlayerPrefs.DeleteKey(kLanguagePreference);
        }

        public static void LoadKeyValueAsset(TextAsset asset)
        {
            var reader = new UITextAssetReader(asset);
            SetKeyValueTexts(asset.name, reader.ReadKeyValues());
        }

        // Reads the whole table; false (nothing changed) when its first row has no language.
        public static bool LoadTable(TextAsset asset)
        {
            var reader = new UITextAssetReader(asset);
            UIList<string> header = reader.ReadRecord();
            if (header == null || header.count < 2)
                return false;
            header[0] = kKeyColumn;
            var names = new string[header.count - 1];
            for (int i = 1; i < header.count; ++i)
                names[i - 1] = header[i];
            languageNames = names;
            tableTexts.Clear();
            for (UIList<string> row = header; row != null; row = reader.ReadRecord())
                AddTableRow(row);
            return true;
        }

        // A later row of a key replaces the earlier one.
        public static void AddTableRow(UIList<string> fields)
        {
            if (fields == null || fields.count < 2)
                return;
            var texts = new string[fields.count - 1];
            for (int i = 1; i < fields.count; ++i)
                texts[i - 1] = fields[i];
            tableTexts[fields[0]] = texts;
        }

        public static bool SelectTableLanguage(string name)
        {
            languageIndex = -1;
            string[] names;
            if (!tableTexts.TryGetValue(kKeyColumn, out names))
                return false;
            for (int i = 0; i < names.Length; ++i)
                if (names[i] == name)
                {
                    keyValueTexts.Clear();
                    languageIndex = i;
                    activeLanguage = name;
                    PlayerPrefs.SetString(kLanguagePreference, name);
                    UIScreenScaler.NotifyAll(UIMessages.OnLocalize);
                    return true;
                }
            return false;
        }

        public static void SetKeyValueTexts(string name, Dictionary<string, string> texts)
        {
            activeLanguage = name;
            PlayerPrefs.SetString(kLanguagePreference, name);
            keyValueTexts = texts;
            loadAttempted = false;
            languageIndex = -1;
            languageNames = new[] { name };
            UIScreenScaler.NotifyAll(UIMessages.OnLocalize);
        }

        // ---- lookups

        public static Dictionary<string, string[]> GetTableTexts()
        {
            RestoreLanguage();
            return tableTexts;
        }

        // The text of the key in the selected language (its variant row first); the key itself
        // when the language has none.
        public static string Lookup(string key)
        {
            RestoreLanguage();
            if (string.IsNullOrEmpty(key))
                return key;
            string variant = key + kVariantSuffix;
            string[] texts;
            string text;
            if (languageIndex != -1 && tableTexts.TryGetValue(variant, out texts))
            {
                if (languageIndex < texts.Length)
                    return texts[languageIndex];
            }
            else if (keyValueTexts.TryGetValue(variant, out text))
                return text;
            if (languageIndex != -1 && tableTexts.TryGetValue(key, out texts))
                return languageIndex < texts.Length ? texts[languageIndex] : key;
            if (keyValueTexts.TryGetValue(key, out text))
                return text;
            return key;
        }

        public static string Translate(string key) { return Lookup(key); }

        // Answers from the texts of the form in use only.
        public static bool HasKey(string key)
        {
            if (key == null)
                return false;
            return languageIndex == -1 ? keyValueTexts.ContainsKey(key) : tableTexts.ContainsKey(key);
        }

        // The stored language (the default one when none is stored) before the first lookup.
        static void RestoreLanguage()
        {
            if (!loadAttempted)
                SetLanguage(PlayerPrefs.GetString(kLanguagePreference, kDefaultLanguage));
        }
    }
}
