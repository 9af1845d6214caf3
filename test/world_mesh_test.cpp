// Turning polygon records into triangle lists and texture runs, sprite quads
// and skeletal poses: the arithmetic of the drawables, without a GL context.

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "Mesh.h"
#include "RoomMesh.h"
#include "SkeletalModel.h"
#include "Sprite.h"
#include "TextureManager.h"
#include "World.h"
#include "support/TestHelpers.h"

namespace {

const float pi = glm::pi<float>();

// Tile corner k sits at pixel (10k + tileNumber, 20k).
class TileTest : public ::testing::Test {
protected:
    // Clearing before and after each test makes tile numbers start at 0, so the tile added by the
    // n-th addTile call in a test is tile n-1, which is what uv() expects.
    void SetUp() override { TextureManager::clear(); }
    void TearDown() override { TextureManager::clear(); }

    // The tile's number is read before the tile is added, so corner k of tile 1 sits at pixel (10k
    // + 1, 20k). Fewer than four corners makes a tile that only a triangle can use.
    static void addTile(unsigned int page, unsigned int corners = 4) {
        TextureTile* tile = new TextureTile(0, page);
        const int number = TextureManager::numTiles();
        for (unsigned int k = 0; k < corners; k++)
            tile->add(TextureTileVertex(0, static_cast<int>(10 * k) + number, 0,
                                        static_cast<int>(20 * k)));
        TextureManager::addTile(tile);
    }
    // Expected coordinate of a corner, in pixels divided by 256: uv(1, 2) is (21, 40) / 256.
    static glm::vec2 uv(int tile, int corner) {
        return glm::vec2(10.0f * corner + tile, 20.0f * corner) / 256.0f;
    }
};

// Four distinct points, so any reordering of corners shows in the vertex list.
const glm::vec3 A(1, 0, 0), B(2, 0, 0), C(3, 0, 0), D(4, 0, 0);

// Kind 0 takes four corners and kind 1 takes three. Corners are read in the order 2, 1, 0, 3, so A
// B C D becomes C B A D. The quad is split into triangles (0, 1, 2) and (3, 0, 2), which share the
// diagonal 0–2. The triangle follows at indices 4, 5, 6.
TEST_F(TileTest, QuadAndTriangleCornersAreTakenTwoOneZeroThree) {
    addTile(0);
    addTile(0);
    // quad A B C D with tile 1, then triangle A B C with tile 0
    TexturedTriangles t = buildTexturedTriangles({0, 1}, {A, B, C, D, A, B, C}, {1, 0});
    EXPECT_EQ(t.vertices, (std::vector<glm::vec3>{C, B, A, D, C, B, A}));
    EXPECT_EQ(t.indices, (std::vector<unsigned short>{0, 1, 2, 3, 0, 2, 4, 5, 6}));
    EXPECT_EQ(t.uvs, (std::vector<glm::vec2>{uv(1, 2), uv(1, 1), uv(1, 0), uv(1, 3), uv(0, 2),
                                             uv(0, 1), uv(0, 0)}));
    EXPECT_EQ(t.skipped, 0u);
}

// Tile 0 is on page 3 and tile 1 is on page 4. Only the triangle with tile 1 and the triangle with
// tile 0 survive. The kept vertices are renumbered from 0 with no gap where the dropped quads
// were, and each vertex carries its tile's page.
TEST_F(TileTest, PolygonsNamingNoUsableTileAreDropped) {
    addTile(3);
    addTile(4, 3); // three corners: good for triangles only
    TexturedTriangles t = buildTexturedTriangles(
        {0, 1, 0, 1}, {A, B, C, D, A, B, C, A, B, C, D, A, B, C}, {7, 1, 1, 0});
    // Tile 7 does not exist; tile 1 cannot map a quad.
    EXPECT_EQ(t.skipped, 2u);
    EXPECT_EQ(t.vertices, (std::vector<glm::vec3>{C, B, A, C, B, A}));
    EXPECT_EQ(t.textures, (std::vector<unsigned int>{4, 4, 4, 3, 3, 3}));
    EXPECT_EQ(t.indices, (std::vector<unsigned short>{0, 1, 2, 3, 4, 5}));
}

// This is one quad more than the limit can hold. The extra quad counts as skipped, so no index
// past 65535 is ever produced for the unsigned short indices.
TEST_F(TileTest, VerticesPastTheSixteenBitLimitAreDropped) {
    addTile(0);
    const unsigned long quads = MAX_PREPARED_VERTICES / 4 + 1;
    std::vector<unsigned short> kinds(quads, 0);
    std::vector<glm::vec3> corners(quads * 4, A);
    std::vector<unsigned int> tiles(quads, 0);
    TexturedTriangles t = buildTexturedTriangles(kinds, corners, tiles);
    EXPECT_EQ(t.vertices.size(), MAX_PREPARED_VERTICES);
    EXPECT_EQ(t.skipped, 1u);
    // The last quad kept uses the last addressable vertex.
    EXPECT_EQ(std::vector<unsigned short>(t.indices.end() - 6, t.indices.end()),
              (std::vector<unsigned short>{65532, 65533, 65534, 65535, 65532, 65534}));
}

// Each run covers consecutive entries of the index list, given by start and count. A run ends
// wherever the page of the vertex changes. In "pages P Q P" the two page-5 stretches stay as
// separate runs, because runs are not merged across a gap. Empty input gives no runs.
TEST(TextureRuns, RunsFollowThePreparedOrderAndBreakOnEveryPageChange) {
    struct Case {
        const char* name;
        std::vector<unsigned short> indices;
        std::vector<unsigned int> pages; // per vertex
        std::vector<IndexRun> runs;
    } cases[] = {
        {"empty", {}, {}, {}},
        {"quad and triangle on one page",
         {0, 1, 2, 3, 0, 2, 4, 5, 6},
         {9, 9, 9, 9, 9, 9, 9},
         {{9, 0, 9}}},
        {"pages P Q P",
         {0, 1, 2, 3, 0, 2, 4, 5, 6, 7, 4, 6, 8, 9, 10, 11, 8, 10},
         {5, 5, 5, 5, 7, 7, 7, 7, 5, 5, 5, 5},
         {{5, 0, 6}, {7, 6, 6}, {5, 12, 6}}},
    };
    for (const Case& c : cases) {
        std::vector<IndexRun> runs = findTextureRuns(c.indices, c.pages);
        // This is an ASSERT, so a length mismatch stops the loop before c.runs is indexed past its
        // end.
        ASSERT_EQ(runs.size(), c.runs.size()) << c.name;
        for (unsigned long i = 0; i < runs.size(); i++) {
            EXPECT_EQ(runs[i].texture, c.runs[i].texture) << c.name << " run " << i;
            EXPECT_EQ(runs[i].start, c.runs[i].start) << c.name << " run " << i;
            EXPECT_EQ(runs[i].count, c.runs[i].count) << c.name << " run " << i;
        }
    }
}

TEST(MeshRecords, VertexIndexPastTheListThrowsOutOfRange) {
    const std::vector<glm::vec3> three = {A, B, C};
    // With three vertices, index 3 is out of range for a quad in the first list. Index 5 is out of
    // range in the fifth list.
    EXPECT_THROW(Mesh(three, {IndexedRectangle(0, 0, 1, 2, 3)}, {}, {}, {}), std::out_of_range);
    EXPECT_THROW(Mesh(three, {}, {}, {}, {IndexedColoredRectangle(0, 0, 1, 5, 0)}),
                 std::out_of_range);
    // A triangle's fourth index is never read.
    EXPECT_NO_THROW(Mesh(three, {}, {IndexedRectangle(0, 0, 1, 2, 99)}, {}, {}));

    // The first three fields of RoomVertexTR2 are the coordinates. Both records below are checked:
    // the one with two vertices throws on index 2.
    const std::vector<RoomVertexTR2> roomVertices = {{0, 0, 0, 0, 0, 0}, {1, 2, 3, 0, 0, 0}};
    EXPECT_THROW(RoomMesh(roomVertices, {}, {IndexedRectangle(0, 0, 1, 2, 0)}), std::out_of_range);
}

// Faces come one per polygon, quads first: textures are {6, 4}, and there are 4 + 3 = 7 corners.
// Unlike buildTexturedTriangles, corners keep their record order. Corner 1 is vertex 1, and corner
// 4 is the triangle's first index 3, which is (7, 8, 9).
TEST(MeshRecords, RoomMeshKeepsQuadsBeforeTrianglesWithFloatCorners) {
    const std::vector<RoomVertexTR2> v = {
        {0, 0, 0, 0, 0, 0}, {1, -2, 3, 0, 0, 0}, {4, 5, 6, 0, 0, 0}, {7, 8, 9, 0, 0, 0}};
    RoomMesh mesh(v, {IndexedRectangle(6, 0, 1, 2, 3)}, {IndexedRectangle(4, 3, 2, 1, 0)});
    EXPECT_EQ(mesh.getFaceIndices(), (std::vector<unsigned short>{0, 1}));
    EXPECT_EQ(mesh.getFaceTextures(), (std::vector<unsigned int>{6, 4}));
    ASSERT_EQ(mesh.getFaceCorners().size(), 7u);
    EXPECT_EQ(mesh.getFaceCorners()[1], glm::vec3(1, -2, 3));
    EXPECT_EQ(mesh.getFaceCorners()[4], glm::vec3(7, 8, 9));
}

// ---------------------------------------------------------------------------

TEST(SpriteQuad, SizeAndTextureCoordinatesFollowTheImage) {
    // The quad is centred on x and rises along negative y. In this example it is 60 units wide and
    // 124 tall. The corners are laid out like a prepared quad: two triangles (0, 1, 2) and (3, 0,
    // 2).
    SpriteQuad q = makeSpriteQuad(10, 20, 0x0FFF, 0x1FFF);
    const glm::vec3 p0(-30, 0, 0), p1(-30, -124, 0), p2(30, -124, 0), p3(30, 0, 0);
    const glm::vec2 uv0(0.046875f, 0.19921875f), uv1(0.046875f, 0.0859375f),
        uv2(0.09765625f, 0.0859375f), uv3(0.09765625f, 0.19921875f);
    const glm::vec3 vertices[6] = {p0, p1, p2, p3, p0, p2};
    const glm::vec2 uvs[6] = {uv0, uv1, uv2, uv3, uv0, uv2};
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(q.vertices[i], vertices[i]) << i;
        EXPECT_EQ(q.uvs[i], uvs[i]) << i;
    }
    // uvBounds packs (left, bottom, right, top) as uv0.x, uv0.y, uv2.x, uv2.y.
    EXPECT_EQ(q.uvBounds, glm::vec4(0.046875f, 0.19921875f, 0.09765625f, 0.0859375f));

