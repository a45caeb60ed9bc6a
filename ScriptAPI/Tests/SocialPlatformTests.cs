using System;
using System.Collections.Generic;
using System.Linq;
using NUnit.Framework;
using VorelEngine;
using VorelEngine.SocialPlatforms;
using VorelEngine.SocialPlatforms.GameCenter;
using VorelEngine.SocialPlatforms.Impl;

namespace VorelTests
{
    // A platform that records every call it gets and answers with fixed values.
    class RecordingPlatform : ISocialPlatform
    {
        public readonly List<string> Calls = new List<string>();
        public readonly LocalUser User = new LocalUser();
        public readonly Leaderboard Board = new Leaderboard();
        public readonly Achievement Made = new Achievement("made", 1);

        void Heard(string call) { Calls.Add(call); }

        public ILocalUser localUser { get { Heard("localUser"); return User; } }
        public void LoadUsers(string[] ids, Action<IUserProfile[]> cb) { Heard("LoadUsers " + string.Join(",", ids)); cb(null); }
        public void ReportProgress(string id, double p, Action<bool> cb) { Heard("ReportProgress " + id + " " + p); cb(true); }
        public void LoadAchievementDescriptions(Action<IAchievementDescription[]> cb) { Heard("LoadAchievementDescriptions"); cb(null); }
        public void LoadAchievements(Action<IAchievement[]> cb) { Heard("LoadAchievements"); cb(null); }
        public IAchievement CreateAchievement() { Heard("CreateAchievement"); return Made; }
        public void ReportScore(long s, string b, Action<bool> cb) { Heard("ReportScore " + s + " " + b); cb(true); }
        public void LoadScores(string id, Action<IScore[]> cb) { Heard("LoadScores " + id); cb(null); }
        public ILeaderboard CreateLeaderboard() { Heard("CreateLeaderboard"); return Board; }
        public void ShowAchievementsUI() { Heard("ShowAchievementsUI"); }
        public void ShowLeaderboardUI() { Heard("ShowLeaderboardUI"); }
        public void Authenticate(ILocalUser u, Action<bool> cb) { Heard("Authenticate " + (u == User)); cb(true); }
        public void LoadFriends(ILocalUser u, Action<bool> cb) { Heard("LoadFriends " + (u == User)); cb(true); }
        public void LoadScores(ILeaderboard b, Action<bool> cb) { Heard("LoadScores board " + (b == Board)); cb(true); }
        public bool GetLoading(ILeaderboard b) { Heard("GetLoading " + (b == Board)); return true; }
    }

    // The social objects, the facade over the active platform, and the local platform.
    [TestFixture]
    public class SocialPlatformTests
    {
        const int kLogMode = 0x4400;
        const int kErrorMode = 0x4100;

        ISocialPlatform m_Saved;

        [SetUp]
        public void ForgetTheLocalUser()
        {
            m_Saved = ActivePlatform.Instance;
            LocalPlatform.m_LocalUser = null;
            LifecycleCalls.StartLogCapture();
        }

        [TearDown]
        public void RestoreThePlatform()
        {
            ActivePlatform.Instance = m_Saved;
            LocalPlatform.m_LocalUser = null;
        }

