using System;
using System.Collections;
using NUnit.Framework;
using VorelEngine;

namespace VorelTests
{
    // Local and remote notifications through the script calls over the notification stand-in.
    [TestFixture]
    public class NotificationTests
    {
        [SetUp]
        public void Clear()
        {
            NotificationCalls.InitTables();
            NotificationServices.CancelAllLocalNotifications();
            NotificationServices.ClearLocalNotifications();
            NotificationServices.ClearRemoteNotifications();
        }

        [Test]
        public void LocalFieldsRoundTripAndNullMeansNone()
        {
            var n = new LocalNotification();
            n.SetFireDate(123456.5);
            n.timeZone = "Europe/Oslo";
            n.repeatInterval = CalendarUnit.Day;
            n.repeatCalendar = CalendarIdentifier.JapaneseCalendar;
            n.alertBody = "body é";
            n.alertAction = "open";
            n.hasAction = false;
            n.alertLaunchImage = "launch.png";
            n.applicationIconBadgeNumber = 7;
            n.soundName = "ping.caf";
            Assert.AreEqual(123456.5, n.GetFireDate());
            Assert.AreEqual("Europe/Oslo", n.timeZone);
            Assert.AreEqual(CalendarUnit.Day, n.repeatInterval);
            Assert.AreEqual(CalendarIdentifier.JapaneseCalendar, n.repeatCalendar);
            Assert.AreEqual("body é", n.alertBody);
            Assert.AreEqual("open", n.alertAction);
            Assert.IsFalse(n.hasAction);
            Assert.AreEqual("launch.png", n.alertLaunchImage);
            Assert.AreEqual(7, n.applicationIconBadgeNumber);
            Assert.AreEqual("ping.caf", n.soundName);
            n.timeZone = null;
            n.alertBody = null;
            n.alertAction = null;
            n.alertLaunchImage = null;
            n.soundName = null;
            Assert.IsNull(n.timeZone);
            Assert.IsNull(n.alertBody);
            Assert.IsNull(n.alertAction);
            Assert.IsNull(n.alertLaunchImage);
            Assert.IsNull(n.soundName);
            Assert.IsNotNull(LocalNotification.defaultSoundName);
        }

        [Test]
        public void UserInfoRoundTripsAndRefusesOtherTypes()
        {
            var n = new LocalNotification();
            var nested = new Hashtable();
            nested["inner"] = 3;
            var info = new Hashtable();
            info["s"] = "text";
            info["i"] = 42;
            info["l"] = long.MinValue + 5;
            info["d"] = 2.5;
            info["a"] = new ArrayList { "x", 1 };
            info["h"] = nested;
            n.userInfo = info;
            IDictionary back = n.userInfo;
            Assert.AreEqual("text", back["s"]);
            Assert.AreEqual(42, Convert.ToInt32(back["i"]));
            Assert.AreEqual(long.MinValue + 5, Convert.ToInt64(back["l"]));
            Assert.AreEqual(2.5, Convert.ToDouble(back["d"]));
            Assert.AreEqual(2, ((IList)back["a"]).Count);
            Assert.AreEqual(3, Convert.ToInt32(((IDictionary)back["h"])["inner"]));
            var bad = new Hashtable();
            bad["obj"] = new object();
            var e = Assert.Throws<VorelException>(() => n.userInfo = bad);
            Assert.AreEqual("Invalid key/value type.", e.Message);
        }

        [Test]
        public void SchedulingReachesTheServiceAndNullRaises()
        {
            Assert.AreEqual(0, NotificationServices.scheduledLocalNotifications.Length);
            var n = new LocalNotification();
            n.alertBody = "scheduled";
            n.SetFireDate(1e9);
            NotificationServices.ScheduleLocalNotification(n);
            LocalNotification[] scheduled = NotificationServices.scheduledLocalNotifications;
            Assert.AreEqual(1, scheduled.Length);
            Assert.AreEqual("scheduled", scheduled[0].alertBody);
            scheduled = null;
            GC.Collect();
            GC.WaitForPendingFinalizers();
            LifecycleCalls.DrainDeferredReleases();
            Assert.AreEqual(1, NotificationServices.scheduledLocalNotifications.Length);
            NotificationServices.CancelLocalNotification(n);
            Assert.AreEqual(0, NotificationServices.scheduledLocalNotifications.Length);
            NotificationServices.ScheduleLocalNotification(n);
            NotificationServices.CancelAllLocalNotifications();
            Assert.AreEqual(0, NotificationServices.scheduledLocalNotifications.Length);
            Assert.Throws<NullReferenceException>(() => NotificationServices.ScheduleLocalNotification(null));
            Assert.Throws<NullReferenceException>(() => NotificationServices.PresentLocalNotificationNow(null));
            Assert.Throws<NullReferenceException>(() => NotificationServices.CancelLocalNotification(null));
            Assert.AreEqual(0, NotificationServices.scheduledLocalNotifications.Length);
        }

