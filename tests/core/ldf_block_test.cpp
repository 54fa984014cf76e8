// The LIN configuration block and the LIN database-file object of a small fixture, field by field.
#include <gtest/gtest.h>

#include "ldf_test_util.h"

using namespace brenox;

namespace {

// Reads the block from front to back, moving its position past what it returns. Reading past the
// end throws before the position moves, so a short block fails the test with a clear message.
// Numbers are stored low byte first.
class BlockReader {
public:
    explicit BlockReader(const std::vector<std::uint8_t>& b) : b_(b) {}
    std::string text(std::size_t n) {
        need(n);
        std::string s(b_.begin() + pos_, b_.begin() + pos_ + n);
        pos_ += n;
        return s;
    }
    int u8() {
        need(1);
        return b_[pos_++];
    }
    int i16() {
        int v = u8();
        // The low byte is read in its own statement, which fixes the order of the two reads. The
        // cast restores the sign: FF FF becomes -1.
        return static_cast<std::int16_t>(v | (u8() << 8));
    }
    std::int32_t i32() {
        // Collected unsigned so that shifting the top byte into bit 31 is well defined; 80 25 00
        // 00 gives 0x2580 = 9600.
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(u8()) << (8 * k);
        return static_cast<std::int32_t>(v);
    }
    std::vector<int> bytes(std::size_t n) {
        std::vector<int> v;
        for (std::size_t k = 0; k < n; ++k) v.push_back(u8());
        return v;
    }
    std::size_t pos() const { return pos_; }

private:
    void need(std::size_t n) {
        if (pos_ + n > b_.size()) throw std::out_of_range("block too short");
    }
    // A reference, not a copy: the vector must outlive the reader.
    const std::vector<std::uint8_t>& b_;
    std::size_t pos_ = 0;
};

// One schedule entry as expected in the block, 16 bytes there: index, three zero bytes, a 4-byte
// delay and eight data bytes. frameIndex counts from 0 in the order of the frame descriptors, so 3
// is MasterReq; the AssignNAD entry has 0xFF instead.
struct Entry {
    int frameIndex;
    int delay;
    std::vector<int> data;
};

// One frame descriptor, 14 bytes in the block. The offsets point into shared buffers: F1 has 2
// bytes at offset 0, so F2 starts at 2.
struct Desc {
    int type, length, response, dataOffset, flagOffset, flagBytes;
    std::vector<int> extra;
};

TEST(LinBlock, SmallFixtureFieldByField) {
    // M alone is simulated, which makes F1 a frame to send and F2 one to receive. run owns the
    // block, so it has to stay alive while the reader is used.
    auto run =
        test::runLdf(test::readText(std::string(BRENOX_FIXTURES_DIR) + "/ldf/small_block.ldf"),
                     {"M"}, "/x/small_block.ldf");
    ASSERT_TRUE(run->result.ok) << run->result.error;
    const auto& block = run->result.block;
    BlockReader r(block);

    EXPECT_EQ(r.text(13), "CONFIG_LIN_ID");
    // The stored size counts the whole block, its tag included. Tag and size take 17 bytes, so the
    // first entry starts at byte 17 and its padding covers bytes 18 to 20.
    EXPECT_EQ(r.i32(), static_cast<std::int32_t>(block.size()));
    const Entry entries[] = {
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},                              // built-in idle table
        {3, 75, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},     // built-in sleep, MasterReq
        {0, 10, {0, 0, 0, 0, 0, 0, 0, 0xFF}},                          // T1: F1
        {0xFF, 20, {0x01, 0x06, 0xB0, 0x34, 0x12, 0x78, 0x56, 0x0A}},  // T1: AssignNAD S1
        {1, 5, {0, 0, 0, 0, 0, 0, 0, 0xFF}},                           // T2: F2
    };
    for (const auto& e : entries) {
        // Taken before the reads so that a failure names the start of the entry rather than a
        // place inside it.
        std::size_t at = r.pos();
        EXPECT_EQ(r.u8(), e.frameIndex) << "entry at " << at;
        EXPECT_EQ(r.bytes(3), (std::vector<int>{0, 0, 0})) << "entry at " << at;
        EXPECT_EQ(r.i32(), e.delay) << "entry at " << at;
        EXPECT_EQ(r.bytes(8), e.data) << "entry at " << at;
    }
    // Byte 20, patched with the CAN channel before each upload, is padding of the first entry.
    EXPECT_EQ(block[20], 0);

    EXPECT_EQ(r.text(24), "CONFIG_LIN_SchedulerDesc");
    EXPECT_EQ(r.bytes(8), (std::vector<int>{0, 0, 1, 3, 2, 1, 1, 1}));
    EXPECT_EQ(r.text(12), "LIN_ID_FRAME");
    // The identifiers of F1, F2, E1 and MasterReq stand between a leading 0 and a closing 0xFF.
    // The 16-bit list further on repeats them, closing with -1.
    EXPECT_EQ(r.bytes(6), (std::vector<int>{0, 0x10, 0x11, 0x12, 0x3C, 0xFF}));

