using System.Globalization;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using VorelTests;

namespace Tarnholm.UIKit.Tests
{
    // Members of every kind the references reach.
    public class Holder : MonoBehaviour
    {
        public int number;
        public string text;
        public float amount;
        public float otherAmount;
        public Vector3 point;
        public int ReadOnly { get { return 5; } }
        public int Settable { get; set; }
        public int WriteOnly { set { number = value; } }
    }

    [TestFixture]
    public class UIPropertyReferenceTests : KitFixture
    {
        Holder holder;

        [SetUp]
        public void MakeHolder() { holder = Add<Holder>("Holder"); }

        UIPropertyReference Ref(string member) { return new UIPropertyReference(holder, member); }

        [Test]
        public void AnIntegerBecomesItsText()
        {
            holder.number = 42;
            Assert.IsTrue(Ref("text").SetValue(Ref("number").GetValue()));
            Assert.AreEqual("42", holder.text);
        }

        [TestCase("17", true, 17)]
        [TestCase("-3", true, -3)]
        [TestCase("abc", false, 8)]
        [TestCase("2.5", false, 8)]
        [TestCase("", false, 8)]
        public void TextIsParsedIntoAnInteger(string text, bool written, int expected)
        {
            holder.number = 8;
            Assert.AreEqual(written, Ref("number").SetValue(text));
            Assert.AreEqual(expected, holder.number);
        }

        [TestCase(2.6f, 3)]
        [TestCase(2.5f, 2)]
        [TestCase(3.5f, 4)]
        [TestCase(-2.6f, -3)]
        public void AFloatIsRoundedIntoAnInteger(float value, int expected)
        {
            Assert.IsTrue(Ref("number").SetValue(value));
            Assert.AreEqual(expected, holder.number);
            Assert.IsTrue(Ref("Settable").SetValue(value), "through a property");
            Assert.AreEqual(expected, holder.Settable);
        }

        // Numbers are read and written in the invariant culture whatever the machine's culture.
        [TestCase("")]
        [TestCase("tr-TR")]
        [TestCase("de-DE")]
        public void NumberTextsIgnoreTheCulture(string culture)
        {
            Thread.CurrentThread.CurrentCulture = culture.Length == 0 ? MachineCulture : new CultureInfo(culture);
            Assert.IsTrue(Ref("amount").SetValue("2.5"));
            Assert.AreEqual(2.5f, holder.amount);
            Assert.IsTrue(Ref("text").SetValue(1.25f));
            Assert.AreEqual("1.25", holder.text);
            Assert.IsFalse(Ref("amount").SetValue("2,5"), "the comma is no decimal separator here");
            Assert.AreEqual(2.5f, holder.amount);
        }

        [Test]
        public void AValueThatDoesNotConvertIsReportedOnlyWhilePlaying()
        {
            holder.point = new Vector3(1f, 2f, 3f);
            Assert.IsFalse(Ref("point").SetValue(7));
            Assert.AreEqual(1, Errors("UIPropertyReference"));
            ObjectCalls.SetWorldPlaying(false);
            Assert.IsFalse(Ref("point").SetValue(7));
            Assert.IsFalse(Ref("number").SetValue(new Vector3(1f, 1f, 1f)));
            Assert.AreEqual(1, Errors("UIPropertyReference"), "nothing more while not playing");
            Assert.AreEqual(1f, holder.point.x);
        }

        [Test]
        public void NullGoesOnlyWhereItFits()
        {
            holder.text = "before";
            holder.number = 4;
            Assert.IsTrue(Ref("text").SetValue(null));
            Assert.IsNull(holder.text);
            Assert.IsFalse(Ref("number").SetValue(null));
            Assert.AreEqual(4, holder.number, "a value-type member keeps its value");
            Assert.AreEqual(1, Errors("UIPropertyReference"));
        }

        [Test]
        public void AccessorsRefuseWhatTheyCannotDo()
        {
            Assert.AreEqual(5, Ref("ReadOnly").GetValue());
            Assert.IsFalse(Ref("ReadOnly").SetValue(7));
            Assert.IsNull(Ref("WriteOnly").GetValue());
            Assert.IsTrue(Ref("WriteOnly").SetValue(9));
            Assert.AreEqual(9, holder.number);
        }

        [Test]
        public void MissingMembersAndTargetsAnswerQuietly()
        {
            UIPropertyReference nothing = Ref("nothing");
            Assert.IsFalse(nothing.Resolve());
            Assert.IsNull(nothing.GetValue());
            Assert.IsFalse(nothing.SetValue(3));
            Assert.AreEqual(typeof(void), nothing.GetMemberType());
            Assert.IsFalse(new UIPropertyReference().SetValue(3));
            Assert.IsNull(new UIPropertyReference().GetValue());

            UIPropertyReference number = Ref("number");
            Assert.AreEqual(typeof(int), number.GetMemberType());
            VorelEngine.Object.DestroyImmediate(holder);
            Assert.IsFalse(number.IsValid());
            Assert.IsFalse(number.IsEnabled());
            Assert.IsNull(number.GetValue());
            Assert.IsFalse(number.SetValue(3));
            Assert.AreEqual(0, Errors("UIPropertyReference"));
        }

