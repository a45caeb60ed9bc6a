using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Application-wide state that scripts read: whether the player runs while not focused, the
    // page address and source value of a web build (empty in this player), the kind of player.
    public sealed class Application
    {
        // Setting it to true while the player is paused resumes the player.
        public static extern bool runInBackground
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public static extern string absoluteURL
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static string absoluteUrlAlias
        {
            get { return absoluteURL; }
        }

        public static extern string srcValue
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isWebPlayer
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Level loads: a blocking load completes during the next frame; an asynchronous one over
        // as many frames as it needs. Null (and nothing loads) for a level that is not in the build.
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern AsyncOperation LoadLevelAsync(string monoLevelName, int index, bool additive,
                                                            bool mustCompleteNextFrame);

        public static void LoadLevel(int index) { LoadLevelAsync(null, index, false, true); }
        public static void LoadLevel(string name) { LoadLevelAsync(name, -1, false, true); }
        public static AsyncOperation LoadLevelAsync(int index) { return LoadLevelAsync(null, index, false, false); }
        public static AsyncOperation LoadLevelAsync(string levelName) { return LoadLevelAsync(levelName, -1, false, false); }
        public static void LoadLevelAdditive(int index) { LoadLevelAsync(null, index, true, true); }
        public static void LoadLevelAdditive(string name) { LoadLevelAsync(name, -1, true, true); }
        public static AsyncOperation LoadLevelAdditiveAsync(int index) { return LoadLevelAsync(null, index, true, false); }
        public static AsyncOperation LoadLevelAdditiveAsync(string levelName)
        {
            return LoadLevelAsync(levelName, -1, true, false);
        }

        // The build index of the loaded level; -1 for a streamed level.
        public static extern int loadedLevel
        {
            [RawInternalCall]
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern string loadedLevelName
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern int levelCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public static extern bool isLoadingLevel
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // Whether the level's stream file has been downloaded.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool CanStreamedLevelBeLoadedByName(string levelName);

        public static bool CanStreamedLevelBeLoaded(string levelName) { return CanStreamedLevelBeLoadedByName(levelName); }

        // The priority of the loading thread; it sets how long each frame integrates loaded objects.
        public static extern ThreadPriority backgroundLoadingPriority
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Keeps the object (with what it owns) when a level load replaces the scene.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);
    }
}
