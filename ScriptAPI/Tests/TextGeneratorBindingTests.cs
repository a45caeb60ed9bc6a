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
    // The generator's layout with the host's default font (dynamic) and with a bitmap font of two
    // characters.
    [TestFixture]
    public class TextGeneratorLayoutTests
    {
        Font dynamicFont;
        Font bitmapFont;
        TextGenerator generator;

        [SetUp]
        public void SetUp()
        {
            dynamicFont = Resources.GetBuiltinResource<Font>("Arial.ttf");
            Assert.IsNotNull(dynamicFont);
            Assert.IsTrue(dynamicFont.dynamic);
            bitmapFont = new Font("two letters");
            bitmapFont.characterInfo = new[] {
                new CharacterInfo { index = 'a', uv = new Rect(0, 0, 0.5f, 0.5f), vert = new Rect(0, -1, 8, -10), width = 9 },
                new CharacterInfo { index = 'b', uv = new Rect(0.5f, 0, 0.5f, 0.5f), vert = new Rect(0, -1, 8, -10), width = 9 },
            };
            generator = new TextGenerator();
        }

        [TearDown]
        public void TearDown()
        {
            generator.Dispose();
            VorelEngine.Object.DestroyImmediate(bitmapFont);
        }

        bool Populate(string text, Font font, int size, TextWrapMode mode, TextAnchor anchor, Vector2 extents, Vector2 pivot)
        {
            Color c = Color.white;
            return TextGenerator.INTERNAL_CALL_Populate_Internal(generator, text, font, ref c, size, FontStyle.Normal, false, mode,
                                                                anchor, ref extents, ref pivot);
        }

        UIVertex[] Verts()
        {
            UIVertex[] all = new UIVertex[generator.vertexCount];
            Assert.AreEqual(all.Length, generator.GetVerts(all));
            return all;
        }

        UIVertex[] Layout(string text, Font font, int size, TextWrapMode mode, TextAnchor anchor, Vector2 extents, Vector2 pivot)
        {
            Assert.IsTrue(Populate(text, font, size, mode, anchor, extents, pivot));
            return Verts();
        }

        static void AssertSamePositions(UIVertex[] expected, UIVertex[] actual, string what)
        {
            Assert.AreEqual(expected.Length, actual.Length, what);
            for (int i = 0; i < expected.Length; ++i)
                Assert.AreEqual(expected[i].position, actual[i].position, what + ", vertex " + i);
        }

        static bool SamePositions(UIVertex[] a, UIVertex[] b)
        {
            if (a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
                if (a[i].position != b[i].position)
                    return false;
            return true;
        }

        [Test]
        public void NoWrapMakesTheExtentsTheRoundedTextSize()
        {
            const int size = 20;
            float advances = 0;
            foreach (char c in "Hello")
                advances += FontFaceCalls.MeasureDefaultFontGlyph(c, size)[4];
            Rect small = new Rect(), large = new Rect();
            foreach (Vector2 extents in new[] { new Vector2(1, 1), new Vector2(500, 300) })
            {
                Assert.IsTrue(Populate("Hello", dynamicFont, size, TextWrapMode.NoWrap, TextAnchor.UpperLeft, extents, Vector2.zero));
                if (extents.x == 1)
                    small = generator.rectExtents;
                else
                    large = generator.rectExtents;
            }
            Assert.AreEqual(new Rect(0, 0, advances, small.height), small, "one line as wide as its advances");
            Assert.AreEqual(small, large, "the given extents do not count");
            Assert.Greater(small.height, size * 0.9f);
            Assert.AreEqual(Mathf.Floor(small.height), small.height);
        }

        // On a bitmap font the resizing modes lay out as mode 0, in boxes where the dynamic font's
        // text is resized (one that cuts the text, one with room to grow).
        [TestCase(TextWrapMode.Shrink, 40f, 8f)]
        [TestCase(TextWrapMode.BestFit, 40f, 8f)]
        [TestCase(TextWrapMode.Grow, 200f, 100f)]
        public void ResizingModesOnABitmapFontBehaveAsWrap(TextWrapMode mode, float width, float height)
        {
            Vector2 box = new Vector2(width, height);
            UIVertex[] wrap = Layout("abab abab abab", bitmapFont, 10, TextWrapMode.Wrap, TextAnchor.UpperLeft, box, Vector2.zero);
            Assert.Greater(wrap.Length, 0);
            AssertSamePositions(wrap, Layout("abab abab abab", bitmapFont, 10, mode, TextAnchor.UpperLeft, box, Vector2.zero), mode.ToString());
            // The same box resizes the dynamic font's text.
            UIVertex[] dynamicWrap = Layout("abab abab abab", dynamicFont, 12, TextWrapMode.Wrap, TextAnchor.UpperLeft, box, Vector2.zero);
            Assert.IsFalse(SamePositions(dynamicWrap, Layout("abab abab abab", dynamicFont, 12, mode, TextAnchor.UpperLeft, box, Vector2.zero)));
        }

        [Test]
        public void GrowWhoseRequestedSizeOverflowsKeepsTheRequestedSize()
        {
            Vector2 tight = new Vector2(40, 10);
            UIVertex[] wrap = Layout("Overflowing text", dynamicFont, 24, TextWrapMode.Wrap, TextAnchor.UpperLeft, tight, Vector2.zero);
            AssertSamePositions(wrap, Layout("Overflowing text", dynamicFont, 24, TextWrapMode.Grow, TextAnchor.UpperLeft, tight, Vector2.zero), "grow");
            // In a roomier box a call of the same kind grows the text.
            Vector2 roomy = new Vector2(60, 30);
            UIVertex[] small = Layout("Hi", dynamicFont, 10, TextWrapMode.Wrap, TextAnchor.UpperLeft, roomy, Vector2.zero);
            UIVertex[] grown = Layout("Hi", dynamicFont, 10, TextWrapMode.Grow, TextAnchor.UpperLeft, roomy, Vector2.zero);
            Assert.Greater(grown[4].position.x - grown[0].position.x, small[4].position.x - small[0].position.x);
        }

        [Test]
        public void GrowingATextWithoutGlyphsStopsAtTheLargestSize()
        {
            Assert.IsTrue(Populate("\u0001\u0002", dynamicFont, 10, TextWrapMode.Grow, TextAnchor.UpperLeft, new Vector2(100, 100), Vector2.zero));
            Assert.AreEqual(3, generator.characterCount);
        }

        [Test]
        public void ALowerAnchorWithALineTallerThanTheBoxIsPlacedAsTheUpperOne()
        {
            Vector2 flat = new Vector2(200, 5);
            UIVertex[] upper = Layout("Hi", dynamicFont, 20, TextWrapMode.Wrap, TextAnchor.UpperCenter, flat, Vector2.zero);
            AssertSamePositions(upper, Layout("Hi", dynamicFont, 20, TextWrapMode.Wrap, TextAnchor.LowerCenter, flat, Vector2.zero),
                                "lower centre in a flat box");
            Assert.AreNotEqual(upper[0].position, upper[2].position, "the line is laid out");
            // In a box the line fits, lower centre sits lower.
            Vector2 tall = new Vector2(200, 100);
            UIVertex[] top = Layout("Hi", dynamicFont, 20, TextWrapMode.Wrap, TextAnchor.UpperCenter, tall, Vector2.zero);
            UIVertex[] bottom = Layout("Hi", dynamicFont, 20, TextWrapMode.Wrap, TextAnchor.LowerCenter, tall, Vector2.zero);
            Assert.Less(bottom[0].position.y, top[0].position.y);
        }

        [Test]
        public void ThePivotOffsetsEveryVertexBeforeTheFlip()
        {
            Vector2 extents = new Vector2(100, 20);
            UIVertex[] plain = Layout("Hi there", dynamicFont, 10, TextWrapMode.Wrap, TextAnchor.UpperLeft, extents, new Vector2(0, 1));
            UICharInfo[] plainCursors = new UICharInfo[generator.characterCount];
            generator.GetCharacters(plainCursors);
            UIVertex[] centred = Layout("Hi there", dynamicFont, 10, TextWrapMode.Wrap, TextAnchor.UpperLeft, extents, new Vector2(0.5f, 0.5f));
            UICharInfo[] cursors = new UICharInfo[generator.characterCount];
            generator.GetCharacters(cursors);
            Assert.AreEqual(plain.Length, centred.Length);
            Assert.Greater(plain.Length, 0);
            // (-50, -10) before y is negated: (-50, +10) after.
            for (int i = 0; i < plain.Length; ++i)
                Assert.AreEqual(plain[i].position + new Vector3(-50, 10, 0), centred[i].position, "vertex " + i);
            for (int i = 0; i < plainCursors.Length; ++i)
                Assert.AreEqual(plainCursors[i].cursorPos + new Vector2(-50, 10), cursors[i].cursorPos, "cursor " + i);
        }

        [Test]
        public void GetVertsCopiesNoMoreThanTheArrayHolds()
        {
            UIVertex[] all = Layout("Hello", dynamicFont, 14, TextWrapMode.Wrap, TextAnchor.UpperLeft, new Vector2(200, 50), Vector2.zero);
            Assert.GreaterOrEqual(all.Length, 20);
            UIVertex[] three = new UIVertex[3];
            Assert.AreEqual(3, generator.GetVerts(three));
            for (int i = 0; i < 3; ++i)
                Assert.AreEqual(all[i].position, three[i].position);
            Assert.AreEqual(all.Length, generator.GetVerts(new UIVertex[all.Length + 5]));
            Assert.AreEqual(0, generator.GetVerts(new UIVertex[0]));
        }

        // One cursor record per laid-out character and one for the end; one line record per line.
        [TestCase("Hello", 300f, new[] { 0 })]
        [TestCase("Hello world", 300f, new[] { 0 })]
        [TestCase("Hello world", 60f, new[] { 0, 6 })]
        [TestCase("a\nb\nc", 300f, new[] { 0, 2, 4 })]
        public void CharacterAndLineRecords(string text, float width, int[] lineStarts)
        {
            Assert.IsTrue(Populate(text, dynamicFont, 14, TextWrapMode.Wrap, TextAnchor.UpperLeft, new Vector2(width, 200), Vector2.zero));
            Assert.AreEqual(text.Length + 1, generator.characterCount);
            Assert.AreEqual(text.Length + 1, generator.GetCharacters(new UICharInfo[text.Length + 4]));
            UILineInfo[] lines = new UILineInfo[generator.lineCount];
            Assert.AreEqual(lineStarts.Length, generator.GetLines(lines));
            for (int i = 0; i < lines.Length; ++i)
            {
                Assert.AreEqual(lineStarts[i], lines[i].startCharIdx, "line " + i);
                Assert.Greater(lines[i].height, 0, "line " + i);
            }
        }
    }
}

