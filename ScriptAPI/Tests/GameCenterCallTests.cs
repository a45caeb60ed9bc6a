using System;
using System.Collections.Generic;
using System.Linq;
using System.Threading;
using NUnit.Framework;
using VorelEngine;
using VorelEngine.SocialPlatforms.GameCenter;

namespace VorelTests
{
    // Each GameCenterPlatform call against a scripted GameKit service: what the service was asked,
    // and the result that the receivers get by name in a later frame.
    [TestFixture]
    public class GameCenterCallTests
    {
        const string kProfile = @"{
            ""localPlayer"": {""playerID"": ""G:1"", ""alias"": ""Ann"", ""underage"": true, ""authenticated"": false,
                             ""authenticates"": true, ""photo"": {""width"": 4, ""height"": 2}},
            ""friends"": [""G:2""],
            ""players"": [{""playerID"": ""G:2"", ""alias"": ""Bob"", ""isFriend"": true},
                          {""playerID"": ""G:3"", ""alias"": ""Cid"", ""isFriend"": false}],
            ""achievementDescriptions"": [{""identifier"": ""ach.one"", ""title"": ""One"", ""achievedDescription"": ""did"",
                                          ""unachievedDescription"": ""not yet"", ""hidden"": false, ""maximumPoints"": 5}],
            ""achievements"": [{""identifier"": ""ach.one"", ""percentComplete"": 50, ""completed"": false, ""hidden"": false,
                               ""lastReportedDate"": 1400000000}],
            ""leaderboards"": [{""category"": ""cat.t"", ""title"": ""T"",
                               ""scores"": [{""playerID"": ""G:1"", ""value"": 5000000000, ""formattedValue"": ""5G"",
                                             ""date"": 1400000000, ""rank"": 1}]}]}";

        readonly List<string> m_Heard = new List<string>();

        [SetUp]
        public void ScriptTheService()
        {
            GameCenterResults.ForgetCallbacks();
            GameCenterResults.DeliverAll(); // what earlier tests left queued goes nowhere
            Assert.AreEqual("", GameCenterCalls.SetProfile(kProfile));
            m_Heard.Clear();
            Arm();
        }

        // A receiver empties the slot it answers: each answer arms every slot again.
        void Heard(string line)
        {
            m_Heard.Add(line);
            Arm();
        }

        void Arm()
        {
            GameCenterPlatform.s_AuthenticateCallback = ok => Heard("authenticate " + ok);
            GameCenterPlatform.s_FriendsCallback = ok => Heard("friends " + ok);
            GameCenterPlatform.s_UsersCallback = users => Heard("users " + string.Join(",", users.Select(u => u.userName + "/" + (u.isFriend ? 1 : 0))));
            GameCenterPlatform.s_AchievementDescriptionLoaderCallback = d => Heard("descriptions " + string.Join(",", d.Select(x => x.id + "/" + x.points)));
            GameCenterPlatform.s_AchievementLoaderCallback = a => Heard("achievements " + string.Join(",", a.Select(x => x.id + "/" + x.percentCompleted)));
            GameCenterPlatform.s_ProgressCallback = ok => Heard("progress " + ok);
            GameCenterPlatform.s_ScoreCallback = ok => Heard("score " + ok);
            GameCenterPlatform.s_ScoreLoaderCallback = s => Heard("scores " + string.Join(",", s.Select(x => x.userID + "/" + x.value)));
            GameCenterPlatform.s_ResetAchievements = ok => Heard("reset " + ok);
        }

        [TearDown]
        public void Restore()
        {
            GameCenterPlatform.Internal_ShowDefaultAchievementBanner(false);
            GameCenterCalls.DismissPresented();
            GameCenterResults.ForgetCallbacks();
            GameCenterResults.DeliverAll();
            GameCenterCalls.SetProfile("{}");
        }

        // The receivers' results, once the service is idle and the frames delivered every queued one.
        string Delivered()
        {
            GameCenterResults.DeliverAll();
            string heard = string.Join(";", m_Heard);
            m_Heard.Clear();
            return heard;
        }

        [Test]
        public void FriendsNeedAuthenticationFirst()
        {
            Assert.IsFalse(GameCenterPlatform.Internal_Authenticated());
            GameCenterCalls.StartStdoutCapture();
            GameCenterPlatform.Internal_LoadFriends();
            string printed = GameCenterCalls.StopStdoutCapture();
            Assert.AreEqual("Must authenticate first\n", printed);
            Assert.AreEqual("friends False", Delivered());

            int requests = GameCenterCalls.AuthenticateRequestCount();
            GameCenterPlatform.Internal_Authenticate();
            Assert.AreEqual(requests + 1, GameCenterCalls.AuthenticateRequestCount());
            Assert.AreEqual("authenticate True", Delivered());
            Assert.IsTrue(GameCenterPlatform.Internal_Authenticated());
            // Authenticated already: answered at once, the service is not asked again.
            GameCenterPlatform.Internal_Authenticate();
            Assert.AreEqual(requests + 1, GameCenterCalls.AuthenticateRequestCount());
            Assert.AreEqual("authenticate True", Delivered());

            GameCenterCalls.StartStdoutCapture();
            GameCenterPlatform.Internal_LoadFriends();
            Assert.AreEqual("friends True", Delivered());
            StringAssert.DoesNotContain("Must authenticate first", GameCenterCalls.StopStdoutCapture());
            Assert.AreEqual(1, GameCenterPlatform.s_friends.Length);
            Assert.AreEqual("Bob", GameCenterPlatform.s_friends[0].userName);
        }

