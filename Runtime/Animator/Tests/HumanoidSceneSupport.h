#pragma once
// A 20-bone humanoid rig (the support humanoid's positions) with its human avatar built by the
// avatar builder, a looping humanoid walk clip and a one-state controller, for the component's
// human tests.
#include "Runtime/Animator/Tests/AnimatorSceneSupport.h"

#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/TestSupport/SupportHumanoid.h"

#include <string>

// "Rig" and its 20 required bones named after their human bones, the human avatar (30) and a
// walk clip (10) whose left upper leg swings forward with the muscle curve, played by a one-state
// controller (20).
class HumanoidScene
{
public:
    HumanoidScene()
    {
        std::string humanLines;
        rig = MakeRig(bones, &humanLines);
        avatar = scene.MakeAsset<Avatar>(30, "skeleton = (1)\n" + humanLines);
        const std::string muscle = Kinemor::MuscleName(uint32_t(Kinemor::MuscleFromBone(Kinemor::kLeftUpperLeg, 2)));
        walk = scene.MakeAsset<AnimationClip>(10, "m_Name = \"Walk\"\n"
                                                  "float \"\" Animator \"RootT.y\" = [(0, 1), (1, 1)]\n"
                                                  "float \"\" Animator \"RootQ.w\" = [(0, 1), (1, 1)]\n"
                                                  "float \"\" Animator \"" + muscle + "\" = [(0, 0), (1, 1)]\n"
                                                  "m_MuscleClip.m_LoopTime = true\n"
                                                  "m_AnimationType = 3\n");
        controller = scene.MakeAsset<AnimatorController>(20, "m_Name = \"Humanoid\"\n"
                                                             "layer \"Base Layer\" = \"Move\"\n"
                                                             "state \"Move\" \"Walk\" = (10)\n"
                                                             "state \"Move\" \"Walk\" loop = true\n");
    }

    // Another rig of the same bones ("Rig" and the bones named after their human bones), the
    // support humanoid's positions; the human lines map them when asked for.
    GameObject* MakeRig(GameObject** made, std::string* humanLines = nullptr)
    {
        using HumanoidTestSupport::kBodyPlaces;
        GameObject* root = scene.Make("Rig", nullptr, humanLines ? 1 : 0);
        for (int32_t bone = 0; bone < Kinemor::kHumanBoneCount; ++bone)
        {
            if (!Kinemor::RequiredBone(bone) && bone != Kinemor::kChest && bone != Kinemor::kNeck)
                continue;
            int32_t parent = kBodyPlaces[bone].parentBone;
            while (parent >= 0 && !made[parent])
                parent = kBodyPlaces[parent].parentBone;
            made[bone] = scene.Make(Kinemor::BoneName(bone), parent < 0 ? root : made[parent]);
            const float base[3] = {parent < 0 ? 0.0f : kBodyPlaces[parent].x, parent < 0 ? 0.0f : kBodyPlaces[parent].y,
                                   parent < 0 ? 0.0f : kBodyPlaces[parent].z};
            made[bone]->GetTransformPtr()->SetLocalPosition(
                Vector3f(kBodyPlaces[bone].x - base[0], kBodyPlaces[bone].y - base[1], kBodyPlaces[bone].z - base[2]));
            if (humanLines)
                *humanLines += std::string("human \"") + Kinemor::BoneName(bone) + "\" = \"" + Kinemor::BoneName(bone) + "\"\n";
        }
        return root;
    }

    Quaternionf LegRotation() const { return bones[Kinemor::kLeftUpperLeg]->GetTransformPtr()->GetLocalRotation(); }

    AnimatorScene scene;
    GameObject* rig = nullptr;
    GameObject* bones[Kinemor::kHumanBoneCount] = {};
    Avatar* avatar = nullptr;
    AnimationClip* walk = nullptr;
    AnimatorController* controller = nullptr;
};
