// The GUI test scene's script: a box, two labels, a texture and a button drawn with the built-in
// skin; the button logs "clicked". The first pass logs two of the skin's styles field by field, so
// the player test can compare what the content builder wrote.
using System.Text;
using VorelEngine;

namespace DataBuilderTests
{
    public class GUIScene : MonoBehaviour
    {
        public Texture2D picture;
        bool m_Reported;

        static string Of(GUIStyleState state)
        {
            Texture2D background = state.background;
            Color c = state.textColor;
            return (background ? background.name : "none") + " " +
                   EngineStringFormat.Format("({0:F3}, {1:F3}, {2:F3}, {3:F3})", c.r, c.g, c.b, c.a);
        }

        static string Of(RectOffset o)
        {
            return o.left + "," + o.right + "," + o.top + "," + o.bottom;
        }

        static string Describe(GUIStyle style)
        {
            var text = new StringBuilder("skin style ").Append(style.name);
            text.Append(" normal=").Append(Of(style.normal)).Append(" hover=").Append(Of(style.hover));
            text.Append(" active=").Append(Of(style.active)).Append(" onNormal=").Append(Of(style.onNormal));
            text.Append(" border=").Append(Of(style.border)).Append(" margin=").Append(Of(style.margin));
            text.Append(" padding=").Append(Of(style.padding)).Append(" overflow=").Append(Of(style.overflow));
            text.Append(" alignment=").Append(style.alignment).Append(" wordWrap=").Append(style.wordWrap);
            text.Append(" font=").Append(style.font ? style.font.name : "none");
            return text.ToString();
        }

        void OnGUI()
        {
            if (!m_Reported)
            {
                m_Reported = true;
                GUISkin skin = GUI.skin;
                Debug.Log("skin " + skin.name + " font=" + (skin.font ? skin.font.name : "none"));
                Debug.Log(Describe(skin.box));
                Debug.Log(Describe(skin.button));
            }
            GUI.Box(new Rect(4, 4, 152, 112), "Tarnholm");
            GUI.Label(new Rect(12, 22, 136, 20), "First label");
            GUI.Label(new Rect(12, 40, 136, 20), "Second label");
            GUI.DrawTexture(new Rect(12, 66, 32, 32), picture);
            if (GUI.Button(new Rect(56, 66, 92, 36), "Press"))
                Debug.Log("clicked");
        }
    }
}
