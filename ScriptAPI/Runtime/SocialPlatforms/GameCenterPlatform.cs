using System;
using System.Collections.Generic;
using VorelEngine.SocialPlatforms.Impl;

namespace VorelEngine.SocialPlatforms.GameCenter
{
    // The social platform over the native GameCenter layer. Operations start native requests; the
    // results come back through the receivers below, static methods the layer invokes by name on
    // the main thread. Lists arrive as a clear call with the final size, one set call per index,
    // image calls as the images come, and a trigger call last; the records are converted into the
    // social objects the callbacks get.
    //
    // Each kind of operation has one pending callback. A receiver takes the callback out of its
    // slot before calling it, so each one is answered once; an operation started while another of
    // its kind is pending answers the displaced callback at once with the failure value of its kind.
    public partial class GameCenterPlatform : ISocialPlatform
    {
        internal static Action<bool> s_AuthenticateCallback;
        internal static Action<bool> s_FriendsCallback;
        internal static Action<IAchievementDescription[]> s_AchievementDescriptionLoaderCallback;
        internal static Action<IAchievement[]> s_AchievementLoaderCallback;
        internal static Action<bool> s_ProgressCallback;
        internal static Action<bool> s_ScoreCallback;
        internal static Action<IScore[]> s_ScoreLoaderCallback;
        internal static Action<bool> s_LeaderboardCallback;
        internal static Action<IUserProfile[]> s_UsersCallback;
        internal static Action<bool> s_ResetAchievements;

        internal static AchievementDescription[] s_adCache;
        internal static UserProfile[] s_friends;
        internal static UserProfile[] s_users;
        internal static LocalUser m_LocalUser;
        internal static List<GcLeaderboard> m_GcBoards;

        static GameCenterPlatform()
        {
            s_adCache = new AchievementDescription[0];
            s_friends = new UserProfile[0];
            s_users = new UserProfile[0];
            m_GcBoards = new List<GcLeaderboard>();
        }

        // The pending slots.

        private static void Hold(ref Action<bool> slot, Action<bool> callback)
        {
            Action<bool> displaced = slot;
            slot = callback;
            if (displaced != null)
                displaced(false);
        }

        private static void Hold<T>(ref Action<T[]> slot, Action<T[]> callback)
        {
            Action<T[]> displaced = slot;
            slot = callback;
            if (displaced != null)
                displaced(new T[0]);
        }

        private static T Take<T>(ref T slot) where T : class
        {
            T callback = slot;
            slot = null;
            return callback;
        }

        private static void Answer(ref Action<bool> slot, bool result)
        {
            Action<bool> callback = Take(ref slot);
            if (callback != null)
                callback(result);
        }

        // The social platform.

        public ILocalUser localUser
        {
            get
            {
                if (m_LocalUser == null)
                    m_LocalUser = new LocalUser();
                if (Internal_Authenticated() && m_LocalUser.id == Placeholders.kUserID)
                    PopulateLocalUser();
                return m_LocalUser;
            }
        }

        private static void PopulateLocalUser()
        {
            if (m_LocalUser == null)
                m_LocalUser = new LocalUser();
            m_LocalUser.SetAuthenticated(Internal_Authenticated());
            m_LocalUser.SetUserName(Internal_UserName());
            m_LocalUser.SetUserID(Internal_UserID());
            m_LocalUser.SetUnderage(Internal_Underage());
            m_LocalUser.SetImage(Internal_UserImage());
        }

        private bool VerifyAuthentication(string operation)
        {
            if (localUser.authenticated)
                return true;
            Debug.Log(operation + ": the local user must be authenticated first.");
            return false;
        }

        public void Authenticate(ILocalUser user, Action<bool> callback)
        {
            Hold(ref s_AuthenticateCallback, callback);
            Internal_Authenticate();
        }

        public void LoadFriends(ILocalUser user, Action<bool> callback)
        {
            Hold(ref s_FriendsCallback, callback);
            Internal_LoadFriends();
        }

        public void LoadUsers(string[] userIDs, Action<IUserProfile[]> callback)
        {
            if (!VerifyAuthentication("LoadUsers"))
            {
                callback(new UserProfile[0]);
                return;
            }
            Hold(ref s_UsersCallback, callback);
            Internal_LoadUsers(userIDs);
        }

