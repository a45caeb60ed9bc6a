using System;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The value types that script fields store: the matrix's column-major indexing, the mask's
    // conversions, the box's half size.
    [TestFixture]
    public class SerializedTypesTests
    {
        [TestCase(0, 0, 0)]
        [TestCase(1, 0, 1)]
        [TestCase(0, 1, 4)]
        [TestCase(3, 2, 11)]
        [TestCase(2, 3, 14)]
        public void MatrixElementIsNumberRowPlusFourColumns(int row, int column, int index)
        {
            Matrix4x4 m = new Matrix4x4();
            m[row, column] = 7;
            Assert.AreEqual(7, m[index]);
            for (int i = 0; i < 16; ++i)
                if (i != index)
                    Assert.AreEqual(0, m[i]);
        }

        [Test]
        public void MatrixFieldsAreColumnMajor()
        {
            Matrix4x4 m = new Matrix4x4();
            m.m01 = 5;
            Assert.AreEqual(5, m[0, 1]);
            Assert.AreEqual(5, m[4]);
            Assert.Throws<IndexOutOfRangeException>(() => { float unused = m[16]; });
        }

        [Test]
        public void LayerMaskConvertsBothWays()
        {
            LayerMask mask = 0x55;
            int value = mask;
            Assert.AreEqual(0x55, value);
            Assert.AreEqual(0x55, mask.value);
        }

        [Test]
        public void BoundsKeepHalfTheSize()
        {
            Bounds box = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, -6));
            Assert.AreEqual(1, box.extents.x);
            Assert.AreEqual(2, box.extents.y);
            Assert.AreEqual(-3, box.extents.z);
            Assert.AreEqual(3, box.center.z);
        }
    }
}
