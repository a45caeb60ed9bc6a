using System;
using System.Collections.Generic;
using VorelEngineInternal;

namespace VorelEngine
{
    // The driver of automatic layout: one cache per behaviour and per window records the entries of
    // a pass in the layout event, lays them out when the pass (or window) ends, and hands their
    // rectangles back in drawing order in the later events.
    public partial class GUILayoutUtility
    {
        // The entries and plain groups of a cache's trees, handed out again at each layout event
        // (the tree they made is dropped then), so a warmed layout frame allocates nothing.
        internal sealed class LayoutPool
        {
            private readonly List<GUILayoutEntry> m_Entries = new List<GUILayoutEntry>();
            private readonly List<GUILayoutGroup> m_Groups = new List<GUILayoutGroup>();
            private int m_EntriesUsed, m_GroupsUsed;

            internal void Rewind()
            {
                m_EntriesUsed = m_GroupsUsed = 0;
            }

            internal GUILayoutEntry Entry(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                          GUILayoutOption[] options)
            {
                GUILayoutEntry entry;
                if (m_EntriesUsed < m_Entries.Count)
                {
                    entry = m_Entries[m_EntriesUsed];
                    entry.Reset(minWidth, maxWidth, minHeight, maxHeight, style);
                    entry.ApplyOptions(options);
                }
                else
                {
                    entry = new GUILayoutEntry(minWidth, maxWidth, minHeight, maxHeight, style, options);
                    m_Entries.Add(entry);
                }
                ++m_EntriesUsed;
                return entry;
            }

            internal GUILayoutGroup Group()
            {
                GUILayoutGroup group;
                if (m_GroupsUsed < m_Groups.Count)
                {
                    group = m_Groups[m_GroupsUsed];
                    group.ResetGroup();
                }
                else
                {
                    group = new GUILayoutGroup();
                    m_Groups.Add(group);
                }
                ++m_GroupsUsed;
                return group;
            }
        }

        internal sealed class LayoutCache
        {
            internal GUILayoutGroup topGroup;
            internal ObjectStack groupStack = new ObjectStack();
            internal GUILayoutGroup windowGroup;
            internal LayoutPool pool = new LayoutPool();
            // The frame the cache was last selected in (windows not drawn for long are dropped).
            internal int lastUsedFrame;

            internal LayoutCache()
            {
                topGroup = pool.Group();
                windowGroup = pool.Group();
                groupStack.Push(topGroup);
            }

            internal LayoutCache(LayoutCache other)
                : this()
            {
                TakeReferences(other);
            }

            internal void TakeReferences(LayoutCache other)
            {
                topGroup = other.topGroup;
                groupStack = other.groupStack;
                windowGroup = other.windowGroup;
                pool = other.pool;
            }
        }

        // Window caches not selected for this many frames are dropped.
        internal const int kWindowCachePruningFrames = 600;

        internal static readonly Dictionary<int, LayoutCache> layoutCaches = new Dictionary<int, LayoutCache>();
        internal static readonly Dictionary<int, LayoutCache> windowCaches = new Dictionary<int, LayoutCache>();
        internal static readonly LayoutCache current = new LayoutCache();
        internal static readonly Rect placeholderRect = new Rect(0, 0, 1, 1);
        internal static GUIStyle s_SpacerStyle;
        private static readonly List<int> s_GoneCaches = new List<int>();

        // Entries with this style are space entries to the groups.
        internal static GUIStyle spacerStyle
        {
            get
            {
                if (s_SpacerStyle == null)
                    s_SpacerStyle = new GUIStyle();
                s_SpacerStyle.stretchWidth = false;
                return s_SpacerStyle;
            }
        }

        internal static int CacheCount { get { return layoutCaches.Count + windowCaches.Count; } }

        internal static LayoutCache SelectLayoutCache(int instanceID, bool isWindow)
        {
            Dictionary<int, LayoutCache> caches = isWindow ? windowCaches : layoutCaches;
            LayoutCache cache;
            if (!caches.TryGetValue(instanceID, out cache))
            {
                cache = new LayoutCache();
                caches[instanceID] = cache;
            }
            cache.lastUsedFrame = Time.frameCount;
            current.TakeReferences(cache);
            return cache;
        }

        // Drops the caches of behaviours that no longer exist and of windows not drawn for the
        // pruning period (once per frame, with the state objects).
        internal static void DropCachesOfGoneOwners(int frame)
        {
            s_GoneCaches.Clear();
            foreach (KeyValuePair<int, LayoutCache> item in layoutCaches)
            {
                if (!GUIUtility.Internal_InstanceExists(item.Key))
                    s_GoneCaches.Add(item.Key);
            }
            for (int i = 0; i < s_GoneCaches.Count; ++i)
                layoutCaches.Remove(s_GoneCaches[i]);
            s_GoneCaches.Clear();
            foreach (KeyValuePair<int, LayoutCache> item in windowCaches)
            {
                if (frame - item.Value.lastUsedFrame > kWindowCachePruningFrames)
                    s_GoneCaches.Add(item.Key);
            }
            for (int i = 0; i < s_GoneCaches.Count; ++i)
                windowCaches.Remove(s_GoneCaches[i]);
            s_GoneCaches.Clear();
        }

