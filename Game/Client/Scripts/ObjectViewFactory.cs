using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using Tarnholm.Players;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // Shows the world's objects: every new world announces its objects here, and each gets a view
    // object by its definition's kind (a dynamic tile, an item, a tile item, a character).
    public class ObjectViewFactory : IObjectViewListener
    {
        public readonly List<DynamicTileMeshBehaviour> dynamicTileViews = new List<DynamicTileMeshBehaviour>();
        public readonly List<ItemObjectView> itemViews = new List<ItemObjectView>();
        public readonly List<TileMeshBehaviour> tileItemViews = new List<TileMeshBehaviour>();
        public readonly List<ObjectViewBase> playerViews = new List<ObjectViewBase>();
        public readonly Dictionary<WorldObject, GameObject> viewByObject = new Dictionary<WorldObject, GameObject>();
        readonly GameController controller;

        public ObjectViewFactory(GameController controller)
        {
            this.controller = controller;
        }

        public GameController Controller { get { return controller; } }

        public void ObjectCreated(WorldObject worldObject)
        {
            GameObject go = CreateView(worldObject);
            if (go == null)
                return;
            go.transform.position = SceneConvert.FromLibraryVector(worldObject.position);
            viewByObject[worldObject] = go;
        }

        public void ObjectUpdated(WorldObject worldObject)
        {
        }

        // An object without a view (one Clear destroyed, or never made) is left alone.
        public void ObjectRemoved(WorldObject worldObject)
        {
            GameObject go;
            if (worldObject == null || !viewByObject.TryGetValue(worldObject, out go))
                return;
            viewByObject.Remove(worldObject);
            if (go != null)
                DestroyView(worldObject, go);
        }

        public GameObject CreateView(WorldObject worldObject)
        {
            DefinitionKind kind = worldObject.definition != null ? worldObject.definition.kind : (DefinitionKind)(-1);
            var go = new GameObject(worldObject.ToString());
            switch (kind)
            {
                case DefinitionKind.Tile:
                    dynamicTileViews.Add(Attach(go.AddComponent<DynamicTileMeshBehaviour>(), worldObject));
                    break;
                case DefinitionKind.Item:
                {
                    var view = go.AddComponent<ItemObjectView>();
                    view.controller = controller;
                    view.worldObject = worldObject;
                    itemViews.Add(view);
                    break;
                }
                case DefinitionKind.TileItem:
                    tileItemViews.Add(Attach(go.AddComponent<TileMeshBehaviour>(), worldObject));
                    break;
                case DefinitionKind.Object:
                {
                    ObjectViewBase view;
                    if (worldObject.definition.name == PlayerManager.LocalPlayerDefinitionName)
                    {
                        Object.DestroyImmediate(go);
                        go = InstantiateLocalPlayer();
                        var local = go.GetComponent<LocalPlayerView>();
                        local.positionDirty = true;
                        controller.playerView = local;
                        view = local;
                    }
                    else
                    {
                        view = go.AddComponent<RemotePlayerView>();
                    }
                    view.controller = controller;
                    view.worldObject = worldObject;
                    playerViews.Add(view);
                    break;
                }
                default:
                    Object.DestroyImmediate(go);
                    throw new InvalidOperationException(GameLiterals.UnknownObjectKindText + (int)kind);
            }
            return go;
        }

        // The local player's prefab; a Data folder without it gets the same parts made here: the
        // view, the controller and the HUD linked to each other, and a child camera that hears.
        GameObject InstantiateLocalPlayer()
        {
            var prefab = Resources.Load(GameLiterals.LocalPlayerResource, typeof(GameObject)) as GameObject;
            GameObject go = prefab != null ? Object.Instantiate(prefab) as GameObject : null;
            if (go != null && go.GetComponent<LocalPlayerView>() != null)
            {
                go.name = GameLiterals.LocalPlayerName;
                return go;
            }
            if (go != null)
                Object.DestroyImmediate(go);
            go = new GameObject(GameLiterals.LocalPlayerName);
            var eye = new GameObject(GameLiterals.PlayerCameraName);
            eye.transform.parent = go.transform;
            Camera camera = eye.AddComponent<Camera>();
            // Everything but the UI layer, which the UI camera draws.
            camera.cullingMask = ~(1 << GameLiterals.UILayer);
            camera.nearClipPlane = 0.1f;
            eye.AddComponent<AudioListener>();
            var view = go.AddComponent<LocalPlayerView>();
            var control = go.AddComponent<PlayerController>();
            var hud = go.AddComponent<HudOverlay>();
            view.camera = camera;
            view.playerController = control;
            view.hud = hud;
            view.liquidOverlay = MakeLiquidOverlay();
            control.view = view;
            hud.view = view;
            return go;
        }

        static Texture2D liquidOverlay;

        static Texture2D MakeLiquidOverlay()
        {
            if (liquidOverlay == null)
            {
                liquidOverlay = new Texture2D(1, 1, TextureFormat.ARGB32, false);
                liquidOverlay.SetPixel(0, 0, GameLiterals.LiquidOverlayColor);
                liquidOverlay.Apply();
            }
            return liquidOverlay;
        }

        T Attach<T>(T view, WorldObject worldObject) where T : SingleTileMesh
        {
            view.controller = controller;
            view.worldObject = worldObject;
            return view;
        }

        public void DestroyView(WorldObject worldObject, GameObject go)
        {
            ItemObjectView item = go.GetComponent<ItemObjectView>();
            DynamicTileMeshBehaviour dynamicTile = go.GetComponent<DynamicTileMeshBehaviour>();
            TileMeshBehaviour tileItem = go.GetComponent<TileMeshBehaviour>();
            ObjectViewBase character = go.GetComponent<ObjectViewBase>();
            if (item)
                itemViews.Remove(item);
            else if (dynamicTile)
                dynamicTileViews.Remove(dynamicTile);
            else if (tileItem)
                tileItemViews.Remove(tileItem);
            else if (character)
            {
                playerViews.Remove(character);
                if (controller != null && ReferenceEquals(controller.playerView, character))
                    controller.playerView = null;
            }
            else
                throw new InvalidOperationException(GameLiterals.NotAViewText + go.name);
            Object.Destroy(go);
        }

        public GameObject GetView(WorldObject worldObject)
        {
            GameObject go;
            return worldObject != null && viewByObject.TryGetValue(worldObject, out go) && go != null ? go : null;
        }

        // Destroys every view at once. The map goes too: objects it named have no view any more.
        public void Clear()
        {
            foreach (DynamicTileMeshBehaviour view in dynamicTileViews)
                if (view)
                    Object.DestroyImmediate(view.gameObject);
            foreach (ItemObjectView view in itemViews)
                if (view)
                    Object.DestroyImmediate(view.gameObject);
            foreach (TileMeshBehaviour view in tileItemViews)
                if (view)
                    Object.DestroyImmediate(view.gameObject);
            foreach (ObjectViewBase view in playerViews)
                if (view)
                    Object.DestroyImmediate(view.gameObject);
            dynamicTileViews.Clear();
            itemViews.Clear();
            tileItemViews.Clear();
            playerViews.Clear();
            viewByObject.Clear();
        }
    }
}
