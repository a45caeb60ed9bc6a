namespace VorelEngine
{
    // The full-screen advertisement's script event.
    public sealed partial class ADInterstitialAd
    {
        public delegate void InterstitialWasLoadedDelegate();
        public static event InterstitialWasLoadedDelegate onInterstitialWasLoaded;

        static void FireInterstitialWasLoaded()
        {
            if (onInterstitialWasLoaded != null)
                onInterstitialWasLoaded();
        }
    }
}
