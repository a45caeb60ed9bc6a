using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace VorelEngine
{
    // The engine-wide stack-trace text: "Namespace.Type:Method(Params) (at file:line)" per frame.
    // The engine calls SetProjectFolder, ExtractStackTrace, ExtractStringFromExceptionInternal and
    // PostprocessStacktrace by name.
    public class StackTraceUtility
    {
        private static string projectFolderPrefix = "";

        // Prefixes of frames that belong to the engine or the class library.
        private static readonly string[] EngineFramePrefixes =
        {
            "VorelEngine.", "VorelEditor.", "System.", "Mono.Runtime", "Microsoft.", "VorelEditorInternal.",
        };

        // Lines of the runtime's trace that carry no frame, the frame below which only the engine's
        // reflection call path follows, and frames that are always hidden.
        private const string EndOfRethrowMarker = "--- End of sta";
        private const string ReflectionEntryFrame = "at VorelEngine.SetupCoroutine.InvokeMember (";
        private static readonly string[] HiddenFrameTexts =
        {
            "(wrapper managed-to-native)", "(wrapper runtime-invoke) ", "(wrapper delegate-invoke) ",
        };
        private const string FramePrefix = "at ";
        private const string OffsetOpener = "[0x";
        private const string UnknownFileText = " in <filename unknown>:0";
        private const string LocationMarker = " in ";
        private const string InnerCaption = "Rethrow as ";

        internal static void SetProjectFolder(string folder)
        {
            lock (frameLines)
            {
                projectFolderPrefix = folder ?? "";
                frameLines.Clear();
            }
        }

        internal static string ProjectFolder { get { return projectFolderPrefix; } }

        // A frame's place: its method and the offset of the return address in the method's
        // compiled code, which fix its source file and line.
        private struct FramePlace
        {
            public MethodBase method;
            public int nativeOffset;
        }

        private sealed class FramePlaceComparer : System.Collections.Generic.IEqualityComparer<FramePlace>
        {
            public bool Equals(FramePlace a, FramePlace b) { return ReferenceEquals(a.method, b.method) && a.nativeOffset == b.nativeOffset; }
            public int GetHashCode(FramePlace place) { return System.Runtime.CompilerServices.RuntimeHelpers.GetHashCode(place.method) * 31 + place.nativeOffset; }
        }

        // The formatted line of every frame place met so far: a script logs from the same few places
        // again and again, and each line costs a file and line lookup in the runtime's debug
        // information and the method's parameters by reflection. Emptied when the project folder
        // changes and when it passes its bound.
        private const int FrameLineBound = 8192;
        private static readonly System.Collections.Generic.Dictionary<FramePlace, string> frameLines =
            new System.Collections.Generic.Dictionary<FramePlace, string>(new FramePlaceComparer());

        // The caller's trace as FormatStackFrames writes it, from a trace taken without file
        // information: lines of places met before come from the cache, the others from one trace of
        // the same frames with file information. Both are taken here, so that they skip the same
        // frame (this one, which is never inlined); each frame of a trace walks the stack from its
        // top again, so no helper frame sits above them.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.NoInlining)]
        public static string ExtractStackTrace()
        {
            const int skip = 1;
            StackTrace stackTrace = new StackTrace(skip, false);
            int count = stackTrace.FrameCount;
            var lines = new string[count];
            bool missing = false;
            lock (frameLines)
            {
                for (int i = 0; i < count; i++)
                {
                    StackFrame frame = stackTrace.GetFrame(i);
                    MethodBase method = frame.GetMethod();
                    if (method == null)
                        lines[i] = "";
                    else if (!frameLines.TryGetValue(new FramePlace { method = method, nativeOffset = frame.GetNativeOffset() }, out lines[i]))
                        missing = true;
                }
            }
            if (missing)
            {
                StackTrace resolved = new StackTrace(skip, true);
                if (resolved.FrameCount != count)
                    return FormatStackFrames(resolved);
                lock (frameLines)
                {
                    if (frameLines.Count > FrameLineBound)
                        frameLines.Clear();
                    for (int i = 0; i < count; i++)
                    {
                        if (lines[i] != null)
                            continue;
                        StackFrame frame = stackTrace.GetFrame(i), full = resolved.GetFrame(i);
                        if (!ReferenceEquals(frame.GetMethod(), full.GetMethod()) || frame.GetNativeOffset() != full.GetNativeOffset())
                            return FormatStackFrames(resolved);
                        var line = new StringBuilder(128);
                        AppendFrame(line, full);
                        lines[i] = line.ToString();
                        frameLines[new FramePlace { method = frame.GetMethod(), nativeOffset = frame.GetNativeOffset() }] = lines[i];
                    }
                }
            }
            return String.Concat(lines);
        }

        private static bool IsSystemStacktraceType(object name)
        {
            string text = (string)name;
            foreach (string prefix in EngineFramePrefixes)
                if (text != null && text.StartsWith(prefix))
                    return true;
            return false;
        }

        internal static bool IsEngineOrSystemFrame(object frame)
        {
            return IsSystemStacktraceType(frame);
        }

        public static string ExtractStringFromException(object exception)
        {
            string message = "", stackTrace = "";
            ExtractStringFromExceptionInternal(exception, out message, out stackTrace);
            return message + "\n" + stackTrace;
        }

        internal static string ExtractTextFromException(object exception)
        {
            return ExtractStringFromException(exception);
        }

        internal static void ExtractStringFromExceptionInternal(object exceptiono, out string message, out string stackTrace)
        {
            if (exceptiono == null)
                throw new ArgumentException("ExtractStringFromException called with null exception");
            Exception exception = exceptiono as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromException called with an exceptoin that was not of type Exception");

            StringBuilder builder = new StringBuilder(exception.StackTrace == null ? 512 : exception.StackTrace.Length * 2);
            message = "";
            string traceText = "";
            while (exception != null)
            {
                traceText = traceText.Length == 0 ? exception.StackTrace : exception.StackTrace + "\n" + traceText;
                string line = exception.GetType().Name;
                string text = exception.Message ?? "";
                if (text.Trim().Length != 0)
                    line = line + ": " + text;
                message = line;
                if (exception.InnerException != null)
                    traceText = InnerCaption + line + "\n" + traceText;
                exception = exception.InnerException;
            }
            builder.Append(traceText + "\n");
            builder.Append(FormatStackFrames(new StackTrace(1, true)));
            stackTrace = builder.ToString();
        }

        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder builder = new StringBuilder(oldString.Length);
            for (int i = 0; i < lines.Length; i++)
                lines[i] = lines[i].Trim();

            for (int i = 0; i < lines.Length; i++)
            {
                string line = lines[i];
                if (line.Length == 0 || line[0] == '\n')
                    continue;
                if (line.StartsWith(EndOfRethrowMarker))
                    continue;
                if (stripEngineInternalInformation && line.StartsWith(ReflectionEntryFrame))
                    break;
                if (stripEngineInternalInformation && i < lines.Length - 1 && IsEngineOrSystemFrame(StripFramePrefix(line)))
                {
                    if (IsEngineOrSystemFrame(StripFramePrefix(lines[i + 1])))
                        continue;
                    int location = line.IndexOf(LocationMarker);
                    if (location != -1)
                        line = line.Substring(0, location);
                }
                bool hidden = false;
                foreach (string text in HiddenFrameTexts)
                    hidden |= line.IndexOf(text) != -1;
                if (hidden)
                    continue;
                if (stripEngineInternalInformation && line.StartsWith("[") && line.EndsWith("]"))
                    continue;
                if (line.StartsWith(FramePrefix))
                    line = line.Remove(0, FramePrefix.Length);
                int opener = line.IndexOf(OffsetOpener);
                int closer = opener == -1 ? -1 : line.IndexOf("]", opener);
                if (opener != -1 && closer > opener)
                    line = line.Remove(opener, closer - opener + 1);
                line = line.Replace(UnknownFileText, "");
                if (projectFolderPrefix.Length != 0)
                    line = line.Replace(projectFolderPrefix, "");
                line = line.Replace("\\", "/");
                int marker = line.LastIndexOf(LocationMarker);
                if (marker != -1)
                {
                    // A frame of an assembly without symbols names a module ID instead of a file.
                    string file = line.Substring(marker + LocationMarker.Length);
                    if (file.StartsWith("<"))
                        line = line.Substring(0, marker);
                    else
                        line = line.Remove(marker, LocationMarker.Length).Insert(marker, " (at ") + ")";
                }
                builder.Append(line);
                builder.Append('\n');
            }
            return builder.ToString();
        }

        private static string StripFramePrefix(string line)
        {
            return line.StartsWith(FramePrefix) ? line.Substring(FramePrefix.Length) : line;
        }

        internal static string FormatStackFrames(StackTrace stackTrace)
        {
            StringBuilder builder = new StringBuilder(255);
            for (int i = 0; i < stackTrace.FrameCount; i++)
                AppendFrame(builder, stackTrace.GetFrame(i));
            return builder.ToString();
        }

        // "Namespace.Type:Method(Params) (at file:line)" and a line break; nothing for a frame
        // without a method or a declaring type.
        private static void AppendFrame(StringBuilder builder, StackFrame frame)
        {
            MethodBase method = frame.GetMethod();
            if (method == null)
                return;
            Type type = method.DeclaringType;
            if (type == null)
                return;
            string ns = type.Namespace;
            if (!String.IsNullOrEmpty(ns))
            {
                builder.Append(ns);
                builder.Append(".");
            }
            builder.Append(type.Name);
            builder.Append(":");
            builder.Append(method.Name);
            builder.Append("(");
            ParameterInfo[] parameters = method.GetParameters();
            for (int p = 0; p < parameters.Length; p++)
            {
                if (p != 0)
                    builder.Append(", ");
                builder.Append(parameters[p].ParameterType.Name);
            }
            builder.Append(")");
            string file = frame.GetFileName();
            if (file != null && !(type.Name == "Debug" && type.Namespace == "VorelEngine"))
            {
                builder.Append(" (at ");
                if (projectFolderPrefix.Length != 0 && file.StartsWith(projectFolderPrefix))
                    file = file.Substring(projectFolderPrefix.Length);
                builder.Append(file);
                builder.Append(":");
                builder.Append(frame.GetFileLineNumber().ToString());
                builder.Append(")");
            }
            builder.Append("\n");
        }
    }
}
