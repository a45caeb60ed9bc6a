using System;
using System.Runtime.CompilerServices;
using System.Text;
using VorelEngine;

namespace VorelTests.Messages
{
    // Receives the messages native code queues for scripts and writes what arrived into Trace.
    public class Receiver : MonoBehaviour
    {
        public static string Trace = "";
        public static int SelfAppends;
        public static string Path = "";

        static string Describe(object value)
        {
            if (value == null)
                return "null";
            if (value is int)
                return "Int32:" + value;
            if (value is float)
                return "Single:" + ((float)value).ToString("R", System.Globalization.CultureInfo.InvariantCulture);
            string text = value as string;
            if (text != null)
                return "String:" + text.Length + ":" + text.Replace("\0", "\\0");
            object[] array = value as object[];
            if (array != null)
            {
                StringBuilder builder = new StringBuilder("[");
                for (int i = 0; i < array.Length; i++)
                    builder.Append(i == 0 ? "" : ",").Append(Describe(array[i]));
                return builder.Append("]").ToString();
            }
            return value.GetType().FullName;
        }

        void Take(object value) { Trace += "Take(" + Describe(value) + ");"; }
        public static int Counted;
        void Count(object value) { Counted++; }
        void Bare() { Trace += "Bare();"; }
        void Other(object value) { Trace += "Other(" + Describe(value) + ");"; }

        // Appends a message to itself while it runs; after the given count it stops.
        void AppendAgain(object value)
        {
            Trace += "AppendAgain(" + Describe(value) + ");";
            int left = (int)value;
            if (left > 0)
                QueueMessage(Path, "AppendAgain", left - 1);
        }

        // Appends without end: the pass bound stops it.
        void AppendForever(object value)
        {
            SelfAppends++;
            QueueMessage(Path, "AppendForever", 0);
        }

        // Starts another thread that appends, and waits (bounded) to see whether it got through.
        void AppendFromThread(object value)
        {
            Trace += "ThreadDoneDuringPass=" + StartForeignAppend(Path, "Take", 99) + ";";
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void QueueMessage(string path, string method, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool StartForeignAppend(string path, string method, int value);
    }
}
