using System;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;
using VorelEngine;

namespace Tarnholm.UIKit.Tests
{
    // Distinct elements of each tested element type, by index: numbers, records and objects.
    static class Elements<T>
    {
        static readonly T[] s_Values = Make();

        static T[] Make()
        {
            var values = new T[300];
            for (int i = 0; i < values.Length; ++i)
            {
                object value;
                if (typeof(T) == typeof(int))
                    value = i + 1;
                else if (typeof(T) == typeof(float))
                    value = i + 0.5f;
                else if (typeof(T) == typeof(Vector3))
                    value = new Vector3(i + 1, -i, 0.25f * i);
                else
                    value = new object();
                values[i] = (T)value;
            }
            return values;
        }

        public static T At(int index) { return s_Values[index]; }

        public static int IndexOf(T value) { return Array.IndexOf(s_Values, value); }
    }

    [TestFixture(typeof(int))]
    [TestFixture(typeof(float))]
    [TestFixture(typeof(Vector3))]
    [TestFixture(typeof(object))]
    public class UIListTests<T>
    {
        static T E(int index) { return Elements<T>.At(index); }

        static UIList<T> Of(params int[] indices)
        {
            var list = new UIList<T>();
            foreach (int index in indices)
                list.Add(E(index));
            return list;
        }

        static int[] Indices(UIList<T> list)
        {
            var indices = new int[list.count];
            for (int i = 0; i < list.count; ++i)
                indices[i] = Elements<T>.IndexOf(list.items[i]);
            return indices;
        }

        static int Capacity(UIList<T> list) { return list.items == null ? -1 : list.items.Length; }

        [Test]
        public void ANewListHasNoStorageAndAnswersQuietly()
        {
            long before = Allocations.Now();
            var list = new UIList<T>();
            long constructed = Allocations.Now() - before;
            Assert.Less(constructed, 64, "the list object only, no storage");
            Assert.AreEqual(0, list.count);
            Assert.IsNull(list.items);
            Assert.IsNull(list.ToArray());
            Assert.AreEqual(default(T), list.TakeLast());
            Assert.IsFalse(list.Contains(E(0)));
            Assert.IsFalse(list.Remove(E(0)));
            list.RemoveAt(0);
            Assert.IsNull(list.items);
            Assert.AreEqual(0, list.count);
        }

        [TestCase(1, 32)]
        [TestCase(32, 32)]
        [TestCase(33, 64)]
        [TestCase(64, 64)]
        [TestCase(65, 128)]
        public void AddGrowsByDoublingFrom32(int adds, int capacity)
        {
            var list = new UIList<T>();
            for (int i = 0; i < adds; ++i)
                list.Add(E(i));
            Assert.AreEqual(capacity, Capacity(list));
            CollectionAssert.AreEqual(Enumerable.Range(0, adds).ToArray(), Indices(list));
        }

        [Test]
        public void GrowthCopiesTheWholeOldArrayStaleSlotsIncluded()
        {
            var list = Of(0, 1, 2, 3, 4);
            list.Clear();
            list.Add(E(9));
            list.Grow();
            Assert.AreEqual(64, Capacity(list));
            Assert.AreEqual(1, list.count);
            Assert.AreEqual(E(9), list[0]);
            Assert.AreEqual(E(1), list[1]);
            Assert.AreEqual(E(4), list[4]);
        }

        [TestCase(5, 32)]
        [TestCase(100, 200)]
        public void AShrunkListGrowsFromItsOwnSize(int elements, int capacityAfterAdd)
        {
            var list = new UIList<T>();
            for (int i = 0; i < elements; ++i)
                list.Add(E(i));
            list.ShrinkToFit();
            Assert.AreEqual(elements, Capacity(list));
            list.Add(E(elements));
            Assert.AreEqual(capacityAfterAdd, Capacity(list));
            CollectionAssert.AreEqual(Enumerable.Range(0, elements + 1).ToArray(), Indices(list));
        }

        [TestCase(false, false)]
        [TestCase(true, false)]
        [TestCase(false, true)]
        [TestCase(true, true)]
        public void AnEmptyListShrinksToNoStorage(bool withStorage, bool throughToArray)
        {
            var list = new UIList<T>();
            if (withStorage)
            {
                list.Add(E(0));
                list.Clear();
            }
            if (throughToArray)
                Assert.IsNull(list.ToArray());
            else
                list.ShrinkToFit();
            Assert.IsNull(list.items);
            Assert.AreEqual(0, list.count);
        }