        [Test]
        public void NewObjectsHoldTheirDefaults()
        {
            Social.Active = new RecordingPlatform();
            var board = new Leaderboard();
            Assert.AreEqual(1, board.range.from);
            Assert.AreEqual(10, board.range.count);
            Assert.AreEqual(UserScope.Global, board.userScope);
            Assert.AreEqual(0, (int)board.userScope);
            Assert.AreEqual(2, (int)board.timeScope);
            Assert.AreEqual(0, board.scores.Length);
            Assert.AreEqual(0, board.GetUserFilter().Length);
            Assert.AreEqual(0u, board.maxRange);
            Assert.AreEqual("unknown", board.id);
            Assert.AreEqual("unknown", board.title);
            Assert.AreEqual("unknown", board.localUserScore.leaderboardID);
            Assert.AreEqual(0, board.localUserScore.value);

            DateTime before = DateTime.Now;
            var score = new Score("b", 7);
            Assert.AreEqual(-1, score.rank);
            Assert.AreEqual("", score.formattedValue);
            Assert.AreEqual("0", score.userID);
            Assert.AreEqual(7, score.value);
            Assert.LessOrEqual(Math.Abs((score.date - before).TotalSeconds), 1.0);
            Assert.AreEqual("unknown", new Score().leaderboardID);
            Assert.AreEqual(-1, new Score().value);

            var profile = new UserProfile();
            Assert.AreEqual(UserState.Offline, profile.state);
            Assert.AreEqual(3, (int)profile.state);
            Assert.AreEqual("0", profile.id);
            Assert.AreEqual("Uninitialized", profile.userName);
            Assert.IsFalse(profile.isFriend);
            Assert.AreEqual(32, profile.image.width);
            Assert.AreEqual(32, profile.image.height);
            var named = new UserProfile("n", "i", true);
            Assert.AreEqual(3, (int)named.state);
            Assert.IsTrue(named.isFriend);
            Assert.AreEqual(0, named.image.width);
            Assert.AreEqual(0, named.image.height);

            var user = new LocalUser();
            Assert.AreEqual(0, user.friends.Length);
            Assert.IsFalse(user.authenticated);
            Assert.IsFalse(user.underage);
            Assert.AreEqual("0", user.id);

            var achievement = new Achievement();
            Assert.AreEqual("unknown", achievement.id);
            Assert.AreEqual(0.0, achievement.percentCompleted);
            Assert.AreEqual(DateTime.MinValue, new Achievement("a", 5).lastReportedDate);
            Assert.IsFalse(new Achievement("a", 100).completed);
        }

        [Test]
        public void ToStringJoinsTheFieldsInOrder()
        {
            Social.Active = new RecordingPlatform();
            DateTime day = new DateTime(2020, 5, 6, 7, 8, 9);
            var board = new Leaderboard();
            board.id = "b";
            board.SetTitle("Bee");
            board.range = new Range(3, 4);
            board.SetMaxRange(9);
            board.SetScores(new IScore[] { new Score(), new Score() });
            board.userScope = UserScope.FriendsOnly;
            board.timeScope = TimeScope.Week;
            board.SetUserFilter(new[] { "x", "y", "z" });
            var rows = new[] {
                new { text = new UserProfile("n", "i", true, UserState.Online, null).ToString(), expected = "i - n - True - Online" },
                new { text = new Achievement("a", 12.5, true, false, day).ToString(), expected = "a - 12.5 - True - False - " + day },
                new { text = new AchievementDescription("d", "t", null, "yes", "no", true, 20).ToString(),
                      expected = "d - t - yes - no - 20 - True" },
                new { text = new Score("b", 7, "u", day, "7 pts", 2).ToString(), expected = "2 - 7 - b - u - " + day },
                new { text = board.ToString(), expected = "b - Bee - False - 3 - 4 - 9 - 2 - FriendsOnly - Week - 3" },
            };
            foreach (var row in rows)
                Assert.AreEqual(row.expected, row.text);
        }

        [Test]
        public void TheActivePlatformIsOneGameCenterAdapterUntilAScriptSetsOne()
        {
            ActivePlatform.Instance = null;
            ISocialPlatform first = Social.Active;
            Assert.IsInstanceOf<GameCenterPlatform>(first);
            Assert.AreSame(first, Social.Active);
            Assert.AreSame(first, ActivePlatform.Instance);

            var local = new LocalPlatform();
            Social.Active = local;
            Assert.AreSame(local, ActivePlatform.Instance);
            ILocalUser user = Social.localUser;
            Assert.AreSame(LocalPlatform.m_LocalUser, user);
            Social.localUser.Authenticate(null);
            Assert.IsTrue(Social.localUser.authenticated);
            Assert.AreEqual("Local user", Social.localUser.userName);
            string[] names = null;
            Social.LoadUsers(new[] { "1002" }, users => names = users.Select(u => u.userName).ToArray());
            CollectionAssert.AreEqual(new[] { "Friend 2" }, names);
        }

