using System;
using System.IO;
using Tarnholm.Sectors;
using Tarnholm.Utils;

namespace Tarnholm.Light
{
    /// <summary>
    /// Turns the passing of time into the sky's brightness: a global ambient level 0-15 and colour that
    /// the game multiplies with each cell's ambient level. A change of level queues every sector for
    /// relighting; no geometry is rebuilt. Updated once per frame by the world, after the tile store
    /// and before the sector manager. A cycle without keyframes or with a day length of 0 or less is
    /// refused where it is configured or loaded; until it is configured, updates change nothing.
    /// </summary>
    public sealed class DayCycle
    {
        public const int MaxLevel = 15;
        /// <summary>Upper bound on keyframes read from a save (a day has a handful).</summary>
        public const int MaxKeyframes = 4096;

        readonly ISectorWorld world;
        DayCycleKeyframe[] keyframes;
        readonly Color dayColor = new Color(0.5f, 0.5f, 0.5f);
        readonly Color nightColor = new Color(0f, 0f, 0f);
        float dayLength;
        Color ambientColor;
        byte ambientLevel;
        float time;

        public DayCycle(ISectorWorld world)
        {
            this.world = world;
            ambientColor = dayColor;
            ambientLevel = MaxLevel;
        }

        public Color AmbientColor { get { return ambientColor; } }

        /// <summary>The sky's brightness, 0-15.</summary>
        public byte AmbientLevel { get { return ambientLevel; } }

        /// <summary>Seconds since the start of the current day.</summary>
        public float Time { get { return time; } }

        public float DayLength { get { return dayLength; } }

        public Color DayColor { get { return dayColor; } }

        public Color NightColor { get { return nightColor; } }

        public DayCycleKeyframe[] Keyframes { get { return keyframes; } }

        /// <summary>Takes the definition's keyframes and day length; null changes nothing.</summary>
        public void SetDefinition(DayCycleDefinition definition)
        {
            if (definition == null)
                return;
            string problem = Validate(definition.length, definition.keyframes);
            if (problem != null)
                throw new ArgumentException("day cycle '" + definition.name + "': " + problem, "definition");
            keyframes = definition.keyframes;
            dayLength = definition.length;
        }

        static string Validate(float length, DayCycleKeyframe[] frames)
        {
            if (!(length > 0f) || float.IsInfinity(length))
                return "the day length must be a positive number of seconds, not " +
                       length.ToString(System.Globalization.CultureInfo.InvariantCulture);
            if (frames == null || frames.Length == 0)
                return "a day needs at least one keyframe";
            foreach (DayCycleKeyframe frame in frames)
                if (float.IsNaN(frame.time) || float.IsInfinity(frame.time))
                    return "a keyframe time is not a number";
            return null;
        }

        /// <summary>Advances the time of day and recomputes the level; a changed level relights every sector.</summary>
        public void Update(float dt)
        {
            if (keyframes == null || !(dayLength > 0f))
                return;
            time += dt;
            if (time > dayLength)
            {
                // Several days may pass in one frame; a time equal to the day length stays.
                time %= dayLength;
                if (time == 0f)
                    time = dayLength;
            }
            float f = time / dayLength;
            byte level = LevelAt(f);
            if (level == ambientLevel)
                return;
            ambientLevel = level;
            float share = level / (float)MaxLevel;
            ambientColor = new Color(nightColor.r + (dayColor.r - nightColor.r) * share,
                nightColor.g + (dayColor.g - nightColor.g) * share,
                nightColor.b + (dayColor.b - nightColor.b) * share, 0f);
            SectorManager sectors = world == null ? null : world.SectorManager;
            if (sectors != null)
                sectors.QueueRelightAll();
        }

        /// <summary>The level at fraction f of the day, interpolated between the keyframes around f.</summary>
        byte LevelAt(float f)
        {
            int upper = -1;
            for (int i = 0; i < keyframes.Length; i++)
            {
                if (keyframes[i].time >= f)
                {
                    upper = i;
                    break;
                }
            }
            if (upper < 0)
                return 0;
            DayCycleKeyframe hi = keyframes[upper];
            DayCycleKeyframe lo = keyframes[upper == 0 ? keyframes.Length - 1 : upper - 1];
            // Two keyframes at one time: the later one's level holds.
            float t = hi.time == lo.time ? 1f : (float)(((double)f - lo.time) / ((double)hi.time - lo.time));
            double value = MaxLevel * (lo.level + (hi.level - lo.level) * (double)t) / 100.0;
            if (!(value > 0.0))
                return 0;
            return value >= MaxLevel ? (byte)MaxLevel : (byte)(uint)value;
        }

        /// <summary>Drops the keyframes; the cycle stands still until it is configured again.</summary>
        public void Clear()
        {
            keyframes = null;
        }

        /// <summary>The day-cycle section: length, colour, level, time, then the keyframes (level, time).</summary>
        public void Save(BinaryWriter writer)
        {
            writer.Write(dayLength);
            BinaryStreamUtils.WriteColor(writer, ambientColor);
            writer.Write(ambientLevel);
            writer.Write(time);
            DayCycleKeyframe[] frames = keyframes ?? new DayCycleKeyframe[0];
            writer.Write(frames.Length);
            foreach (DayCycleKeyframe frame in frames)
            {
                writer.Write(frame.level);
                writer.Write(frame.time);
            }
        }

        /// <summary>Reads the day-cycle section, replacing the keyframes; a malformed section is refused.</summary>
        public void Load(BinaryReader reader)
        {
            float length = reader.ReadSingle();
            Color color = BinaryStreamUtils.ReadColor(reader);
            byte level = reader.ReadByte();
            float at = reader.ReadSingle();
            int count = reader.ReadInt32();
            Stream stream = reader.BaseStream;
            if (count < 0 || count > MaxKeyframes || (stream.CanSeek && (long)count * 8 > stream.Length - stream.Position))
                throw new InvalidDataException("the saved day cycle lists " + count + " keyframes");
            var frames = new DayCycleKeyframe[count];
            for (int i = 0; i < count; i++)
            {
                int percent = reader.ReadInt32();
                frames[i] = new DayCycleKeyframe(reader.ReadSingle(), percent);
            }
            string problem = Validate(length, frames);
            if (problem == null && level > MaxLevel)
                problem = "the ambient level " + level + " exceeds " + MaxLevel;
            if (problem == null && (float.IsNaN(at) || float.IsInfinity(at)))
                problem = "the time of day is not a number";
            if (problem != null)
                throw new InvalidDataException("the saved day cycle is invalid: " + problem);
            dayLength = length;
            ambientColor = color;
            ambientLevel = level;
            time = at;
            keyframes = frames;
        }
    }
}
