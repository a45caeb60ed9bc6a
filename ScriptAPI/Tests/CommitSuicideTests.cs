using System;
using System.Diagnostics;
using System.IO;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Application.CommitSuicide, one child run of the test host per mode: the child runs only the
    // Child test below, which calls the mode given in its environment.
    [TestFixture]
    public class CommitSuicideTests
    {
        const string kModeVariable = "VOREL_TEST_SUICIDE_MODE";

        const string kUnhandledVariable = "VOREL_TEST_UNHANDLED";

        static Exception Chained() { return new InvalidOperationException("outer failure", new ArgumentException("inner failure")); }

        [Test]
        public void Child()
        {
            string unhandled = Environment.GetEnvironmentVariable(kUnhandledVariable);
            if (unhandled == "thread")
            {
                System.Threading.Thread thread = new System.Threading.Thread(() => { throw Chained(); });
                thread.Start();
                thread.Join();
                System.Threading.Thread.Sleep(2000);
                Console.Out.WriteLine("returned after the thread");
                return;
            }
            if (unhandled == "main")
            {
                typeof(UnhandledExceptionHandler).GetMethod("HandleUnhandledException", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                    .Invoke(null, new object[] { null, new UnhandledExceptionEventArgs(Chained(), true) });
                Console.Out.WriteLine("returned on the main thread");
                return;
            }
            string mode = Environment.GetEnvironmentVariable(kModeVariable);
            if (string.IsNullOrEmpty(mode))
                return;
            ApplicationCalls.StartEntryCapture();
            typeof(Application).GetMethod("CommitSuicide", System.Reflection.BindingFlags.NonPublic | System.Reflection.BindingFlags.Static)
                .Invoke(null, new object[] { int.Parse(mode) });
            Console.Out.WriteLine("returned, entry mode 0x" + ApplicationCalls.EntryMode("Intentionally caused fatal error").ToString("x"));
            Console.Out.Flush();
            ApplicationCalls.StopEntryCapture();
        }

        static int RunChild(int mode, out string output) { return RunChild(kModeVariable, mode.ToString(), out output); }

        static int RunChild(string variable, string value, out string output)
        {
            string xml = Path.Combine(Path.GetTempPath(), "vorel-suicide-" + Guid.NewGuid().ToString("N") + ".xml");
            ProcessStartInfo start = new ProcessStartInfo("/proc/self/exe",
                "\"" + typeof(CommitSuicideTests).Assembly.Location + "\" \"" + xml + "\" -run=VorelTests.CommitSuicideTests.Child");
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.RedirectStandardError = true;
            start.EnvironmentVariables[variable] = value;
            using (Process child = Process.Start(start))
            {
                string error = child.StandardError.ReadToEndAsync().Result;
                output = child.StandardOutput.ReadToEnd() + error;
                child.WaitForExit();
                if (File.Exists(xml))
                    File.Delete(xml);
                return child.ExitCode;
            }
        }

        [Test]
        public void ModeZeroPrintsAndEndsAbnormally()
        {
            string output;
            int status = RunChild(0, out output);
            Assert.AreNotEqual(0, status);
            StringAssert.Contains("Committing suicide -- Intentionally Dereferencing NULL pointer\n", output);
            StringAssert.DoesNotContain("returned", output);
        }

        [Test]
        public void ModeOneLogsAFatalErrorAndReturns()
        {
            string output;
            Assert.AreEqual(0, RunChild(1, out output), output);
            StringAssert.Contains("Intentionally caused fatal error", output);
            StringAssert.Contains("returned, entry mode 0x8011", output);
        }

        [Test]
        public void ModeTwoAborts()
        {
            string output;
            Assert.AreNotEqual(0, RunChild(2, out output));
            StringAssert.DoesNotContain("returned", output);
        }

        [Test]
        public void OtherModesDoNothing()
        {
            string output;
            Assert.AreEqual(0, RunChild(3, out output), output);
            StringAssert.Contains("returned, entry mode 0xffffffff", output);
        }

        // On a worker thread the handler returns (the child's test runner then reports the
        // exception and the run fails); on the main thread the trap ends the process at once.
        [TestCase("thread", null)]
        [TestCase("main", "returned on the main thread")]
        public void AnUnhandledExceptionLogsTheChainAndEndsTheProcess(string where, string notReached)
        {
            string output;
            int status = RunChild(kUnhandledVariable, where, out output);
            Assert.AreNotEqual(0, status, output);
            int outer = output.IndexOf("Unhandled Exception: System.InvalidOperationException: outer failure");
            int inner = output.IndexOf("Inner Exception: System.ArgumentException: inner failure");
            Assert.GreaterOrEqual(outer, 0, output);
            Assert.Greater(inner, outer, output);
            if (notReached != null)
                StringAssert.DoesNotContain(notReached, output);
        }
    }
}
