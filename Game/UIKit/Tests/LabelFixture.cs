using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Labels in the test panel over the layout font with a nominal size of 10 (letters advance
    // 10 at fontSize 10, space 5) or the built-in dynamic font; the text engine's settings and the
    // labels' registries are put back after each case.
    public abstract class LabelFixture : PanelFixture
    {
        readonly TextLayoutState layoutState = new TextLayoutState();
        protected UIBitmapFont kitFont;
        protected readonly UIList<Vector3> vertices = new UIList<Vector3>();
        protected readonly UIList<Vector2> uvs = new UIList<Vector2>();
        protected readonly UIList<Color32> colors = new UIList<Color32>();

        [SetUp]
        public void MakeKitFont()
        {
            layoutState.Save();
            EmptyLabelRegistries();
            kitFont = FontMaker.LayoutFont(Make("Layout font"));
            kitFont.fontData.nominalSize = 10;
            kitFont.material = FontMaker.ShaderMaterial("UIKit/Text");
        }

        [TearDown]
        public void PutLayoutBack()
        {
            layoutState.Restore();
            EmptyLabelRegistries();
        }

        static void EmptyLabelRegistries()
        {
            UILabelWidget.allLabels.Clear();
            UILabelWidget.fontUsage.Clear();
            UILabelWidget.scratchPositions.Clear();
            UILabelWidget.scratchIndices.Clear();
        }

        protected UILabelWidget Label(string text, int width = 200, int height = 100, UIPivot pivot = UIPivot.TopLeft,
                                      GameObject parent = null)
        {
            var label = MakeChild("Label", parent ?? panel.gameObject).AddComponent<UILabelWidget>();
            label.width = width;
            label.height = height;
            label.pivot = pivot;
            label.text = text;
            label.fontSize = 10;
            label.kitFont = kitFont;
            label.finalAlpha = 1f;
            return label;
        }

        protected UILabelWidget DynamicLabel(string text, int size = 16)
        {
            UILabelWidget label = Label(text);
            label.kitFont = null;
            label.engineFont = FontMaker.BuiltinArial();
            label.fontSize = size;
            return label;
        }

        // The label's fill into the fixture's lists; the number of vertices.
        protected int Fill(UILabelWidget label)
        {
            vertices.Clear();
            uvs.Clear();
            colors.Clear();
            label.FillGeometry(vertices, uvs, colors);
            return vertices.count;
        }

        protected static void InvokeRebuilt(Font font)
        {
            MethodInfo method = typeof(Font).GetMethod("InvokeFontTextureRebuildCallback_Internal",
                                                       BindingFlags.Instance | BindingFlags.NonPublic);
            method.Invoke(font, null);
        }

        // Whether the font has any rebuild callback attached.
        protected static bool HasRebuildCallback(Font font)
        {
            FieldInfo field = typeof(Font).GetField("m_FontTextureRebuildCallback", BindingFlags.Instance | BindingFlags.NonPublic);
            return field.GetValue(font) != null;
        }
    }
}
