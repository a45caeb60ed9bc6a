// Fifty skinned renderers skinned by the frame pass on every worker of the job scheduler: each
// buffer holds its own renderer's deformation (run under ThreadSanitizer by the test script).

#include "Runtime/Renderers/Tests/SkinnedMeshTestSupport.h"

#include "Runtime/Core/Jobs/JobScheduler.h"
#include "Runtime/Core/Math/Quaternion.h"

namespace
{
class SkinnedMeshThreadTest : public SkinnedMeshTest
{
};

TEST_F(SkinnedMeshThreadTest, FiftyRenderersOnAllWorkers)
{
    Mesh* skinned = MakeMesh(MeshOptions{4, 0, 0, 40});
    Mesh* blended = MakeMesh(MeshOptions{4, 2, 0, 40});
    std::vector<SkinnedMeshTestSupport::Skinned> all;
    for (int i = 0; i < 50; ++i)
    {
        all.push_back(MakeSkinned(i % 2 ? blended : skinned, 4));
        SkinnedMeshTestSupport::Skinned& s = all.back();
        s.renderer->BecameVisible();
        if (i % 2)
            s.renderer->SetBlendShapeWeight(i % 4 == 1 ? 0 : 1, float(10 + i));
        for (size_t b = 0; b < s.bones.size(); ++b)
            s.bones[b]->GetTransformPtr()->SetPosition(Vector3f(0.1f * float(i), float(b) + 0.05f * float(i), 0));
    }
    CreateJobScheduler();
    for (int frame = 0; frame < 3; ++frame)
    {
        for (SkinnedMeshTestSupport::Skinned& s : all)
            s.bones[3]->GetTransformPtr()->SetRotation(Quaternionf(0, 0, std::sin(0.1f * float(frame)),
                                                                   std::cos(0.1f * float(frame))));
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes(1, nullptr);
        for (const SkinnedMeshTestSupport::Skinned& s : all)
            ExpectBufferHoldsSkinnedVertices(s);
    }
    DestroyJobScheduler();
}
} // namespace
