using System;
using System.Collections.Generic;
using System.Linq;
using System.Reflection;
using NUnit.Framework;
using VorelEngine;
using VorelEngine.SocialPlatforms;
using VorelEngine.SocialPlatforms.GameCenter;
using VorelEngine.SocialPlatforms.Impl;

namespace VorelTests
{
    // The GameCenter tests' common steps: no pending callbacks, and every queued result delivered.
    static class GameCenterResults
    {
        public static void ForgetCallbacks()
        {
            GameCenterPlatform.s_AuthenticateCallback = null;
            GameCenterPlatform.s_FriendsCallback = null;
            GameCenterPlatform.s_UsersCallback = null;
            GameCenterPlatform.s_AchievementDescriptionLoaderCallback = null;
            GameCenterPlatform.s_AchievementLoaderCallback = null;
            GameCenterPlatform.s_ProgressCallback = null;
            GameCenterPlatform.s_ScoreCallback = null;
            GameCenterPlatform.s_ScoreLoaderCallback = null;
            GameCenterPlatform.s_LeaderboardCallback = null;
            GameCenterPlatform.s_ResetAchievements = null;
        }

        public static void DeliverAll()
        {
            for (int i = 0; i < 1000; i++)
            {
                Assert.IsTrue(GameCenterCalls.WaitUntilIdle());
                if (GameCenterCalls.QueuedResults() == 0)
                    return;
                TestCalls.RunPlayerLoopFrames(1);
            }
            Assert.Fail("the queued GameCenter results were not delivered");
        }
    }

    // The GameCenter adapter as scripts use it, against the scripted GameKit service: the
    // authentication checks, the social objects the results become, the pending callbacks and
    // the leaderboard queries.
    [TestFixture]
    public class GameCenterSocialTests
    {
        const int kLogMode = 0x4400;

        const string kUnauthenticated = @"{""localPlayer"": {""playerID"": ""G:1"", ""alias"": ""Ann"", ""authenticates"": false}}";

        // A player who authenticates on request, three friends (the third's record says not a
        // friend), an achievement and a board "b" whose score has high word 1 and low word -1.
        const string kPlayer = @"{
            ""localPlayer"": {""playerID"": ""G:1"", ""alias"": ""Ann"", ""underage"": true, ""authenticated"": false,
                             ""authenticates"": true, ""photo"": {""width"": 4, ""height"": 2}},
            ""friends"": [""G:2"", ""G:3"", ""G:4""],
            ""players"": [{""playerID"": ""G:2"", ""alias"": ""Bob"", ""isFriend"": true, ""photo"": {""width"": 3, ""height"": 1}},
                          {""playerID"": ""G:3"", ""alias"": ""Cy"", ""isFriend"": true, ""photo"": {""width"": 5, ""height"": 1}},
                          {""playerID"": ""G:4"", ""alias"": ""Di"", ""isFriend"": false, ""photo"": {""width"": 6, ""height"": 1}}],
            ""achievements"": [{""identifier"": ""ach.done"", ""percentComplete"": 100, ""completed"": true, ""hidden"": false,
                               ""lastReportedDate"": 86400}],
            ""leaderboards"": [{""category"": ""b"", ""title"": ""Bee"",
                               ""scores"": [{""playerID"": ""G:2"", ""value"": 8589934591, ""formattedValue"": ""8.6G"",
                                             ""date"": 86400, ""rank"": 1}],
                               ""localPlayerScore"": {""playerID"": ""G:1"", ""value"": 12, ""formattedValue"": ""12"",
                                                      ""date"": 60, ""rank"": 7}}]}";

        static readonly DateTime kSecondDay = new DateTime(1970, 1, 2, 0, 0, 0);

        ISocialPlatform m_Saved;
        GameCenterPlatform m_Platform;

