using System;
using System.Collections.Generic;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit
{
    // The unit of the older float sprite rectangles.
    public enum UIAtlasCoordinates
    {
        PixelUnits = 0,
        TextureUnits = 1,
    }

    // The older sprite record: float rectangles and trim margins as fractions of the outer size.
    [Serializable]
    public class UILegacySprite
    {
        public string name = UISpriteData.kDefaultName;
        public Rect outerRect = new Rect(0f, 0f, 1f, 1f);
        public Rect innerRect = new Rect(0f, 0f, 1f, 1f);
        public bool formatFlag;
        public float trimFractionLeft;
        public float trimFractionRight;
        public float trimFractionTop;
        public float trimFractionBottom;

        public bool HasTrim()
        {
            return trimFractionLeft != 0f || trimFractionRight != 0f || trimFractionTop != 0f || trimFractionBottom != 0f;
        }
    }

    // The sprites of one atlas texture. An atlas with a replacement answers every query from the
    // end of its replacement chain, so everything drawing from it switches with one reference.
    public class UISpriteAtlas : MonoBehaviour, IUIReplaceable<UISpriteAtlas>
    {
        // A shader whose name holds this word blends premultiplied colours.
        public const string kPremultipliedMarker = "Premul";

        public Material material;
        public List<UISpriteData> spriteRecords = new List<UISpriteData>();
        public UISpriteAtlas replacement;
        public List<UILegacySprite> legacySprites = new List<UILegacySprite>();
        public float pixelSize = 1f;
        public UIAtlasCoordinates legacyCoordinates = UIAtlasCoordinates.PixelUnits;
        public int premultipliedState = -1;

        static Comparison<UISpriteData> nameOrder;

        // The atlas that answers this one's queries: the end of the replacement chain.
        UISpriteAtlas Target() { return UIReplacementChain.Resolve(this); }

        public Material GetMaterial() { return Target().material; }

        public void SetMaterial(Material value)
        {
            UISpriteAtlas atlas = Target();
            if (atlas.material == null)
            {
                // Not yet tested: the first material's shader decides.
                atlas.premultipliedState = -1;
                atlas.material = value;
                return;
            }
            atlas.NotifyChanged();
            atlas.premultipliedState = -1;
            atlas.material = value;
            atlas.NotifyChanged();
        }

        public bool IsPremultipliedAlpha()
        {
            UISpriteAtlas atlas = Target();
            if (atlas.premultipliedState == -1)
            {
                Material m = atlas.material;
                Shader shader = m != null ? m.shader : null;
                atlas.premultipliedState = shader != null && shader.name.Contains(kPremultipliedMarker) ? 1 : 0;
            }
            return atlas.premultipliedState == 1;
        }

        public List<UISpriteData> GetSpriteList()
        {
            UISpriteAtlas atlas = Target();
            if (atlas.spriteRecords.Count == 0)
                atlas.UpgradeOwnLegacySprites();
            return atlas.spriteRecords;
        }

        public void SetSpriteList(List<UISpriteData> list) { Target().spriteRecords = list; }

        public Texture GetTexture()
        {
            Material m = Target().material;
            return UIShaderProperties.MainTextureOf(m);
        }

        public float GetPixelSize() { return Target().pixelSize; }

        public void SetPixelSize(float value)
        {
            UISpriteAtlas atlas = Target();
            float clamped = Mathf.Clamp(value, 0.25f, 4f);
            if (clamped != atlas.pixelSize)
            {
                atlas.pixelSize = clamped;
                atlas.NotifyChanged();
            }
        }

        public UISpriteAtlas GetReplacement() { return replacement; }

        // Two atlases never point at each other: a replacement pointing back here is cleared
        // first. A longer chain that leads back here is refused.
        public void SetReplacement(UISpriteAtlas value)
        {
            if (!UIReplacementChain.Admit(this, ref value, "atlas"))
                return;
            if (replacement != null)
                NotifyChanged();
            replacement = value;
            NotifyChanged();
        }

        // Null for a null or empty name; otherwise the first record carrying exactly that name.
        public UISpriteData GetSprite(string spriteName)
        {
            if (string.IsNullOrEmpty(spriteName))
                return null;
            List<UISpriteData> list = GetSpriteList();
            for (int i = 0, n = list.Count; i < n; ++i)
            {
                UISpriteData record = list[i];
                if (record != null && !string.IsNullOrEmpty(record.name) && string.Equals(record.name, spriteName, StringComparison.Ordinal))
                    return record;
            }
            return null;
        }

        public void SortByName()
        {
            if (nameOrder == null)
                nameOrder = (a, b) => string.Compare(a != null ? a.name : null, b != null ? b.name : null, StringComparison.CurrentCulture);
            spriteRecords.Sort(nameOrder);
        }

        public List<string> ListSpriteNames()
        {
            var names = new List<string>();
            foreach (UISpriteData record in GetSpriteList())
                if (record != null && !string.IsNullOrEmpty(record.name))
                    names.Add(record.name);
            return names;
        }

        // A name equal to the match ignoring case alone; otherwise every name holding all the
        // match's space-separated words, in any case.
        public List<string> ListSpriteNamesMatching(string match)
        {
            if (string.IsNullOrEmpty(match))
                return ListSpriteNames();
            List<UISpriteData> list = GetSpriteList();
            var names = new List<string>();
            foreach (UISpriteData record in list)
                if (record != null && !string.IsNullOrEmpty(record.name) && string.Equals(record.name, match, StringComparison.OrdinalIgnoreCase))
                {
                    names.Add(record.name);
                    return names;
                }
            string[] words = match.Split(' ');
            for (int i = 0; i < words.Length; ++i)
                words[i] = words[i].ToLowerInvariant();
            foreach (UISpriteData record in list)
            {
                if (record == null || string.IsNullOrEmpty(record.name))
                    continue;
                string lower = record.name.ToLowerInvariant();
                bool all = true;
                foreach (string word in words)
                    if (lower.IndexOf(word, StringComparison.Ordinal) < 0)
                    {
                        all = false;
                        break;
                    }
                if (all)
                    names.Add(record.name);
            }
            return names;
        }

        // This atlas, or one its replacement chain reaches.
        public bool Includes(UISpriteAtlas atlas) { return UIReplacementChain.Reaches(this, atlas); }

        public static bool AreRelated(UISpriteAtlas a, UISpriteAtlas b)
        {
            if (a == null || b == null)
                return false;
            return a == b || a.Includes(b) || b.Includes(a);
        }

        // Rebuilds every sprite widget and every font in memory drawing from this atlas or through
        // it, the end of the replacement chain first.
        public void NotifyChanged()
        {
            List<UISpriteAtlas> chain = UIReplacementChain.Members(this);
            Object[] widgets = Resources.FindObjectsOfTypeAll(typeof(UISpriteWidget));
            Object[] fonts = Resources.FindObjectsOfTypeAll(typeof(UIBitmapFont));
            Object[] labels = Resources.FindObjectsOfTypeAll(typeof(UILabelWidget));
            for (int c = chain.Count - 1; c >= 0; --c)
            {
                foreach (Object found in widgets)
                {
                    var widget = found as UISpriteWidget;
                    if (widget == null || !AreRelated(chain[c], widget.GetAtlas()))
                        continue;
                    UISpriteAtlas atlas = widget.GetAtlas();
                    widget.SetAtlas(null);
                    widget.SetAtlas(atlas);
                }
                foreach (Object found in fonts)
                {
                    var font = found as UIBitmapFont;
                    if (font == null || !AreRelated(chain[c], font.GetAtlas()))
                        continue;
                    UISpriteAtlas atlas = font.GetAtlas();
                    font.SetAtlas(null);
                    font.SetAtlas(atlas);
                }
                foreach (Object found in labels)
                {
                    var label = found as UILabelWidget;
                    UIBitmapFont font = label != null ? label.GetBitmapFont() : null;
                    if (font == null || !AreRelated(chain[c], font.GetAtlas()))
                        continue;
                    label.SetBitmapFont(null);
                    label.SetBitmapFont(font);
                }
            }
        }

        public bool UpgradeLegacySprites() { return Target().UpgradeOwnLegacySprites(); }

        // Converts the older float records into sprite records once, on first use.
        bool UpgradeOwnLegacySprites()
        {
            if (spriteRecords.Count != 0 || legacySprites == null || legacySprites.Count == 0 || material == null)
                return false;
            Texture texture = material.GetTexture(UIShaderProperties.mainTexture);
            int width = texture != null ? texture.width : 512;
            int height = texture != null ? texture.height : 512;
            foreach (UILegacySprite legacy in legacySprites)
            {
                if (legacy == null)
                    continue;
                Rect outer = legacy.outerRect, inner = legacy.innerRect;
                if (legacyCoordinates == UIAtlasCoordinates.TextureUnits)
                {
                    outer = UIMath.UVToPixels(outer, width, height, true);
                    inner = UIMath.UVToPixels(inner, width, height, true);
                }
                var record = new UISpriteData { name = legacy.name };
                record.SetPixelRect(Mathf.RoundToInt(outer.x), Mathf.RoundToInt(outer.y), Mathf.RoundToInt(outer.width),
                                    Mathf.RoundToInt(outer.height));
                record.insetLeft = Mathf.RoundToInt(inner.x - outer.x);
                record.insetRight = Mathf.RoundToInt((outer.x + outer.width) - (inner.x + inner.width));
                record.insetTop = Mathf.RoundToInt(inner.y - outer.y);
                record.insetBottom = Mathf.RoundToInt((outer.y + outer.height) - (inner.y + inner.height));
                record.trimLeft = Mathf.RoundToInt(legacy.trimFractionLeft * outer.width);
                record.trimRight = Mathf.RoundToInt(legacy.trimFractionRight * outer.width);
                record.trimTop = Mathf.RoundToInt(legacy.trimFractionTop * outer.height);
                record.trimBottom = Mathf.RoundToInt(legacy.trimFractionBottom * outer.height);
                spriteRecords.Add(record);
            }
            legacySprites.Clear();
            return true;
        }
    }
}
