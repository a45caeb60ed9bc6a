// Wind zones with real game objects and the time manager: the wind computation's cases, the pulse
// against a Python reference of the formulas, the zone list's membership, the stored form and the
// particle system's provider row.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/Serialize/TypeTreeTransfer.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Particles/WindZoneList.h"
#include "Runtime/Player/TimeManager.h"
#include "Runtime/Terrain/Tests/WindTestSupport.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>

namespace WindZoneTestDetail
{
const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

std::vector<WindZone*> Listed()
{
    std::vector<WindZone*> zones;
    const WindZoneListNode& list = WindZone::GetWindZoneList();
    for (const WindZoneListNode* n = list.First(); n != &list; n = n->Next())
        zones.push_back(n->GetOwner());
    return zones;
}

void ExpectWind(const Vector4f& actual, const Vector4f& expected, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
    EXPECT_NEAR(actual.w, expected.w, 1e-5f) << what;
}
} // namespace WindZoneTestDetail

using namespace WindZoneTestDetail;

// ---- the computation ----

struct WindCase
{
    const char* what;
    std::function<void(WindTest&)> setUp;
    AABB bounds;
    float time;
    Vector4f expected;
};

class WindForceCases : public WindTest, public ::testing::WithParamInterface<WindCase>
{
};

TEST_P(WindForceCases, SumTheListedZonesAtTheBounds)
{
    const WindCase& c = GetParam();
    if (c.setUp)
        c.setUp(*this);
    SetTime(c.time);
    const Vector4f wind = ComputeWindForce(WindZone::GetWindZoneList(), c.bounds);
    ExpectWind(wind, c.expected, c.what);
    EXPECT_TRUE(std::isfinite(wind.x) && std::isfinite(wind.y) && std::isfinite(wind.z) && std::isfinite(wind.w)) << c.what;
}

