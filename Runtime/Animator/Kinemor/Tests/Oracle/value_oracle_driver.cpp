// Runs the value-array blends over generated cases and prints each result, for the independent
// oracle of value_blend_oracle.py; or ("clip") samples a generated clip of 100 streamed curves
// forward at 1/60 s over 10 s, for clip_sample_oracle.py. Both sides draw the same cases from a 32-bit xorshift generator;
// every drawn value is a multiple of 1/256 or 1/64 and so exact in float, which keeps the sign
// decisions of the two sides identical. Usage: value_blend_driver OPERATION COUNT SEED, OPERATION
// one of blend, layer, sub, delta, clip (COUNT unused); one line per case: float, position, quaternion, scale, integer,
// then (layer) the five unwritten bytes.

#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Animator/Kinemor/ValueArrayBlend.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Kinemor;

namespace
{
uint32_t s_State = 1;

uint32_t Next()
{
    uint32_t x = s_State;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    s_State = x;
    return x;
}

int Grid(int lo, int hi)
{
    return lo + static_cast<int>(Next() % uint32_t(hi - lo + 1));
}

void Fill(ValueArray& v)
{
    v.m_FloatValues[0] = Grid(-256, 256) / 64.0f;
    for (int l = 0; l < 4; ++l)
        v.m_PositionValues[0][l] = Grid(-256, 256) / 64.0f;
    for (int l = 0; l < 4; ++l)
        v.m_QuaternionValues[0][l] = Grid(-64, 64) / 64.0f;
    for (int l = 0; l < 4; ++l)
    {
        const float sign = (Next() & 1) ? -1.0f : 1.0f;
        v.m_ScaleValues[0][l] = sign * Grid(8, 256) / 64.0f;
    }
    v.m_IntValues[0] = static_cast<int32_t>(Next() % 1000);
}

uint32_t Word(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, sizeof(w));
    return w;
}

// 100 curves, a frame every 1/30 s over 10 s keying each curve with probability 3/10 (all at 0),
// coefficients multiples of 1/64 in [-2, 2]; a closing frame far beyond.
int SampleGeneratedClip()
{
    const uint32_t curves = 100;
    std::vector<uint32_t> words;
    for (int frame = 0; frame <= 300; ++frame)
    {
        std::vector<uint32_t> keys;
        uint32_t count = 0;
        for (uint32_t curve = 0; curve < curves; ++curve)
        {
            if (frame != 0 && Next() % 10 >= 3)
                continue;
            keys.push_back(curve);
            for (int c = 0; c < 4; ++c)
                keys.push_back(Word(Grid(-128, 128) / 64.0f));
            ++count;
        }
        words.push_back(Word(frame / 30.0f));
        words.push_back(count);
        words.insert(words.end(), keys.begin(), keys.end());
    }
    words.push_back(Word(1e30f));
    words.push_back(0);
    Clip clip;
    clip.m_StreamedClip.curveCount = curves;
    clip.m_StreamedClip.dataCount = static_cast<uint32_t>(words.size());
    clip.m_StreamedClip.data.Set(words.data());
    memory::KinemorAllocator allocator(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(clip, curves, allocator);
    ClipOutput* output = CreateClipOutput(curves, allocator);
    for (int step = 0; step <= 600; ++step)
    {
        SampleClip(clip, *memory, step / 60.0f, *output);
        for (uint32_t i = 0; i < curves; ++i)
            std::printf(i ? " %.9g" : "%.9g", output->m_Values[i]);
        std::printf("\n");
    }
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
    return 0;
}

void SetMask(ValueArrayMask& m, const uint8_t bits[5])
{
    m.m_IntValues[0] = bits[0];
    m.m_FloatValues[0] = bits[1];
    m.m_PositionValues[0] = bits[2];
    m.m_QuaternionValues[0] = bits[3];
    m.m_ScaleValues[0] = bits[4];
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s blend|layer|sub|delta|clip COUNT SEED\n", argv[0]);
        return 2;
    }
    const std::string op = argv[1];
    const long count = std::strtol(argv[2], nullptr, 10);
    s_State = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10)) | 1u;
    if (op == "clip")
        return SampleGeneratedClip();
    memory::KinemorAllocator allocator(kMemAnimation);
    const uint32_t types[] = {kFloatType, kInt32Type, kPositionType, kQuaternionType, kScaleType};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 5, allocator);
    ValueArray* arrays[6];
    for (ValueArray*& a : arrays)
        a = CreateValueArray(*constant, allocator);
    ValueArrayMask* mask = CreateValueArrayMask(*constant, allocator);
    ValueArrayMask* unwritten = CreateValueArrayMask(*constant, allocator);
    ValueArray& defaults = *arrays[4];
    ValueArray& out = *arrays[5];
    for (long n = 0; n < count; ++n)
    {
        const uint32_t inputs = 1 + Next() % 4;
        for (ValueArray* a : arrays)
            Fill(*a);
        float weights[4];
        for (float& w : weights)
            w = Grid(0, 256) / 256.0f;
        const bool hasDefaults = Next() & 1;
        const bool additive = Next() & 1;
        const float layerWeight = Grid(0, 160) / 128.0f;
        uint8_t maskBits[5], unwrittenBits[5];
        for (uint8_t& b : maskBits)
            b = (Next() % 4) != 0;
        for (uint8_t& b : unwrittenBits)
            b = Next() & 1;
        SetMask(*mask, maskBits);
        SetMask(*unwritten, unwrittenBits);
        if (op == "blend")
            ValueArrayBlend(hasDefaults ? &defaults : nullptr, out, arrays, weights, inputs, *mask);
        else if (op == "layer")
            ValueArrayBlendLayer(*arrays[0], *arrays[1], *mask, layerWeight, additive, out, *unwritten);
        else if (op == "sub")
            ValueArraySub(*arrays[0], out, *mask);
        else if (op == "delta")
            ValueArrayAddWeightedDelta(*arrays[0], *arrays[1], out, weights[0], *mask);
        else
            return 2;
        std::printf("%.9g", out.m_FloatValues[0]);
        for (const float4* v : {&out.m_PositionValues[0], &out.m_QuaternionValues[0], &out.m_ScaleValues[0]})
            std::printf(" %.9g %.9g %.9g %.9g", v->x, v->y, v->z, v->w);
        std::printf(" %d", out.m_IntValues[0]);
        if (op == "layer")
            std::printf(" %d %d %d %d %d", unwritten->m_IntValues[0], unwritten->m_FloatValues[0],
                        unwritten->m_PositionValues[0], unwritten->m_QuaternionValues[0], unwritten->m_ScaleValues[0]);
        std::printf("\n");
    }
    DestroyValueArrayMask(unwritten, allocator);
    DestroyValueArrayMask(mask, allocator);
    for (ValueArray* a : arrays)
        DestroyValueArray(a, allocator);
    DestroyValueArrayConstant(constant, allocator);
    return 0;
}
