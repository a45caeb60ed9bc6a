using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The typed tweens over real components, each driven through the value the base hands it.
    [TestFixture]
    public class UIPropertyTweensTests : PanelFixture
    {
        [TestCase(0.25f, 88)]
        [TestCase(1.2f, 41)]
        public void SizesRoundAndOvershoot(float value, int expected)
        {
            QuadWidget widget = Quad("Sized", 0);
            var height = widget.gameObject.AddComponent<UIHeightTween>();
            var width = widget.gameObject.AddComponent<UIWidthTween>();
            height.startValue = width.startValue = 100;
            height.endValue = width.endValue = 51;
            height.ApplyValue(value, false);
            width.ApplyValue(value, false);
            Assert.AreEqual(expected, widget.height);
            Assert.AreEqual(expected, widget.width);
        }

        [Test]
        public void AlphaIsCutAtTheEnds()
        {
            QuadWidget widget = Quad("Faded", 0);
            var onWidget = widget.gameObject.AddComponent<UIAlphaTween>();
            var onPanel = panel.gameObject.AddComponent<UIAlphaTween>();
            foreach (UIAlphaTween tween in new[] { onWidget, onPanel })
            {
                tween.startValue = 0f;
                tween.endValue = 1f;
                tween.ApplyValue(1.2f, false);
            }
            Assert.AreEqual(1f, widget.GetAlpha());
            Assert.AreEqual(1f, panel.GetAlpha());
            onPanel.ApplyValue(0.25f, false);
            Assert.AreEqual(0.25f, panel.GetAlpha());
        }

        [Test]
        public void ColourReachesTheWidgetAndTheLightWhichGoesOutWhenBlack()
        {
            QuadWidget widget = Quad("Lit", 0);
            var light = widget.gameObject.AddComponent<Light>();
            var tween = widget.gameObject.AddComponent<UIColorTween>();
            tween.startValue = Color.white;
            tween.endValue = Color.black;
            tween.ApplyValue(0.5f, false);
            Color grey = new Color(0.5f, 0.5f, 0.5f, 1f);
            Assert.AreEqual(grey, widget.GetColor());
            Assert.AreEqual(grey, light.color);
            Assert.IsTrue(light.enabled);
            tween.ApplyValue(1f, true);
            Assert.IsFalse(light.enabled, "black");
            tween.endValue = new Color(0.003f, 0.003f, 0.003f, 1f);
            tween.ApplyValue(1f, true);
            Assert.IsFalse(light.enabled, "a sum below 0.01 is off");
            tween.ApplyValue(0.5f, false);
            Assert.IsTrue(light.enabled);
        }

        [Test]
        public void ColourTintsTheRenderersOwnMaterial()
        {
            GameObject holder = Make("Mesh");
            var shared = new Material(Shader.Find("UIKit/Colored"));
            shared.color = Color.white;
            var renderer = holder.AddComponent<MeshRenderer>();
            renderer.sharedMaterial = shared;
            var tween = holder.AddComponent<UIColorTween>();
            tween.startValue = Color.white;
            tween.endValue = Color.red;
            tween.ApplyValue(1f, true);
            Assert.AreEqual(Color.white, shared.color, "the shared material is left alone");
            Assert.AreNotSame(shared, renderer.sharedMaterial);
            Assert.AreEqual(Color.red, renderer.sharedMaterial.color);
            Object.DestroyImmediate(renderer.sharedMaterial);
            Object.DestroyImmediate(shared);
        }

        [Test]
        public void ColourWithoutTargetsLooksOnlyOnce()
        {
            GameObject holder = Make("Bare");
            var tween = holder.AddComponent<UIColorTween>();
            Assert.AreEqual(Color.black, tween.GetValue());
            Assert.IsTrue(tween.lookupDone);
            tween.SetValue(Color.red);
            var late = MakeChild("Late widget", holder).AddComponent<QuadWidget>();
            var own = holder.AddComponent<QuadWidget>();
            tween.SetValue(Color.green);
            Assert.AreEqual(Color.white, late.GetColor());
            Assert.AreEqual(Color.white, own.GetColor());
        }

        [TestCase(false, 45f, 90f, 1.2f, 99f)]
        [TestCase(true, 1f, 3f, 0.5f, 2f)]
        public void CameraValuesAreNotClamped(bool ortho, float from, float to, float value, float expected)
        {
            if (ortho)
            {
                var tween = eye.gameObject.AddComponent<UIOrthoSizeTween>();
                tween.startValue = from;
                tween.endValue = to;
                tween.ApplyValue(value, false);
                Assert.AreEqual(expected, eye.orthographicSize, 1e-4f);
            }
            else
            {
                var tween = eye.gameObject.AddComponent<UIFieldOfViewTween>();
                tween.startValue = from;
                tween.endValue = to;
                tween.ApplyValue(value, false);
                Assert.AreEqual(expected, eye.fieldOfView, 1e-4f);
            }
        }

        [Test]
        public void AnAnchoredWidgetMovesByWholePixelsWithItsAnchors()
        {
            QuadWidget widget = Quad("Anchored", 0);
            foreach (UIAnchorPoint anchor in new[] { widget.leftAnchor, widget.rightAnchor, widget.bottomAnchor, widget.topAnchor })
                anchor.target = panel.transform;
            widget.leftAnchor.absolute = 10;
            widget.rightAnchor.absolute = -10;
            widget.bottomAnchor.absolute = 20;
            widget.topAnchor.absolute = -20;
            Frames(2);
            var tween = widget.gameObject.AddComponent<UIPositionTween>();
            Vector3 before = widget.transform.localPosition;
            tween.startValue = before;
            tween.endValue = before + new Vector3(10.7f, -3.2f, 5f);
            tween.ApplyValue(1f, true);
            AssertNear(before + new Vector3(11f, -3f, 0f), widget.transform.localPosition, 1e-4f, "rounded, no z");
            Assert.AreEqual(new[] { 21, 1, 17, -23 },
                new[] { widget.leftAnchor.absolute, widget.rightAnchor.absolute, widget.bottomAnchor.absolute, widget.topAnchor.absolute });

            tween.useWorldSpace = true;
            Vector3 world = widget.transform.position + new Vector3(0.123f, 0.456f, 0.5f);
            tween.SetValue(world);
            AssertNear(world, widget.transform.position, 1e-5f, "world space");
            Assert.AreEqual(21, widget.leftAnchor.absolute, "anchors untouched");

            QuadWidget loose = Quad("Loose", 0);
            var free = loose.gameObject.AddComponent<UIPositionTween>();
            free.startValue = Vector3.zero;
            free.endValue = new Vector3(10.7f, -3.2f, 2f);
            free.ApplyValue(1f, true);
            Assert.AreEqual(new Vector3(10.7f, -3.2f, 2f), loose.transform.localPosition);
        }

        [Test]
        public void RotationGoesTheLongWayAndScaleOvershoots()
        {
            GameObject holder = Make("Turned");
            var turn = holder.AddComponent<UIRotationTween>();
            turn.endValue = new Vector3(0f, 0f, 350f);
            turn.ApplyValue(0.5f, false);
            Assert.AreEqual(175f, holder.transform.localRotation.eulerAngles.z, 1e-3f);
            var grow = holder.AddComponent<UIScaleTween>();
            grow.endValue = new Vector3(2f, 2f, 2f);
            grow.ApplyValue(1.2f, false);
            AssertNear(new Vector3(2.2f, 2.2f, 2.2f), holder.transform.localScale, 1e-5f, "scale");
        }

        [Test]
        public void TheTransformTweenMovesBetweenPoses()
        {
            GameObject mover = Make("Mover");
            mover.transform.position = new Vector3(1f, 1f, 1f);
            var tween = mover.AddComponent<UITransformTween>();
            tween.ApplyValue(0.5f, false);
            Assert.IsNull(tween.ownTransform, "without an end nothing at all");
            Assert.AreEqual(new Vector3(1f, 1f, 1f), mover.transform.position);

            Transform a = Make("A").transform, b = Make("B").transform;
            a.position = new Vector3(0f, 0f, 0f);
            b.position = new Vector3(10f, 20f, 30f);
            b.rotation = Quaternion.Euler(0f, 90f, 0f);
            b.localScale = new Vector3(3f, 3f, 3f);
            tween.startTransform = a;
            tween.endTransform = b;
            tween.ApplyValue(0.5f, false);
            AssertNear(new Vector3(5f, 10f, 15f), mover.transform.position, 1e-4f, "position");
            AssertNear(new Vector3(2f, 2f, 2f), mover.transform.localScale, 1e-5f, "scale");
            Assert.AreEqual(45f, mover.transform.rotation.eulerAngles.y, 1e-3f, "the spherical midpoint");

            // Without a start, the pose the tween found on its first call (above) is the start.
            tween.startTransform = null;
            mover.transform.position = new Vector3(100f, 100f, 100f);
            tween.ApplyValue(0f, false);
            AssertNear(new Vector3(1f, 1f, 1f), mover.transform.position, 1e-4f, "the origin, taken once");

            tween.reparentWhenDone = true;
            tween.ApplyValue(1f, false);
            Assert.IsNull(mover.transform.parent);
            tween.ApplyValue(1f, true);
            Assert.AreSame(b, mover.transform.parent);
        }

        [Test]
        public void BeginTakesTheCurrentValueAndWaitsForTheFirstUpdate()
        {
            QuadWidget widget = Quad("Begun", 0);
            Frames(1);
            widget.transform.localPosition = new Vector3(4f, 5f, 0f);
            var move = UIPositionTween.Begin(widget.gameObject, 1f, new Vector3(40f, 5f, 0f));
            var wide = UIWidthTween.Begin(widget, 1f, 300);
            var tint = UIColorTween.Begin(widget.gameObject, 1f, Color.black);
            var zoom = UIFieldOfViewTween.Begin(eye.gameObject, 1f, 90f);
            float fov = eye.fieldOfView;
            Assert.AreEqual(new Vector3(4f, 5f, 0f), move.startValue);
            Assert.AreEqual(new Vector3(40f, 5f, 0f), move.endValue);
            Assert.AreEqual(100, wide.startValue);
            Assert.AreEqual(300, wide.endValue);
            Assert.AreEqual(Color.white, tint.startValue);
            Assert.AreEqual(fov, zoom.startValue);
            Assert.AreEqual(new Vector3(4f, 5f, 0f), widget.transform.localPosition, "untouched until the first update");
            Assert.AreEqual(100, widget.width);
            Assert.AreEqual(Color.white, widget.GetColor());
            Frames(3);
            Assert.Greater(widget.transform.localPosition.x, 4f);
            Assert.Greater(widget.width, 100);
            Assert.Greater(eye.fieldOfView, fov);

            var snap = UIScaleTween.Begin(widget.gameObject, 0f, new Vector3(2f, 2f, 2f));
            Assert.AreEqual(new Vector3(2f, 2f, 2f), widget.transform.localScale, "no duration: the end at once");
            Assert.IsFalse(snap.enabled);
            var turn = UIRotationTween.Begin(widget.gameObject, -1f, Quaternion.Euler(0f, 0f, 90f));
            Assert.AreEqual(90f, widget.transform.localRotation.eulerAngles.z, 1e-3f);
            Assert.IsFalse(turn.enabled);
        }
    }
}