        [Test]
        public void ReferencesToOneMemberAreEqualAndInvalidOnesEqualNull()
        {
            Assert.IsTrue(Ref("number").Equals(Ref("number")));
            Assert.IsFalse(Ref("number").Equals(Ref("text")));
            Assert.IsFalse(Ref("number").Equals(new UIPropertyReference(Add<Holder>("Other"), "number")));
            Assert.IsFalse(Ref("number").Equals(null));
            Assert.IsFalse(Ref("number").Equals("number"));
            Assert.IsTrue(Ref("").Equals(null));
            Assert.IsTrue(new UIPropertyReference().Equals(null));
            Assert.IsTrue(new UIPropertyReference(null, "number").Equals(null));
            Assert.AreEqual(Ref("number").GetHashCode(), new UIPropertyReference().GetHashCode());
        }

        [Test]
        public void TheTextNamesTheTypeWithoutItsNamespace()
        {
            Assert.AreEqual("Holder.number", Ref("number").ToString());
            StringAssert.StartsWith("Holder.", Ref(null).ToString());
            Assert.AreNotEqual("Holder.", Ref(null).ToString());
            Assert.IsNull(new UIPropertyReference().ToString());
        }

        [Test]
        public void EnabledFollowsTheBehaviour()
        {
            Assert.IsTrue(Ref("number").IsEnabled());
            holder.enabled = false;
            Assert.IsFalse(Ref("number").IsEnabled());
            Assert.IsTrue(new UIPropertyReference(holder.transform, "position").IsEnabled(), "not a behaviour");
        }

        [Test]
        public void SetKeepsTheResolvedMemberUntilForgotten()
        {
            holder.number = 1;
            holder.amount = 2f;
            UIPropertyReference reference = Ref("number");
            Assert.AreEqual(1, reference.GetValue());
            reference.Set(holder, "amount");
            Assert.AreEqual(1, reference.GetValue(), "still the member resolved before");
            reference.Forget();
            Assert.AreEqual(2f, reference.GetValue());
            reference.SetMemberName("text");
            Assert.AreEqual(typeof(string), reference.GetMemberType());
        }

        [TestCase(typeof(int), typeof(string), true)]
        [TestCase(typeof(string), typeof(int), true)]
        [TestCase(typeof(float), typeof(int), true)]
        [TestCase(typeof(string), typeof(float), true)]
        [TestCase(typeof(int), typeof(object), true)]
        [TestCase(typeof(int), typeof(float), false)]
        [TestCase(typeof(Vector3), typeof(int), false)]
        [TestCase(typeof(double), typeof(int), false)]
        public void WhichTypesConvert(System.Type from, System.Type to, bool expected)
        {
            Assert.AreEqual(expected, UIPropertyReference.Convert(from, to));
        }
    }

    [TestFixture]
    public class UIPropertyBindingTests : KitFixture
    {
        Holder source, target;

        [SetUp]
        public void MakeHolders()
        {
            source = Add<Holder>("Source");
            target = Add<Holder>("Target");
        }

        UIPropertyBinding Bind(string from, string to, UIBindingDirection direction, UIBindingUpdate update)
        {
            // Made inactive, so that its "Start" runs in the first frame the test asks for.
            GameObject holder = Make("Binding");
            var binding = holder.AddComponent<UIPropertyBinding>();
            binding.sourceRef = new UIPropertyReference(source, from);
            binding.targetRef = new UIPropertyReference(target, to);
            binding.direction = direction;
            binding.updateTime = update;
            return binding;
        }

        [Test]
        public void BothWaysCopiesOnlyBetweenMembersOfOneType()
        {
            source.number = 4;
            target.text = "text";
            Bind("number", "text", UIBindingDirection.BothWays, UIBindingUpdate.OnUpdate).Transfer();
            Assert.AreEqual("text", target.text);
            Assert.AreEqual(4, source.number);
        }

        [Test]
        public void BothWaysCopiesTheChangedSideAndTheSourceWinsATie()
        {
            UIPropertyBinding binding = Bind("amount", "otherAmount", UIBindingDirection.BothWays, UIBindingUpdate.OnUpdate);
            source.amount = 1f;
            binding.Transfer();
            Assert.AreEqual(1f, target.otherAmount, "first pass: the source");
            target.otherAmount = 2f;
            binding.Transfer();
            Assert.AreEqual(2f, source.amount, "the target changed alone");
            source.amount = 3f;
            target.otherAmount = 4f;
            binding.Transfer();
            Assert.AreEqual(3f, target.otherAmount, "both changed: the source wins");
            Assert.AreEqual(3f, source.amount);
        }

