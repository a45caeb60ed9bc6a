namespace VorelEngine
{
    // The engine's two-dimensional texture (the native Texture2D); the platform layer hands player
    // photos and achievement images to scripts as these.
    public class Texture2D : Texture
    {
    }
}
