using System;
using System.IO;
using VorelEngine;

namespace Tarnholm.UIKit
{
    // The UI's sound volume preference, downloads and small files in the persistent-data folder.
    // None of them throws: a failed download is logged as an error and gives null, a refused or
    // failed file access shows on the debug overlay and gives false or null.
    public static partial class UITools
    {
        const string kSoundVolumeKey = "Sound";
        const string kSaveSuffix = ".saving";

        // The volume has been read from, or written to, the preferences.
        public static bool volumeLoaded;
        public static float soundVolume = 1f;

        public static float GetSoundVolume()
        {
            if (!volumeLoaded)
            {
                volumeLoaded = true;
                soundVolume = PlayerPrefs.GetFloat(kSoundVolumeKey, 1f);
            }
            return soundVolume;
        }

        // Compared with the stored preference (read first), so that setting the default value
        // over another stored one is not lost.
        public static void SetSoundVolume(float volume)
        {
            if (volume == GetSoundVolume())
                return;
            soundVolume = volume;
            PlayerPrefs.SetFloat(kSoundVolumeKey, volume);
        }

        // min..max, both included; min itself without a draw when they are equal.
        public static int RandomRangeInclusive(int min, int max)
        {
            return min == max ? min : VorelEngine.Random.Range(min, max + 1);
        }

        // ---- downloads

        public static WWW OpenDownload(string url)
        {
            try
            {
                CheckDownloadAddress(url);
                return new WWW(url);
            }
            catch (Exception e)
            {
                Debug.LogError(e.Message);
                return null;
            }
        }

        // Posts the form; without one a plain download.
        public static WWW OpenDownload(string url, WWWForm form)
        {
            if (form == null)
                return OpenDownload(url);
            try
            {
                CheckDownloadAddress(url);
                return new WWW(url, form);
            }
            catch (Exception e)
            {
                Debug.LogError(string.IsNullOrEmpty(e.Message) ? "Failed" : e.Message);
                return null;
            }
        }

        // The engine starts any address and reports a failure only later on the download: an
        // address it cannot fetch is refused here.
        static void CheckDownloadAddress(string url)
        {
            if (string.IsNullOrEmpty(url))
                throw new ArgumentException("A download needs an address");
            int end = url.IndexOf("://", StringComparison.Ordinal);
            string scheme = end > 0 ? url.Substring(0, end).ToLowerInvariant() : "";
            if (scheme != "http" && scheme != "https" && scheme != "file")
                throw new ArgumentException("The download address \"" + url + "\" is not an http, https or file address");
        }

        // ---- small files in the persistent-data folder

        // Not on the two platforms without a writable data folder.
        public static bool IsFileAccessAllowed()
        {
            int platform = Application.platform;
            return platform != 5 && platform != 3;
        }

        // Writes the bytes under the name (replacing the old file only once the new one is whole);
        // null bytes delete the file. False when access is not allowed, the name is refused or the
        // write fails.
        public static bool SaveFile(string fileName, byte[] bytes)
        {
            if (!IsFileAccessAllowed())
                return false;
            string path = PathOfFile(fileName, "SaveFile");
            if (path == null)
                return false;
            string saving = path + kSaveSuffix;
            try
            {
                if (bytes == null)
                {
                    if (File.Exists(path))
                        File.Delete(path);
                    return true;
                }
                using (var stream = new FileStream(saving, FileMode.Create, FileAccess.Write))
                {
                    stream.Write(bytes, 0, bytes.Length);
                    stream.Flush(true);
                }
                if (File.Exists(path))
                    File.Replace(saving, path, null);
                else
                    File.Move(saving, path);
                return true;
            }
            catch (Exception e)
            {
                UIDebugOverlay.Log(e.Message);
                try
                {
                    if (File.Exists(saving))
                        File.Delete(saving);
                }
                catch (Exception)
                {
                    // The failure is already reported; a leftover partial file is overwritten by
                    // the next save of that name.
                }
                return false;
            }
        }

        // The file's bytes; null when access is not allowed, the name is refused, the file does not
        // exist or cannot be read.
        public static byte[] LoadFile(string fileName)
        {
            if (!IsFileAccessAllowed())
                return null;
            string path = PathOfFile(fileName, "LoadFile");
            if (path == null || !File.Exists(path))
                return null;
            try
            {
                return File.ReadAllBytes(path);
            }
            catch (Exception e)
            {
                UIDebugOverlay.Log(e.Message);
                return null;
            }
        }

        // The file's path in the persistent-data folder; null (reported on the overlay) for a name
        // that is empty or could reach outside the folder.
        static string PathOfFile(string fileName, string caller)
        {
            if (string.IsNullOrEmpty(fileName) || fileName.IndexOf('/') >= 0 || fileName.IndexOf('\\') >= 0 ||
                fileName.IndexOf('\0') >= 0 || fileName.Contains("..") || Path.IsPathRooted(fileName))
            {
                UIDebugOverlay.Log("UITools." + caller + ": the file name \"" + (fileName ?? "") +
                                   "\" is refused (a plain name inside the data folder is needed)");
                return null;
            }
            return Application.persistentDataPath + "/" + fileName;
        }
    }
}
