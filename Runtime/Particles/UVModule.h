#pragma once

// The texture-sheet animation module: a particle's picture runs through a sheet of tilesX × tilesY
// tiles, over the whole sheet or along one row. It never changes the particles: when the renderer
// prepares its arrays, Update writes one sheet position per particle (in [0, 1): × tiles gives the
// tile index and, in the fraction, the blend towards the next tile). Reads the particles only.

#include "Runtime/Particles/MinMaxCurve.h"
#include "Runtime/Particles/ParticleSystemModule.h"

#include <cstddef>
#include <cstdint>

class ParticleSystemParticles;

enum UVAnimationType
{
    AnimationTypeWholeSheet = 0,
    AnimationTypeSingleRow = 1
};

enum : uint32_t
{
    kParticleRandomSheetFrame = 0x13740583u,
    kParticleRandomSheetRow = 0xAF502044u
};

class UVModule : public ParticleSystemModule
{
public:
    UVModule();

    // Sheet positions of particles from .. to - 1 into frames[from .. to - 1].
    void Update(const ParticleSystemParticles& particles, float* frames, size_t from, size_t to);
    void GetTiles(int& x, int& y) const
    {
        x = tilesX;
        y = tilesY;
    }
    // animationType into [0, 1]; tiles at least 1; cycles whole and at least 1; rowIndex into the
    // rows; the frameOverTime scalar into [0, 1] (caches rebuilt).
    void CheckConsistency();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferBase(transfer);
        transfer.Transfer(frameOverTime, "frameOverTime");
        transfer.Transfer(tilesX, "tilesX");
        transfer.Transfer(tilesY, "tilesY");
        transfer.Transfer(animationType, "animationType");
        transfer.Transfer(rowIndex, "rowIndex");
        transfer.Transfer(cycles, "cycles");
        transfer.Transfer(randomRow, "randomRow");
        transfer.Align();
    }
    static const char* GetTypeString() { return "UVModule"; }

    MinMaxCurve frameOverTime;
    int32_t tilesX;
    int32_t tilesY;
    int32_t animationType;
    int32_t rowIndex;
    float cycles;
    bool randomRow;
};
