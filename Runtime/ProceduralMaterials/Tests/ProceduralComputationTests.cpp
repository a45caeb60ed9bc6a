// The computation pass: which outputs it computes, what it pushes, and how it answers the kit's
// image-input requests.

#include "Runtime/ProceduralMaterials/Tests/ProceduralTestSupport.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Textures/Image.h"
#include "Runtime/Textures/Texture2D.h"

#include <cstring>

namespace
{
size_t CountUploads(GfxDeviceRecording& device)
{
    size_t n = 0;
    for (const std::string& entry : device.Log())
        n += entry.compare(0, 16, "UploadTexture2D(") == 0;
    return n;
}
} // namespace

class ProceduralComputationTest : public ProceduralTest
{
protected:
    ProceduralMaterial* MakeLinked(const char* prototype, uint32_t flags = 0)
    {
        ProceduralMaterial* material = MakeMaterial(prototype, flags);
        SubstanceInput* size = material->FindInput("$outputsize");
        size->value.scalar[0] = size->value.scalar[1] = 3;
        LinkAndWait(material);
        EXPECT_NE(material->GetSubstanceHandle(), nullptr);
        return material;
    }
    // Rebuilds and waits; the uploads it made.
    size_t Rebuild(ProceduralMaterial* material)
    {
        ProceduralTestDevice().ClearLog();
        material->RebuildTextures();
        System().WaitUntilIdle(nullptr);
        return CountUploads(ProceduralTestDevice());
    }
    Texture2D* MakeSourceTexture(uint8_t value, bool readable)
    {
        Texture2D* texture = static_cast<Texture2D*>(Object::Produce(ClassID::Texture2D, 0, kMemBaseObject, kCreateObjectDefault));
        created.push_back(texture->GetInstanceID());
        texture->Reset();
        EXPECT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
        std::vector<ColorRGBA32> colours(4, ColorRGBA32{value, value, value, value});
        texture->SetPixels32(0, colours.data(), colours.size());
        texture->Apply(false, !readable);
        return texture;
    }
    ProceduralMaterial* MakePicture(Texture2D* source)
    {
        ProceduralMaterial* material = MakeMaterial("Picture");
        material->FindInput("picture")->type = kSubstanceInputTypeTexture;
        material->SetProceduralTexture("picture", source);
        return material;
    }
    static ProcKitImageRequest Request(uint8_t code, uint32_t size)
    {
        ProcKitImageRequest request;
        std::memset(&request, 0, sizeof request);
        request.requestedWidth = request.requestedHeight = size;
        request.requestedFormat = code;
        request.requestedMipCount = 1;
        return request;
    }
};

TEST_F(ProceduralComputationTest, NothingChangedComputesNothingUnlessReadable)
{
    ProceduralMaterial* plain = MakeLinked("Stone");
    const uint32_t starts = ProcKitTestControlsCallCount("HandleStart");
    EXPECT_EQ(Rebuild(plain), 0u);
    EXPECT_EQ(ProcKitTestControlsCallCount("HandleStart"), starts) << "the job is dropped";

    ProceduralMaterial* readable = MakeLinked("Stone", kProceduralReadable);
    EXPECT_EQ(Rebuild(readable), 2u) << "every output";

    plain->GetResolvedTextures()[1]->Invalidate();
    EXPECT_EQ(Rebuild(plain), 1u) << "the invalidated output only";
    EXPECT_EQ(plain->GetResolvedTextures()[1]->GetUploadState(), kProceduralUploadGenerated);
}

TEST_F(ProceduralComputationTest, IntegerValuesArePushedTruncated)
{
    ProceduralMaterial* wood = MakeLinked("Wood");
    SubstanceInput* size = wood->FindInput("$outputsize");
    ASSERT_EQ(size->internalType, 8);
    const float raw[4] = {2.9f, -1.9f, 0, 0};
    {
        MutexLock lock(GetSubstanceInputMutex());
        std::memcpy(size->value.scalar, raw, sizeof raw);
        size->flags |= kSubstanceInputModified;
    }
    EXPECT_EQ(Rebuild(wood), 1u);
    const TextureParameters& uploaded = wood->GetResolvedTextures()[0]->GetUploadedParameters();
    EXPECT_EQ(uploaded.width, 4) << "2.9 pushed as 2";
    EXPECT_EQ(uploaded.height, 1) << "-1.9 pushed as -1";
}

