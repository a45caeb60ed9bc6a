using System;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Input, Gyroscope, LocationService and Compass over the input manager and the platform's touch
    // slots and sensors, driven frame by frame through the input script and the test calls.
    [TestFixture]
    public class InputTests
    {
        const int kMouse0 = 323;

        [SetUp]
        public void BeginFrames() { InputCalls.BeginInputFrames(); }

        [TearDown]
        public void EndFrames()
        {
            InputCalls.RestoreAxes();
            InputCalls.EndInputFrames();
        }

        static string MessageOf(TestDelegate call)
        {
            return Assert.Throws<VorelException>(call).Message;
        }

        [Test]
        public void KeyCodesAreCheckedAsOneRange()
        {
            InputCalls.Frame("");
            InputCalls.SetKey(569, true);
            // (code, answer or null for the raise)
            object[][] cases = {
                new object[] {0, false}, new object[] {569, true}, new object[] {1, false},
                new object[] {570, null}, new object[] {-1, null}, new object[] {int.MinValue, null},
            };
            foreach (object[] c in cases)
            {
                KeyCode code = (KeyCode)(int)c[0];
                if (c[1] == null)
                {
                    Assert.AreEqual("Invalid KeyCode enum.", MessageOf(() => Input.GetKey(code)), "code " + c[0]);
                    Assert.AreEqual("Invalid KeyCode enum.", MessageOf(() => Input.GetKeyDown(code)), "code " + c[0]);
                    Assert.AreEqual("Invalid KeyCode enum.", MessageOf(() => Input.GetKeyUp(code)), "code " + c[0]);
                }
                else
                {
                    Assert.AreEqual((bool)c[1], Input.GetKey(code), "code " + c[0]);
                    Assert.AreEqual((bool)c[1], Input.GetKeyDown(code), "code " + c[0]);
                    Assert.IsFalse(Input.GetKeyUp(code), "code " + c[0]);
                }
            }
        }

        [Test]
        public void AKeyPressedAndReleasedBetweenFramesIsDownUpAndHeldInThatFrame()
        {
            InputCalls.Frame("key a down\nkey a up\n");
            Assert.IsTrue(Input.GetKeyDown(KeyCode.A));
            Assert.IsTrue(Input.GetKeyUp(KeyCode.A));
            Assert.IsTrue(Input.GetKey(KeyCode.A));
            Assert.IsTrue(Input.GetKey("a"));
            Assert.IsTrue(Input.anyKeyDown);
            InputCalls.Frame("");
            Assert.IsFalse(Input.GetKey(KeyCode.A));
            Assert.IsFalse(Input.GetKeyDown("a"));
            Assert.IsFalse(Input.GetKeyUp("a"));
            Assert.IsFalse(Input.anyKey);
        }

        [Test]
        public void KeyNamesAreLookedUpExactly()
        {
            InputCalls.Frame("");
            int space = InputCalls.KeyCodeOfName("space");
            Assert.AreEqual((int)KeyCode.Space, space);
            Assert.IsFalse(Input.GetKey("space"));
            InputCalls.SetKey(space, true);
            Assert.IsTrue(Input.GetKey("space"));
            Assert.AreEqual(Input.GetKey((KeyCode)space), Input.GetKey("space"));
            Assert.IsFalse(Input.GetKey("a"));
            Assert.AreEqual("Input Key named: A is unknown", MessageOf(() => Input.GetKey("A")));
            Assert.AreEqual("Input Key named: A is unknown", MessageOf(() => Input.GetKeyDown("A")));
            Assert.AreEqual("Input Key named: A is unknown", MessageOf(() => Input.GetKeyUp("A")));
            Assert.AreEqual("Input Key named:  is unknown", MessageOf(() => Input.GetKey("")));
            // Past the short ASCII names: a long name and one outside ASCII come through whole.
            string longName = new string('q', 40);
            Assert.AreEqual("Input Key named: " + longName + " is unknown", MessageOf(() => Input.GetKey(longName)));
            Assert.AreEqual("Input Key named: \u00e9t\u00e9 is unknown", MessageOf(() => Input.GetKeyUp("\u00e9t\u00e9")));
            Assert.AreEqual(0.0f, Input.GetAxis("Horizontal\u00e9"));
        }

        [Test]
        public void MouseButtonsAreKeyCodesFrom323AndAnswerFalseOutsideTheKeyCodes()
        {
            InputCalls.Frame("");
            InputCalls.SetKey(kMouse0, true);
            InputCalls.SetKey(330, true);
            InputCalls.SetKey(569, true);
            InputCalls.SetKey(1, true);
            for (int button = -323; button <= 246; ++button)
            {
                Assert.AreEqual(Input.GetKey((KeyCode)(kMouse0 + button)), Input.GetMouseButton(button), "button " + button);
                Assert.AreEqual(Input.GetKeyDown((KeyCode)(kMouse0 + button)), Input.GetMouseButtonDown(button), "button " + button);
            }
            Assert.IsTrue(Input.GetMouseButton(0));
            Assert.IsTrue(Input.GetMouseButton(7));
            Assert.IsTrue(Input.GetMouseButton(246));
            foreach (int button in new[] {-324, -400, 247, 500, int.MaxValue, int.MinValue})
            {
                Assert.IsFalse(Input.GetMouseButton(button), "button " + button);
                Assert.IsFalse(Input.GetMouseButtonDown(button), "button " + button);
                Assert.IsFalse(Input.GetMouseButtonUp(button), "button " + button);
            }
        }

        [Test]
        public void AxesOfOneNameAnswerTheLargestMagnitudeAndButtonsDownOnlyForKeyAxes()
        {
            InputCalls.Frame("");
            InputCalls.SetAxes(new[] {"Horizontal", "Horizontal", "Tie", "Tie", "Mouse"}, new[] {0.3f, -0.8f, 0.5f, -0.5f, 1.0f},
                               new[] {0, 0, 0, 0, 1}, new[] {(int)KeyCode.B, (int)KeyCode.C, 0, 0, (int)KeyCode.D});
            Assert.AreEqual(-0.8f, Input.GetAxis("Horizontal"));
            Assert.AreEqual(-0.8f, Input.GetAxisRaw("Horizontal"));
            Assert.AreEqual(0.5f, Input.GetAxis("Tie"));
            Assert.AreEqual(0.0f, Input.GetAxis("Vertical"));
            Assert.IsFalse(Input.GetButton("Vertical"));

            InputCalls.SetKey((int)KeyCode.C, true);
            InputCalls.SetKey((int)KeyCode.D, true);
            Assert.IsTrue(Input.GetButton("Horizontal"));
            Assert.IsTrue(Input.GetButtonDown("Horizontal"));
            Assert.IsTrue(Input.GetButton("Mouse"));
            Assert.IsFalse(Input.GetButtonDown("Mouse"), "a mouse axis is not a key axis");

            Input.ResetInputAxes();
            Assert.AreEqual(-0.8f, Input.GetAxis("Horizontal"));
            Assert.IsTrue(Input.GetKey(KeyCode.C));
            Assert.IsTrue(Input.GetButtonDown("Horizontal"));
            InputCalls.Frame("");
            InputCalls.SetKey((int)KeyCode.C, false);
            Assert.IsTrue(Input.GetButtonUp("Horizontal"));
            Assert.IsFalse(Input.GetButtonUp("Mouse"));
        }

        // The by-name queries keep the last name's axes: repeated and alternating names, names asked
        // whole (long, outside ASCII), the longest kept one, an axis past the 64th, and the same
        // names after the axes were replaced (the last name of one round is the first of the next)
        // all answer what the axes say.
        [Test]
        public void NameQueriesFollowTheAxesAcrossRepeatsAndReplacements()
        {
            string longName = new string('w', 40), xName = new string('x', 32);
            string[] special = { "Fire", "Twin", "Twin", longName, "\u00e9t\u00e9", xName, "Far" };
            for (int round = 0; round < 2; round++)
            {
                // Round 1 moves every name to other axes with other values; the second "Twin" axis's
                // key went down in round 0 and is held in round 1, the "Far" key goes down in round 1.
                InputCalls.Frame("");
                int count = 70;
                string[] names = new string[count];
                float[] values = new float[count];
                int[] types = new int[count], keys = new int[count];
                for (int i = 0; i < count; i++)
                {
                    names[i] = "n" + i;
                    values[i] = 0.01f * (i + 1);
                }
                int[] at = round == 0 ? new[] { 2, 5, 7, 3, 4, 6, 66 } : new[] { 9, 1, 60, 11, 12, 13, 67 };
                for (int k = 0; k < special.Length; k++)
                {
                    names[at[k]] = special[k];
                    keys[at[k]] = (int)KeyCode.B + k;
                }
                values[at[2]] = round == 0 ? -0.9f : 0.95f;
                InputCalls.SetAxes(names, values, types, keys);
                InputCalls.SetKey((int)KeyCode.B + (round == 0 ? 2 : 6), true);
                bool first = round == 0;
                // (name, axis value, button, button down)
                object[][] cases = {
                    new object[] { "Twin", values[at[2]], true, first }, new object[] { "Fire", values[at[0]], false, false },
                    new object[] { "Fire", values[at[0]], false, false },
                    new object[] { "Twin", values[at[2]], true, first }, new object[] { "Fire", values[at[0]], false, false },
                    new object[] { "Twin", values[at[2]], true, first }, new object[] { longName, values[at[3]], false, false },
                    new object[] { "\u00e9t\u00e9", values[at[4]], false, false }, new object[] { xName, values[at[5]], false, false },
                    new object[] { "a", 0.0f, false, false }, new object[] { "Far", values[at[6]], !first, !first },
                    new object[] { "Far", values[at[6]], !first, !first }, new object[] { "n" + at[0], 0.0f, false, false },
                    new object[] { "Twin", values[at[2]], true, first },
                };
                foreach (object[] c in cases)
                {
                    string name = (string)c[0], label = "round " + round + ", " + name;
                    Assert.AreEqual((float)c[1], Input.GetAxis(name), label);
                    Assert.AreEqual((float)c[1], Input.GetAxisRaw(name), label);
                    Assert.AreEqual((bool)c[2], Input.GetButton(name), label);
                    Assert.AreEqual((bool)c[3], Input.GetButtonDown(name), label);
                    Assert.IsFalse(Input.GetButtonUp(name), label);
                }
            }
        }

        // A name that differs in one unit from a name asked before is another name, at every unit of
        // the short names, of the word boundaries and of the longest kept one: asked in turn with the
        // name it differs from (more names than are kept), each answers its own axis.
        [Test]
        public void ANameDifferingInOneUnitFromOneAskedBeforeIsAnotherName()
        {
            foreach (int length in new[] { 1, 2, 3, 4, 5, 7, 8, 9, 10, 12, 13, 31, 32 })
            {
                string[] names = new string[length + 1];
                float[] values = new float[length + 1];
                names[0] = new string('k', length);
                values[0] = 0.5f;
                for (int p = 0; p < length; p++)
                {
                    char[] units = names[0].ToCharArray();
                    units[p] = 'q';
                    names[p + 1] = new string(units);
                    values[p + 1] = 0.01f * (p + 1);
                }
                InputCalls.SetAxes(names, values, new int[length + 1], new int[length + 1]);
                for (int p = 1; p <= length; p++)
                {
                    string label = "length " + length + ", unit " + (p - 1);
                    Assert.AreEqual(values[0], Input.GetAxis(names[0]), label);
                    Assert.AreEqual(values[p], Input.GetAxis(names[p]), label);
                    Assert.AreEqual(values[0], Input.GetAxisRaw(names[0]), label);
                }
            }
        }

        [Test]
        public void TouchesComeInSlotOrderAndBadIndicesRaise()
        {
            InputCalls.Frame("");
            Assert.AreEqual(0, Input.touchCount);
            Touch[] none = Input.allTouches;
            Assert.IsNotNull(none);
            Assert.AreEqual(0, none.Length);
            Assert.AreEqual("Index out of bounds.", MessageOf(() => Input.GetTouch(0)));

            InputCalls.Frame("touch began 1 10 20\ntouch began 2 100 200\n");
            Assert.AreEqual(2, Input.touchCount);
            Assert.AreEqual(1, Input.GetTouch(1).touchId);
            Assert.AreEqual("Index out of bounds.", MessageOf(() => Input.GetTouch(2)));
            Assert.AreEqual("Index out of bounds.", MessageOf(() => Input.GetTouch(-1)));

            InputCalls.Frame("touch moved 1 12 25\ntouch began 3 50 60 tap 2\n");
            Touch[] all = Input.allTouches;
            Assert.AreEqual(3, all.Length);
            for (int i = 0; i < all.Length; ++i)
            {
                Touch slot = InputCalls.SlotRecord(all[i].touchId);
                Assert.AreEqual(i, all[i].touchId);
                Assert.AreEqual(slot.position, all[i].position);
                Assert.AreEqual(slot.rawPosition, all[i].rawPosition);
                Assert.AreEqual(slot.positionDelta, all[i].positionDelta);
                Assert.AreEqual(slot.timeDelta, all[i].timeDelta);
                Assert.AreEqual(slot.tapCount, all[i].tapCount);
                Assert.AreEqual(slot.phase, all[i].phase);
            }
            Assert.AreEqual(12.0f, all[0].rawPosition.x, 0.5f);
            Assert.AreNotEqual(0.0f, all[0].positionDelta.x);
            Assert.AreEqual(2, all[2].tapCount);
            Assert.AreEqual(1, all[0].phase);
            Assert.AreEqual(0, all[2].phase);
        }

        [Test]
        public void NoActiveSlotAtAValidIndexIsAnInternalError()
        {
            InputCalls.Frame("touch began 1 10 20\n");
            InputCalls.EmptySlotsInsideNextGetTouch();
            Assert.AreEqual("Internal error.", MessageOf(() => Input.GetTouch(0)));
            Assert.AreEqual(0, Input.touchCount);
        }

        [Test]
        public void TheMouseFollowsTheTouchesOnlyWhileSimulated()
        {
            Assert.IsTrue(Input.simulateMouseWithTouches);
            Assert.IsTrue(Input.mousePresent);
            InputCalls.Frame("touch began 1 10 20\n");
            Assert.IsTrue(Input.GetMouseButton(0));
            Vector3 mouse = Input.mousePosition;
            Assert.AreEqual(Input.GetTouch(0).position.x, mouse.x);
            Assert.AreEqual(Input.GetTouch(0).position.y, mouse.y);
            Assert.AreEqual(0.0f, mouse.z);
            InputCalls.Frame("touch ended 1 10 20\n");
            InputCalls.Frame("");

            Input.simulateMouseWithTouches = false;
            Assert.IsFalse(Input.simulateMouseWithTouches);
            InputCalls.Frame("touch began 2 200 300\n");
            Assert.AreEqual(1, Input.touchCount);
            Assert.IsFalse(Input.GetMouseButton(0));
            Assert.IsFalse(Input.GetMouseButtonDown(0));
        }

        [Test]
        public void AccelerometerEventsComeInQueueOrder()
        {
            InputCalls.Frame("");
            Assert.AreEqual(0, Input.allAccelerationEvents.Length);
            InputCalls.QueueAcceleration(0.1f, 0.2f, 0.3f, 10.0);
            InputCalls.QueueAcceleration(0.4f, 0.5f, 0.6f, 10.25);
            Assert.AreEqual(2, Input.accelerationEventCount);
            AccelerationEvent first = Input.GetAccelerationEvent(0), second = Input.GetAccelerationEvent(1);
            Assert.AreEqual(new Vector3(0.1f, 0.2f, 0.3f), first.acceleration);
            Assert.AreEqual(new Vector3(0.4f, 0.5f, 0.6f), second.acceleration);
            Assert.AreEqual(0.25f, second.timeDelta, 1e-6f);
            AccelerationEvent[] all = Input.allAccelerationEvents;
            Assert.AreEqual(new[] {first, second}, all);
            Assert.AreEqual(second.acceleration, Input.acceleration);
            Assert.AreEqual("Index out of bounds.", MessageOf(() => Input.GetAccelerationEvent(2)));
            Assert.AreEqual("Index out of bounds.", MessageOf(() => Input.GetAccelerationEvent(-1)));
        }

        [Test]
        public void TheGyroscopeIsOneObjectWhoseIndexIsIgnored()
        {
            Gyroscope gyro = Input.gyroscope;
            Assert.AreSame(gyro, Input.gyroscope);
            FieldInfo index = typeof(Gyroscope).GetField("m_GyroIndex", BindingFlags.NonPublic | BindingFlags.Instance);
            Assert.AreEqual(0, index.GetValue(gyro));
            InputCalls.SetGyro(0.1f, 0.2f, 0.3f, 0.9f);
            Assert.AreEqual(new Quaternion(0.1f, 0.2f, 0.3f, 0.9f), gyro.attitude);
            Assert.AreEqual(new Vector3(0.1f, 0.2f, 0.3f), gyro.rotationRate);
            Gyroscope other = (Gyroscope)Activator.CreateInstance(typeof(Gyroscope), BindingFlags.NonPublic | BindingFlags.Instance,
                                                                  null, new object[] {5}, null);
            Assert.AreEqual(gyro.attitude, other.attitude);
            Assert.AreEqual(gyro.rotationRate, other.rotationRate);
            gyro.enabled = true;
            Assert.IsTrue(Input.isGyroAvailable);
            Assert.IsTrue(other.enabled);
            gyro.updateInterval = 0.125f;
            Assert.AreEqual(0.125f, other.updateInterval);
            other.enabled = false;
            Assert.IsFalse(gyro.enabled);
        }

        [Test]
        public void LocationServiceStartsStopsAndReportsItsLastData()
        {
            LocationService location = Input.locationService;
            Assert.AreSame(location, Input.locationService);
            Assert.AreEqual(0, location.status);

            TestCalls.StartConsoleCapture();
            LocationInfo before = location.lastData;
            location.lastData.ToString();
            string printed = TestCalls.StopConsoleCapture();
            const string line = "Location service updates are not enabled. Check Handheld.locationServiceStatus before querying last location.\n";
            Assert.AreEqual(line + line, printed);
            Assert.AreEqual(new LocationInfo(), before);

            location.Start();
            Assert.AreEqual(10.0f, InputCalls.LocationSetting(0));
            Assert.AreEqual(10.0f, InputCalls.LocationSetting(1));
            Assert.AreEqual(1, location.status);
            location.Stop();
            Assert.AreEqual(1, location.status, "Stop while initializing changes nothing");
            location.Start(5.0f);
            Assert.AreEqual(5.0f, InputCalls.LocationSetting(0));
            Assert.AreEqual(10.0f, InputCalls.LocationSetting(1));
            InputCalls.Frame("location 52.5 13.25 34 10 12\n");
            Assert.AreEqual(2, location.status);
            TestCalls.StartConsoleCapture();
            Assert.AreEqual(52.5f, location.lastData.latitude);
            Assert.AreEqual("", TestCalls.StopConsoleCapture());
            location.Stop();
            Assert.AreEqual(0, location.status);
        }

        [Test]
        public void EveryLocationFieldComesBackInItsOwnField()
        {
            LocationInfo stored = new LocationInfo {timestamp = 1.5e9 + 0.25, latitude = 1, longitude = 2, altitude = 3,
                                                    horizontalAccuracy = 4, verticalAccuracy = 5};
            InputCalls.StoreLocation(stored);
            TestCalls.StartConsoleCapture();
            LocationInfo read = Input.locationService.lastData;
            TestCalls.StopConsoleCapture();
            Assert.AreEqual(1.5e9 + 0.25, read.timestamp);
            Assert.AreEqual(new float[] {1, 2, 3, 4, 5},
                            new[] {read.latitude, read.longitude, read.altitude, read.horizontalAccuracy, read.verticalAccuracy});
        }

        [Test]
        public void TheCompassReadsTheLastHeading()
        {
            Compass compass = Input.compass;
            Assert.AreSame(compass, Input.compass);
            Assert.IsFalse(compass.enabled);
            compass.enabled = true;
            InputCalls.Frame("heading 90 95 1 2 3\n");
            Assert.IsTrue(compass.enabled, "running after the first heading");
            Assert.AreEqual(90.0f, compass.magneticHeading);
            Assert.AreEqual(95.0f, compass.trueHeading);
            Assert.AreEqual(new Vector3(1, 2, 3), compass.rawVector);
            Assert.Greater(compass.timestamp, 1.0e9);
            compass.enabled = false;
            Assert.IsFalse(compass.enabled);
        }

        [Test]
        public void SensorCompensationSwitches()
        {
            bool before = Input.compensateSensors;
            Input.compensateSensors = !before;
            Assert.AreEqual(!before, Input.compensateSensors);
            Input.compensateSensors = before;
            Assert.AreEqual(before, Input.compensateSensors);
        }

        [Test]
        public void DeviceTrackingAnswersTheIdentityAndTheOrigin()
        {
            Assert.AreEqual(new Quaternion(0, 0, 0, 1), Input.GetDeviceRotation(3));
            Assert.AreEqual(new Vector3(0, 0, 0), Input.GetDevicePosition(3));
        }

        [Test]
        public void TextInputStateRoundTrips()
        {
            Assert.IsTrue(Input.eatKeyPressOnTextFieldFocus);
            Input.eatKeyPressOnTextFieldFocus = false;
            Assert.IsFalse(Input.eatKeyPressOnTextFieldFocus);
            InputCalls.SetModalWindowOpen(true);
            Assert.IsTrue(Input.eatKeyPressOnTextFieldFocus, "an open modal window eats the key presses too");
            InputCalls.SetModalWindowOpen(false);
            Assert.IsFalse(Input.eatKeyPressOnTextFieldFocus);
            Input.eatKeyPressOnTextFieldFocus = true;

            Vector2 cursor = new Vector2(12.5f, -3.25f);
            Input.compositionCursorPos = cursor;
            Assert.AreEqual(cursor, Input.compositionCursorPos);
            Input.imeCompositionMode = IMECompositionMode.On;
            Assert.AreEqual(IMECompositionMode.On, Input.imeCompositionMode);
            Input.imeCompositionMode = IMECompositionMode.Auto;
            InputCalls.SetCompositionString("kana");
            Assert.AreEqual("kana", Input.compositionString);
            InputCalls.SetCompositionString("");
            Assert.IsFalse(Input.imeIsSelected);
            Assert.AreEqual("", Input.inputString);
            Assert.IsNotNull(Input.GetJoystickNames());
        }

        [Test]
        public void DeviceOrientationFollowsTheScriptsOrientationEvents()
        {
            foreach (int orientation in new[] {3, 1, 6})
            {
                InputCalls.Frame("orientation " + orientation + "\n");
                Assert.AreEqual(orientation, Input.deviceOrientation);
            }
        }

        [Test]
        public void TheRawQueriesAllocateNothing()
        {
            InputCalls.Frame("touch began 1 10 20\ntouch began 2 30 40\n");
            InputCalls.SetKey((int)KeyCode.A, true);
            int collections = GC.CollectionCount(0);
            int sum = 0;
            for (int i = 0; i < 1000000; i++)
            {
                sum += Input.GetKey(KeyCode.A) ? 1 : 0;
                sum += Input.GetKeyDown("a") ? 1 : 0;
                sum += Input.GetMouseButton(0) ? 1 : 0;
                sum += Input.GetButton("Fire1") ? 1 : 0;
                sum += (int)Input.GetAxis("Horizontal");
                sum += Input.GetTouch(i & 1).touchId + Input.touchCount;
                sum += (int)Input.mousePosition.z + (Input.anyKey ? 1 : 0);
            }
            Assert.AreEqual(0, GC.CollectionCount(0) - collections);
            Assert.AreEqual(7500000, sum); // a, "a", mouse 0, Fire1 (mouse 0), touch ids 0 and 1 plus the count 2, anyKey
        }

        [Test]
        public void MultiTouchSwitchesTheView()
        {
            bool before = Input.multiTouchEnabled;
            Input.multiTouchEnabled = !before;
            Assert.AreEqual(!before, Input.multiTouchEnabled);
            Input.multiTouchEnabled = before;
            Assert.AreEqual(before, Input.multiTouchEnabled);
        }
    }
}
