using System;
using System.IO;
using System.Runtime.CompilerServices;
using System.Text;

namespace VorelEngine
{
    // A text writer onto the engine's console: every write goes out as it is, without a newline of
    // its own and without reaching the log listeners. Installed as the class library console's
    // standard output, it carries Console.Write from scripts to the player's console.
    public sealed class VorelLogWriter : TextWriter
    {
        public static void InstallAsConsoleOutput()
        {
            Console.SetOut(new VorelLogWriter());
        }

        public override Encoding Encoding
        {
            get { return Encoding.UTF8; }
        }

        public override void Write(char value)
        {
            WriteStringToVorelLog(value.ToString());
        }

        public override void Write(string value)
        {
            WriteStringToVorelLog(value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void WriteStringToVorelLog(string text);
    }
}
