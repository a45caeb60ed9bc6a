// The audio kit's DSP units, run on a group's stereo mix (or as a channel's generator):
//   low-pass, high-pass  second-order sections of the audio-EQ cookbook (cutoff, Q), direct form I;
//   echo                 one delay line per side: out = dry x + wet d, line = x + decay d;
//   chorus               three taps on one line, delay x (1 + depth sin) with the voices a
//                        quarter period apart, linear interpolation; out = dry x + sum wet_i tap_i;
//   distortion           soft clip (1 + k) x / (1 + k |x|), k = 2 level / (1 - level);
//   SFX reverb           the 3D reverb's lines (KitReverb.cpp) with the unit's levels, plus dry;
//   custom               the read callback over a copy of the input.
// Samples a custom unit writes that are not finite become 0, so that no NaN reaches a recursive
// filter or the reverb and silences the mix for good.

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
struct ParameterRange
{
    float low, high, initial;
};

const ParameterRange kLowPass[] = {{10, 22000, 5000}, {1, 10, 1}};
const ParameterRange kEcho[] = {{10, 5000, 500}, {0, 1, 0.5f}, {0, 16, 0}, {0, 1, 1}, {0, 1, 1}};
const ParameterRange kDistortion[] = {{0, 1, 0.5f}};
const ParameterRange kChorus[] = {{0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}, {0, 1, 0.5f}, {0.1f, 100, 40}, {0, 20, 0.8f}, {0, 1, 0.03f}};
const ParameterRange kReverb[] = {{-10000, 0, 0},      {-10000, 0, -10000}, {-10000, 0, 0},   {0.1f, 20, 1},
                                  {0.1f, 2, 0.5f},     {-10000, 1000, -10000}, {0, 0.3f, 0.02f}, {-10000, 2000, 0},
                                  {0, 0.1f, 0.04f},    {0, 100, 100},       {0, 100, 100},    {20, 20000, 5000},
                                  {-10000, 0, 0},      {20, 10000, 250}};

struct TypeRow
{
    DSP_TYPE type;
    const ParameterRange* ranges;
    int count;
};
const TypeRow kTypes[] = {{DSP_TYPE_LOWPASS, kLowPass, 2},      {DSP_TYPE_HIGHPASS, kLowPass, 2},
                          {DSP_TYPE_ECHO, kEcho, 5},            {DSP_TYPE_DISTORTION, kDistortion, 1},
                          {DSP_TYPE_CHORUS, kChorus, 7},        {DSP_TYPE_SFXREVERB, kReverb, 14}};

const TypeRow* RowOf(DSP_TYPE type)
{
    for (const TypeRow& row : kTypes)
        if (row.type == type)
            return &row;
    return nullptr;
}

const float kMaxEchoSeconds = 5.0f;
const float kMaxChorusSeconds = 0.2f; // 100 ms at full depth

float Decibels(float millibels)
{
    return millibels <= -10000 ? 0.0f : std::pow(10.0f, millibels / 2000.0f);
}

inline float FiniteOrZero(float v) { return Finite(v) ? v : 0.0f; }
} // namespace

struct DSPState
{
    int rate = 0;
    // The biquad: coefficients (a0 divided out) and x1, x2, y1, y2 per side.
    float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    float history[2][4] = {};
    bool coefficientsDirty = true;
    // Echo and chorus: a stereo line.
    float* line = nullptr;
    unsigned int capacity = 0; // frames
    unsigned int at = 0;
    double phase = 0; // the chorus LFO, in periods
    ReverbState* reverb = nullptr;
};

