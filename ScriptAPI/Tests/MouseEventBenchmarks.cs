using System;
using System.Diagnostics;
using System.Reflection;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // The engine's per-frame mouse messages beside their ray casts: DoSendMouseEvents with four
    // cameras over 100 box colliders (the pointer resting over one of them, one "OnMouseOver" a
    // frame) against the four Physics.Raycast calls it makes, with the same rays, lengths and masks.
    public static class MouseEventBenchmarks
    {
        // The calls one frame makes beside its casts, each alone (per call).
        static void Row(string name, Action body)
        {
            for (int i = 0; i < 1000; i++) body();
            Stopwatch w = Stopwatch.StartNew();
            for (int i = 0; i < 100000; i++) body();
            Console.WriteLine("  {0,-38} {1,8:F2} ns", name, w.Elapsed.TotalMilliseconds * 1e6 / 100000);
        }

        static int s_Sink;
        static void Profile(Camera[] cameras, Vector3 mouse)
        {
            Console.WriteLine("the calls of a frame beside its casts, one at a time:");
            Camera c = cameras[0];
            Row("Input.mousePosition", () => { s_Sink += (int)Input.mousePosition.x; });
            Row("Camera.allCamerasCount", () => { s_Sink += Camera.allCamerasCount; });
            Camera[] all = new Camera[4];
            Row("Camera.GetAllCameras", () => Camera.GetAllCameras(all));
            Row("targetTexture", () => { s_Sink += c.targetTexture == null ? 1 : 0; });
            Row("pixelRect.Contains", () => { s_Sink += c.pixelRect.Contains(mouse) ? 1 : 0; });
            Row("GetComponent(GUILayer)", () => { s_Sink += c.GetComponent(typeof(GUILayer)) == null ? 1 : 0; });
            Row("eventMask+far+culling", () => { s_Sink += (int)(c.eventMask + c.farClipPlane + c.cullingMask); });
            Row("ScreenPointToRay", () => { s_Sink += (int)c.ScreenPointToRay(mouse).origin.x; });
            Row("clearFlags", () => { s_Sink += (int)c.clearFlags; });
            Row("GetMouseButtonDown+GetMouseButton", () => { s_Sink += Input.GetMouseButtonDown(0) || Input.GetMouseButton(0) ? 1 : 0; });
            GameObject go = GameObject.Find("MouseBenchBox");
            Row("SendMessage OnMouseOver", () => go.SendMessage("OnMouseOver", null, SendMessageOptions.DontRequireReceiver));
            Row("object == null x2", () => { s_Sink += go == null || c == null ? 1 : 0; });
        }

        public static void Run()
        {
            InputCalls.BeginInputFrames();
            Rect windowBefore = RenderCalls.GetWindowRect();
            RenderCalls.SetWindowRect(new Rect(0, 0, Screen.width, Screen.height));
            GameObject[] boxes = new GameObject[100];
            for (int i = 0; i < boxes.Length; i++)
            {
                boxes[i] = new GameObject("MouseBenchBox");
                boxes[i].transform.position = new Vector3((i % 10 - 4.5f) * 1.5f, (i / 10 - 4.5f) * 1.5f, 20 + i % 3);
                boxes[i].AddComponent<BoxCollider>();
                boxes[i].AddComponent<MouseBenchReceiver>();
            }
            Camera[] cameras = new Camera[4];
            for (int i = 0; i < cameras.Length; i++)
            {
                cameras[i] = new GameObject("MouseBenchCamera").AddComponent<Camera>();
                cameras[i].depth = i;
                cameras[i].clearFlags = CameraClearFlags.Depth;
            }
            // The pointer over the middle of the grid, the touch lifted again: the mouse rests there.
            Vector3 target = cameras[0].WorldToScreenPoint(boxes[44].transform.position);
            InputCalls.Frame("touch began 1 0 0\n");
            Vector3 origin = Input.mousePosition;
            InputCalls.Frame("touch ended 1 0 0\n");
            InputCalls.Frame("touch began 1 100 100\n");
            Vector3 scale = (Input.mousePosition - origin) / 100;
            InputCalls.Frame("touch ended 1 100 100\n");
            float tx = (target.x - origin.x) / scale.x, ty = (target.y - origin.y) / scale.y;
            InputCalls.Frame("touch began 1 " + tx + " " + ty + "\n");
            InputCalls.Frame("touch ended 1 " + tx + " " + ty + "\n");
            InputCalls.Frame("");
            Vector3 mouse = Input.mousePosition;

            Action<int, int> send = (Action<int, int>)Delegate.CreateDelegate(typeof(Action<int, int>),
                typeof(Camera).Assembly.GetType("VorelEngine.SendMouseEvents").GetMethod("DoSendMouseEvents", BindingFlags.NonPublic | BindingFlags.Static));
            Ray[] rays = new Ray[cameras.Length];
            float[] lengths = new float[cameras.Length];
            int[] masks = new int[cameras.Length];
            for (int i = 0; i < cameras.Length; i++)
            {
                rays[i] = cameras[i].ScreenPointToRay(mouse);
                lengths[i] = cameras[i].farClipPlane;
                masks[i] = cameras[i].cullingMask & cameras[i].eventMask & ~4;
            }

            const int frames = 20000, rounds = 9;
            double bestSend = double.MaxValue, bestCasts = double.MaxValue;
            int hits = 0;
            RaycastHit hit;
            for (int i = 0; i < 2000; i++)
            {
                send(0, 1);
                for (int c = 0; c < rays.Length; c++)
                    hits += Physics.Raycast(rays[c], out hit, lengths[c], masks[c]) ? 1 : 0;
            }
            MouseBenchReceiver.Overs = 0;
            hits = 0;
            for (int round = 0; round < rounds; round++)
            {
                Stopwatch watch = Stopwatch.StartNew();
                for (int i = 0; i < frames; i++)
                    send(0, 1);
                bestSend = Math.Min(bestSend, watch.Elapsed.TotalMilliseconds * 1e6 / frames);
                watch = Stopwatch.StartNew();
                for (int i = 0; i < frames; i++)
                    for (int c = 0; c < rays.Length; c++)
                        hits += Physics.Raycast(rays[c], out hit, lengths[c], masks[c]) ? 1 : 0;
                bestCasts = Math.Min(bestCasts, watch.Elapsed.TotalMilliseconds * 1e6 / frames);
            }
            Console.WriteLine("{0,-40} {1,8:F2} ns/frame", "DoSendMouseEvents (4 cameras, 100 boxes)", bestSend);
            Console.WriteLine("{0,-40} {1,8:F2} ns/frame", "4 x Physics.Raycast (the same rays)", bestCasts);
            Console.WriteLine("messages / casts: {0:F2} (target <= 1.5), overs per frame {1:F2}, hits per cast {2:F2}", bestSend / bestCasts,
                              MouseBenchReceiver.Overs / (double)(frames * rounds), hits / (double)(frames * rounds * rays.Length));
            // The 2D step: asked only by cameras whose 3D ray misses, so this frame never reaches it;
            // its four queries (no 2D collider) bound what it adds to a frame whose rays all miss.
            RaycastHit2D[] hits2D = new RaycastHit2D[1];
            double best2D = double.MaxValue;
            for (int round = 0; round < rounds; round++)
            {
                Stopwatch watch = Stopwatch.StartNew();
                for (int i = 0; i < frames; i++)
                    for (int c = 0; c < rays.Length; c++)
                        hits += Physics2D.GetRayIntersectionNonAlloc(rays[c], hits2D, lengths[c], masks[c]);
                best2D = Math.Min(best2D, watch.Elapsed.TotalMilliseconds * 1e6 / frames);
            }
            Console.WriteLine("{0,-40} {1,8:F2} ns/frame", "4 x Physics2D.GetRayIntersectionNonAlloc", best2D);
            Console.WriteLine("frame with the 2D step / without: {0:F2} (target <= 1.1; bound, all four asked)", (bestSend + best2D) / bestSend);
            Profile(cameras, mouse);

            foreach (Camera camera in cameras)
                Object.DestroyImmediate(camera.gameObject);
            foreach (GameObject box in boxes)
                Object.DestroyImmediate(box);
            send(0, 1);
            RenderCalls.SetWindowRect(windowBefore);
            InputCalls.EndInputFrames();
        }
    }

    // Counts the "OnMouseOver" messages of the mouse benchmark.
    public class MouseBenchReceiver : MonoBehaviour
    {
        public static int Overs;
        void OnMouseOver() { Overs++; }
    }
}
