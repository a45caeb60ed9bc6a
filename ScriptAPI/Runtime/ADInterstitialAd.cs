using System;

namespace VorelEngine
{
    // A full-screen advertisement: a platform object made by the constructor and destroyed by the
    // finalizer; with auto-reload the platform loads the next ad after each one is shown.
    public sealed partial class ADInterstitialAd
    {
        private IntPtr interstitialView;

        public delegate void InterstitialWasLoadedDelegate();
        public static event InterstitialWasLoadedDelegate onInterstitialWasLoaded;

        public ADInterstitialAd(bool autoReload)
        {
            CtorImpl(autoReload);
        }

        public ADInterstitialAd()
        {
            CtorImpl(false);
        }

        private void CtorImpl(bool autoReload)
        {
            interstitialView = Native_CreateInterstitial(autoReload);
        }

        ~ADInterstitialAd()
        {
            Native_DestroyInterstitial(interstitialView);
        }

        public static bool isAvailable
        {
            get { return Native_InterstitialAvailable(); }
        }

        public void Show()
        {
            Native_ShowInterstitial(interstitialView);
        }

        public void ReloadAd()
        {
            Native_ReloadInterstitial(interstitialView);
        }

        public bool loaded
        {
            get { return Native_InterstitialAdLoaded(interstitialView); }
        }

        static void FireInterstitialWasLoaded()
        {
            if (onInterstitialWasLoaded != null)
                onInterstitialWasLoaded();
        }
    }
}
