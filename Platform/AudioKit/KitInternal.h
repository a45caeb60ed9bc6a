#pragma once

// The audio kit's inner types, shared by its sources only. No SDL or Vorbis header here either:
// the output and the Vorbis decoder keep theirs in their own .cpp files.

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Threads/Mutex.h"

namespace FMOD
{
namespace kit
{
// Every allocation of the kit, by memory type. Null when the callbacks refuse.
void* Allocate(size_t size, MEMORY_TYPE type, const char* source);
void* Reallocate(void* block, size_t size, MEMORY_TYPE type, const char* source);
void Free(void* block, MEMORY_TYPE type, const char* source);

template<class T, class... Args>
T* New(MEMORY_TYPE type, Args&&... args)
{
    void* block = Allocate(sizeof(T), type, __func__);
    return block ? new (block) T(std::forward<Args>(args)...) : nullptr;
}

template<class T>
void Delete(T* object, MEMORY_TYPE type)
{
    if (object)
    {
        object->~T();
        Free(object, type, __func__);
    }
}

// Kit events at a debug level above 0.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The systems alive, for the channel handles (a handle names its system by index).
enum { kMaxSystems = 16 };
void RegisterSystemCount(int delta);
struct SystemImpl;
void UnregisterSystem(SystemImpl* system);

inline bool Finite(float v) { return v - v == 0.0f; }

// Bytes of one sample of a format; 0 for none.
inline int BytesPerSample(SOUND_FORMAT format)
{
    switch (format)
    {
        case SOUND_FORMAT_PCM8: return 1;
        case SOUND_FORMAT_PCM16: return 2;
        case SOUND_FORMAT_PCM24: return 3;
        case SOUND_FORMAT_PCM32: return 4;
        case SOUND_FORMAT_PCMFLOAT: return 4;
        default: return 0;
    }
}

// Converts `count` samples of a format to floats in -1..1.
void ConvertToFloat(const uint8_t* in, SOUND_FORMAT format, size_t count, float* out);

// A sound's bytes: memory, a file range, or the user's file callbacks.
class ByteSource
{
public:
    virtual ~ByteSource() {}
    // OK with all bytes; ERR_FILE_EOF with fewer (read holds how many); ERR_NOTREADY with none now.
    virtual RESULT Read(void* buffer, unsigned int size, unsigned int* read) = 0;
    virtual RESULT Seek(unsigned int position) = 0;
    virtual unsigned int Tell() const = 0;
    // The byte count, or 0 when the source cannot tell.
    virtual unsigned int Size() const = 0;
};

ByteSource* CreateMemorySource(const uint8_t* data, unsigned int size);
// The file range [offset, offset + length) (length 0: to the end). Null with result set.
ByteSource* CreateFileSource(const char* utf8Path, unsigned int offset, unsigned int length, RESULT* result);
ByteSource* CreateUserSource(const char* name, bool unicode, const CREATESOUNDEXINFO& info, RESULT* result);
void DestroySource(ByteSource* source);

// Frames of a sound as interleaved floats.
class Decoder
{
public:
    virtual ~Decoder() {}
    // Up to `frames` frames. OK when all came; ERR_FILE_EOF at the end; ERR_NOTREADY when the bytes
    // are not there yet (decoded holds the frames that did come in either case).
    virtual RESULT Decode(float* out, unsigned int frames, unsigned int* decoded) = 0;
    virtual RESULT Seek(uint64_t frame) = 0;

