using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // How much memory a procedural material's generated content may keep (0 the least that
    // still caches, 3 without limit, 4 nothing).
    public enum ProceduralCacheSize
    {
        Small = 0,
        Medium = 1,
        Large = 2,
        NoLimit = 3,
        None = 4
    }

    // How many processors the procedural generator's worker may use; 2 and above run it at normal
    // priority.
    public enum ProceduralProcessorUsage
    {
        Off = 0,
        Single = 1,
        Half = 2,
        All = 3
    }

    // What a procedural material does with its textures when it is loaded.
    public enum ProceduralLoadingBehavior
    {
        DoNothing = 0,
        Generate = 1,
        BakeAndKeep = 2,
        BakeAndDiscard = 3,
        Cache = 4,
        DoNothingAndCache = 5
    }

    // The usage code of a generated output as its package gives it; 0 when the package names none.
    public enum ProceduralOutputType
    {
        Unknown = 0
    }

    // The kind of a procedural material's input.
    public enum ProceduralPropertyType
    {
        Boolean = 0,
        Float = 1,
        Vector2 = 2,
        Vector3 = 3,
        Vector4 = 4,
        Color3 = 5,
        Color4 = 6,
        Enum = 7,
        Texture = 8
    }

    // One input of a procedural material as the engine describes it: its names, kind, range and
    // step, the texts of an enumeration's options in value order and the labels of its components.
    public sealed class ProceduralPropertyDescription
    {
        public string name;
        public string label;
        public string group;
        public ProceduralPropertyType type;
        public bool hasRange;
        public float minimum;
        public float maximum;
        public float step;
        public string[] enumOptions;
        public string[] componentLabels;
    }

    // A material whose textures the procedural generator makes from named inputs. Made from
    // script it is a material of the empty shader text. Input names the material does not have
    // are answered natively (a default value, a setter that changes nothing).
    public class ProceduralMaterial : Material
    {
        public ProceduralMaterial() : base("")
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ProceduralPropertyDescription[] GetProceduralPropertyDescriptions();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasProceduralProperty(string inputName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool GetProceduralBoolean(string inputName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetProceduralBoolean(string inputName, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern float GetProceduralFloat(string inputName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetProceduralFloat(string inputName, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Vector4 GetProceduralVector(string inputName);

        public void SetProceduralVector(string inputName, Vector4 value)
        {
            INTERNAL_CALL_SetProceduralVector(this, inputName, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetProceduralVector(ProceduralMaterial self, string inputName, ref Vector4 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color GetProceduralColor(string inputName);

        public void SetProceduralColor(string inputName, Color value)
        {
            INTERNAL_CALL_SetProceduralColor(this, inputName, ref value);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_SetProceduralColor(ProceduralMaterial self, string inputName, ref Color value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetProceduralEnum(string inputName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetProceduralEnum(string inputName, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture2D GetProceduralTexture(string inputName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetProceduralTexture(string inputName, Texture2D value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsProceduralPropertyCached(string inputName);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void CacheProceduralProperty(string inputName, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void ClearCache();

        public extern ProceduralCacheSize cacheSize { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Stored only: animated inputs follow the game time.
        public extern int animationUpdateRate { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // Queues a rebuild for the generator's worker.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RebuildTextures();

        // Rebuilds and waits for the worker to finish this material.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void RebuildTexturesImmediately();

        public extern bool isProcessing { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Drops every queued rebuild of every material.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void StopRebuilds();

        public extern bool isCachedDataAvailable { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // Reads true for an animated material and for every loading behaviour but DoNothing and
        // DoNothingAndCache; setting it chooses Generate or DoNothing.
        public extern bool isLoadTimeGenerated { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        public extern ProceduralLoadingBehavior loadingBehavior { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern bool isSupported { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        public static extern ProceduralProcessorUsage proceduralProcessorUsage { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The input values as a preset text; setting one reads the values back from such a text.
        public extern string preset { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }

        // The generated textures in their stored order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Texture[] GetGeneratedTextures();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ProceduralTexture GetGeneratedTexture(string textureName);

        // Readable materials keep a CPU copy of each output for ProceduralTexture.GetPixels32.
        public extern bool isReadable { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // One generated output texture of a procedural material.
    public sealed class ProceduralTexture : Texture
    {
        public ProceduralTexture()
        {
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ProceduralOutputType GetProceduralOutputType();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern ProceduralMaterial GetProceduralMaterial();

        public extern bool hasAlpha { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool HasBeenGenerated();

        public extern TextureFormat format { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The pixels of the last generated output of a RAW, readable material; an array of
        // max(blockWidth, 1) x max(blockHeight, 1) colours, left as created (with a warning) when
        // the output cannot be read. A block larger than the texture throws ArgumentException.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Color32[] GetPixels32(int x, int y, int blockWidth, int blockHeight);
    }
}
