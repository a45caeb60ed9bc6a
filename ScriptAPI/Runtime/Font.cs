namespace VorelEngine
{
    // A font asset. A dynamic font renders the characters text asks for into its own texture; when
    // that texture is rebuilt (its characters dropped and packed again), the engine calls
    // InvokeFontTextureRebuildCallback_Internal on the font, which runs the callback scripts added.
    public sealed partial class Font : Object
    {
        public delegate void FontTextureRebuildCallback();

        private FontTextureRebuildCallback m_FontTextureRebuildCallback;

        public event FontTextureRebuildCallback textureRebuildCallback
        {
            add
            {
                m_FontTextureRebuildCallback =
                    (FontTextureRebuildCallback)System.Delegate.Combine(m_FontTextureRebuildCallback, value);
            }
            remove
            {
                m_FontTextureRebuildCallback =
                    (FontTextureRebuildCallback)System.Delegate.Remove(m_FontTextureRebuildCallback, value);
            }
        }

        // Four vertices per character and four more.
        public static int MaxVertexCountForString(string str)
        {
            return str.Length * 4 + 4;
        }

        // Called by the engine by name after the font's texture was rebuilt.
        private void InvokeFontTextureRebuildCallback_Internal()
        {
            if (m_FontTextureRebuildCallback != null)
                m_FontTextureRebuildCallback();
        }
    }
}
