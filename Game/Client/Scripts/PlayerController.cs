using System;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using Tarnholm.Rules;
using VorelEngine;
using Object = VorelEngine.Object;
using TileHitInfo = Tarnholm.Utils.TileHitInfo;
using TileUtils = Tarnholm.Utils.TileUtils;

namespace Tarnholm.Client
{
    // Turns the input into the local player's view direction, movement and tile edits: yaw turns
    // this object, pitch the camera; a tap places the selected tile against the tile under the
    // cross-hair, a held touch digs it (or uses the selected item on it); the selected item is shown
    // in front of the camera, bobbing while the player walks and swinging while it works.
    public class PlayerController : MonoBehaviour
    {
        // Look axes (the pointer's movement) and movement axes.
        public const int BothAxes = 0, YawOnly = 1, PitchOnly = 2;
        public const float RayLength = 10f;
        // A press held longer than this digs; a release within the tap window places.
        public const float HoldDelay = 0.5f;
        public const float TapMin = 0.05f, TapMax = 0.35f;
        public const float ActionInterval = 0.2f;
        public const float SwingTime = 0.5f;
        public const float SwingDegrees = 30f;
        public const float BobRate = 10f;
        // Summed look-axis magnitudes above this mean the player is turning.
        public const float TurnThreshold = 0.01f;

        public LocalPlayerView view;
        [NonSerialized] public GameObject hand;
        [NonSerialized] public GameObject heldModel;
        [NonSerialized] public WorldObject shownSelection;
        public int axes = BothAxes;
        public float sensitivityX = 5f;
        public float sensitivityY = 5f;
        public float minimumX = -360f;
        public float maximumX = 360f;
        public float minimumY = -70f;
        public float maximumY = 70f;
        [NonSerialized] public float rotationX;
        [NonSerialized] public float rotationY;
        [NonSerialized] public Quaternion cameraStartRotation = Quaternion.identity;
        [NonSerialized] public Quaternion bodyStartRotation = Quaternion.identity;
        [NonSerialized] public bool touchHeld;
        [NonSerialized] public float touchHeldTime;
        [NonSerialized] public Vector3 tilePosePosition = new Vector3(0.15f, -0.15f, 0.3f);
        [NonSerialized] public Vector3 tilePoseScale = new Vector3(0.1f, 0.1f, 0.1f);
        [NonSerialized] public Quaternion tilePoseRotation = Quaternion.Euler(-15, 0, 15);
        [NonSerialized] public Vector3 itemPosePosition = new Vector3(0.15f, -0.15f, 0.2f);
        [NonSerialized] public Vector3 itemPoseScale = new Vector3(0.1f, 0.1f, 0.1f);
        [NonSerialized] public Quaternion itemPoseRotation = Quaternion.Euler(0, 55, 0);
        [NonSerialized] public Vector3 posePosition;
        [NonSerialized] public Vector3 poseScale;
        [NonSerialized] public Quaternion poseRotation;
        [NonSerialized] public bool firstUpdate = true;
        [NonSerialized] public float swingTimer;
        [NonSerialized] public float bobTime;
        [NonSerialized] public float actionCooldown;

        void Start()
        {
            Camera eye = Eye;
            if (eye != null)
                cameraStartRotation = eye.transform.localRotation;
            bodyStartRotation = transform.localRotation;
            hand = new GameObject(GameLiterals.HandName);
            if (eye != null)
                hand.transform.parent = eye.transform;
            hand.layer = gameObject.layer;
            posePosition = tilePosePosition;
            poseScale = tilePoseScale;
            poseRotation = tilePoseRotation;
            ApplyPose();
        }

        Camera Eye { get { return view != null ? view.camera : null; } }
        GameController Controller { get { return view != null ? view.controller : null; } }
        Player Player { get { return view != null ? view.GetPlayer() : null; } }

        // One frame of control, run by the player's view.
        public void UpdateControl()
        {
            UpdateControl(Time.deltaTime);
        }

        public void UpdateControl(float deltaTime)
        {
            GameController controller = Controller;
            if (controller == null || controller.requestedState != GameController.Playing)
                return;
            if (view.hud != null && view.hud.GetPanelOpen() != 0)
                return;
            Player player = Player;
            if (firstUpdate && player != null)
            {
                rotationX = player.rotation.y;
                rotationY = player.rotation.x;
                firstUpdate = false;
                // The stored view direction is shown at once, not at the first drag.
                ApplyRotation();
            }
            if (touchHeld)
            {
                if (touchHeldTime > HoldDelay)
                    TileAction(deltaTime);
                touchHeldTime += deltaTime;
            }
            else
            {
                if (touchHeldTime >= TapMin && touchHeldTime <= TapMax)
                    TryPlaceSelected(CastTileRay());
                touchHeldTime = 0;
            }
            UpdateHeldItem(deltaTime);
            if (player != null)
                player.rotation = new Tarnholm.Utils.Vector3(rotationY, rotationX, player.rotation.z);
        }

