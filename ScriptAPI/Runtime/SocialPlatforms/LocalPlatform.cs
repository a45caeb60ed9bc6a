using System;
using System.Collections.Generic;
using VorelEngine.SocialPlatforms.Impl;

namespace VorelEngine.SocialPlatforms
{
    // A social platform without a service, for running social code offline: the first
    // authentication fills it with fixed demo data (three friends, two users, three achievement
    // descriptions, one leaderboard of four scores); loads answer from that data at once and
    // reports are kept in memory. Before authentication every operation but the local user, the
    // creators and the views logs an error and answers nothing.
    public class LocalPlatform : ISocialPlatform
    {
        internal const string kLocalUserID = "1000";
        internal const string kLocalUserName = "Local user";
        internal const string kDemoBoardID = "Leaderboard01";
        internal const string kScoreSuffix = " points";

        private List<UserProfile> m_Friends;
        private List<UserProfile> m_Users;
        private List<AchievementDescription> m_AchievementDescriptions;
        private List<Achievement> m_Achievements;
        private List<Leaderboard> m_Leaderboards;
        private Texture2D m_DefaultTexture;

        internal static LocalUser m_LocalUser;

        public LocalPlatform()
        {
            m_Friends = new List<UserProfile>();
            m_Users = new List<UserProfile>();
            m_AchievementDescriptions = new List<AchievementDescription>();
            m_Achievements = new List<Achievement>();
            m_Leaderboards = new List<Leaderboard>();
        }

        public ILocalUser localUser
        {
            get
            {
                if (m_LocalUser == null)
                    m_LocalUser = new LocalUser();
                return m_LocalUser;
            }
        }

        private bool VerifyUser(string operation)
        {
            if (localUser.authenticated)
                return true;
            Debug.LogError(operation + ": the local user must be authenticated first.");
            return false;
        }

        public void Authenticate(ILocalUser user, Action<bool> callback)
        {
            LocalUser local = (LocalUser)user;
            // The demo data is made once (it always holds the demo leaderboard): a second
            // authentication keeps what the first made.
            if (m_DefaultTexture == null)
                m_DefaultTexture = CreateDummyTexture(32, 32);
            if (m_Leaderboards.Count == 0)
                PopulateStaticData();
            local.SetAuthenticated(true);
            local.SetUnderage(false);
            local.SetUserID(kLocalUserID);
            local.SetUserName(kLocalUserName);
            local.SetImage(m_DefaultTexture);
            if (callback != null)
                callback(true);
        }

        public void LoadFriends(ILocalUser user, Action<bool> callback)
        {
            if (!VerifyUser("LoadFriends"))
                return;
            ((LocalUser)user).SetFriends(m_Friends.ToArray());
            callback(true);
        }

