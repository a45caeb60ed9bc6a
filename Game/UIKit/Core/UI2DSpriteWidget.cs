using VorelEngine;

namespace Tarnholm.UIKit
{
    // A widget drawing one engine sprite (a texture and a rectangle of it) as a single quad, or a
    // material's whole texture when it has no sprite. Animations hand it the next sprite through
    // nextSprite; it switches in its own per-frame update, where leaving the panel is safe.
    public class UI2DSpriteWidget : UIWidget
    {
        public const string kDefaultShader = "UIKit/Sprite2D";

        public Sprite sprite;
        public Material customMaterial;
        public Shader customShader;
        [System.NonSerialized] public Sprite nextSprite;
        // The premultiplied-alpha test, cached: -1 not yet made, 0 no, 1 yes.
        [System.NonSerialized] public int premultipliedState = -1;

        // ---- properties

        public Sprite GetSprite() { return sprite; }

        public void SetSprite(Sprite value)
        {
            if (sprite == value)
                return;
            DetachFromPanel();
            sprite = value;
            nextSprite = null;
            NotifyChanged();
        }

        public override Material GetMaterial() { return customMaterial; }

        public override void SetMaterial(Material value)
        {
            if (customMaterial == value)
                return;
            DetachFromPanel();
            customMaterial = value;
            premultipliedState = -1;
            NotifyChanged();
        }

        // The material's shader when there is a material; else the widget's own, the kit's
        // default for sprites until one is set.
        public override Shader GetShader()
        {
            if (customMaterial != null)
                return customMaterial.shader;
            // A reference test: the engine's equality is an internal call and this runs per
            // widget whenever the panel batches.
            if ((object)customShader == null)
                customShader = Shader.Find(kDefaultShader);
            return customShader;
        }

        public override void SetShader(Shader value)
        {
            if (customShader == value)
                return;
            DetachFromPanel();
            customShader = value;
            if (customMaterial == null)
            {
                premultipliedState = -1;
                NotifyChanged();
            }
        }

        // The sprite's texture; without a sprite the material's main texture.
        public override Texture GetMainTexture()
        {
            if (sprite != null)
                return sprite.texture;
            return UIShaderProperties.MainTextureOf(customMaterial);
        }

        public bool IsPremultipliedAlpha()
        {
            if (premultipliedState == -1)
            {
                Shader shader = GetShader();
                premultipliedState = shader != null && shader.name.Contains(UISpriteAtlas.kPremultipliedMarker) ? 1 : 0;
            }
            return premultipliedState == 1;
        }

        // The sprite's rectangle in texture coordinates; the whole texture without a sprite.
        public Rect GetUvRect()
        {
            Texture texture = GetMainTexture();
            if (texture == null || sprite == null)
                return new Rect(0f, 0f, 1f, 1f);
            float w = texture.width, h = texture.height;
            Rect r = sprite.textureRect;
            float x = r.x / w, y = r.y / h;
            return new Rect(x, y, (r.x + r.width) / w - x, (r.y + r.height) / h - y);
        }

        // ---- overrides of the widget base

        // The switch an animation asked for, then the base's panel lookup. A destroyed sprite is
        // switched to as well (a reference test), so the widget stops drawing the frame before it.
        protected override void FrameUpdate()
        {
            if ((object)nextSprite != null)
            {
                if (nextSprite != sprite)
                    SetSprite(nextSprite);
                nextSprite = null;
            }
            base.FrameUpdate();
        }

        public override Vector4 GetDrawRect()
        {
            if (sprite == null)
                return OddTexelRect(width, height);
            Rect r = sprite.textureRect;
            return OddTexelRect(Mathf.RoundToInt(r.width), Mathf.RoundToInt(r.height));
        }

        // The sprite's size in texels, raised to even numbers, then whole-unit placement.
        public override void SnapToPixels()
        {
            if (sprite != null)
            {
                Rect r = sprite.textureRect;
                int w = Mathf.RoundToInt(r.width), h = Mathf.RoundToInt(r.height);
                SetWidth((w & 1) != 0 ? w + 1 : w);
                SetHeight((h & 1) != 0 ? h + 1 : h);
            }
            base.SnapToPixels();
        }

        // One quad over the drawn rectangle; nothing without a texture, which no batch could
        // sample.
        public override void FillGeometry(UIList<Vector3> vertices, UIList<Vector2> uvs, UIList<Color32> colors)
        {
            if (GetMainTexture() == null)
                return;
            Color c = color;
            c.a = finalAlpha;
            if (IsPremultipliedAlpha())
                c = UITools.PremultiplyAlpha(c);
            Vector4 d = GetDrawRect();
            Rect u = GetUvRect();
            UISpriteWidget.AddQuad(d.x, d.z, d.y, d.w, u.xMin, u.xMax, u.yMin, u.yMax, c, vertices, uvs, colors);
        }
    }
}
