// Damaged copies of a small valid scene over the engine's own classes: game objects with
// populated component lists, transforms with children and a TagManager with tags, layers and
// sorting layers. Each copy is truncated at a byte of the object data (object ranges and file size
// patched so that the object reader is reached), has one word of the object data replaced by a
// boundary value, or has random bits flipped (seeded). Every copy is loaded on the main thread
// and through the threaded-load path with integration; then every transform's world pose is read,
// the root is activated and deactivated, and every game object is destroyed. Each batch of copies
// runs in a forked child that must exit 0 within a deadline: in the sanitizer build a report
// aborts the child, and a hang is a failure. A failed batch is run again copy by copy to name the
// copies that fail.

#include "Runtime/Objects/Tests/PersistentTestFixture.h"
#include "Runtime/Objects/Tests/SerializedFileDamage.h"
#include "Runtime/Objects/Tests/StoredBytesTestSupport.h"

#include "Runtime/Core/Files/File.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Serialize/BinaryReadTransfer.h"
#include "Runtime/Objects/Serialize/SerializedFile.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Transform.h"

#include <chrono>
#include <cstring>
#include <random>
#include <signal.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
const bool s_SceneFuzzClassesRegistered = RegisterPersistenceTestClassesOnce();

const uint32_t kFuzzValues[] = {0u,          1u,          2u,          4u,          1u << 20,
                                0x80000000u, 0x7FFFFFFEu, 0x7FFFFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
const int kBitFlipCases = 400;
const uint32_t kBitFlipSeed = 20261217u;
const size_t kCasesPerChild = 64;
const double kBatchDeadlineSeconds = 60.0;
const double kSingleDeadlineSeconds = 10.0;

enum DamageKind
{
    kTruncate,
    kWriteValue,
    kFlipBits
};

struct DamageCase
{
    DamageKind kind;
    size_t at;       // truncation length, word offset, or the seed index of the flips
    uint32_t value;
};

std::string Describe(const DamageCase& damage)
{
    switch (damage.kind)
    {
    case kTruncate: return FormatString("truncated to %zu bytes", damage.at);
    case kWriteValue: return FormatString("0x%08x written at %zu", damage.value, damage.at);
    default: return FormatString("bit flips #%zu", damage.at);
    }
}

int DiscardLog(int, const char*, va_list) { return 0; }

class SceneFuzz : public PersistenceTest
{
protected:
    static const int kObjectCount = 9;

    void SetUp() override
    {
        PersistenceTest::SetUp();
        BuildValidScene();
        ASSERT_FALSE(m_Valid.empty());
        ASSERT_TRUE(m_Damage.Init(m_Valid, kObjectCount));
        m_DataOffset = m_Damage.DataOffset();
        ASSERT_EQ(m_Damage.TableRows(), size_t(kObjectCount));
    }

    // Root (transform, projector) > Child (transform, animator) > Leaf (transform), and a TagManager.
    void BuildValidScene()
    {
        GameObject* root = CreateGameObject("Root", true, 0, {"Transform"});
        GameObject* child = CreateGameObject("Child", true, 0, {"Transform"});
        GameObject* leaf = CreateGameObject("Leaf", true, 0, {"Transform"});
        std::string error;
        Component* projector = AddComponentToGameObject(*root, ClassID::Projector, nullptr, error);
        Component* animator = AddComponentToGameObject(*child, ClassID::Animator, nullptr, error);
        ASSERT_TRUE(projector && animator) << error;
        child->GetTransformPtr()->SetParent(root->GetTransformPtr());
        leaf->GetTransformPtr()->SetParent(child->GetTransformPtr());
        root->GetTransformPtr()->SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
        child->GetTransformPtr()->SetLocalScale(Vector3f(2.0f, 2.0f, 2.0f));
        leaf->GetTransformPtr()->SetLocalRotation(Quaternionf(0.0f, 0.7071068f, 0.0f, 0.7071068f));
        leaf->SetTag(kPlayerTag);

        TagManager* tags =
            static_cast<TagManager*>(Object::Produce(ClassID::TagManager, 0, kMemBaseObject, kCreateObjectDefault));
        PopulateTagManager(*tags);

        SerializedFileWriter writer;
        writer.AddObject(1, *root);
        writer.AddObject(2, *root->GetTransformPtr());
        writer.AddObject(3, *projector);
        writer.AddObject(4, *child);
        writer.AddObject(5, *child->GetTransformPtr());
        writer.AddObject(6, *animator);
        writer.AddObject(7, *leaf);
        writer.AddObject(8, *leaf->GetTransformPtr());
        writer.AddObject(9, *tags);
        EXPECT_TRUE(writer.Build(m_Valid));

        DestroyObjectImmediate(root, true);
        DeleteObjectLocked(tags);
        RegisterDefaultTagsAndLayerMasks();
    }

    // Two user tags, two user layers and three sorting layers, read as stored data.
    static void PopulateTagManager(TagManager& tags)
    {
        StoredBytes bytes;
        bytes.U32(2).Str("Enemy").Str("Pickup");
        for (int layer = 0; layer < kLayerCount; ++layer)
            bytes.Str(layer == 8 ? "Terrain" : layer == 9 ? "Glass" : "");
        bytes.U32(3);
        bytes.Str("Default").U32(0).U32(0);
        bytes.Str("Back").U32(7).U32(0x1234);
        bytes.Str("Front").U32(9).U32(0x5678);
        BinaryReadTransfer reader(bytes.data.data(), bytes.data.size());
        tags.TransferRead(reader);
    }

    std::vector<DamageCase> AllCases() const
    {
        std::vector<DamageCase> cases;
        for (size_t length = m_DataOffset; length < m_Valid.size(); ++length)
            cases.push_back(DamageCase{kTruncate, length, 0});
        for (size_t at = m_DataOffset; at + 4 <= m_Valid.size(); at += 4)
            for (uint32_t value : kFuzzValues)
                cases.push_back(DamageCase{kWriteValue, at, value});
        for (int i = 0; i < kBitFlipCases; ++i)
            cases.push_back(DamageCase{kFlipBits, size_t(i), 0});
        return cases;
    }

    std::vector<uint8_t> Damage(const DamageCase& damage) const
    {
        if (damage.kind == kTruncate)
            return m_Damage.Truncated(damage.at);
        if (damage.kind == kWriteValue)
            return m_Damage.WithWord(damage.at, damage.value);
        std::vector<uint8_t> bytes = m_Valid;
        std::mt19937 random(kBitFlipSeed + uint32_t(damage.at));
        const size_t span = bytes.size() - m_DataOffset;
        const int flips = 1 + int(random() % 3);
        for (int i = 0; i < flips; ++i)
        {
            const size_t bit = random() % (span * 8);
            bytes[m_DataOffset + bit / 8] ^= uint8_t(1u << (bit % 8));
        }
        return bytes;
    }

    // Loads one damaged copy both ways and works the scene; runs inside the child.
    void RunCase(const DamageCase& damage, size_t index)
    {
        const std::vector<uint8_t> bytes = Damage(damage);
        for (int threaded = 0; threaded < 2; ++threaded)
        {
            const std::string name = FormatString("case%zu-%d.assets", index, threaded);
            if (!WriteBytesToFile(bytes.data(), bytes.size(), m_Folder.File(name)))
                _exit(3);
            if (threaded)
            {
                PM().LoadFileCompletelyThreaded(name, nullptr, nullptr, -1, false, nullptr);
                PM().IntegrateAllThreadedObjects();
            }
            std::vector<int> ids;
            for (int32_t pathID = 1; pathID <= kObjectCount; ++pathID)
                ids.push_back(PM().InstanceIDFromPathAndLocalID(name, pathID));
            WorkTheScene(ids);
            PM().UnloadStream(name);
        }
    }

    static void WorkTheScene(const std::vector<int>& ids)
    {
        std::vector<Transform*> transforms;
        GameObject* first = nullptr;
        for (int id : ids)
        {
            Object* object = InstanceIDToObjectOrLoad(id);
            if (!object)
                continue;
            if (object->IsDerivedFromClassID(ClassID::Transform))
                transforms.push_back(static_cast<Transform*>(object));
            if (!first)
                first = CastToGameObject(object);
        }
        float sum = 0.0f;
        for (Transform* transform : transforms)
        {
            sum += transform->GetPosition().x + transform->GetRotation().w + transform->GetWorldScaleLossy().y;
            sum += transform->GetLocalToWorldMatrix()[12] + transform->InverseTransformPoint(Vector3f::one).z;
            sum += float(transform->CountAncestors());
        }
        (void)sum;
        GameObject* root = first;
        if (root && root->GetTransformPtr())
            root = root->GetTransformPtr()->GetRoot().GetGameObjectPtr();
        if (root)
        {
            root->Activate(true);
            root->Activate(false);
            DestroyObjectImmediate(root, true);
        }
        // Whatever the damage left outside the root's hierarchy goes too.
        for (int id : ids)
            if (GameObject* gameObject = CastToGameObject(InstanceIDToObjectNoLock(id)))
                if (!gameObject->IsBeingDestroyed())
                    DestroyObjectImmediate(gameObject, true);
    }

    // Runs the cases in a forked child; true when it exits 0 within the deadline.
    bool RunInChild(const std::vector<DamageCase>& cases, size_t begin, size_t end, double deadlineSeconds,
                    std::string& failure)
    {
        const pid_t pid = fork();
        if (pid < 0)
        {
            failure = "fork failed";
            return false;
        }
        if (pid == 0)
        {
            SetLogOutputCallback(&DiscardLog);
            for (size_t i = begin; i < end; ++i)
                RunCase(cases[i], i);
            _exit(0);
        }
        const auto start = std::chrono::steady_clock::now();
        for (;;)
        {
            int status = 0;
            const pid_t done = waitpid(pid, &status, WNOHANG);
            if (done == pid)
            {
                if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
                    return true;
                failure = WIFSIGNALED(status) ? FormatString("killed by signal %d", WTERMSIG(status))
                                              : FormatString("exit status %d", WEXITSTATUS(status));
                return false;
            }
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > deadlineSeconds)
            {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                failure = "hang: no exit within the deadline";
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::vector<uint8_t> m_Valid;
    size_t m_DataOffset = 0;
    SerializedFileDamage m_Damage;
};
}

TEST_F(SceneFuzz, ValidSceneLoadsWhole)
{
    const std::string name = "valid.assets";
    ASSERT_TRUE(WriteBytesToFile(m_Valid.data(), m_Valid.size(), m_Folder.File(name)));
    Object* object = InstanceIDToObjectOrLoad(PM().InstanceIDFromPathAndLocalID(name, 8));
    ASSERT_NE(object, nullptr);
    Transform& leaf = *static_cast<Transform*>(object);
    ASSERT_EQ(leaf.CountAncestors(), 2);
    EXPECT_STREQ(leaf.GetRoot().GetGameObjectPtr()->GetName(), "Root");
    EXPECT_NEAR(leaf.GetPosition().x, 1.0f, 1e-5f);
    EXPECT_EQ(leaf.GetParent()->GetGameObjectPtr()->GetComponentCount(), 2);
    Object* tags = InstanceIDToObjectOrLoad(PM().InstanceIDFromPathAndLocalID(name, 9));
    ASSERT_NE(tags, nullptr);
    EXPECT_EQ(StringToTag("Pickup"), 20001);
    EXPECT_EQ(LayerMask::NameToLayer("Glass"), 9);
    DestroyObjectImmediate(leaf.GetRoot().GetGameObjectPtr(), true);
    DeleteObjectLocked(tags);
    RegisterDefaultTagsAndLayerMasks();
}

TEST_F(SceneFuzz, EveryDamagedCopyLoadsWithoutCrashOrHang)
{
    const std::vector<DamageCase> cases = AllCases();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::string> failures;
    for (size_t begin = 0; begin < cases.size(); begin += kCasesPerChild)
    {
        const size_t end = std::min(cases.size(), begin + kCasesPerChild);
        std::string failure;
        if (RunInChild(cases, begin, end, kBatchDeadlineSeconds, failure))
            continue;
        // Name the copies that fail, each in a child of its own.
        for (size_t i = begin; i < end; ++i)
            if (!RunInChild(cases, i, i + 1, kSingleDeadlineSeconds, failure))
                failures.push_back(FormatString("copy %zu, ", i) + Describe(cases[i]) + ": " + failure);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("scene fuzzer: %zu damaged copies (each loaded twice) in %.2f s\n", cases.size(), seconds);
    for (const std::string& failure : failures)
        ADD_FAILURE() << failure;
    EXPECT_GT(cases.size(), 1000u);
}
