using System;

namespace Tarnholm.Config
{
    /// <summary>
    /// A configuration document that cannot be loaded. The message names the document, the element
    /// (as a path from the root, with positions among equally named siblings) and, where the element
    /// belongs to one, the tile; the cause, such as a number that does not parse, is the inner exception.
    /// </summary>
    public sealed class WorldConfigException : Exception
    {
        readonly string document;
        readonly string element;
        readonly string tile;
        readonly string reason;

        public WorldConfigException(string document, string element, string tile, string reason, Exception inner)
            : base(Compose(document, element, tile, reason), inner)
        {
            this.document = document;
            this.element = element;
            this.tile = tile;
            this.reason = reason;
        }

        /// <summary>The document's name, for example "Tiles.xml".</summary>
        public string Document { get { return document; } }

        /// <summary>The element's path, for example "/tarnholm/tiles/tile[3]"; null when the text is not XML.</summary>
        public string Element { get { return element; } }

        /// <summary>The name of the tile the element belongs to, or null.</summary>
        public string Tile { get { return tile; } }

        /// <summary>What is wrong, without the location.</summary>
        public string Reason { get { return reason; } }

        static string Compose(string document, string element, string tile, string reason)
        {
            string where = document;
            if (element != null)
                where += ", " + element;
            if (tile != null)
                where += " (tile '" + tile + "')";
            return where + ": " + reason;
        }
    }
}
