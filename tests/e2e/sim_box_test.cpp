// The box state machine driven in-process with a manual clock.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "box.h"
#include "brenox/diag/iso_tp.h"
#include "brenox/link/record.h"
#include "brenox/settings/keys.h"
#include "isotp_frames.h"
#include "options.h"

using namespace brenox;
using namespace brenox::sim;
using link::RecordView;

namespace {

using Rec = std::array<std::uint8_t, 84>;

// A box that is already connected, greeted and streaming, with its output drained, so that a test
// sees only what its own commands cause. Answers collect as bytes in the box's output, command
// reports as parsed JSON in log.
struct Harness {
    explicit Harness(BoxOptions o = {}) : box(prepare(std::move(o))) {
        box.setLogSink([this](const std::string& l) { log.push_back(nlohmann::json::parse(l)); });
        box.connect(0);
        send(std::string(settings::defaults::kApplGreeting) + "20240101");
        // The reply to the greeting is not made of 84-byte records (it is 82 bytes in the
        // listen-only test), so leaving it in would shift every cut made by records().
        box.output().clear();  // greeting block
        send("START_SENDINGchannel0");
        records();
    }
    static BoxOptions prepare(BoxOptions o) {
        o.applGreeting = settings::defaults::kApplGreeting;
        o.boxGreeting = settings::defaults::kBoxGreeting;
        return o;
    }
    void send(const std::string& s) { sendBytes({s.begin(), s.end()}); }
    void sendBytes(const std::vector<std::uint8_t>& b) { box.handlePayload(b, now); }
    // Steps of 1000 microseconds, with t included: runUntil(350000) from 0 makes 351 steps and
    // leaves now at 351000, so a following call does not repeat a tick. Later calls therefore pass
    // a time relative to now.
    void runUntil(std::uint64_t t) {
        for (; now <= t; now += 1000) box.advance(now, 1000);
    }
    // Cuts the output into 84-byte records and empties it, so each call returns just what came
    // since the one before.
    std::vector<Rec> records() {
        std::vector<Rec> out;
        auto& o = box.output();
        for (std::size_t p = 0; p + 84 <= o.size(); p += 84) {
            Rec r;
            std::copy_n(o.begin() + static_cast<std::ptrdiff_t>(p), 84, r.begin());
            out.push_back(r);
        }
        o.clear();
        return out;
    }
    static std::vector<Rec> withId(const std::vector<Rec>& rs, std::uint32_t id) {
        std::vector<Rec> out;
        for (auto& r : rs)
            if (RecordView(r.data()).identifier() == id) out.push_back(r);
        return out;
    }
    Box box;
    std::vector<nlohmann::json> log;
    std::uint64_t now = 0;
};

// Least significant byte first: 500000 (0x7A120) becomes 20 A1 07 00, and -1 becomes four FF
// bytes.
void put32(std::vector<std::uint8_t>& b, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void putText(std::vector<std::uint8_t>& b, std::string_view s) {
    b.insert(b.end(), s.begin(), s.end());
}

// Builds a valid CAN configuration of 166 bytes: 21 of tag and channel, three 32-bit words, the
// identifier lists (20), one cyclic message (36 + 64) and the file name (13). The damaged-block
// test cuts it at fixed offsets, so a change to the layout moves those cuts as well.
std::vector<std::uint8_t> canBlock() {
    std::vector<std::uint8_t> b;
    putText(b, "CONFIG_CAN_IDchannel1");
    put32(b, 0);  // total, patched below
    put32(b, 500000);
    put32(b, 0);
    // Two lists, each closed by -1: 0x200 and 0x201, which the box reports as two receive
    // identifiers, then 0x300.
    for (std::int32_t id : {0x200, 0x201, -1, 0x300, -1}) put32(b, id);
    // The cyclic message: identifier 0x300, period 100 ms, further words, then a payload that
    // takes 64 bytes however few are sent.
    for (std::int32_t v : {0x300, 100, 0, 0, 1, 0, 0, 0, 8}) put32(b, v);
    std::uint8_t payload[64] = {0, 0x50};
    b.insert(b.end(), payload, payload + 64);
    putText(b, "FILE_NAMEDemo");
    // The total length sits right behind the 21 characters of tag and channel and counts the whole
    // block, so it can be filled in only at the end.
    link::storeLe32(&b[21], static_cast<std::uint32_t>(b.size()));
    return b;
}

TEST(SimBox, CanConfigurationBlockDrivesTraffic) {
    Harness h;
    h.sendBytes(canBlock());
    ASSERT_FALSE(h.log.back().contains("error")) << h.log.back().dump();
    EXPECT_EQ(h.log.back()["cyclic"], 1);
    EXPECT_EQ(h.log.back()["receive"], 2);
    EXPECT_EQ(h.log.back()["file"], "Demo");
    h.runUntil(350000);
    auto rs = h.records();
    auto tx = Harness::withId(rs, 0x300);
    ASSERT_EQ(tx.size(), 4u);  // at 0, 100, 200 and 300 ms
    RecordView v(tx[0].data());
    EXPECT_FALSE(v.received());
    EXPECT_EQ(v.channel(), 1);
    EXPECT_EQ(v.data()[1], 0x50);
    auto rx = Harness::withId(rs, 0x201);
    ASSERT_GE(rx.size(), 3u);
    EXPECT_TRUE(RecordView(rx[0].data()).received());
    // The first data byte has to change from one frame to the next, so simulated reception is not
    // a constant picture.
    EXPECT_NE(RecordView(rx[0].data()).data()[0], RecordView(rx[1].data()).data()[0]);

    // The hook for a parsed database replaces the receive list.
    h.box.setDatabaseMessages({{0x7A0, 12, 50, {}}});
    h.runUntil(h.now + 200000);
    rs = h.records();
    EXPECT_TRUE(Harness::withId(rs, 0x201).empty());
    auto db = Harness::withId(rs, 0x7A0);
    ASSERT_GE(db.size(), 3u);
    EXPECT_EQ(RecordView(db[0].data()).dataLength(), 12u);

    // Switched to LIN, the box sends no CAN frame any more.
    h.send("SET_VARIANTL");
    h.runUntil(h.now + 200000);
    rs = h.records();
    EXPECT_TRUE(Harness::withId(rs, 0x7A0).empty());
    EXPECT_TRUE(Harness::withId(rs, 0x300).empty());
}

TEST(SimBox, DamagedConfigurationBlocksAreRejected) {
    auto full = canBlock();
    // The cuts follow the layout of canBlock: 30 ends inside the third header word (the header
    // ends at 33), 41 ends right after 0x200 and 0x201 but before their -1, and 100 leaves 11 of
    // the 64 payload bytes. The length word still says 166 in these three.
    struct Case {
        std::string name;
        std::vector<std::uint8_t> block;
    } cases[] = {
        {"header only", std::vector<std::uint8_t>(full.begin(), full.begin() + 30)},
        {"list without end mark", std::vector<std::uint8_t>(full.begin(), full.begin() + 41)},
        {"cut cyclic message", std::vector<std::uint8_t>(full.begin(), full.begin() + 100)},
        {"LIN tag only", std::vector<std::uint8_t>{'C', 'O', 'N', 'F', 'I', 'G', '_', 'L', 'I', 'N',
                                                   '_', 'I', 'D', 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.sendBytes(c.block);
        EXPECT_TRUE(h.log.back().contains("error"));
        // A rejected block must also leave nothing behind that starts to send, so the clock runs
        // on for 200 ms.
        h.runUntil(200000);
        EXPECT_TRUE(Harness::withId(h.records(), 0x300).empty());
    }
}

std::vector<std::uint8_t> linBlock() {
    std::vector<std::uint8_t> b;
    putText(b, "CONFIG_LIN_ID");
    put32(b, 0);
    // A schedule entry is 16 bytes wide: the frame index, three zero bytes, the 32-bit delay,
    // seven zero bytes and 0xFF.
    auto entry = [&](std::uint8_t frame, std::int32_t delay) {
        b.push_back(frame);
        b.insert(b.end(), 3, 0);
        put32(b, delay);
        b.insert(b.end(), 7, 0);
        b.push_back(0xFF);
    };
    entry(0, 0);
    entry(1, 75);
    entry(0, 10);  // table 2: frame 0x10, then the slave response
    entry(1, 10);
    putText(b, "CONFIG_LIN_SchedulerDesc");
    b.insert(b.end(), {0, 0, 1, 3, 2, 1});
    putText(b, "LIN_ID_FRAME");
    // The second table's indices 0 and 1 lead to 0x10 and 0x3D from this list.
    b.insert(b.end(), {0, 0x10, 0x3D, 255});
    putText(b, "CONFIG_LIN_FRAMES");
    b.insert(b.end(), {0, 2, 16, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
    b.insert(b.end(), {17, 8, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    putText(b, "INIT_BUFFER_DATA");
    b.insert(b.end(), {0x11, 0x22});
    putText(b, "INIT_BUS_CHAR");
    put32(b, 19200);
    b.insert(b.end(), {0x2A, 0, 0, 0xAA});
    putText(b, "INIT_U16_CHAR");
    b.insert(b.end(), {0, 0, 0x10, 0, 0x3D, 0, 0xFF, 0xFF});
    putText(b, "LIN_SCHEDULER_NAMESMainTable0");
    putText(b, "FILE_NAMEbody");
    // Here the length follows a tag of 13 characters without a channel, hence offset 13 instead of
    // 21.
    link::storeLe32(&b[13], static_cast<std::uint32_t>(b.size()));
    return b;
}

TEST(SimBox, LinSchedulerAndDiagnosticsCarryTimingValues) {
    Harness h;
    h.send("SET_VARIANTL");
    h.sendBytes(linBlock());
    ASSERT_FALSE(h.log.back().contains("error")) << h.log.back().dump();
    // The digit behind MainTable in the block does not belong to the reported name.
    EXPECT_EQ(h.log.back()["schedules"], nlohmann::json::array({"MainTable"}));
    h.send("CONFIG_START_SCHEDULER02");
    h.runUntil(100000);
    auto rs = h.records();
    auto frames = Harness::withId(rs, 0x10);
    // With the delays read as milliseconds, two slots of 10 make a round of 20 ms, so 100 ms hold
    // about five frames 0x10; four leaves some slack.
    ASSERT_GE(frames.size(), 4u);
    RecordView f(frames[0].data());
    EXPECT_TRUE(f.received());
    EXPECT_EQ(f.dataLength(), 2u);
    // One second is 10,000,000 tenths of a microsecond; divided by 19200 that is 520.8, cut to
    // 520.
    EXPECT_EQ(f.linValue(1), 520u);  // bit time in tenths of a microsecond at 19200 bit/s
    EXPECT_NE(f.linValue(5), link::kLinNoChecksum);
    auto slave = Harness::withId(rs, 0x3D);
    ASSERT_FALSE(slave.empty());
    // No request has been sent yet, so the slave has nothing to say: the slot is recorded as
    // unanswered and carries no checksum.
    EXPECT_TRUE(RecordView(slave[0].data()).isNoAnswer());
    EXPECT_EQ(RecordView(slave[0].data()).linValue(5), link::kLinNoChecksum);

    h.send("CONFIG_START_SCHEDULER00");
    h.send("INIT_NAD_CHAR2B");
    // The digits are hexadecimal fields: length 0003, identifier 0000003C, then the payload 22 F1
    // 90. On the bus the frame starts with the node address 2B set just before, then the length
    // 03, and is filled up with FF.
    h.send("SEND_LIN_MESSAGE00030000003C22F19000");
    rs = h.records();
    ASSERT_GE(rs.size(), 4u);  // request, then first and two consecutive answers
    RecordView req(rs[0].data());
    EXPECT_EQ(req.identifier(), 0x3Cu);
    EXPECT_FALSE(req.received());
    EXPECT_EQ(std::vector<std::uint8_t>(req.data().begin(), req.data().end()),
              (std::vector<std::uint8_t>{0x2B, 0x03, 0x22, 0xF1, 0x90, 0xFF, 0xFF, 0xFF}));
    RecordView first(rs[1].data());
    EXPECT_EQ(first.identifier(), 0x3Du);
    EXPECT_EQ(first.data()[0], 0x2B);
    EXPECT_EQ(first.data()[1], 0x10);
    // The first frame announces the length of the whole answer, 20 bytes, not of its own part.
    EXPECT_EQ(first.data()[2], 20);
    h.runUntil(h.now + 100000);
    EXPECT_TRUE(Harness::withId(h.records(), 0x10).empty());  // scheduler stopped
}

TEST(SimBox, SettingsSequenceIsAppliedAndReported) {
    Harness h;
    h.send(
        "WRITE_ALL_PARAMETERSSET_VARIANTCCONNECTION_TYPE0ISOTP_TAG000007E0000007E8000006F0"
        "000006F8CAN_FD_BAUDRATE3CAN_BAUDRATE-1LIN_BAUDRATE00009600CANFD_PREF_TAG1"
        "CAN1_FD_payload7isoTp_payload5");
    auto& applied = h.log.back()["settings"];
    // Nine settings arrive as one string without separators, so each name also ends the value
    // before it. One refused value must not stop those after it.
    ASSERT_EQ(applied.size(), 9u);
    EXPECT_EQ(applied[4]["cmd"], "CAN_BAUDRATE");
    EXPECT_EQ(applied[4]["ok"], false);  // position -1: not in the table, box keeps its value
    auto rs = h.records();
    ASSERT_EQ(rs.size(), 1u);
    auto s = RecordView(rs[0].data()).dataArea();
    // Byte 1 still holds 5 because the CAN bit rate was refused; the bytes checked below it carry
    // the new values. The identifiers are read as hexadecimal (000006F0 is 0x6F0), the LIN rate as
    // decimal (00009600 is 9600).
    EXPECT_EQ(s[1], 5);
    EXPECT_EQ(s[2], 3);
    EXPECT_EQ(s[3], 1);
    EXPECT_EQ(s[4], 7);
    EXPECT_EQ(link::loadLe32(&s[13]), 0x6F0u);
    EXPECT_EQ(link::loadLe32(&s[21]), 9600u);
    EXPECT_EQ(s[30], 5);

    // CAN FD ISO-TP frames on channel 1 now use the 32-byte payload size.
    h.send("SEND_MESSAGEchannel10003000006F022F19000");
    rs = h.records();
    ASSERT_GE(rs.size(), 2u);
    RecordView answer(rs[1].data());
    // The answer uses the second identifier pair of ISOTP_TAG, 6F0 and 6F8, which belongs to
    // channel 1.
    EXPECT_EQ(answer.identifier(), 0x6F8u);
    EXPECT_EQ(answer.data()[0], 0x00);  // escape single frame
    EXPECT_EQ(answer.data()[1], 20);
    // Two header bytes and 20 of payload make 22, which is not a CAN FD frame size; the next one
    // is 24.
    EXPECT_EQ(answer.dataLength(), 24u);
}

TEST(SimBox, CodingMemoryReadAllAndWriteAll) {
    BoxOptions o;
    o.codingSize = 10;
    Harness h(o);
    h.send(
        "WRITE_ALL0001000600000500"
        "2E0100A1B2C3");
    auto rs = h.records();
    ASSERT_EQ(rs.size(), 2u);
    // Byte 0 is the single-frame length, so the service byte comes second: 0x6E is 0x2E + 0x40, a
    // positive answer.
    EXPECT_EQ(RecordView(rs[1].data()).data()[1], 0x6E);
    EXPECT_EQ(h.box.ecu().coding()[0], 0xA1);
    EXPECT_EQ(h.box.ecu().coding()[2], 0xC3);
    h.send(
        "READ_ALL0001000300000500"
        "220100");
    rs = h.records();
    // The answer has 13 bytes; 6 go into the first frame and 7 into the next, so exactly one
    // consecutive frame follows.
    ASSERT_EQ(rs.size(), 4u);  // request, first frame, flow control, one consecutive frame
    RecordView ff(rs[1].data());
    EXPECT_EQ(ff.data()[0], 0x10);
    EXPECT_EQ(ff.data()[1], 13);  // 62 01 00 + 10 coding bytes
    EXPECT_EQ(ff.data()[5], 0xA1);
    EXPECT_EQ(h.log.back()["action"], "0001");
}

namespace {

// The answers on the response identifier as the application's reassembler puts them together.
std::vector<std::vector<std::uint8_t>> answersOf(const std::vector<Rec>& rs, std::uint32_t id) {
    diag::IsoTpClass iso;
    std::vector<std::vector<std::uint8_t>> out;
    // Only the response identifier is fed in; the tester's requests and flow controls in the same
    // output would disturb the reassembly.
    for (const Rec& r : Harness::withId(rs, id)) {
        RecordView v(r.data());
        iso.IsoTp_receive(std::span(v.data().data(), v.dataLength()));
        if (auto p = iso.takeFinishedPayload()) out.push_back(std::move(*p));
    }
    return out;
}

}  // namespace

TEST(SimBox, LargeCodingMemoryIsReadInPartsThatFitOneMessage) {
    // Three bytes are taken off each limit because every answer repeats 62 01 00 before the memory
    // bytes.
    struct Case {
        const char* name;
        std::string setup;  // settings commands before the read
        std::size_t part;   // memory bytes per answer
    } cases[] = {
        {"classic CAN", "", 1749 - 3},
        {"CAN FD 64", "WRITE_ALL_PARAMETERSCANFD_PREF_TAG1CAN1_FD_payload7isoTp_payload7",
         4095 - 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxOptions o;
        o.codingSize = 5000;
        Harness h(o);
        if (!c.setup.empty()) h.send(c.setup);
        const std::string channel = c.setup.empty() ? "0" : "1";
        h.send("SEND_MESSAGEchannel" + channel + "0003000005002201000000");
        auto plain = answersOf(h.records(), 0x501);
        // The full answer would need 5003 bytes, more than either limit, so the ECU refuses a
        // plain read; only the box's READ_ALL routine splits it up.
        ASSERT_EQ(plain.size(), 1u);
        EXPECT_EQ(plain[0], (std::vector<std::uint8_t>{0x7F, 0x22, 0x14}));  // too long

        // The box routine runs on the channel of the identifier: 500 is channel 0's first.
        if (channel == "1") h.send("ISOTP_TAG00000600000006010000050000000501");
        h.send("READ_ALL0001000300000500220100");
        auto answers = answersOf(h.records(), 0x501);
        std::vector<std::uint8_t> memory;
        for (const auto& a : answers) {
            ASSERT_GE(a.size(), 4u);
            EXPECT_EQ(a[0], 0x62);
            EXPECT_LE(a.size() - 3, c.part);
            memory.insert(memory.end(), a.begin() + 3, a.end());
        }
        // Rounded up: 5000 bytes in parts of 1746 take 3 answers, in parts of 4092 they take 2.
        EXPECT_EQ(answers.size(), (5000 + c.part - 1) / c.part);
        // Comparing the joined parts with the memory shows that none is missing, doubled or out of
        // order.
        EXPECT_EQ(memory, h.box.ecu().coding());
    }
}

TEST(SimBox, CodingWritesInPackagesContinueEachOther) {
    BoxOptions o;
    o.codingSize = 6;
    Harness h(o);
    // Both writes name the same data identifier and carry no offset; the ECU itself remembers that
    // the second package goes to bytes 3 to 5.
    h.send("SEND_MESSAGEchannel00006000005002E0100010203");
    h.send("SEND_MESSAGEchannel00006000005002E0100040506");
    auto answers = answersOf(h.records(), 0x501);
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[1], (std::vector<std::uint8_t>{0x6E, 0x01, 0x00}));
    EXPECT_EQ(h.box.ecu().coding(), (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6}));
    // A full memory starts the next write over at byte 0; so does any other request.
    h.send("WRITE_ALL0001000500000500" "2E01000908");
    h.send("SEND_MESSAGEchannel0000300000500220100");
    h.send("WRITE_ALL0001000400000500" "2E010007");
    // First 09 08 go to bytes 0 and 1, then the read resets the position, so 07 lands on byte 0
    // again and 08 stays.
    EXPECT_EQ(h.box.ecu().coding(), (std::vector<std::uint8_t>{7, 8, 3, 4, 5, 6}));
}

TEST(SimBox, RefusedServicesAnswerNegatively) {
    BoxOptions o;
    o.udsRefused = {0x10};
    Harness h(o);
    h.send("SEND_MESSAGEchannel000020000050010030000");
    h.send("SEND_MESSAGEchannel0000200000500AA010000");
    auto answers = answersOf(h.records(), 0x501);
    ASSERT_EQ(answers.size(), 2u);
    // A negative answer is 7F, the service and a reason: 0x22 for a service refused by option,
    // 0x11 for one the ECU does not know.
    EXPECT_EQ(answers[0], (std::vector<std::uint8_t>{0x7F, 0x10, 0x22}));
    EXPECT_EQ(answers[1], (std::vector<std::uint8_t>{0x7F, 0xAA, 0x11}));
}

TEST(SimBox, ListenOnlyModeTransmitsNothing) {
    Harness h;
    h.send("LISTEN_ONLY_BUS11");
    h.send("SEND_MESSAGEchannel0000100000123AA//10");
    EXPECT_EQ(h.log.back()["error"], "listen-only mode");
    // Time moves on so that a frame which was merely queued would show up too.
    h.runUntil(100000);
    EXPECT_TRUE(Harness::withId(h.records(), 0x123).empty());
    h.send(std::string(settings::defaults::kApplGreeting) + "20240101");
    auto& out = h.box.output();
    ASSERT_EQ(out.size(), 82u);  // greeting and information block, nothing else
    EXPECT_EQ(out[18 + 7], 6);   // listen-only + standalone
}

TEST(SimBox, IsoTpSegmentation) {
    // With 8-byte frames, 20 bytes split into 6 + 7 + 7. With 64-byte frames, 62 bytes still fit
    // one frame behind a two-byte header, while 100 split into 62 + 38, and 38 plus one header
    // byte is 39, padded to 48.
    struct Case {
        std::size_t payload, frameSize;
        std::vector<std::size_t> lengths;
        std::uint8_t firstPci;
    } cases[] = {
        {7, 8, {8}, 0x07},    {8, 8, {8, 8}, 0x10},      {20, 8, {8, 8, 8}, 0x10},
        {20, 64, {24}, 0x00}, {100, 64, {64, 48}, 0x10}, {62, 64, {64}, 0x00},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.payload) + "/" + std::to_string(c.frameSize));
        std::vector<std::uint8_t> p(c.payload, 0x42);
        auto frames = segmentCan(p, c.frameSize);
        std::vector<std::size_t> lengths;
        for (auto& f : frames) lengths.push_back(f.size());
        EXPECT_EQ(lengths, c.lengths);
        EXPECT_EQ(frames[0][0], c.firstPci);
    }
    // A LIN frame spends its first byte on the node address, so a single frame holds only 6
    // payload bytes; 7 already need a first frame with 5 and a consecutive one with 2.
    auto lin = segmentLin(std::vector<std::uint8_t>(7, 1), 0x2A);
    ASSERT_EQ(lin.size(), 2u);
    EXPECT_EQ(lin[0][1], 0x10);
    EXPECT_EQ(lin[0][2], 7);
    EXPECT_EQ(lin[1][1], 0x21);
}

}  // namespace

// Every command makes one JSON line, whatever bytes it carries; a pass phrase never appears.
TEST(SimBox, CommandLogEscapesForeignBytesAndHidesThePassPhrase) {
    Harness h;
    h.send("WIFI_MODE1CONFIG_STATIONCaf\xe9 G\xc3\xa4st//s3cret-phr\xe4se");
    const auto wifi = h.log.back();
    EXPECT_EQ(wifi["cmd"], "WIFI_MODE");
    // The lone byte E9 is not valid UTF-8 and is written out as an escape, while the valid pair C3
    // A4 passes unchanged.
    EXPECT_EQ(wifi["network"], "Caf\\xE9 G\xc3\xa4st");
    // The length counts bytes, the foreign one included, and is all the log tells of the pass
    // phrase.
    EXPECT_EQ(wifi["password_length"], 13);
    EXPECT_EQ(wifi.dump().find("s3cret"), std::string::npos);
}

TEST(SimBox, DemandingEcuOptions) {
    SimOptions o;
    std::string error;
    ASSERT_TRUE(parseOptions({"--uds-pending", "22:3:100", "--uds-pending", "2E:1:0",
                              "--uds-silent", "31", "--uds-silent", "27", "--uds-late", "10:150",
                              "--uds-wrong-length-nrc", "--uds-fc-wait", "3", "--uds-fc-overflow"},
                             o, error))
        << error;
    // Service numbers are read as hexadecimal, counts and delays as decimal, and a repeated option
    // adds to the earlier ones instead of replacing them.
    EXPECT_EQ(o.box.udsPending.at(0x22).count, 3u);
    EXPECT_EQ(o.box.udsPending.at(0x22).delayMs, 100u);
    EXPECT_EQ(o.box.udsPending.at(0x2E).count, 1u);
    EXPECT_EQ(o.box.udsSilent, (std::set<std::uint8_t>{0x27, 0x31}));
    EXPECT_EQ(o.box.udsLateMs.at(0x10), 150u);
    EXPECT_TRUE(o.box.udsWrongLengthNrc);
    EXPECT_EQ(o.box.udsFlowWaits, 3u);
    EXPECT_TRUE(o.box.udsFlowOverflow);

    SimOptions friendly;
    ASSERT_TRUE(parseOptions({}, friendly, error));
    EXPECT_TRUE(friendly.box.udsPending.empty() && friendly.box.udsSilent.empty() &&
                friendly.box.udsLateMs.empty() && !friendly.box.udsWrongLengthNrc);

    // Covers a missing field, a value that is no number, a service that is not exactly two digits,
    // a field too many, a negative time, an option without its value and a number out of range.
    const std::vector<std::vector<std::string>> bad = {
        {"--uds-pending", "22:3"}, {"--uds-pending", "22:x:100"}, {"--uds-pending", "2210:1:5"},
        {"--uds-pending", ":1:5"}, {"--uds-silent", "3"},         {"--uds-silent", "31:5"},
        {"--uds-late", "10"},      {"--uds-late", "10:-5"},       {"--uds-late"},
        {"--uds-fc-wait", "300"},  {"--uds-fc-wait", "x"},
    };
    for (const auto& args : bad) {
        SCOPED_TRACE(args[0] + " " + (args.size() > 1 ? args[1] : ""));
        SimOptions b;
        // Emptied so that the message of the previous case cannot satisfy the check below, which
        // wants the text to begin with the option's name.
        error.clear();
        EXPECT_FALSE(parseOptions(args, b, error));
        EXPECT_EQ(error.rfind(args[0], 0), 0u) << error;
    }
}

// The ECU's flow control to a segmented request: frames as (identifier, first byte) in order.
TEST(SimBox, EcuFlowControlWaitsOrOverflows) {
    using Seq = std::vector<std::pair<std::uint32_t, std::uint8_t>>;
    // From the tester 0x10 opens the request and 0x21 continues it. From the ECU 0x30 means go on,
    // 0x31 wait and 0x32 overflow, after which neither the rest of the request nor an answer may
    // follow; 0x03 is the three-byte positive answer.
    struct Case {
        const char* name;
        std::uint32_t waits;
        bool overflow;
        Seq frames;
    } cases[] = {
        {"clear", 0, false, {{0x500, 0x10}, {0x501, 0x30}, {0x500, 0x21}, {0x501, 0x03}}},
        {"two waits",
         2,
         false,
         {{0x500, 0x10},
          {0x501, 0x31},
          {0x501, 0x31},
          {0x501, 0x30},
          {0x500, 0x21},
          {0x501, 0x03}}},
        {"overflow", 1, true, {{0x500, 0x10}, {0x501, 0x31}, {0x501, 0x32}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxOptions o;
        o.udsFlowWaits = c.waits;
        o.udsFlowOverflow = c.overflow;
        Harness h(o);
        // The request has 12 bytes, 6 in the first frame and 6 in the second, so a single
        // consecutive frame completes it.
        h.send("SEND_MESSAGEchannel0000C000005002EF18C53494D303030303433");
        h.runUntil(h.now + 100000);
        Seq got;
        for (const Rec& r : h.records()) {
            RecordView v(r.data());
            got.emplace_back(v.identifier(), v.data()[0]);
        }
        EXPECT_EQ(got, c.frames);
    }
}
