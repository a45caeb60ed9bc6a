using System;
using VorelEngine;

namespace Tarnholm.Client
{
    // How sector views are held: a view for every sector, or a pool of views around the player.
    public enum SectorViewMode
    {
        EverySector = 0,
        Pooled = 1,
    }

    // The player's settings, kept in the player preferences.
    public class GameSettings
    {
        public static int[] viewDistances = { 1024, 512, 256, 128, 64, 32 };
        public static int viewDistanceIndex;
        // Stored and restored; the game reads none of them.
        public static bool storedFlag1;
        public static bool storedFlag2 = true;
        public static bool storedFlag3;
        public static SectorViewMode sectorViewMode = ParseMode(GameLiterals.DefaultSectorViewMode).Value;

        public GameSettings()
        {
        }

        public static int ViewDistance { get { return viewDistances[viewDistanceIndex]; } }

        // An index outside the table or a mode text that names no mode loads as the default and is
        // logged: a bad preference must not break every start.
        public static void Load()
        {
            viewDistances = new[] { 1024, 512, 256, 128, 64, 32 };
            int index = PlayerPrefs.GetInt(GameLiterals.ViewDistanceKey, 0);
            if (index < 0 || index >= viewDistances.Length)
            {
                Debug.Log("The stored view distance " + index + " is out of range: the first is used");
                index = 0;
            }
            viewDistanceIndex = index;
            storedFlag1 = PlayerPrefs.GetInt(GameLiterals.Flag1Key, 0) != 0;
            storedFlag2 = PlayerPrefs.GetInt(GameLiterals.Flag2Key, 1) != 0;
            storedFlag3 = PlayerPrefs.GetInt(GameLiterals.Flag3Key, 0) != 0;
            string name = PlayerPrefs.GetString(GameLiterals.SectorViewModeKey, GameLiterals.DefaultSectorViewMode);
            SectorViewMode? mode = ParseMode(name);
            if (mode == null)
            {
                Debug.Log("The stored sector view mode " + Describe(name) + " names no mode: " +
                          GameLiterals.DefaultSectorViewMode + " is used");
                mode = ParseMode(GameLiterals.DefaultSectorViewMode);
            }
            sectorViewMode = mode.Value;
        }

        public static void Save()
        {
            try
            {
                PlayerPrefs.DeleteAll();
                PlayerPrefs.SetInt(GameLiterals.ViewDistanceKey, viewDistanceIndex);
                PlayerPrefs.SetInt(GameLiterals.Flag1Key, storedFlag1 ? 1 : 0);
                PlayerPrefs.SetInt(GameLiterals.Flag2Key, storedFlag2 ? 1 : 0);
                PlayerPrefs.SetInt(GameLiterals.Flag3Key, storedFlag3 ? 1 : 0);
                PlayerPrefs.SetString(GameLiterals.SectorViewModeKey, sectorViewMode.ToString());
            }
            catch (Exception e)
            {
                Debug.Log(GameLiterals.SettingsFailurePrefix + e.Message);
            }
        }

        // The next distance of the table, wrapping after the last.
        public static void CycleViewDistance()
        {
            viewDistanceIndex = (viewDistanceIndex + 1) % viewDistances.Length;
        }

        // The mode whose name equals the text in any letter case; numbers are not names.
        static SectorViewMode? ParseMode(string name)
        {
            if (name == null || name.Length > GameLiterals.MaxModeNameLength)
                return null;
            foreach (SectorViewMode mode in Enum.GetValues(typeof(SectorViewMode)))
                if (string.Equals(mode.ToString(), name, StringComparison.OrdinalIgnoreCase))
                    return mode;
            return null;
        }

        static string Describe(string text)
        {
            if (text == null)
                return "(none)";
            if (text.Length > GameLiterals.MaxModeNameLength)
                return "of " + text.Length + " characters";
            return "\"" + text + "\"";
        }
    }
}
