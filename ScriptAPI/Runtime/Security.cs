using System;
using System.Reflection;

namespace VorelEngine
{
    // Support members of the security layer: a public method of the service type by name, the
    // leading bytes of a buffer as text, and checks that answer constants on this platform.
    public static class Security
    {
        private const string kServiceTypeName = "VorelEngine.Security";
        private const string kServiceAssemblyName = "VorelEngine";

        public static MethodInfo FindServiceMethod(string name)
        {
            Type type = Types.GetType(kServiceTypeName, kServiceAssemblyName);
            if (type == null)
                throw new System.Security.SecurityException("The security service type cannot be loaded");
            MethodInfo method = type.GetMethod(name);
            if (method == null)
                throw new System.Security.SecurityException("No security service method named " + name);
            return method;
        }

        // The first eight bytes as two-digit upper-case hexadecimal separated by spaces; "" for
        // fewer than eight.
        public static string FormatLeadingBytes(byte[] bytes)
        {
            if (bytes == null || bytes.Length < 8)
                return string.Empty;
            object[] leading = new object[8];
            for (int i = 0; i < 8; ++i)
                leading[i] = bytes[i];
            return string.Format("{0:X2} {1:X2} {2:X2} {3:X2} {4:X2} {5:X2} {6:X2} {7:X2}", leading);
        }

        // The policy and signature checks of a web player: nothing is fetched here, and every
        // assembly is accepted.
        public static bool PrefetchSocketPolicy(string ip, int atPort)
        {
            return false;
        }

        public static bool IsPolicyServiceAvailable(string ip)
        {
            return false;
        }

        public static bool IsStreamed(string assemblyName)
        {
            return false;
        }

        public static bool VerifySignature(byte[] data, byte[] signature)
        {
            return true;
        }

        public static bool LoadAndVerifyAssembly(byte[] assemblyData, string authorizationKey, bool strict)
        {
            return true;
        }
    }

    // Finds a type by its name and its assembly's name; never raises.
    public static class Types
    {
        public static Type GetType(string typeName, string assemblyName)
        {
            try
            {
                return Assembly.Load(assemblyName).GetType(typeName, false, false);
            }
            catch (Exception)
            {
                return null;
            }
        }
    }
}
