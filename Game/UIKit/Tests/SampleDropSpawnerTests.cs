using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // The drop spawner dragged by touches over the drag and drop fixture: from its place below the
    // grid onto a drop area right of the grid, or onto empty space.
    [TestFixture]
    public class SampleDropSpawnerTests : DragDropFixture
    {
        static readonly Vector3 kSpawnerAt = new Vector3(-30f, -30f, 0f);
        static readonly Vector3 kAreaAt = new Vector3(30f, 25f, 0f);
        SampleDropSpawner spawner;
        SampleDropArea area;
        GameObject prefab;

        [SetUp]
        public void MakeSpawnerAndArea()
        {
            prefab = Make("Marker prefab");
            spawner = Sprite("Spawner", panel.gameObject, kSpawnerAt, 20, 5).gameObject.AddComponent<SampleDropSpawner>();
            spawner.spawnPrefab = prefab;
            area = Sprite("Area", panel.gameObject, kAreaAt, 20, 0).gameObject.AddComponent<SampleDropArea>();
            area.transform.localScale = new Vector3(1.5f, 1.5f, 1f);
            Frames(2);
        }

        void DragSpawnerTo(Vector2 end)
        {
            Vector2 start = Pixel(kSpawnerAt);
            Step(Touch("began", 1, start));
            for (int i = 1; i <= 4; ++i)
                Step(Touch("moved", 1, Vector2.Lerp(start, end, i / 4f)));
            Step(Touch("ended", 1, end));
            Frames(1);
        }

        [TestCase(true)]
        [TestCase(false)]
        public void ReleasedOnADropAreaItLeavesThePrefabThereAndGoes(bool align)
        {
            area.alignToSurface = align;
            Vector2 end = Pixel(kAreaAt + new Vector3(4f, -3f, 0f));
            DragSpawnerTo(end);
            Assert.IsTrue(spawner == null, "the dragged object destroyed");
            Transform spawned = area.transform.Find("Marker prefab(Clone)");
            Assert.IsNotNull(spawned, "the prefab under the area");
            Assert.AreEqual(area.transform.localScale, spawned.localScale, "the area's scale");
            AssertNear(UICamera.lastRayHit.point, spawned.position, 1e-4f, "at the hit point");
            Vector3 local = area.transform.InverseTransformPoint(spawned.position);
            Assert.AreEqual(4f / 1.5f, local.x, 0.2f, "under the finger");
            Quaternion facing = align ? Quaternion.LookRotation(UICamera.lastRayHit.normal) * Quaternion.Euler(90f, 0f, 0f)
                                      : area.transform.rotation;
            Assert.AreEqual(0f, Quaternion.Angle(facing, spawned.rotation), 0.01f);
            AssertNoFailures();
        }

        [Test]
        public void ReleasedElsewhereItGoesHomeAsAnyDraggedItem()
        {
            DragSpawnerTo(Pixel(new Vector3(-60f, -50f, 0f)));
            Assert.IsTrue(spawner != null);
            Assert.AreSame(panel.transform, spawner.transform.parent, "back home");
            Assert.AreEqual(0, area.transform.childCount);
            spawner.spawnPrefab = null;
            DragSpawnerTo(Pixel(kAreaAt));
            Assert.IsTrue(spawner != null, "without a prefab nothing is spawned and the item stays");
            Assert.AreEqual(0, area.transform.childCount);
            AssertNoFailures();
        }
    }
}