namespace
{
void FreeState(DSPState* state)
{
    if (!state)
        return;
    Free(state->line, MEMORY_DSP_BUFFER, "dsp line");
    DestroyReverbState(state->reverb);
    Delete(state, MEMORY_NORMAL);
}

DSPState* MakeState(DSP_TYPE type, int rate)
{
    DSPState* state = New<DSPState>(MEMORY_NORMAL);
    if (!state)
        return nullptr;
    state->rate = rate;
    float seconds = type == DSP_TYPE_ECHO ? kMaxEchoSeconds : type == DSP_TYPE_CHORUS ? kMaxChorusSeconds : 0.0f;
    if (seconds > 0)
    {
        state->capacity = static_cast<unsigned int>(seconds * float(rate)) + 4;
        state->line = static_cast<float*>(Allocate(sizeof(float) * 2 * state->capacity, MEMORY_DSP_BUFFER, "dsp line"));
        if (!state->line)
        {
            FreeState(state);
            return nullptr;
        }
        std::memset(state->line, 0, sizeof(float) * 2 * state->capacity);
    }
    if (type == DSP_TYPE_SFXREVERB && !(state->reverb = CreateReverbState(rate)))
    {
        FreeState(state);
        return nullptr;
    }
    return state;
}

void ComputeBiquad(DSPImpl& dsp)
{
    DSPState& s = *dsp.state;
    const double rate = s.rate;
    const double cutoff = std::min(double(dsp.parameters[0]), 0.49 * rate);
    const double w0 = 2.0 * M_PI * cutoff / rate;
    const double cosine = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * dsp.parameters[1]);
    const double a0 = 1.0 + alpha;
    const double side = dsp.type == DSP_TYPE_LOWPASS ? (1.0 - cosine) : (1.0 + cosine);
    s.b0 = float(side / 2.0 / a0);
    s.b1 = float((dsp.type == DSP_TYPE_LOWPASS ? side : -side) / a0);
    s.b2 = s.b0;
    s.a1 = float(-2.0 * cosine / a0);
    s.a2 = float((1.0 - alpha) / a0);
    s.coefficientsDirty = false;
}

void RunBiquad(DSPImpl& dsp, float* buffer, unsigned int n)
{
    DSPState& s = *dsp.state;
    if (s.coefficientsDirty)
        ComputeBiquad(dsp);
    const float b0 = s.b0, b1 = s.b1, b2 = s.b2, a1 = s.a1, a2 = s.a2;
    for (int c = 0; c < 2; ++c)
    {
        float x1 = s.history[c][0], x2 = s.history[c][1], y1 = s.history[c][2], y2 = s.history[c][3];
        for (unsigned int k = 0; k < n; ++k)
        {
            const float x = buffer[2 * k + c];
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            buffer[2 * k + c] = y;
        }
        // Denormals would slow the tail of a silent filter.
        if (std::fabs(y1) < 1e-20f && std::fabs(y2) < 1e-20f)
            y1 = y2 = 0;
        s.history[c][0] = x1;
        s.history[c][1] = x2;
        s.history[c][2] = y1;
        s.history[c][3] = y2;
    }
}

void RunEcho(DSPImpl& dsp, float* buffer, unsigned int n)
{
    DSPState& s = *dsp.state;
    const unsigned int delay = std::min(static_cast<unsigned int>(dsp.parameters[0] * 0.001f * float(s.rate) + 0.5f), s.capacity - 1);
    const float decay = dsp.parameters[1], dry = dsp.parameters[3], wet = dsp.parameters[4];
    float* line = s.line;
    const unsigned int capacity = s.capacity;
    unsigned int at = s.at;
    for (unsigned int k = 0; k < n; ++k)
    {
        const unsigned int from = (at + capacity - delay) % capacity;
        for (int c = 0; c < 2; ++c)
        {
            const float x = buffer[2 * k + c];
            const float d = line[2 * from + c];
            buffer[2 * k + c] = dry * x + wet * d;
            line[2 * at + c] = x + d * decay;
        }
        at = at + 1 < capacity ? at + 1 : 0;
    }
    s.at = at;
}

void RunChorus(DSPImpl& dsp, float* buffer, unsigned int n)
{
    DSPState& s = *dsp.state;
    const float* p = dsp.parameters;
    const float dry = p[0];
    const float wets[3] = {p[1], p[2], p[3]};
    const float base = p[4] * 0.001f * float(s.rate);
    const double step = double(p[5]) / s.rate;
    const float depth = p[6];
    float* line = s.line;
    const unsigned int capacity = s.capacity;
    unsigned int at = s.at;
    double phase = s.phase;
    for (unsigned int k = 0; k < n; ++k)
    {
        line[2 * at] = buffer[2 * k];
        line[2 * at + 1] = buffer[2 * k + 1];
        float sum[2] = {dry * buffer[2 * k], dry * buffer[2 * k + 1]};
        for (int voice = 0; voice < 3; ++voice)
        {
            const float lfo = float(std::sin(2.0 * M_PI * (phase + 0.25 * voice)));
            float delay = std::min(std::max(base * (1.0f + depth * lfo), 0.0f), float(capacity - 2));
            const unsigned int whole = static_cast<unsigned int>(delay);
            const float frac = delay - float(whole);
            const unsigned int a = (at + capacity - whole) % capacity;
            const unsigned int b = (a + capacity - 1) % capacity;
            for (int c = 0; c < 2; ++c)
                sum[c] += wets[voice] * (line[2 * a + c] + (line[2 * b + c] - line[2 * a + c]) * frac);
        }
        buffer[2 * k] = sum[0];
        buffer[2 * k + 1] = sum[1];
        at = at + 1 < capacity ? at + 1 : 0;
        phase += step;
        if (phase >= 1.0)
            phase -= 1.0;
    }
    s.at = at;
    s.phase = phase;
}

