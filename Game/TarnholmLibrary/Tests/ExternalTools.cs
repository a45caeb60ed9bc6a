using System;
using System.Diagnostics;
using System.IO;
using NUnit.Framework;

namespace Tarnholm.Tests
{
    /// <summary>Runs outside programs (python3, gzip) on files the tests wrote, in a scratch folder.</summary>
    static class ExternalTools
    {
        public static string NewScratchFolder()
        {
            string dir = Path.Combine(Path.GetTempPath(), "tarnholm-tests-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(dir);
            return dir;
        }

        /// <summary>Runs the program and returns its standard output; fails the test on a non-zero exit.</summary>
        public static string Run(string program, string arguments, string workingDirectory)
        {
            var info = new ProcessStartInfo(program, arguments)
            {
                UseShellExecute = false,
                RedirectStandardOutput = true,
                RedirectStandardError = true,
                WorkingDirectory = workingDirectory,
            };
            info.EnvironmentVariables["LC_ALL"] = "C";
            info.EnvironmentVariables["LANG"] = "C";
            using (Process process = Process.Start(info))
            {
                string stdout = process.StandardOutput.ReadToEnd();
                string stderr = process.StandardError.ReadToEnd();
                process.WaitForExit();
                if (process.ExitCode != 0)
                    Assert.Fail(program + " " + arguments + " exited with " + process.ExitCode + ":\n" + stdout + stderr);
                return stdout;
            }
        }

        public static string RunPython(string script, string arguments, string workingDirectory)
        {
            string path = Path.Combine(workingDirectory, "reader.py");
            File.WriteAllText(path, script);
            return Run("python3", "reader.py " + arguments, workingDirectory);
        }
    }
}
