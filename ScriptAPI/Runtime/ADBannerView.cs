using System;

namespace VorelEngine
{
    // A banner advertisement: a platform view made by the constructor and destroyed by the
    // finalizer. Positions and sizes cross to the platform as fractions of the screen and read in
    // pixels here.
    public sealed partial class ADBannerView
    {
        public enum Type
        {
            Banner = 0,
            MediumRect = 1
        }

        // The two low bits place the banner vertically (top, bottom, centre), the next two
        // horizontally (left, right, centre; medium rectangles only); Manual keeps the position
        // the script gives.
        public enum Layout
        {
            Top = 0,
            Bottom = 1,
            TopLeft = 0,
            TopRight = 4,
            TopCenter = 8,
            BottomLeft = 1,
            BottomRight = 5,
            BottomCenter = 9,
            CenterLeft = 2,
            CenterRight = 6,
            Center = 10,
            Manual = -1
        }

        private Layout _layout;
        private IntPtr _bannerView;

        public delegate void BannerWasClickedDelegate();
        public delegate void BannerWasLoadedDelegate();
        public static event BannerWasClickedDelegate onBannerWasClicked;
        public static event BannerWasLoadedDelegate onBannerWasLoaded;

        // The layout is recorded, so it reads back before the first set.
        public ADBannerView(Type type, Layout layout)
        {
            _layout = layout;
            _bannerView = Native_CreateBanner((int)type, (int)layout);
        }

        ~ADBannerView()
        {
            Native_DestroyBanner(_bannerView);
        }

        public static bool IsAvailable(Type type)
        {
            return Native_BannerTypeAvailable((int)type);
        }

        public bool loaded
        {
            get { return Native_BannerAdLoaded(_bannerView); }
        }

        public bool visible
        {
            get { return Native_BannerAdVisible(_bannerView); }
            set { Native_ShowBanner(_bannerView, value); }
        }

        public Layout layout
        {
            get { return _layout; }
            set
            {
                _layout = value;
                Native_LayoutBanner(_bannerView, (int)_layout);
            }
        }

        // The top-left corner in pixels.
        public Vector2 position
        {
            get
            {
                Vector2 v;
                Native_BannerPosition(_bannerView, out v);
                return OSToScreenCoords(v);
            }
            set
            {
                var v = new Vector2(value.x / Screen.width, value.y / Screen.height);
                Native_MoveBanner(_bannerView, v);
            }
        }

        public Vector2 size
        {
            get
            {
                Vector2 v;
                Native_BannerSize(_bannerView, out v);
                return OSToScreenCoords(v);
            }
        }

        // Fractions of the screen to pixels, the products in double precision.
        internal static Vector2 OSToScreenCoords(Vector2 v)
        {
            return new Vector2((float)(v.x * (double)Screen.width), (float)(v.y * (double)Screen.height));
        }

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
