using System;
using System.Collections.Generic;
using NUnit.Framework;
using VorelEngine;
using VorelTests;
using Object = VorelEngine.Object;

namespace Tarnholm.UIKit.Tests
{
    // The state tint and the push button over a white sprite widget with a box collider.
    [TestFixture]
    public class UIPushButtonTests : ButtonFixture
    {
        UIStateTint Tint(bool pushButton, string name = "Button")
        {
            return pushButton ? Button<UIPushButton>(name) : (UIStateTint)Button<UIStateTint>(name);
        }

        static UISpriteWidget WidgetOf(Component button) { return button.GetComponent<UISpriteWidget>(); }

        [TestCase(false)]
        [TestCase(true)]
        public void HoverWithTheMouseFadesLinearlyToTheHoverColour(bool pushButton)
        {
            UIStateTint tint = Tint(pushButton);
            Send(tint, UIMessages.HoverChanged, true);
            Assert.AreEqual(UITintState.Hovered, tint.state);
            Seconds(0.1);
            AssertColour(Color.Lerp(Color.white, kHover, 0.5f), WidgetOf(tint).GetColor(), "at 0.1 s");
            Seconds(0.1);
            AssertColour(kHover, WidgetOf(tint).GetColor(), "at 0.2 s");
            Frames(1);
            Assert.IsFalse(Fading(tint.gameObject), "the fade ended");
            AssertColour(kHover, WidgetOf(tint).GetColor(), "after the end");
        }

        // (scheme, the pointer's target is the button, the ray target is the button, state after the release)
        [TestCase(UIInputScheme.Mouse, true, true, UITintState.Hovered)]
        [TestCase(UIInputScheme.Mouse, true, false, UITintState.Resting)]
        [TestCase(UIInputScheme.Mouse, false, false, UITintState.Resting)]
        [TestCase(UIInputScheme.Touch, true, true, UITintState.Resting)]
        [TestCase(UIInputScheme.Gamepad, true, false, UITintState.Hovered)]
        [TestCase(UIInputScheme.Gamepad, false, false, UITintState.Resting)]
        public void PressShowsThePressedColourAndTheReleaseDependsOnWhereAndHow(UIInputScheme scheme, bool overButton, bool rayOnButton,
                                                                              UITintState expected)
        {
            var button = Button<UIPushButton>();
            GameObject own = button.gameObject;
            UICamera.inputScheme = scheme;
            UIPointerState pointer = Pointer(own, own);
            Send(button, UIMessages.PressChanged, true);
            Seconds(0.2);
            AssertColour(kPressed, WidgetOf(button).GetColor(), "pressed");
            pointer.target = overButton ? own : Make("Elsewhere");
            UICamera.rayTarget = rayOnButton ? own : null;
            Send(button, UIMessages.PressChanged, false);
            Assert.AreEqual(expected, button.state);
            Seconds(0.2);
            AssertColour(expected == UITintState.Hovered ? kHover : Color.white, WidgetOf(button).GetColor(), "released");
        }

        [Test]
        public void APressWithoutAPointerBeingProcessedChangesNothing()
        {
            var button = Button<UIPushButton>();
            Send(button, UIMessages.PressChanged, true);
            Assert.AreEqual(UITintState.Resting, button.state);
            Assert.IsFalse(Fading(button.gameObject));
        }

        [Test]
        public void AColliderDisabledBeforeStartShowsTheInactiveLookInTheFirstFrameWithoutAFade()
        {
            UISpriteWidget widget = SpriteButton("Button");
            widget.GetComponent<Collider>().enabled = false;
            var button = widget.gameObject.AddComponent<UIPushButton>();
            button.inactiveSpriteName = "off";
            Frames(1);
            Assert.AreEqual(UITintState.Inactive, button.state);
            AssertColour(kInactive, widget.GetColor(), "colour");
            Assert.AreEqual("off", widget.GetSpriteName());
            Assert.IsFalse(Fading(widget.gameObject), "no fade");
            // Not interactive: events change nothing.
            Send(button, UIMessages.HoverChanged, true);
            Assert.AreEqual(UITintState.Inactive, button.state);
        }

