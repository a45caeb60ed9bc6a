namespace VorelEngine.SocialPlatforms.GameCenter
{
    // One leaderboard query: the native layer fills it by calling these methods by name while the
    // query loads (title, maximum range and local score from one answer, the scores from another).
    public partial class GcLeaderboard
    {
        internal System.IntPtr m_InternalLeaderboard;

        internal GcScoreData[] m_Scores;
        internal GcScoreData m_LocalScore;
        internal bool m_HasLocalScore;
        internal uint m_MaxRange;
        internal string m_Title;

        private void SetScores(GcScoreData[] scores) { m_Scores = scores; }

        private void SetLocalScore(GcScoreData score)
        {
            m_LocalScore = score;
            m_HasLocalScore = true;
        }

        private void SetMaxRange(uint maxRange) { m_MaxRange = maxRange; }
        private void SetTitle(string title) { m_Title = title; }
    }
}
