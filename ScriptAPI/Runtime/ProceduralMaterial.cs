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

    // A material whose textures the procedural generator makes from named inputs. Made from
    // script it is a material of the empty shader text.
    public class ProceduralMaterial : Material
    {
        public ProceduralMaterial() : base("")
        {
        }
    }

    // One generated output texture of a procedural material.
    public sealed class ProceduralTexture : Texture
    {
        public ProceduralTexture()
        {
        }
    }
}
