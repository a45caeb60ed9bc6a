using System;
using VorelEngineInternal;

namespace VorelEngine
{
    // Groups (a clip rectangle), scroll views (a clip with a scrolled view and scroll bars) and
    // windows (ordered, focused, moved and drawn natively; their functions are called back here).
    public sealed partial class GUI
    {
        // The state of one scroll view, kept per control ID.
        internal sealed class ScrollViewState
        {
            public Rect position;
            public Rect visibleRect;
            public Rect viewRect;
            public Vector2 scrollPosition;
            // Set when the offset was changed here and must replace the caller's at the next begin.
            public bool apply;

            public bool ScrollTo(Rect position)
            {
                return ScrollTowards(position, float.PositiveInfinity);
            }

            public bool ScrollTowards(Rect position, float maxDelta)
            {
                Vector2 need = ScrollNeeded(position);
                if (need.sqrMagnitude < 0.0001f)
                    return false;
                if (maxDelta == 0)
                    return true;
                if (need.magnitude > maxDelta)
                    need = need.normalized * maxDelta;
                scrollPosition += need;
                apply = true;
                return true;
            }

            // How far to scroll so that the rectangle (view coordinates) becomes visible; one larger
            // than the visible area has its middle shown.
            public Vector2 ScrollNeeded(Rect r)
            {
                Rect v = visibleRect;
                v.x += scrollPosition.x;
                v.y += scrollPosition.y;
                float excess = r.width - visibleRect.width;
                if (excess > 0)
                {
                    r.width -= excess;
                    r.x += excess * 0.5f;
                }
                excess = r.height - visibleRect.height;
                if (excess > 0)
                {
                    r.height -= excess;
                    r.y += excess * 0.5f;
                }
                Vector2 need = Vector2.zero;
                if (r.xMax > v.xMax)
                    need.x += r.xMax - v.xMax;
                else if (r.xMin < v.xMin)
                    need.x -= v.xMin - r.xMin;
                if (r.yMax > v.yMax)
                    need.y += r.yMax - v.yMax;
                else if (r.yMin < v.yMin)
                    need.y -= v.yMin - r.yMin;
                Rect w = viewRect;
                w.width = Math.Max(w.width, visibleRect.width);
                w.height = Math.Max(w.height, visibleRect.height);
                need.x = Mathf.Clamp(need.x, w.xMin - scrollPosition.x, w.xMax - visibleRect.width - scrollPosition.x);
                need.y = Mathf.Clamp(need.y, w.yMin - scrollPosition.y, w.yMax - visibleRect.height - scrollPosition.y);
                return need;
            }
        }

        // The scroll views open in this event, innermost on top.
        internal static readonly ObjectStack scrollViewStates = new ObjectStack();

        // ---- groups ----

        public static void BeginGroup(Rect position) { BeginGroup(position, GUIContent.none, GUIStyle.none); }
        public static void BeginGroup(Rect position, string text) { BeginGroup(position, GUIContent.Temp(text), GUIStyle.none); }
        public static void BeginGroup(Rect position, Texture image) { BeginGroup(position, GUIContent.Temp(image), GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIContent content) { BeginGroup(position, content, GUIStyle.none); }
        public static void BeginGroup(Rect position, GUIStyle style) { BeginGroup(position, GUIContent.none, style); }
        public static void BeginGroup(Rect position, string text, GUIStyle style) { BeginGroup(position, GUIContent.Temp(text), style); }
        public static void BeginGroup(Rect position, Texture image, GUIStyle style) { BeginGroup(position, GUIContent.Temp(image), style); }

        // Controls inside use coordinates relative to the group's corner and are clipped to it.
        public static void BeginGroup(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckGUIDepth();
            int id = GUIUtility.GetControlID(s_BeginGroupHint, FocusType.Passive);
            if (!ReferenceEquals(content, GUIContent.none) || !ReferenceEquals(style, GUIStyle.none))
            {
                Event e = Event.current;
                if (e.type == EventType.Repaint)
                    style.Draw(position, content, id);
                else if (position.Contains(e.mousePosition))
                    GUIUtility.mouseUsed = true;
            }
            GUIClip.Push(position, Vector2.zero, Vector2.zero, false);
        }

        public static void EndGroup()
        {
            GUIClip.Pop();
        }

        // ---- scroll views ----

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, s_Skin.horizontalScrollbar,
                                   s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   s_Skin.horizontalScrollbar, s_Skin.verticalScrollbar, s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, GUIStyle horizontalScrollbar,
                                              GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, false, false, horizontalScrollbar, verticalScrollbar,
                                   s_Skin.scrollView);
        }

