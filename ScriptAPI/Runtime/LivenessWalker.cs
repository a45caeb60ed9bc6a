using System;
using System.Collections.Generic;
using System.Reflection;
using System.Reflection.Emit;
using System.Runtime.CompilerServices;

namespace VorelEngineInternal
{
    // The engine's precise walk of the managed heap: from the static fields of the loaded classes
    // (the core library's excepted) and from given roots it follows every reference field and array
    // element and reports each newly visited object of the filter class (or of any class without a
    // filter) to a native callback, in batches of at most 64 from one buffer. Objects are kept in a
    // set by reference identity, so objects the collector moves stay correct. Main thread only; the
    // engine drives it through the native walk functions.
    internal sealed class LivenessWalker
    {
        private const int kBatchSize = 64;
        private const int kDrainInterval = 64;

        // How the walk reads one field: follow the reference, or scan an embedded value in place.
        private struct FieldEntry
        {
            public FieldInfo field;
            public Func<object, object> read;  // the field's value from the (boxed) instance
            public ClassInfo embedded;         // null for a reference field
        }

        // Field readers made once per field for the process, for the types a walk scans often:
        // reflection reads cost several times more than the walk's own work. A field the emitter
        // cannot read falls back to reflection.
        private static readonly Dictionary<FieldInfo, Func<object, object>> s_Readers =
            new Dictionary<FieldInfo, Func<object, object>>();

        private static Func<object, object> ReaderOf(FieldInfo field)
        {
            Func<object, object> read;
            if (s_Readers.TryGetValue(field, out read))
                return read;
            try
            {
                Type owner = field.DeclaringType;
                DynamicMethod method = new DynamicMethod("Read" + field.Name, typeof(object), new[] { typeof(object) },
                                                         owner.Module, true);
                ILGenerator il = method.GetILGenerator();
                il.Emit(OpCodes.Ldarg_0);
                il.Emit(owner.IsValueType ? OpCodes.Unbox : OpCodes.Castclass, owner);
                il.Emit(OpCodes.Ldfld, field);
                if (field.FieldType.IsValueType)
                    il.Emit(OpCodes.Box, field.FieldType);
                il.Emit(OpCodes.Ret);
                read = (Func<object, object>)method.CreateDelegate(typeof(Func<object, object>));
            }
            catch (Exception)
            {
                read = field.GetValue;
            }
            s_Readers.Add(field, read);
            return read;
        }

        private sealed class ClassInfo
        {
            public FieldEntry[] fields;        // the reference-holding fields, bases included
            public bool holdsReferences;
            public bool isArray;
            public bool elementsAreReferences; // arrays: reference elements (else embedded values)
            public ClassInfo elementInfo;      // arrays of values with references
            public bool reported;
            public int scans;                  // reflection reads until the readers are made
        }

        // Types scanned this often get emitted field readers; rarer ones are read by reflection.
        private const int kScansBeforeReaders = 1024;

        private sealed class IdentityComparer : IEqualityComparer<object>
        {
            public new bool Equals(object a, object b) { return ReferenceEquals(a, b); }
            public int GetHashCode(object o) { return RuntimeHelpers.GetHashCode(o); }
        }

        private readonly Type m_Filter;
        private readonly IntPtr m_Callback;
        private readonly IntPtr m_UserData;
        private readonly HashSet<object> m_Visited;
        private readonly List<object> m_VisitedList;
        private readonly Stack<object> m_Pending;
        private readonly Dictionary<Type, ClassInfo> m_Classes = new Dictionary<Type, ClassInfo>();
        private readonly object[] m_Batch = new object[kBatchSize];
        private int m_FirstUnreported;

        internal LivenessWalker(Type filter, int expectedObjects, IntPtr callback, IntPtr userData)
        {
            int n = Math.Max(expectedObjects, 1000);
            m_Filter = filter;
            m_Callback = callback;
            m_UserData = userData;
            m_Visited = new HashSet<object>(new IdentityComparer());
            m_VisitedList = new List<object>(4 * n);
            m_Pending = new Stack<object>(n);
        }

        internal int VisitedCount { get { return m_VisitedList.Count; } }