        public void ReportProgress(string id, double progress, Action<bool> callback)
        {
            if (!VerifyAuthentication("ReportProgress"))
            {
                callback(false);
                return;
            }
            Hold(ref s_ProgressCallback, callback);
            Internal_ReportProgress(id, progress);
        }

        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> callback)
        {
            if (!VerifyAuthentication("LoadAchievementDescriptions"))
            {
                callback(new AchievementDescription[0]);
                return;
            }
            Hold(ref s_AchievementDescriptionLoaderCallback, callback);
            Internal_LoadAchievementDescriptions();
        }

        public void LoadAchievements(Action<IAchievement[]> callback)
        {
            if (!VerifyAuthentication("LoadAchievements"))
            {
                callback(new Achievement[0]);
                return;
            }
            Hold(ref s_AchievementLoaderCallback, callback);
            Internal_LoadAchievements();
        }

        public IAchievement CreateAchievement() { return new Achievement(); }

        public void ReportScore(long score, string board, Action<bool> callback)
        {
            if (!VerifyAuthentication("ReportScore"))
            {
                callback(false);
                return;
            }
            Hold(ref s_ScoreCallback, callback);
            Internal_ReportScore(score, board);
        }

        public void LoadScores(string category, Action<IScore[]> callback)
        {
            if (!VerifyAuthentication("LoadScores"))
            {
                callback(new Score[0]);
                return;
            }
            Hold(ref s_ScoreLoaderCallback, callback);
            Internal_LoadScores(category);
        }

        public ILeaderboard CreateLeaderboard() { return new Leaderboard(); }

        public void ShowAchievementsUI() { Internal_ShowAchievementsUI(); }
        public void ShowLeaderboardUI() { Internal_ShowLeaderboardUI(); }

        // One query per load: the leaderboard is filled by its GcLeaderboard, the answer comes
        // through LeaderboardCallbackWrapper. Finished queries are dropped from the list here and
        // at each answer, so their native queries are released by the finalizer.
        public void LoadScores(ILeaderboard board, Action<bool> callback)
        {
            if (!VerifyAuthentication("LoadScores"))
            {
                callback(false);
                return;
            }
            Leaderboard leaderboard = (Leaderboard)board;
            Hold(ref s_LeaderboardCallback, callback);
            DropFinishedQueries();
            GcLeaderboard query = new GcLeaderboard(leaderboard);
            m_GcBoards.Add(query);
            string[] userIDs = leaderboard.GetUserFilter();
            if (userIDs != null && userIDs.Length > 0)
                query.Internal_LoadScoresWithUsers(leaderboard.id, (int)leaderboard.timeScope, userIDs);
            else
                query.Internal_LoadScores(leaderboard.id, leaderboard.range.from, leaderboard.range.count,
                                          (int)leaderboard.userScope, (int)leaderboard.timeScope);
        }

        public bool GetLoading(ILeaderboard board)
        {
            if (!VerifyAuthentication("GetLoading"))
                return false;
            foreach (GcLeaderboard query in m_GcBoards)
                if (query.Contains((Leaderboard)board))
                    return query.Loading();
            return false;
        }

        private static void DropFinishedQueries()
        {
            m_GcBoards.RemoveAll(query => !query.Loading());
        }

        // Static members for scripts.

        public static void ResetAllAchievements(Action<bool> callback)
        {
            Hold(ref s_ResetAchievements, callback);
            Internal_ResetAllAchievements();
        }

        public static void ShowDefaultAchievementCompletionBanner(bool value) { Internal_ShowDefaultAchievementBanner(value); }

        public static void ShowLeaderboardUI(string leaderboardID, TimeScope timeScope)
        {
            Internal_ShowSpecificLeaderboardUI(leaderboardID, (int)timeScope);
        }

        // The receivers.

        private static void SafeClearArray(ref UserProfile[] array, int size)
        {
            if (array == null || array.Length != size)
                array = new UserProfile[size];
        }

