// The picture of a session's frame: the newest positions, the colours and shape the session asks
// for, and the ground and the sphere of its lab.
#include "studio/frame_picture.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "picture/palette.hpp"
#include "studio/studio.hpp"

namespace clothsim {
namespace {

void type(Studio& studio, const std::string& keys) {
    for (const char key : keys) studio.key(static_cast<unsigned char>(key));
}

// The colours per particle that the mesh makes of the cells' colours.
std::vector<float> particleColours(const Cloth& cloth, const std::vector<CellColour>& cells) {
    std::vector<float> rgb;
    vertexColours(cloth.rows, cloth.columns, cells, rgb);
    return rgb;
}

TEST(FramePicture, ShowsTheNewestClothInTheColoursAndShapeOfTheSession) {
    Studio studio(*findScene("tablecloth_air_hires"));
    type(studio, std::string(20, 's'));  // twenty steps: the fast copy holds the newest state
    FramePicture picture;
    picture.update(studio);
    const Cloth& cloth = studio.state().cloth();
    GridPositions positions;
    gatherPositions(cloth, positions);
    EXPECT_EQ(picture.mesh().positions.xyz, positions.xyz);
    std::vector<CellColour> grid;
    gridColours(cloth, grid);
    EXPECT_EQ(picture.mesh().colours(), particleColours(cloth, grid));
    EXPECT_EQ(picture.mesh().shape(), CellShape::filled);

    type(studio, "c");
    picture.update(studio);
    std::vector<float> strains;
    std::vector<CellColour> strained;
    strainColours(cloth, strains, strained);
    EXPECT_EQ(picture.mesh().colours(), particleColours(cloth, strained));

    type(studio, "w");
    picture.update(studio);
    EXPECT_EQ(picture.mesh().shape(), CellShape::outlines);
    std::vector<float> outlines;
    cellVertices(cloth, strained, CellShape::outlines, outlines);
    EXPECT_EQ(picture.mesh().lineVertices(), outlines);
}

// The picture's ground and sphere are those of the cloth.
void expectObstaclesOf(const Cloth& cloth, const FramePicture& picture) {
    ObstacleMesh expected;
    expected.update(cloth);
    EXPECT_EQ(picture.obstacles().positions(), expected.positions());
    EXPECT_EQ(picture.obstacles().colours(), expected.colours());
    EXPECT_EQ(picture.obstacles().triangles(), expected.triangles());
    EXPECT_EQ(picture.obstacles().lineVertices(), expected.lineVertices());
}

// The ground and the sphere as the lab sets them, laid out again only when they change: not for a
// step, nor for a new grid over the same extent; gone with the scene's own values.
TEST(FramePicture, LaysOutTheObstaclesOfTheLabWhenTheyChange) {
    Studio studio(*findScene("tablecloth"));
    FramePicture picture;
    picture.update(studio);
    EXPECT_TRUE(picture.obstacles().empty()) << "the scenes have no obstacles of their own";

    ASSERT_TRUE(studio.set("ground", "1"));
    ASSERT_TRUE(studio.set("sphereRadius", "2"));
    picture.update(studio);
    ASSERT_FALSE(picture.obstacles().empty());
    expectObstaclesOf(studio.state().cloth(), picture);
    const std::uint64_t generation = picture.obstacles().generation();

    type(studio, std::string(20, 's'));  // the fast copy holds the newest state
    ASSERT_NE(studio.state().fastCloth(), nullptr);
    picture.update(studio);
    ASSERT_TRUE(studio.set("resolution", "20"));
    picture.update(studio);
    EXPECT_EQ(picture.obstacles().generation(), generation);

    ASSERT_TRUE(studio.set("sphereY", "3"));
    picture.update(studio);
    EXPECT_EQ(picture.obstacles().generation(), generation + 1);
    expectObstaclesOf(studio.state().cloth(), picture);

    studio.restore(*findParameter("ground"));
    studio.restore(*findParameter("sphereRadius"));
    picture.update(studio);
    EXPECT_TRUE(picture.obstacles().empty());
}

// While the session compares, the picture holds the second cloth's grid lines in its colour, from
// its newest positions; without a second cloth, none.
TEST(FramePicture, DrawsTheSecondClothAsTheLinesOfItsGrid) {
    Studio studio(*findScene("flag"));
    FramePicture picture;
    picture.update(studio);
    EXPECT_TRUE(picture.secondLines().empty());
    ASSERT_TRUE(studio.set("compare", "1"));
    ASSERT_TRUE(studio.set("compare.resolution", "5"));
    type(studio, "sss");
    picture.update(studio);
    GridPositions positions;
    gatherPositions(studio.cloth(1).state.cloth(), positions);
    std::vector<float> lines;
    gridLines(positions, secondClothColour, lines);
    EXPECT_EQ(picture.secondLines(), lines);
    EXPECT_EQ(lines.size(), 2U * 5U * 4U * 2U * floatsPerVertex);
    ASSERT_TRUE(studio.set("compare", "0"));
    picture.update(studio);
    EXPECT_TRUE(picture.secondLines().empty());
}

}  // namespace
}  // namespace clothsim
