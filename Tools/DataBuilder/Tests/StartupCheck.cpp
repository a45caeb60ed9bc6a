// DataBuilderStartupCheck <bundle folder>: the player's start-up over a Data folder the builder
// made, on the recording device: the preload managers found, every global manager slot whose class
// is built filled, the first level and its shared assets loaded, the Probe script component's
// Awake and Start lines with the field values of the description (player.description), one
// Update line per frame in ten frames, the described mesh renderers in the renderer scene, the
// scene settings' occlusion data in the renderer scene's static part, and a
// cube primitive with the built cube and the "Diffuse" material, the second level by index and by name, and a clean
// shut-down. The script prints to standard output, which is taken into "<bundle folder>/output.txt"
// while the check runs. Prints one line per failed check and "start-up checked"
// at the end; exit code 0 only when every check held.
// DataBuilderStartupCheck --damaged <bundle folder>: the same road as far as it goes over a damaged
// folder, without checks; prints "refused at start-up" or "started" and then "shut down".

#include "Platform/Host/UserDefaults.h"
#include "Classes/PlatformPlayerHooks.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/PersistentManager.h"
#include "Runtime/GfxDevice/TestSupport/GfxDeviceRecording.h"
#include "Runtime/Mono/ScriptingRuntime.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerSlots.h"
#include "Runtime/Player/LevelLoading.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Startup/PlayerStartup.h"
#include "Runtime/Player/PreloadManager.h"
#include "Tools/DataBuilder/Tests/BuiltinResourceChecks.h"
#include "Runtime/Materials/GraphicsSettings.h"
#include "Runtime/Materials/Material.h"
#include "Runtime/Materials/Shader.h"
#include "Runtime/Objects/Components/BuiltinPrimitives.h"
#include "Runtime/Objects/Components/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Camera/Flare.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/RenderLoops/PrePassRenderLoop.h"
#include "Runtime/Rendering/CameraRenderHooks.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightManager.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/LightmapSettings.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Rendering/RenderManager.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMesh.h"
#include "Runtime/Camera/SceneSettings.h"
#include "Runtime/Rendering/RendererScene.h"
#include "Platform/Occlusion/OcclusionRuntime.h"

#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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

// The fields of the Probe component in player.description, as Probe.Describe prints them.
const char* const kProbeFields =
    "count=42 speed=2.25 armed=True level=200 title=probe \"one\" numbers=[3,-1,4] words=[alpha,beta] "
    "tuning.gain=0.5 tuning.label=nested tuning.steps=[10,20] partner=partner child=partner's child "
    "note=A note from the shared assets. blob=[1,0,2,255,3] hidden=7";

