using System.Runtime.InteropServices;

namespace Tarnholm.Tiles
{
    /// <summary>
    /// One cell of the world: four bytes copied by value. Byte 0 is the type (an index into the
    /// definition table, 0 empty); byte 1 holds the ambient light (bits 0-3) and the source light
    /// (bits 4-7); byte 2 the opaque, light-source, update-queued and destroying flags (bits 0-3) and
    /// the energy (bits 4-7); byte 3 the burning and dynamic flags (bits 0-1) and the extra value
    /// (bits 4-7). Saves store the bytes in this order; <see cref="ToUInt32"/> packs them little-endian.
    /// Nibble setters expect 0-15.
    /// </summary>
    [StructLayout(LayoutKind.Sequential, Pack = 1)]
    public struct Tile
    {
        public const byte OpaqueBit = 0x01;
        public const byte LightSourceBit = 0x02;
        public const byte UpdateQueuedBit = 0x04;
        public const byte DestroyingBit = 0x08;
        public const byte BurningBit = 0x01;
        public const byte DynamicBit = 0x02;

        public byte type;
        /// <summary>Byte 1: ambient light in the low nibble, source light in the high nibble.</summary>
        public byte light;
        /// <summary>Byte 2: opaque, light source, update queued, destroying; energy in the high nibble.</summary>
        public byte flags;
        /// <summary>Byte 3: burning, dynamic; extra value in the high nibble. Bits 2-3 stay 0.</summary>
        public byte state;

        public Tile(byte type, byte light, byte flags, byte state)
        {
            this.type = type;
            this.light = light;
            this.flags = flags;
            this.state = state;
        }

        public bool IsBurning() { return (state & BurningBit) != 0; }
        public void SetBurning(bool value) { state = SetBit(state, BurningBit, value); }

        public bool IsDynamic() { return (state & DynamicBit) != 0; }
        public void SetDynamic(bool value) { state = SetBit(state, DynamicBit, value); }

        public byte GetExtra() { return (byte)(state >> 4); }
        public void SetExtra(byte value) { state = (byte)((state & 0x0F) | (value << 4)); }

        public bool IsOpaque() { return (flags & OpaqueBit) != 0; }
        public void SetOpaque(bool value) { flags = SetBit(flags, OpaqueBit, value); }

        public bool IsLightSource() { return (flags & LightSourceBit) != 0; }
        public void SetLightSource(bool value) { flags = SetBit(flags, LightSourceBit, value); }

        public bool IsUpdateQueued() { return (flags & UpdateQueuedBit) != 0; }
        public void SetUpdateQueued(bool value) { flags = SetBit(flags, UpdateQueuedBit, value); }

        public bool IsDestroying() { return (flags & DestroyingBit) != 0; }
        public void SetDestroying(bool value) { flags = SetBit(flags, DestroyingBit, value); }

        public byte GetEnergy() { return (byte)(flags >> 4); }
        public void SetEnergy(byte value) { flags = (byte)((flags & 0x0F) | (value << 4)); }

        public byte GetAmbientLight() { return (byte)(light & 0x0F); }
        public void SetAmbientLight(byte value) { light = (byte)((light & 0xF0) | value); }

        public byte GetSourceLight() { return (byte)(light >> 4); }
        public void SetSourceLight(byte value) { light = (byte)((light & 0x0F) | (value << 4)); }

        /// <summary>byte 0 | byte 1 &lt;&lt; 8 | byte 2 &lt;&lt; 16 | byte 3 &lt;&lt; 24.</summary>
        public uint ToUInt32()
        {
            return type | (uint)light << 8 | (uint)flags << 16 | (uint)state << 24;
        }

        public static Tile FromUInt32(uint packed)
        {
            return new Tile((byte)packed, (byte)(packed >> 8), (byte)(packed >> 16), (byte)(packed >> 24));
        }

        static byte SetBit(byte b, byte bit, bool value)
        {
            return value ? (byte)(b | bit) : (byte)(b & ~bit);
        }

        public override string ToString()
        {
            return "Tile(0x" + ToUInt32().ToString("X8", System.Globalization.CultureInfo.InvariantCulture) + ")";
        }
    }
}