    int channels = 0;
    int rate = 0;
    uint64_t length = 0; // frames; 0 when unknown
};

struct PcmLayout
{
    SOUND_FORMAT format = SOUND_FORMAT_NONE;
    int channels = 0;
    int rate = 0;
    unsigned int dataOffset = 0;
    unsigned int dataBytes = 0;
    bool rawSigned8 = false; // raw 8-bit data is already signed; WAV's is unsigned
};

// Reads a RIFF WAV header: the layout, with dataBytes cut to the bytes present and to whole frames.
RESULT ParseWav(ByteSource& source, PcmLayout* layout);
// The decoders own the source they are given (and destroy it), except where noted.
Decoder* CreatePcmDecoder(ByteSource* source, const PcmLayout& layout, unsigned int fileBufferBytes, RESULT* result);
Decoder* CreateVorbisDecoder(ByteSource* source, RESULT* result);
void DestroyDecoder(Decoder* decoder);

struct SystemImpl;
struct ChannelGroupImpl;
struct DSPImpl;
struct DSPState;
struct Recorder;

// The last frames of a channel or group for spectra: a stereo ring kept once asked for.
struct SpectrumHistory
{
    enum { kFrames = 16384 };
    float frames[2 * kFrames];
    unsigned int at = 0;
};
void AppendHistory(SpectrumHistory& history, const float* stereo, unsigned int n);
// getSpectrum's arguments: count a power of two from 64 to 8192, side 0 or 1, a known window.
bool SpectrumArgumentsValid(const float* spectrum, int count, int channelOffset, DSP_FFT_WINDOW window);
// The last `frames` samples of one side, oldest first (under the lock).
void CopyHistory(const SpectrumHistory& history, int frames, int channelOffset, float* out);
// `count` magnitudes from 2 x count samples (without the lock).
void ComputeSpectrum(const float* samples, int count, DSP_FFT_WINDOW window, float* spectrum);

struct SoundImpl : Sound
{
    enum Kind { kSample, kCompressed, kStream };

