namespace Tarnholm.Client
{
    // The meshes of the world's sectors around the player. The controller creates it at start-up and
    // clears it with every world; the views themselves come with the sector meshes.
    public class SectorViewManager
    {
        readonly GameController controller;

        public SectorViewManager(GameController controller)
        {
            this.controller = controller;
        }

        public GameController Controller { get { return controller; } }

        // Drops every sector view (none exist yet).
        public void Clear()
        {
        }
    }
}