        [Test]
        public void ToArrayReturnsTheStorageItself()
        {
            var list = Of(0, 1, 2);
            T[] array = list.ToArray();
            Assert.AreEqual(3, array.Length);
            Assert.AreSame(list.items, array);
            list[0] = E(9);
            Assert.AreEqual(E(9), array[0]);
        }

        [Test]
        public void ToArrayOfAFullListKeepsItsLength()
        {
            var list = new UIList<T>();
            for (int i = 0; i < 32; ++i)
                list.Add(E(i));
            T[] storage = list.items;
            Assert.AreSame(storage, list.ToArray());
        }

        [Test]
        public void ClearKeepsTheStorageAndItsContents()
        {
            var list = Of(0, 1, 2);
            T[] storage = list.items;
            list.Clear();
            Assert.AreEqual(0, list.count);
            Assert.AreEqual(E(0), list[0], "Clear does not wipe");
            long before = Allocations.Now();
            list.Add(E(7));
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.AreSame(storage, list.items);
            Assert.AreEqual(E(7), list[0]);
            Assert.AreEqual(1, list.count);
        }

        [Test]
        public void DropStorageForgetsTheArray()
        {
            var list = Of(0, 1, 2);
            T[] old = list.items;
            list.DropStorage();
            Assert.AreEqual(0, list.count);
            Assert.Throws<NullReferenceException>(() => { T unused = list[0]; });
            list.Add(E(5));
            Assert.AreEqual(32, Capacity(list));
            Assert.AreNotSame(old, list.items);
            Assert.AreEqual(default(T), list.items[1], "a fresh array");
        }

        [TestCase(new[] { 0, 1 }, 7, 0, new[] { 7, 0, 1 })]
        [TestCase(new[] { 0, 1 }, 7, 1, new[] { 0, 7, 1 })]
        [TestCase(new[] { 0, 1 }, 7, 2, new[] { 0, 1, 7 })]
        [TestCase(new[] { 0, 1 }, 7, 7, new[] { 0, 1, 7 })]
        [TestCase(new int[0], 7, 0, new[] { 7 })]
        [TestCase(new int[0], 7, 5, new[] { 7 })]
        public void InsertPlacesBeforeTheIndexOrAppends(int[] start, int item, int index, int[] expected)
        {
            var list = Of(start);
            list.Insert(index, E(item));
            CollectionAssert.AreEqual(expected, Indices(list));
        }

        [Test]
        public void InsertIntoAFullListGrowsFirstEvenWhenItAppends()
        {
            var list = new UIList<T>();
            for (int i = 0; i < 32; ++i)
                list.Add(E(i));
            list.Insert(list.count, E(40));
            Assert.AreEqual(64, Capacity(list));
            Assert.AreEqual(33, list.count);
            Assert.AreEqual(E(40), list[32]);
        }

        [TestCase(new[] { 0, 1, 2 }, 0, new[] { 1, 2 })]
        [TestCase(new[] { 0, 1, 2 }, 1, new[] { 0, 2 })]
        [TestCase(new[] { 0, 1, 2 }, 2, new[] { 0, 1 })]
        [TestCase(new[] { 0, 1, 2 }, 3, new[] { 0, 1, 2 })]
        [TestCase(new[] { 0, 1, 2 }, 40, new[] { 0, 1, 2 })]
        public void RemoveAtClosesTheGapAndClearsTheFreedSlot(int[] start, int index, int[] expected)
        {
            var list = Of(start);
            list.RemoveAt(index);
            CollectionAssert.AreEqual(expected, Indices(list));
            Assert.AreEqual(default(T), list.items[expected.Length], "the vacated slot");
            if (expected.Length == start.Length)
                Assert.AreEqual(E(start[start.Length - 1]), list.items[start.Length - 1]);
        }

        [Test]
        public void RemoveTakesTheFirstEqualElementOnly()
        {
            var list = Of(0, 1, 0);
            Assert.IsTrue(list.Remove(E(0)));
            CollectionAssert.AreEqual(new[] { 1, 0 }, Indices(list));
            Assert.AreEqual(default(T), list.items[2]);
            Assert.IsFalse(list.Remove(E(5)));
            CollectionAssert.AreEqual(new[] { 1, 0 }, Indices(list));
        }

        [Test]
        public void TakeLastRemovesAndClearsTheLastSlot()
        {
            var list = Of(0, 1);
            Assert.AreEqual(E(1), list.TakeLast());
            CollectionAssert.AreEqual(new[] { 0 }, Indices(list));
            Assert.AreEqual(default(T), list.items[1]);
            list.TakeLast();
            Assert.AreEqual(default(T), list.TakeLast(), "empty");
            Assert.AreEqual(0, list.count);
        }

