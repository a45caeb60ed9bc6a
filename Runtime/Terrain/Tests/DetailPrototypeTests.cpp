// Detail prototypes turned into geometry and the detail texture atlas: the grass quad, mesh
// prototypes and their refusals, shared rectangles, refreshes, the script form and the atlas a
// preload list prepares.

#include "Runtime/Core/Tests/LogRecorder.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Terrain/DetailPrototypeScripting.h"
#include "Runtime/Terrain/Tests/DetailTestSupport.h"

#include <functional>
#include <string>
#include <vector>

namespace DetailPrototypeTestsDetail
{
const ColorRGBA32 kGrassGreen{30, 200, 40, 255};
const ColorRGBA32 kPoppyRed{220, 20, 20, 255};

bool InsideRect(const Vector2f& uv, const Rectf& r)
{
    return uv.x >= r.x - 1e-6f && uv.x <= r.x + r.width + 1e-6f && uv.y >= r.y - 1e-6f && uv.y <= r.y + r.height + 1e-6f;
}

const std::vector<Vector3f> kTriangle = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, 1, 0)};
} // namespace DetailPrototypeTestsDetail

using DetailPrototypeTestsDetail::kGrassGreen;
using DetailPrototypeTestsDetail::kPoppyRed;
using DetailPrototypeTestsDetail::kTriangle;
using DetailPrototypeTestsDetail::InsideRect;

class DetailPrototypeTest : public DetailTest
{
};

