using System.Collections;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The space of the translation and rotation overloads.
    public enum Space
    {
        World = 0,
        Self = 1
    }

    // The position, rotation and scale of a game object and its place in the hierarchy; enumerable
    // over its children. The pose accessors try a raw fast call first and fall back to the regular
    // call, which loads what the fast one cannot and raises for a dead handle.
    public class Transform : Component, IEnumerable
    {
        private const float kDegToRad = 0.0174532924f;

        protected Transform()
        {
        }

        public Vector3 position
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Vector3 value;
                if (!INTERNAL_get_position_Fast(out value))
                    INTERNAL_get_position(out value);
                return value;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set
            {
                if (!INTERNAL_set_position_Fast(ref value))
                    INTERNAL_set_position(ref value);
            }
        }

        public Vector3 localPosition
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Vector3 value;
                if (!INTERNAL_get_localPosition_Fast(out value))
                    INTERNAL_get_localPosition(out value);
                return value;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set
            {
                if (!INTERNAL_set_localPosition_Fast(ref value))
                    INTERNAL_set_localPosition(ref value);
            }
        }

        public Vector3 eulerAngles
        {
            get { return rotation.eulerAngles; }
            set { rotation = Quaternion.Euler(value); }
        }

        public Vector3 localEulerAngles
        {
            get
            {
                Vector3 value;
                INTERNAL_get_localEulerAngles(out value);
                return value;
            }
            set { INTERNAL_set_localEulerAngles(ref value); }
        }

        // The axes are rotation * Vector3.right, up and forward (see AxisOfRotation).
        public Vector3 right
        {
            get { return AxisOfRotation(1f, 0f, 0f); }
            set { rotation = Quaternion.FromToRotation(Vector3.right, value); }
        }

        public Vector3 up
        {
            get { return AxisOfRotation(0f, 1f, 0f); }
            set { rotation = Quaternion.FromToRotation(Vector3.up, value); }
        }

        public Vector3 forward
        {
            get { return AxisOfRotation(0f, 0f, 1f); }
            set { rotation = Quaternion.LookRotation(value); }
        }

        // rotation * (x, y, z), evaluated natively as the managed operator's body would evaluate
        // it, in one call instead of the rotation's and the managed arithmetic.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        private Vector3 AxisOfRotation(float x, float y, float z)
        {
            Vector3 value;
            if (!INTERNAL_GetAxis_Fast(x, y, z, out value))
                INTERNAL_GetAxis(x, y, z, out value);
            return value;
        }

        public Quaternion rotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Quaternion value;
                if (!INTERNAL_get_rotation_Fast(out value))
                    INTERNAL_get_rotation(out value);
                return value;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set
            {
                if (!INTERNAL_set_rotation_Fast(ref value))
                    INTERNAL_set_rotation(ref value);
            }
        }

        public Quaternion localRotation
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Quaternion value;
                if (!INTERNAL_get_localRotation_Fast(out value))
                    INTERNAL_get_localRotation(out value);
                return value;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set
            {
                if (!INTERNAL_set_localRotation_Fast(ref value))
                    INTERNAL_set_localRotation(ref value);
            }
        }

        public Vector3 localScale
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                Vector3 value;
                if (!INTERNAL_get_localScale_Fast(out value))
                    INTERNAL_get_localScale(out value);
                return value;
            }
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            set
            {
                if (!INTERNAL_set_localScale_Fast(ref value))
                    INTERNAL_set_localScale(ref value);
            }
        }

        public Matrix4x4 worldToLocalMatrix
        {
            get
            {
                Matrix4x4 value;
                INTERNAL_get_worldToLocalMatrix(out value);
                return value;
            }
        }

        public Matrix4x4 localToWorldMatrix
        {
            get
            {
                Matrix4x4 value;
                INTERNAL_get_localToWorldMatrix(out value);
                return value;
            }
        }

        public Vector3 lossyScale
        {
            get
            {
                Vector3 value;
                INTERNAL_get_lossyScale(out value);
                return value;
            }
        }

        // Null or a dead handle: no parent. A descendant (or the transform itself) is refused.
        public extern Transform parent
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern Transform root
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        public extern int childCount
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
        }

        // The flag through a raw fast call, else the regular call; both regular calls are declared
        // static with the transform as their argument: the accessor names are the managed bodies'.
        public bool hasChanged
        {
            [MethodImpl(MethodImplOptions.AggressiveInlining)]
            get
            {
                bool value;
                return get_hasChanged_Fast(out value) ? value : get_hasChanged(this);
            }
            set { set_hasChanged(this, value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern bool get_hasChanged(Transform self);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void set_hasChanged(Transform self, bool value);

        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool get_hasChanged_Fast(out bool value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetChildCount();

        // Raises "Transform child out of bounds" outside 0 .. childCount - 1.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        // The children in order, for layouts that visit them all in one call: writes as many as the
        // arrays hold of each child's transform, whether it is active in the hierarchy and its
        // local position (any array may be null); returns the child count.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetChildren(Transform[] children, bool[] activeInHierarchy, Vector3[] localPositions);

        // Makes every child a root in turn; ends early when a child's re-parenting is refused.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void DetachChildren();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAsFirstSibling();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetAsLastSibling();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetSiblingIndex(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetSiblingIndex();

        // A child by name or a "/"-separated path below this transform; null when none.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform Find(string name);

        public Transform FindChild(string name)
        {
            return Find(name);
        }

        // True for the transform itself and for each of its ancestors.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool IsChildOf(Transform parent);

        // ---- translation and rotation ----

        public void Translate(Vector3 translation)
        {
            Translate(translation, Space.Self);
        }

        public void Translate(Vector3 translation, Space relativeTo)
        {
            if (relativeTo == Space.World)
                position += translation;
            else
                position += TransformDirection(translation);
        }

        public void Translate(float x, float y, float z)
        {
            Translate(new Vector3(x, y, z), Space.Self);
        }

        public void Translate(float x, float y, float z, Space relativeTo)
        {
            Translate(new Vector3(x, y, z), relativeTo);
        }

        public void Translate(Vector3 translation, Transform relativeTo)
        {
            if (relativeTo)
                position += relativeTo.TransformDirection(translation);
            else
                position += translation;
        }

        public void Translate(float x, float y, float z, Transform relativeTo)
        {
            Translate(new Vector3(x, y, z), relativeTo);
        }

        public void Rotate(Vector3 eulerAngles)
        {
            Rotate(eulerAngles, Space.Self);
        }

        public void Rotate(Vector3 eulerAngles, Space relativeTo)
        {
            Quaternion e = Quaternion.Euler(eulerAngles.x, eulerAngles.y, eulerAngles.z);
            if (relativeTo == Space.Self)
            {
                localRotation = localRotation * e;
            }
            else
            {
                Quaternion current = rotation;
                Quaternion inverseTimesE = Quaternion.Inverse(current) * e;
                Quaternion conjugated = inverseTimesE * current;
                rotation = current * conjugated;
            }
        }

        public void Rotate(float xAngle, float yAngle, float zAngle)
        {
            Rotate(new Vector3(xAngle, yAngle, zAngle), Space.Self);
        }

        public void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
        {
            Rotate(new Vector3(xAngle, yAngle, zAngle), relativeTo);
        }

        public void Rotate(Vector3 axis, float angle)
        {
            Rotate(axis, angle, Space.Self);
        }

        public void Rotate(Vector3 axis, float angle, Space relativeTo)
        {
            float radians = angle * kDegToRad;
            if (relativeTo == Space.Self)
                RotateAroundInternal(TransformDirection(axis), radians);
            else
                RotateAroundInternal(axis, radians);
        }

        // About the world axis through the point, by degrees: the position moves on a circle and the
        // orientation turns by the same angle.
        public void RotateAround(Vector3 point, Vector3 axis, float angle)
        {
            Vector3 p = position;
            Quaternion q = Quaternion.AngleAxis(angle, axis);
            Vector3 d = q * (p - point);
            position = point + d;
            RotateAroundInternal(axis, angle * kDegToRad);
        }

        internal void RotateAroundInternal(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundInternal(this, ref axis, angle);
        }

        // The angle is in radians.
        public void RotateAround(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAround(this, ref axis, angle);
        }

        // The axis is in local space, the angle in radians.
        public void RotateAroundLocal(Vector3 axis, float angle)
        {
            INTERNAL_CALL_RotateAroundLocal(this, ref axis, angle);
        }

        public void LookAt(Transform target)
        {
            LookAt(target, Vector3.up);
        }

        public void LookAt(Transform target, Vector3 worldUp)
        {
            if (target)
                LookAt(target.position, worldUp);
        }

        public void LookAt(Vector3 worldPosition, Vector3 worldUp)
        {
            INTERNAL_CALL_LookAt(this, ref worldPosition, ref worldUp);
        }

        public void LookAt(Vector3 worldPosition)
        {
            Vector3 up = Vector3.up;
            INTERNAL_CALL_LookAt(this, ref worldPosition, ref up);
        }

        public Vector3 TransformDirection(Vector3 direction)
        {
            return INTERNAL_CALL_TransformDirection(this, ref direction);
        }

        public Vector3 TransformDirection(float x, float y, float z)
        {
            return TransformDirection(new Vector3(x, y, z));
        }

        public Vector3 InverseTransformDirection(Vector3 direction)
        {
            return INTERNAL_CALL_InverseTransformDirection(this, ref direction);
        }

        public Vector3 InverseTransformDirection(float x, float y, float z)
        {
            return InverseTransformDirection(new Vector3(x, y, z));
        }

        public Vector3 TransformPoint(Vector3 position)
        {
            return INTERNAL_CALL_TransformPoint(this, ref position);
        }

        public Vector3 TransformPoint(float x, float y, float z)
        {
            return TransformPoint(new Vector3(x, y, z));
        }

        public Vector3 InverseTransformPoint(Vector3 position)
        {
            return INTERNAL_CALL_InverseTransformPoint(this, ref position);
        }

        public Vector3 InverseTransformPoint(float x, float y, float z)
        {
            return InverseTransformPoint(new Vector3(x, y, z));
        }

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

        // ---- internal calls ----

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_position(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_position(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localPosition(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localPosition(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localEulerAngles(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localEulerAngles(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_rotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_rotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localRotation(out Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localRotation(ref Quaternion value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_set_localScale(ref Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_worldToLocalMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_localToWorldMatrix(out Matrix4x4 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_get_lossyScale(out Vector3 value);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void INTERNAL_GetAxis(float x, float y, float z, out Vector3 value);

        // Raw: answer whether they finished (see the class comment).
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_get_position_Fast(out Vector3 value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_set_position_Fast(ref Vector3 value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_get_localPosition_Fast(out Vector3 value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_set_localPosition_Fast(ref Vector3 value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_get_rotation_Fast(out Quaternion value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_set_rotation_Fast(ref Quaternion value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_get_localRotation_Fast(out Quaternion value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_set_localRotation_Fast(ref Quaternion value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_get_localScale_Fast(out Vector3 value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_set_localScale_Fast(ref Vector3 value);
        [RawInternalCall]
        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern bool INTERNAL_GetAxis_Fast(float x, float y, float z, out Vector3 value);

        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_RotateAroundInternal(Transform self, ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_RotateAround(Transform self, ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_RotateAroundLocal(Transform self, ref Vector3 axis, float angle);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void INTERNAL_CALL_LookAt(Transform self, ref Vector3 worldPosition, ref Vector3 worldUp);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_TransformDirection(Transform self, ref Vector3 direction);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_InverseTransformDirection(Transform self, ref Vector3 direction);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_TransformPoint(Transform self, ref Vector3 position);
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern Vector3 INTERNAL_CALL_InverseTransformPoint(Transform self, ref Vector3 position);

        private sealed class Enumerator : IEnumerator
        {
            private Transform outer;
            private int currentIndex = -1;

            internal Enumerator(Transform outer)
            {
                this.outer = outer;
            }

            public object Current
            {
                get { return outer.GetChild(currentIndex); }
            }

            public bool MoveNext()
            {
                int count = outer.childCount;
                return ++currentIndex < count;
            }

            public void Reset()
            {
                currentIndex = -1;
            }
        }
    }
}