        private static void SafeSetUserImage(ref UserProfile[] array, Texture2D texture, int number)
        {
            // A profile not set yet has no place for an image either.
            if (array != null && number >= 0 && number < array.Length && array[number] != null)
                array[number].SetImage(texture);
            else
            {
                Debug.Log("Failed to set a user image: no user profile at the index " + number + ".");
                Debug.Log("The user array holds " + (array == null ? 0 : array.Length) + " profiles.");
            }
        }

        private static void AuthenticateCallbackWrapper(int result)
        {
            Action<bool> callback = Take(ref s_AuthenticateCallback);
            if (callback == null)
                return;
            PopulateLocalUser();
            callback(result == 1);
        }

        // The friends load's answer when the local player is not authenticated (0).
        private static void FriendsCallbackWrapper(int result)
        {
            Answer(ref s_FriendsCallback, result == 1);
        }

        private static void ClearFriends(int size) { SafeClearArray(ref s_friends, size); }
        private static void SetFriends(GcUserProfileData data, int number) { data.AddToArray(ref s_friends, number); }
        private static void SetFriendImage(Texture2D texture, int number) { SafeSetUserImage(ref s_friends, texture, number); }

        // The friends load's answer after the friends arrived (1).
        private static void TriggerFriendsCallbackWrapper(int result)
        {
            if (s_friends != null && m_LocalUser != null)
                m_LocalUser.SetFriends(s_friends);
            Answer(ref s_FriendsCallback, result == 1);
        }

        private static void ClearUsers(int size) { SafeClearArray(ref s_users, size); }
        private static void SetUser(GcUserProfileData data, int number) { data.AddToArray(ref s_users, number); }
        private static void SetUserImage(Texture2D texture, int number) { SafeSetUserImage(ref s_users, texture, number); }

        private static void TriggerUsersCallbackWrapper()
        {
            Action<IUserProfile[]> callback = Take(ref s_UsersCallback);
            if (callback != null)
                callback(s_users);
        }

        private static void ClearAchievementDescriptions(int size)
        {
            if (s_adCache == null || s_adCache.Length != size)
                s_adCache = new AchievementDescription[size];
        }

        // An index outside the cache raises the class library's index error.
        private static void SetAchievementDescription(GcAchievementDescriptionData data, int number)
        {
            s_adCache[number] = data.ToAchievementDescription();
        }

        private static void SetAchievementDescriptionImage(Texture2D texture, int number)
        {
            if (s_adCache == null || number < 0 || number >= s_adCache.Length || s_adCache[number] == null)
            {
                Debug.Log("Failed to set an achievement description image: no description at the index " + number + ".");
                return;
            }
            s_adCache[number].SetImage(texture);
        }

        private static void TriggerAchievementDescriptionCallback()
        {
            if (s_AchievementDescriptionLoaderCallback == null || s_adCache == null)
                return;
            Action<IAchievementDescription[]> callback = Take(ref s_AchievementDescriptionLoaderCallback);
            if (s_adCache.Length == 0)
                Debug.Log("No achievement descriptions returned.");
            callback(s_adCache);
        }

        private static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            Action<IAchievement[]> callback = Take(ref s_AchievementLoaderCallback);
            if (callback == null)
                return;
            if (result.Length == 0)
                Debug.Log("No achievements returned.");
            Achievement[] achievements = new Achievement[result.Length];
            for (int i = 0; i < result.Length; ++i)
                achievements[i] = result[i].ToAchievement();
            callback(achievements);
        }

        private static void ProgressCallbackWrapper(int success) { Answer(ref s_ProgressCallback, success == 1); }
        private static void ScoreCallbackWrapper(int success) { Answer(ref s_ScoreCallback, success == 1); }

        private static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            Action<IScore[]> callback = Take(ref s_ScoreLoaderCallback);
            if (callback != null)
                callback(GcLeaderboard.ToScores(result));
        }

        private static void LeaderboardCallbackWrapper(int success)
        {
            DropFinishedQueries();
            Answer(ref s_LeaderboardCallback, success == 1);
        }

        private static void TriggerResetAchievementCallback(int success) { Answer(ref s_ResetAchievements, success == 1); }
    }
}
