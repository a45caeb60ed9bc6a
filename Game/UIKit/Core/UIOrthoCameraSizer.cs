using VorelEngine;

namespace Tarnholm.UIKit
{
    // Keeps the orthographic camera on its object sized so that one world unit (times the
    // object's world scale) covers one screen pixel of the camera's viewport height. Without a
    // camera on the object it warns once at start and does nothing.
    public class UIOrthoCameraSizer : MonoBehaviour
    {
        public Camera cachedCamera;
        public Transform ownTransform;

        void Start() { HandleStart(); }

        void Update() { HandleUpdate(); }

        public void HandleStart()
        {
            cachedCamera = GetComponent<Camera>();
            ownTransform = transform;
            if (cachedCamera == null)
            {
                Debug.LogWarning("UIOrthoCameraSizer: no camera on this object; it sizes nothing", this);
                return;
            }
            cachedCamera.orthographic = true;
        }

        // Written only when it changed, so the camera's projection is not rebuilt every frame.
        public void HandleUpdate()
        {
            if (cachedCamera == null)
                return;
            Rect viewport = cachedCamera.rect;
            float screenHeight = Screen.height;
            float size = (viewport.yMax * screenHeight - viewport.yMin * screenHeight) * 0.5f * ownTransform.lossyScale.y;
            if (!Mathf.Approximately(cachedCamera.orthographicSize, size))
                cachedCamera.orthographicSize = size;
        }
    }
}
