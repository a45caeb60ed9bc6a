using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The legacy ray collider: a very thin capsule hanging from its centre down the object's -y.
    public sealed class RaycastCollider : Collider
    {
        public Vector3 center
        {
            get { Vector3 value; INTERNAL_get_center(out value); return value; }
            set { INTERNAL_set_center(ref value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_center(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_center(ref Vector3 value);

        public extern float length { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }
}
