using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // A 400 x 600 screen seen by an orthographic reference camera on which world x and y are
    // screen pixels; markers placed at screen pixels; the fitted camera on an object of its own.
    [TestFixture]
    public class UIViewportFitterTests : KitFixture
    {
        Camera reference;
        Camera preview;
        UIViewportFitter fitter;
        Transform topLeft, bottomRight;

        [SetUp]
        public void MakeCameras()
        {
            SetScreen(400, 600);
            reference = Add<Camera>("Reference");
            reference.orthographic = true;
            reference.orthographicSize = 300f;
            reference.nearClipPlane = 0.1f;
            reference.farClipPlane = 100f;
            reference.transform.position = new Vector3(200f, 300f, -10f);
            preview = Add<Camera>("Preview");
            preview.orthographic = true;
            fitter = preview.gameObject.AddComponent<UIViewportFitter>();
            fitter.referenceCamera = reference;
            topLeft = Make("Top left").transform;
            bottomRight = Make("Bottom right").transform;
            Place(topLeft, 100f, 500f);
            Place(bottomRight, 300f, 100f);
            fitter.topLeftMarker = topLeft;
            fitter.bottomRightMarker = bottomRight;
        }

        void Place(Transform marker, float x, float y) { marker.position = reference.ScreenToWorldPoint(new Vector3(x, y, 10f)); }

        static void AssertViewport(Rect expected, Rect actual)
        {
            Assert.AreEqual(expected.x, actual.x, 1e-5f, "x");
            Assert.AreEqual(expected.y, actual.y, 1e-5f, "y");
            Assert.AreEqual(expected.width, actual.width, 1e-5f, "width");
            Assert.AreEqual(expected.height, actual.height, 1e-5f, "height");
        }

        [TestCase(1f, 2f / 3f)]
        [TestCase(3f, 2f)]
        public void TheMarkersGiveTheViewportAndTheOrthographicSize(float baseSize, float size)
        {
            fitter.baseOrthoSize = baseSize;
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreSame(preview, fitter.ownCamera);
            AssertViewport(new Rect(0.25f, 1f / 6f, 0.5f, 2f / 3f), preview.rect);
            Assert.AreEqual(size, preview.orthographicSize, 1e-5f);
        }

        [Test]
        public void UnchangedMarkersAssignNothing()
        {
            TestCalls.RunPlayerLoopFrames(2);
            Matrix4x4 unused = preview.projectionMatrix;
            int before = RenderCalls.ProjectionRecomputes(preview);
            for (int i = 0; i < 3; ++i)
            {
                TestCalls.RunPlayerLoopFrames(1);
                unused = preview.projectionMatrix;
            }
            Assert.AreEqual(before, RenderCalls.ProjectionRecomputes(preview));
            Place(bottomRight, 300f, 200f);
            TestCalls.RunPlayerLoopFrames(1);
            unused = preview.projectionMatrix;
            Assert.Greater(RenderCalls.ProjectionRecomputes(preview), before, "a moved marker is followed");
            AssertViewport(new Rect(0.25f, 1f / 3f, 0.5f, 0.5f), preview.rect);
        }

        [Test]
        public void AMissingMarkerSkipsTheFrame()
        {
            fitter.bottomRightMarker = null;
            TestCalls.RunPlayerLoopFrames(1);
            AssertViewport(new Rect(0f, 0f, 1f, 1f), preview.rect);
            fitter.bottomRightMarker = bottomRight;
            TestCalls.RunPlayerLoopFrames(1);
            Object.DestroyImmediate(topLeft.gameObject);
            Place(bottomRight, 300f, 200f);
            TestCalls.RunPlayerLoopFrames(1);
            AssertViewport(new Rect(0.25f, 1f / 6f, 0.5f, 2f / 3f), preview.rect);
            Assert.AreEqual(0, Warnings(""));
        }

        // Markers in the wrong order enclose no area: the last valid viewport stays, with one
        // warning until a valid frame comes again.
        [TestCase(300f, 500f, 100f, 100f)]
        [TestCase(100f, 100f, 300f, 500f)]
        [TestCase(100f, 500f, 100f, 100f)]
        public void SwappedMarkersKeepTheLastValidViewportAndWarnOnce(float tlx, float tly, float brx, float bry)
        {
            TestCalls.RunPlayerLoopFrames(1);
            Place(topLeft, tlx, tly);
            Place(bottomRight, brx, bry);
            TestCalls.RunPlayerLoopFrames(3);
            AssertViewport(new Rect(0.25f, 1f / 6f, 0.5f, 2f / 3f), preview.rect);
            Assert.AreEqual(2f / 3f, preview.orthographicSize, 1e-5f);
            Assert.AreEqual(1, Warnings(UIViewportFitter.kEmptyAreaWarning));
            Place(topLeft, 100f, 500f);
            Place(bottomRight, 300f, 100f);
            TestCalls.RunPlayerLoopFrames(1);
            Place(topLeft, tlx, tly);
            Place(bottomRight, brx, bry);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(2, Warnings(UIViewportFitter.kEmptyAreaWarning));
        }

        // Seen through a perspective camera from behind, the markers' projections swap corners.
        [Test]
        public void MarkersBehindAPerspectiveCameraKeepTheLastValidViewport()
        {
            TestCalls.RunPlayerLoopFrames(1);
            reference.orthographic = false;
            reference.transform.position = Vector3.zero;
            topLeft.position = new Vector3(-1f, 1f, -5f);
            bottomRight.position = new Vector3(1f, -1f, -5f);
            TestCalls.RunPlayerLoopFrames(2);
            AssertViewport(new Rect(0.25f, 1f / 6f, 0.5f, 2f / 3f), preview.rect);
            Assert.AreEqual(1, Warnings(UIViewportFitter.kEmptyAreaWarning));
            topLeft.position = new Vector3(-1f, 1f, 5f);
            bottomRight.position = new Vector3(1f, -1f, 5f);
            TestCalls.RunPlayerLoopFrames(1);
            // In front again: 2 of the 2 x 5 x tan 30° x 2/3 units seen across at that distance.
            Assert.AreEqual(1f / (5f * Mathf.Tan(30f * Mathf.Deg2Rad) * 2f / 3f), preview.rect.width, 1e-4f);
        }

        [Test]
        public void WithoutReferenceCameraTheMainCameraIsTaken()
        {
            fitter.referenceCamera = null;
            reference.gameObject.tag = "MainCamera";
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreSame(reference, fitter.referenceCamera);
            AssertViewport(new Rect(0.25f, 1f / 6f, 0.5f, 2f / 3f), preview.rect);
        }

        [Test]
        public void WithoutAnyReferenceCameraNothingIsFitted()
        {
            fitter.referenceCamera = null;
            TestCalls.RunPlayerLoopFrames(2);
            Assert.IsNull(fitter.referenceCamera);
            AssertViewport(new Rect(0f, 0f, 1f, 1f), preview.rect);
        }
    }
}
