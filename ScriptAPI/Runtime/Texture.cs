using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The engine-object handle of every texture kind; materials, property blocks and the global
    // shader state take and give textures through it.
    public class Texture : Object
    {
        // The size of the texture's data (a camera texture: the video size); render textures may be resized.
        public virtual int width { get { return Internal_GetWidth(this); } set { throw new System.NotSupportedException("only a render texture's size can be set"); } }
        public virtual int height { get { return Internal_GetHeight(this); } set { throw new System.NotSupportedException("only a render texture's size can be set"); } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetWidth(Texture texture);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern int Internal_GetHeight(Texture texture);
    }
}