    SystemImpl* system = nullptr;
    Kind kind = kSample;
    MODE mode = 0;
    SOUND_TYPE type = SOUND_TYPE_UNKNOWN;
    SOUND_FORMAT format = SOUND_FORMAT_NONE;
    int channels = 0;
    float defaultFrequency = 0, defaultVolume = 1, defaultPan = 0;
    int defaultPriority = 128;
    uint64_t lengthFrames = 0;
    // A sample's frames in its own format; a compressed sample's encoded bytes (both type 4).
    uint8_t* data = nullptr;
    size_t dataBytes = 0;
    bool locked = false;
    // A stream's decoder, used by its one channel.
    Decoder* stream = nullptr;
    unsigned int decodeFrames = 0; // frames a playing stream keeps decoded ahead
    SOUND_PCMREADCALLBACK pcmRead = nullptr;
    SOUND_PCMSETPOSCALLBACK pcmSetPosition = nullptr;
    Channel* streamChannel = nullptr;
    void* userData = nullptr;
    SoundImpl* next = nullptr;
    SoundImpl* previous = nullptr;
};

// A playing frame window of a stream or compressed sample: frames [start, start + count) of the
// channel's timeline (which runs on across loops).
struct FrameWindow
{
    float* frames = nullptr; // type 2
    unsigned int capacity = 0;
    uint64_t start = 0;
    unsigned int count = 0;
    bool ended = false;
    uint64_t loopBase = 0;     // timeline frame where the decoder last started again from 0
    uint64_t previousBase = 0; // the one before, for frames still held from the last pass
};

struct ChannelSlot
{
    uint32_t generation = 1;
    bool active = false;
    SoundImpl* sound = nullptr;
    ChannelGroupImpl* group = nullptr;
    uint64_t serial = 0;
    bool paused = false, mute = false;
    float volume = 1, pan = 0, frequency = 0;
    int priority = 128;
    MODE mode = 0;
    double position = 0;
    bool mixed = false;
    VECTOR position3D = {0, 0, 0}, velocity3D = {0, 0, 0}, coneOrientation = {0, 0, 1};
    float minDistance = 1, maxDistance = 10000, panLevel = 1, spread = 0, dopplerLevel = 1;
    float coneInside = 360, coneOutside = 360, coneOutsideVolume = 1;
    REVERB_CHANNELPROPERTIES reverb = {0, 0, 0, nullptr};
    uint64_t delayStart = 0, delayEnd = 0;
    void* userData = nullptr;
    // Left by System::update for 3D channels.
    float gain3D = 1, pan3D = 0, doppler = 1, cone = 1;
    // Streams and compressed samples: the decoder (owned for a compressed sample) and its window.
    Decoder* decoder = nullptr;
    bool ownsDecoder = false;
    FrameWindow window;
    bool seekPending = false;
    uint64_t seekFrame = 0;
    // The last block this channel mixed (stereo), once getWaveData asked for it.
    float* wave = nullptr;
    SpectrumHistory* history = nullptr;
    // A channel of System::playDSP: its unit writes the samples (sound is null).
    DSPImpl* generator = nullptr;
};

struct ChannelGroupImpl : ChannelGroup
{
    SystemImpl* system = nullptr;
    char name[64] = {};
    ChannelGroupImpl* parent = nullptr;
    ChannelGroupImpl* firstChild = nullptr;
    ChannelGroupImpl* nextSibling = nullptr;
    float volume = 1;
    bool mute = false, paused = false;
    float* buffer = nullptr; // stereo block, type 8: the group's last output
    DSPImpl* firstDSP = nullptr; // the chain, in insertion order
    SpectrumHistory* history = nullptr;
    void* userData = nullptr;
    ChannelGroupImpl* nextInSystem = nullptr;
};

struct ReverbImpl : Reverb
{
    SystemImpl* system = nullptr;
    REVERB_PROPERTIES properties = {};
    VECTOR position = {0, 0, 0};
    float minDistance = 1, maxDistance = 100;
    bool active = false;
    ReverbImpl* next = nullptr;
};

// A DSP unit (KitDSP.cpp).
struct DSPImpl : DSP
{
    SystemImpl* system = nullptr;
    DSP_TYPE type = DSP_TYPE_UNKNOWN;
    float parameters[14] = {};
    bool bypass = false, active = true;
    DSP_READCALLBACK read = nullptr;
    void* userData = nullptr;
    DSPState* state = nullptr; // the type's lines and coefficients
    ChannelGroupImpl* group = nullptr;
    DSPImpl* nextInGroup = nullptr;
    int generatorSlot = -1; // the channel slot it generates, or -1
    DSPImpl* nextInSystem = nullptr;
};
// Runs a group's chain over its stereo block (mixer thread, under the lock).
void RunDSPChain(SystemImpl& system, ChannelGroupImpl& group, unsigned int n);
// Writes a generator's stereo block (silence in).
void RunGenerator(SystemImpl& system, DSPImpl& dsp, float* out, unsigned int n);
void DetachDSP(DSPImpl& dsp);
void DestroyDSPs(SystemImpl& system);
// Rebuilds the units' lines for the rate of a new init.
void ResizeDSPStates(SystemImpl& system);

// The shared reverb's lines (KitReverb.cpp), also the SFX reverb unit's.
struct ReverbState;
ReverbState* CreateReverbState(int rate);
void DestroyReverbState(ReverbState* state);
// Adds `wet` times the reverb of `send` (stereo, n frames; null: the tail alone) into `output`.
void RunReverb(ReverbState& state, const REVERB_PROPERTIES& properties, float wet, const float* send, float* output,
               unsigned int n);
// Weighs the zones against the listener and blends their properties (System::update).
void UpdateReverbMix(SystemImpl& system);
// Adds the reverb of `send` (stereo, n frames) into `output`; runs the tail without input too.
void ProcessReverb(SystemImpl& system, const float* send, float* output, unsigned int n);
void DestroyReverbs(SystemImpl& system);

struct SystemImpl : System
{
    Mutex lock;
    int index = -1;
    bool initialized = false;
    OUTPUTTYPE output = OUTPUTTYPE_AUTODETECT;
    OUTPUTTYPE activeOutput = OUTPUTTYPE_AUTODETECT;
    int driver = 0;
    SPEAKERMODE speakerMode = SPEAKERMODE_STEREO;
    int sampleRate = 48000;
    SOUND_FORMAT outputFormat = SOUND_FORMAT_PCMFLOAT;
    int outputChannels = 2;
    int maxInputChannels = 8;
    DSP_RESAMPLER resampler = DSP_RESAMPLER_LINEAR;
    unsigned int blockLength = 1024;
    int blockCount = 4;
    unsigned int streamBufferSize = 16384;
    TIMEUNIT streamBufferUnit = TIMEUNIT_RAWBYTES;
    INITFLAGS initFlags = 0;
    SYSTEM_CALLBACK callback = nullptr;
    CB_3D_ROLLOFFCALLBACK rolloff = nullptr;
    float dopplerScale = 1, distanceFactor = 1, rolloffScale = 1;
    VECTOR listenerPosition = {0, 0, 0}, listenerVelocity = {0, 0, 0};
    VECTOR listenerForward = {0, 0, 1}, listenerUp = {0, 1, 0};
    void* userData = nullptr;

