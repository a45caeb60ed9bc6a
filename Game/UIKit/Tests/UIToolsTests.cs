using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    public class Marker : MonoBehaviour {}

    [TestFixture]
    public class UIToolsTests : KitFixture
    {
        [Test]
        public void FindInParentsTakesTheNearestThroughInactiveAncestors()
        {
            GameObject top = Make("Top");
            var far = top.AddComponent<Marker>();
            GameObject middle = MakeChild("Middle", top);
            var near = middle.AddComponent<Marker>();
            GameObject leaf = MakeChild("Leaf", middle);
            Assert.AreSame(near, UITools.FindInParents<Marker>(leaf));
            middle.SetActive(false);
            Assert.AreSame(near, UITools.FindInParents<Marker>(leaf.transform), "an inactive ancestor counts");
            Assert.AreSame(far, UITools.FindInParents<Marker>(top), "the object's own");
            Object.DestroyImmediate(near);
            Assert.AreSame(far, UITools.FindInParents<Marker>(leaf));
            Assert.IsNull(UITools.FindInParents<PingRecorder>(leaf));
            Assert.IsNull(UITools.FindInParents<Marker>((GameObject)null));
            Assert.IsNull(UITools.FindInParents<Marker>((Transform)null));
        }

        [Test]
        public void IsChildMeansTheSameOrBelow()
        {
            GameObject top = Make("Top");
            GameObject leaf = MakeChild("Leaf", MakeChild("Middle", top));
            GameObject other = Make("Other");
            Assert.IsTrue(UITools.IsChild(top.transform, top.transform));
            Assert.IsTrue(UITools.IsChild(top.transform, leaf.transform));
            Assert.IsFalse(UITools.IsChild(leaf.transform, top.transform));
            Assert.IsFalse(UITools.IsChild(other.transform, leaf.transform));
            Assert.IsFalse(UITools.IsChild(null, top.transform));
            Assert.IsFalse(UITools.IsChild(top.transform, null));
        }

        static Camera UnitCamera(GameObject holder)
        {
            var camera = holder.AddComponent<Camera>();
            camera.orthographic = true;
            camera.orthographicSize = 1f;
            camera.aspect = 1f;
            camera.nearClipPlane = 2f;
            camera.farClipPlane = 10f;
            return camera;
        }

        static void AssertPoints(Vector3[] expected, Vector3[] actual, string what)
        {
            Assert.AreEqual(4, actual.Length);
            for (int i = 0; i < 4; ++i)
            {
                Assert.AreEqual(expected[i].x, actual[i].x, 1e-4f, what + " " + i + " x");
                Assert.AreEqual(expected[i].y, actual[i].y, 1e-4f, what + " " + i + " y");
                Assert.AreEqual(expected[i].z, actual[i].z, 1e-4f, what + " " + i + " z");
            }
        }

        [Test]
        public void CameraSidesAndCornersAtADepth()
        {
            SetScreen(400, 400);
            Camera camera = UnitCamera(Make("Camera"));
            Vector3[] sides = UITools.GetCameraSides(camera, 3f);
            AssertPoints(new[] {new Vector3(-1, 0, 3), new Vector3(0, 1, 3), new Vector3(1, 0, 3), new Vector3(0, -1, 3)}, sides, "side");
            Assert.AreSame(UITools.cornerScratch, sides);
            Vector3[] corners = UITools.GetCameraCorners(camera, 3f);
            AssertPoints(new[] {new Vector3(-1, -1, 3), new Vector3(-1, 1, 3), new Vector3(1, 1, 3), new Vector3(1, -1, 3)}, corners, "corner");
            Assert.AreSame(corners, UITools.GetCameraCorners(camera), "one shared array");

            AssertPoints(new[] {new Vector3(-1, 0, 6), new Vector3(0, 1, 6), new Vector3(1, 0, 6), new Vector3(0, -1, 6)},
                         UITools.GetCameraSides(camera), "middle of the clip range, side");
            AssertPoints(new[] {new Vector3(-1, -1, 6), new Vector3(-1, 1, 6), new Vector3(1, 1, 6), new Vector3(1, -1, 6)},
                         UITools.GetCameraCorners(camera), "middle of the clip range, corner");
        }

        [Test]
        public void CameraSidesAndCornersRelativeToATransform()
        {
            SetScreen(400, 400);
            Camera camera = UnitCamera(Make("Camera"));
            Transform frame = Make("Frame").transform;
            frame.position = new Vector3(1, 2, 3);
            frame.localScale = new Vector3(2, 2, 2);
            AssertPoints(new[] {new Vector3(-1, -1, 0), new Vector3(-0.5f, -0.5f, 0), new Vector3(0, -1, 0), new Vector3(-0.5f, -1.5f, 0)},
                         UITools.GetCameraSides(camera, 3f, frame), "side at depth");
            AssertPoints(new[] {new Vector3(-1, -1, 1.5f), new Vector3(-0.5f, -0.5f, 1.5f), new Vector3(0, -1, 1.5f), new Vector3(-0.5f, -1.5f, 1.5f)},
                         UITools.GetCameraSides(camera, frame), "side at the middle");
            AssertPoints(new[] {new Vector3(-1, -1.5f, 0), new Vector3(-1, -0.5f, 0), new Vector3(0, -0.5f, 0), new Vector3(0, -1.5f, 0)},
                         UITools.GetCameraCorners(camera, 3f, frame), "corner at depth");
            AssertPoints(new[] {new Vector3(-1, -1.5f, 1.5f), new Vector3(-1, -0.5f, 1.5f), new Vector3(0, -0.5f, 1.5f), new Vector3(0, -1.5f, 1.5f)},
                         UITools.GetCameraCorners(camera, frame), "corner at the middle");
        }

        [Test]
        public void TheCameraForALayer()
        {
            Assert.IsNull(UITools.FindCameraForLayer(5), "no camera");
            var first = Add<Camera>("First");
            first.cullingMask = 1 << 5;
            var second = Add<Camera>("Second");
            second.cullingMask = 1 << 1;
            Assert.AreSame(first, UITools.FindCameraForLayer(5));
            Assert.AreSame(second, UITools.FindCameraForLayer(1));
            Assert.AreSame(second, UITools.FindCameraForLayer(33), "layer 33 is bit 1");
            Assert.IsNull(UITools.FindCameraForLayer(4));

            second.gameObject.tag = "MainCamera";
            second.cullingMask = (1 << 1) | (1 << 5);
            Assert.AreSame(second, UITools.FindCameraForLayer(5), "the main camera first");
            second.gameObject.tag = "Untagged";
            first.gameObject.tag = "MainCamera";
            first.cullingMask = (1 << 1) | (1 << 5);
            Assert.AreSame(first, UITools.FindCameraForLayer(1), "the main camera first, whatever the scene's order");
            first.gameObject.tag = "Untagged";
            first.cullingMask = 1 << 5;
            second.gameObject.tag = "MainCamera";
            second.cullingMask = 1 << 1;
            Assert.AreSame(first, UITools.FindCameraForLayer(5), "not the main camera when it does not draw the layer");
        }
    }
}
