using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIPanelClippingTests : PanelFixture
    {
        void SoftEdges(UIPanel p, float width = 300f, float height = 200f)
        {
            p.clipMode = UIClipMode.SoftEdges;
            p.clipRegion = new Vector4(0f, 0f, width, height);
            p.clipFeather = new Vector2(4f, 4f);
        }

        [Test]
        public void ClipOffsetChangesBelowTheThresholdStoreAndCallNothing()
        {
            int calls = 0;
            panel.clipMovedCallback = p => ++calls;
            panel.SetClipOffset(new Vector2(0.0005f, 0.0005f));
            Assert.AreEqual(Vector2.zero, panel.clipOffset);
            Assert.AreEqual(0, calls);
            Assert.AreEqual(0f, panel.motionCullEndTime);
            panel.SetBaseClipRegion(panel.clipRegion + new Vector4(0.0005f, 0f, 0f, 0f));
            Assert.AreEqual(0, calls);
            panel.SetClipOffset(new Vector2(0.002f, 0f));
            Assert.AreEqual(1, calls);
        }

        [Test]
        public void TheFirstChangeArmsTheTimerAndLaterOnesOpenAWindow()
        {
            SoftEdges(panel);
            QuadWidget widget = Quad("W", 0);
            Frames(2);
            panel.SetClipOffset(new Vector2(5f, 0f));
            Assert.AreEqual(0.001f, panel.motionCullEndTime, "armed only");
            LifecycleCalls.SetFakeRealTime(UIRealTime.GetTime() + 1.0);
            Frames(1);
            float now = UIRealTime.GetTime();
            // Scroll the widget out of the area: during the window it stays visible.
            panel.SetClipOffset(new Vector2(1000f, 0f));
            Assert.AreEqual(now + 0.15f, panel.motionCullEndTime, 1e-4f);
            Frames(1);
            Assert.IsTrue(widget.visibleByPanel, "inside the motion window nothing is culled");
            LifecycleCalls.SetFakeRealTime(now + 0.2);
            Frames(1);
            Assert.IsFalse(widget.visibleByPanel, "the first pass after the window culls it");
            Assert.AreEqual(0, panel.drawBatches.count);
        }

        [Test]
        public void ContentOutsideTheSoftAreaIsPulledBackByTheInsetArea()
        {
            SoftEdges(panel);
            GameObject content = Make("Content");
            var bounds = new Bounds();
            bounds.SetMinMax(new Vector3(-160f, -50f, 0f), new Vector3(-60f, 50f, 0f));
            Assert.IsTrue(panel.ConstrainContentWithinClip(content.transform, ref bounds, true));
            Assert.AreEqual(new Vector3(14f, 0f, 0f), content.transform.localPosition);
            Assert.AreEqual(-146f, bounds.min.x, 1e-4f, "the bounds moved along");
            Assert.IsFalse(panel.ConstrainContentWithinClip(content.transform, ref bounds, true), "inside: nothing");
            Assert.AreEqual(new Vector3(14f, 0f, 0f), content.transform.localPosition);
        }

        [Test]
        public void ContentGlidesBackOnASpringUnlessImmediate()
        {
            SoftEdges(panel);
            GameObject content = Make("Content");
            content.transform.localPosition = new Vector3(1f, 2f, 0f);
            var bounds = new Bounds();
            bounds.SetMinMax(new Vector3(-160f, -50f, 0f), new Vector3(-60f, 50f, 0f));
            Assert.IsTrue(panel.ConstrainContentWithinClip(content.transform, ref bounds, false));
            var spring = content.GetComponent<UIPanelSpring>();
            Assert.IsNotNull(spring);
            Assert.IsTrue(spring.enabled);
            Assert.AreEqual(new Vector3(15f, 2f, 0f), spring.target);
            Assert.AreEqual(13f, spring.strength);
            Assert.IsTrue(spring.useRealTime);
            Assert.IsFalse(spring.useWorldSpace);
            Assert.AreEqual(new Vector3(1f, 2f, 0f), content.transform.localPosition, "nothing moves at once");
            Frames(60);
            Assert.AreEqual(new Vector3(15f, 2f, 0f), content.transform.localPosition);
            Assert.IsFalse(spring.enabled, "arrived");

            content.transform.localPosition = new Vector3(1f, 2f, 0f);
            Assert.IsTrue(panel.ConstrainContentWithinClip(content.transform, ref bounds, false));
            Assert.IsTrue(spring.enabled);
            Assert.IsTrue(panel.ConstrainContentWithinClip(content.transform, ref bounds, true));
            Assert.IsFalse(spring.enabled, "an immediate constraint stops the glide");
            Assert.AreEqual(new Vector3(15f, 2f, 0f), content.transform.localPosition);
        }

        [Test]
        public void ATargetIsConstrainedByItsWidgetsBoundsInThePanel()
        {
            SoftEdges(panel);
            GameObject content = MakeChild("Content", panel.gameObject);
            QuadWidget widget = Quad("W", 0, content);
            widget.transform.localPosition = new Vector3(-110f, 0f, 0f);
            Assert.IsTrue(panel.ConstrainTargetWithinClip(content.transform, true));
            AssertNear(new Vector3(14f, 0f, 0f), content.transform.localPosition, 1e-3f, "moved in by the overhang");
            Assert.IsFalse(panel.ConstrainTargetWithinClip(content.transform, true));
        }

        [Test]
        public void AffectsWidgetWalksUpTheClippedChainToTheWidgetsPanel()
        {
            UIPanel inner = ChildPanel("Inner", panel.gameObject);
            QuadWidget own = Quad("Own", 0), below = Quad("Below", 0, inner.gameObject);
            Frames(1);
            Assert.AreSame(inner, below.panel);
            Assert.IsTrue(panel.AffectsWidget(own));
            Assert.IsFalse(panel.AffectsWidget(below), "the walk goes upward only");
            Assert.IsFalse(inner.AffectsWidget(own), "without clipping the walk stops at once");
            SoftEdges(panel);
            Assert.IsTrue(inner.AffectsWidget(own), "through a clipped chain it reaches the widget's panel");
            Assert.IsFalse(panel.AffectsWidget(null));
        }

        [Test]
        public void ModeTwoConstrainsToTheWholeRegionAndCountsNoClip()
        {
            SoftEdges(panel);
            panel.clipMode = (UIClipMode)2;
            Assert.AreEqual(new Vector3(10f, 0f, 0f), panel.ComputeConstraintShift(new Vector2(-160f, -50f), new Vector2(-60f, 50f)));
            Assert.AreEqual(0, panel.GetClipCount());
        }

        [TestCase(9)]
        [TestCase(1)]
        public void OtherModesCullLikeClipping(int mode)
        {
            SoftEdges(panel);
            panel.clipMode = (UIClipMode)mode;
            QuadWidget outside = Quad("Out", 0);
            outside.hideBehindCamera = true;
            outside.transform.localPosition = new Vector3(400f, 0f, 0f);
            Frames(2);
            Assert.IsFalse(panel.IsWidgetVisible(outside));
            Assert.IsFalse(panel.IsPointVisible(new Vector3(400f, 0f, 0f)));
        }

        [Test]
        public void AnchoringMovesOnlyAClippingRegionAndKeepsItTwentyWide()
        {
            GameObject target = MakeChild("Target", root);
            var box = target.AddComponent<BoxRect>();
            box.left = -6f;
            box.right = 6f;
            Vector4 region = panel.clipRegion;
            panel.AnchorTo(target, 0, 0, 0, 0);
            panel.ApplyAnchorsIfAny();
            Assert.AreEqual(region, panel.clipRegion, "an unclipped panel ignores its anchors");
            panel.clipMode = UIClipMode.SoftEdges;
            panel.ApplyAnchorsIfAny();
            Assert.AreEqual(20f, panel.clipRegion.z, "12 wide becomes 20");
            Assert.AreEqual(40f, panel.clipRegion.w);
        }

        [Test]
        public void PointsOfAnAlmostTransparentPanelAreNeverVisible()
        {
            panel.alpha = 0.0005f;
            Assert.IsFalse(panel.IsPointVisible(Vector3.zero));
            panel.alpha = 1f;
            Assert.IsTrue(panel.IsPointVisible(new Vector3(1e6f, 0f, 0f)), "without clipping everything is visible");
        }

        [Test]
        public void ARootPanelWithoutClippingSeesEveryWidgetAndTouchingCounts()
        {
            QuadWidget far = Quad("Far", 0);
            far.transform.localPosition = new Vector3(1e6f, 0f, 0f);
            Assert.IsTrue(panel.IsWidgetVisible(far));
            SoftEdges(panel);
            QuadWidget edge = Quad("Edge", 0);
            edge.transform.localPosition = new Vector3(200f, 0f, 0f);
            Frames(1);
            Assert.IsTrue(panel.IsWidgetVisible(edge), "its left edge touches the area's right edge");
            edge.transform.localPosition = new Vector3(200.5f, 0f, 0f);
            panel.matrixFrame = -1;
            Assert.IsFalse(panel.IsWidgetVisible(edge));
        }

        [Test]
        public void TheViewSizeOfAnUnclippedPanelIsTheScaledScreen()
        {
            SetScreen(1136, 640);
            var scaler = root.GetComponent<UIScreenScaler>();
            scaler.designHeight = 720;
            Assert.AreEqual(1.125f, scaler.GetUnitsPerPixelForHeight(640), 1e-6f);
            Vector2 view = panel.GetViewSize();
            Assert.AreEqual(1278f, view.x, 1e-3f);
            Assert.AreEqual(720f, view.y, 1e-3f);
        }

        [Test]
        public void TheHalfPixelOffsetFollowsTheWindowAndCamera()
        {
            SetScreen(1280, 720);
            Frames(1);
            Assert.IsFalse(panel.UsesHalfPixelOffset(), "not on this platform");
            Assert.AreEqual(Vector3.zero, panel.GetDrawOffset());
            panel.halfPixelOffset = true;
            AssertNear(new Vector3(-1f / 720f, 1f / 720f, 0f), panel.GetDrawOffset(), 1e-7f, "offset");
            panel.UpdateDrawBatches();
            Assert.AreEqual(-0.5f, panel.batchClipRegion.x, 1e-5f);
            Assert.AreEqual(0.5f, panel.batchClipRegion.y, 1e-5f);
        }

        [Test]
        public void SidesComeFromTheRegionOrTheViewArea()
        {
            SetScreen(160, 120);
            panel.clipMode = UIClipMode.BoundsOnly;
            panel.clipRegion = new Vector4(10f, 0f, 100f, 60f);
            panel.clipOffset = new Vector2(5f, 0f);
            Vector3[] sides = panel.GetEdgeCenters(panel.transform);
            AssertNear(new Vector3(-35f, 0f, 0f), sides[0], 1e-4f, "left");
            AssertNear(new Vector3(15f, 30f, 0f), sides[1], 1e-4f, "top");
            panel.clipMode = UIClipMode.NoClip;
            panel.sidesFromViewArea = true;
            sides = panel.GetEdgeCenters(panel.transform);
            AssertNear(new Vector3(-80f, 0f, 0f), sides[0], 1e-4f, "view left");
            AssertNear(new Vector3(0f, 60f, 0f), sides[1], 1e-4f, "view top");
        }

        [Test]
        public void AnEmptyRegionGivesFiniteUniformsAndDrawsNothing()
        {
            SoftEdges(panel, 0f, 200f);
            Quad("W", 0);
            Frames(2);
            foreach (UIDrawBatch batch in panel.drawBatches)
            {
                batch.SendMessage("OnWillRenderObject");
                Vector4 range = batch.GetRenderMaterial().GetVector("_ClipRange0");
                Vector4 args = batch.GetRenderMaterial().GetVector("_ClipArgs0");
                Assert.IsFalse(float.IsNaN(range.x + range.z + args.x) || float.IsInfinity(range.z + args.x), range + " " + args);
            }
            Assert.AreEqual(1, panel.drawBatches.count);
        }

        [Test]
        public void AFifthSoftClippingPanelIsIgnored()
        {
            UIPanel p = panel;
            SoftEdges(p);
            for (int i = 0; i < 4; ++i)
            {
                p = ChildPanel("Clip " + i, p.gameObject);
                SoftEdges(p);
            }
            Quad("W", 0, p.gameObject);
            Assert.DoesNotThrow(() => Frames(2));
            Assert.AreEqual(5, p.GetClipCount());
            Assert.AreEqual(1, p.drawBatches.count);
            Assert.DoesNotThrow(() => p.drawBatches[0].SendMessage("OnWillRenderObject"));
            Assert.AreEqual(1, Errors("for 5 soft clip"), "no shader for five levels; drawn with the plain one");
        }

        // ---- the spring mover

        [Test]
        public void BeginReusesTheMoverAndClearsItsCallback()
        {
            GameObject holder = panel.gameObject;
            UISpringMover mover = UISpringMover.Begin(holder, Vector3.one, 5f);
            mover.onArrived = () => {};
            Assert.AreSame(mover, UISpringMover.Begin(holder, Vector3.zero, 8f));
            Assert.IsNull(mover.onArrived);
            Assert.AreEqual(8f, mover.springStrength);
        }

        [Test]
        public void AMoverAtItsTargetStopsOnTheFirstStepAndRunsItsCallback()
        {
            UISpringMover mover = UISpringMover.Begin(panel.gameObject, panel.transform.localPosition, 10f);
            int arrivals = 0;
            UISpringMover seen = null;
            mover.onArrived = () => { ++arrivals; seen = UISpringMover.activeMover; };
            mover.Step();
            Assert.IsFalse(mover.enabled);
            Assert.AreEqual(1, arrivals);
            Assert.AreSame(mover, seen);
            Assert.IsNull(UISpringMover.activeMover);
        }

        [Test]
        public void AThrowingCallbackStillClearsTheActiveMover()
        {
            UISpringMover mover = UISpringMover.Begin(panel.gameObject, panel.transform.localPosition, 10f);
            mover.onArrived = () => { throw new InvalidOperationException("arrived"); };
            Assert.Throws<InvalidOperationException>(() => mover.Step());
            Assert.IsNull(UISpringMover.activeMover);
        }

        [Test]
        public void TheClipOffsetMovesAgainstThePanel()
        {
            SoftEdges(panel);
            Frames(3);
            UISpringMover mover = UISpringMover.Begin(panel.gameObject, panel.transform.localPosition + new Vector3(10f, 0f, 0f), 1000000f);
            mover.Step();
            Assert.AreEqual(10f, panel.transform.localPosition.x, 1e-3f);
            Assert.AreEqual(-10f, panel.clipOffset.x, 1e-3f);
        }
    }
}
