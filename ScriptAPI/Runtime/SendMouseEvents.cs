namespace VorelEngine
{
    // The mouse messages of game objects: once per frame the engine finds what lies under the
    // pointer, separately for the GUI layer's elements (slot 0) and the scene's colliders
    // (slot 1), and sends "OnMouseEnter", "OnMouseOver", "OnMouseExit", "OnMouseDown",
    // "OnMouseDrag", "OnMouseUp" and "OnMouseClick" (released over the object it was pressed on)
    // to those objects. Main thread only; the engine calls DoSendMouseEvents from the player
    // loop while the game plays and the build uses mouse messages.
    internal static class SendMouseEvents
    {
        // The layer that never answers a mouse ray ("Ignore Raycast").
        private const int kIgnoreRaycastMask = 1 << 2;

        private struct MouseHitRecord
        {
            public GameObject target;
            public Camera camera;

            public void SendMessage(string name)
            {
                target.SendMessage(name, null, SendMessageOptions.DontRequireReceiver);
            }

            public static implicit operator bool(MouseHitRecord hit)
            {
                return hit.target != null && hit.camera != null;
            }

            // Engine-object equality; the same reference is equal whether alive or destroyed, so
            // the common unchanged record costs no native comparison.
            public static bool Compare(MouseHitRecord lhs, MouseHitRecord rhs)
            {
                return Same(lhs.target, rhs.target) && Same(lhs.camera, rhs.camera);
            }

            private static bool Same(Object lhs, Object rhs)
            {
                return ReferenceEquals(lhs, rhs) || lhs == rhs;
            }
        }

        private static readonly MouseHitRecord[] lastHits = new MouseHitRecord[2];
        private static readonly MouseHitRecord[] pressHits = new MouseHitRecord[2];
        // Never reset between calls: a slot that no camera writes keeps its previous value.
        private static readonly MouseHitRecord[] currentHits = new MouseHitRecord[2];
        // The 2D ray query's buffer: at most one hit, reused by every call.
        private static readonly RaycastHit2D[] rayHits2D = new RaycastHit2D[1];
        private static Camera[] cameras;

        // guiUsedMouse: whether the immediate-mode GUI used the mouse in this frame's dispatch
        // (no hit test then: the previous records drive the messages); skipRenderTextureCameras:
        // whether cameras rendering into a texture are left out.
        private static void DoSendMouseEvents(int guiUsedMouse, int skipRenderTextureCameras)
        {
            Vector3 mousePosition = Input.mousePosition;
            int cameraCount = Camera.allCamerasCount;
            if (cameras == null || cameras.Length != cameraCount)
                cameras = new Camera[cameraCount];
            Camera.GetAllCameras(cameras);

            if (guiUsedMouse == 0)
            {
                foreach (Camera camera in cameras)
                    HitTest(camera, mousePosition, skipRenderTextureCameras != 0);
            }

            SendEventsForSlot(0, currentHits[0]);
            SendEventsForSlot(1, currentHits[1]);
        }

        // A later camera overwrites what an earlier one found.
        private static void HitTest(Camera camera, Vector3 mousePosition, bool skipRenderTextureCameras)
        {
            if (camera == null)
                return;
            if (skipRenderTextureCameras && camera.targetTexture != null)
                return;
            if (!camera.pixelRect.Contains(mousePosition))
                return;

            GUILayer layer = (GUILayer)camera.GetComponent(typeof(GUILayer));
            if (layer != null)
            {
                GUIElement element = layer.HitTest(mousePosition);
                if (element != null)
                {
                    currentHits[0].target = element.gameObject;
                    currentHits[0].camera = camera;
                }
                else
                {
                    currentHits[0].target = null;
                    currentHits[0].camera = null;
                }
            }

            int eventMask = camera.eventMask;
            if (eventMask == 0)
                return;

            float distance = camera.farClipPlane;
            if (distance > 0)
            {
                Ray ray = camera.ScreenPointToRay(mousePosition);
                int mask = camera.cullingMask & eventMask & ~kIgnoreRaycastMask;
                RaycastHit hit;
                if (Physics.Raycast(ray, out hit, distance, mask))
                {
                    Component body = hit.rigidbody;
                    currentHits[1].target = body != null ? body.gameObject : hit.collider.gameObject;
                    currentHits[1].camera = camera;
                    return;
                }
                // Then the 2D colliders on the same ray, length and mask.
                if (Physics2D.GetRayIntersectionNonAlloc(ray, rayHits2D, distance, mask) == 1)
                {
                    RaycastHit2D hit2D = rayHits2D[0];
                    Rigidbody2D body2D = hit2D.rigidbody;
                    currentHits[1].target = body2D != null ? body2D.gameObject : hit2D.collider.gameObject;
                    currentHits[1].camera = camera;
                    return;
                }
            }

            // An opaque camera (skybox or solid colour) hides what earlier cameras hit.
            CameraClearFlags clear = camera.clearFlags;
            if (clear == CameraClearFlags.Skybox || clear == CameraClearFlags.SolidColor)
            {
                currentHits[1].target = null;
                currentHits[1].camera = null;
            }
        }

        private static void SendEventsForSlot(int slot, MouseHitRecord hit)
        {
            if (Input.GetMouseButtonDown(0))
            {
                if (hit)
                {
                    pressHits[slot] = hit;
                    hit.SendMessage("OnMouseDown");
                }
            }
            else if (!Input.GetMouseButton(0))
            {
                MouseHitRecord press = pressHits[slot];
                if (press)
                {
                    if (MouseHitRecord.Compare(hit, press))
                        press.SendMessage("OnMouseClick");
                    press.SendMessage("OnMouseUp");
                    pressHits[slot] = new MouseHitRecord();
                }
            }
            else if (pressHits[slot])
            {
                pressHits[slot].SendMessage("OnMouseDrag");
            }

            MouseHitRecord last = lastHits[slot];
            if (MouseHitRecord.Compare(hit, last))
            {
                if (hit)
                    hit.SendMessage("OnMouseOver");
            }
            else
            {
                if (last)
                    last.SendMessage("OnMouseExit");
                // A receiver of the messages above may destroy the hit: it is tested again.
                if (hit)
                {
                    hit.SendMessage("OnMouseEnter");
                    hit.SendMessage("OnMouseOver");
                }
            }
            lastHits[slot] = hit;
        }
    }
}
