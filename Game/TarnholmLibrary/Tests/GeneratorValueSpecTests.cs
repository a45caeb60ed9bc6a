using System;
using NUnit.Framework;
using Tarnholm.Generation;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class GeneratorValueSpecTests
    {
        [TestCase("64", ValueKind.Constant, 64f, 64f)]
        [TestCase("sizey*0.5", ValueKind.SizeY, 0.5f, 32f)]
        [TestCase("  SizeY*0.5 ", ValueKind.SizeY, 0.5f, 32f)]
        [TestCase("sizexz", ValueKind.SizeXZ, 1f, 128f * 256f)]
        [TestCase("SIZEXYZ*2", ValueKind.SizeXYZ, 2f, 2f * 128f * 64f * 256f)]
        [TestCase("2*3", ValueKind.SizeY, 3f, 192f)]
        [TestCase("sizex*1e-1", ValueKind.SizeX, 0.1f, 12.8f)]
        [TestCase("-5", (ValueKind)(-5), 1f, 0f)]
        public void ParsesAndEvaluates(string text, ValueKind kind, float factor, float expected)
        {
            var spec = new GeneratorValueSpec(text);
            Assert.AreEqual(kind, spec.Kind);
            Assert.AreEqual(factor, spec.Factor, 1e-6f);
            Assert.AreEqual(expected, spec.GetFloatValue(128, 64, 256), expected * 1e-6f);
            Assert.AreEqual(text.ToLowerInvariant().Trim(), spec.GetText());
        }

        [TestCase("sizey*0.3", 19)]
        [TestCase("sizey*-0.3", -19)]
        [TestCase("7.9", 7)]
        public void IntegerValueTruncatesTowardZero(string text, int expected)
        {
            Assert.AreEqual(expected, new GeneratorValueSpec(text).GetValue(128, 64, 256));
        }

        [TestCase("0.5*sizey")]
        [TestCase("*3")]
        [TestCase("sizey*2*3")]
        [TestCase("sizew")]
        [TestCase("sizey*")]
        [TestCase("sizex, sizey")]
        [TestCase("")]
        public void MalformedTextIsAFormatError(string text)
        {
            Assert.Throws<FormatException>(() => new GeneratorValueSpec(text));
        }
    }
}
