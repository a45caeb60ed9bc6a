using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Fixtures that download from the loopback test server: its base address, started once, and a
    // download waited for (a failed wait fails the case).
    public abstract class LoopbackServerFixture
    {
        protected string m_Base;

        [TestFixtureSetUp]
        public void StartServer()
        {
            m_Base = DownloadCalls.StartServer();
            Assert.IsNotNull(m_Base, "the loopback test server did not start");
        }

        protected WWW Finished(WWW www)
        {
            Assert.IsTrue(DownloadCalls.PollUntilDone(www, 30), "download of " + www.url + " did not finish");
            return www;
        }
    }
}