        // A layout event drops the cache's last tree: its pooled entries and groups start over.
        private static GUILayoutGroup BeginNewTree(LayoutCache cache)
        {
            cache.pool.Rewind();
            cache.topGroup = cache.pool.Group();
            cache.groupStack.Clear();
            cache.groupStack.Push(cache.topGroup);
            cache.windowGroup = cache.pool.Group();
            return cache.topGroup;
        }

        internal static void BeginLayoutFrame(int instanceID)
        {
            LayoutCache cache = SelectLayoutCache(instanceID, false);
            if (Event.current.type == EventType.Layout)
                BeginNewTree(cache);
            current.TakeReferences(cache);
        }

        internal static void BeginWindowLayout(int windowID, GUIStyle style, GUILayoutOption[] options)
        {
            LayoutCache cache = SelectLayoutCache(windowID, true);
            if (Event.current.type == EventType.Layout)
            {
                GUILayoutGroup group = BeginNewTree(cache);
                group.style = style ?? GUIStyle.none;
                group.windowID = windowID;
                if (options != null)
                    group.ApplyOptions(options);
            }
            current.TakeReferences(cache);
        }

        internal static GUILayoutGroup currentTopGroup { get { return current.topGroup; } }

        // Lays the top group out over the screen, limited by its maxima (a window's top group against
        // its window), then the layout areas.
        internal static void LayoutScreen()
        {
            GUILayoutGroup top = current.topGroup;
            if (top.windowID == -1)
            {
                top.CalcWidth();
                top.PlaceHorizontally(0, Math.Min(Screen.width, top.maxWidth));
                top.CalcHeight();
                top.PlaceVertically(0, Math.Min(Screen.height, top.maxHeight));
            }
            else
            {
                LayoutGroupAlone(top);
            }
            LayoutAreas(current.windowGroup);
        }

        internal static void LayoutFullScreen()
        {
            GUILayoutGroup top = current.topGroup;
            top.CalcWidth();
            top.PlaceHorizontally(0, Screen.width);
            top.CalcHeight();
            top.PlaceVertically(0, Screen.height);
            LayoutAreas(current.windowGroup);
        }

        // Lays the top group out at the width and answers its minimum height.
        internal static float LayoutToWidth(float width)
        {
            GUILayoutGroup top = current.topGroup;
            if (top == null)
                return 0;
            if (top.windowID != -1)
            {
                LayoutGroupAlone(top);
                return 0;
            }
            top.CalcWidth();
            top.PlaceHorizontally(0, width);
            top.CalcHeight();
            top.PlaceVertically(0, Math.Min(Screen.height, top.maxHeight));
            float height = top.minHeight;
            LayoutAreas(current.windowGroup);
            return height;
        }

        internal static void LayoutAreas(GUILayoutGroup areas)
        {
            for (int i = 0; i < areas.entries.Count; ++i)
                LayoutGroupAlone((GUILayoutGroup)areas.entries[i]);
            areas.cursor = 0;
        }

        internal static void LayoutGroupAlone(GUILayoutGroup g)
        {
            if (!g.forWindow)
            {
                float givenMinWidth = g.minWidth, givenMaxWidth = g.maxWidth;
                g.CalcWidth();
                g.PlaceHorizontally(g.rect.x, Mathf.Clamp(g.maxWidth, givenMinWidth, givenMaxWidth));
                float givenMinHeight = g.minHeight, givenMaxHeight = g.maxHeight;
                g.CalcHeight();
                g.PlaceVertically(g.rect.y, Mathf.Clamp(g.maxHeight, givenMinHeight, givenMaxHeight));
                return;
            }
            g.CalcWidth();
            Rect window = Internal_GetWindowRect(g.windowID);
            g.PlaceHorizontally(window.x, Mathf.Clamp(window.width, g.minWidth, g.maxWidth));
            g.CalcHeight();
            g.PlaceVertically(window.y, Mathf.Clamp(window.height, g.minHeight, g.maxHeight));
            MoveWindow(g.windowID, g.rect);
        }

        internal static void MoveWindow(int windowID, Rect r)
        {
            INTERNAL_CALL_Internal_MoveWindow(windowID, ref r);
        }

        internal static GUILayoutGroup CreateLayoutGroup(Type groupType)
        {
            if (groupType == null || !typeof(GUILayoutGroup).IsAssignableFrom(groupType))
                throw new ArgumentException("The group type must be a layout group.");
            if (groupType == typeof(GUILayoutGroup))
                return current.pool.Group();
            return (GUILayoutGroup)Activator.CreateInstance(groupType);
        }

        internal static GUILayoutGroup BeginLayoutGroup(GUIStyle style, GUILayoutOption[] options, Type groupType)
        {
            GUILayoutGroup group = BeginGroupIn(current.topGroup, style, groupType);
            if (IsRecording(Event.current.type) && options != null)
                group.ApplyOptions(options);
            return group;
        }

