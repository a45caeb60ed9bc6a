#pragma once

// The animation interface of optimised characters: a skinned mesh on an animator without transform
// hierarchy has no bone transforms, so its renderer asks the animator, through the module slot,
// for the skeleton index of each bone-name hash, for bone world matrices and for the job that fills
// its skinning palette from the animator's evaluated global skeleton pose. One instance, published
// by the Animator class initialiser and withdrawn at its clean-up; it holds no data.

#include "Runtime/Objects/Persistence/ModuleInterfaces.h"

#include <cstdint>

class KinemorAnimation final : public IAnimation
{
public:
    // The animator's evaluated skeleton pose (a Kinemor::SkeletonPose) once a post pass made it
    // ready; null for another object or before.
    const void* GetGlobalSpaceSkeletonPose(Object& animator) override;
    // out[i] = the world matrix of skeleton node indices[i]: from the evaluated pose, or before the
    // first evaluation from the avatar's default pose placed at the animator's transform. False,
    // nothing written, without any avatar constant. An index outside the skeleton gives identity.
    bool GetBoneWorldMatrices(Object& animator, const int16_t* indices, int count, Matrix4x4f* out) override;
    AnimationSkinningJobFunction GetSkinningJobFunction() override { return &SkinningJob; }
    // out[i] = the avatar skeleton node whose identifier is hashes[i], stopping at the first miss
    // (-1, one error naming the avatar, false). False for an animator with transforms or without
    // avatar constant.
    bool GetSkeletonIndices(Object& animator, const uint32_t* hashes, int count, int16_t* out) override;

    // palette[i] = root · matrix(pose node i's index) · bind pose i, on a worker thread.
    static void* SkinningJob(void* deferredSkinPalette);
};

// Publishes the process's instance in the module slot (the class initialiser) and withdraws it.
void PublishKinemorAnimation();
void WithdrawKinemorAnimation();
