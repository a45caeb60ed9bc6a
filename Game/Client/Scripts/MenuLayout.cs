using System;
using System.Collections.Generic;
using VorelEngine;

namespace Tarnholm.Client
{
    // Lays every menu screen out as a centred 400 x 400 box with a title and a column of buttons
    // 60 apart, with the back button at the bottom.
    public static class MenuLayout
    {
        public const float BoxSize = 400;
        public const float ButtonWidth = 380;
        public const float ButtonHeight = 30;
        public const float ButtonSpacing = 60;
        public const float FirstButtonTop = 40;
        public const float BackButtonTop = 330;
        const float kMargin = 10;

        public static int focusIndex;
        public static readonly List<Action> actions = new List<Action>();
        public static float axisValue;
        public static bool submitPressed;
        public static int count;
        public static GUISkin skin;
        public static bool axisLatched;
        public static bool submitLatched;
        public static bool navigationEnabled = true;
        // The corner of the current menu's box; the controls are placed relative to it.
        static Vector2 origin;

        public static void BeginMenu(string title, float width, float height)
        {
            count = 0;
            actions.Clear();
            GUI.skin = skin;
            origin = new Vector2(width / 2 - BoxSize / 2, height / 2 - BoxSize / 2);
            // A GUI group at (origin, 400, 400) places and clips the controls once groups exist in the
            // GUI; until then each control is offset by the box's corner (nothing is clipped).
            GUI.Box(Place(0, 0, BoxSize, BoxSize), title);
        }

        // A rectangle of the box's own space on the screen.
        public static Rect Place(float x, float y, float w, float h)
        {
            return new Rect(origin.x + x, origin.y + y, w, h);
        }

        public static void Button(string text, Action action)
        {
            actions.Add(action);
            // The control is named ControlNamePrefix + count here for the keyboard focus once the GUI
            // names controls (SetNextControlName); the navigation that focuses them is not built.
            if (GUI.Button(Place(kMargin, count * ButtonSpacing + FirstButtonTop, ButtonWidth, ButtonHeight), text) && action != null)
                action();
            ++count;
        }

        public static void BackButton(string text, Action action)
        {
            actions.Add(action);
            if (GUI.Button(Place(kMargin, BackButtonTop, ButtonWidth, ButtonHeight), text) && action != null)
                action();
            ++count;
        }

        // Ends the group (once groups exist). Keyboard navigation is never enabled by the game's
        // screens and is not built.
        public static void EndMenu()
        {
        }

        public static void ResetFocus()
        {
            focusIndex = 0;
        }
    }
}
