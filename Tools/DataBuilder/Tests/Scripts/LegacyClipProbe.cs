using VorelEngine;

namespace DataBuilderTests
{
    // On the scripted animation bundle's cube: at start it asks for 60 frames a second, builds a
    // clip taking the cube's x from -1 to 1 over 1 s, adds an event at 0.5 s calling OnHalfway
    // with the float parameter 0.75, adds the clip as "Slide" and cross-fades to it. The event logs
    // "scripted event float <parameter> time <state time>"; after the animation of each frame
    // (LateUpdate) it logs "scripted frame <frame> x <local x>".
    public class LegacyClipProbe : MonoBehaviour
    {
        private void Start()
        {
            Application.targetFrameRate = 60;
            var clip = new AnimationClip();
            clip.name = "Slide";
            clip.SetCurve("", typeof(Transform), "localPosition.x", AnimationCurve.Linear(0, -1, 1, 1));
            var halfway = new AnimationEvent();
            halfway.functionName = "OnHalfway";
            halfway.time = 0.5f;
            halfway.floatParameter = 0.75f;
            clip.AddEvent(halfway);
            Animation player = GetComponent<Animation>();
            player.AddClip(clip, "Slide");
            player.CrossFade("Slide");
        }

        private void OnHalfway(AnimationEvent evt)
        {
            Debug.Log("scripted event float " + evt.floatParameter.ToString("R") + " time " +
                      evt.animationState.time.ToString("R"));
        }

        private void LateUpdate()
        {
            Debug.Log("scripted frame " + Time.frameCount + " x " + transform.localPosition.x.ToString("R"));
        }
    }
}
