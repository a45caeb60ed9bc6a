using System;

namespace VorelEngine.SocialPlatforms
{
    // A social service: players, friends, achievements and leaderboards. Loads and reports answer
    // through their callbacks, at once or in a later frame.
    public interface ISocialPlatform
    {
        ILocalUser localUser { get; }
        void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback);
        void ReportProgress(string achievementID, double progress, Action<bool> callback);
        void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback);
        void LoadAchievements(Action<IAchievement[]> callback);
        IAchievement CreateAchievement();
        void ReportScore(long score, string board, Action<bool> callback);
        void LoadScores(string leaderboardID, Action<IScore[]> callback);
        ILeaderboard CreateLeaderboard();
        void ShowAchievementsUI();
        void ShowLeaderboardUI();
        void Authenticate(ILocalUser user, Action<bool> callback);
        void LoadFriends(ILocalUser user, Action<bool> callback);
        void LoadScores(ILeaderboard board, Action<bool> callback);
        bool GetLoading(ILeaderboard board);
    }

    public interface IUserProfile
    {
        string userName { get; }
        string id { get; }
        bool isFriend { get; }
        UserState state { get; }
        Texture2D image { get; }
    }

    public interface ILocalUser : IUserProfile
    {
        void Authenticate(Action<bool> callback);
        void LoadFriends(Action<bool> callback);
        IUserProfile[] friends { get; }
        bool authenticated { get; }
        bool underage { get; }
    }

    public interface IAchievement
    {
        void ReportProgress(Action<bool> callback);
        string id { get; set; }
        double percentCompleted { get; set; }
        bool completed { get; }
        bool hidden { get; }
        DateTime lastReportedDate { get; }
    }

    public interface IAchievementDescription
    {
        string id { get; set; }
        string title { get; }
        Texture2D image { get; }
        string achievedDescription { get; }
        string unachievedDescription { get; }
        bool hidden { get; }
        int points { get; }
    }

    public interface IScore
    {
        void ReportScore(Action<bool> callback);
        string leaderboardID { get; set; }
        long value { get; set; }
        DateTime date { get; }
        string formattedValue { get; }
        string userID { get; }
        int rank { get; }
    }

    public interface ILeaderboard
    {
        void SetUserFilter(string[] userIDs);
        void LoadScores(Action<bool> callback);
        bool loading { get; }
        string id { get; set; }
        UserScope userScope { get; set; }
        Range range { get; set; }
        TimeScope timeScope { get; set; }
        IScore localUserScore { get; }
        uint maxRange { get; }
        IScore[] scores { get; }
        string title { get; }
    }

    public enum UserState
    {
        Online = 0,
        OnlineAndAway = 1,
        OnlineAndBusy = 2,
        Offline = 3,
        Playing = 4
    }

    public enum UserScope
    {
        Global = 0,
        FriendsOnly = 1
    }

    public enum TimeScope
    {
        Today = 0,
        Week = 1,
        AllTime = 2
    }

    // Ranks from (1-based) and count of a leaderboard query.
    public struct Range
    {
        public int from;
        public int count;

        public Range(int fromValue, int valueCount)
        {
            from = fromValue;
            count = valueCount;
        }
    }
}
