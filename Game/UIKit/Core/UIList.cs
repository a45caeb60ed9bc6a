using System;
using System.Collections;
using System.Collections.Generic;

namespace Tarnholm.UIKit
{
    // The kit's growable list. Its storage is public: geometry code fills `items` in place, resets
    // `count` to 0 to reuse the array, and hands `items` itself to meshes. A list emptied with Clear
    // and filled again stops allocating once its capacity covers its working size.
    // Only `List<T>` fields are stored by the script serialization: serialized lists of the kit are
    // `List<T>`, never this class.
    public class UIList<T> : IEnumerable<T>
    {
        // The storage; its length is the capacity. Slots from `count` on hold default values (after
        // a removal) or stale elements (after Clear).
        public T[] items;
        // Elements in use: items[0] .. items[count - 1].
        public int count;

        const int kMinimumCapacity = 32;

        public UIListEnumerator<T> GetEnumerator() { return new UIListEnumerator<T>(this); }

        IEnumerator<T> IEnumerable<T>.GetEnumerator() { return GetEnumerator(); }

        IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }

        // Checked against the capacity, not against `count`.
        public T this[int index]
        {
            get { return items[index]; }
            set { items[index] = value; }
        }

        public void Grow()
        {
            int capacity = items == null ? kMinimumCapacity : Math.Max(items.Length << 1, kMinimumCapacity);
            T[] grown = new T[capacity];
            if (items != null && count > 0)
                Array.Copy(items, grown, items.Length);
            items = grown;
        }

        public void ShrinkToFit()
        {
            if (count < 1)
            {
                items = null;
                return;
            }
            if (count < items.Length)
            {
                T[] fitted = new T[count];
                Array.Copy(items, fitted, count);
                items = fitted;
            }
        }

        // Keeps the storage and its old contents.
        public void Clear() { count = 0; }

        public void DropStorage()
        {
            count = 0;
            items = null;
        }

        public void Add(T item)
        {
            if (items == null || count == items.Length)
                Grow();
            items[count++] = item;
        }

        // An index at or beyond `count` appends. A negative index is refused before anything moves.
        public void Insert(int index, T item)
        {
            if (index < 0)
                throw new IndexOutOfRangeException("UIList.Insert: index " + index + " is negative");
            if (items == null || count == items.Length)
                Grow();
            if (index < count)
            {
                Array.Copy(items, index, items, index + 1, count - index);
                items[index] = item;
                ++count;
            }
            else
                items[count++] = item;
        }

        public bool Contains(T item) { return IndexOf(item) >= 0; }

        public bool Remove(T item)
        {
            int index = IndexOf(item);
            if (index < 0)
                return false;
            RemoveAt(index);
            return true;
        }

        // An index at or beyond `count`, or a list without storage, is ignored; a negative index is
        // refused and the list stays as it was.
        public void RemoveAt(int index)
        {
            if (index < 0)
                throw new IndexOutOfRangeException("UIList.RemoveAt: index " + index + " is negative");
            if (items == null || index >= count)
                return;
            --count;
            Array.Copy(items, index + 1, items, index, count - index);
            items[count] = default(T);
        }

        // The last element, removed; the default value on an empty list.
        public T TakeLast()
        {
            if (items == null || count == 0)
                return default(T);
            --count;
            T last = items[count];
            items[count] = default(T);
            return last;
        }

        // Shrinks the storage to `count` and returns it itself (not a copy); null when empty.
        public T[] ToArray()
        {
            ShrinkToFit();
            return items;
        }

        // A stable exchange sort whose passes restart just before the first disorder: lists that
        // are nearly sorted (the usual case for depth-ordered widgets) cost one or two passes. Only
        // a result above 0 swaps two neighbours, so equal elements keep their order.
        public void Sort(Comparison<T> comparison)
        {
            int last = count - 1;
            if (last < 1)
                return;
            if (comparison == null)
                throw new NullReferenceException("UIList.Sort: no comparison");
            int start = 0;
            bool changed = true;
            while (changed)
            {
                changed = false;
                for (int i = start; i < last; ++i)
                {
                    if (comparison(items[i], items[i + 1]) > 0)
                    {
                        T swapped = items[i];
                        items[i] = items[i + 1];
                        items[i + 1] = swapped;
                        changed = true;
                    }
                    else if (!changed)
                        start = i == 0 ? 0 : i - 1;
                }
            }
        }

        // EqualityComparer<T>.Default: exact for the value types, NaN equal to NaN for floats,
        // null-safe for objects.
        public int IndexOf(T item)
        {
            if (items == null)
                return -1;
            EqualityComparer<T> comparer = EqualityComparer<T>.Default;
            for (int i = 0; i < count; ++i)
                if (comparer.Equals(items[i], item))
                    return i;
            return -1;
        }
    }

    // Walks items[0 .. count - 1] of a UIList, reading `count` and `items` afresh at every step:
    // elements added during the walk are visited, and there is no modification check.
    public class UIListEnumerator<T> : IEnumerator<T>
    {
        T current;
        readonly UIList<T> list;
        int index;
        // 0 not started, 1 on an element, -1 finished.
        int state;

        public UIListEnumerator(UIList<T> list) { this.list = list; }

        public T Current { get { return current; } }

        object IEnumerator.Current { get { return current; } }

        public bool MoveNext()
        {
            int was = state;
            state = -1;
            if (was == 0)
            {
                if (list.items == null)
                    return false;
                index = 0;
            }
            else if (was == 1)
                ++index;
            else
                return false;
            if (index < list.count)
            {
                current = list.items[index];
                state = 1;
                return true;
            }
            return false;
        }

        public void Dispose() { state = -1; }

        public void Reset() { throw new NotSupportedException("UIListEnumerator cannot be reset"); }
    }
}