    // Below 256 the image has no size: a flat quad, right edge left of the left one.
    SpriteQuad flat = makeSpriteQuad(10, 20, 0x00FF, 0x0100);
    EXPECT_EQ(flat.vertices[2], glm::vec3(0, -4, 0));
    EXPECT_FLOAT_EQ(flat.uvs[2].x, 10.0f / 256.0f);
    EXPECT_FLOAT_EQ(flat.uvs[1].x, 12.0f / 256.0f);
}

// ---------------------------------------------------------------------------

glm::mat4 rotation(glm::vec3 r) {
    // The product is Rz·Rx·Ry, so a point is turned about y first, then about x, then about z.
    const glm::mat4 I(1.0f);
    return glm::rotate(I, r.z, glm::vec3(0, 0, 1)) * glm::rotate(I, r.x, glm::vec3(1, 0, 0)) *
           glm::rotate(I, r.y, glm::vec3(0, 1, 0));
}

glm::mat4 local(glm::vec3 offset, glm::vec3 r) {
    // The offset's y is negated before translating, just as the frame start (10, 20, 30) becomes
    // (10, -20, 30). The rotation is applied inside the translation.
    return glm::translate(glm::mat4(1.0f), glm::vec3(offset.x, -offset.y, offset.z)) * rotation(r);
}

