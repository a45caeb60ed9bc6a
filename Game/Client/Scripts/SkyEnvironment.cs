using System;
using System.Collections.Generic;
using Tarnholm.Operations;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // The sky and the world's border planes. The skybox's tint fades in one second to every new sky
    // colour of the day cycle, and a dark tint swaps in the night skybox; four textured planes carry
    // the world on 1,000 units past its edges and are shaded by the day's light. The controller sets
    // it up with every world's border-plane record, updates it while a world runs and resets it when
    // the world goes.
    public class SkyEnvironment : MonoBehaviour
    {
        public const float Far = 1000f;
        // The edge of the engine's plane primitive at scale 1.
        public const float Unit = 10f;
        public const float NightRed = 0.3f;
        public const int PlaneCount = 4;

        public Material daySkybox;
        public Material nightSkybox;
        public Material planeMaterial;
        public GameController controller;
        [NonSerialized] public List<GameObject> shadedObjects;
        [NonSerialized] public GameObject planeRoot;
        [NonSerialized] public float fade;
        [NonSerialized] public Color fadeFrom;
        [NonSerialized] public Color fadeTo;
        [NonSerialized] public Color lastShade;

        public SkyEnvironment()
        {
            fadeFrom = fadeTo = Color.green;
            shadedObjects = new List<GameObject>();
        }

        void Start()
        {
            RenderSettings.skybox = daySkybox;
        }

        World World { get { return controller != null ? controller.world : null; } }

        public void Reset()
        {
            lastShade = new Color(0, 0, 0, 0);
            foreach (GameObject shaded in shadedObjects)
                if (shaded != null)
                    Object.DestroyImmediate(shaded);
            if (planeRoot != null)
            {
                Object.DestroyImmediate(planeRoot);
                planeRoot = null;
            }
            shadedObjects.Clear();
        }

        public void UpdateSky()
        {
            UpdateSky(Time.deltaTime);
        }

        public void UpdateSky(float deltaTime)
        {
            World world = World;
            if (world == null || world.DayCycle == null || MeshUtils.LightLevels == null)
                return;
            float l = MeshUtils.LightLevels[Math.Min((int)world.DayCycle.AmbientLevel, MeshUtils.LightLevelCount - 1)] *
                      MeshUtils.FaceShade[MeshUtils.Up];
            var shade = new Color(l, l, l, 1f);
            if (shade != lastShade)
            {
                foreach (GameObject shaded in shadedObjects)
                    if (shaded != null && shaded.renderer != null)
                        shaded.renderer.material.color = shade;
                lastShade = shade;
            }
            Color sky = SceneConvert.FromLibraryColor(world.DayCycle.AmbientColor);
            if (sky != fadeTo)
            {
                fadeFrom = Tint();
                fadeTo = sky;
                fade = 0;
            }
            if (fade >= 1f)
                return;
            Color tint = Color.Lerp(fadeFrom, fadeTo, fade);
            Material current = RenderSettings.skybox;
            if (tint.r > NightRed)
            {
                if (current != daySkybox)
                    RenderSettings.skybox = daySkybox;
            }
            else if (current != nightSkybox)
            {
                RenderSettings.skybox = nightSkybox;
            }
            SetTint(tint);
            fade += deltaTime;
            if (fade >= 1f)
            {
                SetTint(fadeTo);
                fadeFrom = fadeTo;
            }
        }

        // The current skybox's tint (clear when there is no skybox).
        public Color Tint()
        {
            Material skybox = RenderSettings.skybox;
            return skybox != null ? skybox.GetColor(GameLiterals.SkyTintProperty) : new Color(0, 0, 0, 0);
        }

        void SetTint(Color tint)
        {
            Material skybox = RenderSettings.skybox;
            if (skybox != null)
                skybox.SetColor(GameLiterals.SkyTintProperty, tint);
        }

        public void SetUp(GeneratorSettings borderPlanes)
        {
            SetUp(borderPlanes, World);
        }

        // Builds the four planes round the world at the record's height, textured with its atlas cell.
        public void SetUp(GeneratorSettings record, World world)
        {
            if (record == null || record.settingInt < 0)
                return;
            if (world == null)
            {
                Debug.Log(GameLiterals.BadPlaneRecordPrefix + "no world");
                return;
            }
            if (record.settingInt >= SceneConvert.AtlasCells * SceneConvert.AtlasCells)
            {
                Debug.Log(GameLiterals.BadPlaneRecordPrefix + "atlas cell " + record.settingInt + " is outside the atlas");
                return;
            }
            float height = record.settingSpec != null ? record.settingSpec.GetFloatValue(world) : float.NaN;
            if (float.IsNaN(height) || float.IsInfinity(height) || Math.Abs(height) > int.MaxValue / 2 ||
                float.IsNaN(record.settingFloat) || float.IsInfinity(record.settingFloat))
            {
                Debug.Log(GameLiterals.BadPlaneRecordPrefix + "the height \"" + record.settingSpec + "\" + " + record.settingFloat + " is not a number");
                return;
            }
            float h = record.settingSpec.GetValue(world) + record.settingFloat;
            Texture2D atlas = AtlasTexture();
            planeRoot = new GameObject(GameLiterals.PlaneRootName);
            planeRoot.transform.position = Vector3.zero;
            planeRoot.transform.rotation = Quaternion.identity;
            planeRoot.transform.localScale = Vector3.one;
            Texture2D texture = null;
            if (atlas != null)
            {
                texture = SceneConvert.AtlasCellTexture(atlas, record.settingInt);
                texture.wrapMode = TextureWrapMode.Repeat;
            }
            float sx = world.TileManager.SizeX, sz = world.TileManager.SizeZ;
            // A plane has no thickness: its y scale stays 1, so its world matrix stays invertible.
            var scales = new[] {
                new Vector3(sx / Unit, 1, Far / Unit), new Vector3(sx / Unit, 1, Far / Unit),
                new Vector3(Far / Unit, 1, sz / Unit + 2 * Far / Unit), new Vector3(Far / Unit, 1, sz / Unit + 2 * Far / Unit),
            };
            var places = new[] {
                new Vector2(sx / 2 - 0.5f, -Far / 2), new Vector2(sx / 2 - 0.5f, sz - 0.5f + Far / 2),
                new Vector2(sx + Far / 2 - 0.5f, sz / 2 - 0.5f), new Vector2(-Far / 2, sz / 2 - 0.5f),
            };
            for (int i = 0; i < PlaneCount; ++i)
            {
                GameObject plane = GameObject.CreatePrimitive(4);
                plane.name = GameLiterals.PlaneNamePrefix + (i + 1);
                plane.transform.parent = planeRoot.transform;
                var material = planeMaterial != null ? new Material(planeMaterial) : null;
                if (material != null)
                {
                    if (texture != null)
                        material.mainTexture = texture;
                    material.mainTextureScale = new Vector2(scales[i].x * Unit, scales[i].z * Unit);
                    plane.renderer.material = material;
                }
                plane.transform.localScale = scales[i];
                plane.transform.position = new Vector3(places[i].x, h - 0.5f, places[i].y);
                shadedObjects.Add(plane);
            }
        }

        // The atlas: the main texture of the controller's second tile material.
        Texture2D AtlasTexture()
        {
            Material[] materials = controller != null ? controller.tileMaterials : null;
            return materials != null && materials.Length > 1 && materials[1] != null ? materials[1].mainTexture as Texture2D : null;
        }
    }
}
