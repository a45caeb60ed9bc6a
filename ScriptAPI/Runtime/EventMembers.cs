using System;
using System.Collections.Generic;

namespace VorelEngine
{
    // The current and master events, the modifier and kind tests, key strings, equality and text.
    public sealed partial class Event
    {
        private static Event s_Current;
        private static Event s_MasterEvent;
        private static Dictionary<string, int> s_KeyNames;

        // The event the GUI code is processing. Null selects the master event; either way the
        // native GUI reads the chosen event's record from then on.
        public static Event current
        {
            get { return s_Current; }
            set
            {
                s_Current = value ?? s_MasterEvent;
                Internal_SetNativeEvent(s_Current.m_Ptr);
            }
        }

        // Called by name by the native dispatch before it copies an input event into the master
        // event's record.
        private static void Internal_MakeMasterEventCurrent()
        {
            if (s_MasterEvent == null)
                s_MasterEvent = new Event();
            s_Current = s_MasterEvent;
            Internal_SetNativeEvent(s_MasterEvent.m_Ptr);
        }

        public Vector2 mousePosition
        {
            get { Vector2 value; Internal_GetMousePosition(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMousePosition(this, ref value); }
        }

        public Vector2 delta
        {
            get { Vector2 value; Internal_GetMouseDelta(out value); return value; }
            set { INTERNAL_CALL_Internal_SetMouseDelta(this, ref value); }
        }

        // Touch screens give no pointer ray: a fixed one, and writes are dropped.
        public Ray mouseRay
        {
            get { return new Ray(Vector3.up, Vector3.up); }
            set { }
        }

        public bool shift { get { return HasModifier(EventModifiers.Shift); } set { SetModifier(EventModifiers.Shift, value); } }
        public bool control { get { return HasModifier(EventModifiers.Control); } set { SetModifier(EventModifiers.Control, value); } }
        public bool alt { get { return HasModifier(EventModifiers.Alt); } set { SetModifier(EventModifiers.Alt, value); } }
        public bool command { get { return HasModifier(EventModifiers.Command); } set { SetModifier(EventModifiers.Command, value); } }
        public bool numeric { get { return HasModifier(EventModifiers.Numeric); } set { SetModifier(EventModifiers.Numeric, value); } }
        public bool capsLock { get { return HasModifier(EventModifiers.CapsLock); } set { SetModifier(EventModifiers.CapsLock, value); } }
        public bool functionKey { get { return HasModifier(EventModifiers.FunctionKey); } }

        private bool HasModifier(EventModifiers flag)
        {
            return (modifiers & flag) != 0;
        }

        private void SetModifier(EventModifiers flag, bool on)
        {
            modifiers = on ? modifiers | flag : modifiers & ~flag;
        }

        public bool isKey
        {
            get { EventType t = type; return t == EventType.KeyDown || t == EventType.KeyUp; }
        }

        public bool isMouse
        {
            get { EventType t = type; return t >= EventType.MouseDown && t <= EventType.MouseDrag; }
        }

        // What each entry of the key-name table sets: character, key code and the function-key
        // flag (1 adds it, -1 clears it, 0 leaves the prefixes' flags).
        private struct KeyEntry
        {
            public readonly char character;
            public readonly KeyCode code;
            public readonly int functionKey;

            public KeyEntry(char character, int code, int functionKey)
            {
                this.character = character;
                this.code = (KeyCode)code;
                this.functionKey = functionKey;
            }
        }

        private static readonly string[] s_KeyNameTexts = {
            "[0]", "[1]", "[2]", "[3]", "[4]", "[5]", "[6]", "[7]", "[8]", "[9]",
            "[.]", "[/]", "[-]", "[+]", "[=]", "[equals]", "[enter]",
            "up", "down", "left", "right", "insert", "home", "end",
            "pgdown", "page up", "pgup", "page down",
            "backspace", "delete", "tab",
            "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8", "f9", "f10", "f11", "f12", "f13", "f14", "f15",
            "escape", "return", "space"
        };

        private static KeyEntry KeyEntryOf(int entry)
        {
            if (entry <= 9)
                return new KeyEntry((char)('0' + entry), 256 + entry, 0);
            switch (entry)
            {
                case 10: return new KeyEntry('.', 266, 0);
                case 11: return new KeyEntry('/', 267, 0);
                case 12: return new KeyEntry('-', 269, 0);
                case 13: return new KeyEntry('+', 270, 0);
                case 14: case 15: return new KeyEntry('=', 272, 0);
                case 16: return new KeyEntry('\n', 271, 0);
                case 17: return new KeyEntry('\0', 273, 1);
                case 18: return new KeyEntry('\0', 274, 1);
                case 19: return new KeyEntry('\0', 276, 1);
                case 20: return new KeyEntry('\0', 275, 1);
                case 21: return new KeyEntry('\0', 277, 1);
                case 22: return new KeyEntry('\0', 278, 1);
                case 23: return new KeyEntry('\0', 279, 1);
                case 24: case 27: return new KeyEntry('\0', 281, 1);
                case 25: case 26: return new KeyEntry('\0', 280, 1);
                case 28: return new KeyEntry('\0', 8, 1);
                case 29: return new KeyEntry('\0', 127, 1);
                case 30: return new KeyEntry('\0', 9, 0);
                case 46: return new KeyEntry('\0', 27, 0);
                case 47: return new KeyEntry('\n', 13, -1);
                case 48: return new KeyEntry(' ', 32, -1);
                default: return new KeyEntry('\0', 282 + entry - 31, 1);  // f1 to f15
            }
        }

        // The names the key table knows (lower case), in entry order.
        internal static string[] KeyNames
        {
            get { return (string[])s_KeyNameTexts.Clone(); }
        }

        // A KeyDown event from a key string: modifier prefixes ("#" shift, "^" control, "&" alt,
        // "%" command), then a table name, one character, or a KeyCode name in any letter case.
        public static Event KeyboardEvent(string key)
        {
            Event e = new Event();
            e.type = EventType.KeyDown;
            if (string.IsNullOrEmpty(key))
                return e;
            int start = 0;
            EventModifiers flags = 0;
            for (; start < key.Length; ++start)
            {
                char c = key[start];
                if (c == '#')
                    flags |= EventModifiers.Shift;
                else if (c == '^')
                    flags |= EventModifiers.Control;
                else if (c == '&')
                    flags |= EventModifiers.Alt;
                else if (c == '%')
                    flags |= EventModifiers.Command;
                else
                    break;
            }
            if (flags != 0)
                e.modifiers |= flags;
            string rest = key.Substring(start).ToLowerInvariant();
            if (s_KeyNames == null)
            {
                var names = new Dictionary<string, int>(49);
                for (int i = 0; i < s_KeyNameTexts.Length; ++i)
                    names.Add(s_KeyNameTexts[i], i);
                s_KeyNames = names;
            }
            int entry;
            if (s_KeyNames.TryGetValue(rest, out entry))
            {
                KeyEntry found = KeyEntryOf(entry);
                e.character = found.character;
                e.keyCode = found.code;
                if (found.functionKey > 0)
                    e.modifiers |= EventModifiers.FunctionKey;
                else if (found.functionKey < 0)
                    e.modifiers &= ~EventModifiers.FunctionKey;
                return e;
            }
            if (rest.Length == 1)
            {
                e.character = rest[0];
                e.keyCode = (KeyCode)rest[0];
                if (e.modifiers != 0)
                    e.character = '\0';
                return e;
            }
            try
            {
                e.keyCode = (KeyCode)Enum.Parse(typeof(KeyCode), rest, true);
            }
            catch (ArgumentException)
            {
                Debug.LogError("Unable to find key name that matches '" + rest + "'");
            }
            catch (OverflowException)
            {
                Debug.LogError("Unable to find key name that matches '" + rest + "'");
            }
            return e;
        }

        public override int GetHashCode()
        {
            int hash = 1;
            if (isKey)
                hash = (ushort)keyCode;
            if (isMouse)
                hash = mousePosition.GetHashCode();
            return hash * 37 | (int)modifiers;
        }

        public override bool Equals(object obj)
        {
            if (obj == null)
                return false;
            if (ReferenceEquals(this, obj))
                return true;
            if (obj.GetType() != GetType())
                return false;
            Event other = (Event)obj;
            if (type != other.type || modifiers != other.modifiers)
                return false;
            if (isKey)
                return keyCode == other.keyCode;
            if (isMouse)
                return mousePosition == other.mousePosition;
            return false;
        }

        public override string ToString()
        {
            if (isKey)
            {
                if (character == '\0')
                    return EngineStringFormat.Format("Event:{0}   Character:\\0   Modifiers:{1}   KeyCode:{2}", type, modifiers, keyCode);
                return "Event:" + type + "   Character:" + (int)character + "   Modifiers:" + modifiers + "   KeyCode:" + keyCode;
            }
            if (isMouse)
                return EngineStringFormat.Format("Event: {0}   Position: {1} Modifiers: {2}", type, mousePosition, modifiers);
            EventType t = type;
            if (t == EventType.ValidateCommand || t == EventType.ExecuteCommand)
                return EngineStringFormat.Format("Event: {0}  \"{1}\"", t, commandName);
            return t.ToString();
        }
    }
}
