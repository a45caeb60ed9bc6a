using System;
using System.Globalization;

namespace Tarnholm.Network
{
    /// <summary>
    /// Process-wide multiplayer counters, shown by the game's debug screen. Main thread only.
    /// The world operations reset it when they start; the per-type arrays run for the whole process.
    /// </summary>
    public sealed class NetworkStats
    {
        static NetworkStats instance;

        public readonly int[] sent = new int[MessageType.Count];
        public readonly int[] received = new int[MessageType.Count];
        public byte isServer;
        public byte networked;
        public int connectedClients;
        // Kept for the debug screen's layout; nothing in the library changes them.
        public int reservedA;
        public int reservedB;
        public int tileUpdatesSent;

        public static NetworkStats Instance
        {
            get
            {
                if (instance == null)
                    instance = new NetworkStats();
                return instance;
            }
        }

        /// <summary>Zeroes both flags and the four counters; the per-type arrays are kept.</summary>
        public void Reset()
        {
            isServer = 0;
            networked = 0;
            connectedClients = 0;
            reservedA = 0;
            reservedB = 0;
            tileUpdatesSent = 0;
        }

        public void CountSent(int type)
        {
            sent[CheckType(type)]++;
        }

        public void CountReceived(int type)
        {
            received[CheckType(type)]++;
        }

        static int CheckType(int type)
        {
            if (type < 0 || type >= MessageType.Count)
                throw new NetworkException("message type " + type + " is not part of the protocol");
            return type;
        }

        public override string ToString()
        {
            return string.Format(CultureInfo.InvariantCulture, "clients: {0}, tile updates sent: {1}", connectedClients, tileUpdatesSent);
        }
    }
}
