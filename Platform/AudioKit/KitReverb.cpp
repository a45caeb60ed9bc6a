// The audio kit's 3D reverbs: zones weighed against listener 0 and one shared reverb on the
// master output. The reverb is a pre-delay line with an early tap, four damped feedback combs and
// two all-passes (mono in, the same wet signal on both sides):
//   Room / RoomHF       wet level, and a one-pole high cut on the input (RoomHF = its HF gain);
//   DecayTime           the combs' feedback, -60 dB after DecayTime seconds;
//   DecayHFRatio        damping in the feedback (below 1 the highs die sooner);
//   Reflections(Delay)  the early tap's level and delay;
//   Reverb(Delay)       the combs' output level and their delay after the early tap;
//   Diffusion           the all-passes' coefficient (0..0.7);
//   Density             the combs' lengths (50 % to 100 % of theirs).
// A room of -10000 (preset "off") is silent.

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
namespace
{
const int kCombs = 4;
const int kAllPasses = 2;
// Lengths at 44,100 Hz.
const int kCombLengths[kCombs] = {1116, 1188, 1277, 1356};
const int kAllPassLengths[kAllPasses] = {556, 441};
const float kMaxPreDelay = 0.4f; // reflections delay (0.3) + reverb delay (0.1)

float Millibels(int level)
{
    return level <= -10000 ? 0.0f : std::pow(10.0f, float(level) / 2000.0f);
}

struct Line
{
    float* data = nullptr;
    int capacity = 0;
    int length = 0;
    int at = 0;
    float store = 0; // a comb's damping state
};
} // namespace

struct ReverbState
{
    Line preDelay;
    Line combs[kCombs];
    Line allPasses[kAllPasses];
    float highCut = 0;
    int rate = 0;
};

namespace
{
bool MakeLine(Line& line, int capacity)
{
    line.data = static_cast<float*>(Allocate(sizeof(float) * size_t(capacity), MEMORY_DSP_BUFFER, "reverb"));
    if (!line.data)
        return false;
    std::memset(line.data, 0, sizeof(float) * size_t(capacity));
    line.capacity = line.length = capacity;
    return true;
}

bool EnsureState(SystemImpl& system)
{
    if (system.reverbState)
        return true;
    ReverbState* state = CreateReverbState(system.sampleRate);
    system.reverbSend = static_cast<float*>(Allocate(sizeof(float) * 2 * system.blockLength, MEMORY_DSP_BUFFER, "reverb"));
    if (!state || !system.reverbSend)
    {
        DestroyReverbState(state);
        Free(system.reverbSend, MEMORY_DSP_BUFFER, "reverb");
        system.reverbSend = nullptr;
        return false;
    }
    std::memset(system.reverbSend, 0, sizeof(float) * 2 * system.blockLength);
    system.reverbState = state;
    return true;
}

ReverbImpl* ResolveReverb(SystemImpl& system, const Reverb* reverb)
{
    for (ReverbImpl* r = system.reverbs; r; r = r->next)
        if (r == reverb)
            return r;
    return nullptr;
}
} // namespace

void DestroyReverbState(ReverbState* state)
{
    if (!state)
        return;
    Free(state->preDelay.data, MEMORY_DSP_BUFFER, "reverb");
    for (Line& line : state->combs)
        Free(line.data, MEMORY_DSP_BUFFER, "reverb");
    for (Line& line : state->allPasses)
        Free(line.data, MEMORY_DSP_BUFFER, "reverb");
    Delete(state, MEMORY_NORMAL);
}

ReverbState* CreateReverbState(int rate)
{
    ReverbState* state = New<ReverbState>(MEMORY_NORMAL);
    if (!state)
        return nullptr;
    state->rate = rate;
    const double scale = double(rate) / 44100.0;
    bool made = MakeLine(state->preDelay, int(kMaxPreDelay * rate) + 2);
    for (int i = 0; i < kCombs; ++i)
        made = made && MakeLine(state->combs[i], int(kCombLengths[i] * scale) + 1);
    for (int i = 0; i < kAllPasses; ++i)
        made = made && MakeLine(state->allPasses[i], int(kAllPassLengths[i] * scale) + 1);
    if (!made)
    {
        DestroyReverbState(state);
        return nullptr;
    }
    return state;
}

