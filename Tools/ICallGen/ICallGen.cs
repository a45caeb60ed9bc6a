// Generates the internal-call table from the managed declarations: every method with the
// internal-call implementation flag in the given assemblies gets a prototype of its native body,
// a registration through a thunk, and a manifest line. Also lists the shared value records
// (assembly attribute SharedRecord) with their fields, for the layout cross-check.
//
// ICallGen -out <dir> -function <name> -header <include> [-r <folder>]... assembly...
using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Text;

namespace VorelTools
{
    internal sealed class GeneratorError : Exception
    {
        public GeneratorError(string message) : base(message) { }
    }

    internal sealed class InternalCall
    {
        public string FullName;     // "VorelEngine.Object::CompareBaseObjectsInternal"
        public string NativeName;   // "ICall_VorelEngine_Object_CompareBaseObjectsInternal"
        public string ReturnType;
        public List<string> ParameterTypes = new List<string>();
        public List<string> ParameterNames = new List<string>();
        public bool Raw;
        public string Signature;
    }

    internal static class Program
    {
        private static readonly List<string> s_ReferenceFolders = new List<string>();
        private static readonly Dictionary<Type, string> s_Records = new Dictionary<Type, string>();
        private static readonly List<Type> s_RecordOrder = new List<Type>();

        private static int Main(string[] args)
        {
            string outDir = null, function = null;
            List<string> headers = new List<string>();
            List<string> assemblies = new List<string>();
            for (int i = 0; i < args.Length; i++)
            {
                if (args[i] == "-out" && i + 1 < args.Length) outDir = args[++i];
                else if (args[i] == "-function" && i + 1 < args.Length) function = args[++i];
                else if (args[i] == "-header" && i + 1 < args.Length) headers.Add(args[++i]);
                else if (args[i] == "-r" && i + 1 < args.Length) s_ReferenceFolders.Add(args[++i]);
                else assemblies.Add(args[i]);
            }
            if (outDir == null || function == null || assemblies.Count == 0)
            {
                Console.Error.WriteLine("usage: ICallGen -out <dir> -function <name> -header <include> [-r <folder>]... assembly...");
                return 2;
            }
            AppDomain.CurrentDomain.AssemblyResolve += Resolve;
            try
            {
                List<Assembly> loaded = assemblies.Select(a => Assembly.LoadFrom(Path.GetFullPath(a))).ToList();
                foreach (Assembly assembly in loaded)
                    CollectRecords(assembly);
                foreach (Assembly assembly in loaded)
                    foreach (AssemblyName reference in assembly.GetReferencedAssemblies())
                    {
                        Assembly referenced = TryLoad(reference);
                        if (referenced != null)
                            CollectRecords(referenced);
                    }
                List<InternalCall> calls = new List<InternalCall>();
                Dictionary<string, string> seen = new Dictionary<string, string>();
                for (int a = 0; a < loaded.Count; a++)
                    CollectCalls(loaded[a], assemblies[a], calls, seen);
                Directory.CreateDirectory(outDir);
                WriteFile(Path.Combine(outDir, "ICallPrototypes.gen.h"), Prototypes(calls, headers));
                WriteFile(Path.Combine(outDir, "ICallTable.gen.cpp"), Table(calls, function));
                WriteFile(Path.Combine(outDir, "ICallManifest.gen.txt"), Manifest(calls));
                WriteFile(Path.Combine(outDir, "ICallRecords.gen.inc"), Records());
                return 0;
            }
            catch (GeneratorError error)
            {
                Console.Error.WriteLine("ICallGen: error: " + error.Message);
                return 1;
            }
        }

        private static Assembly Resolve(object sender, ResolveEventArgs args)
        {
            return TryLoad(new AssemblyName(args.Name));
        }

        private static Assembly TryLoad(AssemblyName name)
        {
            foreach (Assembly assembly in AppDomain.CurrentDomain.GetAssemblies())
                if (assembly.GetName().Name == name.Name)
                    return assembly;
            foreach (string folder in s_ReferenceFolders)
            {
                string path = Path.Combine(folder, name.Name + ".dll");
                if (File.Exists(path))
                    return Assembly.LoadFrom(path);
            }
            return null;
        }

