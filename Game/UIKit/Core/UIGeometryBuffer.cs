using System;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // A widget's quads: positions, texture coordinates and colours in widget space, filled by the
    // widget, and the positions carried into its panel's space, which the panel appends to a draw
    // batch. A widget that only moved is transformed again without being refilled.
    public class UIGeometryBuffer
    {
        public UIList<Vector3> vertices = new UIList<Vector3>();
        public UIList<Vector2> uvs = new UIList<Vector2>();
        public UIList<Color32> colors = new UIList<Color32>();
        public UIList<Vector3> panelVertices = new UIList<Vector3>();
        // Shared by every vertex, in panel space; the tangent's w is -1.
        public Vector3 normal;
        public Vector4 tangent;

        public bool HasVertices { get { return vertices.count > 0; } }

        public bool HasPanelVertices
        {
            get { return panelVertices != null && panelVertices.count > 0 && panelVertices.count == vertices.count; }
        }

        // Empties every list; the storage stays for the next fill.
        public void Clear()
        {
            vertices.Clear();
            uvs.Clear();
            colors.Clear();
            panelVertices.Clear();
        }

        public void TransformToPanel(Matrix4x4 widgetToPanel)
        {
            panelVertices.Clear();
            int count = vertices.count;
            if (count == 0)
                return;
            Vector3[] source = vertices.items;
            for (int i = 0; i < count; ++i)
                panelVertices.Add(widgetToPanel.MultiplyPoint3x4(source[i]));
            normal = widgetToPanel.MultiplyVector(new Vector3(0f, 0f, -1f)).normalized;
            Vector3 t = widgetToPanel.MultiplyVector(new Vector3(1f, 0f, 0f)).normalized;
            tangent = new Vector4(t.x, t.y, t.z, -1f);
        }

        // Appends the panel-space quads to a batch's lists (straight into their storage);
        // normals and tangents only when both lists are given.
        public void AppendTo(UIList<Vector3> toVertices, UIList<Vector2> toUvs, UIList<Color32> toColors,
                             UIList<Vector3> toNormals, UIList<Vector4> toTangents)
        {
            if (panelVertices == null || panelVertices.count == 0)
                return;
            int count = Math.Min(panelVertices.count, Math.Min(uvs.count, colors.count));
            int at = toVertices.count;
            if (toUvs.count == at && toColors.count == at)
            {
                // A batch's lists grow together: one loop copies the three channels.
                int needed = at + count;
                Vector3[] toV = toVertices.items;
                Vector2[] toU = toUvs.items;
                Color32[] toC = toColors.items;
                // The lists are grown only when short: a batch being filled mostly has the room.
                if (toV == null || toV.Length < needed || toU == null || toU.Length < needed || toC == null || toC.Length < needed)
                {
                    Reserve(toVertices, needed);
                    Reserve(toUvs, needed);
                    Reserve(toColors, needed);
                    toV = toVertices.items;
                    toU = toUvs.items;
                    toC = toColors.items;
                }
                Vector3[] fromV = panelVertices.items;
                Vector2[] fromU = uvs.items;
                Color32[] fromC = colors.items;
                for (int i = 0; i < count; ++i, ++at)
                {
                    toV[at] = fromV[i];
                    toU[at] = fromU[i];
                    toC[at] = fromC[i];
                }
                toVertices.count = toUvs.count = toColors.count = needed;
            }
            else
            {
                Append(panelVertices, toVertices, count);
                Append(uvs, toUvs, count);
                Append(colors, toColors, count);
            }
            if (toNormals != null && toTangents != null)
            {
                for (int i = 0; i < count; ++i)
                {
                    toNormals.Add(normal);
                    toTangents.Add(tangent);
                }
            }
        }

        static void Reserve<T>(UIList<T> list, int needed)
        {
            if (list.items != null && list.items.Length >= needed)
                return;
            while (list.items == null || list.items.Length < needed)
                list.Grow();
        }

        static void Append<T>(UIList<T> from, UIList<T> to, int count)
        {
            int needed = to.count + count;
            Reserve(to, needed);
            // A widget holds a few quads: an element loop beats the class library's block copy.
            T[] source = from.items, target = to.items;
            for (int i = 0, at = to.count; i < count; ++i, ++at)
                target[at] = source[i];
            to.count = needed;
        }
    }
}
