using System.Runtime.CompilerServices;

namespace VorelTests
{
    // Deliveries to the received notification lists and the device token, as the platform makes them.
    public static class NotificationCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeliverLocal(VorelEngine.LocalNotification notification);

        // A payload {"aps": {"alert", "badge", "sound"}, "extra": extraValue}.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DeliverRemote(string alert, int badge, string sound, string extraValue);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void InitTables();

        // Null clears the token.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetDeviceToken(byte[] bytes);
    
        // The platform's answer that the registration for remote notifications failed.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FailRegistration(string description);
    }
}
