using System;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // The managed side of fonts: the vertex bound of a string and the texture-rebuilt callback the
    // engine calls by name.
    [TestFixture]
    public class FontTests
    {
        static void InvokeRebuilt(Font font)
        {
            MethodInfo method = typeof(Font).GetMethod("InvokeFontTextureRebuildCallback_Internal",
                                                       BindingFlags.Instance | BindingFlags.NonPublic);
            Assert.IsNotNull(method);
            Assert.AreEqual(0, method.GetParameters().Length);
            method.Invoke(font, null);
        }

        [TestCase("abc", 16)]
        [TestCase("", 4)]
        public void MaxVertexCountIsFourPerCharacterAndFourMore(string text, int expected)
        {
            Assert.AreEqual(expected, Font.MaxVertexCountForString(text));
        }

        [Test]
        public void RebuildCallbackRunsEveryAddedDelegateUntilRemoved()
        {
            Font font = (Font)System.Runtime.Serialization.FormatterServices.GetUninitializedObject(typeof(Font));
            InvokeRebuilt(font); // no callback: nothing happens
            int first = 0, second = 0;
            Font.FontTextureRebuildCallback a = () => ++first;
            Font.FontTextureRebuildCallback b = () => ++second;
            font.textureRebuildCallback += a;
            font.textureRebuildCallback += b;
            InvokeRebuilt(font);
            Assert.AreEqual(1, first);
            Assert.AreEqual(1, second);
            font.textureRebuildCallback -= a;
            InvokeRebuilt(font);
            Assert.AreEqual(1, first);
            Assert.AreEqual(2, second);
            font.textureRebuildCallback -= b;
            InvokeRebuilt(font);
            Assert.AreEqual(2, second);
        }
    }
}