        [Test]
        public void ReceivedListsAreCountedReadByIndexAndCleared()
        {
            var local = new LocalNotification();
            local.alertBody = "received";
            NotificationCalls.DeliverLocal(local);
            NotificationCalls.DeliverRemote("remote", 3, "s.caf", "value");
            Assert.AreEqual(1, NotificationServices.localNotificationCount);
            Assert.AreEqual(1, NotificationServices.remoteNotificationCount);
            Assert.AreEqual("received", NotificationServices.GetLocalNotification(0).alertBody);
            RemoteNotification remote = NotificationServices.GetRemoteNotification(0);
            Assert.AreEqual("remote", remote.alertBody);
            Assert.AreEqual(3, remote.applicationIconBadgeNumber);
            Assert.AreEqual("s.caf", remote.soundName);
            Assert.AreEqual("value", remote.userInfo["extra"]);
            foreach (int index in new[] { -1, 1 })
            {
                var e1 = Assert.Throws<VorelException>(() => NotificationServices.GetLocalNotification(index));
                Assert.AreEqual("Index out of bounds.", e1.Message);
                var e2 = Assert.Throws<VorelException>(() => NotificationServices.GetRemoteNotification(index));
                Assert.AreEqual("Index out of bounds.", e2.Message);
            }
            NotificationServices.ClearLocalNotifications();
            NotificationServices.ClearRemoteNotifications();
            Assert.AreEqual(0, NotificationServices.localNotificationCount);
            Assert.AreEqual(0, NotificationServices.remoteNotificationCount);
            Assert.AreEqual("remote", remote.alertBody);
        }

        [Test]
        public void DeviceTokenIsNullBeforeRegistrationAndTheBytesAfter()
        {
            NotificationCalls.SetDeviceToken(null);
            Assert.IsNull(NotificationServices.deviceToken);
            NotificationCalls.SetDeviceToken(new byte[] { 1, 2, 254 });
            CollectionAssert.AreEqual(new byte[] { 1, 2, 254 }, NotificationServices.deviceToken);
            NotificationCalls.SetDeviceToken(null);
        }

        [Test]
        public void RegistrationErrorIsThePlatformsDescriptionUntilTheNextRegistration()
        {
            NotificationServices.RegisterForRemoteNotificationTypes(RemoteNotificationType.Alert | RemoteNotificationType.Badge);
            Assert.IsNull(NotificationServices.registrationError);
            NotificationCalls.FailRegistration("no network é");
            Assert.AreEqual("no network é", NotificationServices.registrationError);
            Assert.IsNull(NotificationServices.deviceToken);
            NotificationCalls.FailRegistration("");
            Assert.AreEqual("unknown error", NotificationServices.registrationError);
            NotificationServices.RegisterForRemoteNotificationTypes(RemoteNotificationType.Sound);
            Assert.IsNull(NotificationServices.registrationError);
            NotificationCalls.FailRegistration("again");
            NotificationServices.UnregisterForRemoteNotifications();
            Assert.IsNull(NotificationServices.registrationError);
        }

        [Test]
        public void DroppedNotificationsAreReleasedOnTheMainThread()
        {
            LifecycleCalls.DrainDeferredReleases();
            DropNotifications(100);
            GC.Collect();
            GC.WaitForPendingFinalizers();
            Assert.GreaterOrEqual(LifecycleCalls.DrainDeferredReleases(), 90);
            Assert.AreEqual(0, LifecycleCalls.DrainDeferredReleases());
        }

        static void DropNotifications(int count)
        {
            for (int i = 0; i < count; ++i)
                new LocalNotification().alertBody = "dropped";
        }
    }
}