        private static void CollectRecords(Assembly assembly)
        {
            foreach (CustomAttributeData data in assembly.GetCustomAttributesData())
            {
                if (data.AttributeType.Name != "SharedRecordAttribute" || data.ConstructorArguments.Count != 2)
                    continue;
                Type type = (Type)data.ConstructorArguments[0].Value;
                string native = (string)data.ConstructorArguments[1].Value;
                if (s_Records.ContainsKey(type))
                    continue;
                s_Records.Add(type, native);
                s_RecordOrder.Add(type);
            }
        }

        private static string ManagedTypeName(Type type)
        {
            // Nested classes are named "Outer/Inner" by the runtime.
            string name = type.Name;
            for (Type outer = type.DeclaringType; outer != null; outer = outer.DeclaringType)
            {
                name = outer.Name + "/" + name;
                type = outer;
            }
            return String.IsNullOrEmpty(type.Namespace) ? name : type.Namespace + "." + name;
        }

        private static string Identifier(string text)
        {
            StringBuilder builder = new StringBuilder();
            foreach (char c in text)
                builder.Append(char.IsLetterOrDigit(c) ? c : '_');
            return builder.ToString();
        }

        private static void CollectCalls(Assembly assembly, string file, List<InternalCall> calls, Dictionary<string, string> seen)
        {
            Type[] types;
            try { types = assembly.GetTypes(); }
            catch (ReflectionTypeLoadException e) { types = e.Types.Where(t => t != null).ToArray(); }
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static |
                                     BindingFlags.Instance | BindingFlags.DeclaredOnly;
            foreach (Type type in types.OrderBy(t => ManagedTypeName(t), StringComparer.Ordinal))
            {
                IEnumerable<MethodBase> methods = type.GetMethods(all).Cast<MethodBase>().Concat(type.GetConstructors(all));
                foreach (MethodBase method in methods.OrderBy(m => m.MetadataToken))
                {
                    if ((method.MethodImplementationFlags & MethodImplAttributes.InternalCall) == 0)
                        continue;
                    string typeName = ManagedTypeName(type);
                    string fullName = typeName + "::" + method.Name;
                    string where = file + ": " + fullName;
                    if (method.IsGenericMethodDefinition || type.IsGenericTypeDefinition)
                        throw new GeneratorError(where + ": a generic internal call cannot be bound by name");
                    string previous;
                    if (seen.TryGetValue(fullName, out previous))
                        throw new GeneratorError(where + ": a second internal call of this full name (the first is in " + previous + ")");
                    seen.Add(fullName, file);
                    calls.Add(Describe(method, type, typeName, fullName, where));
                }
            }
        }

        private static InternalCall Describe(MethodBase method, Type type, string typeName, string fullName, string where)
        {
            InternalCall call = new InternalCall();
            call.FullName = fullName;
            call.NativeName = "ICall_" + Identifier(typeName.Replace("/", "_")) + "_" + Identifier(method.Name);
            MethodInfo info = method as MethodInfo;
            call.ReturnType = info == null ? "void" : NativeType(info.ReturnType, where);
            List<string> signature = new List<string>();
            if (!method.IsStatic)
            {
                call.ParameterTypes.Add(type.IsValueType ? RecordName(type, where) + "*" : "MonoObject*");
                call.ParameterNames.Add("self");
            }
            foreach (ParameterInfo parameter in method.GetParameters())
            {
                call.ParameterTypes.Add(NativeType(parameter.ParameterType, where));
                call.ParameterNames.Add(Identifier(parameter.Name ?? ("arg" + parameter.Position)));
                signature.Add(parameter.ParameterType.Name + " " + parameter.Name);
            }
            call.Raw = HasRawAttribute(method.GetCustomAttributesData());
            // An attribute written on a property applies to each of its internal-call accessors.
            PropertyInfo owner = info == null || !info.IsSpecialName ? null : OwningProperty(info, type);
            if (owner != null && HasRawAttribute(owner.GetCustomAttributesData()))
                call.Raw = true;
            call.Signature = (method.IsStatic ? "static " : "") + (info == null ? "void" : info.ReturnType.Name) + " " +
                             method.Name + "(" + String.Join(", ", signature) + ")";
            return call;
        }

