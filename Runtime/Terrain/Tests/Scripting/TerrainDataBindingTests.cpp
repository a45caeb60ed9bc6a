// The TerrainData script calls' native bodies called directly with script arrays and handles: the
// blocks of heights, detail counts and alpha maps checked against the map and the passed array
// (a refused call raises before anything is written: the terrain data's stored bytes stay the
// same), the handle conversion before any work, and tree instances of any bytes made valid.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/SharedRecords.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Terrain/TerrainData.h"
#include "Runtime/Terrain/TerrainModule.h"
#include "Runtime/Textures/Texture.h"

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <set>
#include <string>
#include <vector>

void ICall_VorelEngine_TerrainData_Internal_Create(MonoObject* mono);
int ICall_VorelEngine_TerrainData_get_heightmapWidth(MonoObject* self);
MonoArray* ICall_VorelEngine_TerrainData_GetHeights(MonoObject* self, int xBase, int yBase, int width, int height);
void ICall_VorelEngine_TerrainData_Internal_SetHeights(MonoObject* self, int xBase, int yBase, int width, int height,
                                                       MonoArray* heights);
void ICall_VorelEngine_TerrainData_Internal_SetHeightsDelayLOD(MonoObject* self, int xBase, int yBase, int width,
                                                               int height, MonoArray* heights);
void ICall_VorelEngine_TerrainData_SetDetailResolution(MonoObject* self, int detailResolution, int resolutionPerPatch);
MonoArray* ICall_VorelEngine_TerrainData_GetDetailLayer(MonoObject* self, int xBase, int yBase, int width, int height,
                                                        int layer);
void ICall_VorelEngine_TerrainData_Internal_SetDetailLayer(MonoObject* self, int xBase, int yBase, int totalWidth,
                                                           int totalHeight, int detailIndex, MonoArray* counts);
MonoArray* ICall_VorelEngine_TerrainData_GetSupportedLayers(MonoObject* self, int xBase, int yBase, int totalWidth,
                                                            int totalHeight);
MonoArray* ICall_VorelEngine_TerrainData_GetAlphamaps(MonoObject* self, int x, int y, int width, int height);
void ICall_VorelEngine_TerrainData_Internal_SetAlphamaps(MonoObject* self, int x, int y, int width, int height, MonoArray* map);
void ICall_VorelEngine_TerrainData_set_alphamapResolution(MonoObject* self, int resolution);
MonoArray* ICall_VorelEngine_TerrainData_get_treeInstances(MonoObject* self);
void ICall_VorelEngine_TerrainData_set_treeInstances(MonoObject* self, MonoArray* instances);
MonoArray* ICall_VorelEngine_TerrainData_get_detailPrototypes(MonoObject* self);
void ICall_VorelEngine_TerrainData_set_detailPrototypes(MonoObject* self, MonoArray* prototypes);
int ICall_VorelEngine_TerrainData_INTERNAL_CALL_RemoveTrees(MonoObject* data, Vector2f* position, float radius,
                                                            int prototypeIndex);

