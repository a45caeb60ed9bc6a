using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Draw order: the next free widget depth, moving a branch in front of or behind the rest, and
    // renumbering widget and panel depths 0, 1, 2... in their drawing order; new widgets and
    // sprites placed on top.
    public static partial class UITools
    {
        static readonly Comparison<UIPanel> s_PanelOrder = UIPanel.ComparePanels;

        // One above the deepest widget at or below the object (inactive ones too); 0 for none.
        public static int NextDepth(GameObject gameObject) { return NextDepth(gameObject, false); }

        // With ignoreColliders, widgets on other objects that carry a collider do not count.
        public static int NextDepth(GameObject gameObject, bool ignoreColliders)
        {
            int deepest = -1;
            UIWidget[] widgets = gameObject.GetComponentsInChildren<UIWidget>(true);
            for (int i = 0; i < widgets.Length; ++i)
            {
                UIWidget w = widgets[i];
                if (ignoreColliders && w.gameObject != gameObject && w.GetComponent<Collider>() != null)
                    continue;
                deepest = Mathf.Max(deepest, w.depth);
            }
            return deepest + 1;
        }

        // Adds the amount to every panel depth below an object with a panel (1), else to every
        // widget depth below it (2); 0 for no object.
        public static int ShiftDepth(GameObject gameObject, int amount)
        {
            if (gameObject == null)
                return 0;
            if (gameObject.GetComponent<UIPanel>() != null)
            {
                UIPanel[] panels = gameObject.GetComponentsInChildren<UIPanel>(true);
                for (int i = 0; i < panels.Length; ++i)
                    panels[i].SetDepth(panels[i].depth + amount);
                return 1;
            }
            UIWidget[] widgets = gameObject.GetComponentsInChildren<UIWidget>(true);
            for (int i = 0; i < widgets.Length; ++i)
                widgets[i].SetDepth(widgets[i].depth + amount);
            return 2;
        }

        public static void BringForward(GameObject gameObject) { MoveInOrder(gameObject, 1000); }

        public static void PushBack(GameObject gameObject) { MoveInOrder(gameObject, -1000); }

        static void MoveInOrder(GameObject gameObject, int amount)
        {
            int moved = ShiftDepth(gameObject, amount);
            if (moved == 1)
                NormalizePanelDepths();
            else if (moved == 2)
                NormalizeWidgetDepths();
        }

        public static void NormalizeDepths()
        {
            NormalizeWidgetDepths();
            NormalizePanelDepths();
        }

        // A widget with the panel that draws it: its own, or for one that has not joined a panel
        // yet the panel it will join (none without one).
        struct PlacedWidget
        {
            public UIWidget widget;
            public UIPanel panel;
        }

        static readonly Comparison<PlacedWidget> s_PlacedOrder = ComparePlaced;

        // Panel order (widgets without a panel first), then the order within a panel.
        static int ComparePlaced(PlacedWidget a, PlacedWidget b)
        {
            if (!ReferenceEquals(a.panel, b.panel))
            {
                if (a.panel == null)
                    return -1;
                if (b.panel == null)
                    return 1;
                int order = UIPanel.ComparePanels(a.panel, b.panel);
                if (order != 0)
                    return order;
            }
            return UIWidget.CompareWithinPanel(a.widget, b.widget);
        }

        // Every widget of the scene, in drawing order across panels, numbered 0, 1, 2...; widgets
        // that had equal depths keep equal ones.
        public static void NormalizeWidgetDepths()
        {
            UIWidget[] found = LiveOnly(FindActiveOfType<UIWidget>());
            if (found.Length == 0)
                return;
            // Sorting by the panel a widget will join keeps the order total while some widgets
            // have not joined theirs yet.
            var widgets = new PlacedWidget[found.Length];
            for (int i = 0; i < found.Length; ++i)
            {
                UIWidget w = found[i];
                widgets[i].widget = w;
                widgets[i].panel = w.panel != null ? w.panel : UIPanel.Find(w.transform);
            }
            Array.Sort(widgets, s_PlacedOrder);
            int n = 0, current = widgets[0].widget.depth;
            for (int i = 0; i < widgets.Length; ++i)
            {
                UIWidget w = widgets[i].widget;
                if (w.depth != current)
                {
                    current = w.depth;
                    ++n;
                }
                w.SetDepth(n);
            }
        }

        // The same for the panels, in panel order.
        public static void NormalizePanelDepths()
        {
            UIPanel[] panels = LiveOnly(FindActiveOfType<UIPanel>());
            if (panels.Length == 0)
                return;
            Array.Sort(panels, s_PanelOrder);
            int n = 0, current = panels[0].depth;
            for (int i = 0; i < panels.Length; ++i)
            {
                UIPanel p = panels[i];
                if (p.depth != current)
                {
                    current = p.depth;
                    ++n;
                }
                p.SetDepth(n);
            }
        }

        // The found objects without those destroyed since (still found until the frame's end).
        static T[] LiveOnly<T>(T[] found) where T : VorelEngine.Object
        {
            int live = 0;
            for (int i = 0; i < found.Length; ++i)
                if (found[i] != null)
                    found[live++] = found[i];
            if (live == found.Length)
                return found;
            var result = new T[live];
            Array.Copy(found, result, live);
            return result;
        }

        // A new 100 x 100 widget T on a child named after it, above every widget below the object,
        // on the object's layer.
        public static T AddWidget<T>(GameObject gameObject) where T : UIWidget
        {
            int depth = NextDepth(gameObject);
            T w = AddNamedChild<T>(gameObject);
            w.SetWidth(100);
            w.SetHeight(100);
            w.SetDepth(depth);
            w.gameObject.layer = gameObject.layer;
            return w;
        }

        // A new sprite widget showing the atlas's sprite: nine-sliced when the sprite has insets.
        public static UISpriteWidget AddSprite(GameObject gameObject, UISpriteAtlas atlas, string spriteName)
        {
            UISpriteData sprite = atlas != null ? atlas.GetSprite(spriteName) : null;
            var w = AddWidget<UISpriteWidget>(gameObject);
            w.SetDrawKind(sprite != null && sprite.HasInsets() ? UISpriteKind.NineSlice : UISpriteKind.Stretched);
            w.SetAtlas(atlas);
            w.SetSpriteName(spriteName);
            return w;
        }
    }
}
