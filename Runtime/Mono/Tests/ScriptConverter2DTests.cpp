// The 2D physics classes' converters over handles of each 2D class (a handle counts only for its
// class and the classes it derives from), and the Rigidbody2D calls through bad handles: each
// raises NullReferenceException with an empty message and leaves the objects as they were.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/PhysicsMaterial2D.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/PrimitiveColliders2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <mono/metadata/object.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

float ICall_VorelEngine_Rigidbody2D_get_mass(MonoObject* self);
void ICall_VorelEngine_Rigidbody2D_set_mass(MonoObject* self, float value);
void ICall_VorelEngine_Rigidbody2D_INTERNAL_set_velocity(MonoObject* self, Vector2f* value);
void ICall_VorelEngine_Rigidbody2D_set_isKinematic(MonoObject* self, MonoBoolean value);

namespace
{
struct Converter2DCase
{
    const char* scriptClass;
    int classID;
    // Which converters accept the handle.
    bool rigidbody, collider, box, circle, edge, polygon, material;
};

template<class Convert>
bool RaisesEmptyNullReference(Convert convert)
{
    try
    {
        convert();
    }
    catch (const ScriptingRaise& raise)
    {
        EXPECT_STREQ(raise.GetClassName(), "NullReferenceException");
        EXPECT_EQ(raise.GetMessage(), "");
        return true;
    }
    return false;
}

class Converter2DTable : public ::testing::TestWithParam<Converter2DCase>
{
protected:
    void TearDown() override
    {
        for (Object* object : m_Made)
            if (InstanceIDToObjectNoLock(object->GetInstanceID()) == object)
                DeleteObjectLocked(object);
    }

    MonoObject* Linked(int classID, const char* scriptClass, Object*& object)
    {
        object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
        m_Made.push_back(object);
        return BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass(scriptClass, false)), object);
    }

    std::vector<Object*> m_Made;
};

template<class T>
void ExpectConverts(MonoObject* handle, Object* object, bool accepted, const char* what)
{
    EXPECT_EQ(ScriptingObjectTo<T>(handle), accepted ? static_cast<T*>(object) : nullptr) << what;
    EXPECT_EQ(RaisesEmptyNullReference([&] { ScriptingObjectToOrThrow<T>(handle); }), !accepted) << what;
}
}

TEST_P(Converter2DTable, EachConverterTakesItsClassAndItsSubclasses)
{
    const Converter2DCase c = GetParam();
    Object* object = nullptr;
    MonoObject* handle = Linked(c.classID, c.scriptClass, object);
    uint32_t pin = mono_gchandle_new(handle, 0);
    ExpectConverts<Rigidbody2D>(handle, object, c.rigidbody, "Rigidbody2D");
    ExpectConverts<Collider2D>(handle, object, c.collider, "Collider2D");
    ExpectConverts<BoxCollider2D>(handle, object, c.box, "BoxCollider2D");
    ExpectConverts<CircleCollider2D>(handle, object, c.circle, "CircleCollider2D");
    ExpectConverts<EdgeCollider2D>(handle, object, c.edge, "EdgeCollider2D");
    ExpectConverts<PolygonCollider2D>(handle, object, c.polygon, "PolygonCollider2D");
    ExpectConverts<PhysicsMaterial2D>(handle, object, c.material, "PhysicsMaterial2D");

    // After the object is gone every converter gives null and the throwing ones raise.
    DeleteObjectLocked(object);
    m_Made.clear();
    handle = mono_gchandle_get_target(pin);
    ExpectConverts<Rigidbody2D>(handle, nullptr, false, "destroyed Rigidbody2D");
    ExpectConverts<Collider2D>(handle, nullptr, false, "destroyed Collider2D");
    mono_gchandle_free(pin);
}

INSTANTIATE_TEST_SUITE_P(
    Classes2D, Converter2DTable,
    ::testing::Values(Converter2DCase{"Rigidbody2D", 50, true, false, false, false, false, false, false},
                      Converter2DCase{"Collider2D", 61, false, true, true, false, false, false, false},
                      Converter2DCase{"Collider2D", 58, false, true, false, true, false, false, false},
                      Converter2DCase{"Collider2D", 68, false, true, false, false, true, false, false},
                      Converter2DCase{"Collider2D", 60, false, true, false, false, false, true, false},
                      Converter2DCase{"GameObject", 1, false, false, false, false, false, false, false}),
    [](const ::testing::TestParamInfo<Converter2DCase>& info) { return "Class" + std::to_string(info.param.classID); });

TEST(Rigidbody2DCalls, BadHandlesRaiseAndChangeNothing)
{
    Object* body = Object::Produce(50, 0, kMemBaseObject, kCreateObjectDefault);
    Object* box = Object::Produce(61, 0, kMemBaseObject, kCreateObjectDefault);
    Object* dead = Object::Produce(50, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* live = BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass("Rigidbody2D", false)), body);
    MonoObject* colliderHandle = BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass("Collider2D", false)), box);
    MonoObject* deadHandle = BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass("Rigidbody2D", false)), dead);
    // A Rigidbody2D handle recycled onto the collider (its instance ID and cached pointer).
    MonoObject* recycled = NewScriptingObject(GetEngineScriptingClass("Rigidbody2D", false));
    SetScriptingObjectInstanceID(recycled, box->GetInstanceID());
    SetScriptingObjectCachedPtr(recycled, box);
    uint32_t pins[] = {mono_gchandle_new(live, 0), mono_gchandle_new(colliderHandle, 0), mono_gchandle_new(deadHandle, 0),
                       mono_gchandle_new(recycled, 0)};
    DeleteObjectLocked(dead);

    ICall_VorelEngine_Rigidbody2D_set_mass(live, 3);
    const struct
    {
        const char* name;
        MonoObject* handle;
    } bad[] = {{"null", nullptr}, {"destroyed", deadHandle}, {"collider handle", colliderHandle}, {"recycled", recycled}};
    for (const auto& b : bad)
    {
        Vector2f v(1, 2);
        EXPECT_TRUE(RaisesEmptyNullReference([&] { ICall_VorelEngine_Rigidbody2D_get_mass(b.handle); })) << b.name;
        EXPECT_TRUE(RaisesEmptyNullReference([&] { ICall_VorelEngine_Rigidbody2D_set_mass(b.handle, 7); })) << b.name;
        EXPECT_TRUE(RaisesEmptyNullReference([&] { ICall_VorelEngine_Rigidbody2D_INTERNAL_set_velocity(b.handle, &v); })) << b.name;
        EXPECT_TRUE(RaisesEmptyNullReference([&] { ICall_VorelEngine_Rigidbody2D_set_isKinematic(b.handle, 1); })) << b.name;
    }
    EXPECT_EQ(ICall_VorelEngine_Rigidbody2D_get_mass(live), 3.0f);
    EXPECT_FALSE(static_cast<Rigidbody2D*>(body)->GetIsKinematic());
    ICall_VorelEngine_Rigidbody2D_set_isKinematic(live, 2);
    EXPECT_TRUE(static_cast<Rigidbody2D*>(body)->GetIsKinematic()) << "a bool arriving as 2 reads true";

    for (uint32_t pin : pins)
        mono_gchandle_free(pin);
    DeleteObjectLocked(body);
    DeleteObjectLocked(box);
}
