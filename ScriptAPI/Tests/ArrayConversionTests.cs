using System;
using NUnit.Framework;

namespace VorelTests
{
    // String and record arrays of the binding frame, array arguments and checked element access.
    [TestFixture]
    public class ArrayConversionTests
    {
        [Test]
        public void StringListsBecomeArraysOfTheirExactLength()
        {
            string[] empty = ArrayCalls.Strings(0);
            Assert.IsNotNull(empty);
            Assert.AreEqual(0, empty.Length);
            CollectionAssert.AreEqual(new[] { "a", "", "€" }, ArrayCalls.Strings(1));
        }

        [TestCase(0)]
        [TestCase(3)]
        public void RecordsFillEveryFieldAtItsOffset(int count)
        {
            RecordHolder[] holders = ArrayCalls.Records(count, 0);
            Assert.AreEqual(count, holders.Length);
            for (int i = 0; i < count; ++i)
            {
                Assert.AreEqual("f" + i, holders[i].first);
                Assert.AreEqual("s" + i, holders[i].second);
                Assert.AreEqual(7 * i, holders[i].count);
            }
            Assert.AreEqual(7 * (count * (count - 1) / 2), ArrayCalls.RecordSum(holders, 0));
            Assert.AreEqual(count, ArrayCalls.LastRecordCount());
        }

        [Test]
        public void ANullArrayLeavesTheListEmpty()
        {
            Assert.AreEqual(0, ArrayCalls.RecordSum(null, 0));
            Assert.AreEqual(0, ArrayCalls.LastRecordCount());
        }

        [Test]
        public void ANullElementRaisesWithTheListEmpty()
        {
            RecordHolder[] holders = { ArrayCalls.Records(1, 0)[0], null };
            var caught = Assert.Throws<NullReferenceException>(() => ArrayCalls.RecordSum(holders, 0));
            Assert.AreEqual("(null)", caught.Message);
            Assert.AreEqual(0, ArrayCalls.LastRecordCount());
        }

        [Test]
        public void TenThousandElementsSurviveNurseryCollections()
        {
            RecordHolder[] holders = ArrayCalls.Records(10000, 997);
            GC.Collect(0);
            for (int i = 0; i < holders.Length; ++i)
            {
                Assert.AreEqual("f" + i, holders[i].first);
                Assert.AreEqual(7 * i, holders[i].count);
            }
            Assert.AreEqual(7L * 10000 * 9999 / 2 % (1L << 32), (long)(uint)ArrayCalls.RecordSum(holders, 991));
        }

        [TestCase(null, "null 0")]
        [TestCase(new int[0], "null 0")]
        [TestCase(new[] { 4, 5 }, "set 2")]
        public void ArrayArgumentsArriveAsPointerAndLength(int[] values, string arrival)
        {
            Assert.AreEqual(arrival, ArrayCalls.Arrival(values));
        }

        [TestCase(-1)]
        [TestCase(3)]
        public void AnIndexOutsideTheArrayRaisesAndTouchesNothing(int index)
        {
            int[] values = { 1, 2, 3 };
            Assert.Throws<IndexOutOfRangeException>(() => ArrayCalls.ElementAt(values, index));
            Assert.Throws<IndexOutOfRangeException>(() => ArrayCalls.SetElementAt(values, index, 9));
            Assert.Throws<IndexOutOfRangeException>(() => ArrayCalls.ElementAt(null, 0));
            CollectionAssert.AreEqual(new[] { 1, 2, 3 }, values);
            Assert.AreEqual(3, ArrayCalls.ElementAt(values, 2));
            ArrayCalls.SetElementAt(values, 0, 8);
            Assert.AreEqual(8, values[0]);
        }
    }
}
