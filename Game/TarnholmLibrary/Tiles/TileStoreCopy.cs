using System;
using System.IO;
using System.Text;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// The tile section of a save or transfer image taken apart for writing on another thread: the small
    /// parts already written, the records copied as they are. Taking it costs one array copy.
    /// </summary>
    public sealed class TileStoreCopy
    {
        internal byte[] head;
        internal Tile[] records;
        internal byte[] tail;
    }

    public partial class TileManager
    {
        static readonly Encoding CopyUtf8 = new UTF8Encoding(false, true);

        /// <summary>
        /// A copy of what <see cref="Save"/> writes, for writing on another thread (its parts in order: head,
        /// the records as <see cref="WriteRecords"/> writes them, tail); main thread. The records go
        /// into the array of <paramref name="reuse"/> when it has the right length: a fresh array of megabytes
        /// costs its page faults on every copy, a reused one a block copy.
        /// </summary>
        public TileStoreCopy CopyForSave(TileStoreCopy reuse)
        {
            if (tiles == null)
                throw new InvalidOperationException("the tile store is not allocated");
            var copy = reuse ?? new TileStoreCopy();
            if (copy.records == null || copy.records.Length != tiles.Length)
                copy.records = new Tile[tiles.Length];
            Array.Copy(tiles, copy.records, tiles.Length);
            copy.head = WrittenBy(WriteDefinitionTable);
            copy.tail = WrittenBy(WriteDynamicTilesAndTops);
            return copy;
        }

        /// <summary>What write writes, as an array (strings in UTF-8).</summary>
        internal static byte[] WrittenBy(Action<BinaryWriter> write)
        {
            var stream = new MemoryStream();
            using (var writer = new BinaryWriter(stream, CopyUtf8, true))
                write(writer);
            return stream.ToArray();
        }
    }
}