        [Test]
        public void SetInteractiveSwitchesTheColliderAndFadesBetweenInactiveAndResting()
        {
            var button = Button<UIPushButton>();
            Collider box = button.GetComponent<Collider>();
            button.SetInteractive(false);
            Assert.IsFalse(box.enabled);
            Assert.IsTrue(button.enabled);
            Assert.IsFalse(button.IsInteractive());
            Assert.AreEqual(UITintState.Inactive, button.state);
            Assert.IsTrue(Fading(button.gameObject), "a fade, not a jump");
            Seconds(0.2);
            AssertColour(kInactive, WidgetOf(button).GetColor(), "inactive");
            button.SetInteractive(true);
            Assert.IsTrue(box.enabled);
            Assert.AreEqual(UITintState.Resting, button.state);
            Seconds(0.2);
            AssertColour(Color.white, WidgetOf(button).GetColor(), "resting");
        }

        [Test]
        public void SetInteractiveWithoutAColliderSwitchesTheComponentOnly()
        {
            var button = Button<UIPushButton>();
            Object.DestroyImmediate(button.GetComponent<Collider>());
            button.SetInteractive(false);
            Assert.IsFalse(button.enabled);
            Assert.AreEqual(UITintState.Resting, button.state);
            AssertColour(Color.white, WidgetOf(button).GetColor(), "colour");
            Assert.IsFalse(Fading(button.gameObject));
            // No collider, no interactivity: a push button needs its collider to be hit.
            button.SetInteractive(true);
            Assert.IsTrue(button.enabled);
            Assert.IsFalse(button.IsInteractive());
        }

        [TestCase(UIInputScheme.Mouse, UITintState.Resting)]
        [TestCase(UIInputScheme.Touch, UITintState.Resting)]
        [TestCase(UIInputScheme.Gamepad, UITintState.Hovered)]
        public void OnlyAKeyOrGamepadSelectionLightsTheButton(UIInputScheme scheme, UITintState expected)
        {
            var button = Button<UIPushButton>();
            UICamera.inputScheme = scheme;
            Send(button, UIMessages.SelectionChanged, true);
            Assert.AreEqual(expected, button.state);
            Send(button, UIMessages.SelectionChanged, false);
            Assert.AreEqual(UITintState.Resting, button.state);
        }

        [Test]
        public void APressedTintDisabledShowsTheNormalColourAtOnceAndEnabledPressesAgain()
        {
            UIStateTint tint = Tint(false);
            Pointer(tint.gameObject, tint.gameObject);
            Send(tint, UIMessages.PressChanged, true);
            Seconds(0.1);
            tint.enabled = false;
            AssertColour(Color.white, WidgetOf(tint).GetColor(), "disabled");
            Assert.AreEqual(UITintState.Resting, tint.state);
            Assert.IsFalse(Fading(tint.gameObject), "the fade stopped");
            tint.enabled = true;
            Assert.AreEqual(UITintState.Held, tint.state, "pressed again by the pointer");
            Seconds(0.2);
            AssertColour(kPressed, WidgetOf(tint).GetColor(), "pressed look");
        }

        // (scheme, the button is under the mouse, selected, state after it is enabled again)
        [TestCase(UIInputScheme.Mouse, true, false, UITintState.Hovered)]
        [TestCase(UIInputScheme.Mouse, false, true, UITintState.Resting)]
        [TestCase(UIInputScheme.Touch, true, true, UITintState.Resting)]
        [TestCase(UIInputScheme.Gamepad, false, true, UITintState.Hovered)]
        public void APushButtonEnabledAgainTakesItsLookFromTheScheme(UIInputScheme scheme, bool underMouse, bool selected, UITintState expected)
        {
            var button = Button<UIPushButton>();
            Pointer(button.gameObject, button.gameObject);
            Send(button, UIMessages.PressChanged, true);
            button.enabled = false;
            AssertColour(Color.white, WidgetOf(button).GetColor(), "disabled");
            UICamera.inputScheme = scheme;
            UICamera.rayTarget = underMouse ? button.gameObject : null;
            UICamera.selection = selected ? button.gameObject : null;
            button.enabled = true;
            Assert.AreEqual(expected, button.state);
        }

