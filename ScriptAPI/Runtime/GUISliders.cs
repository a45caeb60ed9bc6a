using System;

namespace VorelEngine
{
    // What a slider keeps between events, per control ID.
    internal sealed class SliderState
    {
        public float dragStartPos;
        public float dragStartValue;
        public bool isDragging;
    }

    // Runs one slider (or a scroll bar's track) for one call: press, drag, release and repaint. A
    // value record made in the caller's frame, so a slider call allocates nothing.
    internal struct SliderHandler
    {
        // A thumb is grabbed within this many pixels, however narrow it is drawn.
        private const int kMinimumThumbSelectionSize = 12;

        private readonly Rect position;
        private readonly float currentValue;
        private readonly float size;
        private readonly float start;
        private readonly float end;
        private readonly GUIStyle slider;
        private readonly GUIStyle thumb;
        private readonly bool horiz;
        private readonly int id;

        public SliderHandler(Rect position, float currentValue, float size, float start, float end, GUIStyle slider,
                             GUIStyle thumb, bool horiz, int id)
        {
            this.position = position;
            this.currentValue = currentValue;
            this.size = size;
            this.start = start;
            this.end = end;
            this.slider = slider;
            this.thumb = thumb;
            this.horiz = horiz;
            this.id = id;
        }

        public float Handle()
        {
            if (slider == null || thumb == null)
                return currentValue;
            switch (CurrentEvent().GetTypeForControl(id))
            {
                case EventType.MouseDown:
                    return OnMouseDown();
                case EventType.MouseDrag:
                    return OnMouseDrag();
                case EventType.MouseUp:
                    return OnMouseUp();
                case EventType.Repaint:
                    return OnRepaint();
                default:
                    return currentValue;
            }
        }

        private float OnMouseDown()
        {
            Event e = CurrentEvent();
            if (!position.Contains(e.mousePosition) || IsEmptySlider())
                return currentValue;
            GUI.scrollTroughSide = 0;
            GUIUtility.hotControl = id;
            e.Use();
            if (ThumbSelectionRect().Contains(e.mousePosition))
            {
                StartDraggingWithValue(ClampedCurrentValue());
                return currentValue;
            }
            GUI.changed = true;
            if (SupportsPageMovements())
            {
                SliderState().isDragging = false;
                GUI.nextScrollStepTime = GUI.ScrollClock() + GUI.kFirstScrollStepDelay;
                GUI.scrollTroughSide = CurrentScrollTroughSide();
                return PageMovementValue();
            }
            float value = ValueForCurrentMousePosition();
            StartDraggingWithValue(value);
            return Clamp(value);
        }

        private float OnMouseDrag()
        {
            if (GUIUtility.hotControl != id)
                return currentValue;
            SliderState state = SliderState();
            if (!state.isDragging)
                return currentValue;
            GUI.changed = true;
            CurrentEvent().Use();
            float pixelsPerValue = PixelsPerValue();
            if (pixelsPerValue == 0)
                return ClampedCurrentValue();
            return Clamp(state.dragStartValue + (MousePosition() - state.dragStartPos) / pixelsPerValue);
        }

        private float OnMouseUp()
        {
            if (GUIUtility.hotControl == id)
            {
                CurrentEvent().Use();
                GUIUtility.hotControl = 0;
            }
            return currentValue;
        }

        private float OnRepaint()
        {
            slider.Draw(position, GUIContent.none, id);
            thumb.Draw(ThumbRect(), GUIContent.none, id);
            Event e = CurrentEvent();
            if (GUIUtility.hotControl != id || !position.Contains(e.mousePosition) || IsEmptySlider())
                return currentValue;
            if (ThumbRect().Contains(e.mousePosition))
            {
                // Paging ends once the thumb reaches the mouse.
                if (GUI.scrollTroughSide != 0)
                    GUIUtility.hotControl = 0;
                return currentValue;
            }
            GUI.InternalRepaintEditorWindow();
            float now = GUI.ScrollClock();
            if (now < GUI.nextScrollStepTime)
                return currentValue;
            if (CurrentScrollTroughSide() != GUI.scrollTroughSide)
                return currentValue;
            GUI.nextScrollStepTime = now + GUI.kScrollStepRepeatDelay;
            if (SupportsPageMovements())
            {
                SliderState().isDragging = false;
                GUI.changed = true;
                return PageMovementValue();
            }
            return ClampedCurrentValue();
        }

        private static Event CurrentEvent() { return Event.current; }

        private float MinValue() { return Math.Min(start, end); }
        private float MaxValue() { return Math.Max(start, end) - size; }
        private float Clamp(float value) { return Mathf.Clamp(value, MinValue(), MaxValue()); }
        private float ClampedCurrentValue() { return Clamp(currentValue); }
        internal bool IsEmptySlider() { return start == end; }
        private bool SupportsPageMovements() { return size != 0 && GUI.usePageScrollbars; }

