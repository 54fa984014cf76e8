/*
 * Checks, without a user interface, the texts and decisions behind a list of message cards and
 * behind the editor for one message. Raw frames go into updateCard, which decodes them into lines
 * kept per card and returns whether the view must repaint. tick drives two checks on the same
 * state: link silence, restarted by onChunk, and card activity, judged from the frame counters.
 * The editor tests go the other way, from typed text to frame bytes. Small hand-built models serve
 * most tests; the physical ones read a single database text twice, for raw fields and for scaled
 * signals.
 */
#include "brenox/live/card_editor_state.h"
#include "brenox/live/cards_state.h"

#include <gtest/gtest.h>

#include "alloc_count.h"
#include "brenox/db/dbc_parser.h"
#include "live_test_util.h"

namespace brenox::live {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Message 0 (0x10, sender "Engine"): fields 4, 4, 8 bits with CAN start values; message 1
// (0x1A3, no sender): one 32-bit field; message 2 (0x2B0): ten 4-bit fields.
std::shared_ptr<db::ParameterCanObj> cardsModel() {
    // Message 0 has a length of one byte, yet its fields add up to 4 + 4 + 8 = 16 bits. Sig2
    // starts at bit 8 and so lies outside the length, which the typing test relies on.
    auto m = test::makeModel(
        {{0x10, 1, {4, 4, 8}}, {0x1A3, 8, {32}}, {0x2B0, 5, {4, 4, 4, 4, 4, 4, 4, 4, 4, 4}}});
    m->initByHeader[m->headers[0]] = {"Sig0  :   0005", "Sig1  :   0000", "Sig2  :   0000003C"};
    m->senderById["16"] = "Engine";
    return m;
}

// Ten one-byte messages, for the repaint neighbourhood.
std::shared_ptr<db::ParameterCanObj> stripModel() {
    std::vector<test::TestMessage> msgs;
    for (std::uint32_t i = 0; i < 10; ++i) msgs.push_back({0x100 + i, 1, {8}});
    return test::makeModel(msgs);
}

TEST(CardsState, StartLinesAndCardTexts) {
    CardsState s(cardsModel(), {}, true);
    ASSERT_EQ(s.cardCount(), 3u);
    EXPECT_EQ(s.fieldLines(0),
              (std::vector<std::string>{"Sig0:    0005", "Sig1:    0000", "Sig2:    0000003C"}));
    EXPECT_EQ(s.fieldLines(1), (std::vector<std::string>{"Sig0:    "}));  // no start value
    EXPECT_EQ(s.idLine(0), "ID :  0x10");
    EXPECT_EQ(s.lengthLine(1), "DL :8");
    EXPECT_EQ(s.counterText(0), "Counter: 0");
    EXPECT_EQ(s.activity(0), CardActivity::none);

    EXPECT_EQ(s.headerText(), "Engine :   M10:  0x10");
    EXPECT_EQ(s.headerText(1), "sender  :  :   M1A3:  0x1A3");
    EXPECT_EQ(s.cardTitle(0), "Engine M10:");

    EXPECT_EQ(s.fieldTooltip(0, 2), "start index 8 ,length 8bits,max  FF");
    EXPECT_EQ(s.fieldTooltip(1, 0), "start index 0 ,length 32bits,max  FFFFFFFF");
    s.setHexDisplay(false);
    EXPECT_EQ(s.fieldTooltip(0, 1), "start index 4 ,length 4bits,max  15");
}

// Fields fill from the lowest bit up, so A5 3C gives Sig0 the low nibble 5, Sig1 the high nibble A
// and Sig2 the byte 3C. Value tables are keyed by decimal text: A is looked up as "10" and reads
// ON, while B has no entry and shows as a number.
TEST(CardsState, UpdateDecodesCountsAndReportsVisibleChanges) {
    ValueTables tables{{"Sig1", {{"10", "ON"}}}};
    CardsState s(cardsModel(), tables, true);
    const Bytes frame = {0xA5, 0x3C, 0, 0};

    EXPECT_TRUE(s.updateCard(0, frame));
    EXPECT_EQ(s.fieldLines(0),
              (std::vector<std::string>{"Sig0:    5", "Sig1:    ON", "Sig2:    3C"}));
    // The editor gets numbers, not table texts.
    EXPECT_EQ(s.fieldValues(0), (std::vector<std::string>{"5", "A", "3C"}));
    EXPECT_EQ(s.counterText(0), "Counter: 1");
    EXPECT_EQ(s.activity(0), CardActivity::active);

    EXPECT_FALSE(s.updateCard(0, frame));  // nothing shown changed
    EXPECT_EQ(s.counter(0), 2u);

    EXPECT_TRUE(s.updateCard(0, Bytes{0xB5, 0x3C, 0, 0}));
    EXPECT_EQ(s.fieldLines(0)[1], "Sig1:    B");

    // These letters are counted as a frame but not decoded. Taken as data, the first byte 0x4E
    // would turn Sig1 into 4.
    const Bytes noAnswer = {'N', 'O', 'A', 'N', 'S', 'W', 'E', 'R'};
    EXPECT_FALSE(s.updateCard(0, noAnswer));
    EXPECT_EQ(s.counter(0), 3u);
    EXPECT_EQ(s.fieldLines(0)[1], "Sig1:    B");

    // Only received lines follow the display form; start values stay as the database wrote them.
    CardsState d(cardsModel(), {}, true);
    d.updateCard(1, Bytes{0xFF, 0, 0, 0, 0, 0, 0, 0});
    d.setHexDisplay(false);
    EXPECT_EQ(d.fieldLines(1)[0], "Sig0:    255");
    EXPECT_EQ(d.fieldLines(0)[2], "Sig2:    0000003C");
    // The editor gets start values in the display form: 60, not the 8-digit database text.
    EXPECT_EQ(d.fieldValues(0)[2], "60");
    d.setHexDisplay(true);
    EXPECT_EQ(d.fieldValues(0)[2], "3C");
    d.setLinStartValues(true);  // LIN start values are decimal: "0000003C" does not read
    EXPECT_EQ(d.fieldValues(0)[2], "0000003C");
}

// A change on card 7 asks for a repaint while the current card is at most one away. For the cards
// further off the line is still updated although false is returned, so the text is right when the
// card is drawn later.
TEST(CardsState, RepaintOnlyAroundTheCurrentCard) {
    struct Case {
        int current;
        bool repaint;
    } cases[] = {{5, false}, {6, true}, {7, true}, {8, true}, {9, false}, {0, false}};
    // Each case needs a fresh state. On a shared one, a second update with 0x42 would change no
    // line and return false whatever card is current.
    for (const Case& c : cases) {
        CardsState s(stripModel(), {}, true);
        s.setCurrent(c.current);
        EXPECT_EQ(s.updateCard(7, Bytes{0x42, 0, 0, 0}), c.repaint) << "current " << c.current;
        EXPECT_EQ(s.fieldLines(7)[0], "Sig0:    42");
    }
}

TEST(CardsState, SteadyStateUpdatesDoNotAllocate) {
#if !BRENOX_COUNT_NEW
    GTEST_SKIP() << "allocation counting is off under the address sanitizer";
#else
    ValueTables tables{{"Sig1", {{"10", "a long value table text beyond any small string"}}}};
    CardsState s(cardsModel(), tables, true);
    const Bytes a = {0xA5, 0x3C, 0, 0};
    // Sig1 is 0xA = 10 in frame a and shows the long table text; in b it is 3, has no entry and
    // shows one digit. The line must switch between both lengths with the storage it already
    // holds.
    const Bytes b = {0x3A, 0xC3, 0, 0};
    // Every line has shown both of its texts once.
    s.updateCard(0, a);
    s.updateCard(0, b);
    s.updateCard(0, a);
    std::size_t before = test::newCalls();
    for (int i = 0; i < 100; ++i) s.updateCard(0, a);
    EXPECT_EQ(test::newCalls() - before, 0u) << "same values";
    before = test::newCalls();
    // The state last saw a, so starting with b makes each update change all three lines. The loop
    // ends with a at i = 99, which is why the long text is expected below.
    for (int i = 0; i < 100; ++i) s.updateCard(0, i % 2 ? a : b);
    EXPECT_EQ(test::newCalls() - before, 0u) << "alternating values";
    EXPECT_EQ(s.fieldLines(0)[1], "Sig1:    a long value table text beyond any small string");
#endif
}

// Silence is reported on the second tick after the start or the last chunk, then not again until a
// chunk arrives. The second onChunk comes after one quiet tick and restarts the count; without it
// the sixth tick would report instead of the seventh.
TEST(CardsState, WatchdogReportsIdleOncePerSilence) {
    CardsState s(cardsModel(), {}, true);
    std::vector<bool> idle;
    auto run = [&](int ticks) {
        for (int i = 0; i < ticks; ++i) idle.push_back(s.tick().linkIdle);
    };
    run(4);
    s.onChunk();
    run(1);
    s.onChunk();  // data resumes before the counter ran out
    run(3);
    EXPECT_EQ(idle, (std::vector<bool>{false, true, false, false, false, false, true, false}));
}

// The check compares a card's frame counter with the one remembered at the check before. A changed
// counter is remembered; an unchanged one turns an active card inactive and lists it for repaint.
// updateCard makes a card active at once, without waiting for a check.
TEST(CardsState, ActivityCheckEveryFifthTick) {
    CardsState s(cardsModel(), {}, true);
    const Bytes frame = {1, 2, 3, 4};
    // Returns the list of the last tick only, so the calls have to end on a check to see its
    // report: 5 ticks, then 4 + 1, then 5 again.
    auto ticks = [&](int n) {
        std::vector<int> last;
        for (int i = 0; i < n; ++i) last = s.tick().repaintCards;
        return last;
    };
    s.updateCard(0, frame);
    s.updateCard(2, frame);
    EXPECT_TRUE(ticks(5).empty());  // counts changed: remembered, nothing to repaint
    s.updateCard(2, frame);
    EXPECT_TRUE(ticks(4).empty());
    EXPECT_EQ(s.activity(0), CardActivity::active);
    EXPECT_EQ(ticks(1), std::vector<int>{0});  // card 2 got a frame; card 1 never had one
    EXPECT_EQ(s.activity(0), CardActivity::inactive);
    EXPECT_EQ(s.activity(1), CardActivity::none);
    EXPECT_EQ(s.activity(2), CardActivity::active);

    EXPECT_EQ(ticks(5), std::vector<int>{2});
    EXPECT_TRUE(ticks(5).empty());  // inactive cards stay so without a report
    s.updateCard(0, frame);
    EXPECT_EQ(s.activity(0), CardActivity::active);
    EXPECT_TRUE(ticks(5).empty());
    EXPECT_EQ(ticks(5), std::vector<int>{0});
}

// A limit is compared with the height before the step. A tap takes 480 to 520 and does nothing at
// 520, but from the 500 of a long press, still below 520, it adds its full 40 and lands on 540. A
// long press at 540 leaves the height alone instead of lowering it to 500. The steps share one
// state, so their order matters.
TEST(CardsState, StripHeightButtons) {
    CardsState s(cardsModel(), {}, true);
    s.setCurrent(2);  // ten lines: taps up to 520, a long press up to 500
    enum Op { minus, minusLong, plus, plusLong, card0 };
    struct Step {
        Op op;
        int height;
    } steps[] = {{minus, 400},
                 {plus, 440},
                 {plus, 480},
                 {plus, 520},
                 {plus, 520},
                 {minus, 480},
                 {minus, 440},
                 {minus, 400},
                 {plusLong, 500},
                 {plus, 540},
                 {plusLong, 540},
                 {minus, 500},
                 {minusLong, 400},
                 // Three lines on card 0: both limits lie below the default height.
                 {card0, 400},
                 {plus, 400},
                 {plusLong, 400}};
    for (const Step& st : steps) {
        switch (st.op) {
            case minus:
                s.minusTap();
                break;
            case minusLong:
                s.minusLongPress();
                break;
            case plus:
                s.plusTap();
                break;
            case plusLong:
                s.plusLongPress();
                break;
            case card0:
                s.setCurrent(0);
                break;
        }
        EXPECT_EQ(s.stripHeight(), st.height) << "step " << (&st - steps);
    }
}

// A bare filter is matched from the first digit after 0x, ignoring case: 1a finds 0x1A3, but b
// does not find 0x2B0. Offers have at least two digits, so the target for 0x05 must be found
// although its header reads 0x5.
TEST(CardsGoTo, OffersAndTarget) {
    auto model =
        test::makeModel({{0x05, 8, {8}}, {0x10, 8, {8}}, {0x1A3, 8, {8}}, {0x2B0, 8, {8}}});
    model->headers[0] = "RX CAN Message  M5:  0x5";  // CAN headers do not pad the identifier
    using V = std::vector<std::string>;
    struct Case {
        std::string filter;
        V offers;
    } cases[] = {{"", V{"0x05", "0x10", "0x1A3", "0x2B0"}},
                 {"1", V{"0x10", "0x1A3"}},
                 {"1a", V{"0x1A3"}},
                 {"0x2", V{"0x2B0"}},
                 {"0x1a", V{}},  // a filter with "0x" is taken as typed
                 {"b", V{}}};
    for (const Case& c : cases) EXPECT_EQ(goToCardOffers(*model, c.filter), c.offers) << c.filter;

    EXPECT_EQ(goToCardTarget(*model, "0x10"), 1);
    EXPECT_EQ(goToCardTarget(*model, "0x1A3"), 2);
    EXPECT_EQ(goToCardTarget(*model, "0x05"), 0);
    EXPECT_EQ(goToCardTarget(*model, "0x99"), -1);
}

// Editor of message 0x10: fields 4, 4, 8 bits, length 1 byte; plus a 32-bit field message.
class CardsEditor : public ::testing::Test {
protected:
    std::shared_ptr<db::ParameterCanObj> model = cardsModel();
    CardEditorState editor(int m, std::vector<std::string> values, bool hex) {
        return CardEditorState(model, m, std::move(values), hex);
    }
};

TEST_F(CardsEditor, LabelsHintsAndMessageTexts) {
    CardEditorState e = editor(0, {"5", "A", "3C"}, true);
    EXPECT_EQ(e.fieldCount(), 3u);
    EXPECT_EQ(e.label(2), "Sig2 :");
    EXPECT_EQ(e.hint(2), "maximum value is   ff (start index 8 ,length 8bits)");
    EXPECT_EQ(e.filterPattern(), "^[0-9a-fA-F]+$");
    EXPECT_EQ(e.filterError(), "Enter Valid Hex Number");
    EXPECT_EQ(e.sender(), "Engine");
    EXPECT_EQ(e.name(), "M10");
    EXPECT_EQ(e.identifier(), "0x10");
    e.setHexDisplay(false);
    EXPECT_EQ(e.hint(0), "maximum value is   15 (start index 0 ,length 4bits)");
    EXPECT_EQ(e.filterPattern(), "^[0-9]+$");
    EXPECT_EQ(e.filterError(), "Enter Valid Number");

    model->headers[1] = "RX Message Frame1 :  0x1A3";  // the LIN header form
    EXPECT_EQ(editor(1, {}, true).name(), "Frame1");
    EXPECT_EQ(editor(1, {}, true).sender(), "sender");
}

TEST_F(CardsEditor, TypingRules) {
    // Text is cut to 15 characters, which is why the sixteen-character entry loses its final 1. A
    // value above the field's maximum is replaced: hex 12 is 18, more than 15, and becomes f. Hex
    // 100 in Sig2 draws the maximum message, not the length one, so the range takes precedence. 3c
    // fits its 8 bits but lies beyond the one-byte length, so it stays and only draws a message.
    struct Case {
        int m;
        std::size_t field;
        bool hex;
        std::string typed;
        std::string shown;
        std::optional<std::string> toast;
    } cases[] = {
        {0, 0, true, "c", "c", std::nullopt},
        {0, 0, true, "12", "f", "maximum value is   f (4bits)"},
        {0, 0, false, "16", "15", "maximum value is   15 (4bits)"},
        {0, 1, true, "zz", "zz", std::nullopt},  // does not parse: counts as 0
        {0, 2, true, "3c", "3c", "field is ourtside of the dlc "},
        {0, 2, true, "100", "ff", "maximum value is   ff (8bits)"},
        {1, 0, true, "0000000000000001", "000000000000000", std::nullopt},
        {1, 0, true, "fffffffff", "ffffffff", "maximum value is   ffffffff (32bits)"},
        {1, 0, false, "4294967296", "4294967295", "maximum value is   4294967295 (32bits)"},
    };
    for (const Case& c : cases) {
        CardEditorState e = editor(c.m, {}, c.hex);
        const EditorTextResult r = e.onTextChanged(c.field, c.typed);
        EXPECT_EQ(r.text, c.shown) << c.typed;
        EXPECT_EQ(r.toast, c.toast) << c.typed;
        EXPECT_EQ(e.text(c.field), c.shown) << c.typed;
    }
}

// Switching the form converts the stored texts, 10 to a and 3C to 60. Sig0 = 5 and Sig1 = a share
// the byte A5, followed by 3C. The 0002 in the command counts these two packed bytes, not the
// message length of 1.
TEST_F(CardsEditor, HexSwitchAndFrameTexts) {
    CardEditorState e = editor(0, {"5", "10", "255"}, false);
    e.setHexDisplay(true);
    EXPECT_EQ(e.text(1), "a");
    EXPECT_EQ(e.text(2), "ff");
    e.onTextChanged(2, "3C");
    EXPECT_EQ(e.copyData(), "A53C");
    EXPECT_EQ(e.sendCommand({}),
              "SEND_MESSAGEchannel0"
              "0002"
              "00000010"
              "A53C");
    EXPECT_EQ(e.copyIdentifier(), "10");
    e.setHexDisplay(false);
    EXPECT_EQ(e.text(1), "10");
    EXPECT_EQ(e.text(2), "60");

    // Text that does not parse packs as 0, so x and 1 give 0 + 1 * 16 = 0x10, and 2y gives 00.
    // Switching the form also replaces such a text by 0.
    CardEditorState bad = editor(0, {"x", "1", "2y"}, false);
    EXPECT_EQ(bad.copyData(), "1000");
    bad.setHexDisplay(true);
    EXPECT_EQ(bad.text(0), "0");
}

// A database with Intel and Motorola, signed and scaled signals and a multiplexer, as the
// parser and the physical reader both read it.
constexpr const char* kPhysicalDbc =
    "BU_: ECU\n"
    "BO_ 100 Climate: 8 ECU\n"
    " SG_ Temp : 0|8@1+ (0.5,-20) [-20|107.5] \"degC\" ECU\n"
    " SG_ Mode : 8|2@1+ (1,0) [0|3] \"\" ECU\n"
    " SG_ Angle : 39|16@0- (0.1,0) [-3276.8|3276.7] \"deg\" ECU\n"
    "\n"
    "BO_ 200 Mux: 4 ECU\n"
    " SG_ Sel M : 0|8@1+ (1,0) [0|1] \"\" ECU\n"
    " SG_ Volts m0 : 8|16@1+ (0.1,0) [0|6553.5] \"V\" ECU\n"
    " SG_ Amps m1 : 8|16@1- (0.01,0) [-327.68|327.67] \"A\" ECU\n"
    "\n"
    "VAL_ 100 Mode 0 \"Off\" 1 \"Eco\" ;\n";

struct PhysicalCards : ::testing::Test {
    void SetUp() override {
        db::DbcFileParser parser;
        const nlohmann::json file = parser.parseLocal(kPhysicalDbc, false);
        auto m = std::make_shared<db::ParameterCanObj>();
        // If this assertion fails, SetUp returns and GoogleTest skips the test body, which would
        // otherwise run with a null model.
        ASSERT_EQ(db::buildParameterCanObj(file, false, *m), "");
        model = m;
        tables = valueTablesFromJson(file["Signals_Values_Map"], false);
        physical = std::make_shared<const db::PhysicalDatabase>(db::readDbcPhysical(kPhysicalDbc));
    }
    // An id that is not in the list yields the list's size, one past the last card, so pass only
    // ids the database holds.
    int card(std::uint32_t id) const {
        auto it = std::find(model->messageIds.begin(), model->messageIds.end(), id);
        return static_cast<int>(it - model->messageIds.begin());
    }
    std::shared_ptr<const db::ParameterCanObj> model;
    ValueTables tables;
    std::shared_ptr<const db::PhysicalDatabase> physical;
};

// Worked values: 0x50 is 80, and 80 * 0.5 - 20 = 20. 0xFF83 as a signed 16-bit number is -125, and
// times 0.1 that is -12.5.
TEST_F(PhysicalCards, LinesShowThePhysicalValueBesideTheRawOneWhenSwitchedOn) {
    CardsState s(model, tables, true);
    s.setPhysical(physical, false);
    const int climate = card(100), mux = card(200);
    // Temp 0x50 -> 20 degC; Mode 1 -> "Eco"; Angle (Motorola, bytes 4 and 5) 0xFF83 -> -12.5 deg.
    s.updateCard(climate, Bytes{0x50, 0x01, 0, 0, 0xFF, 0x83, 0, 0});
    EXPECT_EQ(s.fieldLines(climate)[0], "Temp:    50");
    EXPECT_EQ(s.fieldLines(climate)[1], "Mode:    Eco");
    // The switch rebuilds the lines from the last frame, with no new update. The left side then
    // shows the raw number, and the table text moves to the physical side.
    s.setShowPhysical(true);
    EXPECT_EQ(s.fieldLines(climate)[0], "Temp:    50  = 20 degC");
    EXPECT_EQ(s.fieldLines(climate)[1], "Mode:    1  = Eco");
    // The plain layout cuts a Motorola signal's raw field wrongly; its physical value is right.
    EXPECT_EQ(s.fieldLines(climate)[3], "Angle:    0107  = -12.5 deg");

    // One raw field, two multiplexed signals: the selector decides which one it shows, also
    // when only the selector changed.
    s.updateCard(mux, Bytes{0x00, 0x10, 0x27, 0x00});
    EXPECT_EQ(s.fieldLines(mux)[1], "Volts:    2710  = 1000 V");
    s.updateCard(mux, Bytes{0x01, 0x10, 0x27, 0x00});
    EXPECT_EQ(s.fieldLines(mux)[1], "Volts:    2710  = 100 A");
#if BRENOX_COUNT_NEW
    // Frame a reads 0x2710 = 10000 as 1000 V; frame b reads 0xD8F0 as signed -10000, so -100 A.
    // Selector, sign and unit change with each update.
    const Bytes a{0x00, 0x10, 0x27, 0}, b{0x01, 0xF0, 0xD8, 0};
    s.updateCard(mux, a);
    s.updateCard(mux, b);
    const std::size_t before = test::newCalls();
    for (int i = 0; i < 100; ++i) s.updateCard(mux, i % 2 ? a : b);
    EXPECT_EQ(test::newCalls() - before, 0u) << "physical values allocate per frame";
#endif
    s.setShowPhysical(false);
    EXPECT_EQ(s.fieldLines(climate)[0], "Temp:    50");
}

// All cases go through one editor, so the expected frame gathers the accepted entries. 25 degC is
// (25 + 20) / 0.5 = 90 = 0x5A, and 25.2 gives 90.4, rounded to the same 90. A refused entry
// returns a message and leaves the frame as it was.
TEST_F(PhysicalCards, EditorEncodesAPhysicalValueIntoTheRawFields) {
    const int climate = card(100);
    CardEditorState e(model, climate, {"0", "0", "0", "0", "0"}, true);
    e.setPhysical(physical);
    ASSERT_NE(e.physicalSignal(3), nullptr);
    EXPECT_EQ(e.physicalSignal(2), nullptr);  // reserved bits
    struct Case {
        std::size_t field;
        const char* typed;
        bool accepted;
        const char* frame;  // the data text send would use
    };
    // -12.5 is stored as -125 = 0xFF83 in bytes 4 and 5. The raw field of Angle starts at bit 39,
    // so the lower seven bits of byte 4 belong to the reserved field before it, which must be
    // written too.
    const Case cases[] = {
        {0, "25 degC", true, "5A00000000000000"},
        {0, "25.2", true, "5A00000000000000"},  // rounded to the 0.5 step
        {0, "200", false, "5A00000000000000"},  // above the maximum
        {3, "-12.5", true, "5A000000FF830000"},  // Motorola: two raw fields change
        {3, "3276.8", false, "5A000000FF830000"},
        {1, "Eco", true, "5A010000FF830000"},
        {1, "warm", false, "5A010000FF830000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const EditorTextResult r = e.onPhysicalEntered(c.field, c.typed);
        EXPECT_EQ(r.toast.has_value(), !c.accepted);
        EXPECT_EQ(e.copyData(), c.frame);
    }
    EXPECT_EQ(e.physicalText(0), "25 degC");
    EXPECT_EQ(e.physicalText(1), "Eco");
    EXPECT_EQ(e.physicalText(3), "-12.5 deg");
}

}  // namespace
}  // namespace brenox::live