        // One look step from the look axes; a drag cancels a tap or a hold.
        public void Look()
        {
            touchHeld = false;
            touchHeldTime = 0;
            IGameInput input = GameInput.Current;
            float x = Finite(input.GetAxis(GameLiterals.LookXAxis));
            float y = Finite(input.GetAxis(GameLiterals.LookYAxis));
            if (axes == BothAxes || axes == YawOnly)
                rotationX = ClampAngle(rotationX + x * sensitivityX, minimumX, maximumX);
            if (axes == BothAxes || axes == PitchOnly)
                rotationY = ClampAngle(rotationY + y * sensitivityY, minimumY, maximumY);
            ApplyRotation();
        }

        // Yaw turns this object, pitch the camera.
        void ApplyRotation()
        {
            if (axes == BothAxes || axes == YawOnly)
                transform.localRotation = bodyStartRotation * Quaternion.AngleAxis(rotationX, Vector3.up);
            Camera eye = Eye;
            if ((axes == BothAxes || axes == PitchOnly) && eye != null)
                eye.transform.localRotation = cameraStartRotation * Quaternion.AngleAxis(rotationY, Vector3.left);
        }

        // The movement request from the movement axes, in this object's frame.
        public void MoveFromAxes()
        {
            IGameInput input = GameInput.Current;
            float v = Finite(input.GetAxisRaw(GameLiterals.MoveYAxis));
            float h = Finite(input.GetAxisRaw(GameLiterals.MoveXAxis));
            Vector3 direction = (transform.forward * v + transform.right * h).normalized;
            Player player = Player;
            if (player != null)
                player.motion.move = SceneConvert.ToLibraryVector(direction);
        }

        // The tile under the cross-hair: from the eye along the camera's forward direction.
        public TileHitInfo CastTileRay()
        {
            Player player = Player;
            Camera eye = Eye;
            if (player == null || player.world == null || eye == null)
                return new TileHitInfo();
            Vector3 origin = transform.position + LocalPlayerView.EyeOffset;
            return TileUtils.RaycastTiles(player.world.TileManager, SceneConvert.ToLibraryVector(origin),
                                          SceneConvert.ToLibraryVector(eye.transform.forward), RayLength, true, false);
        }

        // One dig, use or place step while a touch is held.
        public void TileAction()
        {
            TileAction(Time.deltaTime);
        }

        public void TileAction(float deltaTime)
        {
            GameController controller = Controller;
            if (controller == null || (controller.requestedState != GameController.Playing &&
                                       controller.requestedState != GameController.InGameMenu))
                return;
            IGameInput input = GameInput.Current;
            if (Mathf.Abs(Finite(input.GetAxis(GameLiterals.LookXAxis))) + Mathf.Abs(Finite(input.GetAxis(GameLiterals.LookYAxis))) > TurnThreshold)
                return;
            TileHitInfo hit = CastTileRay();
            if (actionCooldown > 0)
            {
                actionCooldown -= deltaTime;
                if (actionCooldown > 0)
                    return;
            }
            bool dig = input.GetMouseButton(0), place = input.GetMouseButton(1);
            if (dig || place)
            {
                StartSwing();
                actionCooldown = ActionInterval;
            }
            Player player = Player;
            if (!hit.hit || player == null)
                return;
            World world = player.world;
            if (dig)
            {
                TilePosition p = hit.position;
                TileManager store = world.TileManager;
                if (p.x <= 0 || p.x >= store.SizeX - 1 || p.z <= 0 || p.z >= store.SizeZ - 1 || p.y <= 0)
                    return;
                if (world.TileManager.TileHasRuleForTrigger(p.x, p.y, p.z, RuleTrigger.Activated))
                {
                    world.Operations.ActivateTile(p.x, p.y, p.z);
                    return;
                }
                WorldObject selected = view.selection;
                if (selected == null || selected.definition == null)
                    return;
                if (selected.definition.kind == DefinitionKind.Item)
                {
                    PlayEffect(controller, GameLiterals.UseName, player);
                    world.Operations.UseItemOnTile(p.x, p.y, p.z, (ItemDefinition)selected.definition);
                }
                else
                {
                    PlayEffect(controller, GameLiterals.DigName, player);
                    world.TileManager.DamageTile(p.x, p.y, p.z, 1);
                }
            }
            else if (place)
            {
                TryPlaceSelected(hit);
            }
        }

