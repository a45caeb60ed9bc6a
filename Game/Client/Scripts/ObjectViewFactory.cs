using System;
using System.Collections.Generic;
using Tarnholm.Objects;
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
                    var view = go.AddComponent<ObjectViewBase>();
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
                playerViews.Remove(character);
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
