using System;
using System.Runtime.CompilerServices;
using System.Text;

namespace VorelEngine
{
    // The kind of a log entry as the log callback receives it.
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4
    }

    // The rights a script asks the user for.
    public enum UserAuthorization
    {
        WebCam = 1,
        Microphone = 2
    }

    // Application-wide state that scripts read: whether the player runs while not focused, the
    // page address and source value of a web build (empty in this player), the kind of player.
    public sealed class Application
    {
        public delegate void LogCallback(string condition, string stackTrace, LogType type);

        // The registered log callback; null until a script registers one.
        static volatile LogCallback s_LogCallback;

        // Asks the player to end after the current frame; CancelQuit in the same frame withdraws it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Quit();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelQuit();

        // Every level of the build is on the device: 1 for a level of the build, 0 otherwise.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float GetStreamProgressForLevel(int levelIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float GetStreamProgressForLevelByName(string levelName);

        public static float GetStreamProgressForLevel(string levelName)
        {
            return GetStreamProgressForLevelByName(levelName);
        }

        public static extern int streamedBytes
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoaded(int levelIndex);

        public static extern bool isPlaying
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isEditor
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static bool isPlayer
        {
            get { return !isEditor; }
        }

        // The runtime platform value of the player (8).
        public static extern int platform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Writes the next presented frame as a PNG under the persistent data folder; names that
        // leave the folder (absolute, or with a ".." component) are refused with an error.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CaptureScreenshot(string filename, int superSize);

        public static void CaptureScreenshot(string filename) { CaptureScreenshot(filename, 0); }

        public static extern string dataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string streamingAssetsPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Created when missing; "" when it cannot be created.
        public static extern string persistentDataPath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string temporaryCachePath
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The page calls of a web build: this player only logs the script text.
        public static void ExternalCall(string functionName, params object[] args)
        {
            Internal_ExternalCall(BuildInvocationForArguments(functionName, args));
        }

        public static void ExternalEval(string script)
        {
            if (script.Length > 0 && script[script.Length - 1] != ';')
                script += ';';
            Internal_ExternalCall(script);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ExternalCall(string script);

        // The call text: name(arg,arg,...); with strings as quoted literals, booleans as true or
        // false, numbers in the invariant culture and other objects through their text.
        static string BuildInvocationForArguments(string functionName, object[] args)
        {
            StringBuilder text = new StringBuilder();
            text.Append(functionName);
            text.Append('(');
            int count = args != null ? args.Length : 0;
            for (int i = 0; i < count; ++i)
            {
                if (i != 0)
                    text.Append(',');
                AppendArgument(text, args[i]);
            }
            text.Append(')');
            text.Append(';');
            return text.ToString();
        }

        static void AppendArgument(StringBuilder text, object arg)
        {
            if (arg == null)
            {
                text.Append("null");
                return;
            }
            if (arg is string)
            {
                text.Append('"');
                foreach (char c in (string)arg)
                {
                    switch (c)
                    {
                    case '"': text.Append("\\\""); break;
                    case '\\': text.Append("\\\\"); break;
                    case '\n': text.Append("\\n"); break;
                    case '\r': text.Append("\\r"); break;
                    default: text.Append(c); break;
                    }
                }
                text.Append('"');
                return;
            }
            if (arg is bool)
            {
                text.Append((bool)arg ? "true" : "false");
                return;
            }
            IFormattable formattable = arg as IFormattable;
            if (formattable != null)
                text.Append(formattable.ToString(null, System.Globalization.CultureInfo.InvariantCulture));
            else
                text.Append(arg.ToString());
        }

        public static extern string vorelVersion
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetBuildVorelVersion();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern int GetNumericVorelVersion(string version);

        public static extern bool webSecurityEnabled
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string webSecurityHostUrl
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void OpenURL(string url);

        // Test crashes: 0 a null dereference, 1 a fatal error entry, 2 an abort.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void CommitSuicide(int mode);

        public static extern int targetFrameRate
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The engine's language value of the device language.
        public static extern int systemLanguage
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // 0 not reachable, 1 through the carrier network, 2 through the local network.
        public static extern int internetReachability
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The callback hears every log entry of the main thread; the threaded one also those of
        // other threads, on the thread that logged.
        public static void RegisterLogCallback(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, false);
        }

        public static void RegisterLogCallbackThreaded(LogCallback handler)
        {
            s_LogCallback = handler;
            SetLogCallbackDefined(handler != null, true);
        }

        // Called by the engine for every forwarded log entry.
        static void CallLogCallback(string logString, string stackTrace, LogType type)
        {
            LogCallback callback = s_LogCallback;
            if (callback != null)
                callback(logString, stackTrace, type);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetLogCallbackDefined(bool defined, bool threaded);

        // The operation completes when the user answers; at once when a request is pending or the
        // rights are granted already.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation RequestUserAuthorization(UserAuthorization mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool HasUserAuthorization(UserAuthorization mode);

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal static extern void ReplyToUserAuthorizationRequest(bool reply, bool remember);

        internal static void ReplyToUserAuthorizationRequest(bool reply)
        {
            ReplyToUserAuthorizationRequest(reply, false);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int GetUserAuthorizationRequestMode_Internal();

        internal static int userAuthorizationRequestMode
        {
            get { return GetUserAuthorizationRequestMode_Internal(); }
        }

        // Setting it to true while the player is paused resumes the player.
        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string absoluteURL
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static string absoluteUrlAlias
        {
            get { return absoluteURL; }
        }

        public static extern string srcValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isWebPlayer
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Level loads: a blocking load completes during the next frame; an asynchronous one over
        // as many frames as it needs. Null (and nothing loads) for a level that is not in the build.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive,
                                                            bool mustCompleteNextFrame);

        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string name) { LoadLevelAsync(name, -1, true, true); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, true, false);
        }

        // The same loads by their explicit names.
        public static void LoadLevelByIndex(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevelByName(string name) { LoadLevelAsync(name, -1, false, true); }
        public static AsyncOperation LoadLevelAsyncByIndex(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsyncByName(string name) { return LoadLevelAsync(name, -1, false, false); }
        public static AsyncOperation LoadLevelAdditiveAsyncByIndex(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsyncByName(string name) { return LoadLevelAsync(name, -1, true, false); }
        public static void LoadLevelAdditiveByIndex(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditiveByName(string name) { LoadLevelAsync(name, -1, true, true); }

        // The build index of the loaded level; -1 for a streamed level.
        public static extern int loadedLevel
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string loadedLevelName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int levelCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isLoadingLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether the level's stream file has been downloaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }

        // The priority of the loading thread; it sets how long each frame integrates loaded objects.
        public static extern ThreadPriority backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Keeps the object (with what it owns) when a level load replaces the scene.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);
    }
}