// The prototype cases as one table: each row sets prototypes on a fresh terrain data and checks
// the geometry and rectangles the refresh leaves.
TEST_F(DetailPrototypeTest, PrototypeGeometryAndAtlasRectangles)
{
    struct Row
    {
        const char* name;
        std::function<void()> run;
    };
    const Row rows[] = {
        {"a texture prototype: the quad, 6 indices, uvs inside its rectangle, bottom alpha 0",
         [&] {
             TerrainData* data = MakeDetailTerrain(2, 8);
             DetailDatabase& d = data->GetDetailDatabase();
             d.SetDetailPrototypes({Grass(MakeSolidTexture(8, 8, kGrassGreen)), Grass(MakeSolidTexture(16, 8, kPoppyRed))});
             ASSERT_NE(d.GetAtlasTexture(), nullptr);
             EXPECT_EQ(d.GetAtlasTexture()->GetHideFlags(), 13);
             EXPECT_EQ(d.GetAtlasTexture()->GetWrapMode(), int(kTexWrapClamp));
             for (size_t i = 0; i < 2; ++i)
             {
                 const DetailPrototype& p = d.GetDetailPrototypes()[i];
                 ASSERT_EQ(p.vertices.size(), 4u);
                 EXPECT_EQ(p.triangles, (std::vector<uint16_t>{0, 1, 2, 2, 3, 0}));
                 EXPECT_EQ(p.vertices[1], Vector3f(-0.5f, 1, 0));
                 EXPECT_EQ(p.colors[0].a, 0);
                 EXPECT_EQ(p.colors[3].a, 0);
                 EXPECT_EQ(p.colors[1].a, 255);
                 const Rectf r = d.GetAtlasRects()[i];
                 EXPECT_GT(r.width, 0.0f);
                 for (const Vector2f& uv : p.uvs)
                     EXPECT_TRUE(InsideRect(uv, r)) << uv.x << ", " << uv.y;
                 // The quad's corners reach the rectangle's corners.
                 EXPECT_NEAR(p.uvs[2].x, r.x + r.width, 1e-6f);
                 EXPECT_NEAR(p.uvs[2].y, r.y + r.height, 1e-6f);
             }
             EXPECT_NE(d.GetAtlasRects()[0].x + d.GetAtlasRects()[0].y, d.GetAtlasRects()[1].x + d.GetAtlasRects()[1].y);
             EXPECT_FALSE(d.AreDetailPrototypesDirty());
         }},
        {"a renderer with two materials yields nothing; the others are built",
         [&] {
             TerrainData* data = MakeDetailTerrain(2, 8);
             DetailPrototype mesh;
             mesh.usePrototypeMesh = 1;
             mesh.prototype = PPtr<GameObject>(MakeMeshPrototypeObject(MakeMesh(kTriangle, {0, 1, 2}), 2));
             data->GetDetailDatabase().SetDetailPrototypes({Grass(MakeSolidTexture(8, 8, kGrassGreen)), mesh});
             const auto& p = data->GetDetailDatabase().GetDetailPrototypes();
             EXPECT_EQ(p[0].vertices.size(), 4u);
             EXPECT_TRUE(p[1].vertices.empty());
             EXPECT_TRUE(p[1].triangles.empty());
             EXPECT_EQ(data->GetDetailDatabase().GetAtlasRects()[1].width, 0.0f);
         }},
        {"a mesh without colours gets white, without normals up; colours and normals are copied",
         [&] {
             TerrainData* data = MakeDetailTerrain(2, 8);
             DetailPrototype plain, coloured;
             plain.usePrototypeMesh = coloured.usePrototypeMesh = 1;
             plain.prototype = PPtr<GameObject>(MakeMeshPrototypeObject(MakeMesh(kTriangle, {0, 1, 2}), 1));
             const std::vector<ColorRGBA32> colors(3, ColorRGBA32{10, 20, 30, 40});
             const std::vector<Vector3f> normals(3, Vector3f(1, 0, 0));
             coloured.prototype =
                 PPtr<GameObject>(MakeMeshPrototypeObject(MakeMesh(kTriangle, {0, 1, 2}, colors, normals), 1));
             data->GetDetailDatabase().SetDetailPrototypes({plain, coloured});
             const auto& p = data->GetDetailDatabase().GetDetailPrototypes();
             ASSERT_EQ(p[0].colors.size(), 3u);
             EXPECT_EQ(PackedColor(p[0].colors[2]), PackedColor(ColorRGBA32{255, 255, 255, 255}));
             EXPECT_EQ(p[0].normals[1], Vector3f(0, 1, 0));
             EXPECT_EQ(PackedColor(p[1].colors[2]), PackedColor(ColorRGBA32{10, 20, 30, 40}));
             EXPECT_EQ(p[1].normals[1], Vector3f(1, 0, 0));
             EXPECT_EQ(p[1].vertices[1], Vector3f(1, 0, 0));
             EXPECT_EQ(p[1].triangles, (std::vector<uint16_t>{0, 1, 2}));
         }},
        {"meshes that cannot be used: no uvs, no triangles, no filter, no material, no game object",
         [&] {
             TerrainData* data = MakeDetailTerrain(2, 8);
             std::vector<DetailPrototype> list(5);
             for (DetailPrototype& p : list)
                 p.usePrototypeMesh = 1;
             list[0].prototype = PPtr<GameObject>(MakeMeshPrototypeObject(MakeMesh(kTriangle, {0, 1, 2}, {}, {}, false), 1));
             list[1].prototype = PPtr<GameObject>(MakeMeshPrototypeObject(MakeMesh(kTriangle, {}), 1));
             list[2].prototype = PPtr<GameObject>(MakeMeshPrototypeObject(nullptr, 1));
             list[3].prototype = PPtr<GameObject>(MakeMeshPrototypeObject(MakeMesh(kTriangle, {0, 1, 2}), 0));
             // A prototype mesh flag without a game object but with a texture: not the quad either.
             list[4].prototypeTexture = PPtr<Texture2D>(MakeSolidTexture(4, 4, kGrassGreen));
             data->GetDetailDatabase().SetDetailPrototypes(list);
             for (const DetailPrototype& p : data->GetDetailDatabase().GetDetailPrototypes())
                 EXPECT_TRUE(p.vertices.empty() && p.uvs.empty() && p.triangles.empty());
         }},
        {"two prototypes of one texture share one rectangle",
         [&] {
             TerrainData* data = MakeDetailTerrain(2, 8);
             Texture2D* texture = MakeSolidTexture(8, 8, kGrassGreen);
             data->GetDetailDatabase().SetDetailPrototypes(
                 {Grass(texture), Grass(MakeSolidTexture(8, 8, kPoppyRed)), Grass(texture, 0)});
             const auto& rects = data->GetDetailDatabase().GetAtlasRects();
             EXPECT_EQ(rects[0].x, rects[2].x);
             EXPECT_EQ(rects[0].y, rects[2].y);
             EXPECT_EQ(rects[0].width, rects[2].width);
             EXPECT_FALSE(rects[0].x == rects[1].x && rects[0].y == rects[1].y);
         }},
        {"refreshing twice remaps only freshly built uvs",
         [&] {
             TerrainData* data = MakeDetailTerrain(2, 8);
             DetailDatabase& d = data->GetDetailDatabase();
             d.SetDetailPrototypes({Grass(MakeSolidTexture(8, 8, kGrassGreen)), Grass(MakeSolidTexture(8, 8, kPoppyRed))});
             const std::vector<Vector2f> first = d.GetDetailPrototypes()[1].uvs;
             d.RefreshPrototypes();
             d.RefreshPrototypes();
             EXPECT_EQ(d.GetDetailPrototypes()[1].uvs, first);
         }},
        {"a prototype mesh above 65,535 vertices is refused with one error naming its game object",
         [&] {
             TerrainData* data = MakeDetailTerrain(2, 8);
             // Scripts cannot make such a mesh; a builder resizing the vertex data directly can.
             Mesh* huge = MakeMesh(kTriangle, {0, 1, 2});
             huge->ResizeVerticesForChannels(70000, huge->GetAvailableChannels());
             GameObject* go = MakeMeshPrototypeObject(huge, 1);
             go->SetName("Huge Fern");
             DetailPrototype mesh;
             mesh.usePrototypeMesh = 1;
             mesh.prototype = PPtr<GameObject>(go);
             LogRecorder log;
             data->GetDetailDatabase().SetDetailPrototypes({mesh});
             EXPECT_TRUE(data->GetDetailDatabase().GetDetailPrototypes()[0].vertices.empty());
             ASSERT_EQ(log.Messages().size(), 1u);
             EXPECT_NE(log.Messages()[0].find("'Huge Fern'"), std::string::npos) << log.Messages()[0];
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        row.run();
    }
}

// Replacing the prototypes tells the users ReloadAll once.
TEST_F(DetailPrototypeTest, SettingPrototypesRefreshesAndReloadsTheUsers)
{
    TerrainData* data = MakeDetailTerrain(2, 8);
    GameObject* user = MakeUser();
    data->AddUser(user);
    TerrainNotices::Clear();
    data->GetDetailDatabase().SetDetailPrototypesDirty();
    data->GetDetailDatabase().SetDetailPrototypes({Grass(MakeSolidTexture(4, 4, kGrassGreen))});
    EXPECT_FALSE(data->GetDetailDatabase().AreDetailPrototypesDirty());
    EXPECT_EQ(TerrainNotices::All(),
              (std::vector<TerrainNotice>{{user->GetInstanceID(), int(TerrainChangedFlags::ReloadAll)}}));
}

// The script form: a component handle in the prototype field becomes no prototype (and the mesh
// flag then clears the layer at the next refresh); the lightmap factor, which scripts do not see,
// keeps the record's value; references resolve to null when their objects are gone.
TEST_F(DetailPrototypeTest, TheScriptFormKeepsOnlyGameObjectsAndTextures)
{
    GameObject* go = MakeMeshPrototypeObject(MakeMesh(kTriangle, {0, 1, 2}), 1);
    Texture2D* texture = MakeSolidTexture(4, 4, kGrassGreen);
    Component* component = go->GetComponentPtrAtIndex(0);
    EXPECT_EQ(DetailPrototypeObjectInstanceID(go), go->GetInstanceID());
    EXPECT_EQ(DetailPrototypeObjectInstanceID(component), 0);
    EXPECT_EQ(DetailPrototypeObjectInstanceID(texture), 0);
    EXPECT_EQ(DetailTextureInstanceID(texture), texture->GetInstanceID());
    EXPECT_EQ(DetailTextureInstanceID(go), 0);

    ScriptDetailPrototype script{};
    script.healthyColor = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    script.minWidth = 3;
    script.maxHeight = 7;
    script.noiseSpread = 0.5f;
    script.renderMode = 1;
    script.usePrototypeMesh = 1;
    DetailPrototype record;
    record.lightmapFactor = 0.25f;
    DetailPrototypeFromObjects(component, go, script, record);
    EXPECT_EQ(record.prototype.GetInstanceID(), 0);
    EXPECT_EQ(record.prototypeTexture.GetInstanceID(), 0);
    EXPECT_EQ(record.lightmapFactor, 0.25f);
    EXPECT_EQ(record.minWidth, 3.0f);
    EXPECT_EQ(record.maxHeight, 7.0f);
    EXPECT_EQ(record.renderMode, 1);
    EXPECT_EQ(record.healthyColor.b, 0.3f);

    TerrainData* data = MakeDetailTerrain(2, 8);
    DetailDatabase& d = data->GetDetailDatabase();
    DetailPrototype built;
    built.usePrototypeMesh = 1;
    built.prototype = PPtr<GameObject>(go);
    d.SetDetailPrototypes({built});
    ASSERT_EQ(d.GetDetailPrototypes()[0].vertices.size(), 3u);
    DetailPrototypeFromObjects(component, nullptr, script, d.GetDetailPrototypesForWriting()[0]);
    d.RefreshPrototypes();
    EXPECT_TRUE(d.GetDetailPrototypes()[0].vertices.empty());

    Texture2D* gone = MakeSolidTexture(4, 4, kPoppyRed);
    DetailPrototype withGone;
    withGone.prototypeTexture = PPtr<Texture2D>(gone);
    DeleteObjectAndUnpersist(gone);
    ScriptDetailPrototype back{};
    DetailPrototypeToScript(withGone, back);
    EXPECT_EQ(back.prototype, nullptr);
    EXPECT_EQ(back.prototypeTexture, nullptr);
    EXPECT_EQ(back.minWidth, withGone.minWidth);
    EXPECT_EQ(back.renderMode, 2);
}

// The loading-thread atlas from a preload list: none when an entry does not resolve (the next
// refresh packs one on the main thread); prototypes past a short list get (0, 0, 0, 0).
TEST_F(DetailPrototypeTest, APreloadListPreparesTheAtlasOrLeavesItToTheMainThread)
{
    Texture2D* green = MakeSolidTexture(8, 8, kGrassGreen);
    Texture2D* red = MakeSolidTexture(8, 8, kPoppyRed);
    {
        TerrainData* data = MakeDetailTerrain(2, 8);
        DetailDatabase& d = data->GetDetailDatabase();
        d.GetDetailPrototypesForWriting() = {Grass(green), Grass(red)};
        d.GetPreloadTextureAtlasDataForWriting() = {PPtr<Texture2D>(green),
                                                                                     PPtr<Texture2D>(123456789)};
        d.PrepareAtlasOnLoadingThread();
        EXPECT_EQ(d.GetAtlasTexture(), nullptr);
        d.RefreshPrototypesIfDirty();
        ASSERT_NE(d.GetAtlasTexture(), nullptr);
        EXPECT_NE(d.GetAtlasTexture()->GetInstanceID(), 0);
        EXPECT_GT(d.GetAtlasRects()[1].width, 0.0f);
    }
    {
        TerrainData* data = MakeDetailTerrain(2, 8);
        DetailDatabase& d = data->GetDetailDatabase();
        d.GetDetailPrototypesForWriting() = {Grass(green), Grass(red)};
        d.GetPreloadTextureAtlasDataForWriting() = {PPtr<Texture2D>(green)};
        d.PrepareAtlasOnLoadingThread();
        ASSERT_NE(d.GetAtlasTexture(), nullptr);
        EXPECT_EQ(d.GetAtlasTexture()->GetInstanceID(), 0) << "not registered on the loading thread";
        Texture2D* atlas = d.GetAtlasTexture();
        d.SetDetailPrototypesDirty();
        d.RefreshPrototypesIfDirty();
        EXPECT_EQ(d.GetAtlasTexture(), atlas);
        EXPECT_NE(atlas->GetInstanceID(), 0);
        EXPECT_EQ(atlas->GetHideFlags(), 13);
        EXPECT_EQ(atlas->GetWrapMode(), int(kTexWrapClamp));
        EXPECT_TRUE(atlas->IsUploaded());
        const Rectf first = d.GetAtlasRects()[0];
        EXPECT_GT(first.width, 0.0f);
        EXPECT_NEAR(d.GetDetailPrototypes()[0].uvs[2].x, first.x + first.width, 1e-6f);
        const Rectf second = d.GetAtlasRects()[1];
        EXPECT_EQ(second.width + second.height + second.x + second.y, 0.0f);
        for (const Vector2f& uv : d.GetDetailPrototypes()[1].uvs)
            EXPECT_EQ(uv, Vector2f(0, 0));
    }
}
