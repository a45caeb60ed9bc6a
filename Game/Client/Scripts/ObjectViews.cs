using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using Tarnholm.Players;
using Tarnholm.Tiles;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;

namespace Tarnholm.Client
{
    // A character's view: a body root at half the body's height, one item mesh per part, and the
    // parts named as the three group names in their groups. While the character walks, the third
    // group's parts swing +-25 degrees in alternating phase.
    public class ObjectViewBase : MonoBehaviour
    {
        public const float SwingRate = 30f;
        public const float SwingAmplitude = 25f;

        [NonSerialized] public GameController controller;
        [NonSerialized] public WorldObject worldObject;
        [NonSerialized] public GameObject bodyRoot;
        [NonSerialized] public List<GameObject> parts;
        [NonSerialized] public List<GameObject> partGroup1;
        [NonSerialized] public List<GameObject> partGroup2;
        [NonSerialized] public List<GameObject> partGroup3;
        [NonSerialized] public float walkTime;
        [NonSerialized] public float swingAngle;
        [NonSerialized] public bool visible;
        // A step into a solid tile: the next frame shows the limbs at full swing once.
        [NonSerialized] public bool blocked;

        static Dictionary<string, int> groupByName;

        public ObjectViewBase()
        {
            parts = new List<GameObject>();
            partGroup1 = new List<GameObject>();
            partGroup2 = new List<GameObject>();
            partGroup3 = new List<GameObject>();
            visible = true;
        }

        protected virtual void Start()
        {
            CreateView();
        }

        protected virtual void Update()
        {
            UpdateView(Time.deltaTime);
        }

        public void Hide()
        {
            SetVisible(false);
        }

        public void Show()
        {
            SetVisible(true);
        }

        void SetVisible(bool value)
        {
            visible = value;
            foreach (GameObject part in parts)
                if (part != null && part.renderer != null)
                    part.renderer.enabled = value;
        }

        public virtual void CreateView()
        {
            if (groupByName == null)
                groupByName = new Dictionary<string, int>
                {
                    { GameLiterals.PartGroup1Name, 0 }, { GameLiterals.PartGroup2Name, 1 }, { GameLiterals.PartGroup3Name, 2 },
                };
            var def = worldObject != null ? worldObject.definition as ObjectDefinition : null;
            float half = def != null ? SceneConvert.TilePositionToVector(def.size.x, def.size.y, def.size.z).y / 2 : 0.5f;
            bodyRoot = new GameObject(GameLiterals.BodyRootName);
            bodyRoot.transform.parent = transform;
            bodyRoot.transform.localPosition = new Vector3(0, half - 0.5f, 0);
            bodyRoot.transform.localRotation = Quaternion.identity;
            bodyRoot.transform.localScale = Vector3.one;
            if (def == null || def.parts == null)
                return;
            List<GameObject>[] groups = { partGroup1, partGroup2, partGroup3 };
            foreach (ObjectPartDefinition record in def.parts)
            {
                if (record == null)
                    continue;
                var part = new GameObject(record.name ?? "");
                part.transform.parent = bodyRoot.transform;
                part.transform.localPosition = SceneConvert.FromLibraryVector(record.position);
                part.transform.localRotation = Quaternion.Euler(SceneConvert.FromLibraryVector(record.rotation));
                part.transform.localScale = Vector3.one;
                var item = part.AddComponent<ItemMeshBehaviour>();
                item.itemWorld = controller != null ? controller.world : null;
                item.material = ItemMaterial(controller);
                item.itemDefinition = record.visual;
                int group;
                if (record.name != null && groupByName.TryGetValue(record.name, out group))
                    groups[group].Add(part);
                if (part.renderer != null)
                    part.renderer.enabled = visible;
                parts.Add(part);
            }
        }

        // One frame of the limb swing.
        public virtual void UpdateView(float deltaTime)
        {
            var actor = worldObject as Actor;
            bool wasBlocked = blocked;
            if (!wasBlocked)
            {
                LibraryVector velocity = actor != null ? actor.motion.move : new LibraryVector(0, 0, 0);
                if (velocity.GetMagnitude() <= 0f)
                {
                    walkTime = 0;
                    swingAngle = 0;
                }
                else
                {
                    Vector3 ahead = SceneConvert.FromLibraryVector(worldObject.position) + transform.forward;
                    TilePosition t = SceneConvert.VectorToTilePosition(ahead);
                    TileManager tiles = worldObject.world != null ? worldObject.world.TileManager : null;
                    bool solid = tiles != null && tiles.IsAllocated && tiles.IsValidTile(t) && tiles.IsTileSolid(t.x, t.y, t.z);
                    if (!solid)
                    {
                        walkTime += deltaTime;
                        swingAngle = Mathf.Cos(walkTime * SwingRate) * SwingAmplitude;
                    }
                    else
                    {
                        blocked = true;
                    }
                }
            }
            else
            {
                swingAngle = SwingAmplitude;
                blocked = false;
            }
            for (int i = 0; i < partGroup3.Count; ++i)
                partGroup3[i].transform.localRotation = Quaternion.Euler(i % 2 == 0 ? swingAngle : -swingAngle, 0, 0);
        }

        internal static Material ItemMaterial(GameController controller)
        {
            return controller != null && controller.tileMaterials != null && controller.tileMaterials.Length > 4
                ? controller.tileMaterials[4] : null;
        }
    }

    // An item lying in the world, drawn as its item mesh.
    public class ItemObjectView : MonoBehaviour
    {
        [NonSerialized] public GameController controller;
        [NonSerialized] public WorldObject worldObject;

        void Start()
        {
            var item = gameObject.AddComponent<ItemMeshBehaviour>();
            item.itemWorld = controller != null ? controller.world : null;
            item.material = ObjectViewBase.ItemMaterial(controller);
            var record = worldObject as ItemObject;
            item.itemDefinition = record != null && record.itemDefinition != null ? record.itemDefinition.visual : null;
        }
    }

    // Shakes its object round the position it had at start, every frame while it lives.
    public class CameraJitter : MonoBehaviour
    {
        [NonSerialized] public Vector3 origin;
        [NonSerialized] public float amplitude = 0.1f;

        void Start()
        {
            origin = transform.position;
        }

        void Update()
        {
            transform.position = origin + VorelEngine.Random.insideUnitSphere * amplitude;
        }
    }
}
