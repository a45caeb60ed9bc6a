using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    [TestFixture]
    public class GUIControlTests : GUIProbeFixture
    {
        const int kHint = 3131;
        static readonly Rect kButton = new Rect(10, 10, 100, 30);

        [Test]
        public void ABoxTakesExactlyOneIDOnEveryEvent()
        {
            var gaps = new List<int>();
            var firsts = new List<int>();
            GUIProbe.Draw = () =>
            {
                int before = GUIUtility.GetControlID(kHint, FocusType.Passive);
                GUI.Box(new Rect(0, 0, 50, 50), "box");
                int after = GUIUtility.GetControlID(kHint + 1, FocusType.Passive);
                firsts.Add(before);
                gaps.Add(after - before);
            };
            Frame(0, 5, 5, 3, 6, 6, 1, 7, 7, 4, 0, 0);
            Frame();
            Assert.AreEqual(2, gaps[0], "the first pass made three fresh IDs");
            Assert.GreaterOrEqual(gaps.Count, 10);
            foreach (int gap in gaps)
                Assert.AreEqual(2, gap);
            foreach (int first in firsts)
                Assert.AreEqual(firsts[0], first);
        }

        // The button's answers per frame: a frame with a press inside, then one with the release.
        [TestCase(50, 20, 1)]
        [TestCase(300, 200, 0)]
        public void AButtonClicksOnceWhenReleasedInside(float upX, float upY, int clicks)
        {
            int clicked = 0;
            GUIProbe.Draw = () => { if (GUI.Button(kButton, "Go")) ++clicked; };
            Frame(0, 20, 20);
            Assert.AreEqual(0, clicked);
            Assert.AreNotEqual(0, GUIUtility.hotControl, "the press made the button hot");
            Frame(1, upX, upY);
            Frame();
            Assert.AreEqual(clicks, clicked);
            Assert.AreEqual(0, GUIUtility.hotControl);
        }

        [Test]
        public void ARepeatButtonIsTrueOnRepaintsWhileHeldInsideAndOnAReleaseInside()
        {
            var answers = new List<string>();
            GUIProbe.Draw = () =>
            {
                EventType type = Event.current.type;
                bool result = GUI.RepeatButton(kButton, "Hold");
                if (type != EventType.Layout)
                    answers.Add(type + (result ? "+" : "-"));
            };
            Frame(0, 20, 20);          // press inside
            Frame();                   // held inside
            Frame(3, 300, 200);        // dragged outside
            Frame(3, 30, 20, 1, 30, 20);  // back inside and released
            Frame(0, 20, 20, 1, 300, 200);  // a press released outside
            CollectionAssert.AreEqual(new[] {
                "MouseDown-", "Repaint+", "Repaint+", "Repaint-", "MouseUp+", "Repaint-",
                "MouseDown-", "MouseUp-", "Repaint-"
            }, answers.FindAll(a => !a.StartsWith("MouseDrag")));
        }

        // scale mode, screen rectangle, source rectangle of a 2:1 image in (0, 0, 100, 100)
        [TestCase(ScaleMode.StretchToFill, 0, 0, 100, 100, 0, 0, 1, 1)]
        [TestCase(ScaleMode.ScaleAndCrop, 0, 0, 100, 100, 0.25f, 0, 0.5f, 1)]
        [TestCase(ScaleMode.ScaleToFit, 0, 25, 100, 50, 0, 0, 1, 1)]
        public void ScaledTextureRectangles(ScaleMode mode, float x, float y, float w, float h, float sx, float sy, float sw, float sh)
        {
            Rect screen = new Rect(), source = new Rect();
            Assert.IsTrue(GUI.CalculateScaledTextureRects(new Rect(0, 0, 100, 100), mode, 2, ref screen, ref source));
            Assert.AreEqual(new Rect(x, y, w, h), screen);
            Assert.AreEqual(new Rect(sx, sy, sw, sh), source);
        }

        [Test]
        public void AWideRectangleFitsATallImageSideways()
        {
            Rect screen = new Rect(), source = new Rect();
            GUI.CalculateScaledTextureRects(new Rect(10, 20, 200, 100), ScaleMode.ScaleToFit, 0.5f, ref screen, ref source);
            Assert.AreEqual(new Rect(85, 20, 50, 100), screen);
            GUI.CalculateScaledTextureRects(new Rect(10, 20, 200, 100), ScaleMode.ScaleAndCrop, 0.5f, ref screen, ref source);
            Assert.AreEqual(new Rect(0, 0.375f, 1, 0.25f), source);
            Rect untouched = new Rect(1, 2, 3, 4);
            Assert.IsFalse(GUI.CalculateScaledTextureRects(new Rect(0, 0, 9, 9), (ScaleMode)3, 1, ref untouched, ref untouched));
            Assert.AreEqual(new Rect(1, 2, 3, 4), untouched);
        }

        [Test]
        public void DrawTextureWarnsOfANullTextureOnRepaintOnly()
        {
            Texture2D image = new Texture2D(200, 100);
            using (GUILogCapture log = new GUILogCapture())
            {
                GUIProbe.Draw = () =>
                {
                    GUI.DrawTexture(new Rect(0, 0, 10, 10), null);
                    GUI.DrawTexture(new Rect(0, 0, 10, 10), image, (ScaleMode)3);
                    GUI.DrawTexture(new Rect(0, 0, 100, 100), image, ScaleMode.ScaleToFit);
                    GUI.DrawTextureWithTexCoords(new Rect(0, 0, 10, 10), image, new Rect(0, 0, 0.5f, 0.5f));
                };
                Frame(0, 5, 5);
                Assert.AreEqual(1, log.Count(LogType.Warning), "the frame's one repaint");
                Assert.AreEqual(1, log.messages.Count);
            }
            VorelEngine.Object.DestroyImmediate(image);
        }

        [Test]
        public void TheStateRoundTripsThroughTheNativeGUIState()
        {
            bool ok = false;
            string tooltip = null;
            GUIProbe.Draw = () =>
            {
                if (Event.current.type != EventType.Repaint)
                    return;
                GUI.color = new Color(0.5f, 0.25f, 1, 1);
                GUI.backgroundColor = Color.green;
                GUI.contentColor = Color.blue;
                GUI.changed = true;
                GUI.depth = 7;
                GUI.tooltip = null;
                tooltip = GUI.tooltip;
                ok = GUI.color == new Color(0.5f, 0.25f, 1, 1) && GUI.backgroundColor == Color.green &&
                     GUI.contentColor == Color.blue && GUI.changed && GUI.depth == 7 && GUI.mouseTooltip == null;
                GUI.tooltip = "tip";
                ok &= GUI.tooltip == "tip";
                GUI.tooltip = "";
                GUI.depth = 0;
            };
            Frame();
            Assert.IsTrue(ok);
            Assert.AreEqual("", tooltip);
        }

        [Test]
        public void ADisabledGUIHidesInputFromTheControls()
        {
            var seen = new List<EventType>();
            int clicked = 0;
            GUIProbe.Draw = () =>
            {
                GUI.enabled = false;
                seen.Add(Event.current.type);
                if (GUI.Button(kButton, "Off"))
                    ++clicked;
                GUI.enabled = true;
            };
            Frame(0, 20, 20);
            Frame(1, 20, 20);
            Assert.AreEqual(0, clicked);
            Assert.IsTrue(seen.Contains(EventType.Ignore));
            Assert.IsFalse(seen.Contains(EventType.MouseDown));
            Assert.IsFalse(seen.Contains(EventType.MouseUp));
            Assert.IsTrue(seen.Contains(EventType.Repaint));
        }

        static readonly string[] s_Labels = {
            "Score", "Lives", "Level", "Time", "Blocks", "Tools", "Health", "Air", "Depth", "Speed",
            "North", "East", "South", "West", "Day", "Night", "Ammo", "Keys", "Gold", "Map"
        };

        static int s_Clicks;

        // The runtime has the per-thread allocation counter; the reference assemblies do not list it.
        static readonly Func<long> AllocatedBytes = (Func<long>)Delegate.CreateDelegate(
            typeof(Func<long>), typeof(GC).GetMethod("GetAllocatedBytesForCurrentThread"));

        static void HUD()
        {
            for (int i = 0; i < 20; ++i)
                GUI.Label(new Rect(4, 4 + i * 12, 80, 12), s_Labels[i]);
            for (int i = 0; i < 5; ++i)
                GUI.Box(new Rect(100, 4 + i * 30, 50, 28), s_Labels[i]);
            for (int i = 0; i < 5; ++i)
                if (GUI.Button(new Rect(160, 4 + i * 30, 60, 28), s_Labels[i + 5]))
                    ++s_Clicks;
        }

        [Test]
        public void AHeadsUpPassAllocatesNothingInRepaintsAndMouseEvents()
        {
            var allocated = new Dictionary<EventType, long>();
            GUIProbe.Draw = () =>
            {
                EventType type = Event.current.type;
                long before = AllocatedBytes();
                HUD();
                long used = AllocatedBytes() - before;
                long sum;
                allocated.TryGetValue(type, out sum);
                allocated[type] = sum + used;
            };
            // Warm-up: every path runs once before it is measured.
            Frame(0, 170, 10, 1, 170, 10, 0, 300, 200, 1, 300, 200);
            allocated.Clear();
            Frame(0, 170, 10, 1, 170, 10, 0, 300, 200, 1, 300, 200);
            Assert.AreEqual(0, allocated[EventType.Repaint], "repaint");
            Assert.AreEqual(0, allocated[EventType.MouseDown], "mouse down");
            Assert.AreEqual(0, allocated[EventType.MouseUp], "mouse up");
            Assert.AreEqual(0, allocated[EventType.Layout], "layout");
            // The counter sees an allocation of the same kind as a content per call would be.
            long start = AllocatedBytes();
            GUIContent made = new GUIContent(s_Labels[0]);
            Assert.Greater(AllocatedBytes() - start, 0);
            GC.KeepAlive(made);
        }
    }
}