namespace
{
const char kHeights[] = "Trying to access out-of-bounds terrain height information.";
const char kGetDetail[] = "Invalid argument for GetDetailLayer";
const char kSetDetail[] = "Invalid argument for SetDetailLayer";
const char kGetAlpha[] = "Invalid argument for GetAlphaMaps";
const char kSetAlpha[] = "Invalid argument for SetAlphamaps";

// What a call raised: nothing (empty class), or the exception's class and message.
struct Raised
{
    std::string className;
    std::string message;
};

Raised Call(const std::function<void()>& call)
{
    try
    {
        call();
    }
    catch (const ScriptingRaise& raise)
    {
        return Raised{raise.GetClassName(), raise.GetMessage()};
    }
    return Raised{};
}

std::vector<uint8_t> StoredState(Object& object)
{
    BinaryWriteTransfer writer(0);
    object.TransferWrite(writer);
    return std::vector<uint8_t>(writer.GetBuffer().begin(), writer.GetBuffer().end());
}

// A script-made terrain data (the managed handle through Internal_Create), pinned for the test.
class TerrainDataBindingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        handle = NewScriptingObject(GetEngineScriptingClass("TerrainData", false));
        ICall_VorelEngine_TerrainData_Internal_Create(handle);
        pin = mono_gchandle_new(handle, 0);
        data = ScriptingObjectToTerrainData(handle);
        ASSERT_NE(data, nullptr);
    }

    void TearDown() override
    {
        if (data && InstanceIDToObjectNoLock(data->GetInstanceID()) == data)
            DeleteObjectLocked(data);
        mono_gchandle_free(pin);
    }

    // rows x columns (x layers) script arrays; the element block filled with value.
    static MonoArray* Floats2D(int rows, int columns, float value)
    {
        MonoArray* array = NewScriptingArray2D(size_t(rows), size_t(columns), mono_get_single_class());
        Fill<float>(array, value);
        return array;
    }
    static MonoArray* Ints2D(int rows, int columns, int value)
    {
        MonoArray* array = NewScriptingArray2D(size_t(rows), size_t(columns), mono_get_int32_class());
        Fill<int>(array, value);
        return array;
    }
    static MonoArray* Floats3D(int rows, int columns, int layers, float value)
    {
        MonoArray* array = NewScriptingArray3D(size_t(rows), size_t(columns), size_t(layers), mono_get_single_class());
        Fill<float>(array, value);
        return array;
    }
    template<class T>
    static void Fill(MonoArray* array, T value)
    {
        const size_t length = GetScriptingArrayLength(array);
        for (size_t i = 0; i < length; ++i)
            reinterpret_cast<T*>(GetScriptingArrayElementAddress(array, 0, sizeof(T)))[i] = value;
    }
    // The lengths of a script array in each dimension (the class library's Array.GetLength).
    static std::vector<size_t> Lengths(MonoArray* array)
    {
        MonoObject* object = reinterpret_cast<MonoObject*>(array);
        const int rank = mono_class_get_rank(mono_object_get_class(object));
        MonoMethod* getLength = mono_class_get_method_from_name(mono_get_array_class(), "GetLength", 1);
        std::vector<size_t> lengths;
        for (int r = 0; r < rank; ++r)
        {
            int32_t dimension = r;
            void* arguments[] = {&dimension};
            MonoObject* boxed = mono_runtime_invoke(getLength, object, arguments, nullptr);
            lengths.push_back(size_t(*static_cast<int32_t*>(mono_object_unbox(boxed))));
        }
        return lengths;
    }

    // Runs the call; when refused the stored bytes must be what they were.
    Raised RunAndCompare(const std::function<void()>& call)
    {
        const std::vector<uint8_t> before = StoredState(*data);
        Raised raised = Call(call);
        if (!raised.className.empty())
            EXPECT_EQ(StoredState(*data), before) << "a refused call changed the terrain data";
        return raised;
    }

    MonoObject* handle = nullptr;
    uint32_t pin = 0;
    TerrainData* data = nullptr;
};

// ---- Blocks of heights, detail counts and alpha maps --------------------------------------------

enum class BlockCall
{
    GetHeights,
    SetHeights,
    SetHeightsDelayLOD,
    GetDetailLayer,
    SetDetailLayer,
    GetAlphamaps,
    SetAlphamaps,
};

struct BlockCase
{
    const char* name;
    BlockCall call;
    int x, y, width, height;
    // The script array the setters pass: rows x columns (x the two alpha-map layers); rows -1: null.
    int rows, columns;
    const char* exception;  // null: accepted
    const char* message;
};

