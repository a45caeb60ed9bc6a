// Brings the object model up once for the whole test executable with the player's classes
// registered, in the order engine start-up uses.

#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/NamedObject.h"

#include <new>

#include <cstdio>

double ManualClock::s_Now = 0.0;

ManualClock::ManualClock(double start)
{
    s_Now = start;
    SetTimeManagerClock(&ManualClock::Now);
}

ManualClock::~ManualClock() { SetTimeManagerClock(nullptr); }

namespace
{
void AppendTypeTreeLines(const TypeTree& node, int depth, std::vector<std::string>& lines)
{
    char meta[16];
    std::snprintf(meta, sizeof(meta), "%x", node.metaFlags);
    lines.push_back(std::string(size_t(depth) * 2, ' ') + std::string(node.name.c_str()) + " " +
                    std::string(node.type.c_str()) + " " + meta);
    for (const TypeTree& child : node.children)
        AppendTypeTreeLines(child, depth + 1, lines);
}
}

std::vector<std::string> FlattenTypeTree(const TypeTree& tree)
{
    std::vector<std::string> lines;
    AppendTypeTreeLines(tree, 0, lines);
    return lines;
}

namespace
{
// A texture class that can be produced (the default cursor's target).
class StandInTexture2D : public NamedObject
{
public:
    StandInTexture2D(MemoryLabel label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    int GetClassID() const override { return ClassID::Texture2D; }
    static Object* Produce(MemoryLabel label, ObjectCreationMode mode)
    {
        return new (AllocateObjectRecord(sizeof(StandInTexture2D), label)) StandInTexture2D(label, mode);
    }
};

void RegisterPlayerTestStandIns()
{
    RegisterClassImplementation(
        ClassImplementation{ClassID::Texture2D, sizeof(StandInTexture2D), &StandInTexture2D::Produce, nullptr, nullptr, nullptr});
}

void RegisterPlayerTestClasses()
{
    RegisterPlayerManagerClasses();
    AddModuleClassRegistrationHook(&RegisterPlayerTestStandIns);
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterPlayerTestClasses));
}
