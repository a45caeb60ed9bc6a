using System;
using System.Runtime.CompilerServices;
using VorelEngine;

namespace VorelTests
{
    // A font's texture-rebuilt callback as a script adds it: it counts, collects garbage (the
    // wrapper and the delegate must survive a collection inside the notification) and asks the
    // native test, through ReenterFromCallback, whether to start another rebuild.
    public static class FontRebuildCalls
    {
        public static int count;
        private static Font s_Font;

        public static void Attach(Font font)
        {
            count = 0;
            s_Font = font;
            font.textureRebuildCallback += OnRebuilt;
        }

        public static void Detach(Font font)
        {
            font.textureRebuildCallback -= OnRebuilt;
            s_Font = null;
        }

        public static int GetCount()
        {
            return count;
        }

        private static void OnRebuilt()
        {
            ++count;
            GC.Collect();
            ReenterFromCallback(s_Font);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ReenterFromCallback(Font font);
    }
}
