using VorelEngine.SocialPlatforms.Impl;

namespace VorelEngine.SocialPlatforms.GameCenter
{
    // One leaderboard query of the GameCenter platform: the native layer fills the leaderboard it
    // was made for by calling these methods by name while the query loads (title, maximum range
    // and local score from one answer, the scores from another). Without a leaderboard they do
    // nothing.
    public partial class GcLeaderboard
    {
        internal System.IntPtr m_InternalLeaderboard;
        internal Leaderboard m_GenericLeaderboard;

        public GcLeaderboard(Leaderboard board)
        {
            m_GenericLeaderboard = board;
        }

        internal bool Contains(Leaderboard board)
        {
            return ReferenceEquals(m_GenericLeaderboard, board);
        }

        internal static Score[] ToScores(GcScoreData[] records)
        {
            Score[] scores = new Score[records == null ? 0 : records.Length];
            for (int i = 0; i < scores.Length; ++i)
                scores[i] = records[i].ToScore();
            return scores;
        }

        private void SetScores(GcScoreData[] scores)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetScores(ToScores(scores));
        }

        private void SetLocalScore(GcScoreData score)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetLocalUserScore(score.ToScore());
        }

        private void SetMaxRange(uint maxRange)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetMaxRange(maxRange);
        }

        private void SetTitle(string title)
        {
            if (m_GenericLeaderboard != null)
                m_GenericLeaderboard.SetTitle(title);
        }
    }
}
