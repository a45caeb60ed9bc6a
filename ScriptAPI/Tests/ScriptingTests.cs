using System;
using System.Globalization;
using System.Runtime.CompilerServices;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    [TestFixture]
    public class RaiseTests
    {
        [TestCase(0, "System.IndexOutOfRangeException")]
        [TestCase(1, "System.NullReferenceException")]
        [TestCase(2, "System.ArgumentException")]
        [TestCase(3, "System.Security.SecurityException")]
        [TestCase(4, "VorelEngine.VorelException")]
        [TestCase(5, "System.InvalidOperationException")]
        public void RaiseReachesTheScriptWithClassAndMessage(int kind, string className)
        {
            Exception caught = Assert.Catch(() => TestCalls.Raise(kind, 12));
            Assert.AreEqual(className, caught.GetType().FullName);
            Assert.AreEqual(new string('x', 12), caught.Message);
        }

        [Test]
        public void ARawCallRaisesIntoTheScriptWithItsMessage()
        {
            var caught = Assert.Throws<ArgumentException>(() => RegistrationCalls.RaiseRaw("raised by a raw call"));
            Assert.AreEqual("raised by a raw call", caught.Message);
            RegistrationCalls.OnProperty = 4;
            RegistrationCalls.OnGetter = 5;
            Assert.AreEqual(4, RegistrationCalls.OnProperty);
            Assert.AreEqual(5, RegistrationCalls.OnGetter);
        }

        [Test]
        public void LongMessageIsCutAt5119Bytes()
        {
            Exception caught = Assert.Catch(() => TestCalls.Raise(4, 6000));
            Assert.AreEqual(5119, caught.Message.Length);
        }

        [Test]
        public void CheckNotNullRaisesNullReferenceWithNullText()
        {
            Exception caught = Assert.Catch(() => TestCalls.Raise(6, 0));
            Assert.AreEqual(typeof(NullReferenceException), caught.GetType());
            Assert.AreEqual("(null)", caught.Message);
        }

        [Test]
        public void EmptyNullReference()
        {
            Exception caught = Assert.Catch(() => TestCalls.Raise(7, 0));
            Assert.AreEqual(typeof(NullReferenceException), caught.GetType());
            Assert.AreEqual("", caught.Message);
        }

        [Test]
        public void RaiseRunsTheBodysDestructorsAndFreesTheLock()
        {
            int before = TestCalls.DestructorCount();
            Assert.Throws<ArgumentException>(() => TestCalls.RaiseHoldingLock());
            Assert.AreEqual(before + 2, TestCalls.DestructorCount());
            Assert.IsTrue(TestCalls.LockIsFree());
        }

        [Test]
        public void OtherNativeExceptionsBecomeVorelExceptionNamingTheCall()
        {
            int thread = System.Threading.Thread.CurrentThread.ManagedThreadId;
            for (int attempt = 0; attempt < 2; ++attempt)
            {
                // Caught here as a managed exception of exactly this type: the native one ended at
                // the call's boundary instead of unwinding through the runtime's frames.
                VorelException caught = null;
                try
                {
                    TestCalls.ThrowNative();
                }
                catch (VorelException e)
                {
                    caught = e;
                }
                Assert.IsNotNull(caught, "attempt " + attempt);
                Assert.AreEqual(typeof(VorelException), caught.GetType());
                Assert.IsNull(caught.InnerException);
                StringAssert.Contains("VorelTests.TestCalls::ThrowNative", caught.Message);
                StringAssert.Contains("native failure", caught.Message);

                // The next internal call on the same thread runs normally, with nothing left pending.
                Assert.AreEqual(thread, System.Threading.Thread.CurrentThread.ManagedThreadId);
                Assert.AreEqual(5, TestCalls.RegularAdd(2, 3));
                Assert.AreEqual(0, TestCalls.StdStringLength(null));
            }
        }
    }

    [TestFixture]
    public class LogWriterTests
    {
        [TestCase("plain text", "plain text")]
        [TestCase("two\nlines", "two\nlines")]
        [TestCase("\u00e9\u20ac\ud83d\ude00", "\u00e9\u20ac\ud83d\ude00")]
        [TestCase("100% %s %d", "100% %s %d")]
        [TestCase("", "")]
        [TestCase(null, "")]
        public void WritesReachTheConsoleAsTheyAreWithoutANewline(string text, string expected)
        {
            TestCalls.StartConsoleCapture();
            VorelLogWriter.WriteStringToVorelLog(text);
            Assert.AreEqual(expected, TestCalls.StopConsoleCapture());
        }

        [Test]
        public void InstalledAsConsoleOutputItCarriesConsoleWrites()
        {
            System.IO.TextWriter previous = Console.Out;
            try
            {
                VorelLogWriter.InstallAsConsoleOutput();
                TestCalls.StartConsoleCapture();
                Console.Write('c');
                Console.Write("ard");
                Console.Write(42);
                Console.WriteLine();
                Assert.AreEqual("card42" + Environment.NewLine, TestCalls.StopConsoleCapture());
            }
            finally
            {
                Console.SetOut(previous);
            }
            Assert.AreEqual(System.Text.Encoding.UTF8, new VorelLogWriter().Encoding);
        }
    }

    [TestFixture]
    public class StringArgumentTests
    {
        [TestCase("", 0)]
        [TestCase("abcde\0fghi", 5)]
        [TestCase("\u00e9\u20ac\ud83d\ude00", 9)]
        public void StdStringConversion(string text, int bytes)
        {
            Assert.AreEqual(bytes, TestCalls.StdStringLength(text));
            Assert.AreEqual(bytes, TestCalls.StdStringCopyLength(text));
        }

        [Test]
        public void NullStringGivesEmpty()
        {
            Assert.AreEqual(0, TestCalls.StdStringLength(null));
            Assert.AreEqual(0, TestCalls.StdStringCopyLength(null));
        }

        [Test]
        public void UnpairedSurrogateRaisesArgumentException()
        {
            Assert.Throws<ArgumentException>(() => TestCalls.StdStringLength("ab\ud83dcd"));
            Assert.Throws<ArgumentException>(() => TestCalls.StdStringCopyLength("ab\ud83dcd"));
        }
    }

    [TestFixture]
    public class RuntimeSettingsTests
    {
        [MethodImpl(MethodImplOptions.NoInlining)]
        private static float Big() { return 16777216f; }

        [Test]
        public void SinglePrecisionIntermediatesKeepDoublePrecision()
        {
            float big = Big();
            Assert.AreEqual(1f, (big + 1f) - big);
        }

        [Test]
        public void FormattingADoubleWorks()
        {
            Assert.AreEqual("1.5", 1.5.ToString(CultureInfo.InvariantCulture));
        }

        [Test]
        public void RawAndRegularCallsAnswer()
        {
            Assert.AreEqual(7, TestCalls.RawAdd(3, 4));
            Assert.AreEqual(9, TestCalls.RegularAdd(4, 5));
        }
    }

    [TestFixture]
    public class HandleTests
    {
        [Test]
        public void UnlinkedHandleEqualsNull()
        {
            Component handle = new Component();
            Assert.IsTrue(handle == null);
            Assert.IsFalse(handle);
            Assert.AreEqual(0, handle.GetInstanceID());
            Assert.IsTrue(handle.Equals("not an engine object"));
        }
    }
}

namespace VorelTests
{
    [TestFixture]
    public class SharedRecordTests
    {
        [Test]
        public void RecordsCrossByValueAndByReference()
        {
            TestRecord record = new TestRecord { count = 3, pointer = new IntPtr(77), weight = 1.5f };
            TestRecord doubled = RecordCalls.Doubled(record);
            Assert.AreEqual(6, doubled.count);
            Assert.AreEqual(new IntPtr(77), doubled.pointer);
            Assert.AreEqual(3f, doubled.weight);
            RecordCalls.Increment(ref record);
            Assert.AreEqual(4, record.count);
        }
    }
}
