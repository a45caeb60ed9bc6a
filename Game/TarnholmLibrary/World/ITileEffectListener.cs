using Tarnholm.Objects;
using Tarnholm.Utils;

namespace Tarnholm
{
    /// <summary>
    /// Implemented by the game: tile-rule actions ask it, on the main thread, to play a named effect
    /// (a sound) or cue (a visual object) at a position or on a world object.
    /// </summary>
    public interface ITileEffectListener
    {
        void PlayEffectAt(string name, Vector3 position);

        void PlayEffectOn(string name, WorldObject worldObject);

        void PlayCueAt(string name, Vector3 position);

        void PlayCueOn(string name, WorldObject worldObject);
    }
}