        [Test]
        public void ContainsLooksAtTheElementsInUseOnly()
        {
            var list = Of(0, 1, 2);
            list.count = 2;
            Assert.IsTrue(list.Contains(E(1)));
            Assert.IsFalse(list.Contains(E(2)), "beyond count");
        }

        // Every index from -1 to capacity + 1, with and without storage: the documented exception
        // or the quiet result, and a refused call never changes the list.
        [TestCase(false)]
        [TestCase(true)]
        public void EveryIndexGivesTheDocumentedResult(bool withStorage)
        {
            int capacity = withStorage ? 32 : 0;
            for (int index = -1; index <= capacity + 1; ++index)
            {
                foreach (string operation in new[] { "get", "set", "Insert", "RemoveAt" })
                {
                    var list = withStorage ? Of(0, 1, 2) : new UIList<T>();
                    T[] before = list.items == null ? null : (T[])list.items.Clone();
                    int countBefore = list.count;
                    Exception thrown = null;
                    try
                    {
                        switch (operation)
                        {
                            case "get": { T unused = list[index]; break; }
                            case "set": list[index] = E(9); break;
                            case "Insert": list.Insert(index, E(9)); break;
                            default: list.RemoveAt(index); break;
                        }
                    }
                    catch (Exception e)
                    {
                        thrown = e;
                    }
                    string what = operation + "(" + index + ")" + (withStorage ? " with storage" : " without storage");
                    bool indexerOutside = !withStorage || index < 0 || index >= capacity;
                    Type expected = null;
                    if (operation == "get" || operation == "set")
                        expected = indexerOutside ? (withStorage ? typeof(IndexOutOfRangeException) : typeof(NullReferenceException)) : null;
                    else if (index < 0)
                        expected = typeof(IndexOutOfRangeException);
                    Assert.AreEqual(expected, thrown == null ? null : thrown.GetType(), what);
                    if (thrown != null)
                    {
                        Assert.AreEqual(countBefore, list.count, what);
                        if (before == null)
                            Assert.IsNull(list.items, what);
                        else
                            CollectionAssert.AreEqual(before, list.items, what);
                    }
                    else if (operation == "Insert")
                        Assert.AreEqual(countBefore + 1, list.count, what);
                    else if (operation == "RemoveAt")
                        Assert.AreEqual(index < countBefore ? countBefore - 1 : countBefore, list.count, what);
                    else if (operation == "set")
                        Assert.AreEqual(countBefore, list.count, what + ": count unchanged");
                }
            }
        }

        [Test]
        public void SortIsStableAndCallsNothingForFewerThanTwo()
        {
            int calls = 0;
            Comparison<T> byIndex = (a, b) => { ++calls; return Elements<T>.IndexOf(a).CompareTo(Elements<T>.IndexOf(b)); };
            Of().Sort(byIndex);
            Of(3).Sort(byIndex);
            new UIList<T>().Sort(null);
            Of(3).Sort(null);
            Assert.AreEqual(0, calls);

            var list = Of(3, 1, 2);
            list.Sort(byIndex);
            CollectionAssert.AreEqual(new[] { 1, 2, 3 }, Indices(list));

            list = Of(5, 2, 8, 1);
            list.Sort((a, b) => 0);
            CollectionAssert.AreEqual(new[] { 5, 2, 8, 1 }, Indices(list));

            Assert.Throws<NullReferenceException>(() => Of(1, 2).Sort(null));
        }

        [Test]
        public void AWalkReadsCountAndStorageAtEveryStep()
        {
            var bare = new UIList<T> { count = 3 };
            Assert.IsFalse(bare.GetEnumerator().MoveNext(), "no storage: nothing, whatever count says");

            var grown = Of(0, 1);
            var seen = new List<int>();
            foreach (T element in grown)
            {
                seen.Add(Elements<T>.IndexOf(element));
                if (grown.count < 4)
                    grown.Add(E(grown.count + 10));
            }
            CollectionAssert.AreEqual(new[] { 0, 1, 12, 13 }, seen, "elements added during the walk are visited");

            var shrunk = Of(0, 1, 2, 3);
            seen.Clear();
            foreach (T element in shrunk)
            {
                int index = Elements<T>.IndexOf(element);
                seen.Add(index);
                if (index == 1)
                    shrunk.RemoveAt(1);
            }
            CollectionAssert.AreEqual(new[] { 0, 1, 3 }, seen, "the element moved into the removed slot is skipped");
        }