// The maps of the fixture: heights 33 x 33, details 64 x 64 (patches of 16), alpha maps 16 x 16 with
// two layers.
class TerrainDataBlockTable : public TerrainDataBindingTest, public ::testing::WithParamInterface<BlockCase>
{
protected:
    void SetUp() override
    {
        TerrainDataBindingTest::SetUp();
        data->GetDetailDatabase().SetDetailPrototypes(std::vector<DetailPrototype>(1));
        ICall_VorelEngine_TerrainData_SetDetailResolution(handle, 64, 16);
        data->GetSplatDatabase().SetSplatPrototypes(std::vector<SplatPrototype>(2));
        ICall_VorelEngine_TerrainData_set_alphamapResolution(handle, 16);
        ASSERT_EQ(data->GetHeightmap().GetWidth(), 33);
        ASSERT_EQ(data->GetDetailDatabase().GetResolution(), 64);
        ASSERT_EQ(data->GetSplatDatabase().GetAlphamapResolution(), 16);
    }

    // The base map of the texture-less splat layers reports each missing texture whenever it is built.
    LogRecorder quiet{LogRecorder::kConsole};
};

TEST_P(TerrainDataBlockTable, RefusesBlocksOutsideTheMapOrTheArrayBeforeTouchingAnything)
{
    const BlockCase c = GetParam();
    MonoArray* result = nullptr;
    MonoArray* passed = nullptr;
    std::function<void()> call;
    switch (c.call)
    {
        case BlockCall::GetHeights:
            call = [&] { result = ICall_VorelEngine_TerrainData_GetHeights(handle, c.x, c.y, c.width, c.height); };
            break;
        case BlockCall::SetHeights:
        case BlockCall::SetHeightsDelayLOD:
            passed = c.rows < 0 ? nullptr : Floats2D(c.rows, c.columns, 0.5f);
            call = [&] {
                if (c.call == BlockCall::SetHeights)
                    ICall_VorelEngine_TerrainData_Internal_SetHeights(handle, c.x, c.y, c.width, c.height, passed);
                else
                    ICall_VorelEngine_TerrainData_Internal_SetHeightsDelayLOD(handle, c.x, c.y, c.width, c.height, passed);
            };
            break;
        case BlockCall::GetDetailLayer:
            call = [&] { result = ICall_VorelEngine_TerrainData_GetDetailLayer(handle, c.x, c.y, c.width, c.height, 0); };
            break;
        case BlockCall::SetDetailLayer:
            passed = c.rows < 0 ? nullptr : Ints2D(c.rows, c.columns, 3);
            call = [&] { ICall_VorelEngine_TerrainData_Internal_SetDetailLayer(handle, c.x, c.y, c.width, c.height, 0, passed); };
            break;
        case BlockCall::GetAlphamaps:
            call = [&] { result = ICall_VorelEngine_TerrainData_GetAlphamaps(handle, c.x, c.y, c.width, c.height); };
            break;
        case BlockCall::SetAlphamaps:
            passed = c.rows < 0 ? nullptr : Floats3D(c.rows, c.columns, 2, 0.25f);
            call = [&] { ICall_VorelEngine_TerrainData_Internal_SetAlphamaps(handle, c.x, c.y, c.width, c.height, passed); };
            break;
    }
    uint32_t passedPin = passed ? mono_gchandle_new(reinterpret_cast<MonoObject*>(passed), 0) : 0;
    const Raised raised = RunAndCompare(call);
    if (c.exception)
    {
        EXPECT_EQ(raised.className, c.exception);
        EXPECT_EQ(raised.message, c.message);
        EXPECT_EQ(result, nullptr);
    }
    else
    {
        EXPECT_EQ(raised.className, "") << raised.message;
        switch (c.call)
        {
            case BlockCall::GetHeights:
            case BlockCall::GetDetailLayer:
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(Lengths(result), (std::vector<size_t>{size_t(c.height), size_t(c.width)}));
                break;
            case BlockCall::GetAlphamaps:
                ASSERT_NE(result, nullptr);
                EXPECT_EQ(Lengths(result), (std::vector<size_t>{size_t(c.height), size_t(c.width), 2}));
                break;
            case BlockCall::SetHeights:
            case BlockCall::SetHeightsDelayLOD:
            {
                MonoArray* back = ICall_VorelEngine_TerrainData_GetHeights(handle, c.x + c.width - 1, c.y + c.height - 1, 1, 1);
                EXPECT_NEAR(reinterpret_cast<float*>(GetScriptingArrayElementAddress(back, 0, sizeof(float)))[0], 0.5f, 1e-4f)
                    << "the block's last sample";
                break;
            }
            case BlockCall::SetDetailLayer:
            {
                MonoArray* back = ICall_VorelEngine_TerrainData_GetDetailLayer(handle, c.x + c.width - 1, c.y + c.height - 1, 1, 1, 0);
                EXPECT_EQ(reinterpret_cast<int*>(GetScriptingArrayElementAddress(back, 0, sizeof(int)))[0], 3);
                break;
            }
            case BlockCall::SetAlphamaps:
            {
                MonoArray* back = ICall_VorelEngine_TerrainData_GetAlphamaps(handle, c.x + c.width - 1, c.y + c.height - 1, 1, 1);
                EXPECT_NEAR(reinterpret_cast<float*>(GetScriptingArrayElementAddress(back, 0, sizeof(float)))[1], 0.25f, 0.01f);
                break;
            }
        }
    }
    if (passedPin)
        mono_gchandle_free(passedPin);
}