void RunDistortion(DSPImpl& dsp, float* buffer, unsigned int n)
{
    const float level = std::min(dsp.parameters[0], 0.999f);
    const float k = 2.0f * level / (1.0f - level);
    for (unsigned int i = 0; i < 2 * n; ++i)
    {
        const float x = buffer[i];
        buffer[i] = (1.0f + k) * x / (1.0f + k * std::fabs(x));
    }
}

void RunSfxReverb(SystemImpl& system, DSPImpl& dsp, float* buffer, unsigned int n)
{
    const float* p = dsp.parameters;
    REVERB_PROPERTIES properties = {};
    properties.Room = int(std::lround(p[DSP_SFXREVERB_ROOM]));
    properties.RoomHF = int(std::lround(p[DSP_SFXREVERB_ROOMHF]));
    properties.RoomLF = int(std::lround(p[DSP_SFXREVERB_ROOMLF]));
    properties.DecayTime = p[DSP_SFXREVERB_DECAYTIME];
    properties.DecayHFRatio = p[DSP_SFXREVERB_DECAYHFRATIO];
    properties.Reflections = int(std::lround(p[DSP_SFXREVERB_REFLECTIONSLEVEL]));
    properties.ReflectionsDelay = p[DSP_SFXREVERB_REFLECTIONSDELAY];
    properties.Reverb = int(std::lround(p[DSP_SFXREVERB_REVERBLEVEL]));
    properties.ReverbDelay = p[DSP_SFXREVERB_REVERBDELAY];
    properties.Diffusion = p[DSP_SFXREVERB_DIFFUSION];
    properties.Density = p[DSP_SFXREVERB_DENSITY];
    properties.HFReference = p[DSP_SFXREVERB_HFREFERENCE];
    properties.LFReference = p[DSP_SFXREVERB_LFREFERENCE];
    float* send = system.dspInput;
    std::memcpy(send, buffer, sizeof(float) * 2 * n);
    const float dry = Decibels(p[DSP_SFXREVERB_DRYLEVEL]);
    for (unsigned int i = 0; i < 2 * n; ++i)
        buffer[i] *= dry;
    const float wet = Decibels(p[DSP_SFXREVERB_ROOM]);
    if (wet > 0)
        RunReverb(*dsp.state->reverb, properties, wet, send, buffer, n);
}

void RunCustom(SystemImpl& system, DSPImpl& dsp, const float* in, float* buffer, unsigned int n)
{
    DSP_STATE state = {&dsp, dsp.userData};
    dsp.read(&state, const_cast<float*>(in), buffer, n, 2, 2);
    for (unsigned int i = 0; i < 2 * n; ++i)
        buffer[i] = FiniteOrZero(buffer[i]);
    (void)system;
}

// One unit over a stereo block in place.
void RunUnit(SystemImpl& system, DSPImpl& dsp, float* buffer, unsigned int n)
{
    if (dsp.read)
    {
        std::memcpy(system.dspInput, buffer, sizeof(float) * 2 * n);
        RunCustom(system, dsp, system.dspInput, buffer, n);
        return;
    }
    if (!dsp.state)
        return;
    switch (dsp.type)
    {
        case DSP_TYPE_LOWPASS:
        case DSP_TYPE_HIGHPASS: RunBiquad(dsp, buffer, n); break;
        case DSP_TYPE_ECHO: RunEcho(dsp, buffer, n); break;
        case DSP_TYPE_CHORUS: RunChorus(dsp, buffer, n); break;
        case DSP_TYPE_DISTORTION: RunDistortion(dsp, buffer, n); break;
        case DSP_TYPE_SFXREVERB: RunSfxReverb(system, dsp, buffer, n); break;
        default: break;
    }
}

DSPImpl* NewUnit(SystemImpl& system)
{
    DSPImpl* dsp = New<DSPImpl>(MEMORY_NORMAL);
    if (!dsp)
        return nullptr;
    dsp->system = &system;
    dsp->nextInSystem = system.dsps;
    system.dsps = dsp;
    return dsp;
}

