// Value arrays and clip sampling in pairs, each row against its reference in the same run:
//  - ValueArrayBlend of 4 inputs (100 floats, 20 positions, 20 quaternions, 20 scales, full mask)
//    against a plain loop over plain arrays doing the same sums, sign rules and refined
//    normalisation;
//  - ValueArrayBlendLayer (override at 0.5) of the same arrays against the same plain loop;
//  - SampleClip of 100 streamed curves forward at 1/60 s against a plain loop evaluating the same
//    cubics from a pre-decoded per-curve key array with a forward cursor.
#include <benchmark/benchmark.h>

#include "Runtime/Animator/Kinemor/ClipSampling.h"
#include "Runtime/Animator/Kinemor/Memory.h"
#include "Runtime/Animator/Kinemor/ValueArray.h"
#include "Runtime/Animator/Kinemor/ValueArrayBlend.h"

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
using namespace Kinemor;

const int kInputs = 4;
const uint32_t kFloats = 100, kVectors = 20;

struct Plain
{
    std::vector<float> f;
    std::vector<float4> p, q, s;
};

float4 Normalized(float4 v)
{
    const float d = v.x * v.x + v.y * v.y + v.z * v.z + v.w * v.w;
    const float h = 0.5f * d;
    float r = 1.0f / std::sqrt(d);
    r = r * (1.5f - h * r * r);
    r = r * (1.5f - h * r * r);
    return float4(v.x * r, v.y * r, v.z * r, v.w * r);
}

struct BlendFixture
{
    memory::ChainedAllocator allocator{1 << 16};
    ValueArrayConstant* constant = nullptr;
    ValueArray* inputs[kInputs] = {};
    ValueArray* output = nullptr;
    ValueArrayMask* mask = nullptr;
    ValueArrayMask* unwritten = nullptr;
    float weights[kInputs] = {0.1f, 0.2f, 0.3f, 0.4f};
    Plain plain[kInputs];
    Plain plainOut;

    BlendFixture()
    {
        std::vector<uint32_t> types(kFloats, kFloatType);
        for (uint32_t i = 0; i < kVectors; ++i)
        {
            types.push_back(kPositionType);
            types.push_back(kQuaternionType);
            types.push_back(kScaleType);
        }
        constant = CreateValueArrayConstant(types.data(), uint32_t(types.size()), allocator);
        std::mt19937 rng(178);
        std::uniform_real_distribution<float> lane(-1.0f, 1.0f), magnitude(0.5f, 2.0f);
        for (int k = 0; k < kInputs; ++k)
        {
            inputs[k] = CreateValueArray(*constant, allocator);
            Plain& p = plain[k];
            for (uint32_t i = 0; i < kFloats; ++i)
                p.f.push_back(inputs[k]->m_FloatValues[i] = lane(rng));
            for (uint32_t i = 0; i < kVectors; ++i)
            {
                const float4 pos(lane(rng), lane(rng), lane(rng), 0.0f);
                const float4 rot = Normalized(float4(lane(rng), lane(rng), lane(rng), lane(rng)));
                const float4 scl(magnitude(rng), -magnitude(rng), magnitude(rng), 1.0f);
                inputs[k]->m_PositionValues[i] = pos;
                inputs[k]->m_QuaternionValues[i] = rot;
                inputs[k]->m_ScaleValues[i] = scl;
                p.p.push_back(pos);
                p.q.push_back(rot);
                p.s.push_back(scl);
            }
        }
        output = CreateValueArray(*constant, allocator);
        mask = CreateValueArrayMask(*constant, allocator);
        unwritten = CreateValueArrayMask(*constant, allocator);
        SetValueArrayMask(*mask, 1);
        plainOut = plain[0];
    }
};

float ScaleStep(float acc, float s, float w)
{
    return std::copysign(std::fabs(acc) * std::pow(std::fabs(s), w), s);
}

