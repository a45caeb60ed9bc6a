using System.Collections.Generic;
using System.Text;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Diagnostic text on screen through the immediate-mode GUI: the last lines logged while
    // playing, or, with nothing logged and the hover path on, the hierarchy path of the object the
    // event camera is over. It makes its own object the first time it is needed; that object
    // survives scene loads. Main thread only.
    public class UIDebugOverlay : MonoBehaviour
    {
        public const int kMaxLines = 21;
        const string kObjectName = "UIDebugOverlay";
        const string kHoverPrefix = "Over: ";
        const string kCloneMark = "(Clone)";

        public static bool showHoverPath;
        // Oldest first.
        public static List<string> lines = new List<string>();
        public static UIDebugOverlay instance;

        static readonly GUILayoutOption[] s_NoOptions = new GUILayoutOption[0];
        static readonly List<string> s_Labels = new List<string>();

        public static bool GetShowHoverPath() { return showHoverPath; }

        // Only while playing; switching it on makes the overlay.
        public static void SetShowHoverPath(bool value)
        {
            if (!Application.isPlaying)
                return;
            showHoverPath = value;
            if (value)
                EnsureInstance();
        }

        public static void EnsureInstance()
        {
            if (instance != null)
                return;
            var holder = new GameObject(kObjectName);
            instance = holder.AddComponent<UIDebugOverlay>();
            Object.DontDestroyOnLoad(holder);
        }

        // While playing a line on the overlay (the oldest goes beyond 21 lines); otherwise a line
        // of the engine log.
        public static void Log(string text)
        {
            if (!Application.isPlaying)
            {
                Debug.Log(text);
                return;
            }
            if (lines.Count >= kMaxLines)
                lines.RemoveAt(0);
            lines.Add(text);
            EnsureInstance();
        }

        // The parts' texts joined by ", ".
        public static void Log(params object[] parts)
        {
            var text = new StringBuilder();
            if (parts != null)
                for (int i = 0; i < parts.Length; ++i)
                {
                    if (i > 0)
                        text.Append(", ");
                    text.Append(parts[i]);
                }
            Log(text.ToString());
        }

        // The bounds' outline in the plane of its centre, in red debug lines.
        public static void DrawBoundsOutline(Bounds bounds)
        {
            Vector3 c = bounds.center, min = c - bounds.extents, max = c + bounds.extents;
            Color red = Color.red;
            Debug.DrawLine(new Vector3(min.x, min.y, c.z), new Vector3(max.x, min.y, c.z), red);
            Debug.DrawLine(new Vector3(min.x, min.y, c.z), new Vector3(min.x, max.y, c.z), red);
            Debug.DrawLine(new Vector3(max.x, min.y, c.z), new Vector3(max.x, max.y, c.z), red);
            Debug.DrawLine(new Vector3(min.x, max.y, c.z), new Vector3(max.x, max.y, c.z), red);
        }

        // The texts the overlay shows now, one label each, top to bottom.
        public static void CollectLabels(List<string> labels)
        {
            labels.Clear();
            if (lines.Count > 0)
            {
                labels.AddRange(lines);
                return;
            }
            GameObject hovered = UICamera.hoverOwner;
            if (showHoverPath && hovered != null && Application.isPlaying)
                labels.Add(kHoverPrefix + UITools.GetHierarchyPath(hovered).Replace(kCloneMark, ""));
        }

        // Lays out the labels; also called by a GUI pass of another behaviour to draw the overlay
        // inside its own layout.
        public static void DrawLabels()
        {
            CollectLabels(s_Labels);
            for (int i = 0; i < s_Labels.Count; ++i)
                GUILayout.Label(s_Labels[i], s_NoOptions);
        }

        void OnGUI() { DrawLabels(); }
    }
}