        [Test]
        public void EveryCallReachesTheServiceConverted()
        {
            GameCenterPlatform.Internal_Authenticate();
            Assert.AreEqual("authenticate True", Delivered());
            var rows = new[] {
                new { name = "Internal_Authenticated", call = (Func<string>)(() => GameCenterPlatform.Internal_Authenticated().ToString()),
                      expected = "True", heard = "" },
                new { name = "Internal_UserName", call = (Func<string>)(() => GameCenterPlatform.Internal_UserName()),
                      expected = "Ann", heard = "" },
                new { name = "Internal_UserID", call = (Func<string>)(() => GameCenterPlatform.Internal_UserID()),
                      expected = "G:1", heard = "" },
                new { name = "Internal_Underage", call = (Func<string>)(() => GameCenterPlatform.Internal_Underage().ToString()),
                      expected = "True", heard = "" },
                new { name = "Internal_UserImage", call = (Func<string>)(() => {
                          Texture2D image = GameCenterPlatform.Internal_UserImage();
                          return image == null ? "null" : image.width + "x" + image.height; }),
                      expected = "4x2", heard = "" },
                new { name = "Internal_LoadFriends", call = (Func<string>)(() => { GameCenterPlatform.Internal_LoadFriends(); return ""; }),
                      expected = "", heard = "friends True" },
                new { name = "Internal_LoadUsers", call = (Func<string>)(() => { GameCenterPlatform.Internal_LoadUsers(new[] { "G:3", "G:2" }); return ""; }),
                      expected = "", heard = "users Cid/0,Bob/1" },
                new { name = "Internal_LoadAchievementDescriptions", call = (Func<string>)(() => { GameCenterPlatform.Internal_LoadAchievementDescriptions(); return ""; }),
                      expected = "", heard = "descriptions ach.one/5" },
                new { name = "Internal_LoadAchievements", call = (Func<string>)(() => { GameCenterPlatform.Internal_LoadAchievements(); return ""; }),
                      expected = "", heard = "achievements ach.one/50" },
                new { name = "Internal_ReportProgress", call = (Func<string>)(() => {
                          GameCenterPlatform.Internal_ReportProgress("ach.é", 12.25);
                          return LastLine(GameCenterCalls.ReportedAchievements()) + " banner " + GameCenterCalls.LastAchievementBanner(); }),
                      expected = "ach.é|12.25 banner 0", heard = "progress True" },
                new { name = "Internal_ShowDefaultAchievementBanner", call = (Func<string>)(() => {
                          GameCenterPlatform.Internal_ShowDefaultAchievementBanner(true);
                          GameCenterPlatform.Internal_ReportProgress("ach.two", 100);
                          return "banner " + GameCenterCalls.LastAchievementBanner(); }),
                      expected = "banner 1", heard = "progress True" },
                new { name = "Internal_ReportScore", call = (Func<string>)(() => {
                          GameCenterPlatform.Internal_ReportScore(-5000000000L, "cat.t");
                          return LastLine(GameCenterCalls.ReportedScores()); }),
                      expected = "-5000000000|cat.t", heard = "score True" },
                new { name = "Internal_LoadScores", call = (Func<string>)(() => {
                          GameCenterPlatform.Internal_LoadScores("cat.t");
                          Assert.IsTrue(GameCenterCalls.WaitUntilIdle());
                          return LastLine(GameCenterCalls.ScoreRequests()); }),
                      expected = "cat.t|1|1|0|2|", heard = "scores G:1/5000000000" },
                new { name = "Internal_ResetAllAchievements", call = (Func<string>)(() => { GameCenterPlatform.Internal_ResetAllAchievements(); return ""; }),
                      expected = "", heard = "reset True" },
                new { name = "Internal_ShowAchievementsUI", call = (Func<string>)(() => {
                          GameCenterPlatform.Internal_ShowAchievementsUI();
                          return Presented(); }),
                      expected = "achievements", heard = "" },
                new { name = "Internal_ShowLeaderboardUI", call = (Func<string>)(() => {
                          GameCenterPlatform.Internal_ShowLeaderboardUI();
                          return Presented(); }),
                      expected = "leaderboard|-|2", heard = "" },
                new { name = "Internal_ShowSpecificLeaderboardUI", call = (Func<string>)(() => {
                          GameCenterPlatform.Internal_ShowSpecificLeaderboardUI("cat.ü", 1);
                          return Presented(); }),
                      expected = "leaderboard|cat.ü|1", heard = "" },
            };
            foreach (var row in rows)
            {
                Assert.AreEqual(row.expected, row.call(), row.name);
                Assert.AreEqual(row.heard, Delivered(), row.name);
            }
            // With Internal_Authenticate above, every one of the 18 calls has its row.
            Assert.AreEqual(17, rows.Length);
        }

        static string Presented()
        {
            string presented = GameCenterCalls.PresentedController();
            GameCenterCalls.DismissPresented();
            Assert.AreEqual("", GameCenterCalls.PresentedController());
            return presented;
        }

        static string LastLine(string lines)
        {
            string[] all = lines.TrimEnd('\n').Split('\n');
            return all[all.Length - 1];
        }
    }
}