        private static bool HasRawAttribute(IList<CustomAttributeData> attributes)
        {
            return attributes.Any(d => d.AttributeType.Name == "RawInternalCallAttribute");
        }

        private static PropertyInfo OwningProperty(MethodInfo accessor, Type type)
        {
            const BindingFlags all = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Static |
                                     BindingFlags.Instance | BindingFlags.DeclaredOnly;
            foreach (PropertyInfo property in type.GetProperties(all))
                if (property.GetGetMethod(true) == accessor || property.GetSetMethod(true) == accessor)
                    return property;
            return null;
        }

        private static string RecordName(Type type, string where)
        {
            string native;
            if (!s_Records.TryGetValue(type, out native))
                throw new GeneratorError(where + ": struct " + type.FullName + " has no row in the shared-record catalogue");
            return native;
        }

        private static string NativeType(Type type, string where)
        {
            if (type.IsByRef)
                return NativeType(type.GetElementType(), where) + "*";
            if (type.IsPointer)
                return NativeType(type.GetElementType(), where) + "*";
            if (type.IsArray)
                return "MonoArray*";
            if (type.IsGenericParameter || type.ContainsGenericParameters)
                throw new GeneratorError(where + ": a generic parameter type cannot cross an internal call");
            if (type.IsEnum)
                type = Enum.GetUnderlyingType(type);
            if (type == typeof(void)) return "void";
            if (type == typeof(bool)) return "MonoBoolean";
            if (type == typeof(sbyte)) return "int8_t";
            if (type == typeof(byte)) return "uint8_t";
            if (type == typeof(short)) return "int16_t";
            if (type == typeof(ushort)) return "uint16_t";
            if (type == typeof(char)) return "uint16_t";
            if (type == typeof(int)) return "int32_t";
            if (type == typeof(uint)) return "uint32_t";
            if (type == typeof(long)) return "int64_t";
            if (type == typeof(ulong)) return "uint64_t";
            if (type == typeof(float)) return "float";
            if (type == typeof(double)) return "double";
            if (type == typeof(IntPtr) || type == typeof(UIntPtr)) return "void*";
            if (type == typeof(string)) return "MonoString*";
            if (type.IsValueType)
                return RecordName(type, where);
            return "MonoObject*";
        }

        private static string Parameters(InternalCall call, bool withNames)
        {
            List<string> parts = new List<string>();
            for (int i = 0; i < call.ParameterTypes.Count; i++)
                parts.Add(withNames ? call.ParameterTypes[i] + " " + call.ParameterNames[i] : call.ParameterTypes[i]);
            return String.Join(", ", parts);
        }

        private static string Prototypes(List<InternalCall> calls, List<string> headers)
        {
            StringBuilder text = new StringBuilder();
            text.Append("// Generated by ICallGen from the managed declarations; do not edit.\n#pragma once\n\n");
            text.Append("#include \"Runtime/Mono/ScriptingTypes.h\"\n");
            foreach (string header in headers)
                text.Append("#include \"" + header + "\"\n");
            text.Append("\n#include <cstdint>\n#include <type_traits>\n\n");
            foreach (Type record in s_RecordOrder)
                text.Append("static_assert(std::is_trivially_copyable<" + s_Records[record] + ">::value, \"" +
                            s_Records[record] + " crosses internal calls by value\");\n");
            foreach (InternalCall call in calls)
                text.Append("// " + call.FullName + "\n" + call.ReturnType + " " + call.NativeName + "(" + Parameters(call, true) + ");\n");
            return text.ToString();
        }

