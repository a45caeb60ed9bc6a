using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The static NavMesh layer calls over the settings' layer table.
    [TestFixture]
    public class NavMeshLayerScriptTests
    {
        private static int Logged(string text) { return LifecycleCalls.CapturedLogCount(text, 1); }

        [SetUp]
        public void Capture() { LifecycleCalls.StartLogCapture(); }

        [TearDown]
        public void ClearCapture() { LifecycleCalls.StartLogCapture(); }

        [TestCase("Default", 0)]
        [TestCase("Not Walkable", 1)]
        [TestCase("Jump", 2)]
        [TestCase("jump", -1)]
        [TestCase("Jump ", -1)]
        // The unnamed layers (3 to 31) have the empty name; a null string reads as empty.
        [TestCase("", 3)]
        [TestCase(null, 3)]
        public void ALayerIsFoundByItsExactName(string name, int expected)
        {
            Assert.AreEqual(expected, NavMesh.GetNavMeshLayerFromName(name));
        }

        [Test]
        public void ALayerCostIsStoredAndReadBack()
        {
            float before = NavMesh.GetLayerCost(5);
            try
            {
                NavMesh.SetLayerCost(5, 3.25f);
                Assert.AreEqual(3.25f, NavMesh.GetLayerCost(5));
                Assert.AreEqual(2f, NavMesh.GetLayerCost(2));
            }
            finally
            {
                NavMesh.SetLayerCost(5, before);
            }
            Assert.AreEqual(0, Logged("Index out of bounds"));
        }

        // -1 is taken as a large unsigned index, like 32: each call logs and changes no layer.
        [TestCase(-1)]
        [TestCase(32)]
        [TestCase(int.MinValue)]
        public void AnIndexOutsideTheTableLogsAndChangesNothing(int layer)
        {
            float first = NavMesh.GetLayerCost(0);
            float last = NavMesh.GetLayerCost(31);
            NavMesh.SetLayerCost(layer, 7f);
            Assert.AreEqual(1, Logged("Index out of bounds"));
            Assert.AreEqual(0f, NavMesh.GetLayerCost(layer));
            Assert.AreEqual(2, Logged("Index out of bounds"));
            Assert.AreEqual(last, NavMesh.GetLayerCost(31));
            Assert.AreEqual(first, NavMesh.GetLayerCost(0));
        }
    }
}
