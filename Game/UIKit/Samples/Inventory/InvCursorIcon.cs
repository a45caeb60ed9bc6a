using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The icon following the pointer that shows the carried item; the one woken last is active.
    public class InvCursorIcon : MonoBehaviour
    {
        public const int kMinDepth = 100;

        public Camera uiCamera;
        [NonSerialized] public Transform ownTransform;
        public UISpriteWidget iconSprite;
        [NonSerialized] public UISpriteAtlas defaultAtlas;
        [NonSerialized] public string defaultSpriteName;

        public static InvCursorIcon activeCursor;

        void Awake() { activeCursor = this; }

        void OnDestroy()
        {
            if (activeCursor == this)
                activeCursor = null;
        }

        void Start()
        {
            ownTransform = transform;
            if (iconSprite == null)
                iconSprite = GetComponentInChildren<UISpriteWidget>();
            if (uiCamera == null)
                uiCamera = UITools.FindCameraForLayer(gameObject.layer);
            if (iconSprite != null)
            {
                defaultAtlas = iconSprite.GetAtlas();
                defaultSpriteName = iconSprite.GetSpriteName();
                if (iconSprite.GetDepth() < kMinDepth)
                    iconSprite.SetDepth(kMinDepth);
            }
        }

        void Update() { FollowPointer(); }

        // With a camera, the pointer's viewport point (clamped to the screen) turned into a world
        // point, whole units for an orthographic camera; without one, the pointer less half the
        // screen, rounded.
        public void FollowPointer()
        {
            if (ownTransform == null)
                return;
            Vector3 pointer = Input.mousePosition;
            if (uiCamera != null)
            {
                pointer.x = Mathf.Clamp01(pointer.x / Screen.width);
                pointer.y = Mathf.Clamp01(pointer.y / Screen.height);
                pointer.z = 0f;
                ownTransform.position = uiCamera.ViewportToWorldPoint(pointer);
                if (uiCamera.orthographic)
                {
                    Vector3 local = ownTransform.localPosition;
                    local.x = Mathf.Round(local.x);
                    local.y = Mathf.Round(local.y);
                    ownTransform.localPosition = local;
                }
            }
            else
            {
                pointer.x -= Screen.width * 0.5f;
                pointer.y -= Screen.height * 0.5f;
                pointer.x = Mathf.Round(pointer.x);
                pointer.y = Mathf.Round(pointer.y);
                ownTransform.localPosition = pointer;
            }
        }

        void SetIcon(UISpriteAtlas atlas, string spriteName)
        {
            if (iconSprite == null)
                return;
            iconSprite.SetAtlas(atlas);
            iconSprite.SetSpriteName(spriteName);
            iconSprite.SnapToPixels();
            FollowPointer();
        }

        public static void Show(UISpriteAtlas atlas, string spriteName)
        {
            if (activeCursor != null)
                activeCursor.SetIcon(atlas, spriteName);
        }

        public static void Clear()
        {
            if (activeCursor != null)
                activeCursor.SetIcon(activeCursor.defaultAtlas, activeCursor.defaultSpriteName);
        }
    }
}