        [SetUp]
        public void StartOver()
        {
            m_Saved = ActivePlatform.Instance;
            GameCenterResults.ForgetCallbacks();
            GameCenterResults.DeliverAll();
            GameCenterPlatform.m_LocalUser = null;
            m_Platform = new GameCenterPlatform();
            ActivePlatform.Instance = m_Platform;
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void Restore()
        {
            GameCenterCalls.HoldWorkers(false);
            GameCenterPlatform.Internal_ShowDefaultAchievementBanner(false);
            GameCenterCalls.DismissPresented();
            GameCenterResults.ForgetCallbacks();
            GameCenterResults.DeliverAll();
            GameCenterCalls.SetProfile("{}");
            GameCenterPlatform.m_LocalUser = null;
            ActivePlatform.Instance = m_Saved;
        }

        void Use(string profile)
        {
            Assert.AreEqual("", GameCenterCalls.SetProfile(profile));
        }

        void SignIn()
        {
            Use(kPlayer);
            bool? answer = null;
            Social.localUser.Authenticate(ok => answer = ok);
            GameCenterResults.DeliverAll();
            Assert.AreEqual(true, answer);
        }

        static object Receive(string name, params object[] arguments)
        {
            MethodInfo method = typeof(GameCenterPlatform).GetMethods(BindingFlags.NonPublic | BindingFlags.Static)
                .Single(m => m.Name == name && m.GetParameters().Length == arguments.Length);
            try
            {
                return method.Invoke(null, arguments);
            }
            catch (TargetInvocationException e)
            {
                throw e.InnerException;
            }
        }

        [Test]
        public void WithoutAuthenticationEveryCheckedOperationAnswersAtOnce()
        {
            Use(kUnauthenticated);
            int asked = GameCenterCalls.ScoreRequests().Length;
            int queries = GameCenterPlatform.m_GcBoards.Count;
            Action<IAchievement[]> pending = a => { };
            GameCenterPlatform.s_AchievementLoaderCallback = pending;
            var rows = new[] {
                new { name = "LoadAchievements", start = (Func<Action<string>, bool>)(heard => {
                          m_Platform.LoadAchievements(a => heard(a.Length.ToString())); return true; }), answer = "0" },
                new { name = "LoadAchievementDescriptions", start = (Func<Action<string>, bool>)(heard => {
                          m_Platform.LoadAchievementDescriptions(d => heard(d.Length.ToString())); return true; }), answer = "0" },
                new { name = "ReportScore", start = (Func<Action<string>, bool>)(heard => {
                          m_Platform.ReportScore(5, "b", ok => heard(ok.ToString())); return true; }), answer = "False" },
                new { name = "ReportProgress", start = (Func<Action<string>, bool>)(heard => {
                          m_Platform.ReportProgress("a", 5, ok => heard(ok.ToString())); return true; }), answer = "False" },
                new { name = "LoadScores", start = (Func<Action<string>, bool>)(heard => {
                          m_Platform.LoadScores("b", s => heard(s.Length.ToString())); return true; }), answer = "0" },
                new { name = "LoadUsers", start = (Func<Action<string>, bool>)(heard => {
                          m_Platform.LoadUsers(new[] { "G:1" }, u => heard(u.Length.ToString())); return true; }), answer = "0" },
                new { name = "LoadScores", start = (Func<Action<string>, bool>)(heard => {
                          m_Platform.LoadScores(new Leaderboard(), ok => heard(ok.ToString())); return true; }), answer = "False" },
                new { name = "GetLoading", start = (Func<Action<string>, bool>)(heard => {
                          heard(m_Platform.GetLoading(new Leaderboard()).ToString()); return true; }), answer = "False" },
            };
            foreach (var row in rows)
            {
                LifecycleCalls.StartLogCapture();
                var heard = new List<string>();
                row.start(heard.Add);
                CollectionAssert.AreEqual(new[] { row.answer }, heard, row.name);
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("", kLogMode), row.name);
                Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(row.name + ": the local user must be authenticated first.", kLogMode), row.name);
            }
            Assert.AreSame(pending, GameCenterPlatform.s_AchievementLoaderCallback);
            Assert.IsNull(GameCenterPlatform.s_ScoreCallback);
            Assert.AreEqual(queries, GameCenterPlatform.m_GcBoards.Count);
            Assert.AreEqual(asked, GameCenterCalls.ScoreRequests().Length);
            Assert.AreEqual("", GameCenterCalls.ReportedScores());
        }

        [Test]
        public void AuthenticationFillsTheLocalUserFromThePlayer()
        {
            Use(kPlayer);
            ILocalUser user = Social.localUser;
            Assert.IsFalse(user.authenticated);
            Assert.AreEqual("0", user.id);
            var answers = new List<bool>();
            user.Authenticate(answers.Add);
            GameCenterResults.DeliverAll();
            CollectionAssert.AreEqual(new[] { true }, answers);
            Assert.AreSame(user, Social.localUser);
            Assert.IsTrue(user.authenticated);
            Assert.AreEqual("Ann", user.userName);
            Assert.AreEqual("G:1", user.id);
            Assert.IsTrue(user.underage);
            Assert.AreEqual(4, user.image.width);
            Assert.AreEqual(2, user.image.height);
        }

        [Test]
        public void FriendsArriveAsProfilesOfTheLocalUser()
        {
            int foreignCalls = TextureCalls.DeviceForeignThreadTextureCalls();
            SignIn();
            var answers = new List<bool>();
            Social.localUser.LoadFriends(answers.Add);
            GameCenterResults.DeliverAll();
            CollectionAssert.AreEqual(new[] { true }, answers);
            IUserProfile[] friends = Social.localUser.friends;
            Assert.AreEqual(new[] { "Bob/G:2/True/Offline", "Cy/G:3/True/Offline", "Di/G:4/False/Offline" },
                            friends.Select(f => f.userName + "/" + f.id + "/" + f.isFriend + "/" + f.state).ToArray());
            // The images that arrived: the native layer drops a photo whose completion thread the
            // runtime refuses to attach (every attach slot held), and that friend keeps none.
            int[] widths = { 3, 5, 6 };
            int arrived = 0;
            for (int i = 0; i < friends.Length; ++i)
                if (friends[i].image != null)
                {
                    Assert.AreEqual(widths[i], friends[i].image.width, friends[i].userName);
                    ++arrived;
                }
            Assert.Greater(arrived, 0);
            // The completion threads only decode; the main thread uploads the photos in its frame.
            TestCalls.RunPlayerLoopFrames(1);
            Assert.AreEqual(foreignCalls, TextureCalls.DeviceForeignThreadTextureCalls(), "device calls off the main thread");
            foreach (IUserProfile friend in friends)
                if (friend.image != null)
                    Assert.Greater(TextureCalls.DeviceLogPrefixCount("UploadTexture2D(" + TextureCalls.TextureID(friend.image) + ","), 0,
                                   friend.userName);
        }

        [Test]
        public void ScoresAndAchievementsArriveConverted()
        {
            SignIn();
            IScore[] scores = null;
            Social.LoadScores("b", s => scores = s);
            IAchievement[] achievements = null;
            GameCenterResults.DeliverAll();
            Social.LoadAchievements(a => achievements = a);
            GameCenterResults.DeliverAll();
            Assert.AreEqual(1, scores.Length);
            Assert.AreEqual(8589934591L, scores[0].value);
            Assert.AreEqual(kSecondDay, scores[0].date);
            Assert.AreEqual("b|G:2|8.6G|1", scores[0].leaderboardID + "|" + scores[0].userID + "|" + scores[0].formattedValue + "|" + scores[0].rank);
            Assert.AreEqual(1, achievements.Length);
            Assert.AreEqual("ach.done", achievements[0].id);
            Assert.AreEqual(kSecondDay, achievements[0].lastReportedDate);
            Assert.IsTrue(achievements[0].completed);
            Assert.IsFalse(achievements[0].hidden);
        }

        [Test]
        public void ASecondReportBeforeTheFirstAnswersAnswersTheFirstWithFalse()
        {
            SignIn();
            var heard = new List<string>();
            Social.ReportScore(1234, "b", ok => heard.Add("first " + ok));
            Social.ReportScore(1234, "b", ok => heard.Add("second " + ok));
            CollectionAssert.AreEqual(new[] { "first False" }, heard);
            GameCenterResults.DeliverAll();
            CollectionAssert.AreEqual(new[] { "first False", "second True" }, heard);
            Assert.AreEqual("1234|b\n1234|b\n", GameCenterCalls.ReportedScores());

            // The same for the loads: the displaced one gets an empty array. (A score load answers
            // from the service's thread, so the service holds the first until the second started.)
            GameCenterCalls.HoldWorkers(true);
            Social.LoadScores("b", s => heard.Add("scores " + s.Length));
            Social.LoadScores("b", s => heard.Add("scores again " + s.Length));
            GameCenterCalls.HoldWorkers(false);
            GameCenterResults.DeliverAll();
            CollectionAssert.AreEqual(new[] { "first False", "second True", "scores 0", "scores again 1" }, heard);
        }

        [Test]
        public void ALeaderboardQueryFillsTheBoardAndLoadsWhileTheServiceHoldsIt()
        {
            SignIn();
            ILeaderboard board = Social.CreateLeaderboard();
            board.id = "b";
            board.timeScope = TimeScope.Week;
            var answers = new List<bool>();
            GameCenterCalls.HoldWorkers(true);
            board.LoadScores(answers.Add);
            Assert.IsTrue(board.loading);
            GameCenterCalls.HoldWorkers(false);
            GameCenterResults.DeliverAll();
            CollectionAssert.AreEqual(new[] { true }, answers);
            Assert.IsFalse(board.loading);
            Assert.AreEqual("Bee", board.title);
            Assert.AreEqual(1u, board.maxRange);
            Assert.AreEqual(12, board.localUserScore.value);
            Assert.AreEqual(7, board.localUserScore.rank);
            Assert.AreEqual(new[] { 8589934591L }, board.scores.Select(s => s.value).ToArray());
            StringAssert.EndsWith("b|1|10|0|1|\n", GameCenterCalls.ScoreRequests());

            ((Leaderboard)board).SetUserFilter(new[] { "G:2" });
            board.LoadScores(answers.Add);
            GameCenterResults.DeliverAll();
            StringAssert.EndsWith("b|1|10|0|1|G:2,\n", GameCenterCalls.ScoreRequests());
        }

        [Test]
        public void FinishedQueriesLeaveTheList()
        {
            SignIn();
            int answered = 0;
            for (int i = 0; i < 100; ++i)
            {
                ILeaderboard board = m_Platform.CreateLeaderboard();
                board.id = "b";
                m_Platform.LoadScores(board, ok => answered += ok ? 1 : 0);
                GameCenterResults.DeliverAll();
            }
            Assert.AreEqual(100, answered);
            Assert.AreEqual(0, GameCenterPlatform.m_GcBoards.Count(query => !query.Loading()));
        }

        [Test]
        public void ABoardOfAnotherPlatformIsRefusedBeforeAnyQuery()
        {
            SignIn();
            int asked = GameCenterCalls.ScoreRequests().Length;
            int queries = GameCenterPlatform.m_GcBoards.Count;
            bool answered = false;
            Assert.Throws<InvalidCastException>(() => m_Platform.LoadScores(new OtherBoard(), ok => answered = true));
            GameCenterResults.DeliverAll();
            Assert.IsFalse(answered);
            Assert.IsNull(GameCenterPlatform.s_LeaderboardCallback);
            Assert.AreEqual(queries, GameCenterPlatform.m_GcBoards.Count);
            Assert.AreEqual(asked, GameCenterCalls.ScoreRequests().Length);
        }

        [Test]
        public void ViewsBannerAndResetReachTheService()
        {
            GameCenterPlatform.ShowLeaderboardUI("b", TimeScope.Week);
            Assert.AreEqual("leaderboard|b|1", GameCenterCalls.PresentedController());
            GameCenterCalls.DismissPresented();
            Social.ShowAchievementsUI();
            Assert.AreEqual("achievements", GameCenterCalls.PresentedController());
            GameCenterCalls.DismissPresented();

            SignIn();
            GameCenterPlatform.ShowDefaultAchievementCompletionBanner(true);
            bool? progressed = null;
            Social.ReportProgress("ach.new", 20, ok => progressed = ok);
            GameCenterResults.DeliverAll();
            Assert.AreEqual(true, progressed);
            Assert.AreEqual(1, GameCenterCalls.LastAchievementBanner());

            bool? reset = null;
            GameCenterPlatform.ResetAllAchievements(ok => reset = ok);
            GameCenterResults.DeliverAll();
            Assert.AreEqual(true, reset);
        }

        [Test]
        public void AnAuthenticationAnswerWithoutACallbackLeavesTheUserForTheNextRead()
        {
            Use(kPlayer);
            GameCenterPlatform.m_LocalUser = new LocalUser();
            Receive("AuthenticateCallbackWrapper", 1);
            Assert.AreEqual("0", GameCenterPlatform.m_LocalUser.id);
            GameCenterPlatform.Internal_Authenticate();
            GameCenterResults.DeliverAll();
            Assert.AreEqual("0", GameCenterPlatform.m_LocalUser.id); // nobody was waiting
            Assert.IsFalse(GameCenterPlatform.m_LocalUser.authenticated);
            ILocalUser user = m_Platform.localUser;
            Assert.AreEqual("G:1", user.id);
            Assert.AreEqual("Ann", user.userName);
            Assert.IsTrue(user.authenticated);
        }

        [Test]
        public void ClearCallsKeepAnArrayOfTheRightSize()
        {
            Receive("ClearFriends", 3);
            UserProfile[] three = GameCenterPlatform.s_friends;
            Receive("ClearFriends", 3);
            Assert.AreSame(three, GameCenterPlatform.s_friends);
            Receive("ClearFriends", 2);
            Assert.AreNotSame(three, GameCenterPlatform.s_friends);
            Assert.AreEqual(2, GameCenterPlatform.s_friends.Length);

            Receive("ClearFriends", 1000);
            for (int i = 0; i < 1000; ++i)
                Receive("SetFriends", new GcUserProfileData { m_UserName = "f" + i, m_UserID = null, m_IsFriend = 1 }, i);
            GameCenterPlatform.m_LocalUser = new LocalUser();
            Receive("TriggerFriendsCallbackWrapper", 1);
            Assert.AreEqual(1000, GameCenterPlatform.m_LocalUser.friends.Length);
            Assert.AreEqual("f999", GameCenterPlatform.m_LocalUser.friends[999].userName);
            Assert.IsNull(GameCenterPlatform.m_LocalUser.friends[999].id);
            Assert.IsNull(GameCenterPlatform.m_LocalUser.friends[999].image);
        }

        [TestCase("SetFriends", -1)]
        [TestCase("SetFriends", 2)]
        [TestCase("SetFriends", int.MaxValue)]
        [TestCase("SetUser", -1)]
        [TestCase("SetUser", 2)]
        [TestCase("SetUser", int.MaxValue)]
        [TestCase("SetFriendImage", -1)]
        [TestCase("SetFriendImage", 2)]
        [TestCase("SetUserImage", int.MaxValue)]
        [TestCase("SetAchievementDescriptionImage", -1)]
        [TestCase("SetAchievementDescriptionImage", 2)]
        [TestCase("SetAchievementDescriptionImage", int.MaxValue)]
        public void AnIndexOutsideTheListIsLoggedAndNothingIsStored(string receiver, int index)
        {
            var profile = new GcUserProfileData { m_UserName = "x", m_UserID = "X" };
            var description = new GcAchievementDescriptionData { m_Identifier = "d" };
            Receive("ClearFriends", 2);
            Receive("ClearUsers", 2);
            Receive("ClearAchievementDescriptions", 2);
            for (int i = 0; i < 2; ++i)
            {
                Receive("SetFriends", profile, i);
                Receive("SetUser", profile, i);
                Receive("SetAchievementDescription", description, i);
            }
            UserProfile[] friends = (UserProfile[])GameCenterPlatform.s_friends.Clone();
            UserProfile[] users = (UserProfile[])GameCenterPlatform.s_users.Clone();
            Texture2D[] images = friends.Concat(users).Select(p => p.image).ToArray();
            Texture2D[] descriptionImages = GameCenterPlatform.s_adCache.Select(d => d.image).ToArray();
            LifecycleCalls.StartLogCapture();

            if (receiver.EndsWith("Image"))
                Receive(receiver, new Texture2D(1, 1), index);
            else
                Receive(receiver, profile, index);

            Assert.GreaterOrEqual(LifecycleCalls.CapturedLogCount(index.ToString(), kLogMode), 1);
            CollectionAssert.AreEqual(friends, GameCenterPlatform.s_friends);
            CollectionAssert.AreEqual(users, GameCenterPlatform.s_users);
            CollectionAssert.AreEqual(images, GameCenterPlatform.s_friends.Concat(GameCenterPlatform.s_users).Select(p => p.image).ToArray());
            CollectionAssert.AreEqual(descriptionImages, GameCenterPlatform.s_adCache.Select(d => d.image).ToArray());
        }

        [TestCase(-1)]
        [TestCase(2)]
        [TestCase(int.MaxValue)]
        public void ADescriptionOutsideTheCacheRaisesTheIndexError(int index)
        {
            Receive("ClearAchievementDescriptions", 2);
            Assert.Throws<IndexOutOfRangeException>(
                () => Receive("SetAchievementDescription", new GcAchievementDescriptionData { m_Identifier = "d" }, index));
        }

        [TestCase(1, -1, 8589934591L)]
        [TestCase(0, -1, 4294967295L)]
        [TestCase(-1, -1, -1L)]
        [TestCase(int.MinValue, 0, long.MinValue)]
        [TestCase(int.MaxValue, -1, long.MaxValue)]
        [TestCase(-1, 0, -4294967296L)]
        public void ScoreRecordsJoinTheirWords(int high, int low, long value)
        {
            Score score = new GcScoreData { m_ValueHigh = high, m_ValueLow = low, m_Date = -86400 }.ToScore();
            Assert.AreEqual(value, score.value);
            Assert.AreEqual(new DateTime(1969, 12, 31), score.date);
            Assert.IsNull(score.leaderboardID);
            Assert.IsNull(score.formattedValue);
            Assert.IsNull(score.userID);
        }

        [Test]
        public void RecordsWithoutTextsConvertToObjectsWithoutTexts()
        {
            UserProfile profile = new GcUserProfileData { m_IsFriend = 2 }.ToUserProfile();
            Assert.IsNull(profile.userName);
            Assert.IsNull(profile.id);
            Assert.IsNull(profile.image);
            Assert.IsFalse(profile.isFriend); // only 1 is a friend
            Assert.AreEqual(UserState.Offline, profile.state);
            AchievementDescription description = new GcAchievementDescriptionData { m_Hidden = 5, m_Points = 3 }.ToAchievementDescription();
            Assert.AreEqual(" -  -  -  - 3 - True", description.ToString());
            Achievement achievement = new GcAchievementData { m_Completed = -1, m_PercentCompleted = 12.5 }.ToAchievement();
            Assert.IsNull(achievement.id);
            Assert.IsTrue(achievement.completed);
            Assert.AreEqual(new DateTime(1970, 1, 1), achievement.lastReportedDate);
        }

        [Test]
        public void ACallbackThatThrowsIsLoggedAndLaterResultsStillArrive()
        {
            SignIn();
            bool? progressed = null;
            Social.ReportScore(1, "b", ok => { throw new InvalidOperationException("callback failure"); });
            Social.ReportProgress("ach.other", 30, ok => progressed = ok);
            LifecycleCalls.StartLogCapture();
            GameCenterResults.DeliverAll();
            Assert.AreEqual(true, progressed);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("callback failure", -1));
        }
    }
}
