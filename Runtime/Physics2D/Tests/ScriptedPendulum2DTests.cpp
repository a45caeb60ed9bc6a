// The pendulum of the scripted 2D player bundle (Tools/DataBuilder/Tests/Descriptions/Physics2D/
// scripted.description) stepped on Box2D directly: a bob of mass 1 at (3.5, 2) hung on a revolute
// joint from the ground at (2, 2), with the mass data the Rigidbody2D gives it (inertia mass + 0.1
// about its centre), its angular drag and the bundle's 2D settings. The probe logs at its 50th, 100th
// and 150th FixedUpdate, which scripts get before that fixed step's world step: it reads the angle
// after 49, 99 and 149 world steps. Those angles are the table the player run checks its logged
// angles against; this test fails when the run script's table no longer holds them.

#include <box2d/box2d.h>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace
{
// The joint angle in degrees, keyed by the FixedUpdate count that reads it.
std::map<int, double> PendulumAnglesOnBox2D(int lastUpdate)
{
    b2World world(b2Vec2(0, -9.81f));
    b2BodyDef groundDef;
    b2Body* ground = world.CreateBody(&groundDef);

    b2BodyDef bobDef;
    bobDef.type = b2_dynamicBody;
    bobDef.position.Set(3.5f, 2);
    bobDef.angularDamping = 0.05f;
    b2Body* bob = world.CreateBody(&bobDef);
    b2CircleShape circle;
    circle.m_radius = 0.5f;
    bob->CreateFixture(&circle, 1);
    b2MassData mass;
    mass.mass = 1;
    mass.center.SetZero();
    mass.I = 1.1f;
    bob->SetMassData(&mass);

    b2RevoluteJointDef hinge;
    hinge.bodyA = bob;
    hinge.bodyB = ground;
    hinge.localAnchorA.Set(-1.5f, 0);
    hinge.localAnchorB.Set(2, 2);
    hinge.referenceAngle = 0;
    b2RevoluteJoint* joint = static_cast<b2RevoluteJoint*>(world.CreateJoint(&hinge));

    std::map<int, double> angles;
    for (int update = 1; update <= lastUpdate; ++update)
    {
        if (update % 50 == 0)
            angles[update] = joint->GetJointAngle() * (180.0 / 3.14159265358979323846);
        world.Step(0.02f, 8, 3);
    }
    return angles;
}

// The "ANGLES" rows of the run script: "    <steps>: <degrees>,".
std::map<int, double> RunScriptTable()
{
    std::ifstream file(std::string(VOREL_SOURCE_DIR) + "/Tools/DataBuilder/Tests/physics2d_scripted_run.py");
    std::stringstream text;
    text << file.rdbuf();
    const std::string script = text.str();
    std::map<int, double> table;
    const size_t start = script.find("ANGLES = {");
    const size_t end = script.find('}', start);
    if (start == std::string::npos || end == std::string::npos)
        return table;
    const std::string rows = script.substr(start, end - start);
    const std::regex row(R"((\d+):\s*(-?[0-9.]+),)");
    for (std::sregex_iterator it(rows.begin(), rows.end(), row), done; it != done; ++it)
        table[std::stoi((*it)[1])] = std::stod((*it)[2]);
    return table;
}
} // namespace

TEST(ScriptedPendulum2D, TheRunScriptsAngleTableIsBox2DsOwnStepping)
{
    const std::map<int, double> computed = PendulumAnglesOnBox2D(150);
    const std::map<int, double> table = RunScriptTable();
    ASSERT_EQ(table.size(), 3u) << "the ANGLES table of physics2d_scripted_run.py";
    std::ostringstream rows;
    for (const auto& entry : computed)
        rows << "    " << entry.first << ": " << std::fixed << entry.second << ",\n";
    for (const auto& entry : computed)
    {
        auto found = table.find(entry.first);
        ASSERT_NE(found, table.end()) << "no row for " << entry.first << " steps; the table is:\n" << rows.str();
        EXPECT_NEAR(found->second, entry.second, 1e-4) << "at " << entry.first << " steps; the table is:\n"
                                                       << rows.str();
    }
    // The swing is well away from rest at every row, so 1% in the run cannot pass a wrong world.
    for (const auto& entry : computed)
        EXPECT_GT(std::fabs(entry.second), 10.0) << entry.first;
}