        static void PlayEffect(GameController controller, string name, Player player)
        {
            if (controller.tileEffectListener != null)
                controller.tileEffectListener.PlayEffectAt(name, player.position);
        }

        // Places the selected tile against the hit face; every failed test leaves the world alone.
        public void TryPlaceSelected(TileHitInfo hit)
        {
            Player player = Player;
            WorldObject selected = view != null ? view.selection : null;
            if (hit == null || !hit.hit || player == null || selected == null || selected.definition == null ||
                selected.definition.kind != DefinitionKind.Tile)
                return;
            var tile = (TileDefinition)selected.definition;
            World world = player.world;
            TilePosition offset = TileUtils.FaceOffset(hit.face);
            int x = hit.position.x + offset.x, y = hit.position.y + offset.y, z = hit.position.z + offset.z;
            TileManager tiles = world.TileManager;
            if (y >= tiles.SizeY - 1)
                return;
            if (!tiles.IsValidTile(x, y, z) || tiles.IsTileSolid(x, y, z))
                return;
            if (world.PlayerManager.IsTileOccupiedByPlayer(x, y, z))
                return;
            world.Operations.CreateTile(x, y, z, tile.type);
            if (!player.inventory.ContainsDefinition(tile))
                view.selection = null;
        }

        // The model, pose, swing and bobbing of the selected item.
        public void UpdateHeldItem()
        {
            UpdateHeldItem(Time.deltaTime);
        }

        public void UpdateHeldItem(float deltaTime)
        {
            WorldObject selected = view != null ? view.selection : null;
            GameController controller = Controller;
            if (selected != shownSelection)
            {
                if (heldModel != null && controller != null && controller.objectViewFactory != null)
                    controller.objectViewFactory.DestroyView(shownSelection, heldModel);
                heldModel = null;
                shownSelection = selected;
                if (selected != null && controller != null && controller.objectViewFactory != null)
                {
                    heldModel = controller.objectViewFactory.CreateView(selected);
                    if (hand != null)
                        heldModel.transform.parent = hand.transform;
                    heldModel.layer = gameObject.layer;
                    heldModel.transform.localScale = Vector3.one;
                    heldModel.transform.localPosition = Vector3.zero;
                    heldModel.transform.localRotation = Quaternion.identity;
                    bool item = selected.definition != null && selected.definition.kind == DefinitionKind.Item;
                    posePosition = item ? itemPosePosition : tilePosePosition;
                    poseScale = item ? itemPoseScale : tilePoseScale;
                    poseRotation = item ? itemPoseRotation : tilePoseRotation;
                    ApplyPose();
                }
            }
            if (hand == null)
                return;
            if (swingTimer > 0)
            {
                if (shownSelection != null)
                {
                    float angle = Mathf.Sin(swingTimer * 2 * Mathf.PI) * SwingDegrees;
                    bool item = shownSelection.definition != null && shownSelection.definition.kind == DefinitionKind.Item;
                    hand.transform.localPosition = posePosition;
                    hand.transform.localRotation = poseRotation * (item ? Quaternion.Euler(0, 0, angle) : Quaternion.Euler(angle, 0, 0));
                }
                swingTimer -= deltaTime;
                if (swingTimer <= 0)
                {
                    hand.transform.localRotation = poseRotation;
                    swingTimer = 0;
                }
            }
            else
            {
                Player player = Player;
                if (player == null || player.motion.move.GetMagnitude() == 0)
                {
                    bobTime = 0;
                    hand.transform.localPosition = posePosition;
                }
                else
                {
                    bobTime += deltaTime;
                    float s = Mathf.Sin(bobTime * BobRate);
                    hand.transform.localPosition = posePosition + new Vector3(s * 0.02f, s * 0.01f, 0);
                }
            }
        }

        public void StartSwing()
        {
            swingTimer = SwingTime;
        }

        void ApplyPose()
        {
            if (hand == null)
                return;
            hand.transform.localPosition = posePosition;
            hand.transform.localScale = poseScale;
            hand.transform.localRotation = poseRotation;
        }

        // Wraps once into (-360, 360), then clamps.
        public static float ClampAngle(float angle, float min, float max)
        {
            if (angle < -360f)
                angle += 360f;
            if (angle > 360f)
                angle -= 360f;
            return Mathf.Clamp(angle, min, max);
        }

        // An axis that is not a number counts as at rest.
        static float Finite(float value)
        {
            return float.IsNaN(value) || float.IsInfinity(value) ? 0f : value;
        }

        void OnDestroy()
        {
            if (hand != null)
                Object.Destroy(hand);
        }
    }
}
