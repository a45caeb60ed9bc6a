using System;
using System.Collections.Generic;
using System.IO;
using System.Xml;
using VorelEngine;

namespace Tarnholm.Client
{
    // Every visible text of the game, by key, from the string-table file beside the configuration.
    public static class StringTable
    {
        static Dictionary<string, string> texts = new Dictionary<string, string>(StringComparer.Ordinal);

        // The text of a key; a key without an entry answers itself.
        public static string Get(string key)
        {
            string text;
            if (key != null && texts.TryGetValue(key, out text))
                return text;
            return key;
        }

        public static int Count { get { return texts.Count; } }

        // Reads the file. A missing or empty file, text that is not XML or a root of another name
        // leave the table as it was; a repeated key keeps its first text and is logged.
        public static void Load()
        {
            string text = GameController.ReadConfigText(GameLiterals.StringTableName);
            if (string.IsNullOrEmpty(text))
                return;
            var loaded = new Dictionary<string, string>(StringComparer.Ordinal);
            try
            {
                var settings = new XmlReaderSettings { DtdProcessing = DtdProcessing.Prohibit, XmlResolver = null };
                using (XmlReader reader = XmlReader.Create(new StringReader(text), settings))
                {
                    if (reader.MoveToContent() != XmlNodeType.Element || reader.Name != GameLiterals.StringTableRoot)
                        return;
                    if (reader.IsEmptyElement)
                    {
                        texts = loaded;
                        return;
                    }
                    int depth = reader.Depth;
                    reader.Read();
                    // Entries are the root's child elements; what they hold is skipped.
                    while (!reader.EOF && reader.Depth > depth)
                    {
                        if (reader.NodeType != XmlNodeType.Element || reader.Depth != depth + 1)
                        {
                            reader.Read();
                            continue;
                        }
                        string key = reader.GetAttribute(GameLiterals.StringKeyAttribute) ?? string.Empty;
                        string value = reader.GetAttribute(GameLiterals.StringTextAttribute) ?? string.Empty;
                        if (loaded.ContainsKey(key))
                            Debug.Log("The string table repeats the key \"" + key + "\": its first text is kept");
                        else
                            loaded.Add(key, value);
                        reader.Skip();
                    }
                }
                texts = loaded;
            }
            catch (XmlException e)
            {
                Debug.Log("The string table could not be read: " + e.Message);
            }
        }
    }
}