        // Hands a batch to the native callback (which must not allocate managed objects).
        [MethodImpl(MethodImplOptions.InternalCall)]
        private static extern void ReportLivenessBatch(object[] batch, int count, IntPtr callback, IntPtr userData);

        internal void WalkFromStatics()
        {
            BeginPass();
            Assembly core = typeof(object).Assembly;
            const BindingFlags statics = BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic |
                                         BindingFlags.DeclaredOnly;
            foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
            {
                if (assembly == core)
                    continue;
                Type[] types;
                try { types = assembly.GetTypes(); }
                catch (ReflectionTypeLoadException e) { types = e.Types; }
                catch (Exception) { continue; }
                // Reading a static field runs the class's static constructor when it has not run
                // yet; framework classes are not initialised by the walk (their constructors reach
                // into native libraries), so those with a static constructor are left out.
                bool framework = assembly.GlobalAssemblyCache;
                foreach (Type type in types)
                {
                    if (type == null || type.ContainsGenericParameters)
                        continue;
                    if (framework && type.TypeInitializer != null)
                        continue;
                    FieldInfo[] fields;
                    try { fields = type.GetFields(statics); }
                    catch (Exception) { continue; }
                    foreach (FieldInfo field in fields)
                    {
                        if (field.IsLiteral || IsThreadStatic(field))
                            continue;
                        ClassInfo embedded;
                        if (!FieldMayHoldReferences(field.FieldType, out embedded))
                            continue;
                        object value;
                        try { value = field.GetValue(null); }
                        catch (Exception) { continue; }
                        if (embedded != null)
                            ScanValue(value, embedded);
                        else
                            Mark(value);
                    }
                }
            }
            ProcessPending();
            ReportNew();
        }

        // Walks from the root's references; the root itself is neither marked nor reported.
        internal void WalkFromRoot(object root)
        {
            BeginPass();
            if (root != null)
                m_Pending.Push(root);
            ProcessPending();
            ReportNew();
        }

        internal void End()
        {
            m_Visited.Clear();
            m_VisitedList.Clear();
            m_Pending.Clear();
            m_Classes.Clear();
            m_LastType = null;
            m_LastInfo = null;
            Array.Clear(m_Batch, 0, m_Batch.Length);
        }

        private void BeginPass()
        {
            m_FirstUnreported = m_VisitedList.Count;
            m_Pending.Clear();
        }

        private static bool IsThreadStatic(FieldInfo field)
        {
            return field.IsDefined(typeof(ThreadStaticAttribute), false) ||
                   field.IsDefined(typeof(ContextStaticAttribute), false);
        }

        // Strings, primitives, enumerations and pointers never hold references; a value type holds
        // them when one of its fields does (it is then scanned as an embedded value).
        private bool FieldMayHoldReferences(Type type, out ClassInfo embedded)
        {
            embedded = null;
            if (type.IsByRef)
                type = type.GetElementType();
            if (type == typeof(string) || type.IsPointer || type.IsPrimitive || type.IsEnum ||
                type.ContainsGenericParameters)
                return false;
            if (!type.IsValueType)
                return true;
            ClassInfo info = GetClassInfo(type);
            if (!info.holdsReferences)
                return false;
            embedded = info;
            return true;
        }

        private Type m_LastType;
        private ClassInfo m_LastInfo;

        private ClassInfo GetClassInfo(Type type)
        {
            if (ReferenceEquals(type, m_LastType))
                return m_LastInfo;
            ClassInfo info;
            if (!m_Classes.TryGetValue(type, out info))
                info = BuildClassInfo(type);
            if (info.fields != null)
            {
                m_LastType = type;
                m_LastInfo = info;
            }
            return info;
        }