        [Test]
        public void TheNormalSpriteSetWhileHoveredShowsOnTheReturnToRest()
        {
            var button = Button<UIPushButton>();
            button.hoverSpriteName = "over";
            Send(button, UIMessages.HoverChanged, true);
            Assert.AreEqual("over", WidgetOf(button).GetSpriteName());
            button.restingSpriteName = "down";
            Assert.AreEqual("down", button.normalSpriteName);
            Assert.AreEqual("over", WidgetOf(button).GetSpriteName(), "stored, not shown");
            Send(button, UIMessages.HoverChanged, false);
            Assert.AreEqual("down", WidgetOf(button).GetSpriteName());
            // Shown at once while the widget shows the resting sprite.
            button.restingSpriteName = "off";
            Assert.AreEqual("off", WidgetOf(button).GetSpriteName());
        }

        [Test]
        public void StateSpritesWithPixelPerfectChangesSnapTheWidgetToEachSprite()
        {
            var button = Button<UIPushButton>();
            button.hoverSpriteName = "over";
            button.pressedSpriteName = "down";
            button.pixelPerfectOnChange = true;
            UISpriteWidget widget = WidgetOf(button);
            var steps = new List<string>();
            Pointer(button.gameObject, button.gameObject);
            UICamera.rayTarget = button.gameObject;
            Send(button, UIMessages.HoverChanged, true);
            steps.Add(widget.GetSpriteName() + " " + widget.width + "x" + widget.height);
            Send(button, UIMessages.PressChanged, true);
            steps.Add(widget.GetSpriteName() + " " + widget.width + "x" + widget.height);
            Send(button, UIMessages.HoverChanged, false);
            steps.Add(widget.GetSpriteName() + " " + widget.width + "x" + widget.height);
            CollectionAssert.AreEqual(new[] { "over 20x12", "down 24x10", "idle 16x16" }, steps);
        }

        [TestCase(null)]
        [TestCase("")]
        [TestCase("missing")]
        public void AnEmptyOrUnknownStateSpriteLeavesThePreviousSprite(string hoverName)
        {
            var button = Button<UIPushButton>();
            button.hoverSpriteName = hoverName;
            button.pressedSpriteName = "down";
            Pointer(button.gameObject, button.gameObject);
            Send(button, UIMessages.PressChanged, true);
            Assert.AreEqual("down", WidgetOf(button).GetSpriteName());
            Send(button, UIMessages.HoverChanged, true);
            Assert.AreEqual(UITintState.Hovered, button.state);
            Assert.AreEqual("down", WidgetOf(button).GetSpriteName());
            AssertQuiet();
        }

        // (highlightOnDragOver, the dragging pointer pressed the button, state after the drag enters)
        [TestCase(false, false, UITintState.Resting)]
        [TestCase(false, true, UITintState.Held)]
        [TestCase(true, false, UITintState.Held)]
        public void ADragOverShowsThePressedLookForItsOwnPressOrWithTheFlag(bool highlight, bool ownPress, UITintState expected)
        {
            var button = Button<UIPushButton>();
            var other = Button<UIPushButton>("Other");
            button.highlightOnDragOver = highlight;
            GameObject presser = ownPress ? button.gameObject : other.gameObject;
            Pointer(button.gameObject, presser);
            Send(button, UIMessages.DragEntered, presser);
            Assert.AreEqual(expected, button.state);
            button.state = UITintState.Held;
            Send(button, UIMessages.DragExited, presser);
            Assert.AreEqual(expected == UITintState.Held ? UITintState.Resting : UITintState.Held, button.state, "exit");
        }

