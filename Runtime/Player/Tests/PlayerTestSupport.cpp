// Brings the object model up once for the whole test executable with the player's classes
// registered, in the order engine start-up uses.

#include "Runtime/Player/Tests/PlayerTestSupport.h"

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"


double ManualClock::s_Now = 0.0;

ManualClock::ManualClock(double start)
{
    s_Now = start;
    SetTimeManagerClock(&ManualClock::Now);
}

ManualClock::~ManualClock() { SetTimeManagerClock(nullptr); }

std::vector<uint8_t> WriteObjectBytes(Object& object)
{
    BinaryWriteTransfer writer;
    object.TransferWrite(writer);
    return writer.GetBuffer();
}

bool ReadObjectBytes(Object& object, const std::vector<uint8_t>& data)
{
    BinaryReadTransfer reader(data.data(), data.size());
    object.TransferRead(reader);
    return !reader.IsCorrupted() && reader.GetRemaining() == 0;
}

namespace
{
::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterPlayerManagerClasses));
}
