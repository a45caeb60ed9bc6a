#include "Runtime/Terrain/Tests/WindTestSupport.h"

#include "Runtime/Core/Files/FileSystem.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/TimeManager.h"

#include <cstdio>
#include <cstdlib>

void RegisterPlayerManagerClasses();

namespace WindTestSupportDetail
{
// As the player's start-up does, before the environment registers the classes.
const bool s_Registered = (RegisterWindZoneClass(), RegisterPlayerManagerClasses(), true);
} // namespace WindTestSupportDetail

void WindTest::SetUp()
{
    TerrainTest::SetUp();
    time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::TimeManager, time);
    time->Reset();
    time->AfterLoad(kAwakeDefault);
    time->ResetClocks();
    ASSERT_TRUE(WindZone::GetWindZoneList().IsEmpty()) << "a zone of an earlier test is still listed";
}

void WindTest::TearDown()
{
    SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
    DeleteObjectLocked(time);
    TerrainTest::TearDown();
    EXPECT_TRUE(WindZone::GetWindZoneList().IsEmpty()) << "destroying the game objects empties the list";
    if (!folder.empty())
        DeleteFileOrDirectory(folder);
}

WindZone* WindTest::MakeZone(int mode, const Vector3f& position, const Vector3f& euler)
{
    GameObject* go = MakeGameObject("Wind Zone");
    Transform* transform = go->GetTransformPtr();
    transform->SetPosition(position);
    transform->SetRotation(EulerToQuaternion(euler));
    WindZone* zone = static_cast<WindZone*>(AddComponentOfClass(*go, ClassID::WindZone));
    zone->SetMode(mode);
    return zone;
}

void WindTest::SetTime(float seconds) { time->AdvanceFrameClockTo(double(seconds)); }

std::string WindTest::TemporaryPath(const char* name)
{
    if (folder.empty())
    {
        char pattern[] = "/tmp/vorel-wind-XXXXXX";
        folder = mkdtemp(pattern);
    }
    return folder + "/" + name;
}

std::vector<std::string> WindTest::RunWindOracle(const std::string& inputPath)
{
    std::vector<std::string> lines;
    const std::string command = "python3 '" VOREL_WIND_ORACLE "' < '" + inputPath + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe))
    {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}
