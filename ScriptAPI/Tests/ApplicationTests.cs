using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.IO;
using System.Reflection;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using Debug = VorelEngine.Debug;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Application under the real player loop: quitting, the fixed answers, paths, page calls, URLs,
    // user authorization and screenshots.
    [TestFixture]
    public class ApplicationTests
    {
        [SetUp]
        public void StartCapture() { ApplicationCalls.StartEntryCapture(); }

        [TearDown]
        public void StopCapture() { ApplicationCalls.StopEntryCapture(); }

        [Test]
        public void QuitIsWithdrawnByCancelQuitInTheSameFrame()
        {
            Application.Quit();
            Application.CancelQuit();
            Assert.AreEqual(1, TestCalls.RunPlayerLoopFrames(1));
            Assert.IsFalse(ApplicationCalls.QuitRequested());
            Application.Quit();
            Assert.IsTrue(ApplicationCalls.QuitRequested());
            Application.CancelQuit();
            Assert.IsFalse(ApplicationCalls.QuitRequested());
        }

        [Test]
        public void StreamAnswersFollowTheBuildsLevels()
        {
            int count = Application.levelCount;
            Assert.Greater(count, 0);
            var cases = new[] { new { index = -1, progress = 0.0f, loadable = false }, new { index = 0, progress = 1.0f, loadable = true },
                                new { index = count - 1, progress = 1.0f, loadable = true },
                                new { index = count, progress = 0.0f, loadable = false } };
            foreach (var c in cases)
            {
                Assert.AreEqual(c.progress, Application.GetStreamProgressForLevel(c.index), "index " + c.index);
                Assert.AreEqual(c.loadable, Application.CanStreamedLevelBeLoaded(c.index), "index " + c.index);
            }
            foreach (string name in new[] { "", "no such level", "Level0" })
                Assert.AreEqual(1.0f, Application.GetStreamProgressForLevel(name));
            Assert.AreEqual(0, Application.streamedBytes);
        }

        [Test]
        public void ThePlayersFixedFacts()
        {
            Assert.IsTrue(Application.isPlaying);
            Assert.IsFalse(Application.isEditor);
            Assert.IsTrue(Application.isPlayer);
            Assert.IsFalse(Application.isWebPlayer);
            Assert.AreEqual(8, Application.platform);
            Assert.IsFalse(Application.webSecurityEnabled);
            Assert.AreEqual("", Application.webSecurityHostUrl);
            Assert.AreEqual("4.5.1f3", Application.vorelVersion);
            Assert.AreEqual(ApplicationCalls.NativeSystemLanguage(), Application.systemLanguage);
            Assert.AreEqual(ApplicationCalls.NativeReachability(), Application.internetReachability);
        }

        [TestCase("4.5.1f3")]
        [TestCase("10.0.2b12")]
        [TestCase("")]
        [TestCase("4.5")]
        public void NumericVersionsArePackedByTheVersionParser(string version)
        {
            Assert.AreEqual(ApplicationCalls.VersionNumber(version), Application.GetNumericVorelVersion(version));
        }

        [Test]
        public void TheBuildVersionIsTheBuildSettingsValuePacked()
        {
            Assert.AreEqual(0x04518003, Application.GetNumericVorelVersion("4.5.1f3"));
            Assert.AreEqual(ApplicationCalls.VersionNumber(ApplicationCalls.BuildSettingsVersion()), Application.GetBuildVorelVersion());
        }

        [Test]
        public void DataAndStreamingPathsHangOffTheBundle()
        {
            Assert.AreEqual("Data", Path.GetFileName(Application.dataPath));
            Assert.IsTrue(Path.IsPathRooted(Application.dataPath));
            Assert.AreEqual(Application.dataPath + "/Raw", Application.streamingAssetsPath);
        }

        // The folder answers read the XDG variables on each call.
        static string PathWithFolderVariable(string variable, string value, Func<string> read)
        {
            string before = Environment.GetEnvironmentVariable(variable);
            Environment.SetEnvironmentVariable(variable, value);
            try
            {
                return read();
            }
            finally
            {
                Environment.SetEnvironmentVariable(variable, before);
            }
        }

        [TestCase("XDG_DATA_HOME", true)]
        [TestCase("XDG_CACHE_HOME", false)]
        public void WritableFoldersAreCreatedAndEmptyWhenTheyCannotBe(string variable, bool persistent)
        {
            Func<string> read = () => persistent ? Application.persistentDataPath : Application.temporaryCachePath;
            string root = Path.Combine(Path.GetTempPath(), "vorel-app-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(root);
            try
            {
                string made = PathWithFolderVariable(variable, Path.Combine(root, "home"), read);
                Assert.AreEqual(Path.Combine(root, "home/vorel"), made);
                Assert.IsTrue(Directory.Exists(made));
                // A parent that is a file: the folder cannot be made under it.
                string blocker = Path.Combine(root, "file");
                File.WriteAllText(blocker, "x");
                Assert.AreEqual("", PathWithFolderVariable(variable, blocker, read));
            }
            finally
            {
                Directory.Delete(root, true);
            }
        }

        [Test]
        public void ExternalCallsAreLoggedAsScriptText()
        {
            Application.ExternalCall("f", 1, 2.5);
            Assert.AreEqual(1, ApplicationCalls.EntryCount("External Call: f(1,2.5);"));
            Assert.AreEqual(4, ApplicationCalls.EntryMode("External Call: f(1,2.5);"));
            Application.ExternalCall("g", "a\"b\\c", true, null);
            Assert.AreEqual(1, ApplicationCalls.EntryCount("External Call: g(\"a\\\"b\\\\c\",true,null);"));
            Application.ExternalCall("h");
            Assert.AreEqual(1, ApplicationCalls.EntryCount("External Call: h();"));
        }

        [TestCase("x()", "x();")]
        [TestCase("y();", "y();")]
        public void ExternalEvalEndsTheScriptWithASemicolon(string script, string logged)
        {
            Application.ExternalEval(script);
            Assert.AreEqual(1, ApplicationCalls.EntryCount("External Call: " + logged));
            Assert.AreEqual(0, ApplicationCalls.EntryCount("External Call: " + logged + ";"));
        }

        [Test]
        public void AnEmptyExternalEvalStaysEmpty()
        {
            Application.ExternalEval("");
            Assert.AreEqual(1, ApplicationCalls.EntryCount("External Call: "));
            Assert.AreEqual(0, ApplicationCalls.EntryCount("External Call: ;"));
        }

        [Test]
        public void OpenURLReachesTheHostsRecordedRequests()
        {
            int before = ApplicationCalls.OpenedURLCount();
            Application.OpenURL("https://example.invalid/page?q=1");
            Assert.AreEqual(before + 1, ApplicationCalls.OpenedURLCount());
            Assert.AreEqual("https://example.invalid/page?q=1", ApplicationCalls.LastOpenedURL());
        }

        [Test]
        public void FrameRateAndRunInBackgroundRoundTrip()
        {
            int rate = Application.targetFrameRate;
            bool background = Application.runInBackground;
            try
            {
                foreach (int value in new[] { 30, -1, 60 })
                {
                    Application.targetFrameRate = value;
                    Assert.AreEqual(value, Application.targetFrameRate);
                }
                Application.runInBackground = !background;
                Assert.AreEqual(!background, Application.runInBackground);
            }
            finally
            {
                Application.targetFrameRate = rate;
                Application.runInBackground = background;
            }
        }

        [Test]
        public void UserAuthorizationOverTheManager()
        {
            Assert.IsTrue(Application.HasUserAuthorization((UserAuthorization)0));
            Assert.AreEqual(0, Application.userAuthorizationRequestMode);
            bool granted = Application.HasUserAuthorization(UserAuthorization.WebCam);
            AsyncOperation first = Application.RequestUserAuthorization(UserAuthorization.WebCam);
            if (granted)
            {
                Assert.IsTrue(first.isDone, "granted rights need no answer");
                return;
            }
            Assert.IsFalse(first.isDone);
            Assert.AreEqual(1, Application.userAuthorizationRequestMode);
            AsyncOperation second = Application.RequestUserAuthorization(UserAuthorization.Microphone);
            Assert.IsTrue(second.isDone);
            Assert.AreEqual(1, ApplicationCalls.EntryCount("A RequestUserAuthorization is already pending."));
            Application.ReplyToUserAuthorizationRequest(true);
            Assert.IsTrue(first.isDone);
            Assert.IsTrue(Application.HasUserAuthorization(UserAuthorization.WebCam));
            Assert.AreEqual(0, Application.userAuthorizationRequestMode);
        }

        [TestCase("/tmp/shot.png")]
        [TestCase("../shot.png")]
        [TestCase("sub/../../shot.png")]
        [TestCase("..")]
        [TestCase("")]
        public void ScreenshotNamesThatLeaveTheFolderAreRefused(string name)
        {
            Application.CaptureScreenshot("kept.png");
            Application.CaptureScreenshot(name);
            StringAssert.EndsWith("/kept.png", ApplicationCalls.PendingScreenshotPath());
            Assert.AreEqual(1, ApplicationCalls.EntryCount("must be a relative path inside the Documents folder"));
        }

        [TestCase("shot.png", "/shot.png")]
        [TestCase("sub/..shot.png", "/sub/..shot.png")]
        public void ScreenshotNamesInsideTheFolderAreQueued(string name, string ending)
        {
            Application.CaptureScreenshot(name);
            Assert.IsTrue(ApplicationCalls.ScreenshotPending());
            StringAssert.EndsWith(ending, ApplicationCalls.PendingScreenshotPath());
            Assert.AreEqual(0, ApplicationCalls.EntryCount("must be a relative path"));
        }
    }

    // The script handle of native operations.
    [TestFixture]
    public class AsyncOperationHandleTests
    {
        [Test]
        public void AHandleWithoutItsOperationRaisesGetRefInEveryCall()
        {
            AsyncOperation empty = (AsyncOperation)Activator.CreateInstance(typeof(AsyncOperation), true);
            var calls = new Action[] { () => { bool b = empty.isDone; }, () => { float f = empty.progress; },
                                       () => { int p = empty.priority; }, () => empty.priority = 1,
                                       () => { bool a = empty.allowSceneActivation; }, () => empty.allowSceneActivation = false };
            foreach (Action call in calls)
                Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(() => call()).Message);
        }

        [Test]
        public void ANegativePriorityIsLoggedOnceAndStoredAsZero()
        {
            AsyncOperation operation = LifecycleCalls.CreateTestOperation(false);
            ApplicationCalls.StartEntryCapture();
            try
            {
                operation.priority = 3;
                Assert.AreEqual(3, operation.priority);
                operation.priority = -5;
                Assert.AreEqual(0, operation.priority);
                Assert.AreEqual(1, ApplicationCalls.EntryCount("Priority can't be set to negative value"));
            }
            finally
            {
                ApplicationCalls.StopEntryCapture();
            }
        }
    }

    // Debug's logging forms and the log callback.
    [TestFixture]
    public class DebugLogTests
    {
        [SetUp]
        public void StartCapture() { ApplicationCalls.StartEntryCapture(); }

        [TearDown]
        public void StopCapture()
        {
            Application.RegisterLogCallback(null);
            ApplicationCalls.StopEntryCapture();
        }

        static void InternalLog(int level, string message, Object context)
        {
            typeof(Debug).GetMethod("Internal_Log", BindingFlags.NonPublic | BindingFlags.Static)
                .Invoke(null, new object[] { level, message, context });
        }

        [Test]
        public void LevelsWriteTheirModeBitsWithTheContext()
        {
            GameObject context = new GameObject("log context");
            var cases = new[] {
                new { log = (Action)(() => Debug.Log("dl-log", context)), text = "dl-log", mode = 0x4400 },
                new { log = (Action)(() => Debug.LogWarning("dl-warning", context)), text = "dl-warning", mode = 0x4200 },
                new { log = (Action)(() => Debug.LogError("dl-error", context)), text = "dl-error", mode = 0x4100 },
                new { log = (Action)(() => InternalLog(7, "dl-seven", context)), text = "dl-seven", mode = 0x4100 },
                new { log = (Action)(() => InternalLog(1, "dl-one", context)), text = "dl-one", mode = 0x4200 },
            };
            try
            {
                foreach (var c in cases)
                {
                    c.log();
                    Assert.AreEqual(1, ApplicationCalls.EntryCount(c.text), c.text);
                    Assert.AreEqual(c.mode, ApplicationCalls.EntryMode(c.text), c.text);
                    Assert.AreEqual(context.GetInstanceID(), ApplicationCalls.EntryInstanceID(c.text), c.text);
                }
                Debug.Log("dl-nocontext");
                Assert.AreEqual(0, ApplicationCalls.EntryInstanceID("dl-nocontext"));
            }
            finally
            {
                Object.DestroyImmediate(context);
            }
        }

        [Test]
        public void TheEntryCarriesTheScriptsFileAndLine()
        {
            int line = new StackFrame(0, true).GetFileLineNumber(); Debug.Log("dl-position");
            StringAssert.EndsWith("ApplicationTests.cs", ApplicationCalls.EntryFile("dl-position"));
            Assert.AreEqual(line, ApplicationCalls.EntryLine("dl-position"));
        }

        // The trace of a log entry reuses the lines of frame places met before: from two places of
        // one method, over rounds, it stays the text of a trace taken with file information at the
        // same line, and a new project folder is taken off the file names at once.
        [Test]
        public void TheScriptTraceStaysTheResolvedTraceFromPlacesMetBefore()
        {
            string file = new StackFrame(0, true).GetFileName();
            string folder = StackTraceUtility.ProjectFolder;
            StackTraceUtility.SetProjectFolder("");
            try
            {
                for (int round = 0; round < 4; round++)
                {
                    if (round == 2)
                        StackTraceUtility.SetProjectFolder(Path.GetDirectoryName(file) + "/");
                    string first = StackTraceUtility.ExtractStackTrace(); string firstResolved = StackTraceUtility.FormatStackFrames(new StackTrace(0, true));
                    string second = StackTraceUtility.ExtractStackTrace(); string secondResolved = StackTraceUtility.FormatStackFrames(new StackTrace(0, true));
                    Assert.AreEqual(firstResolved, first, "round " + round);
                    Assert.AreEqual(secondResolved, second, "round " + round);
                    Assert.AreNotEqual(first, second, "two lines of one method");
                    StringAssert.Contains(round < 2 ? "(at " + file + ":" : "(at ApplicationTests.cs:", first);
                }
            }
            finally
            {
                StackTraceUtility.SetProjectFolder(folder);
            }
        }

        [Test]
        public void NullMessages()
        {
            Debug.Log(null);
            Assert.AreEqual(0x4400, ApplicationCalls.EntryMode("Null"));
            Debug.LogError(null);
            Assert.AreEqual(0x4100, ApplicationCalls.EntryMode("Null"));
            ApplicationCalls.StartEntryCapture();
            Assert.Throws<NullReferenceException>(() => Debug.LogWarning(null));
            Assert.Throws<NullReferenceException>(() => Debug.LogWarning(null, null));
            Assert.Throws<NullReferenceException>(() => Debug.LogError(null, null));
            Assert.AreEqual(0, ApplicationCalls.EntryCount(""));
        }

        [Test]
        public void LogExceptionReportsOnce()
        {
            Recorder recorder = new Recorder();
            Application.RegisterLogCallback(recorder.Hear);
            Debug.LogException(new InvalidOperationException("dl-exception"));
            Assert.AreEqual(1, recorder.messages.FindAll(m => m.Contains("dl-exception")).Count);
            CollectionAssert.AreEqual(new[] { LogType.Exception }, recorder.types);
        }

        static int Occurrences(string text, string part)
        {
            int count = 0;
            for (int at = text.IndexOf(part); at >= 0; at = text.IndexOf(part, at + part.Length))
                ++count;
            return count;
        }

        [Test]
        public void TheDebugFacilitiesOfThePlayer()
        {
            bool flag = ApplicationCalls.BuildSettingsDebugFlag();
            try
            {
                foreach (bool value in new[] { true, false })
                {
                    ApplicationCalls.SetBuildSettingsDebugFlag(value);
                    Assert.AreEqual(value, Debug.isDebugBuild);
                }
            }
            finally
            {
                ApplicationCalls.SetBuildSettingsDebugFlag(flag);
            }
            Debug.developerConsoleVisible = true;
            Assert.IsFalse(Debug.developerConsoleVisible);
            Debug.DrawRay(Vector3.zero, Vector3.one);
            Debug.DrawLine(Vector3.zero, Vector3.one, Color.red, 1.0f, false);
            Debug.OpenConsoleFile();
            Assert.AreEqual(1, ApplicationCalls.EntryCount("Opening Console File is not supported on this platform."));
        }

        class Recorder
        {
            public readonly List<string> messages = new List<string>();
            public readonly List<LogType> types = new List<LogType>();
            public readonly List<int> threads = new List<int>();
            public readonly List<string> traces = new List<string>();
            public Action<string> inside;

            public void Hear(string message, string stackTrace, LogType type)
            {
                lock (this)
                {
                    messages.Add(message);
                    types.Add(type);
                    traces.Add(stackTrace);
                    threads.Add(Thread.CurrentThread.ManagedThreadId);
                }
                if (inside != null)
                    inside(message);
            }

            public int Count(string message)
            {
                lock (this)
                    return messages.FindAll(m => m == message).Count;
            }
        }

        [Test]
        public void TheCallbackHearsEveryEntryWithItsType()
        {
            Recorder recorder = new Recorder();
            Application.RegisterLogCallback(recorder.Hear);
            Debug.Log("cb-log");
            Debug.LogWarning("cb-warning");
            Debug.LogError("cb-error");
            Debug.LogException(new ArgumentException("cb-exception"));
            CollectionAssert.AreEqual(new[] { LogType.Log, LogType.Warning, LogType.Error, LogType.Exception }, recorder.types);
            CollectionAssert.AreEqual(new[] { "cb-log", "cb-warning", "cb-error" }, recorder.messages.GetRange(0, 3));
            StringAssert.Contains("cb-exception", recorder.messages[3]);
            StringAssert.Contains("TheCallbackHearsEveryEntryWithItsType", recorder.traces[0]);
            Application.RegisterLogCallback(null);
            Debug.Log("cb-after");
            Assert.AreEqual(4, recorder.messages.Count);
        }

        [Test]
        public void AnEntryTheCallbackLogsDoesNotReachIt()
        {
            Recorder recorder = new Recorder();
            recorder.inside = message => { if (message == "cb-outer") Debug.Log("cb-inner"); };
            Application.RegisterLogCallback(recorder.Hear);
            Debug.Log("cb-outer");
            CollectionAssert.AreEqual(new[] { "cb-outer" }, recorder.messages);
            Assert.AreEqual(1, ApplicationCalls.EntryCount("cb-inner"));
        }

        [Test]
        public void AThrowingCallbackIsReportedOnceAndTheNextEntryForwarded()
        {
            Recorder recorder = new Recorder();
            recorder.inside = message => { if (message == "cb-throw") throw new InvalidOperationException("cb-thrown"); };
            Application.RegisterLogCallback(recorder.Hear);
            TestCalls.StartConsoleCapture();
            Debug.Log("cb-throw");
            Assert.AreEqual(1, Occurrences(TestCalls.StopConsoleCapture(), "cb-thrown"));
            Debug.Log("cb-next");
            CollectionAssert.AreEqual(new[] { "cb-throw", "cb-next" }, recorder.messages);
        }

        [Test]
        public void WorkerThreadEntriesReachOnlyTheThreadedCallback()
        {
            int main = Thread.CurrentThread.ManagedThreadId;
            Recorder recorder = new Recorder();
            Application.RegisterLogCallback(recorder.Hear);
            ApplicationCalls.LogOnWorkerThread("cb-worker-plain", false);
            Assert.AreEqual(0, recorder.Count("cb-worker-plain"));

            Application.RegisterLogCallbackThreaded(recorder.Hear);
            ApplicationCalls.LogOnWorkerThread("cb-worker-threaded", false);
            Assert.AreEqual(1, recorder.Count("cb-worker-threaded"));
            Assert.AreNotEqual(main, recorder.threads[recorder.messages.IndexOf("cb-worker-threaded")]);

            // No free attachment slot: the entry waits for the main thread's next frame.
            int deferred = ApplicationCalls.DeferredLogEntries();
            ApplicationCalls.LogOnWorkerThread("cb-worker-deferred", true);
            Assert.AreEqual(deferred + 1, ApplicationCalls.DeferredLogEntries());
            Assert.AreEqual(0, recorder.Count("cb-worker-deferred"));
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(1, recorder.Count("cb-worker-deferred"));
            Assert.AreEqual(main, recorder.threads[recorder.messages.IndexOf("cb-worker-deferred")]);
        }

        [Test]
        public void TheConsoleWriterPrintsWithoutALogEntry()
        {
            TextWriter before = Console.Out;
            try
            {
                VorelLogWriter.InstallAsConsoleOutput();
                TestCalls.StartConsoleCapture();
                Console.Write("a");
                Console.Write('b');
                string printed = TestCalls.StopConsoleCapture();
                Assert.AreEqual("ab", printed);
                Assert.AreEqual(0, ApplicationCalls.EntryCount("a"));
            }
            finally
            {
                Console.SetOut(before);
            }
        }
    }
}