const char kArg[] = "ArgumentException";
const char kNull[] = "NullReferenceException";

INSTANTIATE_TEST_SUITE_P(
    Blocks, TerrainDataBlockTable,
    ::testing::Values(
        BlockCase{"GetHeightsWholeMap", BlockCall::GetHeights, 0, 0, 33, 33, 0, 0, nullptr, nullptr},
        BlockCase{"GetHeightsNoColumns", BlockCall::GetHeights, 0, 0, 0, 5, 0, 0, nullptr, nullptr},
        BlockCase{"GetHeightsOneColumnPastTheMap", BlockCall::GetHeights, 1, 0, 33, 1, 0, 0, kArg, kHeights},
        BlockCase{"GetHeightsNegativeWidthInside", BlockCall::GetHeights, 5, 0, -1, 1, 0, 0, kArg, kHeights},
        BlockCase{"GetHeightsNegativeBase", BlockCall::GetHeights, 0, -1, 1, 1, 0, 0, kArg, kHeights},
        BlockCase{"GetHeightsBaseAtIntMax", BlockCall::GetHeights, INT_MAX, 0, 1, 1, 0, 0, kArg, kHeights},
        BlockCase{"GetHeightsHugeRegion", BlockCall::GetHeights, 0, 0, 1 << 20, 1 << 20, 0, 0, kArg, kHeights},
        BlockCase{"SetHeightsLastSample", BlockCall::SetHeights, 32, 32, 1, 1, 1, 1, nullptr, nullptr},
        BlockCase{"SetHeightsPastTheMap", BlockCall::SetHeights, 32, 0, 2, 1, 1, 2, kArg, kHeights},
        BlockCase{"SetHeightsLongerThanTheArray", BlockCall::SetHeights, 0, 0, 2, 2, 1, 2, kArg, kHeights},
        BlockCase{"SetHeightsNegativeHeight", BlockCall::SetHeights, 0, 5, 1, -1, 1, 1, kArg, kHeights},
        BlockCase{"SetHeightsOverflowingProduct", BlockCall::SetHeights, 0, 0, 65536, 65536, 1, 1, kArg, kHeights},
        BlockCase{"SetHeightsNullArray", BlockCall::SetHeights, 0, 0, 1, 1, -1, 0, kNull, "(null)"},
        BlockCase{"DelayedHeightsInside", BlockCall::SetHeightsDelayLOD, 3, 4, 2, 2, 2, 2, nullptr, nullptr},
        BlockCase{"DelayedHeightsPastTheMap", BlockCall::SetHeightsDelayLOD, 0, 32, 1, 2, 2, 1, kArg, kHeights},
        BlockCase{"DelayedHeightsLongerThanTheArray", BlockCall::SetHeightsDelayLOD, 0, 0, 3, 1, 1, 2, kArg, kHeights},
        BlockCase{"GetDetailLayerWholeMap", BlockCall::GetDetailLayer, 0, 0, 64, 64, 0, 0, nullptr, nullptr},
        BlockCase{"GetDetailLayerPastTheMap", BlockCall::GetDetailLayer, 0, 0, 65, 1, 0, 0, kArg, kGetDetail},
        BlockCase{"GetDetailLayerNegativeBase", BlockCall::GetDetailLayer, -1, 0, 1, 1, 0, 0, kArg, kGetDetail},
        BlockCase{"GetDetailLayerHugeRegion", BlockCall::GetDetailLayer, 0, 0, 1 << 16, 1 << 16, 0, 0, kArg, kGetDetail},
        BlockCase{"SetDetailLayerCorner", BlockCall::SetDetailLayer, 62, 62, 2, 2, 2, 2, nullptr, nullptr},
        BlockCase{"SetDetailLayerPastTheMap", BlockCall::SetDetailLayer, 63, 0, 2, 1, 1, 2, kArg, kSetDetail},
        BlockCase{"SetDetailLayerLongerThanTheArray", BlockCall::SetDetailLayer, 0, 0, 4, 4, 2, 2, kArg, kSetDetail},
        BlockCase{"SetDetailLayerNullArray", BlockCall::SetDetailLayer, 0, 0, 1, 1, -1, 0, kNull, "(null)"},
        BlockCase{"GetAlphamapsEmpty", BlockCall::GetAlphamaps, 0, 0, 0, 0, 0, 0, nullptr, nullptr},
        BlockCase{"GetAlphamapsWholeMap", BlockCall::GetAlphamaps, 0, 0, 16, 16, 0, 0, nullptr, nullptr},
        BlockCase{"GetAlphamapsNegativeBase", BlockCall::GetAlphamaps, -1, 0, 1, 1, 0, 0, kArg, kGetAlpha},
        BlockCase{"GetAlphamapsPastTheMap", BlockCall::GetAlphamaps, 0, 0, 17, 1, 0, 0, kArg, kGetAlpha},
        BlockCase{"GetAlphamapsHugeRegion", BlockCall::GetAlphamaps, 0, 0, 1 << 20, 1 << 20, 0, 0, kArg, kGetAlpha},
        BlockCase{"SetAlphamapsCorner", BlockCall::SetAlphamaps, 14, 14, 2, 2, 2, 2, nullptr, nullptr},
        BlockCase{"SetAlphamapsPastTheMap", BlockCall::SetAlphamaps, 15, 0, 2, 1, 1, 2, kArg, kSetAlpha},
        BlockCase{"SetAlphamapsLongerThanTheArray", BlockCall::SetAlphamaps, 0, 0, 2, 2, 2, 1, kArg, kSetAlpha},
        BlockCase{"SetAlphamapsNullArray", BlockCall::SetAlphamaps, 0, 0, 1, 1, -1, 0, kNull, "(null)"}),
    [](const ::testing::TestParamInfo<BlockCase>& info) { return std::string(info.param.name); });

