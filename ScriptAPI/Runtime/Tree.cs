using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // Marks a game object as a tree that bends in the wind of the scene's wind zones. It holds no
    // data: data reads null and a set keeps nothing.
    public sealed class Tree : Component
    {
        public Tree()
        {
        }

        public extern ScriptableObject data
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
