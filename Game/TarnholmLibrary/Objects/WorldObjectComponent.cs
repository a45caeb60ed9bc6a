namespace Tarnholm.Objects
{
    /// <summary>
    /// A behaviour of a world object, stepped with its owner on the main thread. A concrete component
    /// keeps a typed reference to its owner in <see cref="OnAttach"/> (casting, so an owner of the wrong
    /// kind fails at once) and drops it in <see cref="OnDetach"/>.
    /// </summary>
    public class WorldObjectComponent
    {
        public WorldObject owner;

        public virtual void Update(float deltaTime)
        {
        }

        public virtual void OnAttach(WorldObject newOwner)
        {
        }

        public virtual void OnDetach()
        {
        }
    }
}
