using System;

namespace VorelEngine.SocialPlatforms.Impl
{
    // The social objects every platform answers with: data in fields, read through the interface
    // properties, filled by the platforms through the Set methods. ToString joins the fields with
    // " - ".
    internal static class Placeholders
    {
        // The id of a profile nobody filled; a local user still holding it was never populated.
        internal const string kUserID = "0";
        internal const string kUserName = "Uninitialized";
        // The id of an achievement, score or leaderboard made without one.
        internal const string kID = "unknown";
    }

    public class UserProfile : IUserProfile
    {
        protected string m_UserName;
        protected string m_ID;
        protected Texture2D m_Image;
        protected bool m_IsFriend;
        protected UserState m_State;

        public UserProfile()
        {
            m_UserName = Placeholders.kUserName;
            m_ID = Placeholders.kUserID;
            m_IsFriend = false;
            m_State = UserState.Offline;
            m_Image = new Texture2D(32, 32);
        }

        public UserProfile(string name, string id, bool friend)
            : this(name, id, friend, UserState.Offline, new Texture2D(0, 0))
        {
        }

        public UserProfile(string name, string id, bool friend, UserState state, Texture2D image)
        {
            m_UserName = name;
            m_ID = id;
            m_IsFriend = friend;
            m_State = state;
            m_Image = image;
        }

        public override string ToString()
        {
            return id + " - " + userName + " - " + isFriend + " - " + state;
        }

        public void SetUserName(string name) { m_UserName = name; }
        public void SetUserID(string id) { m_ID = id; }
        public void SetImage(Texture2D image) { m_Image = image; }
        public void SetIsFriend(bool value) { m_IsFriend = value; }
        public void SetState(UserState state) { m_State = state; }

        public string userName { get { return m_UserName; } }
        public string id { get { return m_ID; } }
        public bool isFriend { get { return m_IsFriend; } }
        public UserState state { get { return m_State; } }
        public Texture2D image { get { return m_Image; } }
    }

    public class LocalUser : UserProfile, ILocalUser
    {
        private IUserProfile[] m_Friends;
        private bool m_Authenticated;
        private bool m_Underage;

        public LocalUser()
        {
            m_Friends = new UserProfile[0];
            m_Authenticated = false;
            m_Underage = false;
        }

        public void Authenticate(Action<bool> callback) { ActivePlatform.Instance.Authenticate(this, callback); }
        public void LoadFriends(Action<bool> callback) { ActivePlatform.Instance.LoadFriends(this, callback); }

        public void SetFriends(IUserProfile[] friends) { m_Friends = friends; }
        public void SetAuthenticated(bool value) { m_Authenticated = value; }
        public void SetUnderage(bool value) { m_Underage = value; }

        public IUserProfile[] friends { get { return m_Friends; } }
        public bool authenticated { get { return m_Authenticated; } }
        public bool underage { get { return m_Underage; } }
    }

    public class Achievement : IAchievement
    {
        private string m_Identifier;
        private bool m_Completed;
        private bool m_Hidden;
        private DateTime m_LastReportedDate;
        private double m_PercentCompleted;

        public Achievement() : this(Placeholders.kID, 0.0)
        {
        }

        public Achievement(string id, double percentCompleted)
            : this(id, percentCompleted, false, false, DateTime.MinValue)
        {
        }

        public Achievement(string id, double percentCompleted, bool completed, bool hidden, DateTime lastReportedDate)
        {
            m_Identifier = id;
            m_PercentCompleted = percentCompleted;
            m_Completed = completed;
            m_Hidden = hidden;
            m_LastReportedDate = lastReportedDate;
        }

        public override string ToString()
        {
            return m_Identifier + " - " + m_PercentCompleted + " - " + m_Completed + " - " + m_Hidden + " - " + m_LastReportedDate;
        }

        public void ReportProgress(Action<bool> callback) { ActivePlatform.Instance.ReportProgress(m_Identifier, m_PercentCompleted, callback); }

        public void SetCompleted(bool value) { m_Completed = value; }
        public void SetHidden(bool value) { m_Hidden = value; }
        public void SetLastReportedDate(DateTime date) { m_LastReportedDate = date; }

        public string id { get { return m_Identifier; } set { m_Identifier = value; } }
        public double percentCompleted { get { return m_PercentCompleted; } set { m_PercentCompleted = value; } }
        public bool completed { get { return m_Completed; } }
        public bool hidden { get { return m_Hidden; } }
        public DateTime lastReportedDate { get { return m_LastReportedDate; } }
    }

    public class AchievementDescription : IAchievementDescription
    {
        private string m_Title;
        private Texture2D m_Image;
        private string m_AchievedDescription;
        private string m_UnachievedDescription;
        private string m_Identifier;
        private bool m_Hidden;
        private int m_Points;