        public static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                              bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar)
        {
            return BeginScrollView(position, scrollPosition, viewRect, alwaysShowHorizontal, alwaysShowVertical,
                                   horizontalScrollbar, verticalScrollbar, null);
        }

        internal static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal,
                                                bool alwaysShowVertical, GUIStyle horizontalScrollbar, GUIStyle verticalScrollbar,
                                                GUIStyle background)
        {
            GUIUtility.CheckGUIDepth();
            int id = GUIUtility.GetControlID(s_ScrollViewHint, FocusType.Passive);
            ScrollViewState state = (ScrollViewState)GUIUtility.GetStateObject(typeof(ScrollViewState), id);
            if (state.apply)
            {
                scrollPosition = state.scrollPosition;
                state.apply = false;
            }
            state.position = position;
            state.scrollPosition = scrollPosition;
            state.viewRect = viewRect;
            state.visibleRect = viewRect;
            state.visibleRect.width = position.width;
            state.visibleRect.height = position.height;
            scrollViewStates.Push(state);
            Rect clipRect = position;
            Event e = Event.current;
            switch (e.type)
            {
                case EventType.Layout:
                    // The IDs the two scroll bars take in the other events, so later IDs match.
                    TakeScrollbarIDs();
                    TakeScrollbarIDs();
                    break;
                case EventType.Used:
                    break;
                default:
                {
                    bool showH = alwaysShowHorizontal, showV = alwaysShowVertical;
                    if (showH || viewRect.width > clipRect.width)
                    {
                        ShowHorizontalBar(state, position, ref clipRect, horizontalScrollbar);
                        showH = true;
                    }
                    if (showV || viewRect.height > clipRect.height)
                    {
                        state.visibleRect.width = position.width - verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                        clipRect.width -= verticalScrollbar.fixedWidth + verticalScrollbar.margin.left;
                        showV = true;
                        if (!showH && viewRect.width > clipRect.width)
                        {
                            ShowHorizontalBar(state, position, ref clipRect, horizontalScrollbar);
                            showH = true;
                        }
                    }
                    if (e.type == EventType.Repaint && background != null && !ReferenceEquals(background, GUIStyle.none))
                        background.Draw(position, position.Contains(e.mousePosition), false, showH && showV, false);
                    bool noHorizontalStyle = ReferenceEquals(horizontalScrollbar, GUIStyle.none);
                    if (showH && !noHorizontalStyle)
                    {
                        float barHeight = horizontalScrollbar.fixedHeight;
                        scrollPosition.x = HorizontalScrollbar(
                            new Rect(position.x, position.yMax - barHeight, clipRect.width, barHeight), scrollPosition.x,
                            clipRect.width, 0, viewRect.width, horizontalScrollbar);
                    }
                    else
                    {
                        TakeScrollbarIDs();
                        scrollPosition.x = noHorizontalStyle ? Mathf.Clamp(scrollPosition.x, 0, Math.Max(viewRect.width - position.width, 0)) : 0;
                    }
                    bool noVerticalStyle = ReferenceEquals(verticalScrollbar, GUIStyle.none);
                    if (showV && !noVerticalStyle)
                    {
                        scrollPosition.y = VerticalScrollbar(
                            new Rect(clipRect.xMax + verticalScrollbar.margin.left, clipRect.y, verticalScrollbar.fixedWidth,
                                     clipRect.height),
                            scrollPosition.y, clipRect.height, 0, viewRect.height, verticalScrollbar);
                    }
                    else
                    {
                        TakeScrollbarIDs();
                        scrollPosition.y = noVerticalStyle ? Mathf.Clamp(scrollPosition.y, 0, Math.Max(viewRect.height - position.height, 0)) : 0;
                    }
                    break;
                }
            }
            GUIClip.Push(clipRect, new Vector2(Mathf.Round(-scrollPosition.x - viewRect.x), Mathf.Round(-scrollPosition.y - viewRect.y)),
                         Vector2.zero, false);
            return scrollPosition;
        }

        // The visible height adds the bar's top margin where the clip height takes it off.
        private static void ShowHorizontalBar(ScrollViewState state, Rect position, ref Rect clipRect, GUIStyle horizontalScrollbar)
        {
            state.visibleRect.height = position.height - horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
            clipRect.height -= horizontalScrollbar.fixedHeight + horizontalScrollbar.margin.top;
        }

        // The three IDs of a scroll bar (its track and two arrows).
        private static void TakeScrollbarIDs()
        {
            GUIUtility.GetControlID(s_SliderHint, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHint, FocusType.Passive);
            GUIUtility.GetControlID(s_RepeatButtonHint, FocusType.Passive);
        }

        public static void EndScrollView()
        {
            EndScrollView(true);
        }

        // No open scroll view: InvalidOperationException from the empty stack.
        public static void EndScrollView(bool handleScrollWheel)
        {
            ScrollViewState state = (ScrollViewState)scrollViewStates.Peek();
            GUIUtility.CheckGUIDepth();
            GUIClip.Pop();
            scrollViewStates.Pop();
            Event e = Event.current;
            if (!handleScrollWheel || e.type != EventType.ScrollWheel || !state.position.Contains(e.mousePosition))
                return;
            Vector2 delta = e.delta;
            state.scrollPosition.x = Mathf.Clamp(state.scrollPosition.x + delta.x * 20f, 0, state.viewRect.width - state.visibleRect.width);
            state.scrollPosition.y = Mathf.Clamp(state.scrollPosition.y + delta.y * 20f, 0, state.viewRect.height - state.visibleRect.height);
            state.apply = true;
            e.Use();
        }

        internal static ScrollViewState GetTopScrollView()
        {
            return scrollViewStates.Count != 0 ? (ScrollViewState)scrollViewStates.Peek() : null;
        }

        // False outside a scroll view, and when the rectangle is visible already.
        public static bool ScrollTo(Rect position)
        {
            ScrollViewState top = GetTopScrollView();
            return top != null && top.ScrollTo(position);
        }

        internal static bool ScrollTowards(Rect position, float maxDelta)
        {
            ScrollViewState top = GetTopScrollView();
            return top != null && top.ScrollTowards(position, maxDelta);
        }

        // ---- windows ----

        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text) { return DoWindow(id, clientRect, func, GUIContent.Temp(text), s_Skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image) { return DoWindow(id, clientRect, func, GUIContent.Temp(image), s_Skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent content) { return DoWindow(id, clientRect, func, content, s_Skin.window); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style) { return DoWindow(id, clientRect, func, GUIContent.Temp(text), style); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style) { return DoWindow(id, clientRect, func, GUIContent.Temp(image), style); }
        public static Rect Window(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style) { return DoWindow(id, clientRect, func, title, style); }

        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text) { return DoModalWindow(id, clientRect, func, GUIContent.Temp(text), s_Skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, Texture image) { return DoModalWindow(id, clientRect, func, GUIContent.Temp(image), s_Skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content) { return DoModalWindow(id, clientRect, func, content, s_Skin.window); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, string text, GUIStyle style) { return DoModalWindow(id, clientRect, func, GUIContent.Temp(text), style); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, Texture image, GUIStyle style) { return DoModalWindow(id, clientRect, func, GUIContent.Temp(image), style); }
        public static Rect ModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style) { return DoModalWindow(id, clientRect, func, content, style); }

        private static Rect DoWindow(int id, Rect clientRect, WindowFunction func, GUIContent title, GUIStyle style)
        {
            GUIUtility.CheckGUIDepth();
            return INTERNAL_CALL_DoWindow(id, ref clientRect, func, title, style, s_Skin, true);
        }

        private static Rect DoModalWindow(int id, Rect clientRect, WindowFunction func, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckGUIDepth();
            return INTERNAL_CALL_DoModalWindow(id, ref clientRect, func, content, style, s_Skin);
        }

        public static void DragWindow(Rect position)
        {
            INTERNAL_CALL_DragWindow(ref position);
        }

        public static void DragWindow()
        {
            DragWindow(new Rect(0, 0, 10000, 10000));
        }

        // Called by the native window passes for each window: selects the window's layout cache,
        // starts its layout in the layout event (sized to the window when forceRect is set), runs
        // the function with the window's skin and lays the window out.
        private static void CallWindowDelegate(WindowFunction func, int id, GUISkin skin, int forceRect, float width, float height,
                                               GUIStyle style)
        {
            GUILayoutUtility.SelectLayoutCache(id, true);
            GUISkin previous = s_Skin;
            bool layout = Event.current.type == EventType.Layout;
            if (layout)
            {
                GUILayoutOption[] options = null;
                if (forceRect != 0)
                    options = new[] {new GUILayoutOption(GUILayoutOption.Kind.FixedWidth, width),
                                     new GUILayoutOption(GUILayoutOption.Kind.FixedHeight, height)};
                GUILayoutUtility.BeginWindowLayout(id, style, options);
            }
            try
            {
                DoSetSkin(skin);
                if (func != null)
                    func(id);
                if (layout)
                    GUILayoutUtility.LayoutScreen();
            }
            finally
            {
                DoSetSkin(previous);
            }
        }

        // The native window passes, keeping the layout state of the current cache (and, for the
        // begin, the GUI matrix).
        internal static void BeginWindows()
        {
            s_SavedLayout.TakeReferences(GUILayoutUtility.current);
            Matrix4x4 savedMatrix = matrix;
            try
            {
                Internal_BeginWindows();
            }
            finally
            {
                matrix = savedMatrix;
                GUILayoutUtility.current.TakeReferences(s_SavedLayout);
            }
        }

        internal static void EndWindows()
        {
            s_SavedLayout.TakeReferences(GUILayoutUtility.current);
            try
            {
                Internal_EndWindows();
            }
            finally
            {
                GUILayoutUtility.current.TakeReferences(s_SavedLayout);
            }
        }

        // What the window passes keep of the current layout cache.
        private static readonly GUILayoutUtility.LayoutCache s_SavedLayout = new GUILayoutUtility.LayoutCache();
    }
}
