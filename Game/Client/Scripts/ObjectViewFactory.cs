using Tarnholm.Objects;

namespace Tarnholm.Client
{
    // Shows the world's objects: every new world announces its objects here. The views themselves
    // come with the object meshes; until then announcements show nothing.
    public class ObjectViewFactory : IObjectViewListener
    {
        readonly GameController controller;

        public ObjectViewFactory(GameController controller)
        {
            this.controller = controller;
        }

        public GameController Controller { get { return controller; } }

        public void ObjectCreated(WorldObject worldObject)
        {
        }

        public void ObjectUpdated(WorldObject worldObject)
        {
        }

        public void ObjectRemoved(WorldObject worldObject)
        {
        }

        // Drops every object view (none exist yet).
        public void Clear()
        {
        }
    }
}