        [Test]
        public void TheFacadeAndTheObjectsForwardToTheActivePlatformUnchanged()
        {
            var platform = new RecordingPlatform();
            Social.Active = platform;
            var answers = new List<string>();
            Assert.AreSame(platform.User, Social.localUser);
            Social.LoadUsers(new[] { "a", "b" }, u => answers.Add("users " + (u == null)));
            Social.ReportProgress("p", 2.5, ok => answers.Add("progress " + ok));
            Social.LoadAchievementDescriptions(d => answers.Add("descriptions"));
            Social.LoadAchievements(a => answers.Add("achievements"));
            Social.ReportScore(1L << 40, "board", ok => answers.Add("score " + ok));
            Social.LoadScores("cat", s => answers.Add("scores"));
            Assert.AreSame(platform.Board, Social.CreateLeaderboard());
            Assert.AreSame(platform.Made, Social.CreateAchievement());
            Social.ShowAchievementsUI();
            Social.ShowLeaderboardUI();
            platform.User.Authenticate(ok => answers.Add("authenticate " + ok));
            platform.User.LoadFriends(ok => answers.Add("friends " + ok));
            new Achievement("ach", 42).ReportProgress(ok => answers.Add("object progress " + ok));
            new Score("lb", 99).ReportScore(ok => answers.Add("object score " + ok));
            platform.Board.LoadScores(ok => answers.Add("board " + ok));
            Assert.IsTrue(platform.Board.loading);
            CollectionAssert.AreEqual(new[] {
                "localUser", "LoadUsers a,b", "ReportProgress p 2.5", "LoadAchievementDescriptions", "LoadAchievements",
                "ReportScore 1099511627776 board", "LoadScores cat", "CreateLeaderboard", "CreateAchievement",
                "ShowAchievementsUI", "ShowLeaderboardUI", "Authenticate True", "LoadFriends True", "ReportProgress ach 42",
                "ReportScore 99 lb", "LoadScores board True", "GetLoading True" }, platform.Calls);
            CollectionAssert.AreEqual(new[] {
                "users True", "progress True", "descriptions", "achievements", "score True", "scores", "authenticate True",
                "friends True", "object progress True", "object score True", "board True" }, answers);
        }

