// The social test scene's script: authenticates the local user through the social facade, then
// loads the friends, then the scores of the board "b", logging each answer, the friends' names
// and the scores' values, and "social done" after the last answer.
using System.Linq;
using VorelEngine;
using VorelEngine.SocialPlatforms;

namespace DataBuilderTests
{
    public class SocialScene : MonoBehaviour
    {
        bool m_Done;

        void Update()
        {
            if (!m_Done)
                System.Threading.Thread.Sleep(5);
        }

        void Start()
        {
            Social.localUser.Authenticate(Authenticated);
        }

        void Authenticated(bool ok)
        {
            Debug.Log("social authenticated " + ok);
            Social.localUser.LoadFriends(FriendsLoaded);
        }

        void FriendsLoaded(bool ok)
        {
            Debug.Log("social friends " + ok + " " + string.Join(",", Social.localUser.friends.Select(f => f.userName).ToArray()));
            Social.LoadScores("b", ScoresLoaded);
        }

        void ScoresLoaded(IScore[] scores)
        {
            Debug.Log("social scores " + string.Join(",", scores.Select(s => s.value.ToString()).ToArray()));
            Debug.Log("social done");
            m_Done = true;
        }
    }
}