// Bone 0 is the frame's start translation times the bone's own rotation. Its offset (5, 5, 5) and
// its flag 2 have no effect.
TEST(SkeletalPose, FirstBoneIgnoresFlagAndOffset) {
    BoneFrame frame(glm::vec3(10, 20, 30));
    const glm::vec3 r(0.1f, 0.2f, 0.3f);
    frame.add(new BoneTag(0, glm::vec3(5, 5, 5), r, 2));
    ASSERT_EQ(frame.getPose().size(), 1u);
    expectMatrixNear(frame.getPose()[0],
                     glm::translate(glm::mat4(1.0f), glm::vec3(10, -20, 30)) * rotation(r), 1e-3f);
}

// From the table, flag 0 chains to the previous bone. Flag 2 also saves that parent, flag 1
// returns to the last saved one, and flag 3 does both. When a pop finds nothing saved, the parent
// is the frame's start matrix.
TEST(SkeletalPose, PushAndPopFlagsChooseTheParentBone) {
    const glm::vec3 o[4] = {{0, 0, 0}, {100, 0, 0}, {0, 200, 0}, {0, 0, 300}};
    const glm::vec3 r[4] = {{0, 0.5f, 0}, {0.25f, 0, 0}, {0, 0, 0.75f}, {0.1f, 0.1f, 0.1f}};
    struct Case {
        const char* name;
        std::vector<char> flags;
        std::vector<int> parent; // -1: the key frame's start matrix
    } cases[] = {
        {"chain", {0, 0, 0}, {-1, 0, 1}},
        {"push then pop", {0, 2, 1}, {-1, 0, 0}},
        {"pop and push keep the saved matrix", {0, 2, 3, 1}, {-1, 0, 0, 0}},
        {"more pops than pushes", {0, 1, 1}, {-1, -1, -1}},
    };
    const glm::mat4 start = glm::translate(glm::mat4(1.0f), glm::vec3(1, -2, 3));
    for (const Case& c : cases) {
        BoneFrame frame(glm::vec3(1, 2, 3));
        for (unsigned long i = 0; i < c.flags.size(); i++)
            frame.add(new BoneTag(0, o[i], r[i], c.flags[i]));
        const std::vector<glm::mat4>& pose = frame.getPose();
        ASSERT_EQ(pose.size(), c.flags.size()) << c.name;
        for (unsigned long i = 0; i < pose.size(); i++) {
            SCOPED_TRACE(std::string(c.name) + " bone " + std::to_string(i));
            // A frame built at (1, 2, 3) starts at translation (1, -2, 3), which is the value of
            // start here.
            const glm::mat4 parent = (c.parent[i] < 0) ? start : pose[c.parent[i]];
            const glm::mat4 own = (i == 0) ? rotation(r[0]) : local(o[i], r[i]);
            expectMatrixNear(pose[i], parent * own, 1e-3f);
        }
    }
}

