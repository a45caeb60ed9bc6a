using System;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using VorelEngine;

namespace Tarnholm.Client
{
    // The local player's view: ties the library's player to the camera, the player controller and
    // the HUD, and holds the item in hand. The game controller steps it every frame of a running
    // world; it follows the player's position and moves the sector views with it.
    public class LocalPlayerView : ObjectViewBase
    {
        public static readonly Vector3 EyeOffset = new Vector3(0, 1.25f, 0);
        public const float ThirdPersonDistance = 5f;

        public new Camera camera;
        public HudOverlay hud;
        public PlayerController playerController;
        // The item in hand: a player's inventory item (a tile's stand-in or an item).
        [NonSerialized] public WorldObject selection;
        public Texture liquidOverlay;
        [NonSerialized] public bool thirdPerson;
        [NonSerialized] public bool positionDirty;

        public LocalPlayerView()
        {
            positionDirty = true;
        }

        // The camera sits at the eye and the player's own body is not drawn.
        public override void CreateView()
        {
            base.CreateView();
            if (camera != null && camera.transform.parent == transform)
                camera.transform.localPosition = EyeOffset;
            Hide();
        }

        // One frame: the control, then the position.
        public void PerFrame()
        {
            if (playerController != null)
                playerController.UpdateControl();
            if (controller != null && (controller.requestedState == GameController.Playing ||
                                       controller.requestedState == GameController.InGameMenu))
                SyncPosition();
            if (thirdPerson && camera != null)
                camera.transform.position = transform.position + EyeOffset - camera.transform.forward * ThirdPersonDistance;
        }

        public void MarkMoved()
        {
            positionDirty = true;
        }

        // Follows the player; the sector views follow the view.
        public void SyncPosition()
        {
            Player player = GetPlayer();
            if (player == null)
                return;
            Vector3 position = SceneConvert.FromLibraryVector(player.position);
            if (!positionDirty && transform.position == position)
                return;
            positionDirty = false;
            transform.position = position;
            if (controller != null && controller.childObjects != null)
                controller.childObjects.Update();
        }

        public Player GetPlayer()
        {
            return worldObject as Player;
        }

        // Inside a liquid tile the overlay covers the screen.
        public void LiquidOverlayGui()
        {
            if (liquidOverlay != null && CameraInLiquid())
                GUI.DrawTexture(new Rect(0, 0, Screen.width, Screen.height), liquidOverlay, ScaleMode.StretchToFill, true);
        }

        public bool CameraInLiquid()
        {
            Player player = GetPlayer();
            if (player == null || player.world == null || camera == null)
                return false;
            TilePosition at = SceneConvert.VectorToTilePosition(camera.transform.position);
            TileManager tiles = player.world.TileManager;
            return tiles.IsAllocated && tiles.IsValidTile(at) && tiles.IsTileLiquid(at.x, at.y, at.z);
        }

        // The HUD learns that the game began.
        public void GameBegan()
        {
            if (hud != null)
                hud.OnGameStarted();
        }
    }

    // Another player's view: follows its position and yaw.
    public class RemotePlayerView : ObjectViewBase
    {
        [NonSerialized] public bool dirty;
        [NonSerialized] public Vector3 lastRotation;

        public RemotePlayerView()
        {
            dirty = true;
        }

        public override void UpdateView(float deltaTime)
        {
            base.UpdateView(deltaTime);
            if (controller == null || worldObject == null ||
                (controller.requestedState != GameController.Playing && controller.requestedState != GameController.InGameMenu))
                return;
            Vector3 position = SceneConvert.FromLibraryVector(worldObject.position);
            Vector3 rotation = SceneConvert.FromLibraryVector(worldObject.rotation);
            if (!dirty && transform.position == position && lastRotation == rotation)
                return;
            dirty = false;
            transform.position = position;
            transform.localRotation = Quaternion.Euler(0, rotation.y, 0);
            lastRotation = rotation;
        }
    }
}