        [Test]
        public void AClickRunsTheListOnceAndAClickFromInsideItRunsNoOtherButton()
        {
            var first = Button<UIPushButton>("First");
            var second = Button<UIPushButton>("Second");
            var calls = new List<string>();
            UIEventCallback.AddToList(first.clickCallbacks, () => {
                calls.Add("first, current " + UIPushButton.currentButton.name);
                second.SendMessage(UIMessages.Clicked);
            });
            UIEventCallback.AddToList(second.clickCallbacks, () => calls.Add("second"));
            Send(first, UIMessages.Clicked);
            CollectionAssert.AreEqual(new[] { "first, current First" }, calls);
            Assert.IsNull(UIPushButton.currentButton);
            Send(second, UIMessages.Clicked);
            CollectionAssert.AreEqual(new[] { "first, current First", "second" }, calls);
        }

        [Test]
        public void ACallbackThatThrowsLeavesTheOtherButtonsClickable()
        {
            var first = Button<UIPushButton>("First");
            var second = Button<UIPushButton>("Second");
            int runs = 0;
            UIEventCallback.AddToList(first.clickCallbacks, () => { throw new InvalidOperationException("click failed"); });
            UIEventCallback.AddToList(second.clickCallbacks, () => ++runs);
            Send(first, UIMessages.Clicked);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("click failed", -1), "the dispatch logged it");
            Assert.IsNull(UIPushButton.currentButton);
            Send(second, UIMessages.Clicked);
            Assert.AreEqual(1, runs);
        }

        [Test]
        public void ANotInteractiveButtonAndANullListRunNothing()
        {
            var button = Button<UIPushButton>();
            int runs = 0;
            UIEventCallback.AddToList(button.clickCallbacks, () => ++runs);
            button.GetComponent<Collider>().enabled = false;
            Send(button, UIMessages.Clicked);
            Assert.AreEqual(0, runs);
            button.GetComponent<Collider>().enabled = true;
            button.clickCallbacks = null;
            Send(button, UIMessages.Clicked);
            AssertQuiet();
        }

        [Test]
        public void ATargetWithoutColourSourceChangesNothingAndEveryEventLooksAgain()
        {
            GameObject bare = Make("Bare");
            GameObject own = Make("Own");
            own.AddComponent<BoxCollider>();
            var button = own.AddComponent<UIPushButton>();
            button.tintTarget = bare;
            Frames(1);
            Send(button, UIMessages.HoverChanged, true);
            Assert.AreEqual(UITintState.Resting, button.state, "a handler needs the target");
            button.currentState = UITintState.Hovered;
            Assert.AreEqual(UITintState.Hovered, button.state, "the state is stored");
            Assert.IsFalse(button.initialized);
            Assert.IsNull(button.tintTarget);
            Assert.IsNull(bare.GetComponent<UIColorTween>());
            Assert.IsNull(own.GetComponent<UIColorTween>());
            // The next event initialises again, now on the button's own object.
            var quad = own.AddComponent<QuadWidget>();
            quad.color = Color.red;
            Pointer(own, own);
            Send(button, UIMessages.PressChanged, true);
            Assert.IsTrue(button.initialized);
            Assert.AreEqual(Color.red, button.normalColor);
            Seconds(0.2);
            AssertColour(kPressed, quad.GetColor(), "pressed");
            AssertQuiet();
        }

        [Test]
        public void ARendererTargetIsTintedThroughItsOwnMaterial()
        {
            var shared = new Material(Shader.Find(UIDrawBatch.kDefaultShader)) { color = Color.red };
            GameObject target = Make("Mesh");
            var renderer = target.AddComponent<MeshRenderer>();
            renderer.sharedMaterial = shared;
            var button = Button<UIPushButton>();
            Object.DestroyImmediate(button.GetComponent<UISpriteWidget>());
            button.tintTarget = target;
            button.initialized = false;
            Send(button, UIMessages.HoverChanged, true);
            Assert.AreEqual(Color.red, button.normalColor);
            Seconds(0.2);
            AssertColour(kHover, renderer.material.color, "own material");
            Assert.AreEqual(Color.red, shared.color, "the shared material is untouched");
            Assert.AreNotSame(shared, renderer.sharedMaterial);
        }

