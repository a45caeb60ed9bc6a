using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The script calls over the player settings, read from the test host's mainData (default
    // settings); every test puts back what it changed.
    [TestFixture]
    public class PlayerSettingsTests
    {
        [Test]
        public void RunInBackgroundStoresTheFlag()
        {
            Assert.IsFalse(Application.runInBackground);
            Application.runInBackground = true;
            Assert.IsTrue(Application.runInBackground);
            Application.runInBackground = false;
            Assert.IsFalse(Application.runInBackground);
        }

        [Test]
        public void TheRuntimeOnlyStringsAreEmptyAndThisIsNoWebPlayer()
        {
            Assert.AreEqual("", Application.absoluteURL);
            Assert.AreEqual("", Application.absoluteUrlAlias);
            Assert.AreEqual("", Application.srcValue);
            Assert.IsFalse(Application.isWebPlayer);
        }

        [Test]
        public void The32BitDisplayBufferFlagIsStored()
        {
            Assert.IsTrue(Handheld.use32BitDisplayBuffer);
            Handheld.use32BitDisplayBuffer = false;
            Assert.IsFalse(Handheld.use32BitDisplayBuffer);
            Handheld.use32BitDisplayBuffer = true;
            Assert.IsTrue(Handheld.use32BitDisplayBuffer);
        }

        [TestCase(0)]
        [TestCase(3)]
        [TestCase(-1)]
        public void TheActivityIndicatorStyleIsStored(int style)
        {
            Assert.AreEqual(-1, Handheld.GetActivityIndicatorStyle());
            Handheld.SetActivityIndicatorStyle(style);
            Assert.AreEqual(style, Handheld.GetActivityIndicatorStyle());
            Handheld.SetActivityIndicatorStyle(-1);
        }

        [Test]
        public void WithoutSRGBTheActiveColorSpaceIsGamma()
        {
            Assert.AreEqual(ColorSpace.Gamma, QualitySettings.desiredColorSpace);
            Assert.AreEqual(ColorSpace.Gamma, QualitySettings.activeColorSpace);
        }
    }

    [TestFixture]
    public class BuiltinResourceTests
    {
        [Test]
        public void ANullTypeRaisesNullReference()
        {
            NullReferenceException caught = Assert.Throws<NullReferenceException>(() => Resources.GetBuiltinResource(null, "Arial.ttf"));
            Assert.AreEqual("(null)", caught.Message);
        }

        [Test]
        public void AnEmptyPathRaisesInvalidPath()
        {
            ArgumentException caught = Assert.Throws<ArgumentException>(() => Resources.GetBuiltinResource(typeof(VorelEngine.Object), ""));
            Assert.AreEqual("Invalid path", caught.Message);
        }

        [TestCase("Arial.ttf")]
        [TestCase("No such resource")]
        public void ANameWithoutEntryForTheClassAnswersNull(string path)
        {
            Assert.IsNull(Resources.GetBuiltinResource(typeof(VorelEngine.Object), path));
            Assert.IsNull(Resources.GetBuiltinResource<VorelEngine.Object>(path));
        }
    }

    [TestFixture]
    public class PlayerLoopTests
    {
        [TestCase(1)]
        [TestCase(10)]
        public void TheHostRunsTheAskedNumberOfFrames(int frames)
        {
            Assert.AreEqual(frames, TestCalls.RunPlayerLoopFrames(frames));
        }

        [Test]
        public void NoFramesForZero()
        {
            Assert.AreEqual(0, TestCalls.RunPlayerLoopFrames(0));
        }
    }
}
