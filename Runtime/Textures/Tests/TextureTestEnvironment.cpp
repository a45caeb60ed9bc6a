// Brings the object model up once for the texture tests, with the texture classes and two
// concrete stand-ins registered: class 28 and, for the cube dimension, class 186 (a texture class
// this engine does not build; the real Cubemap keeps class 89).

#include "Runtime/Textures/Tests/TextureTestSupport.h"

#include "Tools/TestSupport/ObjectModelTestEnvironment.h"

#include "Runtime/Objects/ClassRegistry.h"

#include <new>

namespace
{
template<int ID, int Dimension>
class DimensionTexture : public StandInTexture
{
public:
    DimensionTexture(MemoryLabel label, ObjectCreationMode mode) : StandInTexture(label, mode) {}
    int GetClassID() const override { return ID; }
    int GetDimension() const override { return Dimension; }
};

template<int ID, int Dimension>
Object* ProduceDimensionTexture(MemoryLabel label, ObjectCreationMode mode)
{
    void* memory = AllocateObjectRecord(sizeof(DimensionTexture<ID, Dimension>), label);
    return new (memory) DimensionTexture<ID, Dimension>(label, mode);
}

void RegisterStandInTextures()
{
    RegisterClassImplementation(ClassImplementation{ClassID::Texture2D, sizeof(DimensionTexture<28, 2>),
                                                    &ProduceDimensionTexture<ClassID::Texture2D, kTexDim2D>, nullptr,
                                                    nullptr, nullptr});
    RegisterClassImplementation(ClassImplementation{ClassID::ProceduralTexture,
                                                    sizeof(DimensionTexture<ClassID::ProceduralTexture, 4>),
                                                    &ProduceDimensionTexture<ClassID::ProceduralTexture, kTexDimCube>,
                                                    nullptr, nullptr, nullptr});
}

// The texture classes and two concrete stand-ins.
void RegisterTextureTestClasses()
{
    RegisterTextureClasses();
    AddModuleClassRegistrationHook(&RegisterStandInTextures);
}

::testing::Environment* const s_Environment =
    ::testing::AddGlobalTestEnvironment(new ObjectModelTestEnvironment(&RegisterTextureTestClasses));
} // namespace

StandInTexture* MakeStandInTexture(int dimension)
{
    const int classID = dimension == kTexDimCube ? ClassID::ProceduralTexture : ClassID::Texture2D;
    return static_cast<StandInTexture*>(Object::Produce(classID, 0, kMemTexture, kCreateObjectDefault));
}

void DeleteStandInTexture(StandInTexture* texture)
{
    DeleteObjectLocked(texture);
}
