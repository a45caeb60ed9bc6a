using System;
using System.IO;
using NUnit.Framework;
using Tarnholm.Light;
using Tarnholm.Sectors;
using Tarnholm.Utils;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class DayCycleTests
    {
        TileTestWorld world;
        DayCycle cycle;

        static DayCycleDefinition Day(int length, params float[] timeAndLevel)
        {
            var frames = new DayCycleKeyframe[timeAndLevel.Length / 2];
            for (int i = 0; i < frames.Length; i++)
                frames[i] = new DayCycleKeyframe(timeAndLevel[2 * i], (int)timeAndLevel[2 * i + 1]);
            return new DayCycleDefinition { name = "test", length = length, keyframes = frames };
        }

        [SetUp]
        public void MakeCycle()
        {
            world = new TileTestWorld();
            world.tiles.Allocate(TestDefinitions.Make(), 5, 5, 5);
            world.sectors = new SectorManager(world);
            world.sectors.CreateSectors();
            while (world.sectors.RebuildQueueCount > 0)
                world.sectors.Update(0f);
            cycle = new DayCycle(world);
            cycle.SetDefinition(Day(100, 0f, 0, 0.5f, 100, 1f, 0));
        }

        [TestCase(25f, 7)]
        [TestCase(50f, 15)]
        [TestCase(100f, 0)]
        [TestCase(0f, 0)]
        [TestCase(75f, 7)]
        public void LevelInterpolatesBetweenKeyframes(float at, int level)
        {
            cycle.Update(at);
            Assert.AreEqual(level, cycle.AmbientLevel);
        }

        [Test]
        public void TimeWrapsAtTheEndOfTheDay()
        {
            cycle.Update(99f);
            cycle.Update(2f);
            Assert.AreEqual(1f, cycle.Time, 1e-4);
            cycle.Update(99f);
            Assert.AreEqual(100f, cycle.Time, "a time equal to the day length stays");
            cycle.Update(1000.5f);
            Assert.AreEqual(0.5f, cycle.Time, 1e-3, "many days in one frame");
        }

        [Test]
        public void ALevelChangeRelightsEverySectorOnceAndColoursFollowTheLevel()
        {
            Assert.AreEqual(new Color(0.5f, 0.5f, 0.5f), cycle.AmbientColor);
            cycle.Update(24f);
            Assert.AreEqual(7, cycle.AmbientLevel);
            Assert.AreEqual(8, world.sectors.RelightQueueCount);
            while (world.sectors.RelightQueueCount > 0)
                world.sectors.Update(0f);
            cycle.Update(0.5f);
            Assert.AreEqual(0, world.sectors.RelightQueueCount, "the same level queues nothing");
            world.sectors.QueueRebuild(0, 0, 0);
            cycle.Update(2.5f); // 27 s: 8
            Assert.AreEqual(8, cycle.AmbientLevel);
            Assert.AreEqual(7, world.sectors.RelightQueueCount, "a sector queued for rebuild is not relit too");
            Assert.AreEqual(0.5f * 8 / 15, cycle.AmbientColor.r, 1e-6);
            Assert.AreEqual(0f, cycle.AmbientColor.a);
            cycle.Update(23f); // 50 s: 15
            Assert.AreEqual(cycle.DayColor, cycle.AmbientColor);
            cycle.Update(50f); // 100 s: 0
            Assert.AreEqual(cycle.NightColor, cycle.AmbientColor);
        }

        [Test]
        public void ASingleKeyframeDoesNotDivideByZero()
        {
            // The keyframe is its own lower neighbour: both lie at one time.
            cycle.SetDefinition(Day(10, 0.5f, 60));
            cycle.Update(2f);
            Assert.AreEqual(9, cycle.AmbientLevel);
            cycle.Update(4f);
            Assert.AreEqual(0, cycle.AmbientLevel, "past the last keyframe");
        }

        [TestCase(0)]
        [TestCase(-5)]
        public void ADayWithoutLengthIsRefused(int length)
        {
            Assert.Throws<ArgumentException>(() => cycle.SetDefinition(Day(length, 0f, 0, 1f, 100)));
            Assert.AreEqual(100f, cycle.DayLength, "the previous definition stays");
        }

        [Test]
        public void ADayWithoutKeyframesIsRefused()
        {
            Assert.Throws<ArgumentException>(() => cycle.SetDefinition(Day(100)));
            Assert.Throws<ArgumentException>(() => cycle.SetDefinition(new DayCycleDefinition { length = 100 }));
            cycle.SetDefinition(null);
            Assert.AreEqual(3, cycle.Keyframes.Length);
        }

        [Test]
        public void AnUnconfiguredCycleStandsStill()
        {
            var fresh = new DayCycle(world);
            fresh.Update(10f);
            Assert.AreEqual(15, fresh.AmbientLevel);
            Assert.AreEqual(0f, fresh.Time);
        }

        [Test]
        public void SaveAndLoadRoundTrip()
        {
            cycle.Update(30f);
            var stream = new MemoryStream();
            cycle.Save(new BinaryWriter(stream));
            byte[] image = stream.ToArray();
            Assert.AreEqual(4 + 16 + 1 + 4 + 4 + 3 * 8, image.Length);
            var loaded = new DayCycle(world);
            loaded.Load(new BinaryReader(new MemoryStream(image)));
            Assert.AreEqual(cycle.AmbientLevel, loaded.AmbientLevel);
            Assert.AreEqual(cycle.AmbientColor, loaded.AmbientColor);
            Assert.AreEqual(30f, loaded.Time);
            Assert.AreEqual(100f, loaded.DayLength);
            Assert.AreEqual(0.5f, loaded.Keyframes[1].time);
            Assert.AreEqual(100, loaded.Keyframes[1].level);
        }

        [TestCase("length", 0f)]
        [TestCase("length", -1f)]
        [TestCase("length", float.NaN)]
        [TestCase("count", 0f)]
        [TestCase("count", -3f)]
        [TestCase("count", 1e6f)]
        [TestCase("level", 16f)]
        public void MalformedSavedCyclesAreRefused(string field, float value)
        {
            var stream = new MemoryStream();
            cycle.Save(new BinaryWriter(stream));
            byte[] image = stream.ToArray();
            switch (field)
            {
                case "length": BitConverter.GetBytes(value).CopyTo(image, 0); break;
                case "count": BitConverter.GetBytes((int)value).CopyTo(image, 25); break;
                case "level": image[20] = (byte)value; break;
            }
            var loaded = new DayCycle(world);
            Assert.Throws<InvalidDataException>(() => loaded.Load(new BinaryReader(new MemoryStream(image))));
            Assert.IsNull(loaded.Keyframes);
        }
    }
}
