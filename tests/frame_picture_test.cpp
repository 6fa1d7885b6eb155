// The picture of a session's frame: the newest positions, the colours and shape the session asks
// for.
#include "studio/frame_picture.hpp"

#include <gtest/gtest.h>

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
    type(studio, "20s");  // the fast copy holds the newest state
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
    gatherPositions(studio.second()->cloth(), positions);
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
