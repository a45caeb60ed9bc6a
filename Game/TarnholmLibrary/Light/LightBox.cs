using Tarnholm.Tiles;

namespace Tarnholm.Light
{
    // The store's box as the light fills need it: a cell index's x bits and y bits, where rows,
    // planes and the last plane begin, and where a fill pushes to the level below (into) and notes
    // the cells it changes (note). Passed by pointer; the fills copy the fields into locals.
    unsafe struct LightBox
    {
        public int xMask, yBits, strideY, strideZ, lastPlane, bitsX, zShift;
        public int* into;
        public int* note;

        public LightBox(TileManager store)
        {
            xMask = store.sizeX - 1;
            yBits = (store.sizeY - 1) << store.bitsX;
            strideY = 1 << store.bitsX;
            strideZ = 1 << store.zShift;
            lastPlane = (store.sizeZ - 1) << store.zShift;
            bitsX = store.bitsX;
            zShift = store.zShift;
            into = null;
            note = null;
        }
    }
}
