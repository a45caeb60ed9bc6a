using System;
using System.Runtime.InteropServices;
using VorelEngine.SocialPlatforms.Impl;

namespace VorelEngine.SocialPlatforms.GameCenter
{
    // The records the native GameCenter layer fills and passes to the receivers of
    // GameCenterPlatform; their layouts are the runtime's (checked against the native records).
    [StructLayout(LayoutKind.Sequential)]
    public struct GcUserProfileData
    {
        public string m_UserName;
        public string m_UserID;
        public int m_IsFriend;
        public Texture2D m_Image;

        public UserProfile ToUserProfile()
        {
            return new UserProfile(m_UserName, m_UserID, m_IsFriend == 1, UserState.Offline, m_Image);
        }

        public void AddToArray(ref UserProfile[] array, int number)
        {
            if (array != null && number >= 0 && number < array.Length)
                array[number] = ToUserProfile();
            else
                Debug.Log("Failed to add a user profile: the index " + number + " is outside the array.");
        }
    }

    // Dates of the records are whole seconds since 1970-01-01 00:00:00.
    internal static class GcDates
    {
        static readonly DateTime s_Epoch = new DateTime(1970, 1, 1, 0, 0, 0, 0, DateTimeKind.Utc);

        internal static DateTime FromSeconds(int seconds) { return s_Epoch.AddSeconds(seconds); }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementDescriptionData
    {
        public string m_Identifier;
        public string m_Title;
        public Texture2D m_Image;
        public string m_AchievedDescription;
        public string m_UnachievedDescription;
        public int m_Hidden;
        public int m_Points;

        public AchievementDescription ToAchievementDescription()
        {
            return new AchievementDescription(m_Identifier, m_Title, m_Image, m_AchievedDescription, m_UnachievedDescription,
                                              m_Hidden != 0, m_Points);
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;

        public Achievement ToAchievement()
        {
            return new Achievement(m_Identifier, m_PercentCompleted, m_Completed != 0, m_Hidden != 0,
                                   GcDates.FromSeconds(m_LastReportedDate));
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcScoreData
    {
        public string m_Category;
        public int m_ValueLow;
        public int m_ValueHigh;
        public int m_Date;
        public string m_FormattedValue;
        public string m_PlayerID;
        public int m_Rank;

        // The 64-bit score: the high word shifted left 32 plus the low word taken unsigned.
        public long Value
        {
            get { return ((long)m_ValueHigh << 32) + (long)(uint)m_ValueLow; }
        }

        public Score ToScore()
        {
            return new Score(m_Category, Value, m_PlayerID, GcDates.FromSeconds(m_Date), m_FormattedValue, m_Rank);
        }
    }
}
