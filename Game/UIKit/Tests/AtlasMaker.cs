using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Atlases for the sprite cases: a material of the shader over a texture of the size (no
    // texture for size 0), and records added by pixel rectangle.
    public static class AtlasMaker
    {
        public static Material MakeMaterial(int size, string shaderName = UIDrawBatch.kDefaultShader)
        {
            var material = new Material(Shader.Find(shaderName));
            if (size > 0)
                material.mainTexture = new Texture2D(size, size);
            return material;
        }

        public static UISpriteAtlas Make(GameObject gameObject, int size = 64, string shaderName = UIDrawBatch.kDefaultShader)
        {
            var atlas = gameObject.AddComponent<UISpriteAtlas>();
            atlas.material = MakeMaterial(size, shaderName);
            return atlas;
        }

        // An atlas over an all-white point-filtered texture of size x size with the one sprite
        // "white" covering it (insets as given), in the default material.
        public static UISpriteAtlas White(GameObject gameObject, int size, int inset = 0)
        {
            var texture = new Texture2D(size, size);
            texture.filterMode = FilterMode.Point;
            var pixels = new Color[size * size];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = Color.white;
            texture.SetPixels(pixels);
            texture.Apply();
            var atlas = gameObject.AddComponent<UISpriteAtlas>();
            atlas.material = new Material(Shader.Find(UIDrawBatch.kDefaultShader));
            atlas.material.mainTexture = texture;
            Record(atlas, "white", 0, 0, size, size, inset);
            return atlas;
        }

        public static UISpriteData Record(UISpriteAtlas atlas, string name, int x, int y, int width, int height, int inset = 0)
        {
            var record = new UISpriteData { name = name };
            record.SetPixelRect(x, y, width, height);
            record.SetInsets(inset, inset, inset, inset);
            atlas.spriteRecords.Add(record);
            return record;
        }
    }
}