        private float ThumbSize()
        {
            if (horiz)
                return thumb.fixedWidth != 0 ? thumb.fixedWidth : thumb.padding.horizontal;
            return thumb.fixedHeight != 0 ? thumb.fixedHeight : thumb.padding.vertical;
        }

        // Pixels per unit of value; 0 for an empty slider, whose thumb stays at the start.
        internal float PixelsPerValue()
        {
            if (IsEmptySlider())
                return 0;
            RectOffset pad = slider.padding;
            if (horiz)
                return (position.width - pad.horizontal - ThumbSize()) / (end - start);
            return (position.height - pad.vertical - ThumbSize()) / (end - start);
        }

        private float MousePosition()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            return horiz ? mouse.x - position.x : mouse.y - position.y;
        }

        internal Rect ThumbRect()
        {
            RectOffset pad = slider.padding;
            float k = PixelsPerValue();
            float thumbSize = ThumbSize();
            float value = ClampedCurrentValue();
            if (IsEmptySlider())
                value = start;
            if (horiz)
            {
                if (start < end)
                    return new Rect((value - start) * k + position.x + pad.left, position.y + pad.top, size * k + thumbSize,
                                    position.height - pad.vertical);
                // Reversed: the thumb is not inset vertically.
                return new Rect((value + size - start) * k + position.x + pad.left, position.y, size * -k + thumbSize,
                                position.height);
            }
            if (start < end)
                return new Rect(position.x + pad.left, (value - start) * k + position.y + pad.top, position.width - pad.horizontal,
                                size * k + thumbSize);
            return new Rect(position.x + pad.left, (value + size - start) * k + position.y + pad.top,
                            position.width - pad.horizontal, size * -k + thumbSize);
        }

        private Rect ThumbSelectionRect()
        {
            Rect r = ThumbRect();
            if (r.width < kMinimumThumbSelectionSize)
            {
                r.x -= (kMinimumThumbSelectionSize - r.width) / 2;
                r.width = kMinimumThumbSelectionSize;
            }
            if (r.height < kMinimumThumbSelectionSize)
            {
                r.y -= (kMinimumThumbSelectionSize - r.height) / 2;
                r.height = kMinimumThumbSelectionSize;
            }
            return r;
        }

        private float ValueForCurrentMousePosition()
        {
            Rect r = ThumbRect();
            float extent = horiz ? r.width : r.height;
            return (MousePosition() - extent * 0.5f) / PixelsPerValue() + start - size * 0.5f;
        }

        private float PageUpMovementBound()
        {
            Rect r = ThumbRect();
            return horiz ? r.xMax - position.x : r.yMax - position.y;
        }

        private float PageMovementValue()
        {
            int direction = start > end ? -1 : 1;
            float value = MousePosition() > PageUpMovementBound() ? currentValue + size * direction * 0.9f
                                                                   : currentValue - size * direction * 0.9f;
            return Clamp(value);
        }

        private int CurrentScrollTroughSide()
        {
            Vector2 mouse = CurrentEvent().mousePosition;
            Rect r = ThumbRect();
            float along = horiz ? mouse.x : mouse.y;
            float thumbStart = horiz ? r.x : r.y;
            return along > thumbStart ? 1 : -1;
        }

        private void StartDraggingWithValue(float value)
        {
            SliderState state = SliderState();
            state.dragStartPos = MousePosition();
            state.dragStartValue = value;
            state.isDragging = true;
        }