        public AchievementDescription(string id, string title, Texture2D image, string achievedDescription,
                                      string unachievedDescription, bool hidden, int points)
        {
            m_Identifier = id;
            m_Title = title;
            m_Image = image;
            m_AchievedDescription = achievedDescription;
            m_UnachievedDescription = unachievedDescription;
            m_Hidden = hidden;
            m_Points = points;
        }

        public override string ToString()
        {
            return m_Identifier + " - " + m_Title + " - " + m_AchievedDescription + " - " + m_UnachievedDescription + " - " +
                   m_Points + " - " + m_Hidden;
        }

        public void SetImage(Texture2D image) { m_Image = image; }

        public string id { get { return m_Identifier; } set { m_Identifier = value; } }
        public string title { get { return m_Title; } }
        public Texture2D image { get { return m_Image; } }
        public string achievedDescription { get { return m_AchievedDescription; } }
        public string unachievedDescription { get { return m_UnachievedDescription; } }
        public bool hidden { get { return m_Hidden; } }
        public int points { get { return m_Points; } }
    }

    public class Score : IScore
    {
        private string m_FormattedValue;
        private string m_UserID;
        private string m_LeaderboardID;
        private DateTime m_Date;
        private int m_Rank;
        private long m_Value;

        public Score() : this(Placeholders.kID, -1)
        {
        }

        public Score(string leaderboardID, long value)
            : this(leaderboardID, value, Placeholders.kUserID, DateTime.Now, "", -1)
        {
        }

        public Score(string leaderboardID, long value, string userID, DateTime date, string formattedValue, int rank)
        {
            m_LeaderboardID = leaderboardID;
            m_Value = value;
            m_UserID = userID;
            m_Date = date;
            m_FormattedValue = formattedValue;
            m_Rank = rank;
        }

        public override string ToString()
        {
            return m_Rank + " - " + m_Value + " - " + m_LeaderboardID + " - " + m_UserID + " - " + m_Date;
        }

        public void ReportScore(Action<bool> callback) { ActivePlatform.Instance.ReportScore(m_Value, m_LeaderboardID, callback); }

        public void SetDate(DateTime date) { m_Date = date; }
        public void SetFormattedValue(string value) { m_FormattedValue = value; }
        public void SetUserID(string userID) { m_UserID = userID; }
        public void SetRank(int rank) { m_Rank = rank; }

        public string leaderboardID { get { return m_LeaderboardID; } set { m_LeaderboardID = value; } }
        public long value { get { return m_Value; } set { m_Value = value; } }
        public DateTime date { get { return m_Date; } }
        public string formattedValue { get { return m_FormattedValue; } }
        public string userID { get { return m_UserID; } }
        public int rank { get { return m_Rank; } }
    }

    public class Leaderboard : ILeaderboard
    {
        private IScore m_LocalUserScore;
        private IScore[] m_Scores;
        private string m_Title;
        private string[] m_UserIDs;
        private string m_ID;
        private bool m_Loading;
        private uint m_MaxRange;
        private UserScope m_UserScope;
        private Range m_Range;
        private TimeScope m_TimeScope;

        public Leaderboard()
        {
            m_ID = Placeholders.kID;
            m_Range = new Range(1, 10);
            m_UserScope = UserScope.Global;
            m_TimeScope = TimeScope.AllTime;
            m_Loading = false;
            m_LocalUserScore = new Score(m_ID, 0);
            m_MaxRange = 0;
            m_Scores = new Score[0];
            m_Title = m_ID;
            m_UserIDs = new string[0];
        }

        public override string ToString()
        {
            return m_ID + " - " + m_Title + " - " + m_Loading + " - " + m_Range.from + " - " + m_Range.count + " - " +
                   m_MaxRange + " - " + (m_Scores == null ? 0 : m_Scores.Length) + " - " + m_UserScope + " - " + m_TimeScope + " - " +
                   (m_UserIDs == null ? 0 : m_UserIDs.Length);
        }

        public void LoadScores(Action<bool> callback) { ActivePlatform.Instance.LoadScores(this, callback); }

        public bool loading { get { return ActivePlatform.Instance.GetLoading(this); } }

        public void SetUserFilter(string[] userIDs) { m_UserIDs = userIDs; }
        public void SetLocalUserScore(IScore score) { m_LocalUserScore = score; }
        public void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        public void SetScores(IScore[] scores) { m_Scores = scores; }
        public void SetTitle(string title) { m_Title = title; }
        public string[] GetUserFilter() { return m_UserIDs; }

        public string id { get { return m_ID; } set { m_ID = value; } }
        public UserScope userScope { get { return m_UserScope; } set { m_UserScope = value; } }
        public Range range { get { return m_Range; } set { m_Range = value; } }
        public TimeScope timeScope { get { return m_TimeScope; } set { m_TimeScope = value; } }
        public IScore localUserScore { get { return m_LocalUserScore; } }
        public uint maxRange { get { return m_MaxRange; } }
        public IScore[] scores { get { return m_Scores; } }
        public string title { get { return m_Title; } }
    }
}