const AABB kUnitBox(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
const float kDefaultPulse = 1.0f + 0.5f * 0.333f * 3.0f; // at phase 0

INSTANTIATE_TEST_SUITE_P(
    WindZones, WindForceCases,
    ::testing::Values(
        WindCase{"no zone", nullptr, kUnitBox, 0.0f, Vector4f(0, 0, 0, 0)},
        WindCase{"a default directional zone facing +z at t = 0",
                 [](WindTest& t) { t.MakeZone(WindZone::kDirectional, Vector3f(5, 5, 5)); }, kUnitBox, 0.0f,
                 Vector4f(0, 0, kDefaultPulse, kDefaultPulse)},
        WindCase{"a disabled zone",
                 [](WindTest& t) { t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0))->SetEnabled(false); }, kUnitBox,
                 0.0f, Vector4f(0, 0, 0, 0)},
        WindCase{"pulse magnitude 0 is steady",
                 [](WindTest& t) {
                     WindZone* z = t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
                     z->SetWindPulseMagnitude(0);
                     z->SetWindMain(2);
                     z->SetWindTurbulence(3);
                 },
                 AABB(Vector3f(7, 1, -4), Vector3f(1, 1, 1)), 37.5f, Vector4f(0, 0, 2, 3)},
        WindCase{"a directional zone turned to +x, strength independent of distance",
                 [](WindTest& t) {
                     WindZone* z = t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), Vector3f(0, float(M_PI / 2), 0));
                     z->SetWindPulseMagnitude(0);
                 },
                 AABB(Vector3f(0, 0, 1000), Vector3f(1, 1, 1)), 0.0f, Vector4f(1, 0, 0, 1)},
        WindCase{"a spherical zone at its radius reaches nothing",
                 [](WindTest& t) { t.MakeZone(WindZone::kSpherical, Vector3f(21, 0, 0)); }, kUnitBox, 0.0f,
                 Vector4f(0, 0, 0, 0)},
        WindCase{"a spherical zone beyond its radius reaches nothing",
                 [](WindTest& t) { t.MakeZone(WindZone::kSpherical, Vector3f(0, 0, 30)); }, kUnitBox, 0.0f,
                 Vector4f(0, 0, 0, 0)},
        // At (11, 0, 0) the box is 10 away: falloff 1 - 100 / 400; the target is (0, 0.5, 0).
        WindCase{"a spherical zone half its radius away",
                 [](WindTest& t) { t.MakeZone(WindZone::kSpherical, Vector3f(11, 0, 0))->SetWindPulseMagnitude(0); },
                 kUnitBox, 0.0f,
                 Vector4f(0.75f * -11.0f / std::sqrt(121.25f), 0.75f * 0.5f / std::sqrt(121.25f), 0, 0.75f)},
        WindCase{"a spherical zone inside the box has falloff 1",
                 [](WindTest& t) { t.MakeZone(WindZone::kSpherical, Vector3f(0, -0.5f, 0))->SetWindPulseMagnitude(0); },
                 kUnitBox, 0.0f, Vector4f(0, 1, 0, 1)},
        WindCase{"radius 0 outside the box: falloff minus infinity",
                 [](WindTest& t) { t.MakeZone(WindZone::kSpherical, Vector3f(3, 0, 0))->SetRadius(0); }, kUnitBox, 0.0f,
                 Vector4f(0, 0, 0, 0)},
        WindCase{"radius 0 inside the box: falloff not a number",
                 [](WindTest& t) { t.MakeZone(WindZone::kSpherical, Vector3f(0, 0, 0))->SetRadius(0); }, kUnitBox, 0.0f,
                 Vector4f(0, 0, 0, 0)},
        WindCase{"a spherical zone at the target point adds only its turbulence",
                 [](WindTest& t) { t.MakeZone(WindZone::kSpherical, Vector3f(0, 0.5f, 0))->SetWindPulseMagnitude(0); },
                 kUnitBox, 0.0f, Vector4f(0, 0, 0, 1)},
        WindCase{"mode 2 is spherical",
                 [](WindTest& t) { t.MakeZone(2, Vector3f(0, -0.5f, 0))->SetWindPulseMagnitude(0); }, kUnitBox, 0.0f,
                 Vector4f(0, 1, 0, 1)},
        WindCase{"two zones add component by component",
                 [](WindTest& t) {
                     t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0))->SetWindPulseMagnitude(0);
                     WindZone* z = t.MakeZone(WindZone::kSpherical, Vector3f(0, -0.5f, 0));
                     z->SetWindPulseMagnitude(0);
                     z->SetWindMain(2);
                 },
                 kUnitBox, 0.0f, Vector4f(0, 2, 1, 2)},
        WindCase{"a zone of NaN strength is dropped, the other stays",
                 [](WindTest& t) {
                     t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0))->SetWindPulseMagnitude(0);
                     t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0))->SetWindMain(kNaN);
                 },
                 kUnitBox, 0.0f, Vector4f(0, 0, 1, 1)},
        WindCase{"infinite turbulence, NaN radius, infinite pulse frequency: dropped",
                 [](WindTest& t) {
                     t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0))->SetWindTurbulence(kInfinity);
                     t.MakeZone(WindZone::kSpherical, Vector3f(0, 0, 0))->SetRadius(kNaN);
                     t.MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0))->SetWindPulseFrequency(kInfinity);
                 },
                 kUnitBox, 1.0f, Vector4f(0, 0, 0, 0)}),
    [](const ::testing::TestParamInfo<WindCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(WindTest, TheTimeIsTheTimeSinceTheLevelWasLoaded)
{
    WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    zone->SetWindPulseFrequency(1.0f);
    SetTime(0.5f);
    // Phase pi / 2 at the origin.
    const float phase = 3.1415927f * 0.5f;
    const float pulse = 1.0f + 0.5f * 0.333f * (std::cos(phase) + std::cos(0.375f * phase) + std::cos(0.05f * phase));
    ExpectWind(ComputeWindForce(WindZone::GetWindZoneList(), kUnitBox), Vector4f(0, 0, pulse, pulse), "t = 0.5");
    // Without a time manager the time is 0.
    SetManagerPtrInContext(ManagerSlot::TimeManager, nullptr);
    ExpectWind(ComputeWindForce(WindZone::GetWindZoneList(), kUnitBox), Vector4f(0, 0, kDefaultPulse, kDefaultPulse),
               "no time manager");
    SetManagerPtrInContext(ManagerSlot::TimeManager, time);
}

TEST_F(WindTest, DisablingAZoneRemovesItsShareFromTheNextComputation)
{
    WindZone* a = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    WindZone* b = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0), Vector3f(0, float(M_PI / 2), 0));
    a->SetWindPulseMagnitude(0);
    b->SetWindPulseMagnitude(0);
    ExpectWind(ComputeWindForce(WindZone::GetWindZoneList(), kUnitBox), Vector4f(1, 0, 1, 2), "both");
    b->SetEnabled(false);
    ExpectWind(ComputeWindForce(WindZone::GetWindZoneList(), kUnitBox), Vector4f(0, 0, 1, 1), "b disabled");
    // A setter takes effect at the next computation, without touching the list.
    a->SetMode(2);
    EXPECT_EQ(a->GetMode(), 2);
    EXPECT_EQ(Listed(), std::vector<WindZone*>{a});
    ExpectWind(ComputeWindForce(WindZone::GetWindZoneList(), AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0))),
               Vector4f(0, 0, 0, 1), "a spherical at the box");
}

