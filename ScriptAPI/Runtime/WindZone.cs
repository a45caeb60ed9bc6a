using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // A zone of wind that trees and particles feel: directional along its forward axis, or spherical
    // around its position within a radius. The settings are stored exactly as given: no range check,
    // and a change is felt at the next wind computation.
    public sealed class WindZone : Component
    {
        public WindZone()
        {
        }

        public extern WindZoneMode mode
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // The reach of a spherical zone in world units.
        public extern float radius
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float windMain
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float windTurbulence
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        // How far the pulse swings the strength (0: a steady wind).
        public extern float windPulseMagnitude
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        public extern float windPulseFrequency
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }
    }
}
