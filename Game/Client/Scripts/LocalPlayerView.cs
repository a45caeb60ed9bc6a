using VorelEngine;

namespace Tarnholm.Client
{
    // The local player's view: its camera, and (later) the player controller, the HUD and the
    // selected item. The controller steps it every frame of a running world.
    public class LocalPlayerView
    {
        public Camera camera;

        public LocalPlayerView(Camera camera)
        {
            this.camera = camera;
        }

        // One frame of the player's control and views (they come with the player).
        public void UpdateView()
        {
        }

        // The HUD learns that the game began (it comes with the HUD).
        public void GameBegan()
        {
        }
    }
}