// A [y, x] block lands x-major in the samples (x * height + y), scaled to 0..32766 and clamped.
TEST_F(TerrainDataBindingTest, SetHeightsWritesTheSamplesOfTheScriptArray)
{
    MonoArray* block = Floats2D(2, 3, 0);
    uint32_t blockPin = mono_gchandle_new(reinterpret_cast<MonoObject*>(block), 0);
    float* values = reinterpret_cast<float*>(GetScriptingArrayElementAddress(block, 0, sizeof(float)));
    const float written[6] = {1.0f, 0.5f, 1.5f, -1.0f, 0.25f, 0.0f};  // [0, 0..2], [1, 0..2]
    std::memcpy(values, written, sizeof(written));
    ASSERT_EQ(Call([&] { ICall_VorelEngine_TerrainData_Internal_SetHeights(handle, 0, 0, 3, 2, block); }).className, "");
    const std::vector<int16_t>& samples = data->GetHeightmap().GetSamples();
    const int height = data->GetHeightmap().GetHeight();
    const struct
    {
        int x, y, sample;
    } expected[] = {{0, 0, 32766}, {1, 0, 16383}, {2, 0, 32766}, {0, 1, 0}, {1, 1, 8192}, {2, 1, 0}};
    for (const auto& e : expected)
        EXPECT_NEAR(samples[size_t(e.x) * height + e.y], e.sample, 1) << "sample (" << e.x << ", " << e.y << ")";
    mono_gchandle_free(blockPin);
}

