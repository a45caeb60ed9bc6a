using System;
using System.Collections;
using System.Collections.Generic;
using System.Reflection;
using System.Runtime.Serialization;

namespace VorelEngine
{
    // Lets the class library's binary formatter store generic lists and dictionaries through
    // surrogates: lists under the member names of the list's own serialization, dictionaries
    // through their own serialization and read back with their comparer.
    public class GenericCollectionSurrogateSelector : ISurrogateSelector
    {
        public ISerializationSurrogate GetSurrogate(Type type, StreamingContext context, out ISurrogateSelector selector)
        {
            if (type.IsGenericType)
            {
                Type definition = type.GetGenericTypeDefinition();
                if (definition == typeof(List<>))
                {
                    selector = this;
                    return ListSurrogate.Default;
                }
                if (definition == typeof(Dictionary<,>))
                {
                    selector = this;
                    Type surrogate = typeof(DictionarySurrogate<,>).MakeGenericType(type.GetGenericArguments());
                    return (ISerializationSurrogate)Activator.CreateInstance(surrogate);
                }
            }
            selector = null;
            return null;
        }

        public void ChainSelector(ISurrogateSelector selector)
        {
            throw new NotImplementedException();
        }

        public ISurrogateSelector GetNextSelector()
        {
            throw new NotImplementedException();
        }
    }

    // A generic list as its element count, an array of its elements in order and a version 0.
    public class ListSurrogate : ISerializationSurrogate
    {
        public static readonly ISerializationSurrogate Default = new ListSurrogate();

        private const string kSizeName = "_size";
        private const string kItemsName = "_items";
        private const string kVersionName = "_version";
        private const BindingFlags kListFields = BindingFlags.NonPublic | BindingFlags.Instance;

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            IList list = (IList)obj;
            info.AddValue(kSizeName, list.Count);
            info.AddValue(kItemsName, ArrayFromGenericList(list));
            info.AddValue(kVersionName, 0);
        }

        // The formatter hands over a list that no constructor has run on, and elements that are
        // objects of their own may still be null in the array (the formatter fills them in later):
        // so the list takes the read array itself as its storage, which is appending its elements in
        // order to the empty list, and sees the elements once they are filled in.
        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
        {
            Type listType = obj.GetType();
            int count = info.GetInt32(kSizeName);
            Type elementType = listType.GetGenericArguments()[0];
            Array items = (Array)info.GetValue(kItemsName, elementType.MakeArrayType());
            if (items == null)
                items = Array.CreateInstance(elementType, 0);
            if (count < 0 || count > items.Length)
                throw new SerializationException("The list's element count " + count + " does not fit its " + items.Length + " stored elements");
            FieldInfo storage = listType.GetField(kItemsName, kListFields);
            FieldInfo size = listType.GetField(kSizeName, kListFields);
            storage.SetValue(obj, items);
            size.SetValue(obj, count);
            return obj;
        }

        private static Array ArrayFromGenericList(IList list)
        {
            Array items = Array.CreateInstance(list.GetType().GetGenericArguments()[0], list.Count);
            list.CopyTo(items, 0);
            return items;
        }
    }

    // A generic dictionary written and read by its own serialization: it comes back with the stored
    // comparer and every stored pair in order (none when the pair array is absent).
    public class DictionarySurrogate<TKey, TValue> : ISerializationSurrogate
    {
        private static readonly Type[] kSerializationConstructor = { typeof(SerializationInfo), typeof(StreamingContext) };

        public void GetObjectData(object obj, SerializationInfo info, StreamingContext context)
        {
            ((Dictionary<TKey, TValue>)obj).GetObjectData(info, context);
        }

        // The pairs' values are not complete yet when the formatter calls this (a list inside a pair
        // still reads null), so the pairs cannot be added here: the formatter's own instance is set up
        // by the dictionary's serialization constructor, which keeps the data, and the dictionary adds
        // its comparer and pairs in order when the formatter finishes the whole graph.
        public object SetObjectData(object obj, SerializationInfo info, StreamingContext context, ISurrogateSelector selector)
        {
            ConstructorInfo constructor = typeof(Dictionary<TKey, TValue>).GetConstructor(
                BindingFlags.NonPublic | BindingFlags.Instance, null, kSerializationConstructor, null);
            constructor.Invoke(obj, new object[] { info, context });
            return obj;
        }
    }
}