// The phase and the pulse at 10^4 random places and times against the formulas in Python.
TEST_F(WindTest, PhaseAndPulseAgreeWithTheReference)
{
    WindZone* zone = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    std::mt19937 random(196);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f), when(0.0f, 200.0f), magnitude(0.0f, 2.0f),
        frequency(0.0f, 0.05f);
    struct Input
    {
        Vector3f centre;
        float time, magnitude, frequency;
        WindZone::Pulse pulse;
    };
    std::vector<Input> inputs(10000);
    const std::string path = TemporaryPath("wind-inputs.txt");
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    for (Input& in : inputs)
    {
        in.centre = Vector3f(place(random), place(random), place(random));
        in.time = when(random);
        in.magnitude = magnitude(random);
        in.frequency = frequency(random);
        zone->SetWindPulseMagnitude(in.magnitude);
        zone->SetWindPulseFrequency(in.frequency);
        in.pulse = zone->ComputePulse(in.centre, in.time);
        std::fprintf(file, "%.9g %.9g %.9g %.9g %.9g\n", in.centre.x, in.centre.z, in.time, in.magnitude, in.frequency);
        // The whole computation carries the same pulse in its turbulence.
        if (&in - inputs.data() < 100)
        {
            SetTime(in.time);
            EXPECT_NEAR(ComputeWindForce(WindZone::GetWindZoneList(), AABB(in.centre, Vector3f(1, 2, 3))).w,
                        in.pulse.pulse, 1e-6f);
        }
    }
    std::fclose(file);
    const std::vector<std::string> lines = RunWindOracle(path);
    ASSERT_EQ(lines.size(), inputs.size());
    int bad = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
    {
        double phase = 0, pulse = 0;
        ASSERT_EQ(std::sscanf(lines[i].c_str(), "%lf %lf", &phase, &pulse), 2) << lines[i];
        const bool phaseOk = std::fabs(inputs[i].pulse.phase - phase) <= 1e-5 * std::max(1.0, std::fabs(phase));
        const bool pulseOk = std::fabs(inputs[i].pulse.pulse - pulse) <= 1e-5;
        if ((!phaseOk || !pulseOk) && ++bad <= 5)
            ADD_FAILURE() << "input " << i << ": phase " << inputs[i].pulse.phase << " vs " << phase << ", pulse "
                          << inputs[i].pulse.pulse << " vs " << pulse;
    }
    EXPECT_EQ(bad, 0);
}

// ---- the list ----

struct ListStep
{
    const char* what;
    // Acts on the zones a, b, c (made enabled and active, in that order).
    std::function<void(WindTest&, std::vector<WindZone*>&)> act;
    // The indices of the zones listed afterwards, in list order.
    std::vector<int> listed;
};

class WindZoneListCases : public WindTest, public ::testing::WithParamInterface<ListStep>
{
};

