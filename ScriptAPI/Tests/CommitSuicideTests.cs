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

        [Test]
        public void Child()
        {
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

        static int RunChild(int mode, out string output)
        {
            string xml = Path.Combine(Path.GetTempPath(), "vorel-suicide-" + Guid.NewGuid().ToString("N") + ".xml");
            ProcessStartInfo start = new ProcessStartInfo("/proc/self/exe",
                "\"" + typeof(CommitSuicideTests).Assembly.Location + "\" \"" + xml + "\" -run=VorelTests.CommitSuicideTests.Child");
            start.UseShellExecute = false;
            start.RedirectStandardOutput = true;
            start.RedirectStandardError = true;
            start.EnvironmentVariables[kModeVariable] = mode.ToString();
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
    }
}