namespace VorelTests
{
    using System.Collections.Generic;

    // The generator's result cache and settings validation, seen through the native record's
    // request counters.
    [TestFixture]
    public class TextGeneratorCacheTests
    {
        Font dynamicFont;
        Font plainFont;
        TextGenerator generator;

        const int Layouts = 0, CountReads = 1, Fills = 2, LastSize = 3, LastStyle = 4, LastWrap = 5;

        int Requests(int which) { return ScriptApiCalls.TextGeneratorRequests(generator, which); }

        static int Warnings() { return LifecycleCalls.CapturedLogCount("", -1); }

        [SetUp]
        public void SetUp()
        {
            dynamicFont = Resources.GetBuiltinResource<Font>("Arial.ttf");
            plainFont = new Font();
            Assert.IsFalse(plainFont.dynamic);
            generator = new TextGenerator();
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void TearDown()
        {
            generator.Dispose();
            VorelEngine.Object.DestroyImmediate(plainFont);
            LifecycleCalls.StartLogCapture();
        }

        TextGenerationSettings Settings()
        {
            return new TextGenerationSettings {
                color = new Color(0.5f, 0.5f, 0.5f, 1), fontSize = 16, fontStyle = FontStyle.Normal, richText = false,
                textAnchor = TextAnchor.UpperLeft, wrapMode = TextWrapMode.Wrap, extents = new Vector2(200, 50),
                pivot = new Vector2(0.25f, 0.5f), font = dynamicFont };
        }

        public enum Change { None, ColorBelowAByte, PivotWithinTolerance, Anchor, Text, Invalidate }

        [TestCase(Change.None, 1)]
        [TestCase(Change.ColorBelowAByte, 1)]
        [TestCase(Change.PivotWithinTolerance, 1)]
        [TestCase(Change.Anchor, 2)]
        [TestCase(Change.Text, 2)]
        [TestCase(Change.Invalidate, 2)]
        public void ASecondPopulateLaysOutOnlyWhenTheRequestDiffers(Change change, int layouts)
        {
            TextGenerationSettings s = Settings();
            generator.Populate("ab", s);
            string text = "ab";
            switch (change)
            {
            case Change.ColorBelowAByte: s.color = new Color(0.501f, 0.5f, 0.5f, 1); break;
            case Change.PivotWithinTolerance: s.pivot.x += 1e-7f; break;
            case Change.Anchor: s.textAnchor = TextAnchor.MiddleCenter; break;
            case Change.Text: text = "ab "; break;
            case Change.Invalidate: generator.Invalidate(); break;
            }
            generator.Populate(text, s);
            Assert.AreEqual(layouts, Requests(Layouts));
        }

        [Test]
        public void SettingsOfADynamicFontAreCorrectedForAPlainOneWithAWarningEach()
        {
            TextGenerationSettings s = Settings();
            s.font = plainFont;
            s.fontSize = 12;
            s.fontStyle = FontStyle.Bold;
            generator.Populate("ab", s);
            Assert.AreEqual(new[] {1, 0, 0, 0}, new[] {Requests(Layouts), Requests(LastSize), Requests(LastStyle), Requests(LastWrap)});
            Assert.AreEqual(1, Warnings());
            generator.Populate("ab", s);
            Assert.AreEqual(1, Requests(Layouts), "the stored settings are the caller's");
            Assert.AreEqual(1, Warnings());

            s = Settings();
            s.font = null;
            s.fontSize = 0;
            s.wrapMode = TextWrapMode.Grow;
            generator.Populate("ab", s);
            Assert.AreEqual(new[] {2, (int)TextWrapMode.Wrap}, new[] {Requests(Layouts), Requests(LastWrap)});
            Assert.AreEqual(2, Warnings());

            s.font = dynamicFont;
            s.fontSize = 20;
            s.wrapMode = TextWrapMode.BestFit;
            generator.Populate("ab", s);
            Assert.AreEqual(new[] {20, (int)TextWrapMode.BestFit}, new[] {Requests(LastSize), Requests(LastWrap)});
            Assert.AreEqual(2, Warnings(), "a dynamic font takes every setting");
        }

        [Test]
        public void ListsAreFetchedOncePerLayoutAndKeptUntilTheNext()
        {
            generator.Populate("Hello", Settings());
            IList<UIVertex> first = generator.verts;
            int count = first.Count;
            Assert.Greater(count, 0);
            Assert.AreSame(first, generator.verts);
            Assert.AreEqual(new[] {1, 1}, new[] {Requests(CountReads), Requests(Fills)});
            Assert.AreEqual(generator.vertexCount, count); // the second count read
            Assert.AreEqual(5, generator.characters.Count - 1, "one record per cursor position");
            Assert.AreEqual(1, generator.lines.Count);

            generator.Invalidate();
            Assert.AreEqual(count, generator.verts.Count, "the old list until the next layout");
            Assert.AreEqual(new[] {2, 1}, new[] {Requests(CountReads), Requests(Fills)});

            generator.Populate("Hi", Settings());
            Assert.Less(generator.verts.Count, count);
            Assert.AreEqual(2, Requests(Fills));

            Rect r = generator.rectExtents;
            Assert.AreEqual(new Vector2(r.width, r.height), generator.rectExtentsSize);
            Assert.AreEqual(new Vector2(200, 50), generator.rectExtentsSize);
        }

        [Test]
        public void ANewGeneratorStartsWithItsListCapacities()
        {
            Assert.AreEqual(new[] {204, 51, 20}, new[] {
                ((BufferList<UIVertex>)generator.verts).Capacity, ((BufferList<UICharInfo>)generator.characters).Capacity,
                ((BufferList<UILineInfo>)generator.lines).Capacity});
            using (TextGenerator small = new TextGenerator(2))
                Assert.AreEqual(12, ((BufferList<UIVertex>)small.verts).Capacity);
        }

        [Test]
        public void NullTextDestroyedFontAndNaNExtentsReachTheLayoutAndAnswerNothing()
        {
            TextGenerationSettings s = Settings();
            generator.Populate("", s);
            int empty = generator.verts.Count;
            generator.Populate(null, s);
            generator.Populate(null, s);
            Assert.AreEqual(2, Requests(Layouts), "two null texts are equal");
            Assert.AreEqual(empty, generator.verts.Count, "a null text lays out as the empty one");

            Font gone = new Font();
            VorelEngine.Object.DestroyImmediate(gone);
            s.font = gone;
            s.fontSize = 0;
            generator.Populate("ab", s);
            Assert.AreEqual(3, Requests(Layouts));
            Assert.AreEqual(0, generator.verts.Count);

            s = Settings();
            s.extents = new Vector2(float.NaN, float.NaN);
            generator.Populate("ab", s);
            Assert.AreEqual(4, Requests(Layouts));
            Assert.DoesNotThrow(() => { var v = generator.verts; });
        }
    }