// Standard output into a file while the check runs (the script's lines go there).
class CapturedOutput
{
public:
    explicit CapturedOutput(const std::string& path) : m_Path(path)
    {
        fflush(stdout);
        m_Saved = dup(1);
        const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (file >= 0)
        {
            dup2(file, 1);
            close(file);
        }
    }
    ~CapturedOutput() { Restore(); }
    void Restore()
    {
        if (m_Saved < 0)
            return;
        fflush(stdout);
        dup2(m_Saved, 1);
        close(m_Saved);
        m_Saved = -1;
    }
    std::vector<std::string> Lines() const
    {
        fflush(stdout);
        std::ifstream in(m_Path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

private:
    std::string m_Path;
    int m_Saved = -1;
};

int CountLines(const std::vector<std::string>& lines, const std::string& prefix)
{
    int count = 0;
    for (const std::string& line : lines)
        count += line.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return count;
}

// The name of the shader of the renderer's material in the slot, "" when there is none.
std::string SlotShaderName(const Renderer& renderer, int slot)
{
    if (slot >= renderer.GetMaterialCount())
        return "";
    Material* material = renderer.GetMaterial(slot).Get();
    Shader* shader = material ? material->GetShader() : nullptr;
    return shader ? shader->GetShaderName() : "";
}

// The first level's described mesh renderers join the renderer scene at the first pending
// update; a cube primitive gets the built cube and the "Diffuse" material.
int CheckMeshRenderers()
{
    const int before = s_StartupFailures;
    UpdateAllPendingRenderers();
    std::vector<Object*> renderers;
    FindObjectsOfClassID(ClassID::MeshRenderer, &renderers, true);
    CHECK_STARTUP(renderers.size() == 3);
    for (Object* object : renderers)
    {
        MeshRenderer& renderer = *static_cast<MeshRenderer*>(static_cast<Component*>(object));
        if (std::string(renderer.GetName()) == "Sign")
        {
            // The described text mesh, laid out at load in the built-in font, shows through the
            // renderer: five glyphs and the line end.
            const TextMesh* text =
                static_cast<const TextMesh*>(renderer.GetGameObject().QueryComponentExactClass(ClassID::TextMesh));
            CHECK_STARTUP(text && text->GetText() == "Vorel" && text->GetAnchor() == 4 && text->GetAlignment() == 1);
            CHECK_STARTUP(text && text->GetCharacterSize() == 0.5f && text->GetColor().g == 0xFF && text->GetColor().a == 0xFF);
            CHECK_STARTUP(text && text->GetFont() && std::string(text->GetFont()->GetName()) == "Arial");
            Mesh* mesh = renderer.GetSharedMesh().Get();
            CHECK_STARTUP(mesh && mesh->GetVertexCount() == 24 && mesh->GetIndexCount16() == 30);
            continue;
        }
        CHECK_STARTUP(renderer.IsInScene());
        CHECK_STARTUP(renderer.GetCachedMesh() && std::string(renderer.GetCachedMesh()->GetName()) == "Cube");
        CHECK_STARTUP(SlotShaderName(renderer, 0) == "Diffuse");
        if (std::string(renderer.GetName()) == "Crate")
        {
            CHECK_STARTUP(renderer.GetLightmapIndex() == 3 && !renderer.GetCastShadows());
            CHECK_STARTUP(renderer.GetLayeringValue() == 0xFFFE0000u);
            CHECK_STARTUP(renderer.GetLightmapST().w == 0.125f && renderer.GetUseLightProbes());
        }
        else
            CHECK_STARTUP(renderer.GetStaticBatchIndex() != 0 && renderer.GetMaterialCount() == 2);
    }
    std::vector<Object*> pipelines;
    FindObjectsOfClassID(ClassID::Pipeline, &pipelines, false);
    CHECK_STARTUP(pipelines.size() == 1);

    // The described LOD group claims both crates: its index and each crate's level bit in the nodes.
    std::vector<Object*> groups;
    FindObjectsOfClassID(ClassID::LODGroup, &groups, false);
    CHECK_STARTUP(groups.size() == 1);
    if (groups.size() == 1)
    {
        LODGroup& group = *static_cast<LODGroup*>(static_cast<Component*>(groups[0]));
        CHECK_STARTUP(group.GetLODCount() == 2 && group.GetSize() == 2.0f && group.GetLODGroupIndex() >= 1);
        CHECK_STARTUP(group.GetRegisteredRenderers().size() == 2);
        for (Object* object : renderers)
        {
            MeshRenderer& renderer = *static_cast<MeshRenderer*>(static_cast<Component*>(object));
            if (!renderer.IsInScene())
                continue;
            const SceneNode& node = GetRendererScene().GetRendererNodes()[renderer.GetSceneHandle()];
            const std::string name = renderer.GetName();
            if (name != "Crate" && name != "Batched crate")
            {
                // Renderers outside the group carry no level.
                CHECK_STARTUP(renderer.GetLODGroup() == nullptr && node.lodGroup == 0 && node.lodMask == 0);
                continue;
            }
            const uint32_t bit = name == "Crate" ? 1u : 2u;
            CHECK_STARTUP(renderer.GetLODGroup() == &group && node.lodGroup == group.GetLODGroupIndex() &&
                          node.lodMask == bit);
        }
    }

    GameObject* cube = CreatePrimitive(kPrimitiveCube);
    CHECK_STARTUP(cube != nullptr);
    if (cube)
    {
        MeshFilter* filter = cube->QueryComponent<MeshFilter>();
        MeshRenderer* renderer = cube->QueryComponent<MeshRenderer>();
        CHECK_STARTUP(filter && filter->GetSharedMesh().Get() && filter->GetSharedMesh()->GetVertexCount() == 24);
        CHECK_STARTUP(renderer && renderer->GetCachedMesh() == filter->GetSharedMesh().Get());
        CHECK_STARTUP(renderer && SlotShaderName(*renderer, 0) == "Diffuse");
        UpdateAllPendingRenderers();
        CHECK_STARTUP(renderer && renderer->IsInScene());
        DestroyGameObjectHierarchy(*cube);
    }
    return s_StartupFailures - before;
}

// The first level's settings hand their occlusion data to the renderer scene, which builds its
// static part at the first on-screen camera's begin step: the two crates are nodes 0 and 1, the
// closed door's gate is shut. A level without data leaves every renderer dynamic.
// The second level's shared clip, loaded from its file: its curves by path, the compressed
// rotation curve back from its stored form, the object-reference key on the first level's shared note, the event,
// the range, and the muscle clip read into the one block its stored size reserves.
int CheckAnimationClip()
{
    const int before = s_StartupFailures;
    PersistentManager* manager = GetPersistentManagerPtr();
    CHECK_STARTUP(manager != nullptr);
    AnimationClip* loaded = manager ? dynamic_cast<AnimationClip*>(InstanceIDToObjectOrLoad(
                                          manager->InstanceIDFromPathAndLocalID("sharedassets1.assets", 2)))
                                    : nullptr;
    CHECK_STARTUP(loaded != nullptr);
    if (!loaded)
        return s_StartupFailures - before;
    AnimationClip& clip = *loaded;
    CHECK_STARTUP(std::string(clip.GetName()) == "Swing" && clip.GetAnimationType() == AnimationClip::kLegacy);
    CHECK_STARTUP(clip.GetCompressed() && clip.GetSampleRate() == 30.0f && clip.GetWrapMode() == 2);
    CHECK_STARTUP(clip.GetRotationCurves().size() == 1 && clip.GetPositionCurves().size() == 1);
    if (clip.GetRotationCurves().size() == 1)
    {
        const QuaternionCurve& hinge = clip.GetRotationCurves()[0];
        CHECK_STARTUP(hinge.path == "Door/Hinge" && hinge.curve.GetKeyCount() == 2);
        if (hinge.curve.GetKeyCount() == 2)
            CHECK_STARTUP(std::fabs(hinge.curve.GetKey(1).value.y - 0.7071068f) < 1e-3f && hinge.curve.GetKey(1).time == 1.0f);
    }
    if (clip.GetPositionCurves().size() == 1)
        CHECK_STARTUP(clip.GetPositionCurves()[0].path == "Door" &&
                      clip.GetPositionCurves()[0].curve.EvaluateClamp(0.5f).y == 0.5f);
    CHECK_STARTUP(clip.GetFloatCurves().size() == 1 && clip.GetPPtrCurves().size() == 1);
    if (clip.GetFloatCurves().size() == 1)
        CHECK_STARTUP(clip.GetFloatCurves()[0].classID == ClassID::Light && clip.GetFloatCurves()[0].attribute == "m_Intensity");
    if (clip.GetPPtrCurves().size() == 1 && clip.GetPPtrCurves()[0].curve.size() == 2)
    {
        Object* note = clip.GetPPtrCurves()[0].curve[0].value.Get();
        CHECK_STARTUP(note && note->GetClassID() == ClassID::TextAsset && std::string(note->GetName()) == "Note");
        CHECK_STARTUP(clip.GetPPtrCurves()[0].curve[1].value.GetInstanceID() == 0);
    }
    else
        CHECK_STARTUP(false);
    CHECK_STARTUP(clip.GetEvents().size() == 1 && clip.GetEvents()[0].functionName == "OnSwing" &&
                  clip.GetEvents()[0].intParameter == 1);
    CHECK_STARTUP(clip.GetRange() == std::make_pair(0.0f, 1.0f) && clip.GetLength() == 1.0f);
    CHECK_STARTUP(clip.GetMuscleClip() != nullptr && clip.GetClipAllocator().GetBlockCount() == 1);
    return s_StartupFailures - before;
}

int CheckOcclusionData(bool withData)
{
    const int before = s_StartupFailures;
    SceneSettings* settings = GetSceneSettings();
    CHECK_STARTUP(settings != nullptr);
    if (!settings)
        return s_StartupFailures - before;
    RendererScene& scene = GetRendererScene();
    CHECK_STARTUP((settings->GetOcclusionData() != nullptr) == withData);
    CHECK_STARTUP(scene.GetOcclusionSourceTome() == settings->GetOcclusionData());
    // What the camera render does first (the render loop's camera bracket).
    UpdateAllPendingRenderers();
    scene.BeginCameraRender();
    CHECK_STARTUP(!scene.IsOcclusionDataDirty());
    CHECK_STARTUP(scene.GetStaticObjectCount() == (withData ? 2 : 0));
    if (!withData)
        return s_StartupFailures - before;
    CHECK_STARTUP(settings->GetPVSObjectsArray().size() == 2 && settings->GetPVSPortalsArray().size() == 1);
    for (int i = 0; i < 2 && scene.GetStaticObjectCount() == 2; ++i)
    {
        BaseRenderer* node = scene.GetRendererNodes()[i].renderer;
        Renderer* named = settings->GetPVSObjectsArray()[size_t(i)].Get();
        CHECK_STARTUP(node != nullptr && node == named);
        CHECK_STARTUP(named && named->GetSceneHandle() == i);
    }
    OcclusionPortal* door = settings->GetPVSPortalsArray().empty() ? nullptr : settings->GetPVSPortalsArray()[0].Get();
    CHECK_STARTUP(door && !door->GetOpen() && door->GetGateIndex() == 0);
    CHECK_STARTUP(scene.GetGateStates() && !GetOcclusionGateState(scene.GetGateStates(), 0));
    if (door)
    {
        door->SetOpen(true);
        CHECK_STARTUP(scene.GetGateStates() && GetOcclusionGateState(scene.GetGateStates(), 0));
    }
    return s_StartupFailures - before;
}

// The first level's lighting: its render settings (fog mode 2), the lamp in the light manager,
// the lightmap settings with their probes, and the built-in "Soft.psd" falloff as the spot cookie.
int CheckLighting()
{
    const int before = s_StartupFailures;
    CHECK_STARTUP(GetRenderSettingsFogMode() == 2);
    RenderSettings* settings = GetRenderSettings();
    CHECK_STARTUP(settings && settings->GetFogDensity() == 0.25f && settings->GetAmbientLight().g == 0.5f);
    std::vector<Light*> spots;
    GetLightManager().GetLights(kLightSpot, 0, spots);
    CHECK_STARTUP(spots.size() == 1);
    if (spots.size() == 1)
        CHECK_STARTUP(spots[0]->GetRange() == 12.0f && spots[0]->GetIntensity() == 1.5f);
    LightmapSettings* lightmaps = GetLightmapSettings();
    CHECK_STARTUP(lightmaps && lightmaps->GetLightProbes() && lightmaps->GetLightmapsMode() == 1);
    if (LightProbes* probes = lightmaps ? lightmaps->GetLightProbes() : nullptr)
    {
        // The described four probes (coefficient k of probe i is (i + 1)(k + 1) / 10) in one inner
        // and four outer cells: the centroid blends the four equally, a probe gives its own SH, and a
        // point beyond a face lands in an outer cell.
        CHECK_STARTUP(probes->GetProbeCount() == 4 && probes->GetCellCount() == 5 && !probes->GetDataProblem());
        struct Case
        {
            Vector3f at;
            float scale; // of (k + 1)
        };
        const Case cases[] = {{Vector3f(1, 1, 1), 0.25f}, {Vector3f(4, 0, 0), 0.2f}};
        for (const Case& c : cases)
        {
            float sh[27], weights[4], t = 0;
            int cell = -1;
            probes->GetInterpolatedLightProbe(c.at, nullptr, sh, cell, weights, t);
            CHECK_STARTUP(cell == 0);
            for (int k = 0; k < 27; ++k)
                CHECK_STARTUP(std::fabs(sh[k] - c.scale * float(k + 1)) < 1e-4f);
        }
        float sh[27], weights[4], t = 0;
        int cell = -1;
        probes->GetInterpolatedLightProbe(Vector3f(3, 3, 3), nullptr, sh, cell, weights, t);
        CHECK_STARTUP(cell >= 1 && cell <= 4 && weights[3] == 0.0f && t > 0.0f);
        CHECK_STARTUP(weights[0] >= 0.0f && weights[1] >= 0.0f && weights[2] >= 0.0f);
        CHECK_STARTUP(std::fabs(weights[0] + weights[1] + weights[2] - 1.0f) < 1e-4f && sh[0] > 0.0f);
    }
    std::vector<Object*> groups;
    FindObjectsOfClassID(ClassID::LightProbeGroup, &groups, false);
    CHECK_STARTUP(groups.size() == 1);
    Texture2D* cookie = settings ? settings->GetSpotCookie() : nullptr;
    CHECK_STARTUP(cookie && std::string(cookie->GetName()) == "Soft");
    if (cookie)
    {
        CHECK_STARTUP(cookie->GetDataWidth() == 64 && cookie->GetDataHeight() == 64);
        CHECK_STARTUP(cookie->GetTextureFormat() == kTexFormatAlpha8 && cookie->CountMipmaps() == 1);
        CHECK_STARTUP(cookie->GetFilterMode() == 1 && cookie->GetWrapMode() == 1);
        const uint8_t* texels = cookie->GetRawImageData();
        if (texels)
        {
            CHECK_STARTUP(texels[32 * 64 + 32] > 240 && texels[0] == 0 && texels[32 * 64] == 0);
            CHECK_STARTUP(texels[32 * 64 + 48] > 0 && texels[32 * 64 + 48] < texels[32 * 64 + 40]);
        }
    }
    return s_StartupFailures - before;
}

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
    RegisterPlatformPlayerHooks();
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
    CapturedOutput output(bundle + "/output.txt");
    UserDefaults::SetStandardUserDefaultsPath(bundle + "/preferences");
    SetGfxDeviceFactory(&CreateRecordingGfxDevice);
    RuntimeInitialize();
    RegisterPlatformPlayerHooks();
    CHECK_STARTUP(InitializeScriptingRuntime({data + "/Managed"}, data + "/Managed"));
    const bool started = PlayerInitEngineNoGraphics(data, bundle);
    CHECK_STARTUP(started);
    if (started)
    {
        CHECK_STARTUP(InitializeGfxDevice());
        CHECK_STARTUP(PlayerInitEngineGraphics());
        s_StartupFailures += CheckBuiltinShadersAndMaterials();
        s_StartupFailures += CheckBuiltinMeshes();
        s_StartupFailures += CheckBuiltinSkin();
        // The graphics settings list the two described built-in shaders.
        const GraphicsSettings* graphics =
            static_cast<const GraphicsSettings*>(GetManagerFromContext(ManagerSlot::GraphicsSettings));
        CHECK_STARTUP(graphics && graphics->GetAlwaysIncludedShaders().size() == 2);
        if (graphics && graphics->GetAlwaysIncludedShaders().size() == 2)
            CHECK_STARTUP(graphics->GetAlwaysIncludedShaders()[0].Get() && graphics->GetAlwaysIncludedShaders()[1].Get());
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
        CheckMeshRenderers();
        CheckOcclusionData(true);
        CheckLighting();
        // The flare row is filled; the described halo and lens flare registered with their managers.
        CHECK_STARTUP(GetCameraRenderHooks().RenderCameraFlares == &RenderCameraFlares);
        // Path 2 draws with the pre-pass loop.
        CHECK_STARTUP(GetCameraRenderHooks().RunPrePassLoop == &RunPrePassLoop);
        const HaloManager* halos = GetHaloManager();
        CHECK_STARTUP(halos && halos->GetHalos().size() == 1);
        if (halos && halos->GetHalos().size() == 1)
            CHECK_STARTUP(halos->GetHalos()[0].size == 2.5f && halos->GetHalos()[0].color.r == 255);
        const std::vector<FlareEntry>& flares = GetFlareManager().GetEntries();
        CHECK_STARTUP(flares.size() == 1 && flares[0].used && flares[0].directional && flares[0].brightness == 0.5f);
        CHECK_STARTUP(Application::GetLevelCount() == 2);
        const std::vector<std::string> loaded = output.Lines();
        CHECK_STARTUP(CountLines(loaded, std::string("Probe Awake ") + kProbeFields) == 1);
        CHECK_STARTUP(CountLines(loaded, "Probe Awake ") == 1);
        CHECK_STARTUP(CountLines(loaded, "Probe Start ") == 0);
        const int firstFrame = GetGlobalFrameCount();
        for (int frame = 0; frame < 10; ++frame)
            CHECK_STARTUP(PlayerLoop(true));
        CHECK_STARTUP(GetGlobalFrameCount() == firstFrame + 10);
        const std::vector<std::string> ran = output.Lines();
        CHECK_STARTUP(CountLines(ran, std::string("Probe Start ") + kProbeFields) == 1);
        CHECK_STARTUP(CountLines(ran, "Probe Start ") == 1);
        CHECK_STARTUP(CountLines(ran, "Probe Update ") == 10);
        CHECK_STARTUP(CountLines(ran, "Probe Update 10") == 1);
        // The engine's reader checks every object's stored size while loading and says so.
        for (const std::string& line : ran)
            if (line.find("serialization layout when loading") != std::string::npos ||
                line.find("Mismatched serialization") != std::string::npos)
            {
                fprintf(stderr, "loader: %s\n", line.c_str());
                ++s_StartupFailures;
            }
        CHECK_STARTUP(LoadLevelAndRunFrames("", 1));
        CHECK_STARTUP(Application::GetLoadedLevel() == 1);
        CheckAnimationClip();
        CheckOcclusionData(false);
        CHECK_STARTUP(LoadLevelAndRunFrames("", 0) && Application::GetLoadedLevel() == 0);
        CheckOcclusionData(true);
        CHECK_STARTUP(LoadLevelAndRunFrames("Second", -1));
        CHECK_STARTUP(Application::GetLoadedLevel() == 1);
        CHECK_STARTUP(Application::GetLoadedLevelName() == "Second");
    }
    CHECK_STARTUP(PlayerCleanup(true, true));
    RuntimeCleanup();
    output.Restore();
    if (s_StartupFailures)
        for (const std::string& line : output.Lines())
            if (line.compare(0, 6, "Probe ") == 0)
                fprintf(stderr, "  script: %s\n", line.c_str());
    if (s_StartupFailures == 0)
        printf("start-up checked\n");
    return s_StartupFailures == 0 ? 0 : 1;
}
