#pragma once

// Scenes for the animator component tests, built the way the content builder builds them: a rig
// of game objects, animator clips, avatars and controllers from description lines, and Animator
// components on the rig. The standard scene is Root / Hips / Spine / Arm, with
//   Idle (clip 10): 1 s, the arm at rest; its curve drives the parameter "Lean" (0.5);
//   Walk (clip 11): 1 s, the arm swings 90 degrees about z and Hips moves 2 along x, which the
//                   clip's motion curves carry as root motion;
//   Wave (clip 12): 1 s, an additive turn of the spine;
// and the controller (20): "Speed" (float, default 0), "Jump" (trigger), "Count" (int, 3),
// "Grounded" (bool, true) and "Lean" (float, driven by Idle), layer "Base Layer" playing Idle -> Walk
// when Speed > 0.5 (0.25 s) and back when Speed < 0.5, and an additive layer "Extra" playing Wave.
// The generic avatar (30) has Hips as its root-motion node.

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animator/Animator.h"
#include "Runtime/Animator/AnimatorController.h"
#include "Runtime/Animator/AnimatorManager.h"
#include "Runtime/Animator/Avatar.h"
#include "Runtime/Objects/Components/AddComponent.h"
#include "Runtime/Objects/Components/GameObjectUtility.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Tools/DataBuilder/AnimationContent.h"
#include "Tools/DataBuilder/AnimatorContent.h"
#include "Tools/DataBuilder/DataDescription.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

class AnimatorScene
{
public:
    AnimatorScene() = default;
    AnimatorScene(const AnimatorScene&) = delete;
    AnimatorScene& operator=(const AnimatorScene&) = delete;
    ~AnimatorScene() { Clear(); }

    void Clear()
    {
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            if (GameObject* root = dynamic_cast<GameObject*>(InstanceIDToObjectNoLock(*it)))
                if (!root->GetTransformPtr() || !root->GetTransformPtr()->GetParent())
                    DestroyObjectImmediate(root, true);
        m_GameObjects.clear();
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            if (Object* asset = InstanceIDToObjectNoLock(*it))
                DeleteObjectLocked(asset);
        m_Assets.clear();
        m_Objects.clear();
    }

    GameObject* Make(const char* name, GameObject* parent, int32_t id = 0)
    {
        GameObject* gameObject = CreateGameObject(name, true, 0, {"Transform"});
        if (parent)
            gameObject->GetTransformPtr()->SetParent(parent->GetTransformPtr(), 0);
        m_GameObjects.push_back(gameObject->GetInstanceID());
        if (id)
            m_Objects[id] = gameObject->GetTransformPtr();
        return gameObject;
    }

    template<class T>
    T* MakeAsset(int32_t id, const std::string& lines)
    {
        T* asset = static_cast<T*>(Object::Produce(T::kClassID, 0, kMemAnimation, kCreateObjectDefault));
        asset->Reset();
        m_Assets.push_back(asset->GetInstanceID());
        m_Objects[id] = asset;
        const std::vector<DataFieldAssignment> assignments = ParseAssignmentLines(lines);
        int errorLine = 0;
        std::string error;
        auto resolve = [this](const std::string&, int32_t pathID, const std::string&, int32_t& instanceID,
                              std::string& reason) {
            auto found = m_Objects.find(pathID);
            if (found == m_Objects.end())
            {
                reason = "no object " + std::to_string(pathID);
                return false;
            }
            instanceID = found->second->GetInstanceID();
            return true;
        };
        if (T::kClassID == ClassID::AnimationClip)
        {
            EXPECT_TRUE(ApplyAnimationContent(*asset, assignments, resolve, errorLine, error)) << errorLine << error;
        }
        EXPECT_TRUE(ApplyAnimatorContent(*asset, assignments, resolve, errorLine, error)) << errorLine << ": " << error;
        asset->AfterLoad(kAwakeDefault);
        return asset;
    }

    Animator* AddAnimator(GameObject* gameObject, Avatar* avatar, RuntimeAnimatorController* controller)
    {
        std::string error;
        Animator* animator =
            static_cast<Animator*>(AddComponentToGameObject(*gameObject, ClassID::Animator, nullptr, error));
        EXPECT_NE(animator, nullptr) << error;
        if (!animator)
            return nullptr;
        animator->SetAvatar(avatar);
        animator->SetRuntimeAnimatorController(controller);
        return animator;
    }

