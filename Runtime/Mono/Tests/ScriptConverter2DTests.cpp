// The 2D physics classes' converters over handles of each 2D class (a handle counts only for its
// class and the classes it derives from), and the Rigidbody2D calls through bad handles: each
// raises NullReferenceException with an empty message and leaves the objects as they were.

#include "Runtime/Mono/ManagedWrapper.h"
#include "Runtime/Mono/ScriptingConversions.h"
#include "Runtime/Mono/ScriptingICallSupport.h"
#include "Runtime/Mono/Tests/ScriptingTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/BinaryWriteTransfer.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Joints2D.h"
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

// ---- The collider, joint and material calls ----

MonoBoolean ICall_VorelEngine_Collider2D_get_isTrigger(MonoObject* self);
void ICall_VorelEngine_Collider2D_set_isTrigger(MonoObject* self, MonoBoolean value);
void ICall_VorelEngine_BoxCollider2D_INTERNAL_set_size(MonoObject* self, Vector2f* value);
void ICall_VorelEngine_BoxCollider2D_INTERNAL_get_size(MonoObject* self, Vector2f* value);
void ICall_VorelEngine_SliderJoint2D_set_angle(MonoObject* self, float value);
float ICall_VorelEngine_SliderJoint2D_get_angle(MonoObject* self);
float ICall_VorelEngine_SliderJoint2D_INTERNAL_CALL_GetMotorForce(MonoObject* self, float timeStep);
void ICall_VorelEngine_HingeJoint2D_set_useMotor(MonoObject* self, MonoBoolean value);
void ICall_VorelEngine_PhysicsMaterial2D_set_friction(MonoObject* self, float value);

namespace
{
// A script handle bound to a new object of the class.
struct Bound2D
{
    Object* object;
    MonoObject* handle;
    uint32_t pin;
};

// The object's stored bytes, to show that a refused call left it as it was.
std::vector<uint8_t> StoredState(Object& object)
{
    BinaryWriteTransfer writer(0);
    object.TransferWrite(writer);
    return std::vector<uint8_t>(writer.GetBuffer().begin(), writer.GetBuffer().end());
}

Bound2D Bind2D(int classID, const char* scriptClass)
{
    Object* object = Object::Produce(classID, 0, kMemBaseObject, kCreateObjectDefault);
    MonoObject* handle = BindManagedWrapper(NewScriptingObject(GetEngineScriptingClass(scriptClass, false)), object);
    return Bound2D{object, handle, mono_gchandle_new(handle, 0)};
}

// One bad call: the handle it is given and the call.
struct BadHandleCall2D
{
    const char* name;
    int classID;
    const char* scriptClass;
    bool destroyFirst;
    void (*call)(MonoObject*);
};

const BadHandleCall2D kBadHandleCalls2D[] = {
    {"a destroyed collider to Collider2D.isTrigger", 61, "BoxCollider2D", true,
     [](MonoObject* h) { ICall_VorelEngine_Collider2D_set_isTrigger(h, 1); }},
    {"a HingeJoint2D to SliderJoint2D.angle", 233, "HingeJoint2D", false,
     [](MonoObject* h) { ICall_VorelEngine_SliderJoint2D_set_angle(h, 45); }},
    {"a HingeJoint2D to SliderJoint2D.GetMotorForce", 233, "HingeJoint2D", false,
     [](MonoObject* h) { ICall_VorelEngine_SliderJoint2D_INTERNAL_CALL_GetMotorForce(h, 0.02f); }},
    {"a CircleCollider2D to BoxCollider2D.size", 58, "CircleCollider2D", false,
     [](MonoObject* h) {
         Vector2f size(3, 3);
         ICall_VorelEngine_BoxCollider2D_INTERNAL_set_size(h, &size);
     }},
    {"a SliderJoint2D to HingeJoint2D.useMotor", 234, "SliderJoint2D", false,
     [](MonoObject* h) { ICall_VorelEngine_HingeJoint2D_set_useMotor(h, 1); }},
    {"a BoxCollider2D to PhysicsMaterial2D.friction", 61, "BoxCollider2D", false,
     [](MonoObject* h) { ICall_VorelEngine_PhysicsMaterial2D_set_friction(h, 0.9f); }},
    {"null to SliderJoint2D.angle", 0, nullptr, false, [](MonoObject* h) { ICall_VorelEngine_SliderJoint2D_set_angle(h, 1); }},
};

class BadHandleCalls2D : public ::testing::TestWithParam<BadHandleCall2D>
{
};
}

