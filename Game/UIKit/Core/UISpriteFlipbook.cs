using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Animates the sprite widget of its object through the atlas sprites whose names start with a
    // prefix, in name order, at a fixed rate on the kit's real-time clock, once or in a loop. At
    // most one frame is advanced per update; the time beyond it is kept for the next.
    public class UISpriteFlipbook : MonoBehaviour
    {
        public string spritePrefix = "";
        public UISpriteWidget targetSprite;
        public List<string> frameNames = new List<string>();
        public int playbackRate = 30;
        public bool repeats = true;
        [System.NonSerialized] public float elapsedTime;
        [System.NonSerialized] public int frameIndex;
        [System.NonSerialized] public bool isRunning = true;

        public int GetFrameCount() { return frameNames.Count; }

        public int GetPlaybackRate() { return playbackRate; }

        public void SetPlaybackRate(int value) { playbackRate = value; }

        public string GetSpritePrefix() { return spritePrefix; }

        public void SetSpritePrefix(string value)
        {
            if (value == null)
                value = "";
            if (value == spritePrefix)
                return;
            spritePrefix = value;
            CollectFrames();
        }

        public bool GetRepeats() { return repeats; }

        public void SetRepeats(bool value) { repeats = value; }

        public bool IsRunning() { return isRunning; }

        // The names of the target atlas's sprites that start with the prefix, sorted. They stay
        // as collected until the next collection, whatever the atlas does meanwhile.
        public void CollectFrames()
        {
            if (targetSprite == null)
                targetSprite = GetComponent<UISpriteWidget>();
            frameNames.Clear();
            UISpriteAtlas atlas = targetSprite != null ? targetSprite.GetAtlas() : null;
            if (atlas == null)
                return;
            List<UISpriteData> sprites = atlas.GetSpriteList();
            string prefix = spritePrefix ?? "";
            for (int i = 0; i < sprites.Count; ++i)
            {
                UISpriteData record = sprites[i];
                if (record == null || record.name == null)
                    continue;
                if (prefix.Length == 0 || record.name.StartsWith(prefix))
                    frameNames.Add(record.name);
            }
            frameNames.Sort();
        }

        // Runs again from frame 0, showing it at once.
        public void Restart()
        {
            isRunning = true;
            frameIndex = 0;
            if (targetSprite != null && frameNames.Count > 0)
                Show(0);
        }

        void Show(int index)
        {
            targetSprite.SetSpriteName(frameNames[index]);
            targetSprite.SnapToPixels();
        }

        void Start() { CollectFrames(); }

        void Update()
        {
            if (!isRunning || frameNames.Count < 2 || !Application.isPlaying || playbackRate <= 0)
                return;
            elapsedTime += UIRealTime.GetDeltaTime();
            float rate = 1f / playbackRate;
            if (rate >= elapsedTime)
                return;
            elapsedTime -= rate;
            if (++frameIndex >= frameNames.Count)
            {
                frameIndex = 0;
                isRunning = repeats;
            }
            if (isRunning && targetSprite != null)
                Show(frameIndex);
        }
    }
}
