using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // The world's sounds and visual cues. Cues are effect prefabs instantiated under one root (they
    // remove themselves) or components added to an object's view; names without an entry are logged.
    public class TileEffectListener : ITileEffectListener
    {
        public readonly GameObject effectRoot;
        readonly GameController controller;
        public readonly Dictionary<string, AudioClip[]> soundClips = new Dictionary<string, AudioClip[]>();
        public readonly Dictionary<string, GameObject> effectPrefabs = new Dictionary<string, GameObject>();
        public readonly Dictionary<string, Type> effectComponents = new Dictionary<string, Type>();

        public TileEffectListener(GameController controller)
        {
            this.controller = controller;
            effectRoot = new GameObject(GameLiterals.EffectRootName);
            var prefab = Resources.Load(GameLiterals.EffectResourcePrefix + GameLiterals.ExplosionName, typeof(GameObject)) as GameObject;
            if (prefab != null)
                effectPrefabs[GameLiterals.ExplosionName] = prefab;
            for (int i = 0; i < GameLiterals.SoundNames.Length; ++i)
                LoadClips(GameLiterals.SoundNames[i], GameLiterals.SoundClipCounts[i]);
            effectComponents[GameLiterals.FuseName] = typeof(CameraJitter);
        }

        public GameController Controller { get { return controller; } }

        // The clips of one sound name; the name gets an entry only when all of them load (a request of
        // a name without an entry is logged when it comes).
        void LoadClips(string name, int count)
        {
            var clips = new AudioClip[count];
            for (int i = 0; i < count; ++i)
            {
                string resource = GameLiterals.SoundResourcePrefix + name + (count > 1 ? i.ToString(System.Globalization.CultureInfo.InvariantCulture) : "");
                clips[i] = Resources.Load(resource, typeof(AudioClip)) as AudioClip;
                if (clips[i] == null)
                    return;
            }
            soundClips[name] = clips;
        }

        // Sounds. Playing a clip needs the engine's audio sources; until they are in, every sound
        // request is logged as having nothing to play.
        public void PlayEffectAt(string name, LibraryVector position)
        {
            Debug.Log(GameLiterals.UnknownEffectPrefix + name);
        }

        public void PlayEffectOn(string name, WorldObject worldObject)
        {
            PlayEffectAt(name, worldObject.position);
        }

        public void PlayCueAt(string name, LibraryVector position)
        {
            GameObject prefab;
            if (name == null || !effectPrefabs.TryGetValue(name, out prefab))
            {
                Debug.Log(GameLiterals.UnknownEffectPrefix + name);
                return;
            }
            Instantiate(prefab, position);
        }

        public void PlayCueOn(string name, WorldObject worldObject)
        {
            GameObject prefab;
            Type component;
            if (name != null && effectPrefabs.TryGetValue(name, out prefab))
            {
                Instantiate(prefab, worldObject.position);
            }
            else if (name != null && effectComponents.TryGetValue(name, out component))
            {
                GameObject view = controller != null && controller.objectViewFactory != null
                    ? controller.objectViewFactory.GetView(worldObject) : null;
                if (view != null)
                    view.AddComponent(component);
                else
                    Debug.Log(GameLiterals.NoViewForEffectPrefix + name);
            }
            else
            {
                Debug.Log(GameLiterals.UnknownEffectPrefix + name);
            }
        }

        void Instantiate(GameObject prefab, LibraryVector position)
        {
            var effect = Object.Instantiate(prefab, SceneConvert.FromLibraryVector(position), Quaternion.identity) as GameObject;
            if (effect != null)
                effect.transform.parent = effectRoot.transform;
        }
    }
}
