using System.Collections;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // Downloads a picture at start and shows it on the object's texture widget at its own size;
    // the texture goes with the object. A failed download shows nothing.
    public class SampleRemoteTexture : MonoBehaviour
    {
        // Nothing is downloaded until content sets an address.
        public string url = "";
        public Texture downloadedTexture;

        IEnumerator Start()
        {
            if (string.IsNullOrEmpty(url))
                yield break;
            var www = new WWW(url);
            yield return www;
            downloadedTexture = string.IsNullOrEmpty(www.error) ? www.texture : null;
            if (downloadedTexture != null)
            {
                UITextureWidget widget = GetComponent<UITextureWidget>();
                if (widget != null)
                {
                    widget.SetMainTexture(downloadedTexture);
                    widget.SnapToPixels();
                }
            }
            www.Dispose();
        }

        void OnDestroy()
        {
            if (downloadedTexture != null)
                Object.Destroy(downloadedTexture);
        }
    }
}
