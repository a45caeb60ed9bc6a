// Brings the object model up once for the mesh tests with the mesh class and the recording
// component that takes the mesh's messages.

#include "Runtime/Meshes/Tests/MeshTestSupport.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

namespace
{
void Record(Object* receiver, int messageIndex, MessageData& data)
{
    MeshFilter* filter = static_cast<MeshFilter*>(receiver);
    filter->messages.push_back(GetMessageHandlerRegistry().GetMessageName(messageIndex));
    filter->lastData = data.data;
}

void RegisterRecordingHandlers()
{
    RegisterMessageHandler(ClassID::MeshFilter, Messages::OnDidModifyMesh, &Record, 0);
    RegisterMessageHandler(ClassID::MeshFilter, Messages::OnDidModifyMeshBounds, &Record, 0);
    RegisterMessageHandler(ClassID::MeshFilter, Messages::OnDidModifyMeshDelete, &Record, ClassID::Mesh);
}

void RegisterRecordingComponent()
{
    RegisterClassImplementation(MeshFilter::GetClassImplementation());
}

void RegisterMeshTestClasses()
{
    RegisterMeshClass();
    AddModuleClassRegistrationHook(&RegisterRecordingComponent);
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterMeshTestClasses));
} // namespace

namespace MeshTestClasses
{
VOREL_IMPLEMENT_CLASS(MeshFilter, &RegisterRecordingHandlers, nullptr, nullptr)
}
