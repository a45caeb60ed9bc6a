using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace VorelTests
{
    // Cursor.SetCursor over the cursor state that the player settings' default starts.
    [TestFixture]
    public class CursorTests
    {
        const int Current = 0, HotX = 1, HotY = 2, Entries = 3, Default = 4, RowFilled = 5;

        [Test]
        public void TheSettingsDefaultArrivesThroughTheCursorRow()
        {
            Assert.AreEqual(1, ApplicationCalls.CursorState(RowFilled));
            Texture2D texture = ApplicationCalls.NewTestTexture();
            try
            {
                ApplicationCalls.ApplySettingsCursor(texture, 4.0f, 5.0f);
                Assert.AreEqual(texture.GetInstanceID(), ApplicationCalls.CursorState(Default));
                Assert.AreEqual(texture.GetInstanceID(), ApplicationCalls.CursorState(Current));
                Assert.AreEqual(4000, ApplicationCalls.CursorState(HotX));
                Assert.AreEqual(5000, ApplicationCalls.CursorState(HotY));
            }
            finally
            {
                ApplicationCalls.ApplySettingsCursor(null, 0.0f, 0.0f);
                Object.DestroyImmediate(texture);
            }
            Assert.AreEqual(texture.GetInstanceID(), ApplicationCalls.CursorState(Default), "an unresolved reference leaves it");
        }

        [Test]
        public void SettingCursorsAsATable()
        {
            Texture2D a = ApplicationCalls.NewTestTexture(), b = ApplicationCalls.NewTestTexture();
            try
            {
                int entries = ApplicationCalls.CursorState(Entries);
                var steps = new[] {
                    new { texture = a, x = 1.0f, y = 2.0f, current = a.GetInstanceID(), added = 1 },
                    new { texture = a, x = 1.0f, y = 2.0f, current = a.GetInstanceID(), added = 1 },   // reused
                    new { texture = b, x = 0.0f, y = 0.0f, current = b.GetInstanceID(), added = 2 },
                    new { texture = a, x = 3.0f, y = 2.0f, current = a.GetInstanceID(), added = 2 },   // replaced
                    new { texture = (Texture2D)null, x = 9.0f, y = 9.0f, current = ApplicationCalls.CursorState(Default), added = 2 },
                };
                foreach (var step in steps)
                {
                    Cursor.SetCursor(step.texture, new Vector2(step.x, step.y), CursorMode.Auto);
                    Assert.AreEqual(step.current, ApplicationCalls.CursorState(Current));
                    Assert.AreEqual(entries + step.added, ApplicationCalls.CursorState(Entries));
                    if (step.texture != null)
                    {
                        Assert.AreEqual((int)(step.x * 1000), ApplicationCalls.CursorState(HotX));
                        Assert.AreEqual((int)(step.y * 1000), ApplicationCalls.CursorState(HotY));
                    }
                }
                Cursor.SetCursor(b, new Vector2(0.0000004f, 0.0f), CursorMode.ForceSoftware);
                Assert.AreEqual(entries + 2, ApplicationCalls.CursorState(Entries), "within the tolerance: reused");
                Cursor.SetCursor(a, CursorMode.Auto);
                Assert.AreEqual(0, ApplicationCalls.CursorState(HotX));
                Assert.AreEqual(0, ApplicationCalls.CursorState(HotY));
                Assert.AreEqual(a.GetInstanceID(), ApplicationCalls.CursorState(Current));
            }
            finally
            {
                Cursor.SetCursor(null, CursorMode.Auto);
                Object.DestroyImmediate(a);
                Object.DestroyImmediate(b);
            }
        }
    }
}