        private static string Table(List<InternalCall> calls, string function)
        {
            StringBuilder text = new StringBuilder();
            text.Append("// Generated by ICallGen from the managed declarations; do not edit.\n");
            text.Append("#include \"ICallPrototypes.gen.h\"\n#include \"Runtime/Mono/ScriptingICallSupport.h\"\n\n");
            text.Append("#include <exception>\n\n");
            text.Append("namespace\n{\n");
            foreach (InternalCall call in calls)
            {
                string args = String.Join(", ", call.ParameterNames);
                if (IsBareInRelease(call))
                    text.Append("#if VOREL_RAW_CALL_GUARD\n");
                text.Append(call.ReturnType + " Thunk_" + call.NativeName + "(" + Parameters(call, true) + ")\n{\n");
                text.Append("    ICallScope scope(\"" + call.FullName + "\", " + (call.Raw ? "true" : "false") + ");\n");
                text.Append("    try\n    {\n");
                if (call.ReturnType == "void")
                    text.Append("        " + call.NativeName + "(" + args + ");\n        return;\n");
                else if (call.ReturnType == "MonoBoolean")
                    text.Append("        return " + call.NativeName + "(" + args + ") ? 1 : 0;\n");
                else
                    text.Append("        return " + call.NativeName + "(" + args + ");\n");
                text.Append("    }\n");
                text.Append("    catch (const ScriptingRaise& raise)\n    {\n        SetPendingScriptingRaise(raise);\n    }\n");
                text.Append("    catch (const std::exception& error)\n    {\n        SetPendingICallFailure(\"" + call.FullName + "\", error.what());\n    }\n");
                text.Append("    catch (...)\n    {\n        SetPendingICallFailure(\"" + call.FullName + "\", nullptr);\n    }\n");
                if (call.ReturnType != "void")
                    text.Append("    return {};\n");
                text.Append("}\n");
                if (IsBareInRelease(call))
                    text.Append("#endif\n");
                text.Append("\n");
            }
            text.Append("}\n\n");
            text.Append("void " + function + "()\n{\n");
            foreach (InternalCall call in calls)
            {
                string register = "    " + (call.Raw ? "RegisterRawInternalCall" : "RegisterInternalCall") + "(\"" + call.FullName +
                                  "\", reinterpret_cast<const void*>(&";
                if (IsBareInRelease(call))
                    text.Append("#if !VOREL_RAW_CALL_GUARD\n" + register + call.NativeName + "));\n#else\n" + register + "Thunk_" + call.NativeName +
                                "));\n#endif\n");
                else
                    text.Append(register + "Thunk_" + call.NativeName + "));\n");
            }
            text.Append("}\n");
            return text.ToString();
        }

        // A raw fast call never raises (it answers false and the regular call raises), so builds
        // without the raw-call guard register its body itself, one call less on the hottest calls;
        // guarded builds (debug, the sanitizer tree) keep the thunk, which marks the raw call.
        private static bool IsBareInRelease(InternalCall call)
        {
            return call.Raw && call.NativeName.EndsWith("_Fast");
        }

        private static string Manifest(List<InternalCall> calls)
        {
            StringBuilder text = new StringBuilder();
            foreach (InternalCall call in calls)
                text.Append(call.FullName + "\t" + call.Signature + (call.Raw ? "\traw" : "") + "\n");
            return text.ToString();
        }

        private static string Records()
        {
            StringBuilder text = new StringBuilder();
            text.Append("// Generated by ICallGen: VOREL_SHARED_RECORD(native, \"managed\") and\n");
            text.Append("// VOREL_SHARED_RECORD_FIELD(native, \"managed\", field) for every catalogue row.\n");
            const BindingFlags fields = BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.Instance | BindingFlags.DeclaredOnly;
            foreach (Type record in s_RecordOrder)
            {
                string managed = ManagedTypeName(record);
                text.Append("VOREL_SHARED_RECORD(" + s_Records[record] + ", \"" + managed + "\")\n");
                foreach (FieldInfo field in record.GetFields(fields).OrderBy(f => f.MetadataToken))
                    text.Append("VOREL_SHARED_RECORD_FIELD(" + s_Records[record] + ", \"" + managed + "\", " + field.Name + ")\n");
            }
            return text.ToString();
        }

        private static void WriteFile(string path, string content)
        {
            File.WriteAllText(path, content);
        }
    }
}
