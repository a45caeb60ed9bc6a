using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A hand-placed connection between two points of the nav mesh, kept on the mesh while the link is
    // activated and both ends are set.
    public sealed class OffMeshLink : Behaviour
    {
        public OffMeshLink()
        {
        }

        public extern bool activated
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether an agent is crossing the link.
        public extern bool occupied
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The cost of crossing; a negative value uses the area's cost.
        public extern float costOverride
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern bool biDirectional
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Moves the connection to where the end transforms are now.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void UpdatePositions();

        public extern int navMeshLayer
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // Whether the connection follows moving ends by itself.
        public extern bool autoUpdatePositions
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The ends; setting one keeps the current connection until it is updated.
        public extern Transform startTransform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Transform endTransform
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
