// The audio kit's system: set-up, formats, 3D settings, channel groups, playing sounds on channel
// slots (with stealing by priority), the mixing clock and the per-frame update.

#include <cmath>
#include <cstring>
#include "Platform/AudioKit/KitInternal.h"

namespace FMOD
{
namespace kit
{
void ReleaseSound(SystemImpl& system, SoundImpl* sound);
ChannelGroupImpl* CreateGroup(SystemImpl& system, const char* name);
void DestroyGroup(SystemImpl& system, ChannelGroupImpl* group);
RESULT InitLocked(SystemImpl& self, int maxChannels, INITFLAGS flags, void* extraDriverData);

namespace
{
// A handle: ((generation << 12 | slot) << 4 | system) << 4, so that it is never null and keeps the
// alignment of a real object.
const int kSlotBits = 12;
const uint64_t kSlotMask = (1u << kSlotBits) - 1;
const uint32_t kGenerationMask = 0xFFFFF;

float Length(const VECTOR& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
float Dot(const VECTOR& a, const VECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
VECTOR Cross(const VECTOR& a, const VECTOR& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
bool FiniteVector(const VECTOR* v) { return !v || (Finite(v->x) && Finite(v->y) && Finite(v->z)); }
} // namespace

Channel* SystemImpl::HandleOf(int slot) const
{
    uint64_t value = ((((uint64_t(slots[slot].generation) << kSlotBits) | uint64_t(slot)) << 4) | uint64_t(index)) << 4;
    return reinterpret_cast<Channel*>(static_cast<uintptr_t>(value));
}

ChannelSlot* SystemImpl::Resolve(const Channel* channel)
{
    uint64_t value = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(channel)) >> 8;
    int slot = static_cast<int>(value & kSlotMask);
    uint32_t generation = static_cast<uint32_t>(value >> kSlotBits);
    if (!channel || slot >= slotCount || !slots[slot].active || slots[slot].generation != generation)
        return nullptr;
    return &slots[slot];
}

void SystemImpl::EndChannel(ChannelSlot& slot)
{
    if (!slot.active)
        return;
    if (slot.sound && slot.sound->kind == SoundImpl::kStream && slot.sound->streamChannel == HandleOf(static_cast<int>(&slot - slots)))
        slot.sound->streamChannel = nullptr;
    if (slot.ownsDecoder)
        DestroyDecoder(slot.decoder);
    Free(slot.window.frames, MEMORY_STREAM_DECODE, "frame window");
    Free(slot.wave, MEMORY_DSP_BUFFER, "channel wave");
    Delete(slot.history, MEMORY_DSP_BUFFER);
    if (slot.generator)
        slot.generator->generatorSlot = -1;
    uint32_t generation = (slot.generation + 1) & kGenerationMask;
    slot = ChannelSlot();
    slot.generation = generation ? generation : 1;
}

void SystemImpl::StopChannelsOf(SoundImpl* sound)
{
    for (int i = 0; i < slotCount; ++i)
        if (slots[i].active && slots[i].sound == sound)
            EndChannel(slots[i]);
}

// Gain, pan, Doppler and cone of a 3D channel from the listener; the distance for the roll-off.
void SystemImpl::Compute3D(ChannelSlot& slot, float* distance) const
{
    VECTOR rel = {slot.position3D.x - listenerPosition.x, slot.position3D.y - listenerPosition.y,
                  slot.position3D.z - listenerPosition.z};
    float d = Length(rel);
    *distance = d;
    slot.pan3D = 0;
    slot.doppler = 1;
    slot.cone = 1;
    if (d > 1e-6f)
    {
        VECTOR dir = {rel.x / d, rel.y / d, rel.z / d};
        VECTOR right = Cross(listenerUp, listenerForward);
        float rightLength = Length(right);
        if (rightLength > 1e-6f)
            slot.pan3D = Dot(dir, right) / rightLength;
        // Doppler: listener speed toward the channel over the channel's speed away from it.
        float k = dopplerScale * slot.dopplerLevel;
        if (k > 0)
        {
            float c = 340.0f * distanceFactor;
            float toward = Dot(listenerVelocity, dir) * k;
            float away = Dot(slot.velocity3D, dir) * k;
            float num = c + toward, den = c + away;
            if (num < 0.1f * c)
                num = 0.1f * c;
            if (den < 0.1f * c)
                den = 0.1f * c;
            slot.doppler = num / den;
        }
        // The cone: full volume inside half the inside angle, the outside volume beyond half the
        // outside angle, linear between.
        if (slot.coneInside < 360 || slot.coneOutside < 360)
        {
            float orientationLength = Length(slot.coneOrientation);
            if (orientationLength > 1e-6f)
            {
                float cosine = -Dot(dir, slot.coneOrientation) / orientationLength;
                cosine = cosine < -1 ? -1 : cosine > 1 ? 1 : cosine;
                float angle = 2.0f * std::acos(cosine) * 57.29578f;
                if (angle > slot.coneInside)
                {
                    if (angle >= slot.coneOutside || slot.coneOutside <= slot.coneInside)
                        slot.cone = slot.coneOutsideVolume;
                    else
                    {
                        float t = (angle - slot.coneInside) / (slot.coneOutside - slot.coneInside);
                        slot.cone = 1 + (slot.coneOutsideVolume - 1) * t;
                    }
                }
            }
        }
    }
    float spread = slot.spread < 0 ? 0 : slot.spread > 180 ? 180 : slot.spread;
    slot.pan3D *= 1 - spread / 180.0f;
    // The kit's own roll-off: inverse distance beyond the minimum, held at the maximum.
    float dm = d < slot.minDistance ? slot.minDistance : d > slot.maxDistance ? slot.maxDistance : d;
    float denominator = slot.minDistance + rolloffScale * (dm - slot.minDistance);
    slot.gain3D = denominator > 0 ? slot.minDistance / denominator : 1;
}
} // namespace kit

using kit::SystemImpl;
#define VOREL_SYSTEM_BEGIN                                  \
    SystemImpl& self = *static_cast<SystemImpl*>(this);     \
    MutexLock hold(self.lock)

RESULT System::init(int maxChannels, INITFLAGS flags, void* extraDriverData)
{
    RESULT result = kit::InitLocked(*static_cast<SystemImpl*>(this), maxChannels, flags, extraDriverData);
    if (result == OK)
        kit::ResumeOutput(*static_cast<SystemImpl*>(this));
    return result;
}

namespace kit
{
RESULT InitLocked(SystemImpl& self, int maxChannels, INITFLAGS flags, void* extraDriverData)
{
    MutexLock hold(self.lock);
    if (self.initialized)
        return ERR_ALREADY_INITIALIZED;
    if (maxChannels < 1 || maxChannels > 4095)
        return ERR_INVALID_PARAM;
    self.slots = static_cast<kit::ChannelSlot*>(kit::Allocate(sizeof(kit::ChannelSlot) * maxChannels, MEMORY_NORMAL, "channels"));
    self.rolloffChannels = static_cast<Channel**>(kit::Allocate(sizeof(Channel*) * maxChannels, MEMORY_NORMAL, "roll-off"));
    self.rolloffDistances = static_cast<float*>(kit::Allocate(sizeof(float) * maxChannels, MEMORY_NORMAL, "roll-off"));
    self.scratch = static_cast<float*>(kit::Allocate(sizeof(float) * 2 * self.blockLength, MEMORY_DSP_BUFFER, "scratch"));
    self.dspInput = static_cast<float*>(kit::Allocate(sizeof(float) * 2 * self.blockLength, MEMORY_DSP_BUFFER, "scratch"));
    self.generated = static_cast<float*>(kit::Allocate(sizeof(float) * 2 * self.blockLength, MEMORY_DSP_BUFFER, "scratch"));
    if (!self.slots || !self.rolloffChannels || !self.rolloffDistances || !self.scratch || !self.dspInput || !self.generated)
    {
        kit::Free(self.dspInput, MEMORY_DSP_BUFFER, "scratch");
        kit::Free(self.generated, MEMORY_DSP_BUFFER, "scratch");
        self.dspInput = self.generated = nullptr;
        kit::Free(self.slots, MEMORY_NORMAL, "channels");
        kit::Free(self.rolloffChannels, MEMORY_NORMAL, "roll-off");
        kit::Free(self.rolloffDistances, MEMORY_NORMAL, "roll-off");
        kit::Free(self.scratch, MEMORY_DSP_BUFFER, "scratch");
        self.slots = nullptr;
        self.rolloffChannels = nullptr;
        self.rolloffDistances = nullptr;
        self.scratch = nullptr;
        return ERR_MEMORY;
    }
    for (int i = 0; i < maxChannels; ++i)
    {
        new (&self.slots[i]) kit::ChannelSlot();
        self.slots[i].generation = self.generationSeed;
    }
    self.slotCount = maxChannels;
    self.initFlags = flags;
    kit::ResizeDSPStates(self);
    self.clock = 0;
    self.master = kit::CreateGroup(self, "ChannelGroup");
    if (!self.master)
    {
        self.initialized = true;
        self.close();
        return ERR_MEMORY;
    }
    RESULT result = kit::StartOutput(self, extraDriverData);
    if (result != OK)
    {
        self.initialized = true;
        self.close();
        return result;
    }
    self.initialized = true;
    kit::Log("system initialised: %d channels, %d Hz, blocks of %u", maxChannels, self.sampleRate, self.blockLength);
    return OK;
}
} // namespace kit

RESULT System::close()
{
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    // The output stops first, outside the lock: its mixer thread takes the lock per block.
    kit::StopOutput(self);
    kit::StopRecording(self);
    MutexLock hold(self.lock);
    if (!self.initialized)
        return OK;
    uint32_t newest = self.generationSeed;
    for (int i = 0; i < self.slotCount; ++i)
    {
        self.EndChannel(self.slots[i]);
        if (self.slots[i].generation - self.generationSeed > newest - self.generationSeed)
            newest = self.slots[i].generation;
    }
    self.generationSeed = (newest + 1) & kit::kGenerationMask ? (newest + 1) & kit::kGenerationMask : 1;
    // Units outlive the close (out of every group); System::release frees them.
    for (kit::DSPImpl* dsp = self.dsps; dsp; dsp = dsp->nextInSystem)
        kit::DetachDSP(*dsp);
    while (self.sounds)
        kit::ReleaseSound(self, self.sounds);
    while (self.groups)
        kit::DestroyGroup(self, self.groups);
    kit::DestroyReverbs(self);
    self.master = nullptr;
    kit::Free(self.slots, MEMORY_NORMAL, "channels");
    kit::Free(self.rolloffChannels, MEMORY_NORMAL, "roll-off");
    kit::Free(self.rolloffDistances, MEMORY_NORMAL, "roll-off");
    kit::Free(self.scratch, MEMORY_DSP_BUFFER, "scratch");
    kit::Free(self.dspInput, MEMORY_DSP_BUFFER, "scratch");
    kit::Free(self.generated, MEMORY_DSP_BUFFER, "scratch");
    self.slots = nullptr;
    self.rolloffChannels = nullptr;
    self.rolloffDistances = nullptr;
    self.scratch = self.dspInput = self.generated = nullptr;
    self.slotCount = 0;
    self.initialized = false;
    kit::Log("system closed");
    return OK;
}

RESULT System::release()
{
    SystemImpl* self = static_cast<SystemImpl*>(this);
    close();
    {
        MutexLock hold(self->lock);
        kit::DestroyDSPs(*self);
        kit::DestroyRecorder(*self);
    }
    kit::QuitSdlAudio(*self);
    kit::UnregisterSystem(self);
    kit::Delete(self, MEMORY_NORMAL);
    return OK;
}

RESULT System::update()
{
    return update(-1.0);
}

RESULT System::update(double seconds)
{
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    int count = 0;
    CB_3D_ROLLOFFCALLBACK rolloff;
    SYSTEM_CALLBACK callback;
    bool devicesChanged;
    {
        MutexLock hold(self.lock);
        if (!self.initialized)
            return ERR_NOT_INITIALIZED;
        rolloff = self.rolloff;
        callback = self.callback;
        for (int i = 0; i < self.slotCount; ++i)
        {
            kit::ChannelSlot& slot = self.slots[i];
            if (!slot.active || !(slot.mode & MODE_3D))
                continue;
            float distance;
            self.Compute3D(slot, &distance);
            if (rolloff && (slot.mode & MODE_3D_CUSTOMROLLOFF))
            {
                self.rolloffChannels[count] = self.HandleOf(i);
                self.rolloffDistances[count] = distance;
                ++count;
            }
        }
        kit::UpdateReverbMix(self);
        devicesChanged = kit::SdlDeviceListChanged(self);
    }
    // The roll-off callback reads engine state without a lock: it runs here, on the calling
    // thread, never on the mixer's; the mixer uses the gains it leaves.
    for (int i = 0; i < count; ++i)
    {
        float gain = rolloff(self.rolloffChannels[i], self.rolloffDistances[i]);
        self.rolloffDistances[i] = kit::Finite(gain) ? (gain < 0 ? 0 : gain > 1 ? 1 : gain) : 0;
    }
    {
        MutexLock hold(self.lock);
        for (int i = 0; i < count; ++i)
            if (kit::ChannelSlot* slot = self.Resolve(self.rolloffChannels[i]))
                slot->gain3D = self.rolloffDistances[i];
        kit::OutputUpdate(self, seconds);
    }
    if (devicesChanged && callback)
        callback(&self, SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr);
    return OK;
}

RESULT System::setOutput(OUTPUTTYPE output)
{
    VOREL_SYSTEM_BEGIN;
    if (self.initialized)
        return ERR_INITIALIZED;
    if (output != OUTPUTTYPE_AUTODETECT && output != OUTPUTTYPE_NOSOUND && output != OUTPUTTYPE_FILEWRITER &&
        output != OUTPUTTYPE_SDL)
        return ERR_INVALID_PARAM;
    self.output = output;
    return OK;
}

RESULT System::getOutput(OUTPUTTYPE* output)
{
    if (!output)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *output = self.initialized ? self.activeOutput : self.output;
    return OK;
}

RESULT System::getNumDrivers(int* count)
{
    if (!count)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    if (self.output == OUTPUTTYPE_AUTODETECT || self.output == OUTPUTTYPE_SDL)
        *count = kit::SdlPlaybackDeviceCount(self);
    else
        *count = 1; // the no-sound output and the file writer have one device of their own
    return OK;
}

RESULT System::getDriver(int* driver)
{
    if (!driver)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *driver = self.driver;
    return OK;
}

RESULT System::setDriver(int driver)
{
    SystemImpl& self = *static_cast<SystemImpl*>(this);
    bool reopen;
    {
        MutexLock hold(self.lock);
        bool sdl = self.output == OUTPUTTYPE_AUTODETECT || self.output == OUTPUTTYPE_SDL;
        int count = sdl ? kit::SdlPlaybackDeviceCount(self) : 1;
        if (driver < 0 || driver >= (count ? count : 1))
            return ERR_INVALID_PARAM;
        self.driver = driver;
        reopen = self.initialized && self.activeOutput == OUTPUTTYPE_SDL;
    }
    if (!reopen)
        return OK;
    // The device closes outside the lock: SDL waits for its callback, which takes the lock.
    return kit::ReopenSdlDevice(self);
}

RESULT System::getDriverCaps(int driver, CAPS* caps, int* maxFrequency, SPEAKERMODE* speakerMode)
{
    VOREL_SYSTEM_BEGIN;
    if (driver < 0)
        return ERR_INVALID_PARAM;
    // The device's own width, as SDL reports it; stereo when it cannot tell (and for the no-sound
    // output and the file writer). The mixer itself is stereo and wider modes are mixed to it.
    bool sdl = self.output == OUTPUTTYPE_AUTODETECT || self.output == OUTPUTTYPE_SDL;
    int channels = sdl ? kit::SdlDeviceChannels(self, driver) : 0;
    SPEAKERMODE mode = channels == 1 ? SPEAKERMODE_MONO : channels >= 8 ? SPEAKERMODE_7POINT1
                     : channels >= 6 ? SPEAKERMODE_5POINT1 : channels >= 4 ? SPEAKERMODE_QUAD : SPEAKERMODE_STEREO;
    if (caps)
        *caps = CAPS_OUTPUT_FORMAT_PCM16 | CAPS_OUTPUT_FORMAT_PCMFLOAT | (channels > 2 ? CAPS_OUTPUT_MULTICHANNEL : 0);
    if (maxFrequency)
        *maxFrequency = 192000;
    if (speakerMode)
        *speakerMode = mode;
    return OK;
}

RESULT System::setSpeakerMode(SPEAKERMODE mode)
{
    VOREL_SYSTEM_BEGIN;
    if (self.initialized)
        return ERR_INITIALIZED;
    if (mode < SPEAKERMODE_RAW || mode > SPEAKERMODE_WIDEST)
        return ERR_INVALID_PARAM;
    self.speakerMode = mode;
    self.outputChannels = mode == SPEAKERMODE_MONO ? 1 : 2;
    return OK;
}

RESULT System::getSpeakerMode(SPEAKERMODE* mode)
{
    if (!mode)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *mode = self.speakerMode;
    return OK;
}

RESULT System::setSoftwareFormat(int sampleRate, SOUND_FORMAT format, int outputChannels, int maxInputChannels,
                                 DSP_RESAMPLER resampler)
{
    VOREL_SYSTEM_BEGIN;
    if (self.initialized)
        return ERR_INITIALIZED;
    if (sampleRate < 8000 || sampleRate > 192000 || maxInputChannels < 1 || maxInputChannels > 8 ||
        outputChannels < 0 || outputChannels > 8 || (format != SOUND_FORMAT_PCM16 && format != SOUND_FORMAT_PCMFLOAT) ||
        (resampler != DSP_RESAMPLER_NOINTERP && resampler != DSP_RESAMPLER_LINEAR))
        return ERR_INVALID_PARAM;
    self.sampleRate = sampleRate;
    self.outputFormat = format;
    // 0 keeps the speaker mode's width; the mixer itself is stereo.
    if (outputChannels == 1)
        self.outputChannels = 1;
    else if (outputChannels >= 2)
        self.outputChannels = 2;
    self.maxInputChannels = maxInputChannels;
    self.resampler = resampler;
    return OK;
}

RESULT System::getSoftwareFormat(int* sampleRate, SOUND_FORMAT* format, int* outputChannels, int* maxInputChannels,
                                 DSP_RESAMPLER* resampler, int* bits)
{
    VOREL_SYSTEM_BEGIN;
    if (sampleRate)
        *sampleRate = self.sampleRate;
    if (format)
        *format = self.outputFormat;
    if (outputChannels)
        *outputChannels = self.outputChannels;
    if (maxInputChannels)
        *maxInputChannels = self.maxInputChannels;
    if (resampler)
        *resampler = self.resampler;
    if (bits)
        *bits = kit::BytesPerSample(self.outputFormat) * 8;
    return OK;
}

RESULT System::setDSPBufferSize(unsigned int length, int count)
{
    VOREL_SYSTEM_BEGIN;
    if (self.initialized)
        return ERR_INITIALIZED;
    if (length < 64 || length > 4096 || length % 16 != 0 || count < 2 || count > 16)
        return ERR_INVALID_PARAM;
    self.blockLength = length;
    self.blockCount = count;
    return OK;
}

RESULT System::getDSPBufferSize(unsigned int* length, int* count)
{
    VOREL_SYSTEM_BEGIN;
    if (length)
        *length = self.blockLength;
    if (count)
        *count = self.blockCount;
    return OK;
}

RESULT System::setStreamBufferSize(unsigned int size, TIMEUNIT unit)
{
    if (size < 256 || size > (1u << 24) || (unit != TIMEUNIT_RAWBYTES && unit != TIMEUNIT_PCMBYTES && unit != TIMEUNIT_PCM))
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    self.streamBufferSize = size;
    self.streamBufferUnit = unit == TIMEUNIT_PCM ? TIMEUNIT_PCM : TIMEUNIT_RAWBYTES;
    return OK;
}

RESULT System::getStreamBufferSize(unsigned int* size, TIMEUNIT* unit)
{
    VOREL_SYSTEM_BEGIN;
    if (size)
        *size = self.streamBufferSize;
    if (unit)
        *unit = self.streamBufferUnit;
    return OK;
}

RESULT System::setCallback(SYSTEM_CALLBACK callback)
{
    VOREL_SYSTEM_BEGIN;
    self.callback = callback;
    return OK;
}

RESULT System::set3DRolloffCallback(CB_3D_ROLLOFFCALLBACK callback)
{
    VOREL_SYSTEM_BEGIN;
    self.rolloff = callback;
    return OK;
}

RESULT System::set3DSettings(float dopplerScale, float distanceFactor, float rolloffScale)
{
    if (!kit::Finite(dopplerScale) || !kit::Finite(distanceFactor) || !kit::Finite(rolloffScale) || dopplerScale < 0 ||
        distanceFactor <= 0 || rolloffScale < 0)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    self.dopplerScale = dopplerScale;
    self.distanceFactor = distanceFactor;
    self.rolloffScale = rolloffScale;
    return OK;
}

RESULT System::get3DSettings(float* dopplerScale, float* distanceFactor, float* rolloffScale)
{
    VOREL_SYSTEM_BEGIN;
    if (dopplerScale)
        *dopplerScale = self.dopplerScale;
    if (distanceFactor)
        *distanceFactor = self.distanceFactor;
    if (rolloffScale)
        *rolloffScale = self.rolloffScale;
    return OK;
}

RESULT System::set3DListenerAttributes(int listener, const VECTOR* position, const VECTOR* velocity,
                                       const VECTOR* forward, const VECTOR* up)
{
    if (listener != 0 || !kit::FiniteVector(position) || !kit::FiniteVector(velocity) || !kit::FiniteVector(forward) ||
        !kit::FiniteVector(up))
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    if (position)
        self.listenerPosition = *position;
    if (velocity)
        self.listenerVelocity = *velocity;
    if (forward)
        self.listenerForward = *forward;
    if (up)
        self.listenerUp = *up;
    return OK;
}

RESULT System::get3DListenerAttributes(int listener, VECTOR* position, VECTOR* velocity, VECTOR* forward, VECTOR* up)
{
    if (listener != 0)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    if (position)
        *position = self.listenerPosition;
    if (velocity)
        *velocity = self.listenerVelocity;
    if (forward)
        *forward = self.listenerForward;
    if (up)
        *up = self.listenerUp;
    return OK;
}

RESULT System::getMasterChannelGroup(ChannelGroup** group)
{
    if (!group)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *group = self.master;
    return self.master ? OK : ERR_NOT_INITIALIZED;
}

RESULT System::createChannelGroup(const char* name, ChannelGroup** group)
{
    if (!group)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *group = nullptr;
    if (!self.initialized)
        return ERR_NOT_INITIALIZED;
    kit::ChannelGroupImpl* created = kit::CreateGroup(self, name ? name : "");
    if (!created)
        return ERR_MEMORY;
    created->parent = self.master;
    created->nextSibling = self.master->firstChild;
    self.master->firstChild = created;
    *group = created;
    return OK;
}

RESULT System::playSound(CHANNELINDEX index, Sound* sound, bool paused, Channel** channel)
{
    if (channel)
        *channel = nullptr;
    if (!sound)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    if (!self.initialized)
        return ERR_NOT_INITIALIZED;
    kit::SoundImpl* played = static_cast<kit::SoundImpl*>(sound);
    if (played->system != &self)
        return ERR_INVALID_PARAM;
    if (index != CHANNEL_FREE && (index < 0 || index >= self.slotCount))
        return ERR_INVALID_PARAM;
    // A stream plays on one channel: playing it again restarts it there.
    if (played->kind == kit::SoundImpl::kStream && played->streamChannel)
        if (kit::ChannelSlot* old = self.Resolve(played->streamChannel))
            self.EndChannel(*old);
    int slot = index;
    if (slot == CHANNEL_FREE)
    {
        for (int i = 0; i < self.slotCount; ++i)
            if (!self.slots[i].active)
            {
                slot = i;
                break;
            }
    }
    if (slot == CHANNEL_FREE)
    {
        // Steal the channel of the lowest priority (the highest value) not above the new one's
        // importance; among equals, the oldest.
        int victim = -1;
        for (int i = 0; i < self.slotCount; ++i)
        {
            const kit::ChannelSlot& s = self.slots[i];
            if (s.priority < played->defaultPriority)
                continue;
            if (victim < 0 || s.priority > self.slots[victim].priority ||
                (s.priority == self.slots[victim].priority && s.serial < self.slots[victim].serial))
                victim = i;
        }
        if (victim < 0)
            return ERR_NO_FREE_CHANNEL;
        kit::Log("channel %d stolen", victim);
        slot = victim;
    }
    kit::ChannelSlot& s = self.slots[slot];
    self.EndChannel(s);
    s.active = true;
    s.sound = played;
    s.group = self.master;
    s.serial = self.nextSerial++;
    s.paused = paused;
    s.volume = played->defaultVolume;
    s.pan = played->defaultPan;
    s.frequency = played->defaultFrequency;
    s.priority = played->defaultPriority;
    s.mode = played->mode;
    if (played->kind != kit::SoundImpl::kSample)
    {
        s.window.capacity = self.blockLength * 9 + 16; // 8 times the rate, a block and the interpolation
        if (s.window.capacity < played->decodeFrames + self.blockLength + 16)
            s.window.capacity = played->decodeFrames + self.blockLength + 16;
        s.window.frames = static_cast<float*>(kit::Allocate(sizeof(float) * s.window.capacity * played->channels,
                                                            MEMORY_STREAM_DECODE, "frame window"));
        if (played->kind == kit::SoundImpl::kStream)
        {
            s.decoder = played->stream;
            s.seekPending = true; // the mixer thread rewinds the stream before its first block
            played->streamChannel = self.HandleOf(slot);
        }
        RESULT result = OK;
        if (played->kind == kit::SoundImpl::kCompressed)
        {
            kit::ByteSource* source = kit::CreateMemorySource(played->data, static_cast<unsigned int>(played->dataBytes));
            s.decoder = source ? kit::CreateVorbisDecoder(source, &result) : nullptr;
            s.ownsDecoder = true;
        }
        if (!s.window.frames || !s.decoder)
        {
            self.EndChannel(s);
            return result != OK ? result : ERR_MEMORY;
        }
    }
    if (channel)
        *channel = self.HandleOf(slot);
    return OK;
}

RESULT System::getChannelsPlaying(int* count)
{
    if (!count)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    int n = 0;
    for (int i = 0; i < self.slotCount; ++i)
        n += self.slots[i].active ? 1 : 0;
    *count = n;
    return OK;
}

RESULT System::getDSPClock(unsigned int* high, unsigned int* low)
{
    if (!high || !low)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *high = static_cast<unsigned int>(self.clock >> 32);
    *low = static_cast<unsigned int>(self.clock);
    return OK;
}

RESULT System::getInitFlags(INITFLAGS* flags)
{
    if (!flags)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *flags = self.initFlags;
    return OK;
}

RESULT System::setUserData(void* data)
{
    VOREL_SYSTEM_BEGIN;
    self.userData = data;
    return OK;
}

RESULT System::getUserData(void** data)
{
    if (!data)
        return ERR_INVALID_PARAM;
    VOREL_SYSTEM_BEGIN;
    *data = self.userData;
    return OK;
}
} // namespace FMOD
