using System.IO;

namespace Tarnholm.IO
{
    /// <summary>
    /// Writes a file so that a crash or a full disk never loses the previous version: the bytes go to a
    /// temporary file in the same folder, are flushed to the disk, and the temporary file is then renamed
    /// over the target in one step.
    /// </summary>
    public static class AtomicFile
    {
        public const string TemporarySuffix = ".tmp";

        public static void WriteAllBytes(string path, byte[] bytes)
        {
            string full = Path.GetFullPath(path);
            string temporary = full + TemporarySuffix;
            try
            {
                using (var file = new FileStream(temporary, FileMode.Create, FileAccess.Write, FileShare.None))
                {
                    file.Write(bytes, 0, bytes.Length);
                    file.Flush(true);
                }
                if (File.Exists(full))
                    File.Replace(temporary, full, null);
                else
                    File.Move(temporary, full);
            }
            finally
            {
                if (File.Exists(temporary))
                    File.Delete(temporary);
            }
        }
    }
}