// A quarter turn of pi/2 about y takes (1, 0, 0) to (0, 0, -1). An angle in degrees would not give
// this.
TEST(SkeletalPose, AnglesAreRadians) {
    BoneFrame frame(glm::vec3(0));
    frame.add(new BoneTag(0, glm::vec3(0), glm::vec3(0, pi / 2, 0), 0));
    const glm::vec4 turned = frame.getPose()[0] * glm::vec4(1, 0, 0, 1);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, -1.0f, 1e-6f);
}

// Construction holds one matrix, and push adds a copy of the top, giving 2. Popping to 0 leaves
// get() returning the start matrix. Further pop or push calls on the empty stack change nothing.
// replaceTop on an empty stack adds one entry.
TEST(MatrixStack, EmptyStackIgnoresPushAndPopAndYieldsTheStart) {
    const glm::mat4 start = glm::translate(glm::mat4(1.0f), glm::vec3(1, 2, 3));
    const glm::mat4 other = glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6));
    MatrixStack stack(start);
    stack.push();
    stack.replaceTop(other);
    EXPECT_EQ(stack.size(), 2u);
    stack.pop();
    EXPECT_EQ(stack.get(), start);
    stack.pop();
    stack.pop();
    stack.push();
    EXPECT_EQ(stack.size(), 0u);
    EXPECT_EQ(stack.get(), start);
    stack.replaceTop(other);
    EXPECT_EQ(stack.size(), 1u);
    EXPECT_EQ(stack.get(), other);
}

TEST(SkeletalModel, AnimationAndFrameIndicesAreGuarded) {
    // This empties the world, so the display calls below draw nothing whatever the model's meshes
    // are.
    getWorld().destroy();
    SkeletalModel model(1);
    AnimationFrame* animation = new AnimationFrame();
    animation->add(new BoneFrame(glm::vec3(0)));
    model.add(animation);
    EXPECT_EQ(model.size(), 1u);
    EXPECT_EQ(model.get(0).size(), 1u);
    EXPECT_EQ(model.get(0).get(0).size(), 0u);
    // A frame with zero bones draws nothing and passes every check.
    model.display(glm::mat4(1.0f), 0, 0, nullptr); // no bones: draws nothing

    EXPECT_ASSERTION(model.display(glm::mat4(1.0f), 1, 0, nullptr), "aframe < size\\(\\)");
    // An animation index of -1 fails the same bound check as 1.
    EXPECT_ASSERTION(model.display(glm::mat4(1.0f), -1, 0, nullptr), "aframe < size\\(\\)");
    EXPECT_ASSERTION(model.display(glm::mat4(1.0f), 0, 1, nullptr),
                     "bframe < get\\(aframe\\).size\\(\\)");
    EXPECT_ASSERTION(model.get(1), "i < animation.size\\(\\)");
    EXPECT_ASSERTION(model.get(0).get(2), "i < frame.size\\(\\)");
    EXPECT_ASSERTION(model.get(0).get(0).get(0), "i < tag.size\\(\\)");
}

} // namespace
