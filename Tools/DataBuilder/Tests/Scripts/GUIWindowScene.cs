// The automatic-layout test scene's script: a window holding a horizontal slider and a scroll view
// of 20 labels whose rectangles come from automatic layout, and a group clipping a label. Every change of the slider's value or
// of the view's offset is logged, so the player test can compare them with the drags it injects.
using VorelEngine;

namespace DataBuilderTests
{
    public class GUIWindowScene : MonoBehaviour
    {
        static readonly string[] s_Names = {
            "Amberfall", "Birchmoor", "Coldharbour", "Dunmere", "Eastwick", "Fallowdeep", "Greywater", "Hollin",
            "Ironcliff", "Juniper", "Kestrel Hill", "Larkspur", "Millbrook", "Northfold", "Oakhollow", "Pinegate",
            "Quarry End", "Redmarsh", "Stonebridge", "Thornwood"
        };

        Rect m_Window = new Rect(20, 20, 280, 200);
        float m_Volume;
        Vector2 m_Scroll;
        GUIContent[] m_Contents;

        void OnGUI()
        {
            if (m_Contents == null)
            {
                m_Contents = new GUIContent[s_Names.Length];
                for (int i = 0; i < s_Names.Length; ++i)
                    m_Contents[i] = new GUIContent(s_Names[i]);
            }
            m_Window = GUI.Window(1, m_Window, DrawWindow, "Settings");
            // A group cuts its label in half: only the label's top half shows.
            GUI.BeginGroup(new Rect(200, 224, 100, 9));
            GUI.Label(new Rect(0, -2, 200, 22), "Saved worlds");
            GUI.EndGroup();
        }

        void DrawWindow(int id)
        {
            float volume = GUI.HorizontalSlider(new Rect(10, 44, 200, 12), m_Volume, 0, 100);
            if (volume != m_Volume)
                Debug.Log(EngineStringFormat.Format("slider {0:F3}", volume));
            m_Volume = volume;
            Vector2 scroll = GUI.BeginScrollView(new Rect(10, 64, 260, 128), m_Scroll, new Rect(0, 0, 240, 480));
            GUIStyle label = GUI.skin.label;
            for (int i = 0; i < m_Contents.Length; ++i)
                GUI.Label(GUILayoutUtility.GetRect(m_Contents[i], label), m_Contents[i], label);
            GUI.EndScrollView();
            if (scroll != m_Scroll)
                Debug.Log(EngineStringFormat.Format("scroll {0:F3}", scroll.y));
            m_Scroll = scroll;
        }
    }
}
