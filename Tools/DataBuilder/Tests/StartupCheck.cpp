// DataBuilderStartupCheck <bundle folder>: the player's start-up over a Data folder the builder
// made, on the recording device: the preload managers found, every global manager slot whose class
// is built filled, the first level and its shared assets loaded, ten frames, the second level by
// index and by name, and a clean shut-down. Prints one line per failed check and "start-up checked"
// at the end; exit code 0 only when every check held.
// DataBuilderStartupCheck --damaged <bundle folder>: the same road as far as it goes over a damaged
// folder, without checks; prints "refused at start-up" or "started" and then "shut down".

#include "Platform/Host/UserDefaults.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/PlayerStartup.h"
#include "Runtime/Player/PreloadManager.h"
#include "Tools/DataBuilder/Tests/BuiltinResourceChecks.h"

#include <cstdio>
#include <string>

namespace
{
int s_StartupFailures = 0;

#define CHECK_STARTUP(condition)                                         \
    do                                                                   \
    {                                                                    \
        if (!(condition))                                                \
        {                                                                \
            fprintf(stderr, "line %d: %s failed\n", __LINE__, #condition); \
            ++s_StartupFailures;                                         \
        }                                                                \
    } while (0)

// Loads a level through the script API's road and runs the frames that finish it.
bool LoadLevelAndRunFrames(const std::string& name, int index)
{
    PreloadLevelOperation* operation = LoadLevelAsync(name, index, false, true);
    if (!operation)
        return false;
    bool ran = true;
    for (int frame = 0; frame < 3; ++frame)
        ran = PlayerLoop(true) && ran;
    ThreadSharedObjectRelease(operation);
    return ran;
}

// The start-up over a damaged folder: whatever the files hold, it ends in a message, never a crash.
int RunDamaged(const std::string& bundle)
{
    const std::string data = bundle + "/Data";
    UserDefaults::SetStandardUserDefaultsPath(bundle + "/preferences");
    SetGfxDeviceFactory(&CreateRecordingGfxDevice);
    RuntimeInitialize();
    InitializeScriptingRuntime({data + "/Managed"}, "/etc");
    if (!PlayerInitEngineNoGraphics(data, bundle))
        printf("refused at start-up\n");
    else
    {
        InitializeGfxDevice();
        PlayerInitEngineGraphics();
        LoadFirstLevel();
        for (int frame = 0; frame < 2; ++frame)
            PlayerLoop(true);
        printf("started\n");
    }
    PlayerCleanup(true, true);
    RuntimeCleanup();
    printf("shut down\n");
    return 0;
}
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--damaged")
        return RunDamaged(argv[2]);
    if (argc != 2)
    {
        fprintf(stderr, "usage: DataBuilderStartupCheck [--damaged] <bundle folder>\n");
        return 2;
    }
    const std::string bundle = argv[1];
    const std::string data = bundle + "/Data";
    UserDefaults::SetStandardUserDefaultsPath(bundle + "/preferences");
    SetGfxDeviceFactory(&CreateRecordingGfxDevice);
    RuntimeInitialize();
    CHECK_STARTUP(InitializeScriptingRuntime({data + "/Managed"}, "/etc"));
    const bool started = PlayerInitEngineNoGraphics(data, bundle);
    CHECK_STARTUP(started);
    if (started)
    {
        CHECK_STARTUP(InitializeGfxDevice());
        CHECK_STARTUP(PlayerInitEngineGraphics());
        s_StartupFailures += CheckBuiltinShadersAndMaterials();
        // Every global slot whose class this build can make is filled, from the file or from code.
        for (int slot = 0; slot < kGlobalManagerSlotCount; ++slot)
        {
            static const char* const kSlotClasses[] = {
#define VOREL_STARTUP_SLOT_NAME(slot, name) #name,
                VOREL_MANAGER_SLOT_LIST(VOREL_STARTUP_SLOT_NAME)
#undef VOREL_STARTUP_SLOT_NAME
            };
            // Not probed by making one: a second manager's destruction would empty the slot.
            const int classID = StringToClassID(kSlotClasses[slot]);
            const ClassRecord* record = classID >= 0 ? FindClassRecord(classID) : nullptr;
            const bool built = record && record->factory && !record->isAbstract;
            if (built != (GetManagerFromContext(slot) != nullptr))
            {
                fprintf(stderr, "slot %d (%s): class %s, manager %s\n", slot, kSlotClasses[slot], built ? "built" : "absent",
                        GetManagerFromContext(slot) ? "loaded" : "missing");
                ++s_StartupFailures;
            }
        }
        LoadFirstLevel();
        CHECK_STARTUP(Application::GetLoadedLevel() == 0);
        CHECK_STARTUP(Application::GetLevelCount() == 2);
        const int firstFrame = GetGlobalFrameCount();
        for (int frame = 0; frame < 10; ++frame)
            CHECK_STARTUP(PlayerLoop(true));
        CHECK_STARTUP(GetGlobalFrameCount() == firstFrame + 10);
        CHECK_STARTUP(LoadLevelAndRunFrames("", 1));
        CHECK_STARTUP(Application::GetLoadedLevel() == 1);
        CHECK_STARTUP(LoadLevelAndRunFrames("", 0) && Application::GetLoadedLevel() == 0);
        CHECK_STARTUP(LoadLevelAndRunFrames("Second", -1));
        CHECK_STARTUP(Application::GetLoadedLevel() == 1);
        CHECK_STARTUP(Application::GetLoadedLevelName() == "Second");
    }
    CHECK_STARTUP(PlayerCleanup(true, true));
    RuntimeCleanup();
    if (s_StartupFailures == 0)
        printf("start-up checked\n");
    return s_StartupFailures == 0 ? 0 : 1;
}