        [Test]
        public void ALightTargetIsTintedAndOutsidePlayTheSharedMaterialGivesTheColour()
        {
            GameObject lamp = Make("Lamp");
            var light = lamp.AddComponent<Light>();
            light.color = Color.blue;
            var tint = Add<UIStateTint>("Tint");
            tint.tintTarget = lamp;
            tint.Initialize();
            Assert.AreEqual(Color.blue, tint.normalColor);
            Send(tint, UIMessages.HoverChanged, true);
            Seconds(0.2);
            AssertColour(kHover, light.color, "light");

            var shared = new Material(Shader.Find(UIDrawBatch.kDefaultShader)) { color = Color.green };
            GameObject mesh = Make("Mesh");
            mesh.AddComponent<MeshRenderer>().sharedMaterial = shared;
            var editing = Add<UIStateTint>("Editing");
            editing.tintTarget = mesh;
            ObjectCalls.SetWorldPlaying(false);
            editing.Initialize();
            ObjectCalls.SetWorldPlaying(true);
            Assert.AreEqual(Color.green, editing.normalColor);
            Assert.AreSame(shared, mesh.GetComponent<Renderer>().sharedMaterial, "no instance made");
        }

        [Test]
        public void ADestroyedTargetOrSpriteWidgetIsSkipped()
        {
            var button = Button<UIPushButton>();
            button.hoverSpriteName = "over";
            GameObject target = Make("Target");
            target.AddComponent<QuadWidget>();
            button.tintTarget = target;
            button.initialized = false;
            button.Initialize();
            Object.DestroyImmediate(target);
            Send(button, UIMessages.HoverChanged, true);
            Send(button, UIMessages.HoverChanged, false);
            button.enabled = false;
            button.enabled = true;
            AssertQuiet();

            var sprites = Button<UIPushButton>("Sprites");
            sprites.hoverSpriteName = "over";
            Object.DestroyImmediate(sprites.GetComponent<UISpriteWidget>());
            Send(sprites, UIMessages.HoverChanged, true);
            Assert.AreEqual(UITintState.Hovered, sprites.state);
            AssertQuiet();
        }
    }

    // The push button under real touches through the event camera.
    [TestFixture]
    public class UIPushButtonTouchTests : EventCameraFixture
    {
        UIPushButton button;
        int clicks;

        [SetUp]
        public void MakeButton()
        {
            UIPushButton.currentButton = null;
            button = a.gameObject.AddComponent<UIPushButton>();
            clicks = 0;
            UIEventCallback.AddToList(button.clickCallbacks, () => ++clicks);
            Frames(1);
        }

        [Test]
        public void ATapPressesClicksOnceAndRestsWithoutHover()
        {
            Step(Touch("began", 1, kCentreA));
            Assert.AreEqual(UITintState.Held, button.state);
            Step(Touch("ended", 1, kCentreA));
            Assert.AreEqual(1, clicks);
            Assert.AreEqual(UITintState.Resting, button.state, "touch has no hover");
            Idle(12);
            ButtonFixture.AssertColour(Color.white, a.GetColor(), "back to white");
        }

        [Test]
        public void ATouchThatLeavesTheButtonBeforeItEndsDoesNotClick()
        {
            Step(Touch("began", 1, kCentreA));
            Step(Touch("moved", 1, kCentreA + new Vector2(0f, 300f)));
            Step(Touch("ended", 1, kCentreA + new Vector2(0f, 300f)));
            Assert.AreEqual(0, clicks);
            Assert.AreEqual(UITintState.Resting, button.state);
            Idle(12);
            ButtonFixture.AssertColour(Color.white, a.GetColor(), "back to white");
        }
    }
}