// The script's copy of a native detail prototype keeps the fields scripts cannot see
// (lightmapFactor) when it is sent back; a prototype made in script sends its own defaults.
TEST_F(TerrainDataBindingTest, DetailPrototypesSentBackKeepTheNativeLightmapFactor)
{
    LogRecorder quiet{LogRecorder::kConsole};
    DetailPrototype native;
    native.lightmapFactor = 0.7f;
    native.noiseSpread = 10;
    data->GetDetailDatabase().SetDetailPrototypes(std::vector<DetailPrototype>(2, native));
    MonoArray* copies = ICall_VorelEngine_TerrainData_get_detailPrototypes(handle);
    uint32_t copiesPin = mono_gchandle_new(reinterpret_cast<MonoObject*>(copies), 0);
    ASSERT_EQ(GetScriptingArrayLength(copies), 2u);
    // The second element becomes a new script prototype (its constructor's defaults).
    MonoObject* fresh = NewScriptingObject(GetEngineScriptingClass("DetailPrototype", false));
    mono_runtime_object_init(fresh);
    SetScriptingArrayElement(copies, 1, fresh);
    ASSERT_EQ(Call([&] { ICall_VorelEngine_TerrainData_set_detailPrototypes(handle, copies); }).className, "");
    const std::vector<DetailPrototype>& stored = data->GetDetailDatabase().GetDetailPrototypes();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_FLOAT_EQ(stored[0].lightmapFactor, 0.7f);
    EXPECT_FLOAT_EQ(stored[0].noiseSpread, 10.0f);
    EXPECT_FLOAT_EQ(stored[1].noiseSpread, 0.1f);
    EXPECT_FLOAT_EQ(stored[1].bendFactor, 0.1f);
    mono_gchandle_free(copiesPin);
}

// ---- The handle conversion -----------------------------------------------------------------------

struct HandleCall
{
    const char* name;
    std::function<void(MonoObject* self)> call;
};

