using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Confines the camera on its object to the screen area between two markers seen through a
    // reference camera (the main camera unless one is set), and sizes its orthographic view to the
    // area's height: a second camera (a world preview, a map) renders inside a frame laid out with
    // the UI. The viewport and the size are assigned only when they change, so a still frame costs
    // the camera no projection rebuild.
    public class UIViewportFitter : MonoBehaviour
    {
        public const string kEmptyAreaWarning =
            "UIViewportFitter: the markers enclose no area (top-left must be left of and above bottom-right); the viewport is kept";

        public Camera referenceCamera;
        public Transform topLeftMarker;
        public Transform bottomRightMarker;
        [NonSerialized] public Camera ownCamera;
        // Orthographic size of a viewport of full screen height.
        public float baseOrthoSize = 1f;
        // Set while an empty area has been reported, so it is reported once until a valid one.
        [NonSerialized] public bool warnedEmptyArea;

        public void Start()
        {
            ownCamera = GetComponent<Camera>();
            if (referenceCamera == null)
                referenceCamera = Camera.main;
        }

        // A frame without both markers or either camera changes nothing. Markers in the wrong order
        // (or projected from behind the camera) give an area without width or height, which the
        // device's viewport refuses: such a frame keeps the last valid viewport.
        public void Update()
        {
            if (topLeftMarker == null || bottomRightMarker == null || referenceCamera == null || ownCamera == null)
                return;
            Vector3 tl = referenceCamera.WorldToScreenPoint(topLeftMarker.position);
            Vector3 br = referenceCamera.WorldToScreenPoint(bottomRightMarker.position);
            float width = Screen.width, height = Screen.height;
            var rect = new Rect(tl.x / width, br.y / height, (br.x - tl.x) / width, (tl.y - br.y) / height);
            if (!UITools.IsFinite(rect) || !(rect.width > 0f) || !(rect.height > 0f))
            {
                if (!warnedEmptyArea)
                    Debug.LogWarning(kEmptyAreaWarning, this);
                warnedEmptyArea = true;
                return;
            }
            warnedEmptyArea = false;
            float size = baseOrthoSize * rect.height;
            Rect current = ownCamera.rect;
            if (current.x != rect.x || current.y != rect.y || current.width != rect.width || current.height != rect.height)
                ownCamera.rect = rect;
            if (ownCamera.orthographicSize != size)
                ownCamera.orthographicSize = size;
        }
    }
}
