#pragma once

// The load half of a file fuzz test: one damaged copy of a serialized file loaded plainly and
// through the loading thread, each load's object handed to the test, bounded in memory and
// unloaded again.

#include "Runtime/Core/Files/File.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Objects/Persistence/FilePersistentManager.h"
#include "Runtime/Objects/Tests/PersistentTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

// Writes bytes as "<label>.assets" and "<label>-threaded.assets" in the folder, loads object 1 of
// each (the second through the loading thread) and calls work(object) with what the load gave
// (null when it was refused); each load may keep at most 1 MiB. Answers how many calls answered true.
template<class Work>
int LoadDamagedCopyBothWays(const TemporaryDataFolder& folder, const std::vector<uint8_t>& bytes,
                            const std::string& label, Work work)
{
    int counted = 0;
    FilePersistentManager& manager = GetPersistentManager();
    for (int threaded = 0; threaded < 2; ++threaded)
    {
        const std::string name = label + (threaded ? "-threaded.assets" : ".assets");
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), folder.File(name)));
        const size_t before = GetTotalAllocatedMemory();
        if (threaded)
        {
            manager.LoadFileCompletelyThreaded(name, nullptr, nullptr, -1, false, nullptr);
            manager.IntegrateAllThreadedObjects();
        }
        const int id = manager.InstanceIDFromPathAndLocalID(name, 1);
        if (work(InstanceIDToObjectOrLoad(id)))
            ++counted;
        EXPECT_LT(GetTotalAllocatedMemory(), before + (1u << 20)) << label;
        if (Object* object = InstanceIDToObjectNoLock(id))
            DestroyObjectByInstanceID(object->GetInstanceID());
        manager.UnloadStream(name);
    }
    return counted;
}
