#pragma once

// Class 129, the global manager of the build's player options (slot 0): names, default screen
// sizes and orientation, the orientations automatic rotation may use, display buffer depths,
// rendering path and colour space, the default cursor, and fields other platforms use that this
// player only keeps. The platform layer reads its fields during start-up; cameras, skinning,
// audio and script calls read others later. Main thread only.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Log/LogAssert.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MathSerialize.h"
#include "Runtime/Objects/PPtr.h"

#include <string>

// Stands for the texture class in the default cursor's reference until textures are built.
struct Texture2DReference
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
};

// Which screen aspect ratios the resolution dialog offers.
struct AspectRatios
{
    bool others = true;
    bool ratio4x3 = true;
    bool ratio5x4 = true;
    bool ratio16x10 = true;
    bool ratio16x9 = true;

    static const char* GetTypeString() { return "AspectRatios"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(ratio4x3, "4:3");
        transfer.Transfer(ratio5x4, "5:4");
        transfer.Transfer(ratio16x10, "16:10");
        transfer.Transfer(ratio16x9, "16:9");
        transfer.Transfer(others, "Others");
        transfer.Align();
    }
};

template<>
struct MayHoldReferences<AspectRatios> : std::false_type
{
};

// The stored player options, in declaration order, with their defaults. Readers take them from
// GetPlayerSettings() directly. Stored names that carried other platforms' or products' names are
// neutral ("reserved...") in the stored form; the members keep the original meaning.
struct PlayerSettingsFields
{
    std::string companyName;
    std::string productName;
    PPtr<Texture2DReference> defaultCursor;
    Vector2f cursorHotspot = Vector2f(0.0f, 0.0f);
    bool androidProfiler = false;
    // 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left, 4 automatic rotation.
    int32_t defaultScreenOrientation = 4;
    int32_t targetDevice = 2;
    // -1 lets the platform choose; above 1 allows an OpenGL ES 3.0 context.
    int32_t targetGlesGraphics = 1;
    int32_t targetResolution = 0;
    int32_t accelerometerFrequency = 60;
    int32_t defaultScreenWidth = 1024;
    int32_t defaultScreenHeight = 768;
    int32_t defaultScreenWidthWeb = 960;
    int32_t defaultScreenHeightWeb = 600;
    int32_t displayResolutionDialog = 1;
    AspectRatios m_SupportedAspectRatios;
    int32_t m_RenderingPath = 1;
    int32_t m_MobileRenderingPath = 1;
    // 0 gamma, 1 linear.
    int32_t m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = true;
    bool m_Stereoscopic3D = false;
    int32_t androidShowActivityIndicatorOnLoading = -1;
    int32_t iosShowActivityIndicatorOnLoading = -1;
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool enableHWStatistics = true;
    bool usePlayerLog = true;
    bool stripPhysics = false;
    bool reservedFlag = false;  // read and written, otherwise ignored
    int32_t macFullscreenMode = 2;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableFitness = false;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int32_t videoMemoryForVertexBuffers = 0;
    std::string iPhoneBundleIdentifier = "com.Company.ProductName";
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;

    // The stored fields in stream order (the transfer of the manager, after its base part).
    template<class TransferFunction>
    void TransferFields(TransferFunction& transfer);
};

class PlayerSettings : public GlobalGameManager, public PlayerSettingsFields
{
    VOREL_OBJECT_CLASS(PlayerSettings, GlobalGameManager)
    VOREL_DECLARE_OBJECT_SERIALIZE()

public:
    PlayerSettings(MemoryLabel label, ObjectCreationMode mode);

    // Clamps m_RenderingPath to 0..2 and m_ActiveColorSpace to 0..1.
    void CheckConsistency() override;
    // After a load from disk or the loading thread (modes 1 and 2), once a graphics device exists:
    // ApplyDefaultCursor.
    void AfterLoad(AwakeFromLoadMode mode) override;
    // Hands the default cursor's texture and hotspot to the cursor manager; a reference that does
    // not resolve to a texture changes nothing. Also run by the class's graphics-stage start-up.
    void ApplyDefaultCursor();

    // The rendering path cameras use when their own is -1: the mobile rendering path.
    int GetRenderingPath() const { return m_MobileRenderingPath; }
    // Index 0 portrait, 1 portrait upside down, 2 landscape right, 3 landscape left: whether
    // automatic rotation may use it. Any other index logs "orientation out of range" and answers false.
    bool GetAutorotationAllowed(int orientation) const;

    // The runtime-only strings; nothing in this player sets them.
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

private:
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

// Stored 2 becomes 0 and 1 becomes 6, after every transfer of "targetResolution".
inline void ReplaceOldTargetResolution(int32_t& value)
{
    if (value == 2)
        value = 0;
    else if (value == 1)
        value = 6;
}

template<class TransferFunction>
void PlayerSettingsFields::TransferFields(TransferFunction& transfer)
{
    transfer.Transfer(androidProfiler, "reservedProfilerFlag");
    transfer.Align();

    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetGlesGraphics, "targetGlesGraphics");
    transfer.Transfer(targetResolution, "targetResolution");
    ReplaceOldTargetResolution(targetResolution);
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();

    transfer.Transfer(companyName, "companyName");
    transfer.Align();
    transfer.Transfer(productName, "productName");
    transfer.Align();
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot", 0x200000);

    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");

    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_UseDX11, "m_ReservedRendererFlag");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();

    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "reservedActivityIndicatorOnLoading");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");

    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(use24BitDepthBuffer, "use24BitDepthBuffer");
    transfer.Align();

    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    transfer.Transfer(overrideIPodMusic, "Override Device Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(enableHWStatistics, "enableHWStatistics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(stripPhysics, "stripPhysics");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(reservedFlag, "reservedFlag");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "reservedConsoleFlag0");
    transfer.Transfer(xboxEnableAvatar, "reservedConsoleFlag1");
    transfer.Transfer(xboxEnableKinect, "reservedConsoleFlag2");
    transfer.Transfer(xboxEnableKinectAutoTracking, "reservedConsoleFlag3");
    transfer.Transfer(xboxEnableFitness, "reservedConsoleFlag4");
    transfer.Align();

    transfer.Transfer(macFullscreenMode, "reservedFullscreenMode");
    transfer.Transfer(xboxSpeechDB, "reservedConsoleWord");
    transfer.Transfer(xboxEnableHeadOrientation, "reservedConsoleFlag5");
    transfer.Transfer(xboxEnableGuest, "reservedConsoleFlag6");
    transfer.Align();

    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
    transfer.Align();

    transfer.Transfer(metroEnableIndependentInputSource, "reservedInputSourceFlag");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "reservedLowLatencyFlag");
    transfer.Align();
}

template<class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    if constexpr (TransferFunction::kIsReading)
    {
        // Truncated data leaves the settings as they were.
        PlayerSettingsFields read = *this;
        read.TransferFields(transfer);
        if (transfer.IsCorrupted())
        {
            VOREL_ERROR_OBJECT("PlayerSettings data is corrupted: the player settings are left unchanged",
                               GetInstanceID());
            return;
        }
        static_cast<PlayerSettingsFields&>(*this) = std::move(read);
    }
    else
        TransferFields(transfer);
}

// The manager of slot 0, or null before the global managers are loaded.
PlayerSettings* GetPlayerSettingsPtr();
PlayerSettings& GetPlayerSettings();

// Whether the graphics device supports sRGB; null (the default) answers false. Installed by the
// graphics layer.
void SetSRGBCapabilityQuery(bool (*query)());
