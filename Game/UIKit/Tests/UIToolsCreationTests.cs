using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // Children, names and paths, messages to every object, and the UI root made on demand. The
    // scene starts without UI roots and cameras; what the kit makes goes with the case.
    [TestFixture]
    public class UIToolsCreationTests : KitFixture
    {
        const int kUILayer = 5;

        [SetUp]
        public void Orders()
        {
            LifecycleCalls.SetExecutionOrder("Tarnholm.UIKit", "UIPanel", 1000);
            UIPanel.allPanels.Clear();
            UIScreenScaler.activeScalers.Clear();
            EventCameraFixture.ResetCameraStatics();
        }

        [TearDown]
        public void DropEventCameras()
        {
            EventCameraFixture.ResetCameraStatics();
            UIPanel.allPanels.Clear();
        }

        // Objects the kit made for the case that no root or Make holds.
        GameObject Keep(GameObject gameObject)
        {
            var holder = Make("Holder");
            gameObject.transform.parent = holder.transform;
            return gameObject;
        }

        [Test]
        public void ChildrenSitAtTheParentsOriginOnItsLayer()
        {
            GameObject loose = Keep(UITools.AddChild(null, false));
            Assert.AreEqual(0, loose.layer);

            GameObject parent = Make("Parent");
            parent.layer = 9;
            parent.transform.localPosition = new Vector3(4f, 5f, 6f);
            parent.transform.localScale = new Vector3(2f, 2f, 2f);
            parent.transform.localRotation = Quaternion.Euler(0f, 0f, 30f);
            GameObject child = UITools.AddChild(parent);
            AssertAtOrigin(child, parent);

            GameObject prefab = Make("Prefab");
            prefab.transform.localPosition = new Vector3(7f, 7f, 7f);
            prefab.transform.localScale = new Vector3(3f, 3f, 3f);
            MakeChild("Inside", prefab);
            GameObject copy = UITools.AddChildFromPrefab(parent, prefab);
            AssertAtOrigin(copy, parent);
            Assert.AreEqual(1, copy.transform.childCount, "the whole prefab is copied");
            Assert.AreNotSame(prefab, copy);
            Assert.IsNull(UITools.AddChildFromPrefab(parent, null));
        }

        static void AssertAtOrigin(GameObject child, GameObject parent)
        {
            Assert.AreSame(parent.transform, child.transform.parent);
            Assert.AreEqual(Vector3.zero, child.transform.localPosition);
            Assert.AreEqual(Vector3.one, child.transform.localScale);
            Assert.AreEqual(Quaternion.identity, child.transform.localRotation);
            Assert.AreEqual(parent.layer, child.layer);
        }

        [Test]
        public void NamedChildrenAndTypeNames()
        {
            GameObject parent = Make("Parent");
            UIPanel panel = UITools.AddNamedChild<UIPanel>(parent);
            Assert.AreEqual("Panel", panel.gameObject.name);
            Assert.AreSame(parent.transform, panel.transform.parent);
            Assert.AreEqual("Camera", UITools.GetTypeName<Camera>());
            Assert.AreEqual("SpriteWidget", UITools.GetTypeName<UISpriteWidget>());
            Assert.AreEqual("Tests.QuadWidget", UITools.GetTypeName<QuadWidget>(), "inside the kit's namespace");
            Assert.AreEqual("System.String", UITools.GetTypeName<string>());
            Assert.AreEqual("Panel", UITools.GetObjectTypeName(panel));
            Assert.AreEqual("null", UITools.GetObjectTypeName(null));
            Object.DestroyImmediate(panel);
            Assert.AreEqual("null", UITools.GetObjectTypeName(panel), "a destroyed object counts as none");

            BoxCollider box = UITools.GetOrAddComponent<BoxCollider>(parent);
            Assert.AreSame(box, UITools.GetOrAddComponent<BoxCollider>(parent));
            Assert.AreEqual(1, parent.GetComponents<BoxCollider>().Length);
        }

        [TestCase("Panel", "Refresh", "UIPanel.Refresh")]
        [TestCase("Panel", "", "<no method>")]
        [TestCase("Panel", null, "<no method>")]
        [TestCase(null, "Refresh", "<no target>")]
        [TestCase("Text", "Trim", "String.Trim")]
        public void CallbackNames(string target, string method, string expected)
        {
            object on = target == "Panel" ? Make("P").AddComponent<UIPanel>() : (object)target;
            Assert.AreEqual(expected, UITools.GetCallbackName(on, method));
        }

        [Test]
        public void PathsRunFromTheRoot()
        {
            GameObject a = Make("A"), b = MakeChild("B", a), c = MakeChild("C", b);
            Assert.AreEqual("A/B/C", UITools.GetHierarchyPath(c));
            Assert.AreEqual("A", UITools.GetHierarchyPath(a));
            Assert.AreSame(a, UITools.GetRootObject(c));
            Assert.AreSame(a, UITools.GetRootObject(a));
        }

        [Test]
        public void BroadcastsReachEveryObjectAndSkipNoName()
        {
            var first = Make("First").AddComponent<MessageCounter>();
            var second = MakeChild("Second", Make("Top")).AddComponent<MessageCounter>();
            UITools.Broadcast("Count");
            UITools.Broadcast("CountBy", 3);
            UITools.Broadcast("NoOneAnswers");
            UITools.Broadcast(null);
            UITools.Broadcast("", 1);
            Assert.AreEqual(4, first.count);
            Assert.AreEqual(4, second.count);
            Assert.AreEqual(0, Errors("NoOneAnswers"));
        }

        [TestCase("abc")]
        [TestCase("zwei Zeilen\nüber €")]
        [TestCase("")]
        public void TheClipboardGivesBackWhatWasSet(string text)
        {
            UITools.SetClipboardText("before");
            UITools.SetClipboardText(text);
            Assert.AreEqual(text, UITools.GetClipboardText());
        }

        // ---- UI roots

        Camera SceneCamera(CameraClearFlags flags, float depth)
        {
            var camera = Make("Main Camera").AddComponent<Camera>();
            camera.clearFlags = flags;
            camera.depth = depth;
            camera.cullingMask = -1;
            return camera;
        }

        static Camera EventCameraOf(UIPanel panel)
        {
            var events = panel.GetComponentInChildren<UICamera>();
            Assert.IsNotNull(events, "an event camera under the root");
            Assert.AreSame(panel.transform, events.transform.parent);
            return events.GetComponent<Camera>();
        }

        [Test]
        public void ARootOverASceneCamera()
        {
            Camera main = SceneCamera(CameraClearFlags.SolidColor, 0f);
            UIPanel panel = UITools.CreateUI(false);
            GameObject root = panel.gameObject;
            Assert.AreEqual("UI Root", root.name);
            Assert.AreEqual(kUILayer, root.layer);
            Assert.IsNull(root.transform.parent);
            var scaler = root.GetComponent<UIScreenScaler>();
            Assert.AreEqual(UIScreenScaleStyle.FollowScreen, scaler.scaleStyle);

            Camera cam = EventCameraOf(panel);
            Assert.AreEqual("Camera", cam.gameObject.name);
            Assert.AreEqual(kUILayer, cam.gameObject.layer);
            Assert.AreEqual(CameraClearFlags.Depth, cam.clearFlags, "over the scene's picture");
            Assert.AreEqual(1 << kUILayer, cam.cullingMask);
            Assert.AreEqual(1f, cam.depth);
            Assert.IsTrue(cam.orthographic);
            Assert.AreEqual(1f, cam.orthographicSize);
            Assert.AreEqual(-10f, cam.nearClipPlane);
            Assert.AreEqual(10f, cam.farClipPlane);
            Assert.AreEqual(~(1 << kUILayer), main.cullingMask, "the scene camera leaves the layer to it");

            Assert.AreSame(panel, UITools.CreateUI(false), "the listed root's panel again");
            Assert.AreEqual(1, Object.FindObjectsOfType<UICamera>().Length);
        }

        [Test]
        public void ARootAloneClearsWithGrey()
        {
            Camera cam = EventCameraOf(UITools.CreateUI(false));
            Assert.AreEqual(CameraClearFlags.SolidColor, cam.clearFlags);
            Assert.AreEqual(Color.grey, cam.backgroundColor);
            Assert.AreEqual(0f, cam.depth);
        }

        [Test]
        public void AnAdvanced3DRootHasAPerspectiveCamera()
        {
            SceneCamera(CameraClearFlags.Skybox, 4f);
            UIPanel panel = UITools.CreateUI(true);
            Assert.AreEqual("UI Root (3D)", panel.gameObject.name);
            Assert.AreEqual(UIScreenScaleStyle.DesignHeight, panel.GetComponent<UIScreenScaler>().scaleStyle);
            Camera cam = EventCameraOf(panel);
            Assert.IsFalse(cam.orthographic);
            Assert.AreEqual(0.1f, cam.nearClipPlane, 1e-6f);
            Assert.AreEqual(4f, cam.farClipPlane);
            Assert.AreEqual(new Vector3(0f, 0f, -700f), cam.transform.localPosition);
            Assert.AreEqual(5f, cam.depth);
            Assert.AreEqual(CameraClearFlags.Depth, cam.clearFlags);
        }

        [Test]
        public void AnObjectMovesUnderTheRootsPanelWithItsBranch()
        {
            GameObject top = Make("Top"), child = MakeChild("Child", top), leaf = MakeChild("Leaf", child);
            top.transform.localPosition = new Vector3(30f, 40f, 50f);
            top.transform.localScale = new Vector3(3f, 3f, 3f);
            UIPanel panel = UITools.CreateUI(leaf.transform, false, 12);
            Assert.AreEqual(12, panel.gameObject.layer);
            Assert.AreSame(panel.transform, top.transform.parent);
            Assert.AreEqual(Vector3.zero, top.transform.localPosition);
            Assert.AreEqual(Vector3.one, top.transform.localScale);
            foreach (GameObject moved in new[] { top, child, leaf })
                Assert.AreEqual(12, moved.layer, moved.name);

            // The root's own object: a second panel there.
            UIPanel second = UITools.CreateUI(panel.transform, false, -1);
            Assert.AreNotSame(panel, second);
            Assert.AreSame(panel.gameObject, second.gameObject);
        }

        [TestCase(null, 0, TestName = "NeitherNameIsALayer")]
        [TestCase("Menus", 9, TestName = "OnlyMenusIsALayer")]
        public void WithoutAUILayer(string other, int expected)
        {
            try
            {
                ObjectCalls.ResetLayerNames(false);
                if (other != null)
                    ObjectCalls.NameLayer(expected, other);
                UIPanel panel = UITools.CreateUI(false);
                Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("one layer", -1), "no invalid layer was set");
                Assert.AreEqual(expected, panel.gameObject.layer);
                Assert.AreEqual(1 << expected, EventCameraOf(panel).cullingMask);

                GameObject holder = MakeChild("W", panel.gameObject);
                holder.layer = expected;
                var widget = holder.AddComponent<QuadWidget>();
                TestCalls.RunPlayerLoopFrames(2);
                Assert.AreSame(panel, widget.panel);
                Assert.IsNotNull(widget.drawBatch, "drawn by the root's camera");
                Assert.AreEqual(0, Warnings("layer"), "the widget is on the panel's layer");
            }
            finally
            {
                ObjectCalls.ResetLayerNames(true);
            }
            Assert.AreEqual(kUILayer, LayerMask.NameToLayer("UI"));
        }

        [Test]
        public void AWidgetUnderNothingGetsARootAtStart()
        {
            GameObject holder = Make("Loose");
            var widget = MakeChild("W", holder).AddComponent<QuadWidget>();
            TestCalls.RunPlayerLoopFrames(2);
            Assert.IsNotNull(widget.panel);
            GameObject root = UITools.GetRootObject(widget.gameObject);
            Assert.AreSame(root, widget.panel.gameObject);
            Assert.IsNotNull(root.GetComponent<UIScreenScaler>());
            Assert.AreSame(widget.panel.transform, holder.transform.parent);
            Assert.IsNotNull(widget.drawBatch);
            Assert.AreEqual(1, UIPanel.allPanels.count);
        }
    }

    public class MessageCounter : MonoBehaviour
    {
        public int count;

        void Count() { ++count; }

        void CountBy(int amount) { count += amount; }
    }
}
