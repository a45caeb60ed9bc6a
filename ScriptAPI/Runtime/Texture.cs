namespace VorelEngine
{
    // The engine-object handle of every texture kind; materials, property blocks and the global
    // shader state take and give textures through it.
    public class Texture : Object
    {
    }
}
