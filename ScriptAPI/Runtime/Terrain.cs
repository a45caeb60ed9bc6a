using System;
using System.Collections.Generic;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A terrain in the scene: a script component whose fields hold the authoritative settings. The
    // native terrain is made on first use and every setting pushed into it; a setting read while
    // the native value differs is pushed again.
    public sealed class Terrain : MonoBehaviour
    {
        [SerializeField] private TerrainData m_TerrainData = null;
        [SerializeField] private Material m_MaterialTemplate = null;
        [SerializeField] private float m_TreeDistance = 5000.0f;
        [SerializeField] private float m_TreeBillboardDistance = 50.0f;
        [SerializeField] private float m_TreeCrossFadeLength = 5.0f;
        [SerializeField] private int m_TreeMaximumFullLODCount = 50;
        [SerializeField] private float m_DetailObjectDistance = 80.0f;
        [SerializeField] private float m_DetailObjectDensity = 1.0f;
        [SerializeField] private float m_HeightmapPixelError = 5.0f;
        [SerializeField] private float m_BasemapDistance = 1000.0f;
        [SerializeField] private int m_HeightmapMaximumLOD = 0;
        [SerializeField] private bool m_CastShadows = true;
        [SerializeField] private int m_LightmapIndex = -1;
        [SerializeField] private int m_LightmapSize = 1024;
        [SerializeField] private bool m_DrawTreesAndFoliage = true;
        private IntPtr m_TerrainInstance;

        public Terrain()
        {
        }

        // The native terrain, made (and given every setting) on first use.
        public IntPtr InstanceObject
        {
            get
            {
                MakeSureObjectIsAlive();
                if (m_TerrainInstance == IntPtr.Zero)
                {
                    m_TerrainInstance = Construct();
                    Internal_SetTerrainData(m_TerrainInstance, m_TerrainData);
                    Internal_SetTreeDistance(m_TerrainInstance, m_TreeDistance);
                    Internal_SetTreeBillboardDistance(m_TerrainInstance, m_TreeBillboardDistance);
                    Internal_SetTreeCrossFadeLength(m_TerrainInstance, m_TreeCrossFadeLength);
                    Internal_SetTreeMaximumFullLODCount(m_TerrainInstance, m_TreeMaximumFullLODCount);
                    Internal_SetDetailObjectDistance(m_TerrainInstance, m_DetailObjectDistance);
                    Internal_SetDetailObjectDensity(m_TerrainInstance, m_DetailObjectDensity);
                    Internal_SetHeightmapPixelError(m_TerrainInstance, m_HeightmapPixelError);
                    Internal_SetBasemapDistance(m_TerrainInstance, m_BasemapDistance);
                    Internal_SetHeightmapMaximumLOD(m_TerrainInstance, m_HeightmapMaximumLOD);
                    Internal_SetCastShadows(m_TerrainInstance, m_CastShadows);
                    Internal_SetLightmapIndex(m_TerrainInstance, m_LightmapIndex);
                    Internal_SetLightmapSize(m_TerrainInstance, m_LightmapSize);
                    Internal_SetDrawTreesAndFoliage(m_TerrainInstance, m_DrawTreesAndFoliage);
                    Internal_SetMaterialTemplate(m_TerrainInstance, m_MaterialTemplate);
                }
                return m_TerrainInstance;
            }
            set { m_TerrainInstance = value; }
        }

        private void OnDestroy()
        {
            OnDisable();
            Cleanup(m_TerrainInstance);
            m_TerrainInstance = IntPtr.Zero;
        }

        public int editorRenderFlags
        {
            get { return GetEditorRenderFlags(InstanceObject); }
            set { SetEditorRenderFlags(InstanceObject, value); }
        }

        public TerrainData terrainData
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetTerrainData(instance) != m_TerrainData)
                    Internal_SetTerrainData(instance, m_TerrainData);
                return m_TerrainData;
            }
            set
            {
                m_TerrainData = value;
                Internal_SetTerrainData(InstanceObject, value);
            }
        }

        public float treeDistance
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetTreeDistance(instance) != m_TreeDistance)
                    Internal_SetTreeDistance(instance, m_TreeDistance);
                return m_TreeDistance;
            }
            set
            {
                m_TreeDistance = value;
                Internal_SetTreeDistance(InstanceObject, value);
            }
        }

        public float treeBillboardDistance
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetTreeBillboardDistance(instance) != m_TreeBillboardDistance)
                    Internal_SetTreeBillboardDistance(instance, m_TreeBillboardDistance);
                return m_TreeBillboardDistance;
            }
            set
            {
                m_TreeBillboardDistance = value;
                Internal_SetTreeBillboardDistance(InstanceObject, value);
            }
        }

        public float treeCrossFadeLength
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetTreeCrossFadeLength(instance) != m_TreeCrossFadeLength)
                    Internal_SetTreeCrossFadeLength(instance, m_TreeCrossFadeLength);
                return m_TreeCrossFadeLength;
            }
            set
            {
                m_TreeCrossFadeLength = value;
                Internal_SetTreeCrossFadeLength(InstanceObject, value);
            }
        }

        public int treeMaximumFullLODCount
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetTreeMaximumFullLODCount(instance) != m_TreeMaximumFullLODCount)
                    Internal_SetTreeMaximumFullLODCount(instance, m_TreeMaximumFullLODCount);
                return m_TreeMaximumFullLODCount;
            }
            set
            {
                m_TreeMaximumFullLODCount = value;
                Internal_SetTreeMaximumFullLODCount(InstanceObject, value);
            }
        }

        public float detailObjectDistance
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetDetailObjectDistance(instance) != m_DetailObjectDistance)
                    Internal_SetDetailObjectDistance(instance, m_DetailObjectDistance);
                return m_DetailObjectDistance;
            }
            set
            {
                m_DetailObjectDistance = value;
                Internal_SetDetailObjectDistance(InstanceObject, value);
            }
        }

        public float detailObjectDensity
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetDetailObjectDensity(instance) != m_DetailObjectDensity)
                    Internal_SetDetailObjectDensity(instance, m_DetailObjectDensity);
                return m_DetailObjectDensity;
            }
            set
            {
                m_DetailObjectDensity = value;
                Internal_SetDetailObjectDensity(InstanceObject, value);
            }
        }

        public float heightmapPixelError
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetHeightmapPixelError(instance) != m_HeightmapPixelError)
                    Internal_SetHeightmapPixelError(instance, m_HeightmapPixelError);
                return m_HeightmapPixelError;
            }
            set
            {
                m_HeightmapPixelError = value;
                Internal_SetHeightmapPixelError(InstanceObject, value);
            }
        }

        public float basemapDistance
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetBasemapDistance(instance) != m_BasemapDistance)
                    Internal_SetBasemapDistance(instance, m_BasemapDistance);
                return m_BasemapDistance;
            }
            set
            {
                m_BasemapDistance = value;
                Internal_SetBasemapDistance(InstanceObject, value);
            }
        }

        public int heightmapMaximumLOD
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetHeightmapMaximumLOD(instance) != m_HeightmapMaximumLOD)
                    Internal_SetHeightmapMaximumLOD(instance, m_HeightmapMaximumLOD);
                return m_HeightmapMaximumLOD;
            }
            set
            {
                m_HeightmapMaximumLOD = value;
                Internal_SetHeightmapMaximumLOD(InstanceObject, value);
            }
        }

        public bool castShadows
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetCastShadows(instance) != m_CastShadows)
                    Internal_SetCastShadows(instance, m_CastShadows);
                return m_CastShadows;
            }
            set
            {
                m_CastShadows = value;
                Internal_SetCastShadows(InstanceObject, value);
            }
        }

        public int lightmapIndex
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetLightmapIndex(instance) != m_LightmapIndex)
                    Internal_SetLightmapIndex(instance, m_LightmapIndex);
                return m_LightmapIndex;
            }
            set
            {
                m_LightmapIndex = value;
                Internal_SetLightmapIndex(InstanceObject, value);
            }
        }

        public int lightmapSize
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetLightmapSize(instance) != m_LightmapSize)
                    Internal_SetLightmapSize(instance, m_LightmapSize);
                return m_LightmapSize;
            }
            set
            {
                m_LightmapSize = value;
                Internal_SetLightmapSize(InstanceObject, value);
            }
        }

        public bool drawTreesAndFoliage
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetDrawTreesAndFoliage(instance) != m_DrawTreesAndFoliage)
                    Internal_SetDrawTreesAndFoliage(instance, m_DrawTreesAndFoliage);
                return m_DrawTreesAndFoliage;
            }
            set
            {
                m_DrawTreesAndFoliage = value;
                Internal_SetDrawTreesAndFoliage(InstanceObject, value);
            }
        }

        public Material materialTemplate
        {
            get
            {
                IntPtr instance = InstanceObject;
                if (Internal_GetMaterialTemplate(instance) != m_MaterialTemplate)
                    Internal_SetMaterialTemplate(instance, m_MaterialTemplate);
                return m_MaterialTemplate;
            }
            set
            {
                m_MaterialTemplate = value;
                Internal_SetMaterialTemplate(InstanceObject, value);
            }
        }

        // Another name of basemapDistance.
        public float baseMapDistance { get { return basemapDistance; } set { basemapDistance = value; } }

        // The lightmap index as a call (also reachable as a message).
        private void SetLightmapIndex(int value)
        {
            lightmapIndex = value;
        }

        public void ShiftLightmapIndex(int offset)
        {
            lightmapIndex = lightmapIndex + offset;
        }

        public float SampleHeight(Vector3 worldPosition)
        {
            return INTERNAL_CALL_Internal_SampleHeight(this, InstanceObject, ref worldPosition);
        }

        public void ApplyDelayedHeightmapModification()
        {
            Internal_ApplyDelayedHeightmapModification(InstanceObject);
        }

        public void AddTreeInstance(TreeInstance instance)
        {
            INTERNAL_CALL_Internal_AddTreeInstance(this, InstanceObject, ref instance);
        }

        public void SetNeighbors(Terrain left, Terrain top, Terrain right, Terrain bottom)
        {
            Internal_SetNeighbors(InstanceObject, left != null ? left.InstanceObject : IntPtr.Zero,
                                  top != null ? top.InstanceObject : IntPtr.Zero,
                                  right != null ? right.InstanceObject : IntPtr.Zero,
                                  bottom != null ? bottom.InstanceObject : IntPtr.Zero);
        }

        public Vector3 GetPosition()
        {
            return Internal_GetPosition(InstanceObject);
        }

        public void Flush()
        {
            Internal_Flush(InstanceObject);
        }

        public void RemoveTrees(Vector2 position, float radius, int prototypeIndex)
        {
            INTERNAL_CALL_Internal_RemoveTrees(this, InstanceObject, ref position, radius, prototypeIndex);
        }

        // The terrain data's notice; it arrives as the flags' integer value.
        private void OnTerrainChanged(int flags)
        {
            Internal_OnTerrainChanged(InstanceObject, (TerrainChangedFlags)flags);
        }

        private void OnEnable()
        {
            Internal_OnEnable(InstanceObject);
        }

        private void OnDisable()
        {
            Internal_OnDisable(InstanceObject);
        }

        // A static game object with a terrain and a terrain collider, both over the data.
        public static GameObject CreateTerrainGameObject(TerrainData assignTerrain)
        {
            GameObject gameObject = new GameObject("Terrain", typeof(Terrain), typeof(TerrainCollider));
            gameObject.isStatic = true;
            Terrain terrain = (Terrain)gameObject.GetComponent(typeof(Terrain));
            TerrainCollider collider = (TerrainCollider)gameObject.GetComponent(typeof(TerrainCollider));
            collider.terrainData = assignTerrain;
            terrain.terrainData = assignTerrain;
            terrain.OnEnable();
            return gameObject;
        }

        // Every enabled terrain whose data is gone leaves; one whose data lost it as a user joins again.
        public static void ReconnectTerrainData()
        {
            List<Terrain> terrains = new List<Terrain>(activeTerrains);
            foreach (Terrain terrain in terrains)
            {
                if (terrain.terrainData == null)
                    terrain.OnDisable();
                else if (!terrain.terrainData.HasUser(terrain.gameObject))
                {
                    terrain.OnDisable();
                    terrain.OnEnable();
                }
            }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void MakeSureObjectIsAlive();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Cleanup(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int GetEditorRenderFlags(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void SetEditorRenderFlags(IntPtr terrainInstance, int flags);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern TerrainData Internal_GetTerrainData(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetTerrainData(IntPtr terrainInstance, TerrainData value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetTreeDistance(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetTreeDistance(IntPtr terrainInstance, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetTreeBillboardDistance(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetTreeBillboardDistance(IntPtr terrainInstance, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetTreeCrossFadeLength(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetTreeCrossFadeLength(IntPtr terrainInstance, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetTreeMaximumFullLODCount(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetTreeMaximumFullLODCount(IntPtr terrainInstance, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetDetailObjectDistance(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetDetailObjectDistance(IntPtr terrainInstance, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetDetailObjectDensity(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetDetailObjectDensity(IntPtr terrainInstance, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetHeightmapPixelError(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetHeightmapPixelError(IntPtr terrainInstance, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float Internal_GetBasemapDistance(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetBasemapDistance(IntPtr terrainInstance, float value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetHeightmapMaximumLOD(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetHeightmapMaximumLOD(IntPtr terrainInstance, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Internal_GetCastShadows(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetCastShadows(IntPtr terrainInstance, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetLightmapIndex(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetLightmapIndex(IntPtr terrainInstance, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetLightmapSize(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetLightmapSize(IntPtr terrainInstance, int value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool Internal_GetDrawTreesAndFoliage(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetDrawTreesAndFoliage(IntPtr terrainInstance, bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Material Internal_GetMaterialTemplate(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetMaterialTemplate(IntPtr terrainInstance, Material value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern float INTERNAL_CALL_Internal_SampleHeight(Terrain self, IntPtr terrainInstance, ref Vector3 worldPosition);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_ApplyDelayedHeightmapModification(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_AddTreeInstance(Terrain self, IntPtr terrainInstance, ref TreeInstance instance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_SetNeighbors(IntPtr terrainInstance, IntPtr left, IntPtr top, IntPtr right, IntPtr bottom);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 Internal_GetPosition(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_Flush(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_Internal_RemoveTrees(Terrain self, IntPtr terrainInstance, ref Vector2 position, float radius, int prototypeIndex);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_OnTerrainChanged(IntPtr terrainInstance, TerrainChangedFlags flags);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern IntPtr Construct();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_OnEnable(IntPtr terrainInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void Internal_OnDisable(IntPtr terrainInstance);

        // The component of the terrain enabled last; null when it was disabled since.
        public static extern Terrain activeTerrain { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        // The components of the enabled terrains in the order they were enabled.
        public static extern Terrain[] activeTerrains { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
