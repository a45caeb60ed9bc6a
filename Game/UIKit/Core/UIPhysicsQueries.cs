using System;
using System.Reflection;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The physics query the event camera's widget-depth hit test makes: every hit along a ray. The
    // script API's public Physics.RaycastAll(Ray, float, int) is used when the engine assembly has
    // it; until then the same native query behind it. Both are bound once into a delegate, so a
    // cast costs one delegate call over the query.
    public static class UIPhysicsQueries
    {
        delegate RaycastHit[] NativeRaycastAll(ref Vector3 origin, ref Vector3 direction, float distance, int layerMask);

        static readonly Func<Ray, float, int, RaycastHit[]> s_PublicCast = BindPublic();
        static readonly NativeRaycastAll s_NativeCast = s_PublicCast == null ? BindNative() : null;

        public static RaycastHit[] RaycastAll(Ray ray, float distance, int layerMask)
        {
            if (s_PublicCast != null)
                return s_PublicCast(ray, distance, layerMask);
            Vector3 origin = ray.origin, direction = ray.direction;
            return s_NativeCast(ref origin, ref direction, distance, layerMask);
        }

        static Func<Ray, float, int, RaycastHit[]> BindPublic()
        {
            MethodInfo method = typeof(Physics).GetMethod("RaycastAll", BindingFlags.Public | BindingFlags.Static, null,
                                                          new[] { typeof(Ray), typeof(float), typeof(int) }, null);
            return method == null ? null
                                  : (Func<Ray, float, int, RaycastHit[]>)Delegate.CreateDelegate(typeof(Func<Ray, float, int, RaycastHit[]>), method);
        }

        static NativeRaycastAll BindNative()
        {
            MethodInfo method = typeof(Physics).GetMethod("INTERNAL_CALL_RaycastAll", BindingFlags.NonPublic | BindingFlags.Static);
            if (method == null)
                throw new MissingMethodException("Physics", "RaycastAll");
            return (NativeRaycastAll)Delegate.CreateDelegate(typeof(NativeRaycastAll), method);
        }
    }
}
