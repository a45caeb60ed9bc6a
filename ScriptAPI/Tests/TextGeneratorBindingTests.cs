using System;
using System.Runtime.Serialization;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The script text generator's ownership and its answers without a font.
    [TestFixture]
    public class TextGeneratorBindingTests
    {
        [Test]
        public void EveryCallOnAMissingGeneratorRaisesGetRef()
        {
            TextGenerator g = (TextGenerator)FormatterServices.GetUninitializedObject(typeof(TextGenerator));
            Color c = Color.white;
            Vector2 extents = new Vector2(100, 20), pivot = Vector2.zero;
            Action[] calls = {
                () => TextGenerator.INTERNAL_CALL_Populate_Internal(g, "a", null, ref c, 0, FontStyle.Normal, false, TextWrapMode.Wrap, TextAnchor.UpperLeft, ref extents, ref pivot),
                () => TextGenerator.INTERNAL_CALL_Populate_Internal(null, "a", null, ref c, 0, FontStyle.Normal, false, TextWrapMode.Wrap, TextAnchor.UpperLeft, ref extents, ref pivot),
                () => { var x = g.rectExtents; },
                () => { var x = g.vertexCount; },
                () => g.GetVerts(new UIVertex[1]),
                () => { var x = g.characterCount; },
                () => g.GetCharacters(new UICharInfo[1]),
                () => { var x = g.lineCount; },
                () => g.GetLines(new UILineInfo[1]),
            };
            for (int i = 0; i < calls.Length; ++i)
                Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(() => calls[i]()).Message, "call " + i);
            g.Dispose(); // nothing to free
        }

        [Test]
        public void DisposeFreesOnceAndClearsThePointer()
        {
            TextGenerator g = new TextGenerator();
            Assert.AreNotEqual(IntPtr.Zero, g.m_Ptr);
            g.Dispose();
            Assert.AreEqual(IntPtr.Zero, g.m_Ptr);
            g.Dispose();
            Assert.AreEqual("GetRef", Assert.Throws<NullReferenceException>(() => { var x = g.vertexCount; }).Message);
            GC.Collect();
            GC.WaitForPendingFinalizers(); // the finaliser's Dispose finds nothing to free
        }

        [Test]
        public void WithoutAFontPopulateFailsAndTheCountsReadZero()
        {
            TextGenerator g = new TextGenerator();
            Color c = Color.white;
            Vector2 extents = new Vector2(100, 20), pivot = new Vector2(0.5f, 0.5f);
            Assert.IsFalse(TextGenerator.INTERNAL_CALL_Populate_Internal(g, "Hello", null, ref c, 12, FontStyle.Normal, false,
                                                                        TextWrapMode.NoWrap, TextAnchor.UpperLeft, ref extents, ref pivot));
            Assert.AreEqual(0, g.vertexCount);
            Assert.AreEqual(0, g.characterCount);
            Assert.AreEqual(0, g.lineCount);
            Assert.AreEqual(0, g.GetVerts(new UIVertex[4]));
            Assert.AreEqual(new Rect(0, 0, 0, 0), g.rectExtents);
            g.Dispose();
        }
    }
}
