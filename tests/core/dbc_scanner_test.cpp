// The statement scanner both DBC readers stand on: keywords, leads, texts over several lines,
// line ends and a text cut short.
#include "dbc_scanner.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <string>
#include <vector>

#include "brenox/db/physical_values.h"

namespace {

using brenox::db::DbcKeyword;
using brenox::db::DbcScanner;
using brenox::db::DbcStatement;

// Runs the scanner to its end and copies out what it yields. The line and text of a statement are
// views into the scanned text, so that text must outlive the returned vector.
std::vector<DbcStatement> scanAll(std::string_view text, bool isFile, bool join) {
    std::vector<DbcStatement> out;
    DbcStatement st;
    // The third argument is true only for a file that holds a CR somewhere. For a text that is no
    // file it stays false even with a CR in it, which is why the CR ends up inside the line in
    // LineEndsOfFilesAndOfTexts.
    for (DbcScanner scan(text, isFile, isFile && text.find('\r') != text.npos, join);
         scan.next(st);)
        out.push_back(st);
    return out;
}

TEST(DbcScanner, KeywordsLeadsAndWhatEndsThem) {
    struct Case {
        const char* line;
        DbcKeyword keyword;
        // The character right behind the keyword, or '\n' where the line stops there, as with a
        // bare BO_. In rows without a keyword the value is filler that the loop skips.
        char after;  // with a keyword
        // Count of characters in front of the statement: two for "  BO_", and three for a line of
        // three blanks, whose text is then empty.
        std::size_t lead;
        // Blanks and tabs keep a lead plain; a CR in it does not, though the CR still counts
        // towards lead.
        bool plainLead;
    };
    using K = DbcKeyword;
    // The longest keyword must win: BA_DEF_DEF_ may not be read as BA_DEF_ or BA_. A letter behind
    // a keyword spoils the match, so BO_X gives none, but a digit does not: BO_1 gives message
    // with '1' in after. A reader that needs a separator therefore has to check after too, as
    // is(keyword, ' ') does below.
    const Case cases[] = {
        {"VERSION \"1.0\"", K::version, ' ', 0, true},
        {"BU_: A B", K::nodes, ':', 0, true},
        {"VAL_TABLE_ T 0 \"a\" ;", K::valueTableDef, ' ', 0, true},
        {"BO_ 100 M: 8 A", K::message, ' ', 0, true},
        {"  BO_ 100 M: 8 A", K::message, ' ', 2, true},
        {" SG_ S : 0|8@1+ (1,0) [0|0] \"\" B", K::signal, ' ', 1, true},
        {"\tSG_\tS : 0|8@1+", K::signal, '\t', 1, true},
        {"\r SG_ S : 0|8@1+", K::signal, ' ', 2, false},
        {"BO_TX_BU_ 100 : A,B;", K::transmitters, ' ', 0, true},
        {"EV_ E: 0 [0|1] \"\" 0 1 DUMMY_NODE_VECTOR0 V;", K::environment, ' ', 0, true},
        {"CM_ SG_ 100 S \"text\";", K::comment, ' ', 0, true},
        {"BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 1000;", K::attributeDef, ' ', 0, true},
        {"BA_DEF_DEF_ \"GenMsgCycleTime\" 100;", K::attributeDefault, ' ', 0, true},
        {"BA_ \"GenMsgCycleTime\" BO_ 100 10;", K::attribute, ' ', 0, true},
        {"VAL_ 100 S 1 \"on\" 0 \"off\" ;", K::values, ' ', 0, true},
        {"SIG_VALTYPE_ 100 S : 1;", K::valueType, ' ', 0, true},
        {"SG_MUL_VAL_ 100 S M 1-1;", K::muxValues, ' ', 0, true},
        {"SIG_GROUP_ 100 G 1 : S;", K::signalGroup, ' ', 0, true},
        {"BO_", K::message, '\n', 0, true},
        {"BO_X 100 M: 8 A", K::none, '\n', 0, true},
        {"SIG_VALTYPE_X 100 S : 1;", K::none, '\n', 0, true},
        {"NS_ :", K::none, '\n', 0, true},
        {"BO_1 100 M: 8 A", K::message, '1', 0, true},
        {"   ", K::none, '\n', 3, true},
    };
    for (const Case& c : cases) {
        const auto all = scanAll(c.line, false, false);
        // None of the rows holds a line end, so each must give exactly one statement, the blank
        // one included; front() depends on that.
        ASSERT_EQ(all.size(), 1u) << c.line;
        const DbcStatement& st = all.front();
        EXPECT_EQ(st.keyword, c.keyword) << c.line;
        if (c.keyword != DbcKeyword::none) {
            EXPECT_EQ(st.after, c.after) << c.line;
        }
        EXPECT_EQ(st.lead, c.lead) << c.line;
        EXPECT_EQ(st.plainLead, c.plainLead) << c.line;
        EXPECT_EQ(st.line, c.line);
        EXPECT_EQ(st.text, std::string_view(c.line).substr(c.lead)) << c.line;
    }
}

// Joining is up to the statement's keyword, not to a bare count of quotes: the signal line has
// three quotes and stays alone, while the comment runs on until its quoted text is closed.
TEST(DbcScanner, QuotedTextOverSeveralLinesIsOneStatement) {
    const std::string text =
        "BO_ 1 A: 8 X\n"
        " SG_ S : 0|8@1+ (1,0) [0|0] \"in\"ch\" X\n"  // a quote in a unit joins nothing
        "CM_ SG_ 1 S \"first; \"\"quoted\"\"\n"
        "BO_ 2 Fake: 8 X\n"
        "end\";\n"
        "VAL_ 1 S 0 \"a;b\" 1 \"c\" ;\n"
        "BO_ 3 Real: 8 X\n";
    const auto joined = scanAll(text, true, true);
    // Seven lines give five statements, because the comment swallows the two lines behind it. The
    // semicolon after "first" does not end it, as it stands inside the quotes, and the doubled
    // quotes leave the text open.
    ASSERT_EQ(joined.size(), 5u);
    EXPECT_EQ(joined[2].keyword, DbcKeyword::comment);
    EXPECT_EQ(joined[2].number, 2u);
    EXPECT_EQ(joined[2].text, "CM_ SG_ 1 S \"first; \"\"quoted\"\"\nBO_ 2 Fake: 8 X\nend\";");
    EXPECT_EQ(joined[3].text, "VAL_ 1 S 0 \"a;b\" 1 \"c\" ;");
    EXPECT_TRUE(joined[4].is(DbcKeyword::message, ' '));
    EXPECT_EQ(joined[4].number, 6u);
    // Line by line, the comment's middle line reads as a message.
    const auto lines = scanAll(text, true, false);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_TRUE(lines[3].is(DbcKeyword::message, ' '));
}

// A line end at the very end closes the last line of a file, but in a text it opens one more,
// empty line. CRLF counts as one end, so the mixed row gets its empty line from the lone CR that
// follows.
TEST(DbcScanner, LineEndsOfFilesAndOfTexts) {
    struct Case {
        const char* what;
        std::string text;
        bool isFile;
        std::vector<std::string_view> lines;
    };
    const Case cases[] = {
        {"file, LF", "BO_ 1\n SG_ a\n", true, {"BO_ 1", " SG_ a"}},
        {"file, CRLF", "BO_ 1\r\n SG_ a\r\n", true, {"BO_ 1", " SG_ a"}},
        {"file, CR", "BO_ 1\r SG_ a\r", true, {"BO_ 1", " SG_ a"}},
        {"file, mixed", "BO_ 1\r\n\r SG_ a\n", true, {"BO_ 1", "", " SG_ a"}},
        {"text: a final line end opens a line", "BO_ 1\n SG_ a\n", false, {"BO_ 1", " SG_ a", ""}},
        {"text: CR stays in the line", "BO_ 1\r\n", false, {"BO_ 1\r", ""}},
    };
    for (const Case& c : cases) {
        std::vector<std::string_view> got;
        // The collected views point into c.text, which lives on in cases; the statements
        // themselves may go after each pass.
        for (const DbcStatement& st : scanAll(c.text, c.isFile, false)) got.push_back(st.line);
        EXPECT_EQ(got, c.lines) << c.what;
    }
}

TEST(DbcScanner, TextCutInsideAQuotedTextEndsWithIt) {
    const std::string text =
        "BO_ 1 A: 8 X\n"
        " SG_ S : 0|8@1+ (1,0) [0|0] \"\" X\n"
        "CM_ SG_ 1 S \"never closed\n"
        "BO_ 2 B: 8 X\n"
        " SG_ T : 0|8@1+ (1,0) [0|0] \"\" X";
    const auto all = scanAll(text, true, true);
    // Message, signal, and one comment that takes in both remaining lines because its quote is
    // never closed.
    ASSERT_EQ(all.size(), 3u);
    // Compares addresses, not contents: the last statement has to reach exactly to the end of the
    // source text, neither short of it nor beyond.
    EXPECT_EQ(all[2].text.data() + all[2].text.size(), text.data() + text.size());
    // The physical reader sees one message: the rest is the open comment.
    const auto db = brenox::db::readDbcPhysical(text);
    ASSERT_EQ(db.messages.size(), 1u);
    EXPECT_EQ(db.messages[0].signals.size(), 1u);
}

// The short road for plain decimals must give the very bits from_chars gives, and leave every
// other form to it.
TEST(DbcScanner, PlainDecimalsReadAsFromCharsReadsThem) {
    const char* const fast[] = {"0",
                                "-0",
                                "-0.0",
                                "0.1",
                                "117.5",
                                "-10",
                                "0.0001",
                                "00012.50",
                                "0.3",
                                "9007199254740992",
                                "3.14159265358979",
                                "-2147483648"};
    for (const char* text : fast) {
        const std::string_view w(text);
        // Different start values, so a call that reports success without writing its result fails
        // the comparison.
        double quick = 1, exact = 2;
        ASSERT_TRUE(brenox::db::DbcTokens::plainDecimal(w, quick)) << text;
        std::from_chars(w.data(), w.data() + w.size(), exact);
        // Compares bytes because == takes -0.0 and 0.0 for equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&quick, &exact, sizeof quick), 0) << text;
    }
    // Some of these are valid numbers that are refused only here. 9007199254740993 is 2^53 + 1,
    // which a double cannot hold, while 2^53 itself is in the list above; 0.30000000000000004 has
    // digits that pass 2^53 once the point is dropped.
    const char* const slow[] = {
        "",    "-",  ".5", "5.", "1e3", "0x10", "1.2.3", "9007199254740993", "0.30000000000000004",
        "12a", "nan"};
    for (const char* text : slow) {
        double v = 0;
        EXPECT_FALSE(brenox::db::DbcTokens::plainDecimal(text, v)) << text;
    }
}

}  // namespace