    // The list the native side fills: its live range, its growth and the members it refuses.
    [TestFixture]
    public class BufferListTests
    {
        static BufferList<int> Five()
        {
            var list = new BufferList<int>(5);
            list.CopyFrom(new List<int> {10, 11, 12, 13, 14});
            return list;
        }

        [Test]
        public void SearchAndCopyStayInsideTheLiveElements()
        {
            BufferList<int> list = Five();
            list.Resize(2, true);
            Assert.AreEqual(2, list.Count);
            Assert.AreEqual(new[] {10, 11}, new[] {list[0], list[1]});
            list.SetCapacityKeepContents(5);
            list.Buffer[3] = 99; // stale, past Count
            Assert.AreEqual(-1, list.IndexOf(99));
            Assert.IsFalse(list.Contains(99));
            Assert.AreEqual(1, list.IndexOf(11));

            list = Five();
            int[] target = {-1, -1, -1, -1, -1, -1};
            list.CopyTo(target, 2);
            Assert.AreEqual(new[] {-1, -1, 12, 13, 14, -1}, target);
            Assert.AreEqual(new[] {10, 11, 12, 13, 14}, new List<int>(list).ToArray());
        }

        [TestCase(5, 11, 20)]
        [TestCase(0, 3, 4)]
        [TestCase(5, 5, 5)]
        [TestCase(5, 4, 5)]
        [TestCase(4, 0, 4)]
        public void EnsureCapacityDoublesUntilTheCountFits(int capacity, int count, int grown)
        {
            var list = new BufferList<int>(capacity);
            list.EnsureCapacity(count, true);
            Assert.AreEqual(grown, list.Capacity);
        }

