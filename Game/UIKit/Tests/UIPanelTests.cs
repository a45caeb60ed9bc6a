using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIPanelTests : PanelFixture
    {
        // Widgets of their own materials (one per name), so each makes a batch of its own.
        readonly Dictionary<string, Material> materials = new Dictionary<string, Material>();

        [TearDown]
        public void DropMaterials()
        {
            foreach (Material material in materials.Values)
                Object.DestroyImmediate(material);
            materials.Clear();
        }

        Material M(string name)
        {
            Material material;
            if (!materials.TryGetValue(name, out material))
                materials[name] = material = QuadWidget.MakeMaterial();
            return material;
        }

        QuadWidget Quad(string name, int depth, string material, GameObject parent = null)
        {
            QuadWidget widget = Quad(name, depth, parent);
            widget.useShared = false;
            widget.ownMaterial = M(material);
            return widget;
        }

        // A panel below the root with n widgets of different materials.
        UIPanel PanelWith(string name, int batches, int depth)
        {
            UIPanel made = ChildPanel(name, root);
            made.SetDepth(depth);
            for (int i = 0; i < batches; ++i)
                Quad(name + i, i, name + "/" + i, made.gameObject);
            return made;
        }

        static int[] Queues(UIPanel p)
        {
            var queues = new int[p.drawBatches.count];
            for (int i = 0; i < queues.Length; ++i)
                queues[i] = p.drawBatches[i].GetFinalRenderQueue();
            return queues;
        }

        [Test]
        public void EnablingAPanelGivesItAKinematicBodyWithoutGravityAndKeepsAnOwnOne()
        {
            UIPanel bare = ChildPanel("Bare", root);
            var body = bare.GetComponent<Rigidbody>();
            Assert.IsNotNull(body);
            Assert.IsTrue(body.isKinematic);
            Assert.IsFalse(body.useGravity);
            var own = new GameObject("Own");
            own.transform.parent = root.transform;
            var ownBody = own.AddComponent<Rigidbody>();
            own.AddComponent<UIPanel>();
            Assert.AreEqual(1, own.GetComponents<Rigidbody>().Length);
            Assert.AreSame(ownBody, own.GetComponent<Rigidbody>());
            Assert.IsTrue(ownBody.useGravity, "a body of its own is left as it was");
            Object.DestroyImmediate(own);
        }

        [Test]
        public void EqualDepthsOrderByInstanceIDEveryFrame()
        {
            UIPanel other = ChildPanel("Other", root);
            Frames(1);
            UIPanel first = panel.GetInstanceID() < other.GetInstanceID() ? panel : other;
            for (int i = 0; i < 3; ++i)
            {
                Assert.AreSame(first, UIPanel.allPanels[0]);
                Assert.AreEqual(-1, UIPanel.ComparePanels(first, first == panel ? other : panel));
                Frames(1);
            }
        }

        [Test]
        public void SequentialPanelsTakeTheNextFreeQueues()
        {
            Object.DestroyImmediate(panel);
            UIPanel a = PanelWith("A", 2, 0), b = PanelWith("B", 0, 1), c = PanelWith("C", 3, 2);
            Frames(2);
            CollectionAssert.AreEqual(new[] { 3000, 3001 }, Queues(a));
            CollectionAssert.AreEqual(new int[0], Queues(b));
            CollectionAssert.AreEqual(new[] { 3002, 3003, 3004 }, Queues(c));
        }

        [TestCase(3500, new[] { 3500, 3501 }, 3502)]
        [TestCase(2000, new[] { 2000, 2001 }, 3000)]
        public void AFromStartPanelPushesTheNextPanelPastItsQueues(int start, int[] own, int next)
        {
            Object.DestroyImmediate(panel);
            UIPanel a = PanelWith("A", 2, 0), b = PanelWith("B", 1, 1);
            a.queueMode = UIQueueMode.FromStart;
            a.startQueue = start;
            Frames(2);
            CollectionAssert.AreEqual(own, Queues(a));
            CollectionAssert.AreEqual(new[] { next }, Queues(b));
        }

        [Test]
        public void AFixedPanelDrawsEveryBatchAtItsStartQueue()
        {
            Object.DestroyImmediate(panel);
            UIPanel a = PanelWith("A", 3, 0), b = PanelWith("B", 1, 1);
            a.queueMode = UIQueueMode.Fixed;
            a.startQueue = 3100;
            Frames(2);
            CollectionAssert.AreEqual(new[] { 3100, 3100, 3100 }, Queues(a));
            Assert.GreaterOrEqual(Queues(b)[0], 3101);
        }

        [Test]
        public void RunsOfOneMaterialSplitAtAnotherMaterial()
        {
            Quad("A", 1, "M");
            Quad("B", 2, "N");
            Quad("C", 3, "M");
            Frames(2);
            Assert.AreEqual(3, panel.drawBatches.count);
            Assert.AreSame(M("M"), panel.drawBatches[0].baseMaterial);
            Assert.AreSame(M("N"), panel.drawBatches[1].baseMaterial);
            Assert.AreSame(M("M"), panel.drawBatches[2].baseMaterial);
        }

        // A rebuild reads a material's texture once for a run of widgets on it: a texture widget
        // on the same material brings its own texture and splits the run, and a texture swapped
        // on the material between rebuilds reaches the next one.
        [Test]
        public void ARebuildReadsEachWidgetsOwnTextureAndTheMaterialsCurrentOne()
        {
            Quad("A", 1, "M");
            var picture = MakeChild("T", panel.gameObject).AddComponent<UITextureWidget>();
            picture.depth = 2;
            picture.width = picture.height = 8;
            var other = new Texture2D(2, 2);
            picture.drawTexture = other;
            picture.drawMaterial = M("M");
            Quad("C", 3, "M");
            Frames(2);
            Assert.AreEqual(3, panel.drawBatches.count);
            Assert.AreSame(QuadWidget.White(), panel.drawBatches[0].mainTexture);
            Assert.AreSame(other, panel.drawBatches[1].mainTexture);
            Assert.AreSame(QuadWidget.White(), panel.drawBatches[2].mainTexture);

            picture.enabled = false;
            var swapped = new Texture2D(2, 2);
            M("M").mainTexture = swapped;
            panel.RequestRebuild();
            Frames(1);
            Assert.AreEqual(1, panel.drawBatches.count, "one run of M without the picture");
            Assert.AreSame(swapped, panel.drawBatches[0].mainTexture);
            Assert.AreEqual(2, panel.drawBatches[0].GetTriangleCount() / 2);
            Object.DestroyImmediate(other);
            Object.DestroyImmediate(swapped);
        }

        // Batch M owns the depths up to N's first, so a depth-2 widget lands in M's slot: of M it
        // joins that batch, of another material the panel rebuilds.
        [TestCase("M", false)]
        [TestCase("N", true)]
        public void AWidgetThatFitsNoBatchRebuildsEverything(string material, bool rebuild)
        {
            Quad("A", 1, "M");
            Quad("B", 3, "N");
            Frames(2);
            Quad("New", 2, material);
            Frames(1);
            Assert.AreEqual(2, panel.drawBatches.count);
            Assert.AreEqual(rebuild ? 2 : 3, panel.drawBatches[1].depthStart, "a rebuild put the new widget into N's range");
            Assert.AreEqual(rebuild ? 1 : 2, panel.drawBatches[0].GetTriangleCount() / 2, "quads in M's batch");
            Assert.AreEqual(rebuild ? 2 : 1, panel.drawBatches[1].GetTriangleCount() / 2, "quads in N's batch");
            Assert.AreEqual(0, UIDrawBatch.inactiveBatches.count, "released batches are reacquired");
        }

        [TestCase("Low", true)]
        [TestCase("Middle", false)]
        public void RemovingAnEdgeWidgetRebuildsAMiddleOneRefills(string removed, bool rebuild)
        {
            var made = new Dictionary<string, QuadWidget>
            {
                { "Low", Quad("Low", 1, "M") }, { "Middle", Quad("Middle", 2, "M") }, { "High", Quad("High", 3, "M") },
            };
            Frames(2);
            UIDrawBatch batch = panel.drawBatches[0];
            made[removed].enabled = false;
            Assert.AreEqual(rebuild, panel.rebuildPending);
            Assert.IsTrue(batch.isDirty);
            Frames(1);
            Assert.AreEqual(1, panel.drawBatches.count);
            Assert.AreEqual(2, panel.drawBatches[0].GetTriangleCount() / 2, "two quads left");
            if (!rebuild)
                Assert.AreSame(batch, panel.drawBatches[0], "refilled in place");
        }

        [Test]
        public void AWidgetDrawnByNoBatchKeepsNoBatchReference()
        {
            QuadWidget a = Quad("A", 1, "M");
            QuadWidget b = Quad("B", 2, "M");
            Frames(2);
            Assert.IsNotNull(b.drawBatch);
            b.ownMaterial = null;
            panel.RequestRebuild();
            Frames(1);
            Assert.IsNull(b.drawBatch, "no batch after the rebuild");
            b.enabled = false;
            Assert.IsFalse(panel.rebuildPending, "its removal rebuilds nothing");
            Assert.IsFalse(a.drawBatch.isDirty);
        }

        [Test]
        public void AnAlmostTransparentPanelHidesItsWidgetsAndAlphaIsClamped()
        {
            QuadWidget a = Quad("A", 1);
            Frames(2);
            panel.SetAlpha(0.0005f);
            Frames(1);
            Assert.IsFalse(a.IsVisible());
            Assert.AreEqual(0, panel.drawBatches.count);
            panel.SetAlpha(1.5f);
            Assert.AreEqual(1f, panel.alpha);
            Frames(1);
            Assert.AreEqual(1, panel.drawBatches.count);
        }

        // An alpha written without a call (a field set by hand or by an animation) reaches the
        // widgets by the next frame's pass: each is filled again with it, and only once.
        [Test]
        public void APanelAlphaWrittenDirectlyRefillsItsWidgetsNextFrame()
        {
            QuadWidget a = Quad("A", 1);
            Frames(2);
            int fills = a.fills;
            panel.alpha = 0.5f;
            Frames(1);
            Assert.AreEqual(fills + 1, a.fills);
            Assert.AreEqual(((Color32)new Color(1f, 1f, 1f, 0.5f)).a, a.geometry.colors.items[0].a);
            Frames(1);
            Assert.AreEqual(fills + 1, a.fills, "an idle frame fills nothing");
        }

        [Test]
        public void RefreshAfterTheFramesUpdateRebuildsOnceNextFrame()
        {
            Quad("A", 1);
            Frames(2);
            UIDrawBatch batch = panel.drawBatches[0];
            panel.Refresh();
            panel.Refresh();
            Assert.IsTrue(panel.rebuildPending, "the frame's update already ran");
            Assert.IsTrue(batch.gameObject.activeSelf);
            Frames(1);
            Assert.IsFalse(panel.rebuildPending);
            Assert.AreEqual(1, panel.drawBatches.count);
        }

        [Test]
        public void APanelEnabledAfterTheLastOneWentIsDrawnThatFrame()
        {
            Quad("A", 1);
            Frames(2);
            int frame = Time.frameCount;
            panel.enabled = false;
            Assert.AreEqual(-1, UIPanel.lastUpdateFrame);
            UIPanel fresh = PanelWith("Fresh", 1, 0);
            Frames(1);
            Assert.AreEqual(1, fresh.drawBatches.count, "built in its first frame");
            Assert.Greater(Time.frameCount, frame);
        }

        [Test]
        public void TheLastPanelToGoEmptiesThePool()
        {
            Quad("A", 1, "M");
            Quad("B", 2, "N");
            Frames(2);
            Assert.AreEqual(2, UIDrawBatch.CountForPanel(panel));
            UIDrawBatch kept = panel.drawBatches[0];
            panel.enabled = false;
            Assert.AreEqual(0, UIDrawBatch.activeBatches.count);
            Assert.AreEqual(0, UIDrawBatch.inactiveBatches.count, "nothing is pooled without panels");
            Frames(1);
            Assert.IsTrue(kept == null, "the batch objects are destroyed");
        }

        [Test]
        public void TheNextFreeDepthIsOneAboveTheDeepest()
        {
            Object.DestroyImmediate(panel);
            Assert.AreEqual(0, UIPanel.GetNextFreeDepth());
            PanelWith("A", 0, -3);
            PanelWith("B", 0, 4);
            Assert.AreEqual(5, UIPanel.GetNextFreeDepth());
        }

        [Test]
        public void TheLookupFindsTheAncestorPanelAndMakesNothing()
        {
            GameObject deep = MakeChild("Deep", MakeChild("Mid", panel.gameObject));
            int before = Object.FindObjectsOfType<UIPanel>().Length;
            Assert.AreSame(panel, UIPanel.FindOrCreateOnLayer(deep.transform, true, 0));
            Assert.AreEqual(before, Object.FindObjectsOfType<UIPanel>().Length);
            Assert.IsNull(UIPanel.FindOrCreateOnLayer(Make("Loose").transform, false, 0));
        }

        [Test]
        public void AnOrthographicChildPanelsBatchesSitOnWholeUnits()
        {
            UIPanel inner = ChildPanel("Inner", panel.gameObject);
            inner.transform.localPosition = new Vector3(10.3f, 5.7f, 0f);
            Quad("A", 0, "M", inner.gameObject);
            Frames(2);
            Assert.IsTrue(inner.UsesOrthographicCamera());
            Vector3 placed = inner.drawBatches[0].transform.position;
            AssertNear(panel.transform.TransformPoint(new Vector3(10f, 6f, 0f)), placed, 1e-4f, "batch position");
            Assert.AreEqual(0.3f, inner.batchClipRegion.x, 1e-4f);
            Assert.AreEqual(-0.3f, inner.batchClipRegion.y, 1e-4f);
        }

        [Test]
        public void TheSortingOrderReachesEveryBatchAtOnce()
        {
            Quad("A", 1, "M");
            Quad("B", 2, "N");
            Frames(2);
            panel.SetSortingOrder(4);
            foreach (UIDrawBatch batch in panel.drawBatches)
                Assert.AreEqual(4, batch.meshRenderer.sortingOrder);
        }

        [Test]
        public void OneColourChangeRefillsOnlyItsBatch()
        {
            QuadWidget a = Quad("A", 1, "M");
            QuadWidget b = Quad("B", 2, "N");
            Frames(2);
            int updates = 0;
            panel.onGeometryUpdated = () => ++updates;
            Mesh meshA = panel.drawBatches[0].mesh, meshB = panel.drawBatches[1].mesh;
            int fillsA = a.fills;
            b.SetColor(Color.red);
            Frames(1);
            Assert.AreEqual(1, updates);
            Assert.AreEqual(fillsA, a.fills, "A was not refilled");
            Assert.AreEqual(new Color32(255, 0, 0, 255), meshB.colors32[0]);
            Assert.AreEqual(new Color32(255, 255, 255, 255), meshA.colors32[0]);
            Frames(1);
            Assert.AreEqual(1, updates, "an idle frame updates nothing");
        }

        [Test]
        public void AWidgetDestroyedInsideThePanelsListIsDroppedQuietly()
        {
            QuadWidget a = Quad("A", 1);
            Quad("B", 2);
            Frames(2);
            UIDrawBatch batch = a.drawBatch;
            Object.DestroyImmediate(a.gameObject);
            panel.widgets.Add(null);
            batch.isDirty = true;
            Assert.DoesNotThrow(() => Frames(2));
            Assert.AreEqual(1, panel.widgets.count);
            Assert.AreEqual(2, panel.drawBatches[0].GetTriangleCount());
        }
    }
}
