using System;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The OffMeshLink and NavMeshObstacle script classes over components made by scripts.
    [TestFixture]
    public class NavMeshComponentScriptTests : MadeObjectsFixture
    {
        private static void SetAndRead(Component target, string name, object value)
        {
            PropertyInfo p = target.GetType().GetProperty(name);
            Assert.IsNotNull(p, name);
            if (value is bool)
            {
                p.SetValue(target, !(bool)value, null);
                Assert.AreEqual(!(bool)value, p.GetValue(target, null), name);
            }
            p.SetValue(target, value, null);
            Assert.AreEqual(value, p.GetValue(target, null), name);
        }

        [TestCase("activated", false)]
        [TestCase("activated", true)]
        [TestCase("costOverride", 2.5f)]
        [TestCase("costOverride", -1f)]
        [TestCase("biDirectional", false)]
        [TestCase("biDirectional", true)]
        [TestCase("navMeshLayer", 2)]
        [TestCase("navMeshLayer", -1)]
        [TestCase("autoUpdatePositions", true)]
        [TestCase("autoUpdatePositions", false)]
        public void ALinkMemberReadsBackWhatWasSet(string name, object value)
        {
            OffMeshLink link = Make("Link " + name).AddComponent<OffMeshLink>();
            SetAndRead(link, name, value);
            Assert.IsFalse(link.occupied);
        }

        [Test]
        public void ANonFiniteCostIsRefused()
        {
            OffMeshLink link = Make("Cost").AddComponent<OffMeshLink>();
            link.costOverride = 3f;
            link.costOverride = float.NaN;
            Assert.AreEqual(3f, link.costOverride);
            link.costOverride = float.PositiveInfinity;
            Assert.AreEqual(3f, link.costOverride);
        }

        [Test]
        public void TheEndsTakeAndReturnTransformsAndNull()
        {
            OffMeshLink link = Make("Ends").AddComponent<OffMeshLink>();
            Transform start = Make("Start").transform;
            Transform end = Make("End").transform;
            Assert.IsNull(link.startTransform);
            Assert.IsNull(link.endTransform);
            link.startTransform = start;
            link.endTransform = end;
            Assert.AreSame(start, link.startTransform);
            Assert.AreSame(end, link.endTransform);
            link.UpdatePositions();
            link.startTransform = null;
            Assert.IsNull(link.startTransform);
            Assert.AreSame(end, link.endTransform);
        }

        [Test]
        public void AnEndThatIsDestroyedReadsNull()
        {
            OffMeshLink link = Make("Lost end").AddComponent<OffMeshLink>();
            GameObject start = Make("Gone");
            link.startTransform = start.transform;
            Object.DestroyImmediate(start);
            Assert.IsTrue(link.startTransform == null);
        }

        [TestCase("radius", 0.5f, 0.5f)]
        [TestCase("radius", 0f, 0.00001f)]
        [TestCase("radius", -3f, 0.00001f)]
        [TestCase("height", 2.5f, 2.5f)]
        [TestCase("height", -1f, 0.00001f)]
        [TestCase("carvingMoveThreshold", 0.3f, 0.3f)]
        [TestCase("carvingMoveThreshold", -1f, 0f)]
        [TestCase("carvingMoveThreshold", float.NaN, 4f)]
        public void AnObstacleSizeIsClampedWhenStored(string name, float value, float expected)
        {
            NavMeshObstacle obstacle = Make("Obstacle " + name).AddComponent<NavMeshObstacle>();
            PropertyInfo p = typeof(NavMeshObstacle).GetProperty(name);
            p.SetValue(obstacle, 4f, null);
            p.SetValue(obstacle, value, null);
            Assert.AreEqual(expected, (float)p.GetValue(obstacle, null), name);
        }

        [Test]
        public void TheObstacleVelocityAndCarvingRoundTrip()
        {
            NavMeshObstacle obstacle = Make("Moving").AddComponent<NavMeshObstacle>();
            obstacle.velocity = new Vector3(1, 0, -2);
            Assert.AreEqual(new Vector3(1, 0, -2), obstacle.velocity);
            SetAndRead(obstacle, "carving", true);
            SetAndRead(obstacle, "carving", false);
        }

        private static readonly Action<Component>[] kEveryCall =
        {
            c => { bool b = ((OffMeshLink)c).activated; },
            c => ((OffMeshLink)c).activated = false,
            c => { bool b = ((OffMeshLink)c).occupied; },
            c => ((OffMeshLink)c).costOverride = 1f,
            c => ((OffMeshLink)c).biDirectional = false,
            c => ((OffMeshLink)c).UpdatePositions(),
            c => ((OffMeshLink)c).navMeshLayer = 1,
            c => ((OffMeshLink)c).autoUpdatePositions = true,
            c => { Transform t = ((OffMeshLink)c).startTransform; },
            c => ((OffMeshLink)c).startTransform = null,
            c => { Transform t = ((OffMeshLink)c).endTransform; },
            c => ((OffMeshLink)c).endTransform = null,
            c => { float f = ((NavMeshObstacle)c).height; },
            c => ((NavMeshObstacle)c).radius = 1f,
            c => { Vector3 v = ((NavMeshObstacle)c).velocity; },
            c => ((NavMeshObstacle)c).velocity = Vector3.one,
            c => ((NavMeshObstacle)c).carving = true,
            c => ((NavMeshObstacle)c).carvingMoveThreshold = 1f,
        };

        [Test]
        public void EveryCallOnADestroyedComponentRaisesAnEmptyNullReference([NUnit.Framework.Range(0, 17)] int index)
        {
            Assert.AreEqual(18, kEveryCall.Length);
            GameObject go = Make("Dead");
            Component target = index < 12 ? (Component)go.AddComponent<OffMeshLink>() : go.AddComponent<NavMeshObstacle>();
            Object.DestroyImmediate(target);
            NullReferenceException e = Assert.Throws<NullReferenceException>(() => kEveryCall[index](target));
            Assert.AreEqual("", e.Message);
        }
    }
}
