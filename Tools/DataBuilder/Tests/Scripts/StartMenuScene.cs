// The start-menu test scene's script: a window laid out automatically with a text field for the
// world's name, a toggle, a toolbar of three modes and a grid of six saved worlds in a scroll view.
// Every change is logged once, so the player test can compare them with the touches it injects.
using VorelEngine;

namespace DataBuilderTests
{
    public class StartMenuScene : MonoBehaviour
    {
        static readonly string[] s_Modes = {"Survival", "Creative", "Peaceful"};
        static readonly string[] s_Worlds = {"Amberfall", "Birchmoor", "Coldharbour", "Dunmere", "Eastwick", "Fallowdeep"};

        Rect m_Window = new Rect(10, 10, 300, 220);
        string m_Name = "";
        bool m_Hardcore;
        int m_Mode, m_World;
        Vector2 m_Scroll;

        void OnGUI()
        {
            m_Window = GUILayout.Window(1, m_Window, DrawMenu, "New world");
        }

        void DrawMenu(int id)
        {
            string name = GUILayout.TextField(m_Name);
            if (name != m_Name)
            {
                m_Name = name;
                Debug.Log("name " + name);
            }
            bool hardcore = GUILayout.Toggle(m_Hardcore, "Hardcore");
            if (hardcore != m_Hardcore)
            {
                m_Hardcore = hardcore;
                Debug.Log("hardcore " + hardcore);
            }
            int mode = GUILayout.Toolbar(m_Mode, s_Modes);
            if (mode != m_Mode)
            {
                m_Mode = mode;
                Debug.Log("mode " + mode);
            }
            m_Scroll = GUILayout.BeginScrollView(m_Scroll);
            int world = GUILayout.SelectionGrid(m_World, s_Worlds, 2);
            if (world != m_World)
            {
                m_World = world;
                Debug.Log("world " + world);
            }
            GUILayout.EndScrollView();
        }
    }
}