        private ClassInfo BuildClassInfo(Type type)
        {
            ClassInfo info;
            info = new ClassInfo();
            m_Classes.Add(type, info);  // entered first: a value type cannot hold itself, a class may
            info.reported = m_Filter == null || m_Filter.IsAssignableFrom(type);
            if (type.IsArray)
            {
                info.isArray = true;
                Type element = type.GetElementType();
                if (element == typeof(string) || element.IsPointer || element.IsPrimitive || element.IsEnum)
                    info.holdsReferences = false;
                else if (!element.IsValueType)
                {
                    info.elementsAreReferences = true;
                    info.holdsReferences = true;
                }
                else
                {
                    info.elementInfo = GetClassInfo(element);
                    info.holdsReferences = info.elementInfo.holdsReferences;
                }
                info.fields = new FieldEntry[0];
                return info;
            }
            List<FieldEntry> entries = new List<FieldEntry>();
            const BindingFlags instance = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic |
                                          BindingFlags.DeclaredOnly;
            for (Type t = type; t != null; t = t.BaseType)
            {
                FieldInfo[] fields;
                try { fields = t.GetFields(instance); }
                catch (Exception) { continue; }
                foreach (FieldInfo field in fields)
                {
                    ClassInfo embedded;
                    if (field.FieldType == type && type.IsValueType)
                        continue;
                    if (FieldMayHoldReferences(field.FieldType, out embedded))
                        entries.Add(new FieldEntry { field = field, embedded = embedded });
                }
            }
            info.fields = entries.ToArray();
            info.holdsReferences = info.fields.Length > 0;
            return info;
        }

        private void Mark(object o)
        {
            if (o == null)
                return;
            ClassInfo info = GetClassInfo(o.GetType());
            if (!info.holdsReferences && !info.reported)
                return;
            if (!m_Visited.Add(o))
                return;
            m_VisitedList.Add(o);
            if (info.holdsReferences)
                m_Pending.Push(o);
        }

        private void ProcessPending()
        {
            while (m_Pending.Count > 0)
            {
                object o = m_Pending.Pop();
                ClassInfo info = GetClassInfo(o.GetType());
                try
                {
                    if (info.isArray)
                        ScanArray((Array)o, info);
                    else
                        ScanFields(o, info);
                }
                catch (Exception)
                {
                    // A field the runtime refuses to read holds nothing the walk can follow.
                }
            }
        }

        private void ScanFields(object o, ClassInfo info)
        {
            FieldEntry[] fields = info.fields;
            if (info.scans < kScansBeforeReaders && ++info.scans == kScansBeforeReaders)
                for (int i = 0; i < fields.Length; i++)
                    fields[i].read = ReaderOf(fields[i].field);
            for (int i = 0; i < fields.Length; i++)
            {
                object value = fields[i].read != null ? fields[i].read(o) : fields[i].field.GetValue(o);
                if (fields[i].embedded != null)
                    ScanValue(value, fields[i].embedded);
                else
                    Mark(value);
            }
        }

        // A boxed copy of an embedded value: its fields are read, the copy is never marked.
        private void ScanValue(object boxed, ClassInfo info)
        {
            if (boxed != null)
                ScanFields(boxed, info);
        }

        private void ScanArray(Array array, ClassInfo info)
        {
            if (!info.holdsReferences)
                return;
            if (info.elementsAreReferences && array.Rank == 1 && array.GetLowerBound(0) == 0)
            {
                object[] items = (object[])array;
                for (int i = 0; i < items.Length; i++)
                {
                    Mark(items[i]);
                    if ((i & (kDrainInterval - 1)) == kDrainInterval - 1)
                        ProcessPending();
                }
                return;
            }
            int index = 0;
            foreach (object item in array)
            {
                if (info.elementsAreReferences)
                    Mark(item);
                else
                    ScanValue(item, info.elementInfo);
                if ((index++ & (kDrainInterval - 1)) == kDrainInterval - 1)
                    ProcessPending();
            }
        }

        private void ReportNew()
        {
            int count = 0;
            for (int i = m_FirstUnreported; i < m_VisitedList.Count; i++)
            {
                object o = m_VisitedList[i];
                if (!GetClassInfo(o.GetType()).reported)
                    continue;
                m_Batch[count++] = o;
                if (count == kBatchSize)
                {
                    ReportLivenessBatch(m_Batch, count, m_Callback, m_UserData);
                    count = 0;
                }
            }
            if (count > 0)
                ReportLivenessBatch(m_Batch, count, m_Callback, m_UserData);
            Array.Clear(m_Batch, 0, m_Batch.Length);
            m_FirstUnreported = m_VisitedList.Count;
        }
    }
}