    Object* Find(int32_t id) const
    {
        auto found = m_Objects.find(id);
        return found == m_Objects.end() ? nullptr : found->second;
    }

private:
    std::vector<int> m_GameObjects;
    std::vector<int> m_Assets;
    std::map<int32_t, Object*> m_Objects;
};

// The standard clips and controller (see the head of the file).
const char* const kIdleClip = R"(m_Name = "Idle"
localRotation "Hips/Spine/Arm" = [(0, (0, 0, 0, 1)), (1, (0, 0, 0, 1))]
localPosition "Hips" = [(0, (0, 1, 0)), (1, (0, 1, 0))]
float "" Animator "Lean" = [(0, 0.5), (1, 0.5)]
m_AnimationType = 2
)";
const char* const kWalkClip = R"(m_Name = "Walk"
localRotation "Hips/Spine/Arm" = [(0, (0, 0, 0, 1)), (1, (0, 0, 0.70710677, 0.70710677))]
localPosition "Hips" = [(0, (0, 1, 0)), (1, (2, 1, 0))]
float "" Animator "MotionT.x" = [(0, 0), (1, 2)]
float "" Animator "MotionT.y" = [(0, 0), (1, 0)]
float "" Animator "MotionT.z" = [(0, 0), (1, 0)]
float "" Animator "MotionQ.x" = [(0, 0), (1, 0)]
float "" Animator "MotionQ.y" = [(0, 0), (1, 0)]
float "" Animator "MotionQ.z" = [(0, 0), (1, 0)]
float "" Animator "MotionQ.w" = [(0, 1), (1, 1)]
m_AnimationType = 2
)";
const char* const kWaveClip = R"(m_Name = "Wave"
localRotation "Hips/Spine" = [(0, (0, 0, 0, 1)), (1, (0.38268343, 0, 0, 0.9238795))]
m_AnimationType = 2
)";
const char* const kStandardController = R"(m_Name = "Walker"
parameter "Speed" = (float, 0)
parameter "Jump" = (trigger)
parameter "Count" = (int, 3)
parameter "Grounded" = (bool, true)
parameter "Lean" = (float, 0)
layer "Base Layer" = "Move"
layer "Extra" = "Add"
layer "Extra" blending = additive
layer "Extra" weight = 1
state "Move" "Idle" = (10)
state "Move" "Walk" = (11)
state "Move" "Walk" tag = "Ground"
state "Move" "Walk" loop = true
transition "Move" "Idle" = ("Walk", 0.25, 0, [(greater, "Speed", 0.5)])
transition "Move" "Walk" = ("Idle", 0.25, 0, [(less, "Speed", 0.5)])
state "Add" "Wave" = (12)
)";

// The standard scene with one animator on Root.
class StandardScene
{
public:
    explicit StandardScene(bool withAvatar = true, const char* controllerLines = kStandardController)
    {
        root = scene.Make("Root", nullptr, 1);
        hips = scene.Make("Hips", root, 2);
        spine = scene.Make("Spine", hips, 3);
        arm = scene.Make("Arm", spine, 4);
        hips->GetTransformPtr()->SetLocalPosition(Vector3f(0, 1, 0));
        idle = scene.MakeAsset<AnimationClip>(10, kIdleClip);
        walk = scene.MakeAsset<AnimationClip>(11, kWalkClip);
        wave = scene.MakeAsset<AnimationClip>(12, kWaveClip);
        controller = scene.MakeAsset<AnimatorController>(20, controllerLines);
        if (withAvatar)
            avatar = scene.MakeAsset<Avatar>(30, "skeleton = (1)\nrootMotion = \"Hips\"\n");
    }

    Animator* AddAnimator(GameObject* on = nullptr)
    {
        return scene.AddAnimator(on ? on : root, avatar, controller);
    }

    static Quaternionf ArmRotation(GameObject* arm) { return arm->GetTransformPtr()->GetLocalRotation(); }

    AnimatorScene scene;
    GameObject *root = nullptr, *hips = nullptr, *spine = nullptr, *arm = nullptr;
    AnimationClip *idle = nullptr, *walk = nullptr, *wave = nullptr;
    AnimatorController* controller = nullptr;
    Avatar* avatar = nullptr;
};

inline int32_t Hash(const char* name) { return Animator::StringToHash(name); }
