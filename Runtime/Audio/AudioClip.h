#pragma once

// Class 83, the sound asset: turns serialized audio data (decoded into memory, kept compressed or
// streamed), a download, a whole file in memory or a script's sample callbacks into a kit sound,
// hands out channels that play it (streams from a pool of their own sounds), and reads and writes
// raw samples as floats. Main thread, except the download's file callbacks (kit threads, under
// the download's lock).

#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

class WWW;

// The clip's load modes ("m_Stream").
enum AudioClipLoadMode
{
    kAudioClipDecompressOnLoad = 0,
    kAudioClipCompressedInMemory = 1,
    kAudioClipStreamFromDisc = 2
};

// The audio type of a file name by its extension, lower-cased: "ogg" 14, "mp2"/"mp3" 13, "wav"
// 20, "it" 10, "xm" 21, "s3m" 17, "mod" 12, else 0.
int AudioTypeFromFileName(const std::string& name);
bool IsTrackerAudioType(int type);

class AudioClip : public NamedObject
{
    VOREL_OBJECT_CLASS(AudioClip, NamedObject)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    enum
    {
        kLoadStateLoaded = 0,
        kLoadStateNoSound = 3
    };
    // The kit's file callbacks' decode buffer for downloads.
    static const unsigned kDownloadDecodeBuffer = 16384;

    AudioClip(MemoryLabel label, ObjectCreationMode mode);
    ~AudioClip() override;

    void AfterLoad(AwakeFromLoadMode mode) override;
    void AwakeOnLoadingThread() override;
    void Reset() override;

    // The kit mode of the clip's kind (see the table in AudioClip.cpp).
    FMOD::MODE GetCreateMode() const;
    void BuildCreateInfo(FMOD::CREATESOUNDEXINFO& info) const;

    bool LoadSound();
    void ReleaseSounds();
    // Takes a kit sound made elsewhere (a recording): the clip's format, channels and rate become
    // the sound's, and the clip releases it.
    void SetSound(FMOD::Sound* sound);
    bool EnsureReady();
    // A paused channel that plays the clip, or null.
    FMOD::Channel* CreateChannel(class AudioSource* source);

    void SetThreeD(bool threeD);
    bool IsThreeD() const { return m_3D; }
    bool IsStream() const;
    unsigned GetSampleCount() const;
    float GetLength() const;
    int GetChannelCount() const { return m_Channels; }
    int GetFrequency() const { return m_Frequency; }
    int GetBits() const { return m_Bits; }
    int GetLoadState() const { return m_LoadState; }
    FMOD::Sound* GetSound() const { return m_Sound; }
    size_t GetInstanceCount() const { return m_Instances.size(); }
    int GetAudioType() const { return m_Type; }
    int GetFormat() const { return m_Format; }
    int GetLoadMode() const { return m_Stream; }
    // The engine still holds encoded bytes of its own (asset clips before a non-stream load frees them).
    bool HoldsAudioData() const { return !m_AudioData.empty() || !m_ResourcePath.empty(); }
    const std::vector<uint8_t>& GetAudioData() const { return m_AudioData; }

    // Samples as floats, `frames` frames from `offset`; answer the frames copied.
    int GetData(float* data, int frames, int offset);
    int SetData(const float* data, int frames, int offset);

    // A clip over a download; false (with the error logged) when the download cannot make one.
    bool InitFromWWW(WWW& download, bool stream, int type);
    bool InitFromMemory(const void* bytes, size_t size, bool threeD, bool useHardware, int loadMode, bool external,
                        int type, int format);
    // A script clip: refused (false, error) for channels or frequency <= 0 or a byte size past 2^31 - 1.
    bool InitScriptClip(const std::string& name, int lengthSamples, int channels, int frequency, bool threeD, bool stream);
    // Streams the file region [offset, offset + size) of the path (load mode 2 from a resource file).
    void SetStreamedResource(const std::string& path, uint32_t offset, uint32_t size);
    // Load mode 2 read with a streamed resource image: the region's offset and size (two int32)
    // follow "m_Stream"; the file is the image's. Without such an image nothing is read.
    void ReadStreamedRegion(BinaryReadTransfer& transfer);

    WWW* GetDownload() const { return m_WWW; }
    bool IsScriptClip() const { return m_IsScriptClip; }

    // The download's file callbacks (kit threads).
    static FMOD::RESULT DownloadOpen(const char* name, int unicode, unsigned int* fileSize, void** handle, void** userData);
    static FMOD::RESULT DownloadClose(void* handle, void* userData);
    static FMOD::RESULT DownloadRead(void* handle, void* buffer, unsigned int size, unsigned int* bytesRead, void* userData);
    static FMOD::RESULT DownloadSeek(void* handle, unsigned int position, void* userData);

    // The script callbacks (kit threads).
    static FMOD::RESULT ScriptRead(FMOD::Sound* sound, void* data, unsigned int length);
    static FMOD::RESULT ScriptSetPosition(FMOD::Sound* sound, int subsound, unsigned int position, FMOD::TIMEUNIT unit);

private:
    struct Instance
    {
        FMOD::Sound* sound;
        FMOD::Channel* channel;
    };

    FMOD::Sound* CreateSound();
    void ReadSoundInfo();
    void ReleaseScriptArray();

    // Stored.
    int m_Format;
    int m_Type;
    bool m_3D;
    bool m_UseHardware;
    int m_Stream;
    std::vector<uint8_t> m_AudioData;

    // Run time.
    int m_Frequency;
    int m_Channels;
    int m_Bits;
    FMOD::Sound* m_Sound;
    int m_LoadState;
    std::vector<Instance> m_Instances;
    WWW* m_WWW;
    bool m_IsExternal;
    bool m_StreamFromWWW;
    std::string m_ResourcePath;
    uint32_t m_ResourceOffset;
    uint32_t m_ResourceSize;
    bool m_IsScriptClip;
    int m_ScriptLengthSamples;
    bool m_ScriptStream;
    void* m_ScriptDomain;
    void* m_ReaderMethod;
    void* m_SetPositionMethod;
    // The clip's own pinned float array of the kit's block size for the reader (GC handle, 0: none).
    uint32_t m_ReaderArrayHandle;
    unsigned m_ReaderArrayFloats;
    Mutex m_Mutex;

    template<class TransferFunction>
    friend void TransferAudioClipFields(AudioClip& clip, TransferFunction& transfer);
};

template<class TransferFunction>
void TransferAudioClipFields(AudioClip& clip, TransferFunction& transfer)
{
    transfer.Transfer(clip.m_Format, "m_Format", 16);
    transfer.Transfer(clip.m_Type, "m_Type", 16);
    transfer.Transfer(clip.m_3D, "m_3D", 16);
    transfer.Transfer(clip.m_UseHardware, "m_UseHardware", 16);
    transfer.Align();
    transfer.Transfer(clip.m_Stream, "m_Stream");
    if constexpr (std::is_same_v<TransferFunction, BinaryReadTransfer>)
        if (clip.m_Stream == kAudioClipStreamFromDisc)
            clip.ReadStreamedRegion(transfer);
    transfer.Transfer(clip.m_AudioData, "m_AudioData");
    transfer.Align();
}

template<class TransferFunction>
void AudioClip::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(4);
    TransferAudioClipFields(*this, transfer);
}
