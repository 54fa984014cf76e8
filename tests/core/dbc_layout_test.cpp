// Field layout and init lines of single messages, one small DBC text per case.
#include <gtest/gtest.h>

#include <vector>

#include "dbc_test_util.h"

namespace {

using brenox::test::parseDbcText;
using Lines = std::vector<std::string>;

// One row of the table: a DBC text and what the parser must make of its first message.
struct LayoutCase {
    const char* name;
    std::string dbc;
    // Each line is a field name and its width in bits, in the order the fields lie in the message.
    Lines layout;  // Data_Map of the first message
    // Same names in the same order as layout, with the start value in place of the width. A field
    // without a start value reads plain 0.
    Lines init;    // Init_Data_Map of the first message
};

// Completes a signal line after its bit position: factor and offset, range, unit and receiver E.
// It must be defined above the table, whose strings are built from it at start-up in order of
// definition.
const std::string kSig = " (1,0) [0|0] \"\" E\n";

// The widths of each row add up to a multiple of 32 bits: a 33-bit signal gives 32 + 1 and needs
// 31 reserved bits to reach 64. With 2 bytes, B at bits 8 to 23 drops out, so C at bit 12 follows
// a 4-bit gap and 16 bits of padding close the word. In the multiplexed row A and B share bits 8
// to 15 and A is the one laid out. Start value 427 is 1AB, written with 12 digits for 12 bits; the
// fractional 2.5 gives 12 zeros.
const LayoutCase kLayoutCases[] = {
    {"message without signal lines gets one Reserved signal in 32-bit chunks",
     "BO_ 100 Empty: 8 ECU\n",
     {"Reserved0  :   32", "Reserved1  :   32"},
     {"Reserved0  :   0", "Reserved1  :   0"}},
    {"short message without signal lines is padded to four bytes",
     "BO_ 100 Empty: 2 ECU\n",
     {"Reserved  :   16", "Reserved_bits_0  :   16"},
     {"Reserved  :   0", "Reserved_bits_0  :   0"}},
    {"33-bit signal splits into a 32-bit and a 1-bit chunk",
     "BO_ 1 M: 8 E\n SG_ Big : 0|33@1+" + kSig,
     {"Big0  :   32", "Big1  :   1", "Reserved_bits_0  :   31"},
     {"Big0  :   0", "Big1  :   0", "Reserved_bits_0  :   0"}},
    {"DLC 2 with one byte signal pads to 32 bits",
     "BO_ 1 M: 2 E\n SG_ A : 0|8@1+" + kSig,
     {"A  :   8", "Reserved_bits_0  :   24"},
     {"A  :   0", "Reserved_bits_0  :   0"}},
    {"40-bit gap is split into 32 and 8 bits",
     "BO_ 1 M: 8 E\n SG_ S : 40|8@1+" + kSig,
     {"Reserved_bits_0  :   32", "Reserved_bits_1  :   8", "S  :   8", "Reserved_bits_2  :   16"},
     {"Reserved_bits_0  :   0", "Reserved_bits_1  :   0", "S  :   0", "Reserved_bits_2  :   0"}},
    {"multiplexed message keeps the multiplexor and the first signal of each group",
     "BO_ 2 Mux: 8 E\n SG_ Sel M : 0|8@1+" + kSig + " SG_ A m0 : 8|8@1+" + kSig +
         " SG_ B m1 : 8|8@1+" + kSig + " SG_ C m1 : 16|16@1+" + kSig,
     {"Sel  :   8", "A  :   8", "C  :   16", "Reserved_bits_0  :   32"},
     {"Sel  :   0", "A  :   0", "C  :   0", "Reserved_bits_0  :   0"}},
    {"signals are laid out by ascending start bit",
     "BO_ 1 M: 4 E\n SG_ Hi : 16|8@1+" + kSig + " SG_ Lo : 0|8@1+" + kSig,
     {"Lo  :   8", "Reserved_bits_0  :   8", "Hi  :   8", "Reserved_bits_1  :   8"},
     {"Lo  :   0", "Reserved_bits_0  :   0", "Hi  :   0", "Reserved_bits_1  :   0"}},
    {"a signal past the DLC is left out alone, later signals stay",
     "BO_ 1 M: 2 E\n SG_ A : 0|8@1+" + kSig + " SG_ B : 8|16@1+" + kSig + " SG_ C : 12|4@1+" + kSig,
     {"A  :   8", "Reserved_bits_0  :   4", "C  :   4", "Reserved_bits_1  :   16"},
     {"A  :   0", "Reserved_bits_0  :   0", "C  :   0", "Reserved_bits_1  :   0"}},
    {"start values are hexadecimal padded to the bit length",
     "BO_ 1 M: 4 E\n SG_ A : 0|8@1+" + kSig + " SG_ B : 8|12@1+" + kSig + " SG_ C : 20|12@1+" +
         kSig + "BA_ \"GenSigStartValue\" SG_ 1 A 5;\nBA_ \"GenSigStartValue\" SG_ 1 B 427;\n" +
         "BA_ \"GenSigStartValue\" SG_ 1 C 2.5;\n",
     {"A  :   8", "B  :   12", "C  :   12"},
     {"A  :   00000005", "B  :   0000000001AB", "C  :   000000000000"}},
    {"start values match the exact signal name and message",
     "BO_ 1 M: 4 E\n SG_ Speed : 0|8@1+" + kSig + " SG_ SpeedMax : 8|8@1+" + kSig +
         "BA_ \"GenSigStartValue\" SG_ 2 Speed 9;\n" +
         "BA_ \"GenSigStartValue\" SG_ 1 SpeedMax 7;\nBA_ \"GenSigStartValue\" SG_ 1 Speed 3;\n",
     {"Speed  :   8", "SpeedMax  :   8", "Reserved_bits_0  :   16"},
     {"Speed  :   00000003", "SpeedMax  :   00000007", "Reserved_bits_0  :   0"}},
    {"signal lines indented by blanks or tabs are read",
     "BO_ 1 M: 3 E\n   SG_ A : 0|8@1+" + kSig + "\tSG_ B : 8|8@1+" + kSig + " \t SG_ C : 16|8@1+" +
         kSig,
     {"A  :   8", "B  :   8", "C  :   8", "Reserved_bits_0  :   8"},
     {"A  :   0", "B  :   0", "C  :   0", "Reserved_bits_0  :   0"}},
    {"a malformed multiplexer indicator does not shift the fields",
     "BO_ 1 M: 1 E\n SG_ Code m : 0|8@1+" + kSig,
     {"Code  :   8", "Reserved_bits_0  :   24"},
     {"Code  :   0", "Reserved_bits_0  :   0"}},
    {"signal lines with fewer than seven tokens are skipped",
     "BO_ 1 M: 1 E\n SG_ Short : 0|8@1+ (1,0)\n SG_ A : 0|8@1+" + kSig,
     {"A  :   8", "Reserved_bits_0  :   24"},
     {"A  :   0", "Reserved_bits_0  :   0"}},
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of LayoutCase.
// Failures then show the row's description instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class DbcLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DbcLayout, DataAndInitLines) {
    const LayoutCase& c = GetParam();
    auto run = parseDbcText(c.dbc);
    // A failed parse has no maps to look into, so the test stops here with the parser's message.
    ASSERT_FALSE(run.failed()) << run.error();
    // Index 0 below needs at least one message in the result.
    ASSERT_GE(run.result["Data_Map"].size(), 1u);
    EXPECT_EQ(run.result["Data_Map"][0].get<Lines>(), c.layout);
    EXPECT_EQ(run.result["Init_Data_Map"][0].get<Lines>(), c.init);
}

// Test names allow letters, digits and underscores, which the descriptions do not keep to, so the
// index is used: case0 is the first row. A row inserted in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Cases, DbcLayout, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

}  // namespace
