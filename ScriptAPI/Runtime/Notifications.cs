using System;
using System.Collections;
using System.Runtime.CompilerServices;

namespace VorelEngine
{
    // The platform's calendar-unit bits (a repeat interval).
    public enum CalendarUnit
    {
        Era = 2, Year = 4, Month = 8, Day = 16, Hour = 32, Minute = 64, Second = 128,
        Week = 256, Weekday = 512, WeekdayOrdinal = 1024, Quarter = 2048
    }

    // An index into the platform's calendar identifiers.
    public enum CalendarIdentifier
    {
        GregorianCalendar = 0, BuddhistCalendar = 1, ChineseCalendar = 2, HebrewCalendar = 3, IslamicCalendar = 4,
        IslamicCivilCalendar = 5, JapaneseCalendar = 6, RepublicOfChinaCalendar = 7, PersianCalendar = 8,
        IndianCalendar = 9, ISO8601Calendar = 10
    }

    // The platform's remote-notification type bits.
    [Flags]
    public enum RemoteNotificationType
    {
        None = 0, Badge = 1, Sound = 2, Alert = 4
    }

    // A local notification: its native holder lives from the constructor (or the service call that
    // made the object) to the finalizer.
    public sealed partial class LocalNotification
    {
        // The native holder; the first field.
        internal IntPtr m_Ptr;

        // 2001-01-01 00:00:00 UTC, the platform's reference date, in the class library's ticks.
        private static long m_NSReferenceDateTicks = new DateTime(2001, 1, 1, 0, 0, 0, DateTimeKind.Utc).Ticks;

        public LocalNotification()
        {
            InitWrapper();
        }

        // Universal time (kind Utc), so that n.fireDate = n.fireDate keeps the date in every time
        // zone; a date set in local time is converted to universal time first.
        public DateTime fireDate
        {
            get
            {
                double seconds = GetFireDate();
                long ticks = (long)(seconds * 10000000.0) + m_NSReferenceDateTicks;
                return new DateTime(ticks, DateTimeKind.Utc);
            }
            set
            {
                long ticks = value.ToUniversalTime().Ticks - m_NSReferenceDateTicks;
                SetFireDate(ticks / 10000000.0);
            }
        }

        ~LocalNotification()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void InitWrapper();

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();

        // Seconds since 1 January 2001 UTC.
        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern double GetFireDate();

        [MethodImpl(MethodImplOptions.InternalCall)]
        internal extern void SetFireDate(double dt);

        public extern string timeZone { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CalendarUnit repeatInterval { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern CalendarIdentifier repeatCalendar { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string alertBody { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string alertAction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern bool hasAction { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string alertLaunchImage { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern int applicationIconBadgeNumber { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public extern string soundName { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
        public static extern string defaultSoundName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern IDictionary userInfo { [MethodImpl(MethodImplOptions.InternalCall)] get; [MethodImpl(MethodImplOptions.InternalCall)] set; }
    }

    // A received remote notification (a copy owned by this object until its finalizer).
    public sealed partial class RemoteNotification
    {
        // The native record; the first field.
        internal IntPtr m_Ptr;

        private RemoteNotification()
        {
        }

        ~RemoteNotification()
        {
            Destroy();
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        private extern void Destroy();

        public extern string alertBody { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern bool hasAction { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern int applicationIconBadgeNumber { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern string soundName { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public extern IDictionary userInfo { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }

    // Scheduling local notifications, the received lists and remote-notification registration.
    public sealed partial class NotificationServices
    {
        // New arrays: the count is read once, then one object per index.
        public static LocalNotification[] localNotifications
        {
            get
            {
                int count = localNotificationCount;
                var notifications = new LocalNotification[count];
                for (int i = 0; i < count; i++)
                    notifications[i] = GetLocalNotification(i);
                return notifications;
            }
        }

        public static RemoteNotification[] remoteNotifications
        {
            get
            {
                int count = remoteNotificationCount;
                var notifications = new RemoteNotification[count];
                for (int i = 0; i < count; i++)
                    notifications[i] = GetRemoteNotification(i);
                return notifications;
            }
        }

        public static extern int localNotificationCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern LocalNotification GetLocalNotification(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ScheduleLocalNotification(LocalNotification notification);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void PresentLocalNotificationNow(LocalNotification notification);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelLocalNotification(LocalNotification notification);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CancelAllLocalNotifications();

        public static extern LocalNotification[] scheduledLocalNotifications { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern int remoteNotificationCount { [MethodImpl(MethodImplOptions.InternalCall)] get; }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern RemoteNotification GetRemoteNotification(int index);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearLocalNotifications();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearRemoteNotifications();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RegisterForRemoteNotificationTypes(RemoteNotificationType notificationTypes);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void UnregisterForRemoteNotifications();

        public static extern RemoteNotificationType enabledRemoteNotificationTypes { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern byte[] deviceToken { [MethodImpl(MethodImplOptions.InternalCall)] get; }
        public static extern string registrationError { [MethodImpl(MethodImplOptions.InternalCall)] get; }
    }
}
