using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // The test widget: one quad over its drawn rectangle in the widget's colour with its final
    // alpha, drawn with a "UIKit/Colored" material over a 4 x 4 white texture unless a case gives
    // it another material (or none).
    public class QuadWidget : UIWidget
    {
        static Material sharedMaterial;
        static Texture2D whiteTexture;

        public bool useShared = true;
        public Material ownMaterial;
        public int fills;

        public static Texture2D White()
        {
            if (whiteTexture == null)
            {
                whiteTexture = new Texture2D(4, 4);
                var pixels = new Color[16];
                for (int i = 0; i < pixels.Length; ++i)
                    pixels[i] = Color.white;
                whiteTexture.SetPixels(pixels);
                whiteTexture.Apply();
            }
            return whiteTexture;
        }

        // A new "UIKit/Colored" material over the white texture (or the named shader).
        public static Material MakeMaterial(string shaderName = UIDrawBatch.kDefaultShader)
        {
            var material = new Material(Shader.Find(shaderName));
            material.mainTexture = White();
            return material;
        }

        public static Material Shared()
        {
            // A reference test: the engine's equality is an internal call and this runs per widget.
            if ((object)sharedMaterial == null)
                sharedMaterial = MakeMaterial();
            return sharedMaterial;
        }

        public override Material GetMaterial() { return useShared ? Shared() : ownMaterial; }

        public override void SetMaterial(Material value)
        {
            useShared = false;
            ownMaterial = value;
            RequestRebuild();
        }

        public override void FillGeometry(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            ++fills;
            Vector4 r = GetDrawRect();
            vertices.Add(new Vector3(r.x, r.y, 0f));
            vertices.Add(new Vector3(r.x, r.w, 0f));
            vertices.Add(new Vector3(r.z, r.w, 0f));
            vertices.Add(new Vector3(r.z, r.y, 0f));
            uvs.Add(new Vector2(0f, 0f));
            uvs.Add(new Vector2(0f, 1f));
            uvs.Add(new Vector2(1f, 1f));
            uvs.Add(new Vector2(1f, 0f));
            Color tint = color;
            tint.a = finalAlpha;
            Color32 c = tint;
            for (int i = 0; i < 4; ++i)
                colors.Add(c);
        }
    }
}
