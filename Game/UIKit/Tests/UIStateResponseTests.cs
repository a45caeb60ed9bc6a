using NUnit.Framework;
using VorelEngine;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The transform responses (offset, scale, turn) and the sprite-per-state button.
    [TestFixture]
    public class UIStateResponseTests : ButtonFixture
    {
        static readonly Vector3 kRestPosition = new Vector3(10f, 6f, 0f);
        static readonly Vector3 kRestScale = new Vector3(2f, 2f, 1f);

        // A sprite button at rest position (10, 6, 0), scale (2, 2, 1), turned 10 degrees about z,
        // with the response.
        T Response<T>(string name = "Button") where T : UIStateResponse
        {
            UISpriteWidget widget = SpriteButton(name);
            Transform t = widget.transform;
            t.localPosition = kRestPosition;
            t.localScale = kRestScale;
            t.localRotation = Quaternion.Euler(0f, 0f, 10f);
            T response = widget.gameObject.AddComponent<T>();
            Frames(1);
            return response;
        }

        [Test]
        public void AnOffsetPressMovesByTwoRightAndTwoDownEasedInAndOut()
        {
            var offset = Response<UIStateOffset>();
            Send(offset, UIMessages.PressChanged, true);
            var tween = offset.GetComponent<UIPositionTween>();
            Assert.AreEqual(UITweenEasing.SineInOut, tween.easing);
            Seconds(0.04);
            // Sine in-out is slow at the start: a fifth of the time covers under a tenth of the way.
            Assert.Less(offset.transform.localPosition.x - kRestPosition.x, 0.2f);
            Seconds(0.06);
            AssertNear(kRestPosition + new Vector3(1f, -1f, 0f), offset.transform.localPosition, 1e-4f, "at 0.1 s");
            Seconds(0.1);
            AssertNear(kRestPosition + new Vector3(2f, -2f, 0f), offset.transform.localPosition, 1e-4f, "at 0.2 s");
        }

        // (scheme, the value it returns to over the rest position)
        [TestCase(UIInputScheme.Mouse, 1f)]
        [TestCase(UIInputScheme.Touch, 0f)]
        public void AReleaseOverTheObjectReturnsToTheHoverValueOnlyWithTheMouse(UIInputScheme scheme, float up)
        {
            var offset = Response<UIStateOffset>();
            offset.hoverValue = new Vector3(0f, 1f, 0f);
            Send(offset, UIMessages.PressChanged, true);
            Seconds(0.2);
            UICamera.inputScheme = scheme;
            UICamera.rayTarget = offset.gameObject;
            Send(offset, UIMessages.PressChanged, false);
            Seconds(0.22);
            AssertNear(kRestPosition + new Vector3(0f, up, 0f), offset.transform.localPosition, 1e-4f, "released");
        }

        [Test]
        public void ScaleDefaultsGrowOnHoverAndLessOnPress()
        {
            var scale = Response<UIStateScale>();
            Send(scale, UIMessages.HoverChanged, true);
            Seconds(0.22);
            AssertNear(kRestScale * 1.1f, scale.transform.localScale, 1e-4f, "hover");
            Send(scale, UIMessages.PressChanged, true);
            Seconds(0.22);
            AssertNear(kRestScale * 1.05f, scale.transform.localScale, 1e-4f, "press");
            Send(scale, UIMessages.HoverChanged, false);
            Seconds(0.22);
            AssertNear(kRestScale, scale.transform.localScale, 1e-4f, "rest");
        }

        [Test]
        public void ATurnIsAppliedAfterTheRestRotation()
        {
            var turn = Response<UIStateRotation>();
            turn.pressedValue = new Vector3(0f, 0f, 30f);
            Send(turn, UIMessages.PressChanged, true);
            Seconds(0.22);
            Assert.AreEqual(40f, turn.transform.localRotation.eulerAngles.z, 1e-3f);
            Send(turn, UIMessages.PressChanged, false);
            Seconds(0.22);
            Assert.AreEqual(10f, turn.transform.localRotation.eulerAngles.z, 1e-3f);

            // Tipped about x first, the turn is about the tipped z axis.
            var tipped = Response<UIStateRotation>("Tipped");
            Quaternion rest = Quaternion.Euler(60f, 0f, 0f);
            tipped.transform.localRotation = rest;
            tipped.pressedValue = new Vector3(0f, 0f, 30f);
            Send(tipped, UIMessages.PressChanged, true);
            Seconds(0.22);
            Assert.Less(Quaternion.Angle(rest * Quaternion.Euler(0f, 0f, 30f), tipped.transform.localRotation), 0.01f);
        }

        [Test]
        public void ADisabledResponsePutsItsTargetBackAtRestAtOnce()
        {
            var offset = Response<UIStateOffset>();
            var scale = offset.gameObject.AddComponent<UIStateScale>();
            var turn = offset.gameObject.AddComponent<UIStateRotation>();
            turn.pressedValue = new Vector3(0f, 0f, 30f);
            Send(offset, UIMessages.PressChanged, true);
            Seconds(0.1);
            offset.enabled = scale.enabled = turn.enabled = false;
            Transform t = offset.transform;
            AssertNear(kRestPosition, t.localPosition, 1e-5f, "position");
            AssertNear(kRestScale, t.localScale, 1e-5f, "scale");
            Assert.AreEqual(10f, t.localRotation.eulerAngles.z, 1e-3f, "rotation");
            Assert.IsFalse(offset.GetComponent<UIPositionTween>().enabled);
            Assert.IsFalse(offset.GetComponent<UIScaleTween>().enabled);
            Assert.IsFalse(offset.GetComponent<UIRotationTween>().enabled);
            // Disabled: events move nothing.
            Send(offset, UIMessages.PressChanged, true);
            Seconds(0.1);
            AssertNear(kRestPosition, t.localPosition, 1e-5f, "still at rest");
        }

        // (scheme, factor of the rest scale after the selection)
        [TestCase(UIInputScheme.Mouse, 1f)]
        [TestCase(UIInputScheme.Touch, 1f)]
        [TestCase(UIInputScheme.Gamepad, 1.1f)]
        public void OnlyAKeyOrGamepadSelectionShowsTheHoverValue(UIInputScheme scheme, float factor)
        {
            var scale = Response<UIStateScale>();
            UICamera.inputScheme = scheme;
            Send(scale, UIMessages.SelectionChanged, true);
            Seconds(0.22);
            AssertNear(kRestScale * factor, scale.transform.localScale, 1e-4f, "selected");
        }

        [Test]
        public void TheRestValueIsCapturedOnceOnTheFirstEvent()
        {
            var offset = Response<UIStateOffset>();
            offset.transform.localPosition = new Vector3(-4f, 0f, 0f);
            Send(offset, UIMessages.HoverChanged, true);
            Assert.AreEqual(new Vector3(-4f, 0f, 0f), offset.restValue, "captured on the first event");
            offset.transform.localPosition = new Vector3(30f, 30f, 0f);
            Send(offset, UIMessages.PressChanged, true);
            Seconds(0.22);
            AssertNear(new Vector3(-2f, -2f, 0f), offset.transform.localPosition, 1e-4f, "from the first rest");
        }

        [Test]
        public void AnotherTargetMovesAndADestroyedOneIsSkipped()
        {
            var offset = Response<UIStateOffset>();
            GameObject other = MakeChild("Other", panel.gameObject);
            offset.responseTarget = other.transform;
            Send(offset, UIMessages.PressChanged, true);
            Seconds(0.22);
            AssertNear(new Vector3(2f, -2f, 0f), other.transform.localPosition, 1e-4f, "the target moved");
            AssertNear(kRestPosition, offset.transform.localPosition, 0f, "not the own object");
            Object.DestroyImmediate(other);
            Send(offset, UIMessages.PressChanged, false);
            offset.enabled = false;
            offset.enabled = true;
            AssertQuiet();
        }

        // ---- the sprite-per-state button

        UISpriteStateButton SpriteStates()
        {
            UISpriteWidget widget = SpriteButton("States");
            var states = widget.gameObject.AddComponent<UISpriteStateButton>();
            states.idleSprite = "idle";
            states.overSprite = "over";
            states.downSprite = "down";
            states.offSprite = "off";
            Frames(1);
            return states;
        }

        [Test]
        public void EachStateShowsItsSpriteSnappedToItsPixels()
        {
            UISpriteStateButton states = SpriteStates();
            UISpriteWidget widget = states.stateSprite;
            Assert.AreSame(states.GetComponent<UISpriteWidget>(), widget, "found on the own object");
            Send(states, UIMessages.HoverChanged, true);
            Assert.AreEqual("over", widget.GetSpriteName());
            Assert.AreEqual(20, widget.width);
            Assert.AreEqual(12, widget.height);
            Send(states, UIMessages.HoverChanged, false);
            Assert.AreEqual("idle", widget.GetSpriteName());
            states.SetInteractive(false);
            Assert.IsFalse(states.GetComponent<Collider>().enabled);
            Assert.AreEqual("off", widget.GetSpriteName());
            Send(states, UIMessages.HoverChanged, true);
            Assert.AreEqual("off", widget.GetSpriteName(), "hover while not interactive");
        }

        [Test]
        public void APressShowsTheDownSpriteEvenWhileNotInteractiveAndTheReleaseTheOffSprite()
        {
            UISpriteStateButton states = SpriteStates();
            states.GetComponent<Collider>().enabled = false;
            Send(states, UIMessages.PressChanged, true);
            Assert.AreEqual("down", states.stateSprite.GetSpriteName());
            Send(states, UIMessages.PressChanged, false);
            Assert.AreEqual("off", states.stateSprite.GetSpriteName());
        }

        [Test]
        public void EmptyNamesTakeTheWidgetsSpriteAtStart()
        {
            UISpriteWidget widget = SpriteButton("States");
            widget.SetSpriteName("over");
            var states = widget.gameObject.AddComponent<UISpriteStateButton>();
            states.downSprite = "";
            Frames(1);
            CollectionAssert.AreEqual(new[] { "over", "over", "over", "over" },
                                      new[] { states.idleSprite, states.overSprite, states.downSprite, states.offSprite });
        }

        [TestCase("missing")]
        [TestCase(null)]
        public void ANameMissingFromTheAtlasLeavesTheCurrentSprite(string overName)
        {
            UISpriteStateButton states = SpriteStates();
            states.overSprite = overName;
            states.ShowSprite("down");
            Send(states, UIMessages.HoverChanged, true);
            Assert.AreEqual("down", states.stateSprite.GetSpriteName());
            Assert.AreEqual(24, states.stateSprite.width);
            AssertQuiet();
        }

        [Test]
        public void WithoutAWidgetOrAColliderNothingChanges()
        {
            GameObject bare = Make("Bare");
            var states = bare.AddComponent<UISpriteStateButton>();
            Frames(1);
            Send(states, UIMessages.PressChanged, true);
            Send(states, UIMessages.PressChanged, false);
            states.SetInteractive(false);
            Assert.IsFalse(states.IsInteractive());
            UISpriteStateButton other = SpriteStates();
            Object.DestroyImmediate(other.stateSprite);
            Send(other, UIMessages.HoverChanged, true);
            Send(other, UIMessages.PressChanged, true);
            AssertQuiet();
        }
    }
}