TEST_F(ProceduralComputationTest, FixedInputsAreNeitherPushedNorHinted)
{
    const struct
    {
        uint32_t flags;
        uint32_t pushes; // values then hints of the five Stone inputs, all Modified
    } cases[] = {{0, 10}, {kSubstanceFixedOutputSizeAndSeed, 6}};
    for (const auto& c : cases)
    {
        ProceduralMaterial* stone = MakeLinked("Stone", c.flags);
        {
            MutexLock lock(GetSubstanceInputMutex());
            for (SubstanceInput& input : stone->GetInputs())
                input.flags |= kSubstanceInputModified;
        }
        const uint32_t before = ProcKitTestControlsCallCount("HandlePushInput");
        Rebuild(stone);
        EXPECT_EQ(ProcKitTestControlsCallCount("HandlePushInput") - before, c.pushes) << "flags " << c.flags;
    }
}

TEST_F(ProceduralComputationTest, ImageInputWithoutItsSlotStillAddsItsOutputs)
{
    ProceduralMaterial* picture = MakeMaterial("Picture");
    SubstanceInput* size = picture->FindInput("$outputsize");
    size->value.scalar[0] = size->value.scalar[1] = 2;
    LinkAndWait(picture);
    std::vector<SubstanceTextureInputSlot> kept;
    kept.swap(picture->GetTextureInputSlots());
    {
        MutexLock lock(GetSubstanceInputMutex());
        picture->FindInput("picture")->flags |= kSubstanceInputModified;
    }
    EXPECT_EQ(Rebuild(picture), 1u);
    EXPECT_TRUE(Logged("failed to apply substance input image"));
    EXPECT_TRUE(Logged("Failed to push Substance texture input")) << "the kit's request finds no slot either";
    kept.swap(picture->GetTextureInputSlots());
}

TEST_F(ProceduralComputationTest, SixteenBitRequestsAndSlotReuse)
{
    Texture2D* source = MakeSourceTexture(0x80, true);
    ProceduralMaterial* picture = MakePicture(source);
    const uint32_t index = picture->FindInput("picture")->internalIndex;
    SubstanceTextureInputSlot& slot = picture->GetTextureInputSlots()[0];
    const struct
    {
        uint8_t code;
        size_t values;
    } cases[] = {{24, 12}, {16, 16}};
    for (const auto& c : cases)
    {
        ProcKitImageRequest request = Request(c.code, 2);
        picture->ApplyTextureInput(index, &request);
        ASSERT_NE(slot.buffer, nullptr) << int(c.code);
        EXPECT_EQ(request.image.data, slot.buffer);
        for (size_t i = 0; i < c.values; ++i)
            EXPECT_EQ(slot.buffer[i], 0x8080) << "code " << int(c.code) << " value " << i;
    }

    // The same request again: the slot's image is reused and filled again from the texture.
    ProcKitImageRequest rgba = Request(0, 2);
    picture->ApplyTextureInput(index, &rgba);
    Image* image = slot.image;
    const uint8_t* pixels = image->GetImageData();
    EXPECT_EQ(slot.buffer, nullptr);
    EXPECT_EQ(pixels[0], 0x80);
    std::vector<ColorRGBA32> colours(4, ColorRGBA32{9, 9, 9, 9});
    source->SetPixels32(0, colours.data(), colours.size());
    ProcKitImageRequest again = Request(0, 2);
    picture->ApplyTextureInput(index, &again);
    EXPECT_EQ(slot.image, image);
    EXPECT_EQ(slot.image->GetImageData(), pixels);
    EXPECT_EQ(pixels[0], 9);
}

TEST_F(ProceduralComputationTest, RequestsThatCannotBeAnswered)
{
    ProceduralMaterial* unreadable = MakePicture(MakeSourceTexture(0x80, false));
    ProceduralMaterial* missing = MakePicture(nullptr);
    const struct
    {
        ProceduralMaterial* material;
        uint8_t red;
        uint8_t green;
    } cases[] = {{unreadable, 255, 0}, {missing, 255, 255}};
    for (const auto& c : cases)
    {
        ProcKitImageRequest request = Request(0, 2);
        c.material->ApplyTextureInput(c.material->FindInput("picture")->internalIndex, &request);
        const uint8_t* pixels = static_cast<const uint8_t*>(request.image.data);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(pixels[0], c.red);
        EXPECT_EQ(pixels[1], c.green);
        EXPECT_EQ(pixels[3], 255) << "opaque";
    }
    EXPECT_EQ(CountLogged("Incorrect ProceduralMaterial input"), 1u);
    EXPECT_TRUE(Logged("ProceduralMaterial: Unexpected error (Texture input is not in RAM)"));

    ProcKitImageRequest request = Request(0, 2);
    missing->ApplyTextureInput(999, &request);
    EXPECT_TRUE(Logged("Failed to push Substance texture input"));
    ProcKitImageRequest unsupported = Request(3, 2);
    missing->ApplyTextureInput(missing->FindInput("picture")->internalIndex, &unsupported);
    EXPECT_TRUE(Logged("Failed to push Substance texture input : unsupported format"));
}