TEST_P(WindZoneListCases, HoldTheEnabledZonesOfActiveGameObjectsInTheOrderAdded)
{
    std::vector<WindZone*> zones;
    for (int i = 0; i < 3; ++i)
        zones.push_back(MakeZone(WindZone::kDirectional, Vector3f(float(i), 0, 0)));
    const std::vector<WindZone*> made = zones;
    ASSERT_EQ(Listed(), made);
    GetParam().act(*this, zones);
    std::vector<WindZone*> expected;
    for (int i : GetParam().listed)
        expected.push_back(made[size_t(i)]);
    EXPECT_EQ(Listed(), expected) << GetParam().what;
    for (WindZone* z : zones)
        if (z)
            EXPECT_EQ(z->IsInList(), std::find(expected.begin(), expected.end(), z) != expected.end()) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    WindZones, WindZoneListCases,
    ::testing::Values(
        ListStep{"nothing", [](WindTest&, std::vector<WindZone*>&) {}, {0, 1, 2}},
        ListStep{"disable the middle one", [](WindTest&, std::vector<WindZone*>& z) { z[1]->SetEnabled(false); }, {0, 2}},
        ListStep{"disable and enable again: to the end",
                 [](WindTest&, std::vector<WindZone*>& z) {
                     z[0]->SetEnabled(false);
                     z[0]->SetEnabled(true);
                 },
                 {1, 2, 0}},
        ListStep{"enable an enabled zone: no change", [](WindTest&, std::vector<WindZone*>& z) { z[0]->SetEnabled(true); },
                 {0, 1, 2}},
        ListStep{"deactivate the game object",
                 [](WindTest&, std::vector<WindZone*>& z) { z[2]->GetGameObject().Activate(false); }, {0, 1}},
        ListStep{"deactivate and reactivate",
                 [](WindTest&, std::vector<WindZone*>& z) {
                     z[0]->GetGameObject().Activate(false);
                     z[0]->GetGameObject().Activate(true);
                 },
                 {1, 2, 0}},
        ListStep{"disable, then deactivate and reactivate: stays out",
                 [](WindTest&, std::vector<WindZone*>& z) {
                     z[1]->SetEnabled(false);
                     z[1]->GetGameObject().Activate(false);
                     z[1]->GetGameObject().Activate(true);
                 },
                 {0, 2}},
        ListStep{"enable on an inactive game object: stays out",
                 [](WindTest&, std::vector<WindZone*>& z) {
                     z[1]->GetGameObject().Activate(false);
                     z[1]->SetEnabled(false);
                     z[1]->SetEnabled(true);
                 },
                 {0, 2}},
        ListStep{"destroy the component",
                 [](WindTest&, std::vector<WindZone*>& z) {
                     DestroyObjectImmediate(z[1], false);
                     z[1] = nullptr;
                 },
                 {0, 2}},
        ListStep{"delete a listed zone outright: it unlinks itself",
                 [](WindTest&, std::vector<WindZone*>& z) {
                     z[0]->GetGameObject().RemoveComponentAtIndex(1);
                     DeleteObjectLocked(z[0]);
                     z[0] = nullptr;
                 },
                 {1, 2}},
        ListStep{"destroy every game object: the sentinel links to itself",
                 [](WindTest&, std::vector<WindZone*>& z) {
                     for (WindZone*& zone : z)
                     {
                         DestroyObjectImmediate(&zone->GetGameObject(), false);
                         zone = nullptr;
                     }
                     const WindZoneListNode& list = WindZone::GetWindZoneList();
                     EXPECT_TRUE(list.IsEmpty());
                     EXPECT_EQ(list.Next(), &list);
                     EXPECT_EQ(list.Prev(), &list);
                 },
                 {}}),
    [](const ::testing::TestParamInfo<ListStep>& info) { return "Step" + std::to_string(info.index); });

// ---- class, stored form ----

TEST_F(WindTest, TheClassRegistersWithBaseBehaviourAndNewZonesTakeTheDefaults)
{
    EXPECT_TRUE(HasClassImplementation(ClassID::WindZone));
    Object* made = Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault);
    ASSERT_NE(made, nullptr);
    ScopedObjectForTest guard(made);
    EXPECT_TRUE(made->IsDerivedFromClassID(ClassID::Behaviour));
    WindZone& zone = *static_cast<WindZone*>(made);
    zone.SetMode(3);
    zone.SetRadius(-1);
    zone.Reset();
    EXPECT_EQ(zone.GetMode(), 0);
    EXPECT_EQ(zone.GetRadius(), 20.0f);
    EXPECT_EQ(zone.GetWindMain(), 1.0f);
    EXPECT_EQ(zone.GetWindTurbulence(), 1.0f);
    EXPECT_EQ(zone.GetWindPulseMagnitude(), 0.5f);
    EXPECT_EQ(zone.GetWindPulseFrequency(), 0.01f);
    EXPECT_FALSE(zone.IsInList()) << "a zone of no game object is in no list";
}

TEST_F(WindTest, StoredBytesReadAsWrittenAndWriteBackByteEqual)
{
    // The Behaviour part (game object reference, m_Enabled, alignment), then the six fields; values
    // out of any sensible range load as given.
    const std::vector<StoredBytes> rows = {
        StoredBytes().Ref(0, 0).U8(1).Align().I32(1).F32(35.5f).F32(2.5f).F32(0.25f).F32(0.0f).F32(3.0f),
        StoredBytes().Ref(0, 0).U8(0).Align().I32(-7).F32(-1.0f).F32(kNaN).F32(kInfinity).F32(-0.5f).F32(1e30f),
    };
    for (const StoredBytes& bytes : rows)
    {
        Object* made = Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault);
        ScopedObjectForTest guard(made);
        WindZone& zone = *static_cast<WindZone*>(made);
        ASSERT_TRUE(ReadObjectBytes(zone, bytes.data));
        EXPECT_EQ(WriteObjectBytes(zone), bytes.data);
        if (&bytes == &rows[0])
        {
            EXPECT_TRUE(zone.GetEnabled());
            EXPECT_EQ(zone.GetMode(), 1);
            EXPECT_EQ(zone.GetRadius(), 35.5f);
            EXPECT_EQ(zone.GetWindMain(), 2.5f);
            EXPECT_EQ(zone.GetWindTurbulence(), 0.25f);
            EXPECT_EQ(zone.GetWindPulseMagnitude(), 0.0f);
            EXPECT_EQ(zone.GetWindPulseFrequency(), 3.0f);
        }
        else
        {
            EXPECT_FALSE(zone.GetEnabled());
            EXPECT_EQ(zone.GetMode(), -7);
            EXPECT_TRUE(std::isnan(zone.GetWindMain()));
            EXPECT_EQ(zone.GetWindTurbulence(), kInfinity);
        }
    }
    // A truncated form is refused.
    Object* made = Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault);
    ScopedObjectForTest guard(made);
    std::vector<uint8_t> truncated = rows[0].data;
    truncated.resize(truncated.size() - 2);
    EXPECT_FALSE(ReadObjectBytes(*made, truncated));
}