void FreeUnit(SystemImpl& system, DSPImpl* dsp)
{
    DetachDSP(*dsp);
    DSPImpl** link = &system.dsps;
    while (*link && *link != dsp)
        link = &(*link)->nextInSystem;
    if (*link)
        *link = dsp->nextInSystem;
    FreeState(dsp->state);
    Delete(dsp, MEMORY_NORMAL);
}

bool KnownUnit(SystemImpl& system, const DSP* dsp)
{
    for (DSPImpl* d = system.dsps; d; d = d->nextInSystem)
        if (d == dsp)
            return true;
    return false;
}
} // namespace

void RunDSPChain(SystemImpl& system, ChannelGroupImpl& group, unsigned int n)
{
    for (DSPImpl* dsp = group.firstDSP; dsp; dsp = dsp->nextInGroup)
        if (dsp->active && !dsp->bypass)
            RunUnit(system, *dsp, group.buffer, n);
}

void RunGenerator(SystemImpl& system, DSPImpl& dsp, float* out, unsigned int n)
{
    std::memset(out, 0, sizeof(float) * 2 * n);
    if (!dsp.active || dsp.bypass)
        return;
    RunUnit(system, dsp, out, n);
}

void DetachDSP(DSPImpl& dsp)
{
    if (ChannelGroupImpl* group = dsp.group)
    {
        DSPImpl** link = &group->firstDSP;
        while (*link && *link != &dsp)
            link = &(*link)->nextInGroup;
        if (*link)
            *link = dsp.nextInGroup;
    }
    dsp.group = nullptr;
    dsp.nextInGroup = nullptr;
    if (dsp.generatorSlot >= 0)
    {
        SystemImpl& system = *dsp.system;
        if (dsp.generatorSlot < system.slotCount && system.slots[dsp.generatorSlot].generator == &dsp)
            system.EndChannel(system.slots[dsp.generatorSlot]);
        dsp.generatorSlot = -1;
    }
}

void DestroyDSPs(SystemImpl& system)
{
    while (system.dsps)
        FreeUnit(system, system.dsps);
}

// Units live across a close (the engine keeps them through a restart); their lines follow the
// rate of the next init.
void ResizeDSPStates(SystemImpl& system)
{
    for (DSPImpl* dsp = system.dsps; dsp; dsp = dsp->nextInSystem)
        if (!dsp->read && dsp->state && dsp->state->rate != system.sampleRate)
            if (DSPState* state = MakeState(dsp->type, system.sampleRate))
            {
                FreeState(dsp->state);
                dsp->state = state;
            }
}
} // namespace kit

using kit::DSPImpl;
using kit::SystemImpl;

#define VOREL_DSP_BEGIN                                                           \
    DSPImpl& self = *static_cast<DSPImpl*>(this);                                 \
    SystemImpl& system = *self.system;                                            \
    MutexLock hold(system.lock)

RESULT System::createDSPByType(DSP_TYPE type, DSP** dsp)
{
    if (!dsp)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    const kit::TypeRow* row = kit::RowOf(type);
    if (!row)
        return ERR_UNIMPLEMENTED;
    MutexLock hold(self.lock);
    kit::DSPState* state = kit::MakeState(type, self.sampleRate);
    DSPImpl* unit = state ? kit::NewUnit(self) : nullptr;
    if (!unit)
    {
        kit::FreeState(state);
        return ERR_MEMORY;
    }
    unit->type = type;
    unit->state = state;
    for (int i = 0; i < row->count; ++i)
        unit->parameters[i] = row->ranges[i].initial;
    *dsp = unit;
    return OK;
}

RESULT System::createDSP(const DSP_DESCRIPTION* description, DSP** dsp)
{
    if (!dsp || !description || !description->read)
        return ERR_INVALID_PARAM;
    *dsp = nullptr;
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    MutexLock hold(self.lock);
    DSPImpl* unit = kit::NewUnit(self);
    if (!unit)
        return ERR_MEMORY;
    unit->read = description->read;
    unit->userData = description->userdata;
    *dsp = unit;
    return OK;
}

