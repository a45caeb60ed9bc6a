using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    [TestFixture]
    public class UISizeFitterTests : ScreenFitFixture
    {
        UISizeFitter Fitter(GameObject target, GameObject container, UIFitMode mode)
        {
            var fitter = target.AddComponent<UISizeFitter>();
            fitter.containerObject = container;
            fitter.fitMode = mode;
            return fitter;
        }

        // The own widget starts 100 x 100; the container is a widget of the panel.
        [TestCase(UIFitMode.Cover, 1024, 768, 1f, 1f, 1f, 1f, 0f, 0f, 1024, 1024)]
        [TestCase(UIFitMode.Contain, 1024, 768, 1f, 1f, 1f, 1f, 0f, 0f, 768, 768)]
        [TestCase(UIFitMode.Cover, 400, 800, 1f, 1f, 2f, 1f, 0f, 0f, 1600, 800)]
        [TestCase(UIFitMode.Contain, 400, 800, 1f, 1f, 2f, 1f, 0f, 0f, 400, 200)]
        [TestCase(UIFitMode.Width, 400, 300, 0.5f, 1f, 1f, 1f, 10f, 0f, 190, 100)]
        [TestCase(UIFitMode.Height, 400, 300, 1f, 0.5f, 1f, 1f, 0f, 10f, 100, 140)]
        [TestCase(UIFitMode.WidthAndHeight, 400, 200, 0.5f, 0.25f, 1f, 1f, 0f, 10f, 200, 40)]
        [TestCase(UIFitMode.HeightBased, 50, 300, 2f, 1f, 1f, 1f, 0f, 0f, 600, 300)]
        [TestCase(UIFitMode.Off, 400, 300, 1f, 1f, 1f, 1f, 0f, 0f, 100, 100)]
        // A container of size 0 asks for size 0: the widget keeps its minimum.
        [TestCase(UIFitMode.WidthAndHeight, 0, 0, 1f, 1f, 1f, 1f, 0f, 0f, 2, 2)]
        public void TheOwnWidgetTakesTheModesSize(UIFitMode mode, int cw, int ch, float rx, float ry, float refX, float refY,
                                                  float mx, float my, int width, int height)
        {
            QuadWidget container = Box("Container", cw, ch, 30f, 20f);
            QuadWidget own = Box("Own", 100, 100);
            UISizeFitter fitter = Fitter(own.gameObject, container.gameObject, mode);
            fitter.relativeScale = new Vector2(rx, ry);
            fitter.referenceSize = new Vector2(refX, refY);
            fitter.borderMargin = new Vector2(mx, my);
            Frames(1);
            Assert.AreEqual(width, own.width, "width");
            Assert.AreEqual(height, own.height, "height");
            Assert.AreEqual(Vector3.one, own.transform.localScale);
        }

        [TestCase(UIFitMode.Cover, 0f, 1f)]
        [TestCase(UIFitMode.Contain, 1f, 0f)]
        [TestCase(UIFitMode.Cover, -1f, 1f)]
        [TestCase(UIFitMode.Contain, float.NaN, 1f)]
        public void AReferenceSideOfZeroOrLessChangesNothingAndWarnsOnce(UIFitMode mode, float refX, float refY)
        {
            QuadWidget container = Box("Container", 400, 300);
            QuadWidget own = Box("Own", 100, 60);
            UISizeFitter fitter = Fitter(own.gameObject, container.gameObject, mode);
            fitter.fitOnce = false;
            fitter.referenceSize = new Vector2(refX, refY);
            Frames(3);
            Assert.AreEqual(100, own.width);
            Assert.AreEqual(60, own.height);
            Assert.AreEqual(1, Warnings(UISizeFitter.kBadReferenceWarning));
            fitter.referenceSize = Vector2.one;
            Frames(1);
            Assert.AreEqual(mode == UIFitMode.Cover ? 400 : 300, own.width);
        }

        [Test]
        public void AnOwnSpriteLosesTheMarginInAtlasPixels()
        {
            UISpriteAtlas atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "white", 0, 0, 8, 8);
            atlas.pixelSize = 2f;
            QuadWidget container = Box("Container", 200, 100);
            var sprite = MakeChild("Sprite", panel.gameObject).AddComponent<UISpriteWidget>();
            sprite.SetAtlas(atlas);
            sprite.SetSpriteName("white");
            UISizeFitter fitter = Fitter(sprite.gameObject, container.gameObject, UIFitMode.WidthAndHeight);
            fitter.borderMargin = new Vector2(5f, 5f);
            Frames(1);
            Assert.AreEqual(190, sprite.width);
            Assert.AreEqual(90, sprite.height);
        }

        [Test]
        public void AnOwnPanelTakesTheSizeAsItsClipRegionAroundItsCentre()
        {
            QuadWidget container = Box("Container", 400, 200);
            UIPanel own = ChildPanel("Own", panel.gameObject);
            own.clipRegion = new Vector4(5f, 6f, 300f, 200f);
            UISizeFitter fitter = Fitter(own.gameObject, container.gameObject, UIFitMode.WidthAndHeight);
            fitter.borderMargin = new Vector2(10f, 20f);
            Frames(1);
            AssertNear(new Vector4(5f, 6f, 390f, 180f), own.GetBaseClipRegion(), 1e-4f, "clip region");
        }

        [TestCase(UIFitMode.Width, 190f, 3f)]
        [TestCase(UIFitMode.WidthAndHeight, 190f, 300f)]
        public void WithoutWidgetOrPanelTheLocalScaleIsTheSize(UIFitMode mode, float x, float y)
        {
            QuadWidget container = Box("Container", 400, 300);
            GameObject own = MakeChild("Own", panel.gameObject);
            own.transform.localScale = new Vector3(2f, 3f, 4f);
            UISizeFitter fitter = Fitter(own, container.gameObject, mode);
            fitter.relativeScale = new Vector2(0.5f, 1f);
            fitter.borderMargin = new Vector2(10f, 0f);
            Frames(1);
            AssertNear(new Vector3(x, y, 4f), own.transform.localScale, 1e-4f, "scale");
        }

        [Test]
        public void TheWidgetsUnderAnObjectAreItsContainer()
        {
            GameObject group = MakeChild("Group", panel.gameObject);
            Box("Left", 20, 20, -30f, 0f, group);
            Box("Right", 20, 40, 30f, 5f, group);
            QuadWidget own = Box("Own", 10, 10);
            UISizeFitter fitter = Fitter(own.gameObject, group, UIFitMode.WidthAndHeight);
            Frames(1);
            AssertRect(new Rect(-40f, -15f, 80f, 40f), fitter.containerRect, 1e-3f);
            Assert.AreEqual(80, own.width);
            Assert.AreEqual(40, own.height);
        }

        // The camera's pixels in the units of the scaler's active height (720 over 640 pixels).
        [Test]
        public void TheCameraContainerIsMeasuredInUIUnits()
        {
            SetScreen(1136, 640);
            root.GetComponent<UIScreenScaler>().designHeight = 720;
            QuadWidget own = Box("Own", 10, 10);
            UISizeFitter fitter = Fitter(own.gameObject, null, UIFitMode.WidthAndHeight);
            Frames(1);
            Assert.AreSame(eye, fitter.fitCamera);
            Assert.AreEqual(1278, own.width);
            Assert.AreEqual(720, own.height);
        }

        // Without a scaler above the object they are taken as they are (a widget would join the
        // root, so the object is a plain one and takes the size as its scale).
        [Test]
        public void WithoutScalerTheCameraContainerIsInPixels()
        {
            SetScreen(1136, 640);
            GameObject own = Make("Own");
            UISizeFitter fitter = Fitter(own, null, UIFitMode.WidthAndHeight);
            Frames(1);
            Assert.AreSame(eye, fitter.fitCamera);
            AssertNear(new Vector3(1136f, 640f, 1f), own.transform.localScale, 0f, "scale");
        }

        [Test]
        public void AOneShotFitterFitsAtStartThenOnlyOnScreenSizeChanges()
        {
            WatchScreenSize();
            UIPanel screenPanel = ChildPanel("Screen", root);
            QuadWidget own = Box("Own", 10, 10);
            UISizeFitter fitter = Fitter(own.gameObject, screenPanel.gameObject, UIFitMode.WidthAndHeight);
            Frames(1);
            Assert.IsTrue(fitter.hasStarted);
            Assert.IsFalse(fitter.enabled);
            Assert.AreEqual(160, own.width);
            own.SetWidth(10);
            Frames(2);
            Assert.AreEqual(10, own.width, "switched off");
            SetScreen(240, 120);
            Frames(1);
            Assert.AreEqual(240, own.width, "after the change");
            Assert.AreEqual(120, own.height);
            Assert.IsFalse(fitter.enabled);
        }

        [Test]
        public void AFitterThatIsNotOneShotFollowsItsContainerEveryFrame()
        {
            QuadWidget container = Box("Container", 100, 40);
            QuadWidget own = Box("Own", 10, 10);
            UISizeFitter fitter = Fitter(own.gameObject, container.gameObject, UIFitMode.Width);
            fitter.fitOnce = false;
            Frames(1);
            container.SetWidth(60);
            Frames(1);
            Assert.IsTrue(fitter.enabled);
            Assert.AreEqual(60, own.width);
        }

        [Test]
        public void TheLegacyContainerBecomesTheContainerAtStart()
        {
            QuadWidget container = Box("Container", 100, 40);
            QuadWidget own = Box("Own", 10, 10);
            UISizeFitter fitter = Fitter(own.gameObject, null, UIFitMode.WidthAndHeight);
            fitter.legacyWidgetContainer = container;
            Frames(1);
            Assert.AreSame(container.gameObject, fitter.containerObject);
            Assert.IsNull(fitter.legacyWidgetContainer);
            Assert.AreEqual(100, own.width);
        }

        // With a screen of height 0 the scaler's screen panel has no defined size.
        [Test]
        public void AContainerOfUndefinedSizeChangesNothing()
        {
            GameObject own = MakeChild("Own", panel.gameObject);
            own.transform.localScale = new Vector3(2f, 3f, 4f);
            UISizeFitter fitter = Fitter(own, panel.gameObject, UIFitMode.WidthAndHeight);
            SetScreen(0, 0);
            Frames(1);
            AssertNear(new Vector3(2f, 3f, 4f), own.transform.localScale, 0f, "scale");
            Assert.IsTrue(fitter.enabled);
        }

        [Test]
        public void ADestroyedFitterHearsNoMoreScreenSizeChanges()
        {
            WatchScreenSize();
            QuadWidget own = Box("Own", 10, 10);
            UISizeFitter fitter = Fitter(own.gameObject, panel.gameObject, UIFitMode.WidthAndHeight);
            Frames(1);
            Assert.IsNotNull(UICamera.screenSizeChanged);
            Object.DestroyImmediate(fitter);
            Assert.IsNull(UICamera.screenSizeChanged);
            SetScreen(240, 120);
            Frames(1);
            Assert.AreEqual(160, own.width);
        }
    }
}