TEST_F(WindTest, TheTypeTreeNamesTheSixFieldsAfterTheBehaviourPart)
{
    Object* made = Object::Produce(ClassID::WindZone, 0, kMemBaseObject, kCreateObjectDefault);
    ScopedObjectForTest guard(made);
    TypeTree tree;
    GenerateTypeTree(*made, tree, 0);
    EXPECT_STREQ(tree.name.c_str(), "Base");
    EXPECT_STREQ(tree.type.c_str(), "WindZone");
    std::vector<std::string> names;
    for (const TypeTree& child : tree.children)
        names.push_back(child.name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_Enabled", "m_Mode", "m_Radius", "m_WindMain",
                                               "m_WindTurbulence", "m_WindPulseMagnitude", "m_WindPulseFrequency"}));
    for (const TypeTree& child : tree.children)
    {
        const std::string name = child.name.c_str();
        if (name.rfind("m_Wind", 0) != 0 && name != "m_Mode" && name != "m_Radius")
            continue;
        EXPECT_STREQ(child.type.c_str(), name == "m_Mode" ? "int" : "float") << name;
        EXPECT_EQ(child.byteSize, 4) << name;
        EXPECT_EQ(child.metaFlags, 0u) << name;
    }
}

// ---- the particle system's provider row ----

TEST_F(WindTest, TheParticleProviderReadsTheListedZones)
{
    EXPECT_EQ(GetWindZoneList().size(), 0u);
    WindZone* a = MakeZone(WindZone::kDirectional, Vector3f(1, 2, 3), Vector3f(0, float(M_PI / 2), 0));
    WindZone* b = MakeZone(WindZone::kSpherical, Vector3f(-4, 5, 6));
    b->GetTransformPtr()->SetLocalScale(Vector3f(2, 2, 2));
    b->SetRadius(7);
    b->SetWindMain(8);
    b->SetWindPulseMagnitude(0.25f);
    b->SetWindPulseFrequency(0.125f);
    WindZone* c = MakeZone(WindZone::kDirectional, Vector3f(0, 0, 0));
    c->SetEnabled(false);
    const WindZoneList list = GetWindZoneList();
    ASSERT_EQ(list.size(), 2u);
    WindZoneReading r{};
    ASSERT_TRUE(list.Read(0, r));
    EXPECT_EQ(r.mode, 0);
    EXPECT_NEAR(r.position.x, 1, 1e-6f);
    EXPECT_NEAR(r.forward.x, 1, 1e-6f);
    EXPECT_NEAR(r.forward.z, 0, 1e-6f);
    ASSERT_TRUE(list.Read(1, r));
    EXPECT_EQ(r.mode, 1);
    EXPECT_EQ(r.position, Vector3f(-4, 5, 6));
    EXPECT_NEAR(r.forward.z, 2, 1e-6f) << "the third column of the local-to-world matrix";
    EXPECT_EQ(r.radius, 7);
    EXPECT_EQ(r.windMain, 8);
    EXPECT_EQ(r.windPulseMagnitude, 0.25f);
    EXPECT_EQ(r.windPulseFrequency, 0.125f);
    EXPECT_FALSE(list.Read(2, r));
    // Reads out of order and after a change see the list as it is.
    ASSERT_TRUE(list.Read(0, r));
    EXPECT_EQ(r.mode, 0);
    a->SetEnabled(false);
    ASSERT_EQ(list.size(), 1u);
    ASSERT_TRUE(list.Read(0, r));
    EXPECT_EQ(r.mode, 1);
    // The class's clean-up empties the row; its initialisation fills it again.
    WindZone::CleanupClass();
    EXPECT_EQ(GetWindZoneList().size(), 0u);
    WindZone::InitializeClass();
    EXPECT_EQ(GetWindZoneList().size(), 1u);
}
