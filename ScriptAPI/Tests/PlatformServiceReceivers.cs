using System;
using System.Collections;
using System.Collections.Generic;
using System.Linq;
using VorelEngine;
using VorelEngine.SocialPlatforms.GameCenter;

namespace VorelTests
{
    // The native platform-service tests observe the GameCenter receivers through these callbacks:
    // every answer becomes one line of the log.
    public static class GameCenterReceiverLog
    {
        static readonly List<string> s_Log = new List<string>();

        public static void Install()
        {
            s_Log.Clear();
            GameCenterPlatform.s_AuthenticateCallback = r => s_Log.Add("Authenticate " + r);
            GameCenterPlatform.s_FriendsCallback = r => s_Log.Add("Friends " + r + " " + Profiles(GameCenterPlatform.s_friends));
            GameCenterPlatform.s_UsersCallback = u => s_Log.Add("Users " + Profiles(u));
            GameCenterPlatform.s_AchievementDescriptionLoaderCallback = d => s_Log.Add("Descriptions " + string.Join(",",
                d.Select(x => x.m_Identifier + ":" + x.m_Title + ":" + x.m_AchievedDescription + ":" + x.m_UnachievedDescription +
                              ":" + x.m_Hidden + ":" + x.m_Points + ":" + (x.m_Image == null ? "null" : "image")).ToArray()));
            GameCenterPlatform.s_AchievementLoaderCallback = a => s_Log.Add("Achievements " + string.Join(",",
                a.Select(x => x.m_Identifier + ":" + x.m_PercentCompleted + ":" + x.m_Completed + ":" + x.m_Hidden + ":" +
                              x.m_LastReportedDate).ToArray()));
            GameCenterPlatform.s_ProgressCallback = r => s_Log.Add("Progress " + r);
            GameCenterPlatform.s_ScoreCallback = r => s_Log.Add("Score " + r);
            GameCenterPlatform.s_ScoreLoaderCallback = s => s_Log.Add("Scores " + Scores(s));
            GameCenterPlatform.s_LeaderboardCallback = r => s_Log.Add("Leaderboard " + r);
            GameCenterPlatform.s_ResetAchievements = r => s_Log.Add("Reset " + r);
        }

        public static void SetFriendsArrayLength(int length)
        {
            GameCenterPlatform.s_friends = new GcUserProfileData[length];
        }

        public static string[] Take()
        {
            string[] lines = s_Log.ToArray();
            s_Log.Clear();
            return lines;
        }

        public static Texture2D FriendImage(int index) { return GameCenterPlatform.s_friends[index].m_Image; }
        public static Texture2D UserImage(int index) { return GameCenterPlatform.s_users[index].m_Image; }

        public static GcLeaderboard NewLeaderboard() { return new GcLeaderboard(); }

        public static string DescribeLeaderboard(GcLeaderboard board)
        {
            return "title=" + board.m_Title + " max=" + board.m_MaxRange + " local=" +
                   (board.m_HasLocalScore ? Scores(new[] { board.m_LocalScore }) : "none") + " scores=" +
                   (board.m_Scores == null ? "null" : Scores(board.m_Scores));
        }

        static string Profiles(GcUserProfileData[] profiles)
        {
            return string.Join(",", profiles.Select(p => p.m_UserName + ":" + p.m_UserID + ":" + p.m_IsFriend + ":" +
                                                         (p.m_Image == null ? "null" : "image")).ToArray());
        }

        static string Scores(GcScoreData[] scores)
        {
            return string.Join(",", scores.Select(s => s.m_Category + ":" + s.Value + ":" + s.m_Date + ":" + s.m_FormattedValue +
                                                       ":" + s.m_PlayerID + ":" + s.m_Rank).ToArray());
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
