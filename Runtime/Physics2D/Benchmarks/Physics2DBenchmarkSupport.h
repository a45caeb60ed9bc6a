#pragma once

// The object model once per benchmark process, with a time manager and 2D settings in their slots
// and a counting native handler of the six contact messages on every game object's transform
// (registered before the handlers are finalised; its bits switch the reports on and off).

#include "Runtime/Core/Utilities/StaticInitCallbacks.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifiers.h"
#include "Runtime/Objects/Startup/ObjectModelStartup.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Player/PlayerManagers.h"
#include "Runtime/Player/TimeManager.h"

namespace Physics2DBenchmarks
{
inline long& ContactMessages()
{
    static long count = 0;
    return count;
}

inline void CountContact(Object*, int, MessageData&) { ++ContactMessages(); }

inline const MessageIdentifier* const* ContactMessageList()
{
    static const MessageIdentifier* const list[6] = {&Messages::OnCollisionEnter2D, &Messages::OnCollisionStay2D,
                                                     &Messages::OnCollisionExit2D,  &Messages::OnTriggerEnter2D,
                                                     &Messages::OnTriggerStay2D,    &Messages::OnTriggerExit2D};
    return list;
}

// The counting handler's bits on (reports delivered) or off (nobody listens).
inline void SetContactHandlerEnabled(bool enabled)
{
    for (int i = 0; i < 6; ++i)
        GetMessageHandlerRegistry().SetMessageCallbackBit(ClassID::Transform, ContactMessageList()[i]->messageID, enabled);
}

inline TimeManager* StartObjectModel()
{
    static TimeManager* time = nullptr;
    if (time)
        return time;
    RegisterObjectModelStartupCallbacks();
    RegisterPlayerManagerClasses();
    RunStaticInitCallbacks();
    InitializeObjectModel();
    RunClassStaticInitializers();
    for (int i = 0; i < 6; ++i)
        RegisterMessageHandler(ClassID::Transform, *ContactMessageList()[i], &CountContact, ContactMessageList()[i]->parameterCode);
    InitializeObjectModelGraphics();
    time = static_cast<TimeManager*>(Object::Produce(ClassID::TimeManager, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::TimeManager, time);
    time->Reset();
    time->AfterLoad(kAwakeDefault);
    Physics2DSettings* settings =
        static_cast<Physics2DSettings*>(Object::Produce(ClassID::Physics2DSettings, 0, kMemBaseObject, kCreateObjectDefault));
    SetManagerPtrInContext(ManagerSlot::Physics2DSettings, settings);
    settings->Reset();
    settings->AfterLoad(kAwakeDefault);
    SetContactHandlerEnabled(false);
    return time;
}
}
