using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIAnchoredRectTests : KitFixture
    {
        [SetUp]
        public void EmptyRecord() { BoxRect.applied.Clear(); }

        [TearDown]
        public void DropDestroyedScalers() { UIScreenScaler.activeScalers.RemoveAll(scaler => scaler == null); }

        BoxRect Box(string name, UIAnchorUpdate update = UIAnchorUpdate.EveryFrame)
        {
            var rect = Add<BoxRect>(name);
            rect.anchorUpdate = update;
            return rect;
        }

        BoxRect ChildBox(string name, Component parent)
        {
            var rect = MakeChild(name, parent.gameObject).AddComponent<BoxRect>();
            return rect;
        }

        static void Tie(BoxRect rect, Component target, int inset)
        {
            rect.AnchorTo(target.gameObject, inset, inset, -inset, -inset);
        }

        static Camera UnitCamera(GameObject holder, float size, int mask)
        {
            var camera = holder.AddComponent<Camera>();
            camera.orthographic = true;
            camera.orthographicSize = size;
            camera.aspect = 1f;
            camera.nearClipPlane = 2f;
            camera.farClipPlane = 10f;
            camera.cullingMask = mask;
            return camera;
        }

        static void AssertNear(Vector3 expected, Vector3 actual, string what)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-3f, what + " x");
            Assert.AreEqual(expected.y, actual.y, 1e-3f, what + " y");
            Assert.AreEqual(expected.z, actual.z, 1e-3f, what + " z");
        }

        [Test]
        public void WithoutTargetsNothingIsAppliedAndTheFrameHookRunsOncePerFrame()
        {
            BoxRect rect = Box("Rect");
            rect.Update();
            rect.Update();
            Assert.AreEqual(0, rect.applyCount);
            Assert.AreEqual(1, rect.frameUpdates, "a second update in the frame stops early");
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(3, rect.frameUpdates);
            Assert.AreEqual(0, rect.applyCount);
        }

        [Test]
        public void AppliedOnlyOnEnableTheFrameHookRunsOnEveryUpdate()
        {
            BoxRect rect = Box("Rect", UIAnchorUpdate.WhenEnabled);
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(2, rect.frameUpdates);
            rect.Update();
            rect.Update();
            Assert.AreEqual(4, rect.frameUpdates, "after the pending pass, every update");
            Assert.AreEqual(0, rect.applyCount, "no targets");
        }

        [Test]
        public void AnchorsAppliedOnEnableOnlyAfterEnablingOrResolving()
        {
            BoxRect rect = Box("Rect", UIAnchorUpdate.WhenEnabled);
            rect.leftAnchor.target = Make("Target").transform;
            TestCalls.RunPlayerLoopFrames(3);
            Assert.AreEqual(1, rect.applyCount, "once after enabling");
            rect.enabled = false;
            rect.enabled = true;
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(2, rect.applyCount, "again after the next enable");
            rect.ResolveAnchors();
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(3, rect.applyCount, "and after resolving");
        }

        [Test]
        public void AChainIsLaidOutTargetFirstWithinTheFrame()
        {
            BoxRect a = Box("A"), b = Box("B"), c = Box("C");
            c.leftAnchor.target = Make("Plain").transform;
            c.leftAnchor.absolute = -100;
            c.ResolveAnchors();
            Tie(b, c, 10);
            Tie(a, b, 5);
            BoxRect.applied.Clear();
            a.Update();
            CollectionAssert.AreEqual(new[] {"C", "B", "A"}, BoxRect.applied);
            Assert.AreEqual(new Vector4(-85, -5, 35, 5), a.Box(), "A placed from B placed from C this frame");
            b.Update();
            c.Update();
            Assert.AreEqual(3, BoxRect.applied.Count, "B and C were already laid out in this frame");
        }

        [Test]
        public void RectanglesAnchoredToEachOtherAreEachAppliedOnce()
        {
            BoxRect a = Box("A"), b = Box("B");
            a.leftAnchor.target = b.transform;
            b.leftAnchor.target = a.transform;
            a.Update();
            b.Update();
            CollectionAssert.AreEqual(new[] {"B", "A"}, BoxRect.applied);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(new[] {2, 2}, new[] {a.applyCount, b.applyCount}, "once each in the next frame too");
        }

        [Test]
        public void ARectangleAnchoredToItselfIsAppliedOncePerFrame()
        {
            BoxRect rect = Box("Rect");
            rect.leftAnchor.target = rect.transform;
            rect.Update();
            rect.Update();
            Assert.AreEqual(1, rect.applyCount);
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(3, rect.applyCount);
        }

        [Test]
        public void ALongChainIsLaidOutInOneFrame()
        {
            var chain = new BoxRect[64];
            for (int i = 0; i < chain.Length; ++i)
            {
                chain[i] = Box("R" + i);
                if (i > 0)
                {
                    chain[i].leftAnchor.target = chain[i - 1].transform;
                    chain[i].leftAnchor.relative = 0f;
                    chain[i].leftAnchor.absolute = 1;
                }
            }
            chain[0].left = 0f;
            chain[chain.Length - 1].Update();
            Assert.AreEqual(63, BoxRect.applied.Count, "each anchored link once");
            Assert.AreEqual(63f, chain[chain.Length - 1].left, "every link placed after the one before it");
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(63f, chain[chain.Length - 1].left);
        }

        [Test]
        public void ADestroyedTargetCountsAsNoTarget()
        {
            BoxRect rect = Box("Rect");
            BoxRect target = Box("Target");
            rect.leftAnchor.target = target.transform;
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(1, rect.applyCount);
            Object.DestroyImmediate(target.gameObject);
            TestCalls.RunPlayerLoopFrames(1);
            rect.ResolveAnchors();
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(1, rect.applyCount);
            Assert.IsFalse(rect.HasAnyAnchor());
            Assert.IsNull(rect.leftAnchor.rect);
        }

        [TestCase(2.5f, 3)]
        [TestCase(-2.5f, -2)]
        [TestCase(0.49f, 0)]
        public void SetRoundsTheOffsetHalfUp(float absolute, int stored)
        {
            var anchor = new UIAnchorPoint(0.5f);
            anchor.Set(0.25f, absolute);
            Assert.AreEqual(stored, anchor.absolute);
            Assert.AreEqual(0.25f, anchor.relative);
        }

        [TestCase(5f, 5f, 9f, 1f, 9)]
        [TestCase(3f, 5f, 9f, 0f, 3)]
        [TestCase(5f, 2f, 9f, 0.5f, 2)]
        [TestCase(-1f, 2f, -1.5f, 0f, -1)]
        public void SetToNearestTakesTheSmallestOffset(float a1, float a2, float a3, float relative, int absolute)
        {
            var anchor = new UIAnchorPoint();
            anchor.SetToNearest(a1, a2, a3);
            Assert.AreEqual(relative, anchor.relative);
            Assert.AreEqual(absolute, anchor.absolute);
        }

        [Test]
        public void AnchorToWithOffsetsTiesEveryEdgeAndAppliesAtOnce()
        {
            BoxRect rect = Box("Rect");
            BoxRect target = Box("Target");
            rect.leftAnchor.relative = 0.3f;
            rect.AnchorTo(target.gameObject, 1, 2, 3, 4);
            UIAnchorPoint[] anchors = {rect.leftAnchor, rect.rightAnchor, rect.bottomAnchor, rect.topAnchor};
            foreach (UIAnchorPoint anchor in anchors)
            {
                Assert.AreSame(target.transform, anchor.target);
                Assert.AreSame(target, anchor.rect, "resolved");
            }
            CollectionAssert.AreEqual(new[] {0f, 1f, 0f, 1f}, new[] {anchors[0].relative, anchors[1].relative, anchors[2].relative, anchors[3].relative});
            CollectionAssert.AreEqual(new[] {1, 3, 2, 4}, new[] {anchors[0].absolute, anchors[1].absolute, anchors[2].absolute, anchors[3].absolute});
            Assert.AreEqual(1, rect.applyCount, "applied at once");
            Assert.AreEqual(new Vector4(-49, -18, 53, 24), rect.Box());
            Assert.IsTrue(rect.HasAllAnchors());

            rect.AnchorTo((GameObject)null);
            Assert.IsFalse(rect.HasAnyAnchor());
            Assert.AreEqual(1, rect.applyCount, "nothing to apply");
        }

        [Test]
        public void AnchorQueriesByAxis()
        {
            BoxRect rect = Box("Rect");
            Transform target = Make("Target").transform;
            Assert.IsFalse(rect.HasAnyAnchor() || rect.HasHorizontalAnchor() || rect.HasVerticalAnchor());
            rect.topAnchor.target = target;
            Assert.IsTrue(rect.HasAnyAnchor());
            Assert.IsTrue(rect.HasVerticalAnchor());
            Assert.IsFalse(rect.HasHorizontalAnchor());
            Assert.IsFalse(rect.HasAllAnchors());
            rect.rightAnchor.target = target;
            Assert.IsTrue(rect.HasHorizontalAnchor());
        }

        [Test]
        public void TheLocalPositionOfARectangleTargetIsTheRectanglesOwn()
        {
            UnitCamera(Make("Camera"), 1f, 1);
            BoxRect rect = Box("Rect");
            rect.transform.localPosition = new Vector3(7, 8, 9);
            rect.leftAnchor.target = Box("Target").transform;
            rect.ResolveAnchors();
            Assert.IsNotNull(rect.GetLayerCamera());
            Assert.IsNull(rect.leftAnchor.targetCamera, "a rectangle target has no camera");
            Assert.AreEqual(new Vector3(7, 8, 9), rect.GetAnchorLocalPosition(rect.leftAnchor, null));
        }

        [Test]
        public void APlainTargetIsCarriedFromItsCameraIntoTheLayerCamera()
        {
            const int kTargetLayer = 8;
            SetScreen(400, 400);
            Camera ui = UnitCamera(Make("UI camera"), 100f, 1);
            ui.transform.position = new Vector3(1000.3f, 0.6f, 0f);
            UnitCamera(Make("World camera"), 1f, 1 << kTargetLayer);
            GameObject target = Make("Target");
            target.layer = kTargetLayer;
            target.transform.position = new Vector3(0.5f, 0.25f, 5.25f);
            BoxRect rect = Box("Rect");
            rect.leftAnchor.target = target.transform;
            rect.ResolveAnchors();
            Assert.AreSame(ui, rect.GetLayerCamera());
            Assert.IsNotNull(rect.leftAnchor.targetCamera);

            AssertNear(new Vector3(1050f, 26f, 5.25f), rect.GetAnchorLocalPosition(rect.leftAnchor, null),
                       "1050.3 and 25.6 floored after + 0.5, z kept");
            Transform frame = Make("Frame").transform;
            frame.position = new Vector3(1000f, 0f, 0f);
            AssertNear(new Vector3(50f, 26f, 5.25f), rect.GetAnchorLocalPosition(rect.leftAnchor, frame), "in the frame's space, then rounded");
        }

        [Test]
        public void OffsetsRebasedOnARectangleOrAPlainTarget()
        {
            Transform parent = Make("Parent").transform;
            BoxRect target = ChildBox("Target", parent);
            var anchor = new UIAnchorPoint(0.5f);
            anchor.target = target.transform;
            anchor.rect = target;
            anchor.SetHorizontal(parent, 10f);
            Assert.AreEqual(10, anchor.absolute, "the middle of -50 and 50");
            anchor.SetVertical(parent, 10f);
            Assert.AreEqual(10, anchor.absolute, "the middle of -20 and 20");
            anchor.relative = 1f;
            anchor.SetVertical(parent, 10f);
            Assert.AreEqual(-10, anchor.absolute, "from the top edge");
            Assert.AreEqual(1f, anchor.relative, "relative kept");

            Transform plain = MakeChild("Plain", parent.gameObject).transform;
            plain.localPosition = new Vector3(30f, -4f, 0f);
            parent.position = new Vector3(100f, 200f, 0f);
            anchor.target = plain;
            anchor.rect = null;
            anchor.SetHorizontal(parent, 10f);
            Assert.AreEqual(-20, anchor.absolute);
            anchor.SetVertical(parent, 10f);
            Assert.AreEqual(14, anchor.absolute);
            anchor.SetHorizontal(null, 10f);
            Assert.AreEqual(10 - 130, anchor.absolute, "world space without a parent");
        }

        [Test]
        public void TheBaseEdgeCentresAreThePositionWithoutACamera()
        {
            Assert.IsNull(UITools.FindCameraForLayer(0), "no camera draws the default layer");
            BoxRect rect = Box("Rect");
            rect.boxEdges = false;
            rect.transform.position = new Vector3(4, 6, 8);
            Vector3[] edges = rect.GetEdgeCenters(null);
            Assert.AreSame(UIAnchoredRect.sharedEdgeBuffer, edges);
            CollectionAssert.AreEqual(new[] {new Vector3(4, 6, 8), new Vector3(4, 6, 8), new Vector3(4, 6, 8), new Vector3(4, 6, 8)}, edges);
            Transform frame = Make("Frame").transform;
            frame.position = new Vector3(1, 1, 1);
            frame.localScale = new Vector3(0.5f, 0.5f, 0.5f);
            edges = rect.GetEdgeCenters(frame);
            CollectionAssert.AreEqual(new[] {new Vector3(6, 10, 14), new Vector3(6, 10, 14), new Vector3(6, 10, 14), new Vector3(6, 10, 14)}, edges);
        }

        [Test]
        public void TheBaseEdgeCentresAreTheLayerCamerasView()
        {
            SetScreen(400, 400);
            UnitCamera(Make("Camera"), 1f, 1);
            BoxRect rect = Box("Rect");
            rect.boxEdges = false;
            Vector3[] edges = rect.GetEdgeCenters(null);
            Assert.AreSame(UITools.cornerScratch, edges);
            Vector3[] expected = {new Vector3(-1, 0, 6), new Vector3(0, 1, 6), new Vector3(1, 0, 6), new Vector3(0, -1, 6)};
            for (int i = 0; i < 4; ++i)
                AssertNear(expected[i], edges[i], "edge " + i);

            var anchor = new UIAnchorPoint();
            anchor.target = Make("Camera target").transform;
            UnitCamera(anchor.target.gameObject, 2f, 0);
            Vector3[] viewEdges = anchor.GetEdgeCenters(null);
            AssertNear(new Vector3(2, 0, 6), viewEdges[2], "a camera target's view");
            anchor.target = Make("Plain").transform;
            Assert.IsNull(anchor.GetEdgeCenters(null));
            Assert.IsNull(new UIAnchorPoint().GetEdgeCenters(null));
        }

        [Test]
        public void DisablingUnregistersAndEnablingAStartedRectangleRegistersAgain()
        {
            UIScreenScaler scaler = Add<UIScreenScaler>("Root");
            BoxRect parent = ChildBox("Parent", scaler);
            BoxRect child = ChildBox("Child", parent);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(1, child.firstStarts);
            Assert.AreEqual(1, parent.childRects.count);
            Assert.AreSame(child, parent.childRects[0]);
            Assert.AreSame(scaler, child.GetScreenRoot());

            child.enabled = false;
            Assert.AreEqual(0, parent.childRects.count);
            Assert.IsNull(child.parentRect);
            Assert.IsNull(child.screenRoot);
            Assert.IsFalse(child.parentResolved || child.rootResolved);

            child.enabled = true;
            Assert.AreEqual(1, parent.childRects.count);
            Assert.AreSame(child, parent.childRects[0]);
            Assert.AreSame(parent, child.parentRect);
            Assert.AreEqual(1, child.firstStarts, "started once");
        }

        [Test]
        public void ReparentingMovesTheRegistration()
        {
            BoxRect first = Box("First"), second = Box("Second");
            BoxRect child = ChildBox("Child", first);
            TestCalls.RunPlayerLoopFrames(1);
            child.GetScreenRoot();
            Assert.AreEqual(1, first.childRects.count);
            child.rootResolved = true;
            child.transform.parent = second.transform;
            child.RefreshParent();
            Assert.AreEqual(0, first.childRects.count);
            Assert.AreEqual(1, second.childRects.count);
            Assert.AreSame(second, child.parentRect);
            Assert.AreSame(second, child.GetParentRect());
            Assert.IsFalse(child.rootResolved);

            child.transform.parent = null;
            child.RefreshParent();
            Assert.AreEqual(0, second.childRects.count);
            Assert.IsNull(child.GetParentRect());
        }

        [Test]
        public void TheParentRectangleIsFoundThroughInactiveObjects()
        {
            BoxRect top = Box("Top");
            GameObject middle = MakeChild("Middle", top.gameObject);
            BoxRect child = ChildBox("Child", middle.transform);
            middle.SetActive(false);
            Assert.AreSame(top, child.GetParentRect());
            var between = middle.AddComponent<BoxRect>();
            child.parentResolved = false;
            Assert.AreSame(between, child.GetParentRect(), "the nearest, inactive or not");
        }

        [Test]
        public void RefreshMarksTheRegisteredSubtreeWhenAsked()
        {
            BoxRect root = Box("Root");
            BoxRect middle = ChildBox("Middle", root);
            BoxRect leaf = ChildBox("Leaf", middle);
            TestCalls.RunPlayerLoopFrames(1);
            BoxRect[] all = {root, middle, leaf};
            foreach (BoxRect rect in all)
                rect.changed = false;
            root.Refresh(false);
            CollectionAssert.AreEqual(new[] {true, false, false}, new[] {root.changed, middle.changed, leaf.changed});
            root.changed = false;
            root.Refresh(true);
            CollectionAssert.AreEqual(new[] {true, true, true}, new[] {root.changed, middle.changed, leaf.changed});
        }

        [Test]
        public void TheScreenRootOfAChildIsItsParentRectanglesAnswer()
        {
            UIScreenScaler outer = Add<UIScreenScaler>("Outer");
            BoxRect parent = ChildBox("Parent", outer);
            GameObject inner = MakeChild("Inner", parent.gameObject);
            var innerScaler = inner.AddComponent<UIScreenScaler>();
            BoxRect child = ChildBox("Child", inner.transform);
            Assert.AreSame(outer, child.GetScreenRoot(), "the parent rectangle's root, not the nearer scaler");
            Assert.AreSame(outer, parent.GetScreenRoot());
            Assert.AreSame(innerScaler, UITools.FindInParents<UIScreenScaler>(child.gameObject));

            BoxRect loose = Box("Loose");
            loose.gameObject.AddComponent<UIScreenScaler>();
            Assert.IsNotNull(loose.GetScreenRoot(), "a root rectangle searches its own object too");
            Assert.IsTrue(loose.rootResolved);
        }
    }
}