// One call per database, and the three whose argument tests come first: with good arguments a bad
// handle raises an empty NullReferenceException; with a negative region the ArgumentException
// comes first.
TEST_F(TerrainDataBindingTest, BadHandlesRaiseAnEmptyNullReferenceAndChangeNothing)
{
    // The live handle's detail write names a layer without a prototype: the database's own error.
    LogRecorder quiet{LogRecorder::kConsole};
    MonoObject* heights = reinterpret_cast<MonoObject*>(Floats2D(1, 1, 1.0f));
    MonoObject* counts = reinterpret_cast<MonoObject*>(Ints2D(1, 1, 1));
    MonoObject* instances = reinterpret_cast<MonoObject*>(NewScriptingArray(GetCommonScriptingClass(kCommonTreeInstance), 0));
    uint32_t arrayPins[] = {mono_gchandle_new(heights, 0), mono_gchandle_new(counts, 0), mono_gchandle_new(instances, 0)};
    const HandleCall calls[] = {
        {"get_heightmapWidth", [](MonoObject* s) { ICall_VorelEngine_TerrainData_get_heightmapWidth(s); }},
        {"Internal_SetHeights",
         [&](MonoObject* s) { ICall_VorelEngine_TerrainData_Internal_SetHeights(s, 0, 0, 1, 1, reinterpret_cast<MonoArray*>(heights)); }},
        {"GetHeights", [](MonoObject* s) { ICall_VorelEngine_TerrainData_GetHeights(s, 0, 0, 1, 1); }},
        {"SetDetailResolution", [](MonoObject* s) { ICall_VorelEngine_TerrainData_SetDetailResolution(s, 32, 8); }},
        {"GetDetailLayer", [](MonoObject* s) { ICall_VorelEngine_TerrainData_GetDetailLayer(s, 0, 0, 1, 1, 0); }},
        {"Internal_SetDetailLayer",
         [&](MonoObject* s) { ICall_VorelEngine_TerrainData_Internal_SetDetailLayer(s, 0, 0, 1, 1, 0, reinterpret_cast<MonoArray*>(counts)); }},
        {"GetSupportedLayers", [](MonoObject* s) { ICall_VorelEngine_TerrainData_GetSupportedLayers(s, 0, 0, 1, 1); }},
        {"set_alphamapResolution", [](MonoObject* s) { ICall_VorelEngine_TerrainData_set_alphamapResolution(s, 32); }},
        {"GetAlphamaps", [](MonoObject* s) { ICall_VorelEngine_TerrainData_GetAlphamaps(s, 0, 0, 1, 1); }},
        {"set_treeInstances",
         [&](MonoObject* s) { ICall_VorelEngine_TerrainData_set_treeInstances(s, reinterpret_cast<MonoArray*>(instances)); }},
        {"INTERNAL_CALL_RemoveTrees",
         [](MonoObject* s) {
             Vector2f at(0.5f, 0.5f);
             ICall_VorelEngine_TerrainData_INTERNAL_CALL_RemoveTrees(s, &at, 1, -1);
         }},
    };

    // Handles: none; a destroyed terrain data's; a TerrainData handle recycled onto a game object.
    MonoObject* deadHandle = NewScriptingObject(GetEngineScriptingClass("TerrainData", false));
    ICall_VorelEngine_TerrainData_Internal_Create(deadHandle);
    DeleteObjectLocked(ScriptingObjectToTerrainData(deadHandle));
    GameObject* other = static_cast<GameObject*>(Object::Produce(ClassID::GameObject, 0, kMemBaseObject, kCreateObjectDefault));
    MonoObject* recycled = NewScriptingObject(GetEngineScriptingClass("TerrainData", false));
    SetScriptingObjectInstanceID(recycled, other->GetInstanceID());
    SetScriptingObjectCachedPtr(recycled, other);
    uint32_t handlePins[] = {mono_gchandle_new(deadHandle, 0), mono_gchandle_new(recycled, 0)};
    const struct
    {
        const char* name;
        MonoObject* handle;
    } bad[] = {{"null", nullptr}, {"destroyed", deadHandle}, {"game object", recycled}};

    const std::vector<uint8_t> before = StoredState(*data);
    for (const auto& b : bad)
        for (const HandleCall& c : calls)
        {
            const Raised raised = Call([&] { c.call(b.handle); });
            EXPECT_EQ(raised.className, kNull) << c.name << " on a " << b.name << " handle";
            EXPECT_EQ(raised.message, "") << c.name << " on a " << b.name << " handle";
        }
    EXPECT_EQ(StoredState(*data), before);

    // The sign tests come before the handle.
    for (const auto& b : bad)
    {
        EXPECT_EQ(Call([&] { ICall_VorelEngine_TerrainData_GetHeights(b.handle, -1, 0, 1, 1); }).className, kArg) << b.name;
        EXPECT_EQ(Call([&] { ICall_VorelEngine_TerrainData_GetAlphamaps(b.handle, 0, 0, -1, 1); }).className, kArg) << b.name;
        EXPECT_EQ(Call([&] { ICall_VorelEngine_TerrainData_GetDetailLayer(b.handle, 0, -1, 1, 1, 0); }).className, kArg) << b.name;
    }
    // The live handle passes every call.
    for (const HandleCall& c : calls)
        EXPECT_EQ(Call([&] { c.call(handle); }).className, "") << c.name;

    for (uint32_t p : arrayPins)
        mono_gchandle_free(p);
    for (uint32_t p : handlePins)
        mono_gchandle_free(p);
    DeleteObjectLocked(other);
}

