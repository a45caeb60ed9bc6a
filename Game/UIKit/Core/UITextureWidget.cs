using VorelEngine;

namespace Tarnholm.UIKit
{
    // A widget drawing one texture, or a region of it, as a single quad: pictures that are not in
    // an atlas (a render texture, a downloaded image). It carries its own texture, material and
    // shader; the panel batches it by those.
    public class UITextureWidget : UIWidget
    {
        public const string kDefaultShader = "UIKit/Texture";

        public Texture drawTexture;
        public Material drawMaterial;
        public Shader drawShader;
        public Rect textureRegion = new Rect(0f, 0f, 1f, 1f);
        // The premultiplied-alpha test, cached: -1 not yet made, 0 no, 1 yes.
        [System.NonSerialized] public int premultipliedState = -1;

        // ---- draw keys

        public override Texture GetMainTexture() { return drawTexture; }

        public override void SetMainTexture(Texture value)
        {
            if (drawTexture == value)
                return;
            DetachFromPanel();
            drawTexture = value;
            NotifyChanged();
        }

        public override Material GetMaterial() { return drawMaterial; }

        public override void SetMaterial(Material value)
        {
            if (drawMaterial == value)
                return;
            DetachFromPanel();
            drawMaterial = value;
            premultipliedState = -1;
            NotifyChanged();
        }

        // The material's shader when there is a material; else the widget's own, the kit's
        // default for plain textures until one is set.
        public override Shader GetShader()
        {
            if (drawMaterial != null)
                return drawMaterial.shader;
            // A reference test: the engine's equality is an internal call and this runs per
            // widget whenever the panel batches.
            if ((object)drawShader == null)
                drawShader = Shader.Find(kDefaultShader);
            return drawShader;
        }

        // A shader under a material changes nothing the widget draws, so only a shader of its
        // own rebuilds the geometry. The batch keeps the widget either way.
        public override void SetShader(Shader value)
        {
            if (drawShader == value)
                return;
            drawShader = value;
            if (drawMaterial == null)
            {
                premultipliedState = -1;
                NotifyChanged();
            }
        }

        public Rect GetTextureRegion() { return textureRegion; }

        // Any rectangle is taken: a negative width or height mirrors the picture, zero shows one
        // line of texels.
        public void SetTextureRegion(Rect value)
        {
            Rect r = textureRegion;
            if (r.x == value.x && r.y == value.y && r.width == value.width && r.height == value.height)
                return;
            textureRegion = value;
            NotifyChanged();
        }

        // Whether the shader drawing the widget (the material's, or the widget's own without a
        // material) expects premultiplied colours.
        public bool IsPremultiplied()
        {
            if (premultipliedState == -1)
            {
                Shader shader = GetShader();
                premultipliedState = shader != null && shader.name.Contains(UISpriteAtlas.kPremultipliedMarker) ? 1 : 0;
            }
            return premultipliedState == 1;
        }

        // ---- geometry

        // The local rectangle, one texel narrower on an odd-sized side so texels land on whole
        // pixels, then cut to the visible region.
        public override Vector4 GetDrawRect()
        {
            Texture texture = drawTexture;
            int tw = width, th = height;
            if (texture != null)
            {
                tw = texture.width;
                th = texture.height;
            }
            return OddTexelRect(tw, th);
        }

        // Whole-unit placement; with a texture first its size, raised to even numbers.
        public override void SnapToPixels()
        {
            Texture texture = drawTexture;
            if (texture != null)
            {
                int w = texture.width, h = texture.height;
                SetWidth((w & 1) != 0 ? w + 1 : w);
                SetHeight((h & 1) != 0 ? h + 1 : h);
            }
            base.SnapToPixels();
        }

        // One quad over the drawn rectangle, even without a texture.
        public override void FillGeometry(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            Color c = color;
            c.a = finalAlpha;
            if (IsPremultiplied())
                c = UITools.PremultiplyAlpha(c);
            Vector4 d = GetDrawRect();
            Rect r = textureRegion;
            UISpriteWidget.AddQuad(d.x, d.z, d.y, d.w, r.x, r.x + r.width, r.y, r.y + r.height, c, vertices, uvs, colors);
        }
    }
}
