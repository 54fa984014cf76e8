/*
 * Pins how long texts are shortened for messages: the limit counts bytes, the cut moves back to a
 * whole UTF-8 character, and three dots are added only when something was dropped.
 */
#include <gtest/gtest.h>

#include "brenox/util/text.h"

namespace brenox::util {
namespace {

TEST(UtilTextTest, ExcerptCutsLongTextsForMessages) {
    const struct {
        std::string text;
        std::size_t max;
        std::string excerpt;
    } cases[] = {
        {"", 40, ""},
        {"1G3", 40, "1G3"},
        {std::string(40, 'a'), 40, std::string(40, 'a')},
        {std::string(41, 'a'), 40, std::string(40, 'a') + "..."},
        {std::string(1'000'000, 'a'), 40, std::string(40, 'a') + "..."},
        {"abcdef", 3, "abc..."},
        // Never half a UTF-8 sequence: "é" is C3 A9.
        {"ab\xC3\xA9xyz", 3, "ab..."},
        {"ab\xC3\xA9xyz", 4, "ab\xC3\xA9..."},
        {"abc\xE2\x82\xACxyz", 5, "abc..."},
    };
    // With a limit of 5, "abc" and two of the three bytes of E2 82 AC would fit, so the cut moves
    // back to 3.
    for (const auto& c : cases) {
        EXPECT_EQ(excerpt(c.text, c.max), c.excerpt) << c.text.substr(0, 50);
    }
    EXPECT_EQ(excerpt(std::string(100, 'x')).size(), kExcerptChars + 3);
    EXPECT_EQ(quotedExcerpt("1G3"), "'1G3'");
    EXPECT_EQ(quotedExcerpt(std::string(100, 'x')), "'" + std::string(40, 'x') + "...'");
}

}  // namespace
}  // namespace brenox::util
