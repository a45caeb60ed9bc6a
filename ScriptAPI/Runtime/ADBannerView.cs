namespace VorelEngine
{
    // The banner advertisement's script events, fired from the frame after the platform reported them.
    public sealed partial class ADBannerView
    {
        public delegate void BannerWasClickedDelegate();
        public delegate void BannerWasLoadedDelegate();
        public static event BannerWasClickedDelegate onBannerWasClicked;
        public static event BannerWasLoadedDelegate onBannerWasLoaded;

        static void FireBannerWasClicked()
        {
            if (onBannerWasClicked != null)
                onBannerWasClicked();
        }

        static void FireBannerWasLoaded()
        {
            if (onBannerWasLoaded != null)
                onBannerWasLoaded();
        }
    }
}
