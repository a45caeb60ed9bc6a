using VorelEngine;

namespace Tarnholm.UIKit
{
    // Plays an array of engine sprites at a fixed rate (negative plays backwards) on the sprite
    // renderer or the engine-sprite widget of its object, on the kit's real-time clock or on game
    // time. At most one frame is advanced per update: a late update does not catch up.
    public class UI2DSpriteFlipbook : MonoBehaviour
    {
        public Sprite[] frames;
        [System.NonSerialized] public SpriteRenderer spriteRenderer;
        [System.NonSerialized] public UI2DSpriteWidget spriteWidget;
        public int frameRate = 20;
        public bool useRealTime = true;
        public int frameIndex;
        [System.NonSerialized] public float nextFrameTime;

        float Now() { return useRealTime ? UIRealTime.GetTime() : Time.time; }

        void Start()
        {
            spriteRenderer = GetComponent<SpriteRenderer>();
            spriteWidget = GetComponent<UI2DSpriteWidget>();
            if (frameRate > 0)
                nextFrameTime = Now() + 1f / frameRate;
        }

        void Update()
        {
            if (frameRate == 0 || frames == null || frames.Length == 0)
                return;
            float now = Now();
            if (!(nextFrameTime < now))
                return;
            frameIndex = UIMath.WrapIndex(frameRate > 0 ? frameIndex + 1 : frameIndex - 1, frames.Length);
            nextFrameTime = now + Mathf.Abs(1f / frameRate);
            Sprite frame = frames[frameIndex];
            if (spriteRenderer != null)
                spriteRenderer.sprite = frame;
            else if (spriteWidget != null)
            {
                // A missing frame shows nothing: nextSprite cannot ask for no sprite.
                if ((object)frame == null)
                    spriteWidget.SetSprite(null);
                else
                    spriteWidget.nextSprite = frame;
            }
        }
    }
}