        public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            if (!VerifyUser("LoadUsers"))
                return;
            List<UserProfile> found = new List<UserProfile>();
            foreach (string userID in userIDs)
            {
                foreach (UserProfile user in m_Users)
                    if (user.id == userID)
                        found.Add(user);
                foreach (UserProfile friend in m_Friends)
                    if (friend.id == userID)
                        found.Add(friend);
            }
            callback(found.ToArray());
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!VerifyUser("ReportProgress"))
                return;
            foreach (Achievement achievement in m_Achievements)
            {
                if (achievement.id != id)
                    continue;
                // Progress never goes back: a lower report is taken and the stored one kept.
                if (progress >= achievement.percentCompleted)
                {
                    if (progress >= 100.0)
                        achievement.SetCompleted(true);
                    achievement.SetHidden(false);
                    achievement.SetLastReportedDate(DateTime.Now);
                    achievement.percentCompleted = progress;
                }
                callback(true);
                return;
            }
            foreach (AchievementDescription description in m_AchievementDescriptions)
            {
                if (description.id != id)
                    continue;
                m_Achievements.Add(new Achievement(id, progress, progress >= 100.0, false, DateTime.Now));
                callback(true);
                return;
            }
            Debug.LogError("ReportProgress: no achievement or achievement description has the id " + id + ".");
            callback(false);
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (VerifyUser("LoadAchievementDescriptions") && callback != null)
                callback(m_AchievementDescriptions.ToArray());
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (VerifyUser("LoadAchievements") && callback != null)
                callback(m_Achievements.ToArray());
        }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!VerifyUser("ReportScore"))
                return;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id != board)
                    continue;
                List<IScore> scores = new List<IScore>(leaderboard.scores);
                scores.Add(new Score(board, score, localUser.id, DateTime.Now, score + kScoreSuffix, 0));
                leaderboard.SetScores(scores.ToArray());
                callback(true);
                return;
            }
            Debug.LogError("ReportScore: no leaderboard has the id " + board + ".");
            callback(false);
        }

        public void LoadScores(string category, Action<IScore[]> callback)
        {
            if (!VerifyUser("LoadScores"))
                return;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id != category)
                    continue;
                SortScores(leaderboard);
                callback(leaderboard.scores);
                return;
            }
            Debug.LogError("LoadScores: no leaderboard has the id " + category + ".");
            callback(new Score[0]);
        }

        public void LoadScores(ILeaderboard board, Action<bool> callback)
        {
            if (!VerifyUser("LoadScores"))
                return;
            Leaderboard target = (Leaderboard)board;
            foreach (Leaderboard leaderboard in m_Leaderboards)
            {
                if (leaderboard.id != target.id)
                    continue;
                target.SetTitle(leaderboard.title);
                target.SetScores(leaderboard.scores);
                target.SetMaxRange((uint)leaderboard.scores.Length);
            }
            SortScores(target);
            SetLocalPlayerScore(target);
            callback(true);
        }

        // Every load completes at once, so no leaderboard is ever loading here. (The leaderboard's
        // own loading property would ask this platform again.)
        public bool GetLoading(ILeaderboard board)
        {
            VerifyUser("GetLoading");
            return false;
        }

        public ILeaderboard CreateLeaderboard() { return new Leaderboard(); }
        public IAchievement CreateAchievement() { return new Achievement(); }

        public void ShowAchievementsUI() { Debug.Log("ShowAchievementsUI: the local platform has no achievements view."); }
        public void ShowLeaderboardUI() { Debug.Log("ShowLeaderboardUI: the local platform has no leaderboard view."); }

        // Ranks 1, 2, ... by descending value. The leaderboard's array keeps its order; the score
        // objects are shared, so their ranks change in it too.
        private static void SortScores(Leaderboard board)
        {
            List<IScore> sorted = new List<IScore>(board.scores);
            sorted.Sort((a, b) => b.value.CompareTo(a.value));
            for (int i = 0; i < sorted.Count; ++i)
                ((Score)sorted[i]).SetRank(i + 1);
        }

        // The last score of the local user becomes the leaderboard's local user score.
        private void SetLocalPlayerScore(Leaderboard board)
        {
            foreach (IScore score in board.scores)
                if (score.userID == localUser.id)
                    board.SetLocalUserScore(score);
        }

        // Grey where the column and row share no bit, white elsewhere.
        internal static Texture2D CreateDummyTexture(int width, int height)
        {
            Texture2D texture = new Texture2D(width, height);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    texture.SetPixel(x, y, (x & y) == 0 ? Color.gray : Color.white);
            texture.Apply();
            return texture;
        }

        private void PopulateStaticData()
        {
            for (int i = 1; i <= 3; ++i)
                m_Friends.Add(new UserProfile("Friend " + i, (1000 + i).ToString(), true, UserState.Online, m_DefaultTexture));
            for (int i = 4; i <= 5; ++i)
                m_Users.Add(new UserProfile("User " + i, (1000 + i).ToString(), false, UserState.Offline, m_DefaultTexture));

            m_AchievementDescriptions.Add(new AchievementDescription("Achievement01", "First achievement", m_DefaultTexture,
                "Got the first achievement.", "Get the first achievement.", false, 10));
            m_AchievementDescriptions.Add(new AchievementDescription("Achievement02", "Second achievement", m_DefaultTexture,
                "Got the second achievement.", "Get the second achievement.", false, 20));
            m_AchievementDescriptions.Add(new AchievementDescription("Achievement03", "Third achievement", m_DefaultTexture,
                "Got the third achievement.", "Get the third achievement.", false, 15));

            Leaderboard board = new Leaderboard();
            board.id = kDemoBoardID;
            board.SetTitle("High scores");
            DateTime yesterday = DateTime.Now.AddDays(-1);
            long[] values = { 300, 255, 55, 10 };
            string[] users = { "1001", kLocalUserID, "1002", "1003" };
            IScore[] scores = new IScore[values.Length];
            for (int i = 0; i < values.Length; ++i)
                scores[i] = new Score(kDemoBoardID, values[i], users[i], yesterday, values[i] + kScoreSuffix, i + 1);
            board.SetScores(scores);
            m_Leaderboards.Add(board);
        }
    }
}