RESULT System::playDSP(CHANNELINDEX index, DSP* dsp, bool paused, Channel** channel)
{
    if (channel)
        *channel = nullptr;
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    MutexLock hold(self.lock);
    if (!self.initialized)
        return ERR_NOT_INITIALIZED;
    if (!dsp || !kit::KnownUnit(self, dsp))
        return ERR_INVALID_PARAM;
    if (index != CHANNEL_FREE && (index < 0 || index >= self.slotCount))
        return ERR_INVALID_PARAM;
    DSPImpl& unit = *static_cast<DSPImpl*>(dsp);
    int slot = index;
    for (int i = 0; slot == CHANNEL_FREE && i < self.slotCount; ++i)
        if (!self.slots[i].active)
            slot = i;
    if (slot == CHANNEL_FREE)
        return ERR_NO_FREE_CHANNEL;
    kit::DetachDSP(unit);
    kit::ChannelSlot& s = self.slots[slot];
    self.EndChannel(s);
    s.active = true;
    s.generator = &unit;
    s.group = self.master;
    s.serial = self.nextSerial++;
    s.paused = paused;
    s.frequency = float(self.sampleRate);
    s.mode = MODE_2D;
    unit.generatorSlot = slot;
    if (channel)
        *channel = self.HandleOf(slot);
    return OK;
}

RESULT DSP::release()
{
    DSPImpl* self = static_cast<DSPImpl*>(this);
    SystemImpl& system = *self->system;
    // The lock is the mixer's: a block in progress (and its read callback) ends first.
    MutexLock hold(system.lock);
    kit::FreeUnit(system, self);
    return OK;
}

RESULT DSP::remove()
{
    VOREL_DSP_BEGIN;
    kit::DetachDSP(self);
    return OK;
}

RESULT DSP::getType(DSP_TYPE* type)
{
    if (!type)
        return ERR_INVALID_PARAM;
    VOREL_DSP_BEGIN;
    *type = self.read ? DSP_TYPE_UNKNOWN : self.type;
    return OK;
}

RESULT DSP::getNumParameters(int* count)
{
    if (!count)
        return ERR_INVALID_PARAM;
    VOREL_DSP_BEGIN;
    const kit::TypeRow* row = self.read ? nullptr : kit::RowOf(self.type);
    *count = row ? row->count : 0;
    return OK;
}

RESULT DSP::setParameter(int index, float value)
{
    if (!kit::Finite(value))
        return ERR_INVALID_FLOAT;
    VOREL_DSP_BEGIN;
    const kit::TypeRow* row = self.read ? nullptr : kit::RowOf(self.type);
    if (!row || index < 0 || index >= row->count)
        return ERR_INVALID_PARAM;
    const kit::ParameterRange& range = row->ranges[index];
    self.parameters[index] = std::min(std::max(value, range.low), range.high);
    if (self.state)
        self.state->coefficientsDirty = true;
    return OK;
}

RESULT DSP::getParameter(int index, float* value)
{
    if (!value)
        return ERR_INVALID_PARAM;
    VOREL_DSP_BEGIN;
    const kit::TypeRow* row = self.read ? nullptr : kit::RowOf(self.type);
    if (!row || index < 0 || index >= row->count)
        return ERR_INVALID_PARAM;
    *value = self.parameters[index];
    return OK;
}

RESULT DSP::setBypass(bool bypass)
{
    VOREL_DSP_BEGIN;
    self.bypass = bypass;
    return OK;
}

RESULT DSP::getBypass(bool* bypass)
{
    if (!bypass)
        return ERR_INVALID_PARAM;
    VOREL_DSP_BEGIN;
    *bypass = self.bypass;
    return OK;
}

RESULT DSP::setActive(bool active)
{
    VOREL_DSP_BEGIN;
    self.active = active;
    return OK;
}

RESULT DSP::getActive(bool* active)
{
    if (!active)
        return ERR_INVALID_PARAM;
    VOREL_DSP_BEGIN;
    *active = self.active;
    return OK;
}

RESULT DSP::setUserData(void* data)
{
    VOREL_DSP_BEGIN;
    self.userData = data;
    return OK;
}

RESULT DSP::getUserData(void** data)
{
    if (!data)
        return ERR_INVALID_PARAM;
    VOREL_DSP_BEGIN;
    *data = self.userData;
    return OK;
}

RESULT ChannelGroup::addDSP(DSP* dsp)
{
    kit::ChannelGroupImpl& self = *static_cast<kit::ChannelGroupImpl*>(this);
    SystemImpl& system = *self.system;
    MutexLock hold(system.lock);
    if (!dsp || !kit::KnownUnit(system, dsp))
        return ERR_INVALID_PARAM;
    DSPImpl& unit = *static_cast<DSPImpl*>(dsp);
    kit::DetachDSP(unit);
    DSPImpl** link = &self.firstDSP;
    while (*link)
        link = &(*link)->nextInGroup;
    *link = &unit;
    unit.group = &self;
    return OK;
}
} // namespace FMOD