void PlainBlend(const BlendFixture& fx, Plain& out, const std::vector<uint8_t>& mask)
{
    for (uint32_t i = 0; i < kFloats; ++i)
    {
        if (!mask[i])
            continue;
        float sum = 0.0f;
        for (int k = 0; k < kInputs; ++k)
            sum += fx.weights[k] * fx.plain[k].f[i];
        out.f[i] = sum;
    }
    for (uint32_t i = 0; i < kVectors; ++i)
    {
        if (!mask[i])
            continue;
        float4 p(0, 0, 0, 0), q(0, 0, 0, 0), s(1, 1, 1, 1);
        for (int k = 0; k < kInputs; ++k)
        {
            const float w = fx.weights[k];
            const float4& pk = fx.plain[k].p[i];
            const float4& qk = fx.plain[k].q[i];
            const float4& sk = fx.plain[k].s[i];
            for (int l = 0; l < 4; ++l)
                p[l] += w * pk[l];
            const float d = q.x * qk.x + q.y * qk.y + q.z * qk.z + q.w * qk.w;
            const float sw = d < 0.0f ? -w : w;
            for (int l = 0; l < 4; ++l)
                q[l] += sw * qk[l];
            for (int l = 0; l < 4; ++l)
                s[l] = ScaleStep(s[l], sk[l], w);
        }
        out.p[i] = p;
        out.q[i] = Normalized(q);
        out.s[i] = s;
    }
}

void PlainLayer(const BlendFixture& fx, Plain& out, float w, const std::vector<uint8_t>& mask,
                std::vector<uint8_t>& unwritten)
{
    const Plain& base = fx.plain[0];
    const Plain& layer = fx.plain[1];
    for (uint32_t i = 0; i < kFloats; ++i)
    {
        if (!mask[i])
            continue;
        const float b = unwritten[i] ? base.f[i] : out.f[i];
        out.f[i] = b + w * (layer.f[i] - b);
        unwritten[i] = 0;
    }
    for (uint32_t i = 0; i < kVectors; ++i)
    {
        if (!mask[i])
            continue;
        const bool fromBase = unwritten[kFloats + i] != 0;
        const float4 bp = fromBase ? base.p[i] : out.p[i];
        const float4 bq = fromBase ? base.q[i] : out.q[i];
        const float4 bs = fromBase ? base.s[i] : out.s[i];
        float4 lq = layer.q[i];
        if (bq.x * lq.x + bq.y * lq.y + bq.z * lq.z + bq.w * lq.w < 0.0f)
            lq = float4(-lq.x, -lq.y, -lq.z, -lq.w);
        float4 p, q, s;
        for (int l = 0; l < 4; ++l)
        {
            p[l] = bp[l] + w * (layer.p[i][l] - bp[l]);
            q[l] = bq[l] + w * (lq[l] - bq[l]);
            const float m = std::pow(std::fabs(bs[l]), 1.0f - w) * std::pow(std::fabs(layer.s[i][l]), w);
            s[l] = std::copysign(m, w > 0.5f ? layer.s[i][l] : bs[l]);
        }
        out.p[i] = p;
        out.q[i] = Normalized(q);
        out.s[i] = s;
        unwritten[kFloats + i] = 0;
    }
}

