using System.Collections;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The position of a game object in the hierarchy; enumerable over its children.
    public class Transform : Component, IEnumerable
    {
        protected Transform()
        {
        }

        public Transform parent
        {
            get { return GetParent(); }
            set { SetParent(value); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern Transform GetParent();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern void SetParent(Transform parent);

        public int childCount
        {
            get { return GetChildCount(); }
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern int GetChildCount();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Transform GetChild(int index);

        public IEnumerator GetEnumerator()
        {
            return new Enumerator(this);
        }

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
