using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Cases with widgets on screen: a UI root (a scaler of design height 120) holding an
    // orthographic camera (size 1, near -10, far 10) and a panel; the kit's execution orders; the
    // scripted real time; and the kit's statics emptied after each case.
    public abstract class PanelFixture : KitFixture
    {
        protected GameObject root;
        protected Camera eye;
        protected UIPanel panel;

        [SetUp]
        public void MakeRoot()
        {
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIRealTime", UIRealTime.kExecutionOrder);
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIPanel", 1000);
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.02);
            ResetStatics();
            root = Make("UI Root");
            var scaler = root.AddComponent<UIScreenScaler>();
            scaler.scaleStyle = UIScreenScaleStyle.DesignHeight;
            scaler.designHeight = 120;
            GameObject eyeObject = MakeChild("Camera", root);
            eye = eyeObject.AddComponent<Camera>();
            eye.orthographic = true;
            eye.orthographicSize = 1f;
            eye.nearClipPlane = -10f;
            eye.farClipPlane = 10f;
            eye.cullingMask = 1 << 0;
            panel = MakeChild("Panel", root).AddComponent<UIPanel>();
        }

        [TearDown]
        public void EmptyStatics()
        {
            foreach (GameObject gameObject in new[] { root })
                if (gameObject != null)
                    Object.DestroyImmediate(gameObject);
            DropDrawBatches();
            ResetStatics();
            LifecycleCalls.UseFakeRealTime(false, 0, 0);
        }

        // The objects of every pooled and active draw batch.
        internal static void DropDrawBatches()
        {
            for (int i = UIDrawBatch.activeBatches.count - 1; i >= 0; --i)
                if (UIDrawBatch.activeBatches.items[i] != null)
                    Object.DestroyImmediate(UIDrawBatch.activeBatches.items[i].gameObject);
            for (int i = UIDrawBatch.inactiveBatches.count - 1; i >= 0; --i)
                if (UIDrawBatch.inactiveBatches.items[i] != null)
                    Object.DestroyImmediate(UIDrawBatch.inactiveBatches.items[i].gameObject);
        }

        static void ResetStatics()
        {
            UIPanel.allPanels.Clear();
            UIPanel.lastUpdateFrame = -1;
            UIDrawBatch.activeBatches.Clear();
            UIDrawBatch.inactiveBatches.Clear();
            UIScreenScaler.activeScalers.RemoveAll(scaler => scaler == null);
        }

        protected static void Frames(int count) { TestCalls.RunPlayerLoopFrames(count); }

        // A quad widget under the parent (the panel by default), started by one frame.
        protected QuadWidget Quad(string name, int depth, GameObject parent = null)
        {
            var widget = MakeChild(name, parent ?? panel.gameObject).AddComponent<QuadWidget>();
            widget.depth = depth;
            return widget;
        }

        protected UIPanel ChildPanel(string name, GameObject parent)
        {
            return MakeChild(name, parent).AddComponent<UIPanel>();
        }

        protected static void AssertNear(Vector4 expected, Vector4 actual, float tolerance, string what)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, what + " x");
            Assert.AreEqual(expected.y, actual.y, tolerance, what + " y");
            Assert.AreEqual(expected.z, actual.z, tolerance, what + " z");
            Assert.AreEqual(expected.w, actual.w, tolerance, what + " w");
        }

        protected static void AssertFinite(Vector3 v, string what)
        {
            Assert.IsFalse(float.IsNaN(v.x) || float.IsNaN(v.y) || float.IsNaN(v.z) ||
                           float.IsInfinity(v.x) || float.IsInfinity(v.y) || float.IsInfinity(v.z), what + ": " + v);
        }

        protected static void AssertNear(Vector3 expected, Vector3 actual, float tolerance, string what)
        {
            Assert.AreEqual(expected.x, actual.x, tolerance, what + " x");
            Assert.AreEqual(expected.y, actual.y, tolerance, what + " y");
            Assert.AreEqual(expected.z, actual.z, tolerance, what + " z");
        }
    }
}
