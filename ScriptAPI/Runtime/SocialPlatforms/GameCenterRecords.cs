using System.Runtime.InteropServices;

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
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GcAchievementData
    {
        public string m_Identifier;
        public double m_PercentCompleted;
        public int m_Completed;
        public int m_Hidden;
        public int m_LastReportedDate;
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
    }
}
