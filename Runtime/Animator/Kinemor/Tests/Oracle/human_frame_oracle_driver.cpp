// Prints the body frame of seeded random poses for the human frame oracle: for each pose a line
//   mapped*24  (rx ry rz rw)  (x y z)*24  (cx cy cz)  (qx qy qz qw)
// with the mapping flags of the body bones (optional bones left out at random), the root rotation
// the orientation is measured against, the bone positions, the centre of mass and the orientation,
// every float in hexadecimal (exact). The oracle recomputes the last two from its own tables.
#include "Runtime/Animator/Kinemor/Human.h"
#include "Runtime/Animator/Kinemor/HumanSetup.h"
#include "Runtime/Animator/Kinemor/Math/VectorMath.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    using namespace Kinemor;
    const int poses = argc > 1 ? std::atoi(argv[1]) : 1000;
    std::mt19937 random(24211);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::uniform_int_distribution<int> quarter(0, 3);
    std::vector<xform> x(kHumanBoneCount);
    SkeletonPose pose;
    pose.m_Count = kHumanBoneCount;
    pose.m_X.Set(x.data());
    for (int p = 0; p < poses; ++p)
    {
        Human human;
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
        {
            const bool unmapped = !RequiredBone(bone) && quarter(random) == 0;
            human.m_HumanBoneIndex[bone] = unmapped ? -1 : bone;
            x[bone].t = float4(coordinate(random), coordinate(random), coordinate(random), 0.0f);
        }
        HumanAdjustMass(human);
        human.m_RootX.q = p % 2 ? normalize(float4(coordinate(random), coordinate(random), coordinate(random),
                                                   coordinate(random)))
                                : float4(0.0f, 0.0f, 0.0f, 1.0f);
        const float4 centre = HumanComputeMassCenter(human, pose);
        const float4 q = HumanComputeOrientation(human, pose);
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            std::printf("%d ", human.m_HumanBoneIndex[bone] != -1 ? 1 : 0);
        const float4& r = human.m_RootX.q;
        std::printf("%a %a %a %a", r.x, r.y, r.z, r.w);
        for (int32_t bone = 0; bone < kHumanBoneCount; ++bone)
            std::printf(" %a %a %a", x[bone].t.x, x[bone].t.y, x[bone].t.z);
        std::printf(" %a %a %a %a %a %a %a\n", centre.x, centre.y, centre.z, q.x, q.y, q.z, q.w);
    }
    return 0;
}