// ---- Tree instances of any bytes -----------------------------------------------------------------

// Records of random bytes, some with a valid prototype index and some with non-finite positions:
// the kept ones are exactly those of a valid index, each position inside [0, 1], and every invalid
// index is reported once.
TEST_F(TerrainDataBindingTest, TreeInstancesOfAnyBytesAreMadeValid)
{
    // The prototypes have no prefabs: the tree database reports each.
    LogRecorder quiet{LogRecorder::kConsole};
    data->GetTreeDatabase().SetTreePrototypes(std::vector<TreePrototype>(2));
    const size_t count = 400;
    MonoArray* records = NewScriptingArray(GetCommonScriptingClass(kCommonTreeInstance), count);
    uint32_t recordsPin = mono_gchandle_new(reinterpret_cast<MonoObject*>(records), 0);
    std::mt19937 random(2011);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), -3.0f, 7.5f};
    size_t valid = 0;
    std::set<int> invalidIndices;
    for (size_t i = 0; i < count; ++i)
    {
        TreeInstance record;
        uint8_t* bytes = reinterpret_cast<uint8_t*>(&record);
        for (size_t b = 0; b < sizeof(TreeInstance); ++b)
            bytes[b] = uint8_t(random());
        if (i % 2 == 0)
            record.index = int(i / 2) % 2;
        if (i % 5 == 0)
        {
            record.position.x = specials[(i / 5) % 5];
            record.position.y = specials[(i / 5 + 1) % 5];
            record.position.z = specials[(i / 5 + 2) % 5];
        }
        if (record.index == 0 || record.index == 1)
            ++valid;
        else
            invalidIndices.insert(record.index);
        std::memcpy(GetScriptingArrayElementAddress(records, i, sizeof(TreeInstance)), &record, sizeof(record));
    }

    LogRecorder log;
    EXPECT_EQ(Call([&] { ICall_VorelEngine_TerrainData_set_treeInstances(handle, records); }).className, "");
    const std::vector<TreeInstance>& kept = data->GetTreeDatabase().GetInstances();
    ASSERT_EQ(kept.size(), valid);
    for (const TreeInstance& tree : kept)
    {
        EXPECT_TRUE(tree.index == 0 || tree.index == 1);
        for (float v : {tree.position.x, tree.position.y, tree.position.z})
            EXPECT_TRUE(v >= 0 && v <= 1) << "a position component " << v << " outside [0, 1]";
    }
    const std::vector<std::string> messages = log.Messages();
    for (int index : invalidIndices)
    {
        const std::string expected = "Tree removed: invalid prototype index " + std::to_string(index);
        size_t seen = 0;
        for (const std::string& m : messages)
            seen += m.rfind(expected, 0) == 0 && m.size() - expected.size() <= 1;
        EXPECT_EQ(seen, 1u) << expected;
    }

    // They read back as the same raw records.
    MonoArray* back = ICall_VorelEngine_TerrainData_get_treeInstances(handle);
    ASSERT_EQ(GetScriptingArrayLength(back), kept.size());
    EXPECT_EQ(std::memcmp(GetScriptingArrayElementAddress(back, 0, sizeof(TreeInstance)), kept.data(),
                          kept.size() * sizeof(TreeInstance)), 0);
    mono_gchandle_free(recordsPin);
}
} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    RegisterTextureClasses();
    RegisterMeshClass();
    AddModuleClassRegistrationHook(&RegisterTerrainClasses);
    MonoManager* manager = StartScriptingForTests(true);
    if (!manager)
        return 1;
    const int result = RUN_ALL_TESTS();
    StopScriptingForTests();
    return result;
}