    EXPECT_EQ(r.text(17), "CONFIG_LIN_FRAMES");
    const Desc descs[] = {
        {0, 2, 1, 0, 0, 1, {0, 0, 0, 0, 0, 0, 0, 0}},   // F1: published by the simulated master
        {0, 1, 16, 2, 1, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // F2: S1 is not simulated
        {1, 1, 16, 0, 0, 0, {1, 1, 3, 0, 0, 0, 0, 0}},  // E1: F2 at 1, collision table T2 = 1 + 2
        {17, 8, 2, 0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}},  // MasterReq
    };
    for (const auto& d : descs) {
        std::size_t at = r.pos();
        EXPECT_EQ(r.bytes(6), (std::vector<int>{d.type, d.length, d.response, d.dataOffset,
                                                d.flagOffset, d.flagBytes}))
            << "descriptor at " << at;
        EXPECT_EQ(r.bytes(8), d.extra) << "descriptor at " << at;
    }

    EXPECT_EQ(r.text(16), "INIT_BUFFER_DATA");
    // A fills the low half of byte 0 and the last digit of 0x123 the high half, giving 0x33; the
    // remaining 0x12 is byte 1. The three bytes are the lengths of F1 and F2 together.
    EXPECT_EQ(r.bytes(3), (std::vector<int>{0x33, 0x12, 0x00}));  // A=3 at 0, B=0x123 at 4; F2
    EXPECT_EQ(r.text(13), "INIT_BUS_CHAR");
    EXPECT_EQ(r.i32(), 9600);
    EXPECT_EQ(r.bytes(4), (std::vector<int>{0x0A, 0, 1, 0xAA}));  // NAD, 2.1 protocol, 2.0 language
    EXPECT_EQ(r.text(13), "INIT_U16_CHAR");
    for (int id : {0, 0x10, 0x11, 0x12, 0x3C, -1}) EXPECT_EQ(r.i16(), id);
    EXPECT_EQ(r.text(19), "LIN_SCHEDULER_NAMES");
    // The closing 0 is not part of a name: the tables are T1 and T2.
    EXPECT_EQ(r.text(6), "T1\nT20");
    // The path's folder and extension are dropped, and the name runs to the end of the block
    // without a terminator.
    EXPECT_EQ(r.text(9 + 11), "FILE_NAMEsmall_block");
    EXPECT_EQ(r.pos(), block.size());
}

TEST(LinBlock, DatabaseFileObject) {
    auto run = test::runLdf(
        test::readText(std::string(BRENOX_FIXTURES_DIR) + "/ldf/small_block.ldf"), {"M"});
    ASSERT_TRUE(run->result.ok);
    const auto& j = run->result.database;
    using nlohmann::json;
    EXPECT_EQ(j["VARIANT"], "LIN");
    // The event-triggered frame has no layout: every per-frame list covers F1, F2, MasterReq.
    EXPECT_EQ(j["obj_id"], json({0x10, 0x11, 0x3C}));
    EXPECT_EQ(j["obj_dlc"], json({2, 1, 8}));
    EXPECT_EQ(j["Header_Map"], json({"TX Message F1 :  0x10", "RX Message F2 :  0x11",
                                     "TX Message MasterReq :  0x3C"}));
    // These numbers are widths in bits, 4 + 12 = 16 for the two bytes of F1. The initial values
    // next to them are decimal, so 291 is 0x123.
    EXPECT_EQ(j["Data_Map"][0], json({"A  :  4", "B  :  12"}));
    EXPECT_EQ(j["Init_Data_Map"][0], json({"A  :  3", "B  :  291"}));
    EXPECT_EQ(j["Data_Map"][1], json({"reserved_bits0  :  8"}));
    EXPECT_EQ(j["Data_Map"][2].size(), 8u);
    // Keys are the identifiers as decimal text, since JSON keys are strings: 0x3C becomes 60.
    EXPECT_EQ(j["node_sender"], json({{"16", "M"}, {"17", "S1"}, {"60", "M"}}));
    EXPECT_EQ(j["Signals_Values_Map"], json::object());
    EXPECT_EQ(j["nadList"], json({"S1: 0A"}));
    EXPECT_EQ(j["nadDataPos"], 0);
    EXPECT_EQ(j["SCHEDULER_LIST"], json({"T1", "T2"}));
    EXPECT_EQ(j["ZurazaZurData"].get<std::vector<std::uint8_t>>(), run->result.block);
    // The keys checked above are twelve, so an added key fails here until a check for it is
    // written.
    EXPECT_EQ(j.size(), 12u);
}

}  // namespace
