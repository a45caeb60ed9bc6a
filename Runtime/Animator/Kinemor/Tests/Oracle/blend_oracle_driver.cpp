// Prints freeform blend weights for the blend oracle: for each case a line
//   type n  (cx cy)*n  m*n  (gx gy)*n*n  s*n*n  x y  w*n
// with every float in hexadecimal (exact). The pair data come from the test helper's rule; the
// oracle reads them as given and recomputes the weights from the formulas alone.
#include "Runtime/Animator/Kinemor/BlendTree.h"
#include "Runtime/Animator/Kinemor/Tests/BlendTreeTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

int main(int argc, char** argv)
{
    const int cases = argc > 1 ? std::atoi(argv[1]) : 10000;
    std::mt19937 random(20179);
    std::uniform_real_distribution<float> coordinate(-2.0f, 2.0f);
    std::uniform_int_distribution<int> children(3, 9);
    for (int c = 0; c < cases; ++c)
    {
        KinemorTestSupport::TreeBuilder builder;
        const uint32_t type = c % 2 ? Kinemor::kBlendFreeformCartesian : Kinemor::kBlendFreeformDirectional;
        const int n = children(random);
        std::vector<Vector2f> positions(n);
        for (Vector2f& p : positions)
            p = Vector2f(coordinate(random), coordinate(random));
        if (c % 7 == 0)
            positions[0] = Vector2f(0, 0);
        const float x = c % 11 == 0 ? 0.0f : coordinate(random);
        const float y = c % 11 == 0 ? 0.0f : coordinate(random);
        Kinemor::Blend2dDataConstant* data = builder.Positions(positions, type);
        std::vector<float> weights(n);
        std::vector<Vector2f> scratch(n);
        if (type == Kinemor::kBlendFreeformDirectional)
            Kinemor::GetWeightsFreeformDirectional(*data, weights.data(), scratch.data(), x, y);
        else
            Kinemor::GetWeightsFreeformCartesian(*data, weights.data(), scratch.data(), x, y);
        std::printf("%u %d", type, n);
        for (int i = 0; i < n; ++i)
            std::printf(" %a %a", positions[i].x, positions[i].y);
        for (int i = 0; i < n; ++i)
            std::printf(" %a", data->m_ChildMagnitudeArray[i]);
        for (int k = 0; k < n * n; ++k)
            std::printf(" %a %a", data->m_ChildPairVectorArray[k].x, data->m_ChildPairVectorArray[k].y);
        for (int k = 0; k < n * n; ++k)
            std::printf(" %a", data->m_ChildPairAvgMagInvArray[k]);
        std::printf(" %a %a", x, y);
        for (int i = 0; i < n; ++i)
            std::printf(" %a", weights[i]);
        std::printf("\n");
    }
    return 0;
}
