namespace VorelEngine
{
    // The position, rotation and scale of a game object in its parent's space.
    public class Transform : Component
    {
    }
}