        [TestCase(UIBindingDirection.SourceToTarget, 42, "42", 42, "42")]
        [TestCase(UIBindingDirection.TargetToSource, 42, "17", 17, "17")]
        [TestCase(UIBindingDirection.TargetToSource, 42, "abc", 42, "abc")]
        public void OneWayCopies(UIBindingDirection direction, int number, string text, int numberAfter, string textAfter)
        {
            source.number = number;
            target.text = text;
            Bind("number", "text", direction, UIBindingUpdate.OnUpdate).Transfer();
            Assert.AreEqual(numberAfter, source.number);
            Assert.AreEqual(textAfter, target.text);
        }

        // Each mode copies in its own message only.
        [TestCase(UIBindingUpdate.OnUpdate, "Update")]
        [TestCase(UIBindingUpdate.OnLateUpdate, "LateUpdate")]
        [TestCase(UIBindingUpdate.OnFixedUpdate, "FixedUpdate")]
        [TestCase(UIBindingUpdate.WhenStarted, "")]
        public void EachModeCopiesInItsOwnMessage(UIBindingUpdate update, string copyingMessage)
        {
            UIPropertyBinding binding = Bind("number", "Settable", UIBindingDirection.SourceToTarget, update);
            foreach (string message in new[] { "Update", "LateUpdate", "FixedUpdate" })
            {
                source.number = message.Length;
                target.Settable = -1;
                binding.gameObject.SendMessage(message);
                Assert.AreEqual(message == copyingMessage ? message.Length : -1, target.Settable, message);
            }
        }

        [Test]
        public void WhenStartedCopiesAtStartAndStops()
        {
            source.number = 5;
            UIPropertyBinding binding = Bind("number", "Settable", UIBindingDirection.SourceToTarget, UIBindingUpdate.WhenStarted);
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(5, target.Settable);
            Assert.IsFalse(binding.enabled);
            source.number = 6;
            TestCalls.RunPlayerLoopFrames(2);
            Assert.AreEqual(5, target.Settable);
        }

        [Test]
        public void TheFramesCopyInTheirPhases()
        {
            UIPropertyBinding everyUpdate = Bind("number", "text", UIBindingDirection.SourceToTarget, UIBindingUpdate.OnUpdate);
            UIPropertyBinding fixedSteps = Bind("number", "Settable", UIBindingDirection.SourceToTarget, UIBindingUpdate.OnFixedUpdate);
            source.number = 9;
            LifecycleCalls.UseFakeTime(true, 0.125, 0);
            try
            {
                TestCalls.RunPlayerLoopFrames(1);
                Assert.AreEqual(9, target.Settable, "every mode copies at Start");
                source.number = 10;
                TestCalls.RunPlayerLoopFrames(2);
                Assert.AreEqual("10", target.text);
                Assert.AreEqual(9, target.Settable, "no fixed step, no copy");
                LifecycleCalls.UseFakeTime(true, 0.125, 1);
                TestCalls.RunPlayerLoopFrames(1);
                Assert.AreEqual(10, target.Settable);
            }
            finally
            {
                LifecycleCalls.UseFakeTime(false, 0, 0);
            }
            Assert.IsTrue(everyUpdate.enabled && fixedSteps.enabled);
        }

        [Test]
        public void OnValidateResolvesRenamedMembersAnew()
        {
            source.number = 1;
            source.amount = 2.6f;
            UIPropertyBinding binding = Bind("number", "Settable", UIBindingDirection.SourceToTarget, UIBindingUpdate.OnUpdate);
            binding.Transfer();
            Assert.AreEqual(1, target.Settable);
            binding.sourceRef.Set(source, "amount");
            binding.Transfer();
            Assert.AreEqual(1, target.Settable, "the member resolved before");
            binding.gameObject.SendMessage("OnValidate");
            binding.Transfer();
            Assert.AreEqual(3, target.Settable);
        }

        [Test]
        public void MissingReferencesCopyNothing()
        {
            UIPropertyBinding binding = Bind("number", "text", UIBindingDirection.SourceToTarget, UIBindingUpdate.OnUpdate);
            binding.targetRef = null;
            Assert.DoesNotThrow(() => binding.Transfer());
            binding.targetRef = new UIPropertyReference(target, "nothing");
            Assert.DoesNotThrow(() => binding.Transfer());
            VorelEngine.Object.DestroyImmediate(target);
            binding.targetRef = new UIPropertyReference(target, "text");
            Assert.DoesNotThrow(() => binding.Transfer());
            Assert.AreEqual(0, Errors("UIPropertyReference"));
        }
    }
}
