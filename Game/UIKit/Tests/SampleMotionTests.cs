using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // The motion, colour and switch samples over the panel fixture; frames of a fixed game time
    // where a sample reads the scaled frame delta.
    [TestFixture]
    public class SampleMotionTests : PanelFixture
    {
        // A control of the object with a foreground quad (a control without one switches off).
        UIProgressControl Slider(GameObject holder)
        {
            var control = holder.AddComponent<UIProgressControl>();
            control.SetForeground(Quad("Foreground", 1, holder));
            return control;
        }

        [TearDown]
        public void PutTimeBack()
        {
            LifecycleCalls.UseFakeTime(false, 0, 0);
            UIProgressControl.notifyingControl = null;
            UIChoiceList.notifyingList = null;
        }

        static void AssertTurn(float degrees, Vector3 axis, Quaternion actual, string what)
        {
            Quaternion expected = Quaternion.AngleAxis(degrees, axis);
            Assert.AreEqual(0f, Quaternion.Angle(expected, actual), 0.05f, what + ": " + actual.eulerAngles);
        }

        [Test]
        public void TheTrailingPositionClosesHalfTheGapInAFrameOfAFiftieth()
        {
            GameObject parent = Make("Leader");
            GameObject child = MakeChild("Trailer", parent);
            child.transform.localPosition = new Vector3(1f, 0f, 0f);
            child.AddComponent<SampleTrailingPosition>();
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.05);
            Frames(1);
            parent.transform.position = new Vector3(10f, 20f, -40f);
            Frames(1);
            // From (1, 0, 0) toward (11, 20, -40).
            AssertNear(new Vector3(6f, 10f, -20f), child.transform.position, 1e-3f, "half way on every axis");
            child.transform.parent = null;
            Frames(1);
            AssertNear(new Vector3(6f, 10f, -20f), child.transform.position, 1e-3f, "no parent: no motion");
        }

        [Test]
        public void TheTrailingRotationAndTheFacingSampleTurnTowardTheirGoal()
        {
            GameObject parent = Make("Leader");
            GameObject child = MakeChild("Trailer", parent);
            child.AddComponent<SampleTrailingRotation>();
            GameObject looker = Make("Looker");
            var face = looker.AddComponent<SampleFaceTarget>();
            face.target = Make("Target").transform;
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.05);
            Frames(1);
            face.target.position = new Vector3(10f, 0f, 0f);
            Frames(1);
            AssertTurn(90f * 0.4f, Vector3.up, looker.transform.rotation, "facing: 8 x 0.05 of the way");
            Assert.AreEqual(Quaternion.identity, child.transform.rotation);
            parent.transform.rotation = Quaternion.Euler(0f, 90f, 0f);
            Frames(1);
            AssertTurn(45f, Vector3.up, child.transform.rotation, "trailing: 10 x 0.05 of the way");
        }

        [Test]
        public void TheRotatorTurnsAFifthOfAFullTurnInTwoSecondsOrThroughItsRigidBody()
        {
            var spinner = Add<SampleRotator>("Spinner");
            LifecycleCalls.UseFakeRealTime(true, 10.0, 0.25);
            Frames(1);
            Quaternion start = spinner.transform.rotation;
            Frames(4);
            AssertTurn(36f, Vector3.up, Quaternion.Inverse(start) * spinner.transform.rotation, "36 degrees a second");

            GameObject bodyObject = Make("Body");
            var body = bodyObject.AddComponent<Rigidbody>();
            body.isKinematic = true;
            body.useGravity = false;
            bodyObject.AddComponent<SampleRotator>();
            LifecycleCalls.UseFakeRealTime(true, 20.0, Time.fixedDeltaTime);
            Frames(1);
            Quaternion before = body.rotation;
            float fixedBefore = Time.fixedTime;
            Frames(50);
            Assert.IsNotNull(bodyObject.GetComponent<SampleRotator>().cachedRigidbody);
            float stepped = Time.fixedTime - fixedBefore;
            Assert.Greater(stepped, 0.5f, "fixed steps ran");
            AssertTurn(36f * stepped, Vector3.up, Quaternion.Inverse(before) * body.rotation, "the fixed steps' time through MoveRotation");
        }

        [Test]
        public void TheLeanFollowsASidewaysStepThenSpringsBack()
        {
            GameObject leaner = Make("Leaner");
            var lean = leaner.AddComponent<SampleDragLean>();
            LifecycleCalls.UseFakeRealTime(true, 10.0, 1.0 / 60.0);
            Frames(1);
            leaner.transform.position += new Vector3(1f, 0f, 0f);
            Frames(1);
            Assert.AreEqual(30f * Mathf.Pow(0.98f, 17f), lean.tiltAngle, 0.01f);
            AssertTurn(lean.tiltAngle, -Vector3.forward, leaner.transform.localRotation, "about -z");
            float first = lean.tiltAngle;
            Frames(1);
            Assert.Less(lean.tiltAngle, first, "back toward upright");
            Assert.Greater(lean.tiltAngle, 0f);
        }

        [Test]
        public void TheScreenTiltTurnsByThePlaceAcrossTheViewAndStraightensWhenDisabled()
        {
            SetScreen(640, 480);
            GameObject tilted = MakeChild("Tilted", root);
            var tilt = tilted.AddComponent<SampleScreenTilt>();
            Frames(1);
            Assert.AreSame(eye, tilt.viewCamera, "the camera of its layer");
            tilted.transform.position = eye.ViewportToWorldPoint(new Vector3(0.75f, 0.5f, 0f));
            Frames(1);
            AssertTurn(10f, Vector3.up, tilted.transform.localRotation, "viewport x 0.75");
            tilt.enabled = false;
            Assert.AreEqual(Quaternion.identity, tilted.transform.localRotation);
        }

        [Test]
        public void TheQualitySwitchSetsTheLevelOfDetailOncePerQualityLevel()
        {
            int quality = QualitySettings.GetQualityLevel(), lod = Shader.globalMaximumLOD;
            try
            {
                QualitySettings.SetQualityLevel(2, false);
                var toggle = Add<SampleQualityToggle>("Quality");
                Frames(1);
                Assert.AreEqual(300, Shader.globalMaximumLOD);
                Assert.AreEqual(300, toggle.appliedLevel);
                Shader.globalMaximumLOD = 123;
                Frames(2);
                Assert.AreEqual(123, Shader.globalMaximumLOD, "not set again while the level stays");
                QualitySettings.SetQualityLevel(1, false);
                Frames(1);
                Assert.AreEqual(200, Shader.globalMaximumLOD);
            }
            finally
            {
                QualitySettings.SetQualityLevel(quality, false);
                Shader.globalMaximumLOD = lod;
            }
        }

        [Test]
        public void TheWrapperFitsItsWidgetAroundTheContentWithInsets()
        {
            GameObject holder = MakeChild("Holder", panel.gameObject);
            GameObject content = MakeChild("Content", holder);
            QuadWidget inner = Quad("Inner", 1, content);
            inner.width = 100;
            inner.height = 40;
            QuadWidget hidden = Quad("Hidden", 1, content);
            hidden.width = hidden.height = 500;
            hidden.enabled = false;
            GameObject frame = MakeChild("Frame", holder);
            QuadWidget frameWidget = frame.AddComponent<QuadWidget>();
            var wrapper = frame.AddComponent<SampleContentWrapper>();
            wrapper.contentRoot = content.transform;
            wrapper.insetLeft = -10;
            wrapper.insetRight = 10;
            wrapper.insetBottom = -5;
            wrapper.insetTop = 5;
            Frames(1);
            Assert.AreEqual(120, frameWidget.width);
            Assert.AreEqual(50, frameWidget.height);
            Vector3[] corners = frameWidget.GetLocalCorners();
            AssertNear(new Vector3(-60f, -25f, 0f), frame.transform.localPosition + corners[0], 1e-3f, "lower left");
        }

        [TestCase(true)]
        [TestCase(false)]
        public void TheWrapperRefusesARootThatIsItselfOrHoldsIt(bool itself)
        {
            GameObject content = MakeChild("Content", panel.gameObject);
            QuadWidget inner = Quad("Inner", 1, content);
            inner.width = inner.height = 40;
            GameObject frame = itself ? content : MakeChild("Frame", content);
            QuadWidget frameWidget = itself ? inner : frame.AddComponent<QuadWidget>();
            if (itself)
                frame = inner.gameObject;
            var wrapper = frame.AddComponent<SampleContentWrapper>();
            wrapper.contentRoot = itself ? frame.transform : content.transform;
            int width = frameWidget.width;
            Frames(1);
            Assert.AreEqual(1, Errors(itself ? SampleContentWrapper.kRootIsSelfError : SampleContentWrapper.kInsideRootError));
            Assert.AreEqual(width, frameWidget.width, "nothing changed");
        }

        [Test]
        public void TheSliderTintBlendsAlongItsColoursAndKeepsTheAlpha()
        {
            GameObject tinted = MakeChild("Tinted", panel.gameObject);
            QuadWidget widget = tinted.AddComponent<QuadWidget>();
            widget.color = new Color(1f, 1f, 1f, 0.25f);
            UIProgressControl slider = Slider(tinted);
            var tint = tinted.AddComponent<SampleSliderTint>();
            Frames(1);
            Assert.AreSame(slider, tint.slider);
            var cases = new[] {
                new { value = 0.75f, rgb = new Vector3(0.5f, 0.960784f, 0.007843f) },
                new { value = 0f, rgb = new Vector3(1f, 0f, 0f) },
                new { value = 1f, rgb = new Vector3(0f, 1f, 0f) },
                new { value = 0.25f, rgb = new Vector3(1f, 0.460784f, 0.007843f) },
            };
            foreach (var c in cases)
            {
                slider.SetValue(c.value);
                Frames(1);
                Color got = widget.GetColor();
                AssertNear(c.rgb, new Vector3(got.r, got.g, got.b), 1e-5f, "at " + c.value);
                Assert.AreEqual(0.25f, got.a, "alpha kept");
            }
        }

        [Test]
        public void TheChoiceColourTakesTheNamedColourOfTheNotifyingList()
        {
            GameObject swatch = MakeChild("Swatch", panel.gameObject);
            QuadWidget widget = swatch.AddComponent<QuadWidget>();
            var chooser = swatch.AddComponent<SampleChoiceColor>();
            var list = Make("Colours").AddComponent<UIChoiceList>();
            list.items.AddRange(SampleChoiceColor.kColorNames);
            list.changeCallbacks.Add(new UIEventCallback(chooser, "ApplyChoice"));
            Frames(1);
            list.SetSelection("Blue");
            Assert.AreEqual(Color.blue, widget.GetColor());
            list.SetSelection("Magenta");
            Assert.AreEqual(Color.magenta, widget.GetColor());
            list.SetSelection("Purple");
            Assert.AreEqual(Color.magenta, widget.GetColor(), "an unknown name changes nothing");
            chooser.ApplyChoice();
            Assert.AreEqual(Color.magenta, widget.GetColor(), "no notifying list");
        }

        [Test]
        public void TheTweenSpeedSetsEveryChildTweensDurationFromTheSlider()
        {
            GameObject group = Make("Group");
            var speed = group.AddComponent<SampleTweenSpeed>();
            var own = group.AddComponent<UIPositionTween>();
            var child = MakeChild("Child", group).AddComponent<UIScaleTween>();
            GameObject hidden = MakeChild("Hidden", group);
            var hiddenTween = hidden.AddComponent<UIAlphaTween>();
            hidden.SetActive(false);
            UIProgressControl slider = Slider(MakeChild("Slider", panel.gameObject));
            slider.changeCallbacks.Add(new UIEventCallback(speed, "ApplySpeed"));
            Frames(1);
            slider.SetValue(0.5f);
            Frames(1);
            foreach (UIPropertyTween tween in new UIPropertyTween[] { own, child, hiddenTween })
                Assert.AreEqual(1.25f, tween.durationSeconds, tween.name);
            slider.SetValue(1f);
            Frames(1);
            Assert.AreEqual(0.5f, child.durationSeconds);
        }

        [Test]
        public void TheSceneSwitchLoadsANamedLevelAndNothingWithoutAName()
        {
            // The load sweeps unused assets: the kit tests' fonts, which later cases find among the
            // loaded objects, stay referenced from an object that survives it.
            var keeper = new GameObject("Font keeper");
            Object.DontDestroyOnLoad(keeper);
            keeper.AddComponent<UIBitmapFont>().engineFont = FontMaker.TestSans();
            keeper.AddComponent<UIBitmapFont>().engineFont = FontMaker.BuiltinArial();
            try
            {
                var button = Add<SampleSceneSwitch>("Button");
                GameObject marker = Make("Marker");
                button.Clicked();
                Frames(1);
                Assert.IsTrue(marker != null, "no name: nothing loads");
                button.levelName = "Empty";
                button.Clicked();
                Frames(2);
                Assert.IsTrue(marker == null, "the level was loaded");
                Assert.AreEqual(1, Application.loadedLevel);
            }
            finally
            {
                Object.DestroyImmediate(keeper);
            }
        }

        [Test]
        public void SamplesWithEveryReferenceMissingDoNothing()
        {
            GameObject bare = Make("Bare");
            bare.AddComponent<SampleChatEntry>();
            bare.AddComponent<SampleContentWrapper>();
            bare.AddComponent<SampleTrailingPosition>();
            bare.AddComponent<SampleTrailingRotation>();
            bare.AddComponent<SampleFaceTarget>();
            bare.AddComponent<SampleLetterReveal>();
            bare.AddComponent<SampleSliderTint>();
            bare.AddComponent<SampleChoiceColor>().ApplyChoice();
            bare.AddComponent<SampleTweenSpeed>().ApplySpeed();
            bare.AddComponent<SampleLanguagePopup>();
            bare.AddComponent<SampleLinkOpener>().Clicked();
            bare.AddComponent<SampleRemoteTexture>();
            bare.AddComponent<SampleDragRotate>();
            Frames(2);
            bare.GetComponent<SampleDragRotate>().Dragged(new Vector2(4f, 0f));
            Assert.AreEqual(0, Errors(""));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("Exception", -1));
        }
    }
}
