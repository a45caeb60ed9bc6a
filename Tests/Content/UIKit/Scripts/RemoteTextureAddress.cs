using System;
using Tarnholm.UIKit;
using VorelEngine;

namespace UIKitScenes
{
    // Gives the object's remote texture the address in VOREL_SAMPLES_TEXTURE_URL (the run's
    // loopback server) before it starts, and holds each frame a little while the picture is on
    // its way, so the frame the run compares shows it however fast the virtual clock runs.
    public class RemoteTextureAddress : MonoBehaviour
    {
        const double kWaitLimitSeconds = 5.0;
        SampleRemoteTexture remote;
        DateTime waitEnd;

        void Awake()
        {
            remote = GetComponent<SampleRemoteTexture>();
            string url = Environment.GetEnvironmentVariable("VOREL_SAMPLES_TEXTURE_URL");
            if (remote != null && !string.IsNullOrEmpty(url))
                remote.url = url;
            waitEnd = DateTime.UtcNow.AddSeconds(kWaitLimitSeconds);
        }

        void Update()
        {
            if (remote != null && !string.IsNullOrEmpty(remote.url) && remote.downloadedTexture == null && DateTime.UtcNow < waitEnd)
                System.Threading.Thread.Sleep(5);
        }
    }
}