        private SliderState SliderState()
        {
            return (SliderState)GUIUtility.GetStateObject(typeof(SliderState), id);
        }
    }

    // Sliders and scroll bars.
    public sealed partial class GUI
    {
        // The first repeat of a held trough or arrow after the press, then every later one (seconds
        // of the monotonic clock the player's virtual clock drives).
        internal const float kFirstScrollStepDelay = 0.25f;
        internal const float kScrollStepRepeatDelay = 0.03f;

        internal static float ScrollClock() { return Time.realtimeSinceStartup; }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue)
        {
            return HorizontalSlider(position, value, leftValue, rightValue, s_Skin.horizontalSlider, s_Skin.horizontalSliderThumb);
        }

        public static float HorizontalSlider(Rect position, float value, float leftValue, float rightValue, GUIStyle slider,
                                             GUIStyle thumb)
        {
            return Slider(position, value, 0, leftValue, rightValue, slider, thumb, true,
                          GUIUtility.GetControlID(s_SliderHint, FocusType.Native, position));
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue)
        {
            return VerticalSlider(position, value, topValue, bottomValue, s_Skin.verticalSlider, s_Skin.verticalSliderThumb);
        }

        public static float VerticalSlider(Rect position, float value, float topValue, float bottomValue, GUIStyle slider,
                                           GUIStyle thumb)
        {
            return Slider(position, value, 0, topValue, bottomValue, slider, thumb, false,
                          GUIUtility.GetControlID(s_SliderHint, FocusType.Native, position));
        }

        public static float Slider(Rect position, float value, float size, float start, float end, GUIStyle slider,
                                   GUIStyle thumb, bool horiz, int id)
        {
            GUIUtility.CheckGUIDepth();
            SliderHandler handler = new SliderHandler(position, value, size, start, end, slider, thumb, horiz, id);
            float result = handler.Handle();
            // An empty range answers its start (nothing to divide by).
            return handler.IsEmptySlider() && slider != null && thumb != null ? start : result;
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue)
        {
            return Scroller(position, value, size, leftValue, rightValue, s_Skin.horizontalScrollbar, s_Skin.horizontalScrollbarThumb,
                            s_Skin.horizontalScrollbarLeftButton, s_Skin.horizontalScrollbarRightButton, true);
        }

        public static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue,
                                                GUIStyle style)
        {
            string name = style.name;
            return Scroller(position, value, size, leftValue, rightValue, style, s_Skin.GetStyle(name + "thumb"),
                            s_Skin.GetStyle(name + "leftbutton"), s_Skin.GetStyle(name + "rightbutton"), true);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue)
        {
            return Scroller(position, value, size, topValue, bottomValue, s_Skin.verticalScrollbar, s_Skin.verticalScrollbarThumb,
                            s_Skin.verticalScrollbarUpButton, s_Skin.verticalScrollbarDownButton, false);
        }

        public static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue,
                                              GUIStyle style)
        {
            string name = style.name;
            return Scroller(position, value, size, topValue, bottomValue, style, s_Skin.GetStyle(name + "thumb"),
                            s_Skin.GetStyle(name + "upbutton"), s_Skin.GetStyle(name + "downbutton"), false);
        }

        // A track between a decreasing and an increasing arrow button, all three sharing one ID.
        internal static float Scroller(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle slider,
                                       GUIStyle thumb, GUIStyle leftButton, GUIStyle rightButton, bool horiz)
        {
            GUIUtility.CheckGUIDepth();
            int id = GUIUtility.GetControlID(s_SliderHint, FocusType.Passive, position);
            Rect track, decrease, increase;
            if (horiz)
            {
                float left = leftButton.fixedWidth, right = rightButton.fixedWidth;
                track = new Rect(position.x + left, position.y, position.width - left - right, position.height);
                decrease = new Rect(position.x, position.y, left, position.height);
                increase = new Rect(position.xMax - right, position.y, right, position.height);
            }
            else
            {
                float up = leftButton.fixedHeight, down = rightButton.fixedHeight;
                track = new Rect(position.x, position.y + up, position.width, position.height - up - down);
                decrease = new Rect(position.x, position.y, position.width, up);
                increase = new Rect(position.x, position.yMax - down, position.width, down);
            }
            value = Slider(track, value, size, leftValue, rightValue, slider, thumb, horiz, id);
            bool wasMouseUp = Event.current.type == EventType.MouseUp;
            // Either end NaN or a falling range: the arrows step the other way.
            float step = leftValue < rightValue ? 1 : -1;
            if (ScrollerRepeatButton(id, decrease, leftButton))
                value -= s_ScrollStepSize * step;
            if (ScrollerRepeatButton(id, increase, rightButton))
                value += s_ScrollStepSize * step;
            if (wasMouseUp && Event.current.type == EventType.Used)
                s_ScrollControlID = 0;
            if (leftValue < rightValue)
                value = Mathf.Clamp(value, leftValue, rightValue - size);
            else
                value = Mathf.Clamp(value, rightValue, leftValue - size);
            return value;
        }

        // True once at the press, after the first delay and then at every repeat delay.
        internal static bool ScrollerRepeatButton(int scrollerID, Rect rect, GUIStyle style)
        {
            bool result = false;
            if (DoRepeatButton(rect, GUIContent.none, style, FocusType.Passive))
            {
                bool first = s_ScrollControlID != scrollerID;
                s_ScrollControlID = scrollerID;
                float now = ScrollClock();
                if (first)
                {
                    result = true;
                    s_NextScrollStepTime = now + kFirstScrollStepDelay;
                }
                else if (now >= s_NextScrollStepTime)
                {
                    result = true;
                    s_NextScrollStepTime = now + kScrollStepRepeatDelay;
                }
                if (Event.current.type == EventType.Repaint)
                    InternalRepaintEditorWindow();
            }
            return result;
        }
    }
}
