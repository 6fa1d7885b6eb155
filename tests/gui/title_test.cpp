/*
 * Checks that windowTitle turns UTF-8 text into Latin-1, one byte per character. The parameterised
 * cases give each input with its expected bytes: ASCII, empty text, the ends of Latin-1,
 * characters beyond it, and malformed input, whose bytes come out as the listed '?' marks. The
 * last test sends each scene's title through windowTitle and back through latin1ToUtf8, and
 * expects the original text.
 */
#include "picture/title.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model/scene.hpp"

namespace clothsim {
namespace {

// Latin-1 text back to UTF-8, to check that a conversion lost nothing.
std::string latin1ToUtf8(const std::string& latin1) {
    std::string utf8;
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        // Bytes below 0x80 are the same in both encodings; any higher byte takes two UTF-8 bytes,
        // e.g. 0xF6 gives 0xC0|3 = 0xC3 and 0x80|0x36 = 0xB6.
        if (byte < 0x80u) {
            utf8 += c;
        } else {
            utf8 += static_cast<char>(0xC0u | (byte >> 6));
            utf8 += static_cast<char>(0x80u | (byte & 0x3Fu));
        }
    }
    return utf8;
}

struct TitleCase {
    const char* what;
    std::string utf8;
    std::string latin1;
};

class WindowTitle : public testing::TestWithParam<TitleCase> {};

TEST_P(WindowTitle, IsOneLatin1BytePerCharacter) {
    EXPECT_EQ(windowTitle(GetParam().utf8), GetParam().latin1);
}

// The lambda names each case after `what`, so those names must stay unique and valid test names.
INSTANTIATE_TEST_SUITE_P(
    Cases, WindowTitle,
    testing::Values(TitleCase{"ascii", "Tischdecke mit Luftwiderstand", "Tischdecke mit Luftwiderstand"},
                    TitleCase{"empty", "", ""},
                    TitleCase{"umlaut", "Fahne    **hohe Aufl\xC3\xB6sung**",
                              "Fahne    **hohe Aufl\xF6sung**"},
                    TitleCase{"latin1Ends", "\xC2\x80|\xC2\xA0|\xC3\xBF", "\x80|\xA0|\xFF"},
                    TitleCase{"beyondLatin1", "\xE2\x82\xAC 5 \xF0\x9F\x98\x80!", "? 5 ?!"},
                    TitleCase{"strayContinuation",
                              "a\x80"
                              "b",
                              "a?b"},
                    TitleCase{"truncatedAtEnd", "ab\xC3", "ab?"},
                    TitleCase{"truncatedBeforeAscii",
                              "\xE2\x82"
                              "A",
                              "??A"},
                    TitleCase{"overlong",
                              "\xC0\xAF"
                              "x",
                              "??x"},
                    TitleCase{"invalidLead", "\xFF\xF5", "??"}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.what); });

TEST(WindowTitle, KeepsEveryCharacterOfEverySceneTitle) {
    for (const Scene& scene : allScenes()) {
        const std::string converted = windowTitle(scene.title);
        EXPECT_EQ(latin1ToUtf8(converted), scene.title) << scene.name;
    }
}

}  // namespace
}  // namespace clothsim
