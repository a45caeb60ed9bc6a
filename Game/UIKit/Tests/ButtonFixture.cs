using System;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Cases of the button behaviours, driven by sending the UI events by name with the event
    // camera's statics set by the case: the panel fixture, an atlas of four sprites of distinct
    // even sizes ("idle" 16 x 16, "over" 20 x 12, "down" 24 x 10, "off" 8 x 8) and white sprite
    // widgets of 40 x 20 with a trigger box collider. Real time moves 0.02 s a frame.
    public abstract class ButtonFixture : PanelFixture
    {
        protected const float kColourTolerance = 1f / 255f;
        protected static readonly Color kHover = new Color(0.882353f, 0.784314f, 0.588235f, 1f);
        protected static readonly Color kPressed = new Color(0.717647f, 0.639216f, 0.482353f, 1f);
        protected static readonly Color kInactive = new Color(0.5f, 0.5f, 0.5f, 1f);

        protected UISpriteAtlas atlas;

        [SetUp]
        public void MakeButtonAtlas()
        {
            ResetEventStatics();
            atlas = AtlasMaker.Make(Make("Atlas"));
            AtlasMaker.Record(atlas, "idle", 0, 0, 16, 16);
            AtlasMaker.Record(atlas, "over", 16, 0, 20, 12);
            AtlasMaker.Record(atlas, "down", 0, 16, 24, 10);
            AtlasMaker.Record(atlas, "off", 24, 16, 8, 8);
        }

        [TearDown]
        public void ClearEventStatics() { ResetEventStatics(); }

        static void ResetEventStatics()
        {
            UICamera.activePointer = null;
            UICamera.inputScheme = UIInputScheme.Mouse;
            UICamera.rayTarget = UICamera.selection = null;
            UICamera.catchAllTarget = null;
            UICamera.notifying = false;
            UIPushButton.currentButton = null;
            UIEventCallbackSet.currentSet = null;
        }

        // A white 40 x 20 sprite widget showing "idle", with a trigger box collider.
        protected UISpriteWidget SpriteButton(string name)
        {
            var widget = MakeChild(name, panel.gameObject).AddComponent<UISpriteWidget>();
            widget.width = 40;
            widget.height = 20;
            widget.SetAtlas(atlas);
            widget.SetSpriteName("idle");
            UITools.AddWidgetCollider(widget.gameObject);
            return widget;
        }

        // A sprite button with the behaviour, started by one frame.
        protected T Button<T>(string name = "Button") where T : Component
        {
            T behaviour = SpriteButton(name).gameObject.AddComponent<T>();
            Frames(1);
            return behaviour;
        }

        protected static void Send(Component receiver, string message, object parameter = null)
        {
            UICamera.Notify(receiver.gameObject, message, parameter);
        }

        // The pointer being processed, over (and pressing) the objects given.
        protected static UIPointerState Pointer(GameObject target, GameObject pressTarget = null)
        {
            UICamera.activePointer = new UIPointerState { target = target, pressTarget = pressTarget };
            return UICamera.activePointer;
        }

        // Frames for this much real time.
        protected static void Seconds(double seconds) { Frames((int)Math.Round(seconds / 0.02)); }

        public static void AssertColour(Color expected, Color actual, string what)
        {
            Assert.IsTrue(Math.Abs(expected.r - actual.r) <= kColourTolerance && Math.Abs(expected.g - actual.g) <= kColourTolerance &&
                          Math.Abs(expected.b - actual.b) <= kColourTolerance && Math.Abs(expected.a - actual.a) <= kColourTolerance,
                          what + ": " + actual + ", expected " + expected);
        }

        // No exception reached the log, and no script error.
        protected static void AssertQuiet()
        {
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1), "exceptions logged");
            Assert.AreEqual(0, Errors(""), "errors logged");
        }

        // True when a colour tween of the object is playing.
        protected static bool Fading(GameObject gameObject)
        {
            var tween = gameObject.GetComponent<UIColorTween>();
            return tween != null && tween.enabled;
        }
    }
}
