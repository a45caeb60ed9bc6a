using System;
using System.IO;
using NUnit.Framework;

namespace VorelTests
{
    // Starts the audio kit on its file writer into a folder of the test's own for each case, and
    // closes it (the file complete) and removes the folder after.
    public abstract class AudioOutputFixture
    {
        protected string m_Folder;
        protected string m_Output;

        [SetUp]
        public void StartKit()
        {
            m_Folder = Path.Combine(Path.GetTempPath(), "vorel-audio-" + Guid.NewGuid().ToString("N"));
            Directory.CreateDirectory(m_Folder);
            m_Output = Path.Combine(m_Folder, "out.wav");
            // Each frame lasts one mixing block, so the file writer writes one block a frame.
            TestCalls.SetFrameStep(AudioCalls.BlockSeconds);
            Assert.IsTrue(AudioCalls.StartKit(m_Output));
        }

        [TearDown]
        public void StopKit()
        {
            AudioCalls.StopKit();
            TestCalls.SetFrameStep(0);
            Directory.Delete(m_Folder, true);
        }
    }
}
