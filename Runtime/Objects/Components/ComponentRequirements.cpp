#include "Runtime/Objects/Components/ComponentRequirements.h"

#include "Runtime/Objects/ClassRegistry.h"

#include <algorithm>

namespace
{
struct ClassRulePair
{
    const char* head;
    const char* other;
};

// Order of entry matters only for readability: every set is kept sorted.
const ClassRulePair kRequiredRules[] = {
    {"Renderer", "Transform"},
    {"MeshFilter", "Transform"},
    {"ParticleAnimator", "Transform"},
    {"EllipsoidParticleEmitter", "Transform"},
    {"WorldParticleCollider", "Transform"},
    {"ParticleSystem", "Transform"},
    {"ParticleSystemRenderer", "Transform"},
    {"Camera", "Transform"},
    {"Light", "Transform"},
    {"SpriteRenderer", "Transform"},
    {"Rigidbody", "Transform"},
    {"Rigidbody2D", "Transform"},
    {"Collider2D", "Transform"},
    {"Joint2D", "Transform"},
    {"Joint2D", "Rigidbody2D"},
    {"GUIElement", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioListener", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
    {"TextMesh", "Transform"},
    {"TextMesh", "MeshRenderer"},
    {"Collider", "Transform"},
    {"Joint", "Rigidbody"},
    {"ConstantForce", "Rigidbody"},
    {"FlareLayer", "Camera"},
    {"GUILayer", "Camera"},
    {"Halo", "Transform"},
    {"Canvas", "RectTransform"},
    {"Cloth", "Transform"},
    {"ClothRenderer", "InteractiveCloth"},
    {"SkinnedCloth", "SkinnedMeshRenderer"},
};

// The 3D and 2D physics families exclude each other in both directions; each direction is a row.
const ClassRulePair kConflictingRules[] = {
    {"MeshFilter", "SpriteRenderer"},
    {"MeshRenderer", "SpriteRenderer"},
    {"SpriteRenderer", "MeshFilter"},
    {"SpriteRenderer", "MeshRenderer"},
    {"Rigidbody", "Rigidbody2D"},
    {"Rigidbody", "Collider2D"},
    {"Rigidbody", "Joint2D"},
    {"Collider", "Rigidbody2D"},
    {"Collider", "Collider2D"},
    {"Collider", "Joint2D"},
    {"Joint", "Rigidbody2D"},
    {"Joint", "Collider2D"},
    {"Joint", "Joint2D"},
    {"ConstantForce", "Rigidbody2D"},
    {"ConstantForce", "Collider2D"},
    {"ConstantForce", "Joint2D"},
    {"Rigidbody2D", "Rigidbody"},
    {"Rigidbody2D", "Collider"},
    {"Rigidbody2D", "Joint"},
    {"Rigidbody2D", "ConstantForce"},
    {"Collider2D", "Rigidbody"},
    {"Collider2D", "Collider"},
    {"Collider2D", "Joint"},
    {"Collider2D", "ConstantForce"},
    {"Joint2D", "Rigidbody"},
    {"Joint2D", "Collider"},
    {"Joint2D", "Joint"},
    {"Joint2D", "ConstantForce"},
};

const char* const kMultipleAllowed[] = {
    "SpringJoint2D", "DistanceJoint2D", "HingeJoint2D", "SliderJoint2D", "WheelJoint2D", "HingeJoint",
    "FixedJoint", "CharacterJoint", "ConfigurableJoint", "SpringJoint", "AudioSource", "OffMeshLink",
    "Skybox", "MonoBehaviour", "NetworkView", "BoxCollider", "SphereCollider", "CapsuleCollider",
    "MeshCollider", "CircleCollider2D", "BoxCollider2D", "EdgeCollider2D", "PolygonCollider2D",
};

// Indexed by class ID: an entry exists for every ID the registry can hold, so a query never
// allocates and an unnamed class answers its (empty) entry.
struct ComponentRuleTables
{
    std::vector<int> required[kClassIDCount];
    std::vector<int> conflicting[kClassIDCount];
    bool multipleAllowed[kClassIDCount] = {};
    bool built = false;
};

ComponentRuleTables* s_ComponentRuleTables = nullptr;

ComponentRuleTables& RuleTables()
{
    if (!s_ComponentRuleTables)
        CreateComponentRequirementTables();
    return *s_ComponentRuleTables;
}

void InsertSortedClassID(std::vector<int>& set, int classID)
{
    std::vector<int>::iterator at = std::lower_bound(set.begin(), set.end(), classID);
    if (at == set.end() || *at != classID)
        set.insert(at, classID);
}

// Inserts the other class into the set of the head and of every class derived from it. Rules
// whose names the registry does not know are skipped.
void AddComponentClassRule(std::vector<int> (&sets)[kClassIDCount], const ClassRulePair& rule)
{
    const int head = StringToClassID(rule.head);
    const int other = StringToClassID(rule.other);
    if (head == -1 || other == -1)
        return;
    std::vector<int> derived;
    FindDerivedClassIDs(head, derived, false);
    for (int classID : derived)
        InsertSortedClassID(sets[classID], other);
}

const std::vector<int>& EmptyComponentClassList()
{
    static const std::vector<int> empty;
    return empty;
}
}

void CreateComponentRequirementTables()
{
    if (!s_ComponentRuleTables)
        s_ComponentRuleTables = new ComponentRuleTables();
}

void DestroyComponentRequirementTables()
{
    delete s_ComponentRuleTables;
    s_ComponentRuleTables = nullptr;
}

void BuildComponentDependencyTables()
{
    ComponentRuleTables& tables = RuleTables();
    // Before the registry is complete the names cannot be resolved; build on a later query.
    if (tables.built || !IsClassRegistered(ClassID::Component))
        return;
    tables.built = true;
    for (int id = 0; id < kClassIDCount; ++id)
    {
        tables.required[id].clear();
        tables.conflicting[id].clear();
        tables.multipleAllowed[id] = false;
    }
    for (const ClassRulePair& rule : kRequiredRules)
        AddComponentClassRule(tables.required, rule);
    for (const ClassRulePair& rule : kConflictingRules)
        AddComponentClassRule(tables.conflicting, rule);
    for (const char* name : kMultipleAllowed)
    {
        const int classID = StringToClassID(name);
        if (classID >= 0 && classID < kClassIDCount)
            tables.multipleAllowed[classID] = true;
    }
}

const std::vector<int>& GetRequiredComponentClasses(int classID)
{
    BuildComponentDependencyTables();
    return classID >= 0 && classID < kClassIDCount ? RuleTables().required[classID] : EmptyComponentClassList();
}

const std::vector<int>& GetConflictingComponentClasses(int classID)
{
    BuildComponentDependencyTables();
    return classID >= 0 && classID < kClassIDCount ? RuleTables().conflicting[classID] : EmptyComponentClassList();
}

bool IsMultipleComponentAllowed(int classID)
{
    BuildComponentDependencyTables();
    return classID >= 0 && classID < kClassIDCount && RuleTables().multipleAllowed[classID];
}
