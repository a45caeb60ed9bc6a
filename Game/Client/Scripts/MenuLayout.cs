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

        // Begins the menu's group: a centred 400 x 400 box with the title, whose own space places and
        // clips the controls.
        public static void BeginMenu(string title, float width, float height)
        {
            count = 0;
            actions.Clear();
            GUI.skin = skin;
            GUI.BeginGroup(new Rect(width / 2 - BoxSize / 2, height / 2 - BoxSize / 2, BoxSize, BoxSize));
            GUI.Box(Place(0, 0, BoxSize, BoxSize), title);
        }

        // A rectangle of the box's own space (the group's).
        public static Rect Place(float x, float y, float w, float h)
        {
            return new Rect(x, y, w, h);
        }

        public static void Button(string text, Action action)
        {
            actions.Add(action);
            NameNextControl();
            if (GUI.Button(Place(kMargin, count * ButtonSpacing + FirstButtonTop, ButtonWidth, ButtonHeight), text) && action != null)
                action();
            ++count;
        }

        // An edited line in the button column; answers the edited text.
        public static string TextField(string text)
        {
            NameNextControl();
            string edited = GUI.TextField(Place(kMargin, count * ButtonSpacing + FirstButtonTop, ButtonWidth, ButtonHeight), text);
            ++count;
            return edited;
        }

        public static void BackButton(string text, Action action)
        {
            actions.Add(action);
            NameNextControl();
            if (GUI.Button(Place(kMargin, BackButtonTop, ButtonWidth, ButtonHeight), text) && action != null)
                action();
            ++count;
        }

        // Ends the group. Keyboard navigation is never enabled by the game's screens and is not built.
        public static void EndMenu()
        {
            GUI.EndGroup();
        }

        // Controls are named by their place in the column, for the keyboard focus.
        static void NameNextControl()
        {
            GUI.SetNextControlName(GameLiterals.ControlNamePrefix + count.ToString(System.Globalization.CultureInfo.InvariantCulture));
        }

        public static void ResetFocus()
        {
            focusIndex = 0;
        }
    }
}
