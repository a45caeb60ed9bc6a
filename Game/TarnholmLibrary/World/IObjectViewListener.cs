using Tarnholm.Objects;

namespace Tarnholm
{
    /// <summary>
    /// Implemented by the game: told on the main thread when a player, object or dynamic tile appears
    /// in the world or leaves it. Return values and exceptions are not expected.
    /// </summary>
    public interface IObjectViewListener
    {
        void ObjectCreated(WorldObject worldObject);

        /// <summary>Reserved for the game's own use; the library never calls it.</summary>
        void ObjectUpdated(WorldObject worldObject);

        void ObjectRemoved(WorldObject worldObject);
    }
}