void UpdateReverbMix(SystemImpl& system)
{
    float total = 0;
    double blend[20] = {};
    for (ReverbImpl* r = system.reverbs; r; r = r->next)
    {
        if (!r->active)
            continue;
        const float dx = system.listenerPosition.x - r->position.x;
        const float dy = system.listenerPosition.y - r->position.y;
        const float dz = system.listenerPosition.z - r->position.z;
        const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
        float weight = 0;
        if (d <= r->minDistance)
            weight = 1;
        else if (d < r->maxDistance)
            weight = (r->maxDistance - d) / (r->maxDistance - r->minDistance);
        if (!(weight > 0))
            continue;
        total += weight;
        // Every field is 4 bytes, integer or float: blend each as a number of its own kind.
        const REVERB_PROPERTIES& p = r->properties;
        const double values[20] = {double(p.Instance), double(p.Environment), p.EnvDiffusion, double(p.Room),
                                   double(p.RoomHF), double(p.RoomLF), p.DecayTime, p.DecayHFRatio, p.DecayLFRatio,
                                   double(p.Reflections), p.ReflectionsDelay, double(p.Reverb), p.ReverbDelay,
                                   p.ModulationTime, p.ModulationDepth, p.HFReference, p.LFReference, p.Diffusion,
                                   p.Density, double(p.Flags)};
        for (int i = 0; i < 20; ++i)
            blend[i] += weight * values[i];
    }
    system.reverbWet = std::min(total, 1.0f);
    if (total <= 0)
        return;
    for (double& value : blend)
        value /= total;
    REVERB_PROPERTIES& m = system.reverbMix;
    m.Instance = int(blend[0]);
    m.Environment = int(std::lround(blend[1]));
    m.EnvDiffusion = float(blend[2]);
    m.Room = int(std::lround(blend[3]));
    m.RoomHF = int(std::lround(blend[4]));
    m.RoomLF = int(std::lround(blend[5]));
    m.DecayTime = float(blend[6]);
    m.DecayHFRatio = float(blend[7]);
    m.DecayLFRatio = float(blend[8]);
    m.Reflections = int(std::lround(blend[9]));
    m.ReflectionsDelay = float(blend[10]);
    m.Reverb = int(std::lround(blend[11]));
    m.ReverbDelay = float(blend[12]);
    m.ModulationTime = float(blend[13]);
    m.ModulationDepth = float(blend[14]);
    m.HFReference = float(blend[15]);
    m.LFReference = float(blend[16]);
    m.Diffusion = float(blend[17]);
    m.Density = float(blend[18]);
    m.Flags = unsigned(blend[19]);
}

void ProcessReverb(SystemImpl& system, const float* send, float* output, unsigned int n)
{
    const REVERB_PROPERTIES& p = system.reverbMix;
    const float wet = system.reverbWet * Millibels(p.Room);
    if (system.reverbState && wet > 0)
        RunReverb(*system.reverbState, p, wet, send, output, n);
}

void RunReverb(ReverbState& reverb, const REVERB_PROPERTIES& p, float wet, const float* send, float* output, unsigned int n)
{
    ReverbState* state = &reverb;
    const float rate = float(state->rate);
    const float highCut = std::min(std::max(Millibels(p.RoomHF), 0.02f), 1.0f);
    const float early = Millibels(p.Reflections);
    const float late = Millibels(p.Reverb) / kCombs;
    const float decay = std::min(std::max(p.DecayTime, 0.1f), 20.0f);
    const float damping = std::min(std::max(1.0f - 0.5f * p.DecayHFRatio, 0.0f), 0.9f);
    const float diffusion = 0.7f * std::min(std::max(p.Diffusion, 0.0f), 100.0f) / 100.0f;
    const float density = 0.5f + 0.5f * std::min(std::max(p.Density, 0.0f), 100.0f) / 100.0f;
    Line& pre = state->preDelay;
    const int earlyTap = std::min(int(std::max(p.ReflectionsDelay, 0.0f) * rate), pre.capacity - 1);
    const int lateTap = std::min(earlyTap + int(std::max(p.ReverbDelay, 0.0f) * rate), pre.capacity - 1);
    float feedback[kCombs];
    for (int c = 0; c < kCombs; ++c)
    {
        Line& comb = state->combs[c];
        comb.length = std::max(1, int(float(comb.capacity) * density));
        if (comb.at >= comb.length)
            comb.at = 0;
        feedback[c] = std::pow(10.0f, -3.0f * float(comb.length) / (decay * rate));
    }
    for (unsigned int k = 0; k < n; ++k)
    {
        const float in = send ? 0.5f * (send[2 * k] + send[2 * k + 1]) : 0.0f;
        state->highCut += highCut * (in - state->highCut);
        pre.data[pre.at] = state->highCut;
        const float earlyOut = pre.data[(pre.at - earlyTap + pre.capacity) % pre.capacity];
        const float lateIn = pre.data[(pre.at - lateTap + pre.capacity) % pre.capacity];
        pre.at = (pre.at + 1) % pre.capacity;
        float sum = 0;
        for (int c = 0; c < kCombs; ++c)
        {
            Line& comb = state->combs[c];
            const float out = comb.data[comb.at];
            comb.store = out * (1 - damping) + comb.store * damping;
            comb.data[comb.at] = lateIn + comb.store * feedback[c];
            comb.at = comb.at + 1 < comb.length ? comb.at + 1 : 0;
            sum += out;
        }
        sum *= late;
        for (Line& pass : state->allPasses)
        {
            const float delayed = pass.data[pass.at];
            const float stored = sum + delayed * diffusion;
            pass.data[pass.at] = stored;
            sum = delayed - stored * diffusion;
            pass.at = pass.at + 1 < pass.length ? pass.at + 1 : 0;
        }
        const float value = wet * (early * earlyOut + sum);
        output[2 * k] += value;
        output[2 * k + 1] += value;
    }
}

