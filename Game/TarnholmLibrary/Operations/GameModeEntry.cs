using System;

namespace Tarnholm.Operations
{
    /// <summary>A game mode the game offers for a new world: display texts and the ready-made operations object.</summary>
    public sealed class GameModeEntry
    {
        public readonly string name;
        public readonly string title;
        public readonly string description;
        public readonly WorldOperations operations;

        static GameModeEntry[] all;

        public GameModeEntry(WorldOperations operations, string title, string description)
        {
            this.operations = operations;
            name = operations.GetName();
            this.title = title;
            this.description = description;
        }

        /// <summary>The three ready-made modes, built on first use and kept for the process.</summary>
        public static GameModeEntry[] GetAll()
        {
            if (all == null)
                all = new[]
                {
                    new GameModeEntry(new StandardWorldOperations(), "Open world", "Build and dig freely with every tile type."),
                    new GameModeEntry(new PresetWorldOperations(), "Tower", "Start inside a ready-made building with two tools."),
                    new GameModeEntry(new PopulatedWorldOperations(), "Inhabited world", "Share the world with wandering creatures."),
                };
            return all;
        }

        /// <summary>The operations of the first ready-made mode with that name, or null.</summary>
        public static WorldOperations FindOperations(string name)
        {
            foreach (GameModeEntry entry in GetAll())
                if (string.Equals(entry.name, name, StringComparison.Ordinal))
                    return entry.operations;
            return null;
        }
    }
}
