using System;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Keyboard types, passed to the platform unchanged.
    public enum TouchScreenKeyboardType
    {
        Default = 0,
        ASCIICapable = 1,
        NumbersAndPunctuation = 2,
        URL = 3,
        NumberPad = 4,
        PhonePad = 5,
        NamePhonePad = 6,
        EmailAddress = 7
    }

    // The keyboard's settings as the constructor helper takes them: five uint32, each flag 0 or 1.
    public struct TouchScreenKeyboard_InternalConstructorHelperArguments
    {
        public uint keyboardType;
        public uint autocorrection;
        public uint multiline;
        public uint secure;
        public uint alert;
    }

    // The on-screen keyboard. The object holds the native record of the settings it was opened
    // with; the platform has one keyboard, which every object's queries read. The finalizer's Destroy
    // only queues the record's release when it runs off the main thread.
    public sealed class TouchScreenKeyboard
    {
        [NonSerialized]
        internal IntPtr m_Ptr;

        public TouchScreenKeyboard(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                                   bool alert, string textPlaceholder)
        {
            TouchScreenKeyboard_InternalConstructorHelperArguments arguments = new TouchScreenKeyboard_InternalConstructorHelperArguments();
            arguments.keyboardType = Convert.ToUInt32(keyboardType);
            arguments.autocorrection = Convert.ToUInt32(autocorrection);
            arguments.multiline = Convert.ToUInt32(multiline);
            arguments.secure = Convert.ToUInt32(secure);
            arguments.alert = Convert.ToUInt32(alert);
            TouchScreenKeyboard_InternalConstructorHelper(ref arguments, text, textPlaceholder);
        }

        ~TouchScreenKeyboard() { Destroy(); }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                                 bool alert, string textPlaceholder)
        {
            return new TouchScreenKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                                 bool alert)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, alert, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline)
        {
            return Open(text, keyboardType, autocorrection, multiline, false, false, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection)
        {
            return Open(text, keyboardType, autocorrection, false, false, false, "");
        }

        public static TouchScreenKeyboard Open(string text, TouchScreenKeyboardType keyboardType)
        {
            return Open(text, keyboardType, true, false, false, false, "");
        }

        // A default keyboard with autocorrection, single-line, not secure, no alert style.
        public static TouchScreenKeyboard Open(string text)
        {
            return Open(text, TouchScreenKeyboardType.Default, true, false, false, false, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void TouchScreenKeyboard_InternalConstructorHelper(ref TouchScreenKeyboard_InternalConstructorHelperArguments arguments,
                                                                          string text, string textPlaceholder);

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool hideInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        // Setting true shows the keyboard again with this object's type, flags and placeholder and no
        // text; false hides it.
        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool wasCanceled { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        // Pixels of the rendering size, y from the top; zero while hidden.
        public static extern Rect area { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool visible { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // The older keyboard's arguments, passed by value: the two texts, then five uint32.
    public struct iPhoneKeyboard_InternalConstructorHelperArguments
    {
        public string text;
        public string textPlaceholder;
        public uint keyboardType;
        public uint autocorrection;
        public uint multiline;
        public uint secure;
        public uint alert;
    }

    // The older twin of TouchScreenKeyboard (no wasCanceled).
    public sealed class iPhoneKeyboard
    {
        [NonSerialized]
        internal IntPtr m_Ptr;

        public iPhoneKeyboard(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure, bool alert,
                              string textPlaceholder)
        {
            iPhoneKeyboard_InternalConstructorHelperArguments arguments = new iPhoneKeyboard_InternalConstructorHelperArguments();
            arguments.text = text;
            arguments.textPlaceholder = textPlaceholder;
            arguments.keyboardType = Convert.ToUInt32(keyboardType);
            arguments.autocorrection = Convert.ToUInt32(autocorrection);
            arguments.multiline = Convert.ToUInt32(multiline);
            arguments.secure = Convert.ToUInt32(secure);
            arguments.alert = Convert.ToUInt32(alert);
            iPhoneKeyboard_InternalConstructorHelper(arguments);
        }

        ~iPhoneKeyboard() { Destroy(); }

        public static iPhoneKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                                 bool alert, string textPlaceholder)
        {
            return new iPhoneKeyboard(text, keyboardType, autocorrection, multiline, secure, alert, textPlaceholder);
        }

        public static iPhoneKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure,
                                 bool alert)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, alert, "");
        }

        public static iPhoneKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline, bool secure)
        {
            return Open(text, keyboardType, autocorrection, multiline, secure, false, "");
        }

        public static iPhoneKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection, bool multiline)
        {
            return Open(text, keyboardType, autocorrection, multiline, false, false, "");
        }

        public static iPhoneKeyboard Open(string text, TouchScreenKeyboardType keyboardType, bool autocorrection)
        {
            return Open(text, keyboardType, autocorrection, false, false, false, "");
        }

        public static iPhoneKeyboard Open(string text, TouchScreenKeyboardType keyboardType)
        {
            return Open(text, keyboardType, true, false, false, false, "");
        }

        // A default keyboard with autocorrection, single-line, not secure, no alert style.
        public static iPhoneKeyboard Open(string text)
        {
            return Open(text, TouchScreenKeyboardType.Default, true, false, false, false, "");
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void iPhoneKeyboard_InternalConstructorHelper(iPhoneKeyboard_InternalConstructorHelperArguments arguments);

        public extern string text
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public static extern bool hideInput
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool active
        {
            [MethodImpl(MethodImplOptions.InternalCall)] get;
            [MethodImpl(MethodImplOptions.InternalCall)] set;
        }

        public extern bool done { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern Rect area { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern bool visible { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