        // Before authentication: one error, no answer. The local user, the creators and the views
        // work all the same.
        [TestCase("LoadFriends")]
        [TestCase("LoadUsers")]
        [TestCase("ReportProgress")]
        [TestCase("LoadAchievementDescriptions")]
        [TestCase("LoadAchievements")]
        [TestCase("ReportScore")]
        [TestCase("LoadScores")]
        [TestCase("LoadScoresOfABoard")]
        [TestCase("GetLoading")]
        public void LocalOperationsBeforeAuthenticationLogOneErrorAndAnswerNothing(string operation)
        {
            var local = new LocalPlatform();
            int answers = 0;
            switch (operation)
            {
                case "LoadFriends": local.LoadFriends(local.localUser, ok => ++answers); break;
                case "LoadUsers": local.LoadUsers(new[] { "1001" }, u => ++answers); break;
                case "ReportProgress": local.ReportProgress("Achievement01", 10, ok => ++answers); break;
                case "LoadAchievementDescriptions": local.LoadAchievementDescriptions(d => ++answers); break;
                case "LoadAchievements": local.LoadAchievements(a => ++answers); break;
                case "ReportScore": local.ReportScore(5, "Leaderboard01", ok => ++answers); break;
                case "LoadScores": local.LoadScores("Leaderboard01", s => ++answers); break;
                case "LoadScoresOfABoard": local.LoadScores(local.CreateLeaderboard(), ok => ++answers); break;
                case "GetLoading": Assert.IsFalse(local.GetLoading(new Leaderboard())); break;
            }
            Assert.AreEqual(0, answers);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("", kErrorMode));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount(operation.Replace("OfABoard", "") + ": the local user must be authenticated first.", kErrorMode));
        }

        [Test]
        public void LocalUserCreatorsAndViewsNeedNoAuthentication()
        {
            var local = new LocalPlatform();
            Assert.IsFalse(local.localUser.authenticated);
            Assert.AreSame(local.localUser, new LocalPlatform().localUser); // one local user for every platform
            Assert.IsInstanceOf<Leaderboard>(local.CreateLeaderboard());
            Assert.IsInstanceOf<Achievement>(local.CreateAchievement());
            local.ShowAchievementsUI();
            local.ShowLeaderboardUI();
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", kErrorMode));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("ShowAchievementsUI", kLogMode));
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("ShowLeaderboardUI", kLogMode));
        }

        [Test]
        public void AuthenticationFillsTheDemoFriendsAndUsersOnce()
        {
            var local = new LocalPlatform();
            local.Authenticate(local.localUser, null);
            ILocalUser user = local.localUser;
            Assert.IsTrue(user.authenticated);
            Assert.IsFalse(user.underage);
            Assert.AreEqual("1000", user.id);
            Assert.AreEqual("Local user", user.userName);
            Assert.AreEqual(32, user.image.width);

            bool answered = false;
            local.Authenticate(user, ok => answered = ok); // the second keeps the data of the first
            Assert.IsTrue(answered);
            local.LoadFriends(user, ok => Assert.IsTrue(ok));
            Assert.AreEqual(new[] { "Friend 1/1001/True/Online", "Friend 2/1002/True/Online", "Friend 3/1003/True/Online" },
                            user.friends.Select(f => f.userName + "/" + f.id + "/" + f.isFriend + "/" + f.state).ToArray());
            Assert.AreSame(user.image, user.friends[0].image);

            string[] found = null;
            local.LoadUsers(new[] { "1004", "1001", "9999", "1005" }, users => found = users.Select(u => u.userName + "/" + u.state).ToArray());
            CollectionAssert.AreEqual(new[] { "User 4/Offline", "Friend 1/Online", "User 5/Offline" }, found);

            IAchievementDescription[] descriptions = null;
            local.LoadAchievementDescriptions(d => descriptions = d);
            CollectionAssert.AreEqual(new[] { 10, 20, 15 }, descriptions.Select(d => d.points).ToArray());
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", kErrorMode));
        }

        static string Ranked(IScore[] scores)
        {
            return string.Join(",", scores.Select(s => s.rank + ":" + s.value).ToArray());
        }

        [Test]
        public void ScoresLoadRankedByValueAndReportsJoinTheDemoBoard()
        {
            var local = new LocalPlatform();
            local.Authenticate(local.localUser, null);
            IScore[] loaded = null;
            local.LoadScores("Leaderboard01", s => loaded = s);
            Assert.AreEqual("1:300,2:255,3:55,4:10", Ranked(loaded));

            bool reported = false;
            local.ReportScore(500, "Leaderboard01", ok => reported = ok);
            Assert.IsTrue(reported);
            local.LoadScores("Leaderboard01", s => loaded = s);
            // The board's array keeps its order; the ranks follow the values.
            Assert.AreEqual("2:300,3:255,4:55,5:10,1:500", Ranked(loaded));
            Assert.AreEqual("500 points", loaded[4].formattedValue);
            Assert.AreEqual("1000", loaded[4].userID);

            var board = (Leaderboard)local.CreateLeaderboard();
            board.id = "Leaderboard01";
            bool done = false;
            local.LoadScores(board, ok => done = ok);
            Assert.IsTrue(done);
            Assert.AreEqual("High scores", board.title);
            Assert.AreEqual(5u, board.maxRange);
            Assert.AreEqual("2:300,3:255,4:55,5:10,1:500", Ranked(board.scores));
            Assert.AreEqual(500, board.localUserScore.value); // the local user's last score
            Assert.IsFalse(local.GetLoading(board));
            Assert.AreEqual(0, LifecycleCalls.CapturedLogCount("", kErrorMode));

            reported = true;
            local.ReportScore(1, "nothing", ok => reported = ok);
            Assert.IsFalse(reported);
            local.LoadScores("nothing", s => loaded = s);
            Assert.AreEqual(0, loaded.Length);
            Assert.AreEqual(2, LifecycleCalls.CapturedLogCount("nothing", kErrorMode));
        }

        [Test]
        public void ProgressReportsCreateAchievementsAndNeverGoBack()
        {
            var local = new LocalPlatform();
            local.Authenticate(local.localUser, null);
            bool answer = true;
            local.ReportProgress("unknown", 10, ok => answer = ok);
            Assert.IsFalse(answer);
            Assert.AreEqual(1, LifecycleCalls.CapturedLogCount("unknown", kErrorMode));

            IAchievement[] achievements = null;
            local.ReportProgress("Achievement02", 100, ok => answer = ok);
            Assert.IsTrue(answer);
            local.LoadAchievements(a => achievements = a);
            Assert.AreEqual(1, achievements.Length);
            Assert.IsTrue(achievements[0].completed);
            Assert.AreEqual(100.0, achievements[0].percentCompleted);

            answer = false;
            local.ReportProgress("Achievement02", 50, ok => answer = ok);
            Assert.IsTrue(answer);
            local.LoadAchievements(a => achievements = a);
            Assert.AreEqual(1, achievements.Length);
            Assert.AreEqual(100.0, achievements[0].percentCompleted);

            local.ReportProgress("Achievement03", 40, ok => answer = ok);
            local.ReportProgress("Achievement03", 60, ok => answer = ok);
            local.LoadAchievements(a => achievements = a);
            Assert.AreEqual("Achievement02:100:True,Achievement03:60:False",
                            string.Join(",", achievements.Select(a => a.id + ":" + a.percentCompleted + ":" + a.completed).ToArray()));
        }

        [Test]
        public void TheDummyTextureIsGreyWhereColumnAndRowShareNoBit()
        {
            Texture2D texture = LocalPlatform.CreateDummyTexture(2, 2);
            Assert.AreEqual(2, texture.width);
            Assert.AreEqual(2, texture.height);
            var rows = new[] { new { x = 0, y = 0, grey = true }, new { x = 1, y = 0, grey = true },
                               new { x = 0, y = 1, grey = true }, new { x = 1, y = 1, grey = false } };
            foreach (var row in rows)
            {
                Color pixel = texture.GetPixel(row.x, row.y);
                Assert.AreEqual(row.grey ? 0.5f : 1f, pixel.r, 1f / 255, row.x + "," + row.y);
                Assert.AreEqual(row.grey ? 0.5f : 1f, pixel.b, 1f / 255, row.x + "," + row.y);
                Assert.AreEqual(1f, pixel.a, row.x + "," + row.y);
            }
        }

        [Test]
        public void LocalOperationsRefuseObjectsOfAnotherPlatform()
        {
            var local = new LocalPlatform();
            Assert.Throws<InvalidCastException>(() => local.Authenticate(new OtherUser(), null));
            Assert.IsFalse(local.localUser.authenticated);
            local.Authenticate(local.localUser, null);
            bool answered = false;
            Assert.Throws<InvalidCastException>(() => local.LoadScores(new OtherBoard(), ok => answered = true));
            Assert.IsFalse(answered);
        }

        class OtherUser : ILocalUser
        {
            public void Authenticate(Action<bool> callback) { }
            public void LoadFriends(Action<bool> callback) { }
            public IUserProfile[] friends { get { return null; } }
            public bool authenticated { get { return false; } }
            public bool underage { get { return false; } }
            public string userName { get { return null; } }
            public string id { get { return null; } }
            public bool isFriend { get { return false; } }
            public UserState state { get { return UserState.Online; } }
            public Texture2D image { get { return null; } }
        }
    }

    class OtherBoard : ILeaderboard
    {
        public void SetUserFilter(string[] userIDs) { }
        public void LoadScores(Action<bool> callback) { }
        public bool loading { get { return false; } }
        public string id { get; set; }
        public UserScope userScope { get; set; }
        public Range range { get; set; }
        public TimeScope timeScope { get; set; }
        public IScore localUserScore { get { return null; } }
        public uint maxRange { get { return 0; } }
        public IScore[] scores { get { return null; } }
        public string title { get { return null; } }
    }
}
