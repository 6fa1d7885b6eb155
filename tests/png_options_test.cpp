// Parsing of the picture options: --png, --frames, --size, and how they change where the state goes.
#include "options.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace clothsim {
namespace {

// Each case's arguments are passed as they stand, with no program name in front, and the scene
// name may come before or after the options.
Options parse(const std::vector<std::string>& args) { return parseOptions(args); }

// One accepted command line with the options it should yield; an empty optional means the option
// was not given, so comparing optionals checks both whether it was set and its value.
struct Accepted {
    std::vector<std::string> args;
    std::optional<std::string> png;
    std::optional<std::string> frames;
    std::optional<ImageSize> size;
    // Stays empty unless --state is given: --png or --frames alone do not set it.
    std::optional<std::string> state;
};

// The cases cover both the "--opt=value" and "--opt value" forms, and both ends of the size range.
// Leading zeros are read as a number, so 8192x0001 gives 8192 by 1.
TEST(PictureOptions, Accepted) {
    const Accepted cases[] = {
        // Pictures alone: nothing goes to standard output.
        {{"tablecloth", "--png", "a.png"}, "a.png", {}, {}, {}},
        {{"--frames=out", "tablecloth"}, {}, "out", {}, {}},
        {{"tablecloth", "--frames", "out/", "--png=b.png"}, "b.png", "out/", {}, {}},
        // Asked for explicitly, the state still goes where it is told.
        {{"tablecloth", "--png", "a.png", "--state", "-"}, "a.png", {}, {}, "-"},
        // A picture may go to standard output itself.
        {{"tablecloth", "--png", "-"}, "-", {}, {}, {}},
        {{"tablecloth", "--png", "a.png", "--size", "640x480"}, "a.png", {}, ImageSize{640, 480}, {}},
        {{"tablecloth", "--size=1x8192", "--frames", "f"}, {}, "f", ImageSize{1, 8192}, {}},
        {{"tablecloth", "--size", "8192x0001", "--png", "a.png"}, "a.png", {}, ImageSize{8192, 1}, {}},
    };
    for (const Accepted& c : cases) {
        // Prints the argument list so that a failing expectation names its case.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const Options options = parse(c.args);
        EXPECT_EQ(options.pngPath, c.png);
        EXPECT_EQ(options.framesDir, c.frames);
        EXPECT_EQ(options.size, c.size);
        EXPECT_EQ(options.statePath, c.state);
    }
}

// One refused command line and the text its UsageError must contain.
struct Rejected {
    std::vector<std::string> args;
    // Matched with find, so a case may give only the reason, without the quoted value in front.
    std::string message;  // part of the one-line message
};

TEST(PictureOptions, Rejected) {
    // Shared reasons for --size. The first case of each group also checks the "bad --size '...'"
    // prefix that quotes the value as given.
    const std::string syntax = "expected WIDTHxHEIGHT in pixels, e.g. 640x480";
    const std::string range = "width and height must be 1 to 8192";
    // The last case puts an escape byte inside the size; the expected message shows it as \x1B, so
    // the quoted value stays printable and on one line.
    const Rejected cases[] = {
        {{"tablecloth", "--png", "a.png", "--size", "640X480"}, "bad --size '640X480': " + syntax},
        {{"tablecloth", "--png", "a.png", "--size", "640"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "640x"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "x480"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "640x480x2"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "+640x480"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "640 x480"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "64.0x480"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "-640x480"}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", ""}, syntax},
        {{"tablecloth", "--png", "a.png", "--size", "0x480"}, "bad --size '0x480': " + range},
        {{"tablecloth", "--png", "a.png", "--size", "640x0"}, range},
        {{"tablecloth", "--png", "a.png", "--size", "8193x480"}, range},
        // Far past any integer type: still the range message, no overflow.
        {{"tablecloth", "--png", "a.png", "--size", "99999999999999999999999x1"}, range},
        {{"tablecloth", "--png", "a.png", "--size"}, "option --size needs a value"},
        {{"tablecloth", "--size", "640x480"}, "option --size needs --png or --frames"},
        {{"tablecloth", "--png", "a.png", "--size", "1x1", "--size", "2x2"}, "option --size is given twice"},
        {{"tablecloth", "--png", "a.png", "--png", "b.png"}, "option --png is given twice"},
        {{"tablecloth", "--png="}, "option --png needs a file name"},
        {{"tablecloth", "--png"}, "option --png needs a value"},
        {{"tablecloth", "--frames", "a", "--frames", "b"}, "option --frames is given twice"},
        {{"tablecloth", "--frames="}, "option --frames needs a directory"},
        {{"tablecloth", "--frames", "-"}, "option --frames needs a directory"},
        {{"tablecloth", "--png", "out", "--state", "out"}, "--state and --png both name 'out'"},
        {{"tablecloth", "--png", "-", "--stats", "-"}, "--stats and --png both name '-'"},
        {{"tablecloth", "--png", "a.png", "--size",
          "6\x1b"
          "40x480"},
         "bad --size '6\\x1B40x480'"},
    };
    for (const Rejected& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        try {
            // If parse returns, the case is recorded as a failure and the loop moves on. An
            // exception other than UsageError is not caught and ends the test as a failure.
            parse(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const UsageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // Every usage message must be a single line, including those that quote what was
            // typed.
            EXPECT_EQ(std::string(e.what()).find('\n'), std::string::npos) << e.what();
        }
    }
}

}  // namespace
}  // namespace clothsim
