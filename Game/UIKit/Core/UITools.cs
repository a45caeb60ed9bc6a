using VorelEngine;

namespace Tarnholm.UIKit
{
    // The kit's static helpers: hierarchy searches, the camera that draws a layer, and the edges
    // and corners of a camera's view.
    public static partial class UITools
    {
        // Scratch array of four points that the camera edge and corner queries fill and return;
        // every query overwrites it, so callers copy what they keep.
        public static Vector3[] cornerScratch = new Vector3[4];

        // The T on the object, else on its nearest ancestor that has one. The walk goes through
        // inactive ancestors too (the engine's own parent search skips them).
        public static T FindInParents<T>(GameObject gameObject) where T : Component
        {
            if (gameObject == null)
                return null;
            return FindInParents<T>(gameObject.transform);
        }

        public static T FindInParents<T>(Transform transform) where T : Component
        {
            for (Transform at = transform; at != null; at = at.parent)
            {
                T found = at.GetComponent<T>();
                if (found != null)
                    return found;
            }
            return null;
        }

        // True when the child is the parent itself or lies below it.
        public static bool IsChild(Transform parent, Transform child)
        {
            if (parent == null || child == null)
                return false;
            for (Transform at = child; at != null; at = at.parent)
                if (at == parent)
                    return true;
            return false;
        }

        // The camera of the first event camera that draws the layer, else the main camera when it
        // does, else the first camera of the scene that does (the layer taken modulo 32), else null.
        public static Camera FindCameraForLayer(int layer)
        {
            int mask = 1 << (layer & 31);
            for (int i = 0; i < UICamera.eventCameras.count; ++i)
            {
                Camera own = UICamera.eventCameras.items[i].GetOwnCamera();
                if (own != null && (own.cullingMask & mask) != 0)
                    return own;
            }
            Camera main = Camera.main;
            if (main != null && (main.cullingMask & mask) != 0)
                return main;
            foreach (Object found in Object.FindObjectsOfType(typeof(Camera)))
            {
                var camera = (Camera)found;
                if (camera != null && (camera.cullingMask & mask) != 0)
                    return camera;
            }
            return null;
        }

        // The centres of the left, top, right and bottom edges of the camera's view at a depth
        // (by default the middle of its clip range), converted into relativeTo's space when given.
        public static Vector3[] GetCameraSides(Camera camera) { return GetCameraSides(camera, MiddleDepth(camera), null); }

        public static Vector3[] GetCameraSides(Camera camera, float depth) { return GetCameraSides(camera, depth, null); }

        public static Vector3[] GetCameraSides(Camera camera, Transform relativeTo)
        {
            return GetCameraSides(camera, MiddleDepth(camera), relativeTo);
        }

        public static Vector3[] GetCameraSides(Camera camera, float depth, Transform relativeTo)
        {
            return ViewPoints(camera, depth, relativeTo, 0f, 0.5f, 0.5f, 1f, 1f, 0.5f, 0.5f, 0f);
        }

        // The view's bottom-left, top-left, top-right and bottom-right corners, as above.
        public static Vector3[] GetCameraCorners(Camera camera) { return GetCameraCorners(camera, MiddleDepth(camera), null); }

        public static Vector3[] GetCameraCorners(Camera camera, float depth) { return GetCameraCorners(camera, depth, null); }

        public static Vector3[] GetCameraCorners(Camera camera, Transform relativeTo)
        {
            return GetCameraCorners(camera, MiddleDepth(camera), relativeTo);
        }

        public static Vector3[] GetCameraCorners(Camera camera, float depth, Transform relativeTo)
        {
            return ViewPoints(camera, depth, relativeTo, 0f, 0f, 0f, 1f, 1f, 1f, 1f, 0f);
        }

        static float MiddleDepth(Camera camera) { return Mathf.Lerp(camera.nearClipPlane, camera.farClipPlane, 0.5f); }

        static Vector3[] ViewPoints(Camera camera, float depth, Transform relativeTo,
                                    float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3)
        {
            cornerScratch[0] = camera.ViewportToWorldPoint(new Vector3(x0, y0, depth));
            cornerScratch[1] = camera.ViewportToWorldPoint(new Vector3(x1, y1, depth));
            cornerScratch[2] = camera.ViewportToWorldPoint(new Vector3(x2, y2, depth));
            cornerScratch[3] = camera.ViewportToWorldPoint(new Vector3(x3, y3, depth));
            if (relativeTo != null)
                for (int i = 0; i < 4; ++i)
                    cornerScratch[i] = relativeTo.InverseTransformPoint(cornerScratch[i]);
            return cornerScratch;
        }
    }
}
