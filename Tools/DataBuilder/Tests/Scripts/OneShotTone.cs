using System;
using VorelEngine;

namespace DataBuilderTests
{
    // Synthesises a 1 s, 440 Hz sine of amplitude 0.5 into a clip through its reader, plays it once
    // at the listener's position, logs when the one-shot game object is gone and quits after 2 s.
    public class OneShotTone : MonoBehaviour
    {
        private GameObject m_OneShot;
        private bool m_Reported;

        private void Start()
        {
            int rate = AudioSettings.outputSampleRate;
            long frame = 0;
            AudioClip clip = AudioClip.Create("tone", rate, 1, rate, false, false, data =>
            {
                for (int i = 0; i < data.Length; i++, frame++)
                    data[i] = 0.5f * (float)Math.Sin(2 * Math.PI * 440 * frame / rate);
            });
            AudioSource.PlayClipAtPoint(clip, transform.position);
            m_OneShot = GameObject.Find("One shot audio");
            Debug.Log("one shot playing " + (m_OneShot != null && m_OneShot.audio.isPlaying));
        }

        private void Update()
        {
            if (!m_Reported && m_OneShot == null)
            {
                m_Reported = true;
                Debug.Log("one shot destroyed at " + Time.time.ToString("F3"));
            }
            if (Time.time >= 2.0f)
                Application.Quit();
        }
    }
}
