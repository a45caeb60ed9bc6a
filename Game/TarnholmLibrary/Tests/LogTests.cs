using System;
using System.Collections.Generic;
using NUnit.Framework;
using Tarnholm.Log;

namespace Tarnholm.Tests
{
    [TestFixture]
    public class LogTests
    {
        sealed class RecordingListener : ILogListener
        {
            public readonly List<string> Seen = new List<string>();

            public void OnLog(LogLevel level, string message)
            {
                Seen.Add(level + "|" + message);
            }
        }

        [Test]
        public void LazyValueIsCachedUntilTheNextLine()
        {
            var log = new StaticInfoHolder();
            Assert.AreEqual(StaticInfoHolder.InitialText, log.GetLazyValue());

            string first = log.GetLazyValue();
            Assert.AreSame(first, log.GetLazyValue());

            log.Log(LogLevel.Error, "socket closed");
            string second = log.GetLazyValue();
            Assert.AreNotSame(first, second);
            StringAssert.EndsWith("Error" + StaticInfoHolder.Separator + "socket closed" + Environment.NewLine, second);
            Assert.AreSame(second, log.GetLazyValue());
        }

        [Test]
        public void ListenerGetsTheUnformattedMessageAfterTheLineIsAdded()
        {
            var log = new StaticInfoHolder();
            var listener = new RecordingListener();
            log.Listener = listener;
            log.Log(LogLevel.Info, "a");
            log.Log(LogLevel.Warning, "b");
            CollectionAssert.AreEqual(new[] { "Info|a", "Warning|b" }, listener.Seen);
        }

        [Test]
        public void OldestLinesAreDroppedAtTheCap()
        {
            var log = new StaticInfoHolder(3);
            for (int i = 0; i < 10; i++)
                log.Log(LogLevel.Error, "line " + i);
            Assert.AreEqual(3, log.LineCount);
            string nl = Environment.NewLine;
            Assert.AreEqual(StaticInfoHolder.InitialText + "Error: line 7" + nl + "Error: line 8" + nl + "Error: line 9" + nl,
                log.GetLazyValue());
        }

        [Test]
        public void ShorthandsWriteToTheSingleInstance()
        {
            StaticInfoHolder a = StaticInfoHolder.GetInstance();
            Assert.AreSame(a, StaticInfoHolder.GetInstance());
            StaticInfoHolder.LogLevel2("from shorthand");
            StringAssert.EndsWith("Error: from shorthand" + Environment.NewLine, a.GetLazyValue());
        }
    }
}
