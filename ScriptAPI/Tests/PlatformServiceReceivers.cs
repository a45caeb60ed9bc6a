using System;
using System.Collections;
using System.Collections.Generic;
using System.Linq;
using VorelEngine;
using VorelEngine.SocialPlatforms;
using VorelEngine.SocialPlatforms.GameCenter;
using VorelEngine.SocialPlatforms.Impl;

namespace VorelTests
{
    // The native platform-service tests observe the GameCenter receivers through these callbacks:
    // every answer becomes one line of the log. A receiver empties the slot it answers, so each
    // answer arms every slot again.
    public static class GameCenterReceiverLog
    {
        static readonly List<string> s_Log = new List<string>();
        static readonly DateTime s_Epoch = new DateTime(1970, 1, 1, 0, 0, 0, DateTimeKind.Utc);

        public static void Install()
        {
            s_Log.Clear();
            Arm();
        }

        static void Heard(string line)
        {
            s_Log.Add(line);
            Arm();
        }

        static void Arm()
        {
            GameCenterPlatform.s_AuthenticateCallback = r => Heard("Authenticate " + r);
            GameCenterPlatform.s_FriendsCallback = r => Heard("Friends " + r + " " + Profiles(GameCenterPlatform.s_friends));
            GameCenterPlatform.s_UsersCallback = u => Heard("Users " + Profiles(u));
            GameCenterPlatform.s_AchievementDescriptionLoaderCallback = d => Heard("Descriptions " + string.Join(",",
                d.Select(x => x.id + ":" + x.title + ":" + x.achievedDescription + ":" + x.unachievedDescription +
                              ":" + Bit(x.hidden) + ":" + x.points + ":" + (x.image == null ? "null" : "image")).ToArray()));
            GameCenterPlatform.s_AchievementLoaderCallback = a => Heard("Achievements " + string.Join(",",
                a.Select(x => x.id + ":" + x.percentCompleted + ":" + Bit(x.completed) + ":" + Bit(x.hidden) + ":" +
                              Seconds(x.lastReportedDate)).ToArray()));
            GameCenterPlatform.s_ProgressCallback = r => Heard("Progress " + r);
            GameCenterPlatform.s_ScoreCallback = r => Heard("Score " + r);
            GameCenterPlatform.s_ScoreLoaderCallback = s => Heard("Scores " + Scores(s));
            GameCenterPlatform.s_LeaderboardCallback = r => Heard("Leaderboard " + r);
            GameCenterPlatform.s_ResetAchievements = r => Heard("Reset " + r);
        }

        public static void SetFriendsArrayLength(int length)
        {
            GameCenterPlatform.s_friends = new UserProfile[length];
        }

        public static string[] Take()
        {
            string[] lines = s_Log.ToArray();
            s_Log.Clear();
            return lines;
        }

        public static Texture2D FriendImage(int index) { return GameCenterPlatform.s_friends[index].image; }
        public static Texture2D UserImage(int index) { return GameCenterPlatform.s_users[index].image; }

        public static GcLeaderboard NewLeaderboard() { return new GcLeaderboard(new Leaderboard()); }

        public static string DescribeLeaderboard(GcLeaderboard query)
        {
            Leaderboard board = query.m_GenericLeaderboard;
            return "title=" + board.title + " max=" + board.maxRange + " local=" + Scores(new[] { board.localUserScore }) +
                   " scores=" + (board.scores == null ? "null" : Scores(board.scores));
        }

        static int Bit(bool value) { return value ? 1 : 0; }
        static long Seconds(DateTime date) { return (long)(date - s_Epoch).TotalSeconds; }

        static string Profiles(IUserProfile[] profiles)
        {
            return string.Join(",", profiles.Select(p => p.userName + ":" + p.id + ":" + Bit(p.isFriend) + ":" +
                                                         (p.image == null ? "null" : "image")).ToArray());
        }

        static string Scores(IScore[] scores)
        {
            return string.Join(",", scores.Select(s => s.leaderboardID + ":" + s.value + ":" + Seconds(s.date) + ":" +
                                                       s.formattedValue + ":" + s.userID + ":" + s.rank).ToArray());
        }
    }

    // Managed values for the notification conversions.
    public static class NotificationValues
    {
        public static Hashtable Supported()
        {
            Hashtable table = new Hashtable();
            table["text"] = "caf\u00e9";
            table["date"] = new DateTime(2001, 1, 1, 0, 0, 0, DateTimeKind.Utc);
            table["int"] = 7;
            table["long"] = (1L << 40) + 1;
            table["single"] = 1.5f;
            table["double"] = 2.25;
            table["bool"] = true;
            table["bytes"] = new List<byte> { 1, 2, 255 };
            table["noBytes"] = new List<byte>();
            table["list"] = new ArrayList { 1, "two", null };
            table["generic"] = new Dictionary<string, int> { { "k", 5 } };
            table["missing"] = null;
            return table;
        }

        public static ArrayList MixedBytes() { return new ArrayList { (byte)1, (byte)2, 3, (byte)4 }; }
        public static Hashtable Unsupported() { Hashtable t = new Hashtable(); t["c"] = 'c'; return t; }
        public static Hashtable NonStringKey() { Hashtable t = new Hashtable(); t[5] = "five"; return t; }

        // "key=Type:value" lines in key order; lists and tables nest in brackets.
        public static string Describe(object value)
        {
            if (value == null)
                return "null";
            Hashtable table = value as Hashtable;
            if (table != null)
            {
                List<string> keys = table.Keys.Cast<string>().ToList();
                keys.Sort(StringComparer.Ordinal);
                return "{" + string.Join(" ", keys.Select(k => k + "=" + Describe(table[k])).ToArray()) + "}";
            }
            ArrayList list = value as ArrayList;
            if (list != null)
                return "[" + string.Join(" ", list.Cast<object>().Select(Describe).ToArray()) + "]";
            if (value is DateTime)
                return "DateTime:" + ((DateTime)value).Ticks;
            return value.GetType().Name + ":" + Convert.ToString(value, System.Globalization.CultureInfo.InvariantCulture);
        }
    }
}