void BM_ValueArrayBlend(benchmark::State& state)
{
    BlendFixture fx;
    for (auto _ : state)
    {
        ValueArrayBlend(nullptr, *fx.output, fx.inputs, fx.weights, kInputs, *fx.mask);
        benchmark::DoNotOptimize(fx.output->m_ScaleValues.Get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayBlend);

void BM_ValueArrayBlendPlainLoop(benchmark::State& state)
{
    BlendFixture fx;
    std::vector<uint8_t> mask(kFloats, 1);
    for (auto _ : state)
    {
        PlainBlend(fx, fx.plainOut, mask);
        benchmark::DoNotOptimize(fx.plainOut.s.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayBlendPlainLoop);

void BM_ValueArrayBlendLayer(benchmark::State& state)
{
    BlendFixture fx;
    for (auto _ : state)
    {
        SetValueArrayMask(*fx.unwritten, 1);
        ValueArrayBlendLayer(*fx.inputs[0], *fx.inputs[1], *fx.mask, 0.5f, false, *fx.output, *fx.unwritten);
        benchmark::DoNotOptimize(fx.output->m_ScaleValues.Get());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayBlendLayer);

void BM_ValueArrayBlendLayerPlainLoop(benchmark::State& state)
{
    BlendFixture fx;
    std::vector<uint8_t> mask(kFloats, 1), unwritten(kFloats + kVectors, 1);
    for (auto _ : state)
    {
        std::fill(unwritten.begin(), unwritten.end(), uint8_t(1));
        PlainLayer(fx, fx.plainOut, 0.5f, mask, unwritten);
        benchmark::DoNotOptimize(fx.plainOut.s.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ValueArrayBlendLayerPlainLoop);

// --- clip sampling ---------------------------------------------------------------------------

const uint32_t kCurves = 100;

struct DecodedKey
{
    float time, a, b, c, d;
};

struct ClipFixture
{
    std::vector<uint32_t> words;
    std::vector<std::vector<DecodedKey>> perCurve;
    std::vector<uint8_t> buffer;
    Clip* clip = nullptr;

    ClipFixture() : perCurve(kCurves)
    {
        std::mt19937 rng(1785);
        std::uniform_real_distribution<float> coefficient(-1.0f, 1.0f);
        std::bernoulli_distribution keyed(0.25);
        auto word = [](float f) {
            uint32_t w;
            std::memcpy(&w, &f, 4);
            return w;
        };
        for (int frame = 0; frame <= 300; ++frame)
        {
            const float time = frame / 30.0f;
            std::vector<uint32_t> keys;
            uint32_t count = 0;
            for (uint32_t curve = 0; curve < kCurves; ++curve)
            {
                if (frame != 0 && !keyed(rng))
                    continue;
                const DecodedKey key{time, coefficient(rng), coefficient(rng), coefficient(rng), coefficient(rng)};
                perCurve[curve].push_back(key);
                keys.push_back(curve);
                for (float f : {key.a, key.b, key.c, key.d})
                    keys.push_back(word(f));
                ++count;
            }
            words.push_back(word(time));
            words.push_back(count);
            words.insert(words.end(), keys.begin(), keys.end());
        }
        words.push_back(word(1e30f));
        words.push_back(0);
        buffer.resize(sizeof(Clip) + 64 + words.size() * 4);
        memory::InPlaceAllocator allocator(buffer.data(), buffer.size());
        clip = memory::New<Clip>(allocator);
        uint32_t* data = memory::NewArray<uint32_t>(allocator, words.size());
        std::memcpy(data, words.data(), words.size() * 4);
        clip->m_StreamedClip.data.Set(data);
        clip->m_StreamedClip.dataCount = uint32_t(words.size());
        clip->m_StreamedClip.curveCount = kCurves;
    }
};

void BM_SampleClip(benchmark::State& state)
{
    ClipFixture fx;
    memory::KinemorAllocator allocator(kMemAnimation);
    ClipMemory* memory = CreateClipMemory(*fx.clip, kCurves, allocator);
    ClipOutput* output = CreateClipOutput(kCurves, allocator);
    int step = 0;
    for (auto _ : state)
    {
        const float time = (step++ % 600) / 60.0f;
        SampleClip(*fx.clip, *memory, time, *output);
        benchmark::DoNotOptimize(output->m_Values.Get());
        benchmark::ClobberMemory();
    }
    DestroyClipOutput(output, allocator);
    DestroyClipMemory(memory, allocator);
}
BENCHMARK(BM_SampleClip);

void BM_SampleClipPlainCursor(benchmark::State& state)
{
    ClipFixture fx;
    std::vector<size_t> cursor(kCurves, 0);
    std::vector<float> out(kCurves);
    int step = 0;
    for (auto _ : state)
    {
        const int s = step++ % 600;
        const float time = s / 60.0f;
        if (s == 0)
            std::fill(cursor.begin(), cursor.end(), size_t(0));
        for (uint32_t curve = 0; curve < kCurves; ++curve)
        {
            const std::vector<DecodedKey>& keys = fx.perCurve[curve];
            size_t& k = cursor[curve];
            while (k + 1 < keys.size() && keys[k + 1].time <= time)
                ++k;
            const DecodedKey& key = keys[k];
            const float t = time - key.time;
            out[curve] = key.d + t * (key.c + t * (key.b + t * key.a));
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SampleClipPlainCursor);
} // namespace