void DestroyReverbs(SystemImpl& system)
{
    while (ReverbImpl* r = system.reverbs)
    {
        system.reverbs = r->next;
        Delete(r, MEMORY_NORMAL);
    }
    DestroyReverbState(system.reverbState);
    system.reverbState = nullptr;
    Free(system.reverbSend, MEMORY_DSP_BUFFER, "reverb");
    system.reverbSend = nullptr;
    system.reverbWet = 0;
}
} // namespace kit

using kit::ReverbImpl;
using kit::SystemImpl;

RESULT System::createReverb(Reverb** reverb)
{
    if (!reverb)
        return ERR_INVALID_PARAM;
    *reverb = nullptr;
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    MutexLock hold(self.lock);
    if (!self.initialized)
        return ERR_NOT_INITIALIZED;
    if (!kit::EnsureState(self))
        return ERR_MEMORY;
    ReverbImpl* created = kit::New<ReverbImpl>(MEMORY_NORMAL);
    if (!created)
        return ERR_MEMORY;
    created->system = &self;
    created->properties.Room = -10000;
    created->properties.Environment = -1;
    created->next = self.reverbs;
    self.reverbs = created;
    *reverb = created;
    return OK;
}

// Every call finds the reverb among its system's (a released one answers invalid handle). The
// engine holds one system; the reverb's system pointer is read only after that check.
#define VOREL_REVERB_BEGIN                                                                  \
    ReverbImpl* self = static_cast<ReverbImpl*>(this);                                      \
    SystemImpl* system = nullptr;                                                           \
    for (int index = 0; !system && index < kit::kMaxSystems; ++index)                                      \
        if (SystemImpl* candidate = kit::SystemAt(index))                                   \
        {                                                                                   \
            MutexLock probe(candidate->lock);                                               \
            if (kit::ResolveReverb(*candidate, this))                                       \
                system = candidate;                                                         \
        }                                                                                   \
    if (!system)                                                                            \
        return ERR_INVALID_HANDLE;                                                          \
    MutexLock hold(system->lock);                                                           \
    if (!kit::ResolveReverb(*system, this))                                                 \
        return ERR_INVALID_HANDLE

RESULT Reverb::release()
{
    VOREL_REVERB_BEGIN;
    ReverbImpl** link = &system->reverbs;
    while (*link != self)
        link = &(*link)->next;
    *link = self->next;
    kit::Delete(self, MEMORY_NORMAL);
    return OK;
}

RESULT Reverb::set3DAttributes(const VECTOR* position, float minDistance, float maxDistance)
{
    VOREL_REVERB_BEGIN;
    if (!(minDistance >= 0) || !(maxDistance >= minDistance) || !std::isfinite(maxDistance))
        return ERR_INVALID_PARAM;
    if (position)
    {
        if (!std::isfinite(position->x) || !std::isfinite(position->y) || !std::isfinite(position->z))
            return ERR_INVALID_PARAM;
        self->position = *position;
    }
    self->minDistance = minDistance;
    self->maxDistance = maxDistance;
    return OK;
}

RESULT Reverb::get3DAttributes(VECTOR* position, float* minDistance, float* maxDistance)
{
    VOREL_REVERB_BEGIN;
    if (position)
        *position = self->position;
    if (minDistance)
        *minDistance = self->minDistance;
    if (maxDistance)
        *maxDistance = self->maxDistance;
    return OK;
}

RESULT Reverb::setProperties(const REVERB_PROPERTIES* properties)
{
    if (!properties)
        return ERR_INVALID_PARAM;
    VOREL_REVERB_BEGIN;
    self->properties = *properties;
    return OK;
}

RESULT Reverb::getProperties(REVERB_PROPERTIES* properties)
{
    if (!properties)
        return ERR_INVALID_PARAM;
    VOREL_REVERB_BEGIN;
    *properties = self->properties;
    return OK;
}

RESULT Reverb::setActive(bool active)
{
    VOREL_REVERB_BEGIN;
    self->active = active;
    return OK;
}

RESULT Reverb::getActive(bool* active)
{
    if (!active)
        return ERR_INVALID_PARAM;
    VOREL_REVERB_BEGIN;
    *active = self->active;
    return OK;
}
} // namespace FMOD