        internal static GUILayoutGroup BeginLayoutArea(GUIStyle style, Type groupType)
        {
            return BeginGroupIn(current.windowGroup, style, groupType);
        }

        internal static GUILayoutGroup BeginLayoutAreaInternal(GUIStyle style, Type groupType)
        {
            return BeginLayoutArea(style, groupType);
        }

        private static bool IsRecording(EventType type)
        {
            return type == EventType.Layout || type == EventType.Used;
        }

        // Layout and used events append a new group; the others take the recorded one.
        private static GUILayoutGroup BeginGroupIn(GUILayoutGroup parent, GUIStyle style, Type groupType)
        {
            EventType type = Event.current.type;
            GUILayoutGroup group;
            if (IsRecording(type))
            {
                group = CreateLayoutGroup(groupType);
                group.style = style ?? GUIStyle.none;
                parent.AddEntry(group);
            }
            else
            {
                group = parent.NextEntry() as GUILayoutGroup;
                if (group == null)
                    throw new ArgumentException("GUILayout: Mismatched LayoutGroup." + type);
                group.cursor = 0;
            }
            current.groupStack.Push(group);
            current.topGroup = group;
            return group;
        }

        // An end too many empties the stack: InvalidOperationException.
        internal static void EndLayoutGroup()
        {
            current.groupStack.Pop();
            current.topGroup = (GUILayoutGroup)current.groupStack.Peek();
        }

        public static Rect GetRect(GUIContent content, GUIStyle style)
        {
            return GetRectForContent(content, style, null);
        }

        public static Rect GetRect(GUIContent content, GUIStyle style, params GUILayoutOption[] options)
        {
            return GetRectForContent(content, style, options);
        }

        public static Rect GetRect(float width, float height)
        {
            return GetRectForSize(width, width, height, height, GUIStyle.none, null);
        }

        public static Rect GetRect(float width, float height, GUIStyle style)
        {
            return GetRectForSize(width, width, height, height, style, null);
        }

        public static Rect GetRect(float width, float height, params GUILayoutOption[] options)
        {
            return GetRectForSize(width, width, height, height, GUIStyle.none, options);
        }

        public static Rect GetRect(float width, float height, GUIStyle style, params GUILayoutOption[] options)
        {
            return GetRectForSize(width, width, height, height, style, options);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight)
        {
            return GetRectForSize(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, null);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style)
        {
            return GetRectForSize(minWidth, maxWidth, minHeight, maxHeight, style, null);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, params GUILayoutOption[] options)
        {
            return GetRectForSize(minWidth, maxWidth, minHeight, maxHeight, GUIStyle.none, options);
        }

        public static Rect GetRect(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                   params GUILayoutOption[] options)
        {
            return GetRectForSize(minWidth, maxWidth, minHeight, maxHeight, style, options);
        }

        public static Rect GetLastRect()
        {
            EventType type = Event.current.type;
            if (IsRecording(type))
                return placeholderRect;
            return current.topGroup.LastRect();
        }

        public static Rect GetAspectRect(float aspect)
        {
            return GetRectForAspect(aspect, null);
        }

        public static Rect GetAspectRect(float aspect, GUIStyle style)
        {
            return GetRectForAspect(aspect, null);
        }

        public static Rect GetAspectRect(float aspect, params GUILayoutOption[] options)
        {
            return GetRectForAspect(aspect, options);
        }

        public static Rect GetAspectRect(float aspect, GUIStyle style, params GUILayoutOption[] options)
        {
            return GetRectForAspect(aspect, options);
        }

        internal static Rect GetRectForContent(GUIContent content, GUIStyle style, GUILayoutOption[] options)
        {
            GUIUtility.CheckGUIDepth();
            switch (Event.current.type)
            {
                case EventType.Layout:
                    if (style.isHeightDependantOnWidth)
                    {
                        current.topGroup.AddEntry(new GUILayoutWordWrapEntry(style, content, options));
                    }
                    else
                    {
                        Vector2 size = style.CalcSize(content);
                        current.topGroup.AddEntry(current.pool.Entry(size.x, size.x, size.y, size.y, style, options));
                    }
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return current.topGroup.NextEntry().rect;
            }
        }

        internal static Rect GetRectForSize(float minWidth, float maxWidth, float minHeight, float maxHeight, GUIStyle style,
                                            GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    current.topGroup.AddEntry(current.pool.Entry(minWidth, maxWidth, minHeight, maxHeight, style, options));
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return current.topGroup.NextEntry().rect;
            }
        }

        internal static Rect GetRectForAspect(float aspect, GUILayoutOption[] options)
        {
            switch (Event.current.type)
            {
                case EventType.Layout:
                    current.topGroup.AddEntry(new GUILayoutAspectEntry(aspect, options));
                    return placeholderRect;
                case EventType.Used:
                    return placeholderRect;
                default:
                    return current.topGroup.NextEntry().rect;
            }
        }
    }
}
