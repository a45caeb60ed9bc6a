using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // How a size fitter sizes its object from the container.
    public enum UIFitMode
    {
        Off = 0,
        Width = 1,
        Height = 2,
        WidthAndHeight = 3,
        // Both sides proportional to the container's height.
        HeightBased = 4,
        // The aspect of referenceSize, filling the container (one side overflows).
        Cover = 5,
        // The aspect of referenceSize, inside the container.
        Contain = 6,
    }

    // Stretches its object to a container (another widget, a panel's clip area or the screen, the
    // widgets under an object, or the camera's screen in UI units): its sprite widget, widget or
    // panel clip region takes the size, else its local scale does. It fits every frame, or once and
    // then switches itself off; the screen-size callback it keeps from "Awake" to "OnDestroy" fits a
    // one-shot fitter again whenever the screen changes.
    public class UISizeFitter : MonoBehaviour
    {
        public const string kBadReferenceWarning =
            "UISizeFitter: Cover and Contain need a referenceSize with both sides above 0; the size is left as it is";

        public Camera fitCamera;
        public GameObject containerObject;
        // The older stored form of the container reference, moved into containerObject at "Start".
        public UIWidget legacyWidgetContainer;
        [NonSerialized] public Transform ownTransform;
        [NonSerialized] public UIWidget cachedWidget;
        [NonSerialized] public UISpriteWidget cachedSprite;
        [NonSerialized] public UIPanel cachedPanel;
        [NonSerialized] public UIScreenScaler screenScaler;
        // The object's own legacy animation: fitting pauses while it plays, whether it runs by
        // itself or is stepped by the animation player with the component disabled.
        [NonSerialized] public Animation cachedAnimation;
        public UIFitMode fitMode = UIFitMode.Off;
        public bool fitOnce = true;
        public Vector2 relativeScale = Vector2.one;
        public Vector2 referenceSize = Vector2.one;
        public Vector2 borderMargin;
        [NonSerialized] public Rect containerRect;
        [NonSerialized] public bool hasStarted;
        // Set while a bad reference size has been reported, so it is reported once.
        [NonSerialized] public bool warnedReference;

        void Awake()
        {
            cachedAnimation = GetComponent<Animation>();
            ownTransform = transform;
            cachedWidget = GetComponent<UIWidget>();
            cachedSprite = cachedWidget as UISpriteWidget;
            cachedPanel = GetComponent<UIPanel>();
            containerRect = new Rect(0f, 0f, 0f, 0f);
            UICamera.screenSizeChanged += OnScreenSizeChanged;
        }

        void OnDestroy() { UICamera.screenSizeChanged -= OnScreenSizeChanged; }

        public void Start()
        {
            if (containerObject == null && legacyWidgetContainer != null)
            {
                containerObject = legacyWidgetContainer.gameObject;
                legacyWidgetContainer = null;
            }
            if (fitCamera == null)
                fitCamera = UITools.FindCameraForLayer(gameObject.layer);
            screenScaler = UITools.FindInParents<UIScreenScaler>(gameObject);
            Fit();
            hasStarted = true;
        }

        void Update() { Fit(); }

        public void OnScreenSizeChanged()
        {
            if (hasStarted && fitOnce)
                Fit();
        }

        public void Fit()
        {
            if (cachedAnimation != null && cachedAnimation.isPlaying)
                return;
            if (fitMode == UIFitMode.Off)
                return;
            UIPanel containerPanel;
            Rect rect;
            UIContainerSource source = UITools.MeasureContainer(containerObject, ownTransform.parent, fitCamera, screenScaler,
                                                                out rect, out containerPanel);
            if (source == UIContainerSource.None || !UITools.IsFinite(rect))
                return;
            containerRect = rect;
            float rw = rect.width, rh = rect.height;
            // The camera's pixels become UI units of the scaler's active height.
            if (source == UIContainerSource.CameraPixels && screenScaler != null && screenScaler.GetUnitsPerPixel() != 1f && rh > 1f)
            {
                float k = screenScaler.GetActiveHeight() / rh;
                rw *= k;
                rh *= k;
            }

            Vector3 scale = ownTransform.localScale;
            Vector2 s = cachedWidget != null ? new Vector2(cachedWidget.width, cachedWidget.height) : new Vector2(scale.x, scale.y);
            if (!Size(rw, rh, ref s))
                return;

            bool fitsX = fitMode != UIFitMode.Height, fitsY = fitMode != UIFitMode.Width;
            Vector3 targetScale = Vector3.one;
            if (cachedSprite != null)
            {
                UISpriteAtlas atlas = cachedSprite.GetAtlas();
                float m = atlas != null ? atlas.GetPixelSize() : 1f;
                if (fitsX)
                    cachedSprite.SetWidth(Mathf.RoundToInt(s.x - borderMargin.x * m));
                if (fitsY)
                    cachedSprite.SetHeight(Mathf.RoundToInt(s.y - borderMargin.y * m));
            }
            else if (cachedWidget != null)
            {
                if (fitsX)
                    cachedWidget.SetWidth(Mathf.RoundToInt(s.x - borderMargin.x));
                if (fitsY)
                    cachedWidget.SetHeight(Mathf.RoundToInt(s.y - borderMargin.y));
            }
            else if (cachedPanel != null)
            {
                Vector4 region = cachedPanel.GetBaseClipRegion();
                if (fitsX)
                    region.z = s.x - borderMargin.x;
                if (fitsY)
                    region.w = s.y - borderMargin.y;
                cachedPanel.SetBaseClipRegion(region);
            }
            else
            {
                if (fitsX)
                    s.x -= borderMargin.x;
                if (fitsY)
                    s.y -= borderMargin.y;
                targetScale = new Vector3(s.x, s.y, scale.z);
            }
            if (scale != targetScale)
                ownTransform.localScale = targetScale;
            if (fitOnce && Application.isPlaying)
                enabled = false;
        }

        // The size the mode asks for a container of rw x rh; the sides the mode leaves alone keep
        // the current size in s. False when Cover or Contain has no usable reference aspect.
        bool Size(float rw, float rh, ref Vector2 s)
        {
            switch (fitMode)
            {
                case UIFitMode.HeightBased:
                    s = new Vector2(relativeScale.x * rh, relativeScale.y * rh);
                    return true;
                case UIFitMode.Cover:
                case UIFitMode.Contain:
                {
                    if (!(referenceSize.x > 0f && referenceSize.y > 0f))
                    {
                        if (!warnedReference)
                            Debug.LogWarning(kBadReferenceWarning, this);
                        warnedReference = true;
                        return false;
                    }
                    warnedReference = false;
                    float screenAspect = rw / rh, referenceAspect = referenceSize.x / referenceSize.y;
                    bool byHeight = fitMode == UIFitMode.Cover ? screenAspect <= referenceAspect : screenAspect >= referenceAspect;
                    s = byHeight ? new Vector2(referenceSize.x * rh / referenceSize.y, rh)
                                 : new Vector2(rw, referenceSize.y * rw / referenceSize.x);
                    return true;
                }
                default:
                    if (fitMode != UIFitMode.Height)
                        s.x = relativeScale.x * rw;
                    if (fitMode != UIFitMode.Width)
                        s.y = relativeScale.y * rh;
                    return true;
            }
        }
    }
}
