using System;
using System.Collections.Generic;

namespace VorelEngine.SocialPlatforms.GameCenter
{
    // The receivers of the native GameCenter layer: static methods it invokes by name on the main
    // thread with the results of its operations. Lists arrive as a clear call with the final size,
    // one set call per index, image calls as the images come, and a trigger call last. Each kind
    // of operation has one pending callback; the social-platform front end sets them.
    public partial class GameCenterPlatform
    {
        internal static Action<bool> s_AuthenticateCallback;
        internal static Action<bool> s_FriendsCallback;
        internal static Action<GcAchievementDescriptionData[]> s_AchievementDescriptionLoaderCallback;
        internal static Action<GcAchievementData[]> s_AchievementLoaderCallback;
        internal static Action<bool> s_ProgressCallback;
        internal static Action<bool> s_ScoreCallback;
        internal static Action<GcScoreData[]> s_ScoreLoaderCallback;
        internal static Action<bool> s_LeaderboardCallback;
        internal static Action<GcUserProfileData[]> s_UsersCallback;
        internal static Action<bool> s_ResetAchievements;

        internal static GcAchievementDescriptionData[] s_adCache;
        internal static GcUserProfileData[] s_friends;
        internal static GcUserProfileData[] s_users;
        internal static List<GcLeaderboard> m_GcBoards;

        static GameCenterPlatform()
        {
            s_adCache = new GcAchievementDescriptionData[0];
            s_friends = new GcUserProfileData[0];
            s_users = new GcUserProfileData[0];
            m_GcBoards = new List<GcLeaderboard>();
        }

        private static void SafeClearArray(ref GcUserProfileData[] array, int size)
        {
            if (array == null || array.Length != size)
                array = new GcUserProfileData[size];
        }

        private static void AddToArray(ref GcUserProfileData[] array, GcUserProfileData data, int index)
        {
            if (array != null && index >= 0 && index < array.Length)
                array[index] = data;
            else
                Console.WriteLine("Index out of bounds for the user profile array: " + index);
        }

        private static void SafeSetUserImage(ref GcUserProfileData[] array, Texture2D texture, int index)
        {
            if (array != null && index >= 0 && index < array.Length)
                array[index].m_Image = texture;
            else
            {
                Console.WriteLine("Failed to set a user image: the index is out of bounds: " + index);
                Console.WriteLine("The user array holds " + (array == null ? 0 : array.Length) + " profiles");
            }
        }

        private static void AuthenticateCallbackWrapper(int result)
        {
            if (s_AuthenticateCallback != null)
                s_AuthenticateCallback(result == 1);
        }

        // Called when the local player is not authenticated.
        private static void FriendsCallbackWrapper(int result)
        {
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        private static void ClearFriends(int size) { SafeClearArray(ref s_friends, size); }
        private static void SetFriends(GcUserProfileData data, int index) { AddToArray(ref s_friends, data, index); }
        private static void SetFriendImage(Texture2D texture, int index) { SafeSetUserImage(ref s_friends, texture, index); }

        private static void TriggerFriendsCallbackWrapper(int result)
        {
            if (s_FriendsCallback != null)
                s_FriendsCallback(result == 1);
        }

        private static void ClearUsers(int size) { SafeClearArray(ref s_users, size); }
        private static void SetUser(GcUserProfileData data, int index) { AddToArray(ref s_users, data, index); }
        private static void SetUserImage(Texture2D texture, int index) { SafeSetUserImage(ref s_users, texture, index); }

        private static void TriggerUsersCallbackWrapper()
        {
            if (s_UsersCallback != null)
                s_UsersCallback(s_users);
        }

        private static void ClearAchievementDescriptions(int size)
        {
            if (s_adCache == null || s_adCache.Length != size)
                s_adCache = new GcAchievementDescriptionData[size];
        }

        private static void SetAchievementDescription(GcAchievementDescriptionData data, int index)
        {
            s_adCache[index] = data;
        }

        private static void SetAchievementDescriptionImage(Texture2D texture, int index)
        {
            if (s_adCache == null || index < 0 || index >= s_adCache.Length)
            {
                Console.WriteLine("Achievement description image index out of bounds: " + index);
                return;
            }
            s_adCache[index].m_Image = texture;
        }

        private static void TriggerAchievementDescriptionCallback()
        {
            if (s_AchievementDescriptionLoaderCallback != null && s_adCache != null)
            {
                if (s_adCache.Length == 0)
                    Console.WriteLine("No achievement descriptions returned");
                s_AchievementDescriptionLoaderCallback(s_adCache);
            }
        }

        private static void AchievementCallbackWrapper(GcAchievementData[] result)
        {
            if (s_AchievementLoaderCallback == null)
                return;
            if (result.Length == 0)
                Console.WriteLine("No achievements returned");
            s_AchievementLoaderCallback(result);
        }

        private static void ProgressCallbackWrapper(int success)
        {
            if (s_ProgressCallback != null)
                s_ProgressCallback(success == 1);
        }

        private static void ScoreCallbackWrapper(int success)
        {
            if (s_ScoreCallback != null)
                s_ScoreCallback(success == 1);
        }

        private static void ScoreLoaderCallbackWrapper(GcScoreData[] result)
        {
            if (s_ScoreLoaderCallback != null)
                s_ScoreLoaderCallback(result);
        }

        private static void LeaderboardCallbackWrapper(int success)
        {
            if (s_LeaderboardCallback != null)
                s_LeaderboardCallback(success == 1);
        }

        private static void TriggerResetAchievementCallback(int success)
        {
            if (s_ResetAchievements != null)
                s_ResetAchievements(success == 1);
        }
    }
}
