using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UIWidgetTests : PanelFixture
    {
        // A widget under the panel, started (attached) by one frame.
        QuadWidget Started(string name, int depth = 0)
        {
            QuadWidget widget = Quad(name, depth);
            Frames(1);
            return widget;
        }

        static float Left(UIWidget w) { return w.GetWorldCorners()[0].x; }

        static float Right(UIWidget w) { return w.GetWorldCorners()[2].x; }

        [Test]
        public void ANewWidgetIsAWhiteCentredHundredSquareAtDepthZero()
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            Assert.AreEqual(100, widget.width);
            Assert.AreEqual(100, widget.height);
            Assert.AreEqual(Color.white, widget.color);
            Assert.AreEqual(UIPivot.Center, widget.pivot);
            Assert.AreEqual(0, widget.depth);
            Assert.IsTrue(widget.changed);
        }

        // Any collider component counts, enabled or not; none, or one removed, does not.
        [TestCase("none", false)]
        [TestCase("box", true)]
        [TestCase("sphere", true)]
        [TestCase("disabled box", true)]
        [TestCase("box removed", false)]
        public void HasColliderAsksForAnyColliderComponent(string kind, bool expected)
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            GameObject go = widget.gameObject;
            if (kind == "sphere")
                go.AddComponent<SphereCollider>();
            else if (kind != "none")
            {
                var box = go.AddComponent<BoxCollider>();
                if (kind == "disabled box")
                    box.enabled = false;
                if (kind == "box removed")
                    Object.DestroyImmediate(box);
            }
            Assert.AreEqual(expected, widget.HasCollider());
        }

        [Test]
        public void SizesKeepTheMinimumAndTheAspectLock()
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            widget.SetWidth(1);
            Assert.AreEqual(2, widget.width, "the minimum");
            widget.aspectLock = UIAspectLock.ByHeight;
            widget.SetWidth(50);
            Assert.AreEqual(2, widget.width, "the width follows the height");
            widget.aspectLock = UIAspectLock.ByWidth;
            widget.aspectRatio = 2f;
            widget.SetSize(100, 7);
            Assert.AreEqual(50, widget.height);
            widget.aspectLock = UIAspectLock.Free;
            widget.SetSize(200, 50);
            Assert.AreEqual(4f, widget.aspectRatio);
            widget.SetSize(0, 0);
            Assert.AreEqual(2, widget.width, "a zero size is raised to the minimum");
            Assert.AreEqual(2, widget.height);
            Assert.AreEqual(1f, widget.aspectRatio, "and the free ratio stays finite");
        }

        // Anchored to a 100-wide target so the widget starts at width 100, centred on it.
        QuadWidget Anchored(UIPivot pivot, bool left, bool right)
        {
            GameObject target = MakeChild("Target", panel.gameObject);
            var box = target.AddComponent<BoxRect>();
            box.left = -50f;
            box.right = 50f;
            QuadWidget widget = Quad("W", 0);
            widget.pivot = pivot;
            if (left)
                widget.leftAnchor.target = target.transform;
            if (right)
            {
                widget.rightAnchor.target = target.transform;
                widget.rightAnchor.relative = 1f;
            }
            widget.ResolveAnchors();
            widget.anchorFrame = -1;
            widget.Update();
            return widget;
        }

        [TestCase(UIPivot.Center, 105, -52f, 52f, 104)]
        [TestCase(UIPivot.Left, 110, -50f, 60f, 110)]
        [TestCase(UIPivot.Right, 110, -60f, 50f, 110)]
        public void AWidthOnBothAnchorsMovesTheEdgesTheirPivotAllows(UIPivot pivot, int wanted, float left, float right, int width)
        {
            QuadWidget widget = Anchored(pivot, true, true);
            Assert.AreEqual(100, widget.width);
            widget.SetWidth(wanted);
            Assert.AreEqual(width, widget.width);
            Assert.AreEqual(left, Left(widget), 1e-3f, "left edge");
            Assert.AreEqual(right, Right(widget), 1e-3f, "right edge");
            widget.anchorFrame = -1;
            widget.Update();
            Assert.AreEqual(width, widget.width, "the anchors were re-based on the new edges");
        }

        [Test]
        public void WithOnlyTheLeftAnchorTheRightEdgeMoves()
        {
            QuadWidget widget = Anchored(UIPivot.Center, true, false);
            float left = Left(widget);
            widget.SetWidth(110);
            Assert.AreEqual(left, Left(widget), 1e-3f);
            Assert.AreEqual(left + 110f, Right(widget), 1e-3f);
        }

        [Test]
        public void ThePivotMovesTheTransformNotTheRectangle()
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            Vector3[] before = (Vector3[])widget.GetWorldCorners().Clone();
            widget.SetPivot(UIPivot.BottomLeft);
            AssertNear(new Vector3(-50f, -50f, 0f), widget.transform.localPosition, 1e-4f, "transform");
            Vector3[] after = widget.GetWorldCorners();
            for (int i = 0; i < 4; ++i)
                AssertNear(before[i], after[i], 1e-4f, "corner " + i);
        }

        [Test]
        public void SetRectPlacesOnWholePixelsWithEvenCentredSizes()
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            widget.SetRect(10.4f, 20.6f, 101f, 51f);
            AssertNear(new Vector3(61f, 46f, 0f), widget.transform.localPosition, 1e-4f, "position");
            Assert.AreEqual(100, widget.width);
            Assert.AreEqual(50, widget.height);
        }

        [TestCase(0f, 0f, 1f, 1f, -50f, -50f, 50f, 50f)]
        [TestCase(0.25f, 0f, 1f, 0.5f, -25f, -50f, 50f, 0f)]
        public void TheDrawRectFollowsTheVisibleRegion(float x, float y, float z, float w, float l, float b, float r, float t)
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            widget.SetVisibleRegion(new Vector4(x, y, z, w));
            AssertNear(new Vector4(l, b, r, t), widget.GetDrawRect(), 1e-4f, "draw rect");
        }

        [Test]
        public void AColourChangeRefreshesTheChildrenOnlyWhenTheAlphaChanges()
        {
            QuadWidget parent = Started("Parent");
            QuadWidget child = Quad("Child", 1, parent.gameObject);
            Frames(1);
            Assert.AreSame(parent, child.parentRect);
            Frames(1);
            Assert.IsFalse(parent.changed);
            Assert.IsFalse(child.changed);
            parent.SetColor(new Color(1f, 0f, 0f, 1f));
            Assert.IsTrue(parent.changed);
            Assert.IsFalse(child.changed, "same alpha: only the widget");
            Frames(1);
            parent.SetColor(new Color(1f, 0f, 0f, 0.5f));
            Assert.IsTrue(child.changed, "another alpha: the child rectangles too");
        }

        [Test]
        public void EqualDepthsOrderByMaterialWhicheverComesFirst()
        {
            Material m1 = QuadWidget.MakeMaterial(), m2 = QuadWidget.MakeMaterial();
            if (m1.GetInstanceID() > m2.GetInstanceID())
            {
                Material swap = m1;
                m1 = m2;
                m2 = swap;
            }
            QuadWidget a = Make("A").AddComponent<QuadWidget>(), b = Make("B").AddComponent<QuadWidget>();
            QuadWidget none = Make("None").AddComponent<QuadWidget>();
            a.SetMaterial(m1);
            b.SetMaterial(m2);
            none.SetMaterial(null);
            Assert.AreEqual(-1, UIWidget.CompareWithinPanel(a, b));
            Assert.AreEqual(1, UIWidget.CompareWithinPanel(b, a));
            Assert.AreEqual(-1, UIWidget.CompareWithinPanel(b, none), "a material before none");
            Assert.AreEqual(1, UIWidget.CompareWithinPanel(none, a));
            b.depth = -1;
            Assert.AreEqual(1, UIWidget.CompareWithinPanel(a, b), "depth first");
            Object.DestroyImmediate(m1);
            Object.DestroyImmediate(m2);
        }

        [Test]
        public void AnAlmostTransparentWidgetClearsItsGeometryOnce()
        {
            QuadWidget widget = Started("W");
            Frames(1);
            Assert.IsTrue(widget.HasGeometry());
            widget.SetAlpha(0.001f);
            Assert.IsFalse(widget.visibleByAlpha, "not visible by alpha");
            Frames(1);
            Assert.IsFalse(widget.HasGeometry(), "the geometry is cleared");
            Assert.IsFalse(widget.RebuildGeometry(Time.frameCount + 1), "and stays so");
            Assert.AreEqual(0, panel.drawBatches.count, "the emptied batch is released");
        }

        [TestCase(0.0005f, false, false)]
        [TestCase(0.002f, false, true)]
        [TestCase(0.002f, true, false)]
        public void AMoveCountsAboveTheTolerance(float distance, bool frozen, bool expectMoved)
        {
            QuadWidget widget = Started("W");
            Frames(1);
            panel.freezeWidgetTransforms = frozen;
            widget.transform.localPosition += new Vector3(distance, 0f, 0f);
            widget.changed = false;
            Assert.AreEqual(expectMoved, widget.CheckMoved(Time.frameCount));
            Assert.AreEqual(expectMoved, widget.moved);
        }

        [Test]
        public void AMoveReTransformsWithoutRefilling()
        {
            QuadWidget widget = Started("W");
            Frames(1);
            int fills = widget.fills;
            widget.transform.localPosition += new Vector3(7f, 0f, 0f);
            Frames(1);
            Assert.AreEqual(fills, widget.fills, "FillGeometry not called");
            Assert.AreEqual(7f - 50f, widget.geometry.panelVertices[0].x, 1e-4f, "re-transformed");
        }

        [Test]
        public void TheHitDepthAddsAThousandPanelDepths()
        {
            panel.SetDepth(2);
            QuadWidget widget = Started("W", 3);
            Assert.AreEqual(2003, widget.GetHitDepth());
        }

        [Test]
        public void AnchoredToAPlainTargetWithoutCameraItKeepsItsPositionPlusOffsets()
        {
            eye.cullingMask = 0;
            GameObject target = Make("Target");
            target.layer = 7;
            var widget = Make("W").AddComponent<QuadWidget>();
            widget.transform.localPosition = new Vector3(5f, 6f, 0f);
            widget.AnchorTo(target, -10, -20, 10, 20);
            AssertNear(new Vector3(5f, 6f, 0f), widget.transform.localPosition, 1e-4f, "position");
            Assert.AreEqual(20, widget.width);
            Assert.AreEqual(40, widget.height);
        }

        [Test]
        public void AScaledWidgetTakesItsSizeFromTheScaleAtStart()
        {
            QuadWidget widget = Quad("W", 0);
            widget.transform.localScale = new Vector3(200f, 50f, 1f);
            Frames(1);
            Assert.AreEqual(200, widget.width);
            Assert.AreEqual(50, widget.height);
            Assert.AreEqual(Vector3.one, widget.transform.localScale);
        }

        [Test]
        public void AWidgetOnAnotherLayerMovesToThePanelsLayerWithOneWarning()
        {
            panel.gameObject.layer = 5;
            QuadWidget widget = Quad("W", 0);
            widget.gameObject.layer = 0;
            Frames(2);
            Assert.AreEqual(5, widget.gameObject.layer);
            Assert.AreEqual(1, Warnings("moved to the panel's layer"));
        }

        [Test]
        public void SnapToPixelsRoundsThePositionAndKeepsTheScalesSigns()
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            widget.transform.localPosition = new Vector3(1.4f, 2.6f, 0.5f);
            widget.transform.localScale = new Vector3(-2f, 3f, 5f);
            widget.SnapToPixels();
            Assert.AreEqual(new Vector3(1f, 3f, 0f), widget.transform.localPosition);
            Assert.AreEqual(new Vector3(-1f, 1f, 1f), widget.transform.localScale);
        }

        [Test]
        public void TheBaseTakesNoMaterialTextureOrShader()
        {
            var widget = Make("W").AddComponent<PlainWidget>();
            Assert.Throws<NotImplementedException>(() => widget.SetMaterial(null));
            Assert.Throws<NotImplementedException>(() => widget.SetMainTexture(null));
            Assert.Throws<NotImplementedException>(() => widget.SetShader(null));
            Assert.IsNull(widget.GetShader());
        }

        [TestCase(0f, 3f, 102, 1f)]
        [TestCase(-3f, 3f, 106, 0f)]
        public void MoveEdgesOfACentredWidgetGrowsEvenly(float left, float right, int width, float centre)
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            UIMath.MoveEdges(widget, left, 0f, right, 0f);
            Assert.AreEqual(width, widget.width);
            Assert.AreEqual(centre, widget.transform.localPosition.x, 1e-4f, "centre");
        }

        [Test]
        public void DraggingTheCentreAsksForASize()
        {
            var widget = Make("W").AddComponent<QuadWidget>();
            widget.height = 50;
            UIMath.DragPivot(widget, UIPivot.Center, 105f, 50f);
            Assert.AreEqual(-52f, Left(widget), 1e-4f);
            Assert.AreEqual(52f, Right(widget), 1e-4f);
            UIMath.DragPivot(widget, UIPivot.Right, 10f, 0f);
            Assert.AreEqual(62f, Right(widget), 1e-4f, "a side pivot drags its edge");
            Assert.AreEqual(-52f, Left(widget), 1e-4f);
        }

        [Test]
        public void ShiftRectMovesByWholePixelsAndShiftsEveryAnchor()
        {
            GameObject target = MakeChild("Target", panel.gameObject);
            target.AddComponent<BoxRect>();
            var widget = MakeChild("W", panel.gameObject).AddComponent<QuadWidget>();
            widget.AnchorTo(target, 0, 0, 0, 0);
            Vector3 before = widget.transform.localPosition;
            UIMath.ShiftRect(widget, 2.5f, -1.5f);
            AssertNear(before + new Vector3(3f, -1f, 0f), widget.transform.localPosition, 1e-4f, "position");
            Assert.AreEqual(3, widget.leftAnchor.absolute);
            Assert.AreEqual(3, widget.rightAnchor.absolute);
            Assert.AreEqual(-1, widget.bottomAnchor.absolute);
            Assert.AreEqual(-1, widget.topAnchor.absolute);
        }

        [Test]
        public void AbsoluteBoundsCountEnabledWidgetsOnly()
        {
            GameObject holder = Make("Holder");
            var on = MakeChild("On", holder).AddComponent<QuadWidget>();
            on.transform.localPosition = new Vector3(10f, 0f, 0f);
            var off = MakeChild("Off", holder).AddComponent<QuadWidget>();
            off.transform.localPosition = new Vector3(500f, 0f, 0f);
            off.enabled = false;
            Bounds bounds = UIMath.CalculateAbsoluteBounds(holder.transform);
            AssertNear(new Vector3(-40f, -50f, 0f), bounds.min, 1e-3f, "min");
            AssertNear(new Vector3(60f, 50f, 0f), bounds.max, 1e-3f, "max");
            Assert.AreEqual(Vector3.zero, UIMath.CalculateAbsoluteBounds(null).size);
            GameObject bare = Make("Bare");
            bare.transform.position = new Vector3(3f, 4f, 5f);
            Bounds empty = UIMath.CalculateAbsoluteBounds(bare.transform);
            Assert.AreEqual(new Vector3(3f, 4f, 5f), empty.center);
            Assert.AreEqual(Vector3.zero, empty.size);
            Bounds relative = UIMath.CalculateRelativeBounds(on.transform, holder.transform);
            AssertNear(new Vector3(-50f, -50f, 0f), relative.min, 1e-3f, "relative min");
        }

        [Test]
        public void BrokenNumbersDrawNothingAndRaiseNothing()
        {
            QuadWidget nan = Quad("NaN", 1);
            QuadWidget fine = Quad("Fine", 2);
            Frames(1);
            nan.transform.localPosition = new Vector3(float.NaN, 0f, 0f);
            nan.transform.localScale = new Vector3(float.NaN, 1f, 1f);
            nan.SetVisibleRegion(new Vector4(-3f, 2f, 7f, -1f));
            nan.SetSize(int.MinValue, int.MaxValue);
            Assert.DoesNotThrow(() => Frames(2));
            Assert.IsTrue(fine.HasGeometry());
            Assert.AreEqual(0, Errors(""), "nothing is reported");
        }
    }

    // The widget base as it stands: no material, texture or shader.
    public class PlainWidget : UIWidget {}
}
