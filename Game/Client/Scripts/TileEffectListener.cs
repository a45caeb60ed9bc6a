using System;
using System.Collections.Generic;
using Tarnholm.Objects;
using VorelEngine;
using LibraryVector = Tarnholm.Utils.Vector3;
using Object = VorelEngine.Object;

namespace Tarnholm.Client
{
    // The world's sounds and visual cues. Sounds play one of their clips on a source of their own at
    // the position; cues are effect prefabs instantiated under one root (they remove themselves) or
    // components added to an object's view; names without an entry are logged.
    public class TileEffectListener : ITileEffectListener
    {
        public readonly GameObject effectRoot;
        readonly GameController controller;
        public readonly Dictionary<string, AudioClip[]> soundClips = new Dictionary<string, AudioClip[]>();
        public readonly Dictionary<string, GameObject> effectPrefabs = new Dictionary<string, GameObject>();
        public readonly Dictionary<string, Type> effectComponents = new Dictionary<string, Type>();
        // At most two sources per sound name, made on first need under effectRoot.
        public readonly Dictionary<string, List<AudioSource>> soundSources = new Dictionary<string, List<AudioSource>>();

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

        // Sounds at a position of the world (the library's sound requests and the player's own).
        public void PlayEffectAt(string name, LibraryVector position)
        {
            if (name == null || !soundClips.ContainsKey(name))
            {
                Debug.Log(GameLiterals.UnknownEffectPrefix + name);
                return;
            }
            PlaySound(name, SceneConvert.FromLibraryVector(position), 1.0f);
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

        // One of the name's clips at the position on the first of its sources that is free, made when
        // fewer than two exist; none when both are playing (the request is dropped).
        public AudioSource PlaySound(string name, Vector3 position, float volume)
        {
            AudioClip[] clips = soundClips[name];
            AudioClip clip = clips[VorelEngine.Random.Range(0, clips.Length)];
            List<AudioSource> sources;
            if (!soundSources.TryGetValue(name, out sources))
                soundSources[name] = sources = new List<AudioSource>();
            AudioSource source = null;
            foreach (AudioSource candidate in sources)
                if (!candidate.isPlaying)
                {
                    source = candidate;
                    break;
                }
            if (source == null && sources.Count < GameLiterals.SoundSourcesPerName)
            {
                var holder = new GameObject(GameLiterals.SoundSourcePrefix + sources.Count.ToString(System.Globalization.CultureInfo.InvariantCulture) +
                                            GameLiterals.SoundSourceSeparator + name);
                holder.transform.parent = effectRoot.transform;
                source = holder.AddComponent<AudioSource>();
                sources.Add(source);
            }
            if (source == null)
                return null;
            source.clip = clip;
            source.transform.position = position;
            source.volume = volume;
            source.Play();
            return source;
        }

        void Instantiate(GameObject prefab, LibraryVector position)
        {
            var effect = Object.Instantiate(prefab, SceneConvert.FromLibraryVector(position), Quaternion.identity) as GameObject;
            if (effect != null)
                effect.transform.parent = effectRoot.transform;
        }
    }
}
