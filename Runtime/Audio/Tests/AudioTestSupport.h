#pragma once

// The audio tests' set-up: the object model with the audio module's classes (the module row of
// the built list registered them), the kit on its file writer in a temporary folder, a recording
// kit observer that can refuse one call or set the clock, and a fresh audio manager in slot 3.

#include "Platform/AudioKit/Tests/KitTestSupport.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Core/Utilities/CommandLine.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records every kit call as "name(arguments)"; refuses the n-th call of one name with a result.
class RecordingKitObserver : public AudioKitObserver
{
public:
    FMOD::RESULT OnCall(const char* call, const std::string& arguments) override
    {
        calls.push_back(std::string(call) + "(" + arguments + ")");
        if (refusedCall == call && refusedOccurrence-- == 0)
            return refusal;
        return FMOD::OK;
    }
    bool ReadClock(uint64_t& value) override
    {
        if (!clockSet)
            return false;
        value = clock;
        return true;
    }
    // The recorded calls whose name is in the list, in order.
    std::vector<std::string> Only(std::initializer_list<const char*> names) const
    {
        std::vector<std::string> kept;
        for (const std::string& call : calls)
            for (const char* name : names)
                if (call.compare(0, std::strlen(name) + 1, std::string(name) + "(") == 0)
                    kept.push_back(call);
        return kept;
    }
    void Refuse(const std::string& call, FMOD::RESULT result, int occurrence = 0)
    {
        refusedCall = call;
        refusal = result;
        refusedOccurrence = occurrence;
    }

    std::vector<std::string> calls;
    std::string refusedCall;
    FMOD::RESULT refusal = FMOD::OK;
    int refusedOccurrence = 0;
    bool clockSet = false;
    uint64_t clock = 0;
};

class AudioTest : public ::testing::Test
{
protected:
    AudioTest() : m_Output("VOREL_AUDIO_OUTPUT_FILE", m_Folder.File("out.wav").c_str()), m_Driver("SDL_AUDIODRIVER", nullptr) {}

    void SetUp() override
    {
        SetCommandLine({});
        AudioManager::SetKitObserverForTests(&m_Kit);
    }
    void TearDown() override
    {
        DestroyManager();
        AudioManager::SetKitObserverForTests(nullptr);
        SetCommandLine({});
    }

    // A manager made as the player makes a missing one; started unless told not to.
    AudioManager& MakeManager(bool start = true)
    {
        m_Manager = static_cast<AudioManager*>(Object::Produce(ClassID::AudioManager, 0, kMemBaseObject, kCreateObjectDefault));
        SetManagerPtrInContext(ManagerSlot::AudioManager, m_Manager);
        m_Manager->Reset();
        if (start)
            m_Manager->AfterLoad(kAwakeDefault);
        return *m_Manager;
    }
    void DestroyManager()
    {
        if (!m_Manager)
            return;
        DeleteObjectLocked(m_Manager);
        SetManagerPtrInContext(ManagerSlot::AudioManager, nullptr);
        m_Manager = nullptr;
    }
    // The process command line for this test ("-name value ..."). The command line keeps the
    // vector itself, so it lives beyond the fixture.
    static void SetCommandLine(std::vector<std::string> arguments)
    {
        static std::vector<std::string> s_Arguments;
        static std::vector<const char*> s_Pointers;
        s_Arguments = std::move(arguments);
        s_Arguments.insert(s_Arguments.begin(), "vorel-test");
        s_Pointers.clear();
        for (const std::string& argument : s_Arguments)
            s_Pointers.push_back(argument.c_str());
        SetupCommandLine(int(s_Pointers.size()), s_Pointers.data());
    }
    std::string OutputPath() const { return m_Folder.File("out.wav"); }

    kittest::TempFolder m_Folder;
    kittest::ScopedEnvironment m_Output;
    kittest::ScopedEnvironment m_Driver;
    RecordingKitObserver m_Kit;
    AudioManager* m_Manager = nullptr;
};