        [Test]
        public void GrowthPastTheIntRangeEndsAndANegativeCapacityChangesNothing()
        {
            var list = new BufferList<UIVertex>(4);
            Assert.Catch<Exception>(() => list.EnsureCapacity(int.MaxValue, true), "asks for exactly the count, which cannot be had");
            Assert.AreEqual(4, list.Capacity);
            Assert.Catch<OverflowException>(() => list.Resize(-1, true));
            Assert.AreEqual(4, list.Capacity);
            Assert.Catch<OverflowException>(() => new BufferList<int>(-1));
        }

        [Test]
        public void TheIndexerChecksTheLiveRangeAndTheMutatorsAreRefused()
        {
            BufferList<int> list = Five();
            var e = Assert.Throws<IndexOutOfRangeException>(() => { var x = list[5]; });
            StringAssert.Contains("5", e.Message);
            Assert.Throws<IndexOutOfRangeException>(() => list[-1] = 0);
            list[4] = 7;
            Assert.AreEqual(7, list[4]);
            Assert.IsTrue(list.IsReadOnly);
            Action[] refused = {() => list.Add(1), () => list.Clear(), () => list.Insert(0, 1), () => list.Remove(10), () => list.RemoveAt(0)};
            foreach (Action call in refused)
                Assert.Throws<NotSupportedException>(() => call());
            Assert.AreEqual(5, list.Count);

            var seven = new BufferList<int>(2);
            seven.CopyFrom(new List<int> {1, 2, 3, 4, 5, 6, 7});
            Assert.AreEqual(7, seven.Count);
            Assert.AreEqual(7, seven[6]);
        }
    }
}
