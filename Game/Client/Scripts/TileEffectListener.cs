using Tarnholm.Objects;
using Tarnholm.Utils;

namespace Tarnholm.Client
{
    // The world's sounds and visual cues. Sounds and effects come with the object views; until then
    // the world's requests play nothing.
    public class TileEffectListener : ITileEffectListener
    {
        readonly GameController controller;

        public TileEffectListener(GameController controller)
        {
            this.controller = controller;
        }

        public GameController Controller { get { return controller; } }

        public void PlayEffectAt(string name, Vector3 position)
        {
        }

        public void PlayEffectOn(string name, WorldObject worldObject)
        {
        }

        public void PlayCueAt(string name, Vector3 position)
        {
        }

        public void PlayCueOn(string name, WorldObject worldObject)
        {
        }
    }
}