TEST_P(BadHandleCalls2D, RaiseAnEmptyNullReferenceAndChangeNothing)
{
    const BadHandleCall2D c = GetParam();
    Bound2D bound{nullptr, nullptr, 0};
    if (c.scriptClass)
    {
        bound = Bind2D(c.classID, c.scriptClass);
        if (c.destroyFirst)
            DeleteObjectLocked(bound.object);
    }
    Object* object = c.destroyFirst ? nullptr : bound.object;
    // The object's stored state before the call, compared after it.
    const std::vector<uint8_t> state = object ? StoredState(*object) : std::vector<uint8_t>();
    MonoObject* handle = bound.pin ? mono_gchandle_get_target(bound.pin) : nullptr;
    EXPECT_TRUE(RaisesEmptyNullReference([&] { c.call(handle); })) << c.name;
    if (object)
    {
        EXPECT_EQ(StoredState(*object), state) << c.name << ": nothing changed";
        DeleteObjectLocked(object);
    }
    if (bound.pin)
        mono_gchandle_free(bound.pin);
}

INSTANTIATE_TEST_SUITE_P(Calls2D, BadHandleCalls2D, ::testing::ValuesIn(kBadHandleCalls2D),
                         [](const ::testing::TestParamInfo<BadHandleCall2D>& info) { return "Case" + std::to_string(info.index); });

// The right handle reaches the object: the same calls change it.
TEST(BadHandleCalls2D, TheOwnClassesHandlesReachTheirObjects)
{
    Bound2D slider = Bind2D(234, "SliderJoint2D");
    Bound2D box = Bind2D(61, "BoxCollider2D");
    ICall_VorelEngine_SliderJoint2D_set_angle(slider.handle, 45);
    EXPECT_EQ(ICall_VorelEngine_SliderJoint2D_get_angle(slider.handle), 45.0f);
    Vector2f size(3, 2), read;
    ICall_VorelEngine_BoxCollider2D_INTERNAL_set_size(box.handle, &size);
    ICall_VorelEngine_BoxCollider2D_INTERNAL_get_size(box.handle, &read);
    EXPECT_EQ(read, size);
    ICall_VorelEngine_Collider2D_set_isTrigger(box.handle, 2);
    EXPECT_TRUE(ICall_VorelEngine_Collider2D_get_isTrigger(box.handle)) << "a bool arriving as 2 reads true";
    for (Bound2D* b : {&slider, &box})
    {
        mono_gchandle_free(b->pin);
        DeleteObjectLocked(b->object);
    }
}

namespace
{
// A joint class and the converters that take its handle, as bits: Joint2D, AnchoredJoint2D,
// SpringJoint2D, DistanceJoint2D, HingeJoint2D, SliderJoint2D, WheelJoint2D, PhysicsMaterial2D.
struct JointConverterCase
{
    int classID;
    const char* scriptClass;
    unsigned accepted;
};

class JointConverters2D : public ::testing::TestWithParam<JointConverterCase>
{
};
}

TEST_P(JointConverters2D, EachJointConverterTakesItsClassAndItsSubclasses)
{
    const JointConverterCase c = GetParam();
    Bound2D bound = Bind2D(c.classID, c.scriptClass);
    ExpectConverts<Joint2D>(bound.handle, bound.object, c.accepted & 1, "Joint2D");
    ExpectConverts<AnchoredJoint2D>(bound.handle, bound.object, c.accepted & 2, "AnchoredJoint2D");
    ExpectConverts<SpringJoint2D>(bound.handle, bound.object, c.accepted & 4, "SpringJoint2D");
    ExpectConverts<DistanceJoint2D>(bound.handle, bound.object, c.accepted & 8, "DistanceJoint2D");
    ExpectConverts<HingeJoint2D>(bound.handle, bound.object, c.accepted & 16, "HingeJoint2D");
    ExpectConverts<SliderJoint2D>(bound.handle, bound.object, c.accepted & 32, "SliderJoint2D");
    ExpectConverts<WheelJoint2D>(bound.handle, bound.object, c.accepted & 64, "WheelJoint2D");
    ExpectConverts<PhysicsMaterial2D>(bound.handle, bound.object, c.accepted & 128, "PhysicsMaterial2D");
    DeleteObjectLocked(bound.object);
    MonoObject* dead = mono_gchandle_get_target(bound.pin);
    ExpectConverts<Joint2D>(dead, nullptr, false, "destroyed Joint2D");
    ExpectConverts<PhysicsMaterial2D>(dead, nullptr, false, "destroyed PhysicsMaterial2D");
    mono_gchandle_free(bound.pin);
}

INSTANTIATE_TEST_SUITE_P(Joints2D, JointConverters2D,
                         ::testing::Values(JointConverterCase{231, "SpringJoint2D", 1 | 2 | 4}, JointConverterCase{232, "DistanceJoint2D", 1 | 2 | 8},
                                           JointConverterCase{233, "HingeJoint2D", 1 | 2 | 16}, JointConverterCase{234, "SliderJoint2D", 1 | 2 | 32},
                                           JointConverterCase{235, "WheelJoint2D", 1 | 2 | 64},
                                           JointConverterCase{62, "PhysicsMaterial2D", 128}, JointConverterCase{61, "BoxCollider2D", 0}),
                         [](const ::testing::TestParamInfo<JointConverterCase>& info) { return "Class" + std::to_string(info.param.classID); });
