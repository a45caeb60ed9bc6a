using VorelEngine;

namespace Tarnholm.UIKit
{
    // The IDs of the material properties the kit reads and writes, looked up once: reaching a
    // property by name costs an internal call and a hash of the name on every read.
    public static class UIShaderProperties
    {
        public static readonly int mainTexture = Shader.PropertyToID("_MainTex");
        public static readonly int legacyClipSharpness = Shader.PropertyToID("_ClipSharpness");
        // Per soft-clipping panel above a batch, innermost first.
        public static readonly int[] clipRanges = IDs(UIDrawBatch.clipRangeNames);
        public static readonly int[] clipArgs = IDs(UIDrawBatch.clipArgsNames);

        static int[] IDs(string[] names)
        {
            var ids = new int[names.Length];
            for (int i = 0; i < names.Length; ++i)
                ids[i] = Shader.PropertyToID(names[i]);
            return ids;
        }

        // The material's main texture, or null without a (live) material.
        public static Texture MainTextureOf(Material material)
        {
            return material != null ? material.GetTexture(mainTexture) : null;
        }
    }
}