        [Test]
        public void ADisposedWalkEndsAndResetIsRefused()
        {
            UIListEnumerator<T> walk = Of(0, 1, 2).GetEnumerator();
            Assert.IsTrue(walk.MoveNext());
            Assert.AreEqual(E(0), walk.Current);
            Assert.AreEqual(E(0), ((System.Collections.IEnumerator)walk).Current);
            walk.Dispose();
            Assert.IsFalse(walk.MoveNext());
            Assert.Throws<NotSupportedException>(() => walk.Reset());
        }
    }

    // The element-type specific rules and the comparisons with the class library's list.
    [TestFixture]
    public class UIListElementTests
    {
        [Test]
        public void FloatsFindNaN()
        {
            var list = new UIList<float>();
            list.Add(1f);
            list.Add(float.NaN);
            Assert.IsTrue(list.Contains(float.NaN));
            Assert.IsTrue(list.Remove(float.NaN));
            Assert.AreEqual(1, list.count);
        }

        [Test]
        public void ObjectListsFindAndRemoveNull()
        {
            var list = new UIList<object>();
            var a = new object();
            list.Add(a);
            list.Add(null);
            Assert.IsTrue(list.Contains(null));
            Assert.IsTrue(list.Remove(null));
            Assert.AreEqual(1, list.count);
            Assert.AreSame(a, list[0]);
        }

        [Test]
        public void VectorsCompareExactly()
        {
            var list = new UIList<Vector3>();
            list.Add(new Vector3(1f, 2f, 3f));
            Assert.IsFalse(list.Contains(new Vector3(1f, 2f, 3.000001f)), "no approximate equality");
            Assert.IsTrue(list.Contains(new Vector3(1f, 2f, 3f)));
        }

        [Test]
        public void RandomOperationsMatchTheClassLibrarysList()
        {
            var random = new System.Random(133);
            var list = new UIList<int>();
            var reference = new List<int>();
            for (int step = 0; step < 10000; ++step)
            {
                int operation = random.Next(12);
                int value = random.Next(50);
                string what = "step " + step + ", operation " + operation;
                if (operation < 4)
                {
                    list.Add(value);
                    reference.Add(value);
                }
                else if (operation < 6)
                {
                    int index = random.Next(reference.Count + 3);
                    list.Insert(index, value);
                    reference.Insert(Math.Min(index, reference.Count), value);
                }
                else if (operation < 8)
                {
                    int index = random.Next(reference.Count + 2);
                    list.RemoveAt(index);
                    if (index < reference.Count)
                        reference.RemoveAt(index);
                }
                else if (operation < 10)
                    Assert.AreEqual(reference.Remove(value), list.Remove(value), what);
                else if (operation < 11)
                {
                    int expected = reference.Count > 0 ? reference[reference.Count - 1] : 0;
                    if (reference.Count > 0)
                        reference.RemoveAt(reference.Count - 1);
                    Assert.AreEqual(expected, list.TakeLast(), what);
                }
                else if (random.Next(20) == 0)
                {
                    list.Clear();
                    reference.Clear();
                }
                Assert.AreEqual(reference.Count, list.count, what);
                for (int i = 0; i < reference.Count; ++i)
                    Assert.AreEqual(reference[i], list.items[i], what);
                Assert.AreEqual(reference.Contains(value), list.Contains(value), what);
            }
        }

        [Test]
        public void SortEqualsAStableOrderBy()
        {
            var random = new System.Random(241);
            Comparison<KeyValuePair<int, int>> byKey = (a, b) => a.Key.CompareTo(b.Key);
            for (int round = 0; round < 1000; ++round)
            {
                int length = random.Next(40);
                var pairs = new KeyValuePair<int, int>[length];
                var list = new UIList<KeyValuePair<int, int>>();
                for (int i = 0; i < length; ++i)
                {
                    pairs[i] = new KeyValuePair<int, int>(random.Next(5), i);
                    list.Add(pairs[i]);
                }
                list.Sort(byKey);
                var expected = pairs.OrderBy(p => p.Key).ToArray();
                for (int i = 0; i < length; ++i)
                    Assert.AreEqual(expected[i], list.items[i], "round " + round + ", position " + i);
            }
        }

        [Test]
        public void RefillingAWarmedListAllocatesNothing()
        {
            var list = new UIList<Vector3>();
            for (int i = 0; i < 500; ++i)
                list.Add(Vector3.one);
            var point = new Vector3(1f, 2f, 3f);
            long before = Allocations.Now();
            for (int cycle = 0; cycle < 1000; ++cycle)
            {
                list.Clear();
                for (int i = 0; i < 500; ++i)
                    list.Add(point);
            }
            Assert.AreEqual(0, Allocations.Now() - before);
            Assert.AreEqual(500, list.count);
        }
    }
}
