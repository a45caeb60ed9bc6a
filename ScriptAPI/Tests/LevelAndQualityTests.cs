using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Level queries, the loading thread's operations and the quality settings, on the test host's
    // Data folder (mainData is the only level; the quality settings hold the six default levels).
    // Every test puts back what it changed.
    [TestFixture]
    public class LevelQueryTests
    {
        [Test]
        public void TheFirstLevelIsLoadedAndTheOnlyOne()
        {
            Assert.AreEqual(0, Application.loadedLevel);
            Assert.AreEqual("", Application.loadedLevelName);
            Assert.AreEqual(1, Application.levelCount);
            Assert.IsFalse(Application.isLoadingLevel);
            Assert.IsFalse(Application.CanStreamedLevelBeLoadedByName("bonus"));
        }

        [Test]
        public void ALevelOutsideTheBuildIsNotLoaded()
        {
            Assert.IsNull(Application.LoadLevelAsync("nowhere"));
            Assert.IsNull(Application.LoadLevelAdditiveAsync(7));
            Assert.IsFalse(Application.isLoadingLevel);
        }

        [Test]
        public void TheBackgroundLoadingPriorityIsKept()
        {
            ThreadPriority before = Application.backgroundLoadingPriority;
            Application.backgroundLoadingPriority = ThreadPriority.High;
            Assert.AreEqual(ThreadPriority.High, Application.backgroundLoadingPriority);
            Application.backgroundLoadingPriority = before;
        }

        [Test]
        public void AnUnusedAssetCollectionCompletesOnALaterFrame()
        {
            AsyncOperation operation = Resources.UnloadUnusedAssets();
            Assert.IsNotNull(operation);
            Assert.IsTrue(Application.isLoadingLevel || operation.isDone);
            operation.priority = 3;
            Assert.AreEqual(3, operation.priority);
            Assert.IsTrue(operation.allowSceneActivation);
            // The collection runs on the loading thread: a frame count would bound how soon that thread
            // is scheduled, so the wait is bounded by time instead (a loaded machine can stall it for long).
            // The operation reads done once the loading thread has finished it; the main thread takes
            // it off the queue at a later frame, and only then does no level load remain in progress
            // for the tests that follow.
            var clock = System.Diagnostics.Stopwatch.StartNew();
            while ((!operation.isDone || Application.isLoadingLevel) && clock.Elapsed.TotalSeconds < 60)
            {
                TestCalls.RunPlayerLoopFrames(1);
                System.Threading.Thread.Sleep(1);
            }
            Assert.IsTrue(operation.isDone);
            Assert.IsFalse(Application.isLoadingLevel);
            Assert.AreEqual(1.0f, operation.progress);
        }
    }

    [TestFixture]
    public class QualityLevelTests
    {
        [TearDown]
        public void BackToGood()
        {
            QualitySettings.SetQualityLevel(3, false);
        }

        [Test]
        public void TheDefaultLevelsAreNamedAndGoodIsCurrent()
        {
            CollectionAssert.AreEqual(new[] { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" },
                                      QualitySettings.names);
            Assert.AreEqual(3, QualitySettings.GetQualityLevel());
            Assert.AreEqual(40.0f, QualitySettings.shadowDistance);
        }

        [TestCase(-5, 0)]
        [TestCase(100, 5)]
        [TestCase(4, 4)]
        public void SetQualityLevelClampsTheIndex(int index, int selected)
        {
            QualitySettings.SetQualityLevel(index, false);
            Assert.AreEqual((QualityLevel)selected, QualitySettings.currentLevel);
        }

        [Test]
        public void IncreaseAndDecreaseStopAtTheEnds()
        {
            QualitySettings.SetQualityLevel(5, false);
            QualitySettings.IncreaseLevel();
            Assert.AreEqual(5, QualitySettings.GetQualityLevel());
            QualitySettings.SetQualityLevel(0, false);
            QualitySettings.DecreaseLevel();
            Assert.AreEqual(0, QualitySettings.GetQualityLevel());
        }

        [Test]
        public void TheLevelAndTheShadowFitAreTypedByTheirEnumerations()
        {
            QualitySettings.currentLevel = QualityLevel.Beautiful;
            Assert.AreEqual(4, QualitySettings.GetQualityLevel());
            Assert.AreEqual(QualityLevel.Beautiful, QualitySettings.currentLevel);
            ShadowProjection saved = QualitySettings.shadowProjection;
            QualitySettings.shadowProjection = (ShadowProjection)5;
            Assert.AreEqual(ShadowProjection.StableFit, QualitySettings.shadowProjection, "clamped to the last fit");
            QualitySettings.shadowProjection = saved;
        }

        [Test]
        public void SettersStoreTheClampedValues()
        {
            QualitySettings.antiAliasing = 3;
            Assert.AreEqual(2, QualitySettings.antiAliasing);
            QualitySettings.shadowCascades = 3;
            Assert.AreEqual(2, QualitySettings.shadowCascades);
            QualitySettings.blendWeights = (BlendWeights)3;
            Assert.AreEqual(BlendWeights.TwoBones, QualitySettings.blendWeights);
            QualitySettings.shadowDistance = -3.0f;
            Assert.AreEqual(0.0f, QualitySettings.shadowDistance);
            QualitySettings.pixelLightCount = -1;
            Assert.AreEqual(-1, QualitySettings.pixelLightCount);
            // The level's values come back with the level itself in the next test's set-up.
            QualitySettings.antiAliasing = 0;
            QualitySettings.shadowCascades = 2;
            QualitySettings.blendWeights = BlendWeights.TwoBones;
            QualitySettings.shadowDistance = 40.0f;
            QualitySettings.pixelLightCount = 2;
        }
    }
}
