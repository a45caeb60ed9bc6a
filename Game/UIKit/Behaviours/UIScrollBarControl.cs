using VorelEngine;

namespace Tarnholm.UIKit
{
    // A slider whose foreground is a bar of adjustable length sliding along the track: the bar
    // size is the share of the track it covers, the value places it between the two ends. The
    // bar itself can be grabbed and dragged like a marker.
    public class UIScrollBarControl : UISliderControl
    {
        public float barFraction = 1f;
        // The older stored form, converted once; its inversion is the slider's legacyInverted.
        public float legacyScrollValue;
        // 0 horizontal, 1 vertical, 2 already converted.
        public int legacyOrientation = 2;

        public float scrollValue
        {
            get { return GetValue(); }
            set { SetValue(value); }
        }

        float HalfBar() { return Mathf.Clamp01(barFraction) * 0.5f; }

        public float GetBarSize() { return barFraction; }

        // An inactive control draws the new size on its next frame.
        public void SetBarSize(float size)
        {
            if (float.IsNaN(size))
                return;
            float clamped = Mathf.Clamp01(size);
            if (barFraction == clamped)
                return;
            barFraction = clamped;
            redrawPending = true;
            if (!UITools.IsBehaviourActive(this))
                return;
            if (ReferenceEquals(notifyingControl, null) && changeCallbacks != null)
                NotifyChange();
            UpdateVisuals();
        }

        public override void UpdateVisuals()
        {
            if (foreground == null)
            {
                base.UpdateVisuals();
                return;
            }
            redrawPending = false;
            float half = HalfBar();
            float centre = Mathf.Lerp(half, 1f - half, GetValue());
            float lo = centre - half, hi = centre + half;
            switch (fillOrder)
            {
                case UIFillOrder.FromRight: foreground.SetVisibleRegion(new Vector4(1f - hi, 0f, 1f - lo, 1f)); break;
                case UIFillOrder.FromBottom: foreground.SetVisibleRegion(new Vector4(0f, lo, 1f, hi)); break;
                case UIFillOrder.FromTop: foreground.SetVisibleRegion(new Vector4(0f, 1f - hi, 1f, 1f - lo)); break;
                default: foreground.SetVisibleRegion(new Vector4(lo, 0f, hi, 1f)); break;
            }
            if (marker != null)
            {
                Vector4 drawn = foreground.GetDrawRect();
                var middle = new Vector3(Mathf.Lerp(drawn.x, drawn.z, 0.5f), Mathf.Lerp(drawn.y, drawn.w, 0.5f), 0f);
                PlaceMarker(foreground.GetCachedTransform().TransformPoint(middle));
            }
        }

        // The bar's centre follows the pointer; a track without room for the bar keeps the value.
        public override float PointToValue(Vector2 point)
        {
            if (foreground == null)
                return base.PointToValue(point);
            Vector3 local = ForegroundPoint(point);
            Vector3[] c = foreground.GetLocalCorners();
            float half = HalfBar();
            float min, max, position;
            if (RunsHorizontally())
            {
                min = Mathf.Lerp(c[0].x, c[2].x, half);
                max = Mathf.Lerp(c[0].x, c[2].x, 1f - half);
                position = local.x;
            }
            else
            {
                min = Mathf.Lerp(c[0].y, c[1].y, half);
                max = Mathf.Lerp(c[3].y, c[2].y, 1f - half);
                position = local.y;
            }
            float span = max - min;
            if (span == 0f)
                return GetValue();
            return RunsBackwards() ? (max - position) / span : (position - min) / span;
        }

        public override void HookInput()
        {
            base.HookInput();
            if (foreground != null && foreground.GetComponent<Collider>() != null && foreground.gameObject != gameObject)
            {
                HookMarkerHandlers(foreground.gameObject);
                foreground.autoFitCollider = true;
            }
        }

        public override void UpgradeLegacyFields()
        {
            if (legacyOrientation == 2)
                return;
            storedValue = legacyScrollValue;
            if (legacyOrientation == 0)
                fillOrder = legacyInverted ? UIFillOrder.FromRight : UIFillOrder.FromLeft;
            else
                fillOrder = legacyInverted ? UIFillOrder.FromBottom : UIFillOrder.FromTop;
            legacyOrientation = 2;
        }
    }
}
