using System.Collections.Generic;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Records every mouse message its game object receives, as "<object>:<message>".
    public class MouseMessageRecorder : MonoBehaviour
    {
        public static readonly List<string> Log = new List<string>();

        void Record(string message) { Log.Add(name + ":" + message); }
        void OnMouseEnter() { Record("Enter"); }
        void OnMouseOver() { Record("Over"); }
        void OnMouseExit() { Record("Exit"); }
        void OnMouseDown() { Record("Down"); }
        void OnMouseDrag() { Record("Drag"); }
        void OnMouseUp() { Record("Up"); }
        void OnMouseClick() { Record("Click"); }
    }

    // A camera at the origin looking along +z, boxes A (x = -3) and B (x = +3) at z = 10 (nothing
    // between them at x = 0), and the
    // input script's touches emulating the mouse; each frame is one input frame followed by the
    // engine's call of SendMouseEvents.DoSendMouseEvents.
    [TestFixture]
    public class MouseEventTests
    {
        protected GameObject cameraObject, a, b;
        readonly List<GameObject> extra = new List<GameObject>();
        Camera camera;
        // Screen pixel = scale * touch point + offset, per axis (probed from the emulated mouse).
        Vector2 scale, offset;
        bool touching;
        Rect windowBefore;

        static readonly MethodInfo s_Send =
            typeof(Camera).Assembly.GetType("VorelEngine.SendMouseEvents").GetMethod("DoSendMouseEvents", BindingFlags.NonPublic | BindingFlags.Static);

        [SetUp]
        public void BuildScene()
        {
            InputCalls.BeginInputFrames();
            windowBefore = RenderCalls.GetWindowRect();
            RenderCalls.SetWindowRect(new Rect(0, 0, Screen.width, Screen.height));
            Vector2 p0 = Probe(10, 20), p1 = Probe(110, 220);
            scale = new Vector2((p1.x - p0.x) / 100, (p1.y - p0.y) / 200);
            offset = new Vector2(p0.x - scale.x * 10, p0.y - scale.y * 20);
            cameraObject = new GameObject("Camera");
            camera = cameraObject.AddComponent<Camera>();
            camera.clearFlags = CameraClearFlags.SolidColor;
            a = Box("A", -3);
            b = Box("B", 3);
            Send(0); // forget records of earlier tests
            MouseMessageRecorder.Log.Clear();
        }

        [TearDown]
        public void DestroyScene()
        {
            if (touching)
                InputCalls.Frame("touch ended 1 0 0\n");
            foreach (GameObject go in new[] {cameraObject, a, b})
                if (go != null)
                    Object.DestroyImmediate(go);
            foreach (GameObject go in extra)
                if (go != null)
                    Object.DestroyImmediate(go);
            extra.Clear();
            Send(0);
            RenderCalls.SetWindowRect(windowBefore);
            InputCalls.EndInputFrames();
        }

        Vector2 Probe(float x, float y)
        {
            InputCalls.Frame("touch began 1 " + x + " " + y + "\n");
            Vector3 mouse = Input.mousePosition;
            InputCalls.Frame("touch ended 1 " + x + " " + y + "\n");
            InputCalls.Frame("");
            return new Vector2(mouse.x, mouse.y);
        }

        GameObject Box(string name, float x)
        {
            GameObject go = new GameObject(name);
            go.transform.position = new Vector3(x, 0, 10);
            go.AddComponent<BoxCollider>();
            go.AddComponent<MouseMessageRecorder>();
            return go;
        }

        static void Send(int guiUsedMouse) { s_Send.Invoke(null, new object[] {guiUsedMouse, 1}); }

        Vector3 PixelOf(GameObject target)
        {
            return camera.WorldToScreenPoint(target != null ? target.transform.position : new Vector3(0, 0, 10));
        }

        // One frame with the touch in the given phase over the object (null: over nothing).
        string[] Frame(string phase, GameObject over, int guiUsedMouse = 0)
        {
            return FrameAt(phase, PixelOf(over), guiUsedMouse);
        }

        // One frame with the touch in the given phase at a screen pixel ("": no touch line).
        string[] FrameAt(string phase, Vector3 pixel, int guiUsedMouse = 0)
        {
            MouseMessageRecorder.Log.Clear();
            string at = ((pixel.x - offset.x) / scale.x) + " " + ((pixel.y - offset.y) / scale.y);
            InputCalls.Frame(phase == "" ? "" : "touch " + phase + " 1 " + at + "\n");
            touching = phase == "began" || phase == "moved" || (touching && phase == "");
            Send(guiUsedMouse);
            return MouseMessageRecorder.Log.ToArray();
        }

        [Test]
        public void PressAndReleaseOnOneObjectIsAClick()
        {
            Assert.AreEqual(new[] {"A:Down", "A:Enter", "A:Over"}, Frame("began", a));
            Assert.AreEqual(new[] {"A:Drag", "A:Over"}, Frame("moved", a));
            Assert.AreEqual(new[] {"A:Click", "A:Up", "A:Over"}, Frame("ended", a));
        }

        [Test]
        public void ReleasingAfterMovingOffIsNoClick()
        {
            Frame("began", a);
            Assert.AreEqual(new[] {"A:Drag", "A:Exit"}, Frame("moved", null));
            Assert.AreEqual(new[] {"A:Drag"}, Frame("moved", null));
            Assert.AreEqual(new[] {"A:Up"}, Frame("ended", null));
        }

        [Test]
        public void MovingFromOneObjectToAnotherLeavesBeforeEntering()
        {
            Frame("began", a);
            Assert.AreEqual(new[] {"A:Drag", "A:Exit", "B:Enter", "B:Over"}, Frame("moved", b));
            Assert.AreEqual(new[] {"A:Drag", "B:Over"}, Frame("moved", b));
            Assert.AreEqual(new[] {"A:Up", "B:Over"}, Frame("ended", b), "released over another object: no click");
        }

        [TestCase("layer 2")]
        [TestCase("culling mask")]
        [TestCase("event mask")]
        [TestCase("event mask 0")]
        [TestCase("render texture")]
        public void ObjectsOutsideTheMasksAndRenderTextureCamerasAreNeverHit(string rule)
        {
            switch (rule)
            {
            case "layer 2": a.layer = 2; break;
            case "culling mask": a.layer = 8; camera.cullingMask = ~(1 << 8); break;
            case "event mask": a.layer = 8; camera.eventMask = ~(1 << 8); break;
            case "event mask 0": camera.eventMask = 0; break;
            case "render texture": camera.targetTexture = new RenderTexture(64, 64, 16); break;
            }
            Assert.AreEqual(new string[0], Frame("began", a), rule);
            Assert.AreEqual(new string[0], Frame("ended", a), rule);
        }

        [Test]
        public void AnOpaqueLaterCameraHidesWhatAnEarlierOneHit()
        {
            GameObject top = new GameObject("Top");
            extra.Add(top);
            Camera second = top.AddComponent<Camera>();
            second.depth = camera.depth + 1;
            second.cullingMask = 0;
            second.clearFlags = CameraClearFlags.Depth;
            Assert.AreEqual(new[] {"A:Down", "A:Enter", "A:Over"}, Frame("began", a), "a camera that clears only depth hides nothing");
            Frame("ended", a);
            Frame("", null);
            second.clearFlags = CameraClearFlags.SolidColor;
            Assert.AreEqual(new[] {"A:Exit"}, Frame("began", a), "hidden: no press, and the pointer left A");
        }

        // A unit 2D box collider with a recorder at (x, y, z); on a child of a kinematic 2D body
        // (which records too) when withBody.
        GameObject Flat(string name, float x, float y, float z, bool withBody = false)
        {
            GameObject go = new GameObject(name);
            extra.Add(go);
            go.transform.position = new Vector3(x, y, z);
            go.AddComponent<MouseMessageRecorder>();
            GameObject holder = go;
            if (withBody)
            {
                go.AddComponent<Rigidbody2D>().isKinematic = true;
                holder = new GameObject(name + "Shape");
                extra.Add(holder);
                holder.transform.parent = go.transform;
                holder.transform.localPosition = Vector3.zero;
                holder.AddComponent<MouseMessageRecorder>();
            }
            Physics2DCalls.AddBoxCollider(holder, 1, 1);
            return go;
        }

        [Test]
        public void A2DColliderUnderThePointerGetsTheMessagesWhenNo3DColliderIsHit()
        {
            GameObject flat = Flat("Flat", 0, 0, 10);
            Assert.AreEqual(new[] {"Flat:Down", "Flat:Enter", "Flat:Over"}, Frame("began", flat));
            Assert.AreEqual(new[] {"Flat:Click", "Flat:Up", "Flat:Over"}, Frame("ended", flat));
            string[] toA = Frame("began", a);
            Assert.Contains("Flat:Exit", toA);
            Assert.Contains("A:Down", toA);
        }

        [Test]
        public void A2DBodysObjectGetsTheMessagesOfItsCollider()
        {
            GameObject body = Flat("Body", 0, 0, 10, true);
            Assert.AreEqual(new[] {"Body:Down", "Body:Enter", "Body:Over"}, Frame("began", body));
        }

        [Test]
        public void A3DColliderOnTheSameRayWinsOverANearer2DOne()
        {
            // Halfway along the ray to A's centre, nearer than A.
            Flat("Nearer", -1.5f, 0, 5);
            Assert.AreEqual(new[] {"A:Down", "A:Enter", "A:Over"}, Frame("began", a));
        }

        [Test]
        public void ACameraWhoseRaysHitNeitherStillHidesByItsClearFlags()
        {
            GameObject flat = Flat("Flat", 0, 0, 10);
            GameObject top = new GameObject("Top");
            extra.Add(top);
            Camera second = top.AddComponent<Camera>();
            second.depth = camera.depth + 1;
            second.cullingMask = 0;
            second.clearFlags = CameraClearFlags.Depth;
            Assert.AreEqual(new[] {"Flat:Down", "Flat:Enter", "Flat:Over"}, Frame("began", flat));
            Frame("ended", flat);
            second.clearFlags = CameraClearFlags.SolidColor;
            Assert.AreEqual(new[] {"Flat:Exit"}, Frame("began", flat), "hidden by the opaque camera");
        }

        [Test]
        public void AFrameWhoseMouseTheGUIUsedKeepsThePreviousRecords()
        {
            Frame("began", a);
            Assert.AreEqual(new[] {"A:Drag", "A:Over"}, Frame("moved", null, 1), "no hit test: still over A");
            Assert.AreEqual(new[] {"A:Drag", "A:Exit"}, Frame("moved", null));
        }

        [Test]
        public void WithoutCamerasTheOldRecordsDriveTheMessages()
        {
            Frame("began", a);
            camera.enabled = false;
            Assert.AreEqual(new[] {"A:Drag", "A:Over"}, Frame("moved", null));
            Assert.AreEqual(new[] {"A:Click", "A:Up", "A:Over"}, Frame("ended", null));
        }

        [Test]
        public void ADestroyedTargetGetsNothingAndStopsCounting()
        {
            Frame("began", a);
            Object.DestroyImmediate(a);
            camera.enabled = false;
            Assert.AreEqual(new string[0], Frame("moved", null));
            Assert.AreEqual(new string[0], Frame("ended", null));
        }

        [Test]
        public void EveryFrameOverAnObjectSaysOver()
        {
            Frame("began", a);
            Frame("ended", a);
            for (int i = 0; i < 3; i++)
                Assert.AreEqual(new[] {"A:Over"}, Frame("", a), "frame " + i);
        }

        [Test]
        public void ADepthOnlyCameraThatMissesKeepsTheOldHit()
        {
            camera.clearFlags = CameraClearFlags.Depth;
            Frame("began", a);
            Assert.AreEqual(new[] {"A:Drag", "A:Over"}, Frame("moved", null), "nothing hit, nothing cleared");
            Assert.AreEqual(new[] {"A:Drag", "A:Exit", "B:Enter", "B:Over"}, Frame("moved", b), "a new hit replaces it");
        }

        [Test]
        public void APointerOutsideEveryCameraKeepsTheRecords()
        {
            camera.rect = new Rect(0, 0, 1, 0.5f);
            Vector3 bPixel = PixelOf(b);
            Assert.IsTrue(camera.pixelRect.Contains(bPixel));
            Assert.AreEqual(new[] {"B:Down", "B:Enter", "B:Over"}, FrameAt("began", bPixel));
            Assert.AreEqual(new[] {"B:Drag", "B:Over"}, FrameAt("moved", new Vector3(bPixel.x, Screen.height - 10, 0)),
                            "above the camera's rectangle");
        }

        [Test]
        public void GUILayerElementsHaveTheirOwnSlot()
        {
            cameraObject.AddComponent<GUILayer>();
            GameObject badge = new GameObject("Badge");
            extra.Add(badge);
            // The middle quarter of the screen; the layer knows its elements once it has drawn.
            badge.transform.position = new Vector3(0.5f, 0.5f, 0);
            badge.transform.localScale = new Vector3(0.25f, 0.25f, 1);
            badge.AddComponent<GUITexture>();
            badge.AddComponent<MouseMessageRecorder>();
            camera.Render();
            Vector3 inBadge = new Vector3(Screen.width / 2, Screen.height / 2, 0);
            Assert.AreEqual(new[] {"Badge:Down", "Badge:Enter", "Badge:Over"}, FrameAt("began", inBadge));
            Assert.AreEqual(new[] {"Badge:Drag", "Badge:Exit", "A:Enter", "A:Over"}, Frame("moved", a),
                            "slot 0 first; the scene slot had no press");
            Assert.AreEqual(new[] {"Badge:Up", "A:Over"}, Frame("ended", a));
        }
    }
}
