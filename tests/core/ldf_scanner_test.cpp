// The scanner both LDF readers stand on: lines, tokens and sections, comments and quoted texts,
// a text cut short.
#include "ldf_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brenox/db/physical_values.h"

namespace {

using brenox::db::ldf::LdfLines;
using brenox::db::ldf::LdfTokens;

// Collects the half-open range [from, to) so a failed comparison prints the whole token list. The
// views own no characters, so the scanned text must outlive the result.
std::vector<std::string_view> tokensOf(const LdfTokens& t, std::size_t from, std::size_t to) {
    std::vector<std::string_view> out;
    for (std::size_t i = from; i < to; ++i) out.push_back(t[i]);
    return out;
}

TEST(LdfScanner, LinesAndTheirNumbers) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string_view> all;      // every line
        std::vector<std::string_view> content;  // without blank and comment lines
    };
    const Case cases[] = {
        {"LF, CRLF and CR end lines", "a\nb\r\nc\rd", {"a", "b", "c", "d"}, {"a", "b", "c", "d"}},
        {"a final line end opens an empty line", "a\n", {"a", ""}, {"a"}},
        {"CR CR LF is two line ends", "a\r\r\nb", {"a", "", "b"}, {"a", "b"}},
        {"blank and comment lines are no content",
         "  // x\n/* y */\n\t\nSignals {",
         {"  // x", "/* y */", "\t", "Signals {"},
         {"Signals {"}},
        {"a comment after content stays", "a: 8; // x", {"a: 8; // x"}, {"a: 8; // x"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> all, content;
        std::string_view line;
        // Each walk needs its own LdfLines, because the loop runs a scanner until it has no line
        // left. For "a\n" this walk yields "a" and "", the content walk only "a".
        for (LdfLines lines(c.text); lines.next(line);) all.push_back(line);
        for (LdfLines lines(c.text); lines.nextContent(line);) content.push_back(line);
        EXPECT_EQ(all, c.all) << c.what;
        EXPECT_EQ(content, c.content) << c.what;
    }
    LdfLines lines("x\r\n\r\ny");
    std::string_view line;
    ASSERT_TRUE(lines.nextContent(line));
    EXPECT_EQ(lines.number(), 1u);
    ASSERT_TRUE(lines.nextContent(line));
    EXPECT_EQ(lines.number(), 3u);
}

TEST(LdfScanner, TokensKeepQuotedTextsAndDropComments) {
    struct Case {
        const char* what;
        std::string text;
        std::vector<std::string_view> tokens;
    };
    const Case cases[] = {
        {"punctuation one character each",
         "a:8,{1,2};x=1",
         {"a", ":", "8", ",", "{", "1", ",", "2", "}", ";", "x", "=", "1"}},
        {"a quoted text with ; and // is one token",
         "u = \"a;b // c\";",
         {"u", "=", "\"a;b // c\"", ";"}},
        {"a block comment over lines", "a /* b;\n c */ d", {"a", "d"}},
        {"a line comment ends at LF", "a // b;\nc", {"a", "c"}},
        {"a line comment ends at CR", "a // b;\rc;\r", {"a", "c", ";"}},
        {"an open quote runs to the end", "a \"b;c", {"a", "\"b;c"}},
        {"an open block comment runs to the end", "a /* b", {"a"}},
    };
    for (const Case& c : cases) {
        // The quote marks stay part of a token, and a comment takes its own ";" with it: "a //
        // b;\rc;\r" leaves only the ";" after c.
        const LdfTokens t(c.text);
        EXPECT_EQ(tokensOf(t, 0, t.size()), c.tokens) << c.what;
    }
}

TEST(LdfScanner, SectionsOutsideBlocksOnly) {
    // The first "Signals" sits inside Node_attributes, so the lookup has to pass over that whole
    // block and find the outer one, whose first token is "a".
    const LdfTokens t(
        "Node_attributes { Signals { inner; } }\n"
        "Signals { a: 8, {1, 2}, M, S; b: 1, 0, M; }\n"
        "Frames { F: 1, M, 2 { a, 0; } }\n"
        "Schedule_tables { T { F delay 10 ms; }");  // cut short: no closing brace
    const auto signals = t.section("Signals");
    ASSERT_TRUE(signals);
    // A section starts after its opening brace, and its end is the index of the closing one, so
    // the last token inside is at end - 1.
    EXPECT_EQ(t[signals->begin], "a");
    EXPECT_EQ(t[signals->end], "}");
    EXPECT_EQ(t[signals->end - 1], ";");
    const auto frames = t.section("Frames");
    ASSERT_TRUE(frames);
    // Seven tokens precede the inner brace: F, ":", "1", ",", "M", ",", "2".
    const std::size_t open = frames->begin + 7;
    ASSERT_EQ(t[open], "{");
    // skipBlock gives the index after the matching "}". The inner block is the last thing in
    // Frames, so that index is the closing brace of Frames itself.
    EXPECT_EQ(t.skipBlock(open, frames->end), frames->end);
    const auto tables = t.section("Schedule_tables");
    ASSERT_TRUE(tables);
    // With the closing brace missing, end equals size() and is no valid token index.
    EXPECT_EQ(tables->end, t.size());
    EXPECT_FALSE(t.section("inner"));
    EXPECT_FALSE(t.section("Diagnostic_frames"));
}

// Both readers cut lines alike: a file with CR line ends keeps its frames past a comment.
TEST(LdfScanner, PhysicalValuesOfAFileWithCrLineEnds) {
    // There is no LF in this text, so a comment that ended only at LF would swallow both sections.
    // The length 8 comes from Signals while the frame lists only the offset, so the result needs
    // both sections read.
    const std::string text =
        "LIN_description_file;\r// frames below\rSignals {\r  a: 8, 0, M, S; // first\r}\r"
        "Frames {\r  F: 0x10, M, 1 {\r    a, 0;\r  }\r}\r";
    const auto db = brenox::db::readLdfPhysical(text);
    ASSERT_EQ(db.messages.size(), 1u);
    EXPECT_EQ(db.messages[0].id, 0x10u);
    ASSERT_EQ(db.messages[0].signals.size(), 1u);
    EXPECT_EQ(db.messages[0].signals[0].length, 8u);
}

}  // namespace