    ChannelSlot* slots = nullptr;
    int slotCount = 0;
    // The first generation of every slot at init: past every generation handed out before a
    // close, so that no handle of an earlier init names a channel of this one.
    uint32_t generationSeed = 1;
    uint64_t nextSerial = 1;
    ChannelGroupImpl* master = nullptr;
    ChannelGroupImpl* groups = nullptr;
    SoundImpl* sounds = nullptr;
    uint64_t clock = 0;
    float* scratch = nullptr; // stereo block for channels whose wave data is kept
    // update's roll-off work list: handle and distance per playing 3D channel.
    Channel** rolloffChannels = nullptr;
    float* rolloffDistances = nullptr;
    bool sdlAudio = false;
    struct Output* out = nullptr;
    // The zones and the shared reverb: its wet level (0 silent), blended properties, lines and
    // the stereo send block the channels feed.
    ReverbImpl* reverbs = nullptr;
    float reverbWet = 0;
    REVERB_PROPERTIES reverbMix = {};
    ReverbState* reverbState = nullptr;
    float* reverbSend = nullptr;
    DSPImpl* dsps = nullptr;
    float* dspInput = nullptr;  // stereo block: a unit's input copy
    float* generated = nullptr; // stereo block: a generator channel's samples
    Recorder* recorder = nullptr;

    // The channel slot a handle names, or null (the handle is stale). Call with the lock held.
    ChannelSlot* Resolve(const Channel* channel);
    Channel* HandleOf(int slot) const;
    // Frees the slot: its generation moves on, its window and decoder go.
    void EndChannel(ChannelSlot& slot);
    // Mixes one block into the master group; returns the master buffer (stereo, blockLength frames).
    const float* MixBlock();
    // Stops every channel of a sound (its release).
    void StopChannelsOf(SoundImpl* sound);
    void Compute3D(ChannelSlot& slot, float* distance) const;
};

SystemImpl* SystemAt(int index);

// Outputs (KitOutput.cpp): start after the mixer is set up, stop before it goes. An SDL device
// opens paused; ResumeOutput, called without the system lock, starts it.
RESULT StartOutput(SystemImpl& system, void* extraDriverData);
void ResumeOutput(SystemImpl& system);
void StopOutput(SystemImpl& system);
// The file writer's block per update; other outputs do nothing.
// The file writer's share of an update: one block when seconds < 0, else the frames of that time.
void OutputUpdate(SystemImpl& system, double seconds);
bool EnsureSdlAudio(SystemImpl& system);
void QuitSdlAudio(SystemImpl& system);
int SdlPlaybackDeviceCount(SystemImpl& system);
// The channel count of a playback device; 0 when SDL cannot tell.
int SdlDeviceChannels(SystemImpl& system, int driver);
// True when SDL reported a device added or removed since the last call.
bool SdlDeviceListChanged(SystemImpl& system);
RESULT ReopenSdlDevice(SystemImpl& system);
// Recording (KitRecord.cpp). StopRecording takes the lock itself (call it without); the others
// run under it.
void StopRecording(SystemImpl& system);
void ForgetRecordedSound(SystemImpl& system, SoundImpl* sound);
// Test drivers record a block's worth of silence per mixed block.
void AdvanceTestRecordings(SystemImpl& system, unsigned int n);
void DestroyRecorder(SystemImpl& system);
} // namespace kit
} // namespace FMOD
