/*
 * Drives a real simulator process over TCP or a pseudo-terminal and checks both the records it
 * returns and the command log it writes. The shared fixture opens the link in start, takes the
 * 82-byte greeting block in greet and waits for the settings record in startSending, in that
 * order. Helpers then turn records into whole diagnostic answers or carry a firmware image block
 * by block. A timeout is not reported by the read helpers for records; it shows as missing
 * entries, so the count assertions after each read matter.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "brenox/diag/iso_tp.h"
#include "sim_client.h"
#include "test_util.h"

using namespace brenox;
using namespace brenox::test;
using link::RecordView;

namespace {

enum class Transport { Tcp, Pty };

// A running simulator and a greeted, streaming application over the chosen transport.
class SimE2e : public ::testing::TestWithParam<Transport> {
protected:
    // Returns void because gtest's ASSERT macros leave the enclosing function with a plain return.
    // The extra options go after the fixture's own.
    void start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--log", logPath()};
        if (GetParam() == Transport::Tcp) {
            // Port 0 leaves the choice of port open; the one in use is then read from the
            // simulator's stdout.
            args.insert(args.end(), {"--port", "0"});
        } else {
            args.insert(args.end(), {"--no-tcp", "--pty"});
        }
        args.insert(args.end(), extra.begin(), extra.end());
        sim_.emplace(args);
        if (GetParam() == Transport::Tcp) {
            int port = sim_->tcpPort();
            ASSERT_GT(port, 0);
            // Kept so that a test can drop app_ and connect to the same simulator again.
            tcpPort_ = port;
            app_ = AppClient::tcp(port);
        } else {
            std::string dev = sim_->lineStartingWith("pty ");
            ASSERT_FALSE(dev.empty());
            app_ = AppClient::serial(dev);
        }
        ASSERT_TRUE(app_.has_value());
    }
    std::vector<std::uint8_t> greet() {
        app_->greet();
        std::vector<std::uint8_t> block;
        // EXPECT rather than ASSERT, since this function returns a value. On a timeout the block
        // comes back empty, which the caller can test.
        EXPECT_TRUE(app_->readRaw(82, block));
        return block;
    }
    void startSending(const std::string& channel = "channel0") {
        app_->send("START_SENDING" + channel);
        // Consumes the records up to the settings record, so the tests that follow begin reading
        // after the start-up exchange.
        auto rs = app_->readRecords([](auto& r) { return countId(r, link::kStatusBoxSettings); });
        ASSERT_EQ(countId(rs, link::kStatusBoxSettings), 1u);
    }
    std::string logPath() const { return (dir_.path() / "commands.jsonl").string(); }

    // Members are destroyed in reverse order: the link closes, then the simulator stops, and dir_
    // goes last, so it outlives the process that writes the log.
    TempDir dir_;
    int tcpPort_ = -1;
    std::optional<SimProcess> sim_;
    std::optional<AppClient> app_;
};

auto untilId(std::uint32_t id, std::size_t n = 1) {
    // Captured by value because the predicate is used after untilId has returned. It counts within
    // a single readRecords call, not across calls.
    return [id, n](const std::vector<Record>& r) { return countId(r, id) >= n; };
}

TEST_P(SimE2e, GreetingInformationAndSettingsBlocks) {
    start({"--fw-version", "02.07", "--hw-version", "03.11", "--mac", "01:23:45:67:89:AB",
           "--storage", "42", "--mode", "2"});
    auto block = greet();
    ASSERT_EQ(block.size(), 82u);
    std::string text(block.begin(), block.end());
    ASSERT_EQ(text.substr(0, 18), settings::defaults::kBoxGreeting);
    // The block is 18 greeting bytes followed by 64 of information. Offsets below count from info,
    // so the five version characters sit at bytes 20 to 24 of the block.
    const std::uint8_t* info = block.data() + 18;
    EXPECT_EQ(std::string(info + 2, info + 7), "02.07");
    EXPECT_EQ(info[7], 2);
    EXPECT_EQ(std::vector<std::uint8_t>(info + 9, info + 15),
              (std::vector<std::uint8_t>{0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}));
    EXPECT_EQ(std::string(info + 15, info + 20), "03.11");
    EXPECT_EQ(info[20], 42);

    app_->send("START_SENDINGchannel0");
    auto rs = app_->readRecords(untilId(link::kStatusBoxSettings));
    // The wait ends at the settings record, and a configuration request has to come before it,
    // hence at least two.
    ASSERT_GE(rs.size(), 2u);
    EXPECT_EQ(idOf(rs[0]), link::kStatusConfigRequest);
    RecordView settingsRec(rs[1].data());
    ASSERT_EQ(settingsRec.identifier(), link::kStatusBoxSettings);
    auto s = settingsRec.dataArea();
    EXPECT_EQ(s[0], 0);  // CAN
    EXPECT_EQ(s[1], 5);  // 500KBITS
    // The identifiers are little-endian and start at odd offsets, so they are loaded byte by byte
    // from the area: 0x500 is stored as 00 05 00 00.
    EXPECT_EQ(link::loadLe32(&s[5]), 0x500u);
    EXPECT_EQ(link::loadLe32(&s[9]), 0x501u);
    EXPECT_EQ(link::loadLe32(&s[21]), 19200u);

    // A variant change is answered with the settings block of the new variant; settings commands
    // are stored and reported back.
    app_->send("CAN_BAUDRATE1");
    // Four identifiers of eight hex digits each: 7E0, 7E8, 6F0 and 6F8. They come back four bytes
    // apart from offset 5, which puts the fourth at 5 + 3 * 4 = 17.
    app_->send("ISOTP_TAG000007E0000007E8000006F0000006F8");
    app_->send("SET_VARIANTL");
    rs = app_->readRecords(untilId(link::kStatusBoxSettings));
    ASSERT_EQ(countId(rs, link::kStatusBoxSettings), 1u);
    auto s2 = RecordView(rs.back().data()).dataArea();
    EXPECT_EQ(s2[0], 1);
    EXPECT_EQ(s2[1], 1);
    EXPECT_EQ(link::loadLe32(&s2[5]), 0x7E0u);
    EXPECT_EQ(link::loadLe32(&s2[17]), 0x6F8u);

    // The log is written apart from the link, so the test waits for the last command sent. Five
    // commands went out, which makes the variant change entry 4.
    auto log = waitForLog(logPath(), [](auto& j) { return j.value("cmd", "") == "SET_VARIANT"; });
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0]["cmd"], "GREETING");
    EXPECT_EQ(log[0]["date"], "20240517");
    EXPECT_EQ(log[1]["cmd"], "START_SENDING");
    EXPECT_EQ(log[1]["channel"], "channel0");
    EXPECT_EQ(log[4]["params"], "L");
}

TEST_P(SimE2e, SingleAndCyclicTransmitThenStop) {
    start();
    greet();
    startSending();
    // After the channel name a command holds four hex digits of byte count, eight of identifier,
    // then the data: 000C and 000002AA mean 12 bytes on 0x2AA. Up to 8 bytes the CAN FD length
    // code equals the count; 12 bytes have code 9 and 64 have code 15.
    struct Case {
        std::string command;
        std::uint32_t id;
        int channel;
        std::uint8_t code;
        std::size_t bytes;
    } cases[] = {
        {"SEND_MESSAGEchannel00008000001231122334455667788", 0x123, 0, 8, 8},
        {"SEND_MESSAGEchannel1000C000002AA" + std::string(24, 'C'), 0x2AA, 1, 9, 12},
        {"SEND_MESSAGEchannel1004018DAF110" + std::string(128, 'E'), 0x18DAF110, 1, 15, 64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        app_->send(c.command);
        auto rs = app_->readRecords(untilId(c.id));
        ASSERT_EQ(countId(rs, c.id), 1u);
        RecordView v(rs.back().data());
        // A frame the application asked for is echoed back as transmitted, which is how it differs
        // from bus traffic.
        EXPECT_FALSE(v.received());
        EXPECT_EQ(v.channel(), c.channel);
        EXPECT_EQ(v.lengthCode(), c.code);
        EXPECT_EQ(v.dataLength(), c.bytes);
    }

    app_->send("SEND_MESSAGEchannel10003000001A3AABBCC//20");
    // Three sightings from one command show that the frame repeats and wasn't just sent once.
    auto rs = app_->readRecords(untilId(0x1A3, 3));
    ASSERT_GE(countId(rs, 0x1A3), 3u);
    for (auto& r : rs) {
        RecordView v(r.data());
        // Records with other identifiers may lie between the cyclic ones.
        if (v.identifier() != 0x1A3) continue;
        EXPECT_EQ(v.channel(), 1);
        EXPECT_FALSE(v.received());
        ASSERT_EQ(v.dataLength(), 3u);
        EXPECT_EQ(v.data()[0], 0xAA);
        EXPECT_EQ(v.data()[2], 0xCC);
    }
    // Commands are handled in order: after the stop and a first marker no cyclic frame may come.
    app_->send("SEND_MESSAGEchannel10003000001A3AABBCC//0");
    app_->send("SEND_MESSAGEchannel00001000007F101");
    // Takes in cyclic frames still under way from before the stop, so they can't be counted
    // against the second read.
    rs = app_->readRecords(untilId(0x7F1));
    ASSERT_EQ(countId(rs, 0x7F1), 1u);
    // 120 ms is six periods of 20 ms; a cycle still running would put frames ahead of the second
    // marker.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    app_->send("SEND_MESSAGEchannel00001000007F202");
    rs = app_->readRecords(untilId(0x7F2));
    ASSERT_EQ(countId(rs, 0x7F2), 1u);
    EXPECT_EQ(countId(rs, 0x1A3), 0u);

    auto log = waitForLog(logPath(), [](auto& j) { return j.value("id", "") == "000007F2"; });
    // The plain sends before it log no cycle_ms, so the first entry with that key is the cyclic
    // command. The stop was the next command sent and has to be the next entry.
    auto cyclic =
        std::find_if(log.begin(), log.end(), [](auto& j) { return j.contains("cycle_ms"); });
    ASSERT_NE(cyclic, log.end());
    EXPECT_EQ((*cyclic)["cmd"], "SEND_MESSAGE");
    EXPECT_EQ((*cyclic)["channel"], "channel1");
    EXPECT_EQ((*cyclic)["count"], 3);
    EXPECT_EQ((*cyclic)["id"], "000001A3");
    EXPECT_EQ((*cyclic)["data"], "AABBCC");
    EXPECT_EQ((*cyclic)["cycle_ms"], 20);
    EXPECT_EQ((*std::next(cyclic))["cycle_ms"], 0);
    EXPECT_EQ((*std::next(cyclic))["stopped"], true);
}

// Reassembles the ISO-TP answer frames (CAN, 8 bytes) of one response identifier.
std::vector<std::uint8_t> reassemble(const std::vector<Record>& rs, std::uint32_t id) {
    std::vector<std::uint8_t> out;
    // Stays 0 until a first frame arrives, so consecutive frames alone never count as an answer.
    std::size_t total = 0;
    for (auto& r : rs) {
        RecordView v(r.data());
        if (v.identifier() != id || !v.received()) continue;
        auto d = v.data();
        // The high four bits give the frame type: 0 single, 1 first, 2 consecutive. Others, such
        // as flow control (3) for a long request, carry no payload and fall through unused. Frames
        // are joined in arrival order.
        switch (d[0] >> 4) {
            case 0:
                return std::vector<std::uint8_t>(d.begin() + 1, d.begin() + 1 + (d[0] & 0x0F));
            case 1:
                // The length has 12 bits: 0x10 0x14 gives 0 << 8 | 20 = 20. The first frame brings
                // 6 of those bytes and each consecutive one up to 7, so 6 + 7 + 7 completes it.
                total = (d[0] & 0x0F) << 8 | d[1];
                out.assign(d.begin() + 2, d.end());
                break;
            case 2:
                out.insert(out.end(), d.begin() + 1, d.end());
                break;
        }
    }
    // An unfinished answer counts as none, which lets callers use an empty result as the sign to
    // keep reading.
    if (total == 0 || out.size() < total) return {};
    // Cuts the padding of the last frame: with a length of 10, the 6 + 7 bytes gathered shrink to
    // 10.
    out.resize(total);
    return out;
}

TEST_P(SimE2e, UdsMultiFrameAnswerWriteAndNegativeResponse) {
    start({"--vin", "WDB1234567890ABCD"});
    greet();
    startSending();
    // Request padded to 8 digits as the application does; the byte count rules.
    app_->send(
        "SEND_MESSAGEchannel0000300000500"
        "22F19000");
    // The 20-byte answer takes three frames on 0x501. With the echoed request and the flow control
    // between them that makes five records, whose order the checks below rely on.
    auto rs = app_->readRecords([](auto& r) { return countId(r, 0x501) >= 3; });
    ASSERT_GE(rs.size(), 5u);
    RecordView req(rs[0].data());
    EXPECT_EQ(req.identifier(), 0x500u);
    EXPECT_FALSE(req.received());
    EXPECT_EQ(std::vector<std::uint8_t>(req.data().begin(), req.data().begin() + 4),
              (std::vector<std::uint8_t>{0x03, 0x22, 0xF1, 0x90}));
    RecordView first(rs[1].data());
    EXPECT_EQ(first.identifier(), 0x501u);
    EXPECT_EQ(first.data()[0], 0x10);
    // 20 bytes are the three of 62 F1 90 plus 17 characters of the VIN.
    EXPECT_EQ(first.data()[1], 20);
    RecordView fc(rs[2].data());  // the box's flow control
    EXPECT_EQ(fc.identifier(), 0x500u);
    EXPECT_EQ(fc.data()[0], 0x30);
    auto answer = reassemble(rs, 0x501);
    ASSERT_EQ(answer.size(), 20u);
    EXPECT_EQ(std::string(answer.begin() + 3, answer.end()), "WDB1234567890ABCD");

    // The cases run in order against the same simulator, so the read of F190 has to follow the
    // write. An empty expectation marks that read; its text is compared separately. Answers
    // starting with 7F are refusals: the refused service, then the reason.
    struct Case {
        std::string request;
        std::vector<std::uint8_t> expected;
    } cases[] = {
        {"2EF19057" +
             std::string(30, '0').replace(0, 30,
                                          [] {
                                              // Each "30" is the character 0 in hex. Between 57
                                              // (W) and 31 (1), fifteen of them make the
                                              // 17-character value that the next case reads back.
                                              std::string z;
                                              for (int i = 0; i < 15; ++i) z += "30";
                                              return z;
                                          }()) +
             "31",
         {0x6E, 0xF1, 0x90}},
        {"22F190", {}},  // checked below: reads back the write
        {"3101FF00", {0x7F, 0x31, 0x11}},
        {"22BEEF", {0x7F, 0x22, 0x31}},
        {"1003", {0x50, 0x03, 0x00, 0x32, 0x01, 0xF4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // "1003" is padded to "10030000", but the count is taken from the unpadded request and
        // stays 0002, so the padding isn't part of the message.
        std::string body = c.request;
        while (body.size() < 8) body += "0";
        char count[8];
        std::snprintf(count, sizeof count, "%04X", static_cast<unsigned>(c.request.size() / 2));
        app_->send("SEND_MESSAGEchannel0" + std::string(count) + "00000500" + body);
        // Stops at the first complete answer, however many frames it takes.
        rs = app_->readRecords([](auto& r) {
            auto a = reassemble(r, 0x501);
            return !a.empty();
        });
        auto got = reassemble(rs, 0x501);
        if (c.expected.empty()) {
            ASSERT_EQ(got.size(), 20u);
            EXPECT_EQ(std::string(got.begin() + 3, got.end()), "W0000000000000001");
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
    auto log = waitForLog(logPath(), [](auto& j) { return j.value("data", "") == "1003"; });
    ASSERT_GE(log.size(), 3u);
    // Entries 0 and 1 are the greeting and START_SENDING, so entry 2 is the first request. Its
    // data is logged cut to the count of 3, without the padding digits.
    EXPECT_EQ(log[2]["count"], 3);
    EXPECT_EQ(log[2]["data"], "22F190");
    EXPECT_EQ(log[2]["diagnostic"], true);
}

// Sends START_OTA and the image block by block as the box asks; the box's checksum, or -1.
// `blocks` stops after that many blocks (the upload stays unfinished).
std::int64_t uploadFirmware(AppClient& app, const std::vector<std::uint8_t>& image,
                            std::size_t blocks = SIZE_MAX) {
    std::vector<std::uint8_t> start = {'S', 'T', 'A', 'R', 'T', '_', 'O', 'T', 'A', 0, 0, 0, 0};
    // The length follows the nine letters in little-endian order: 45000 is 0xAFC8, stored as C8 AF
    // 00 00.
    link::storeLe32(start.data() + 9, static_cast<std::uint32_t>(image.size()));
    app.send(start);
    std::size_t offset = 0;
    std::int64_t checksum = -1;
    // Each round answers one request of the box or picks up the checksum. An image of 45000 bytes
    // needs three rounds for its blocks and a fourth for the checksum; the limit of five ends the
    // loop if the box goes quiet.
    for (std::size_t round = 0; round < 5 && checksum < 0 && round < blocks; ++round) {
        auto rs = app.readRecords([](auto& r) {
            return countId(r, link::kStatusFlashNextBlock) ||
                   countId(r, link::kStatusFlashChecksum);
        });
        bool asked = false;
        for (auto& r : rs) {
            RecordView v(r.data());
            if (v.identifier() == link::kStatusFlashChecksum)
                checksum = static_cast<std::int64_t>(link::loadLe64(v.dataArea().data()));
            if (v.identifier() == link::kStatusFlashNextBlock) {
                // The box names the offset it wants next, which has to match what was sent so far:
                // 0, 20000, then 40000.
                EXPECT_EQ(link::loadLe32(v.dataArea().data()), offset);
                asked = true;
            }
        }
        if (asked) {
            // The last block is whatever is left, 5000 bytes for an image of 45000.
            std::size_t n = std::min<std::size_t>(20000, image.size() - offset);
            app.send(std::span(image).subspan(offset, n));
            offset += n;
        }
    }
    // The rounds may run out just after the final block, so a complete upload gets one more wait.
    // An upload limited by blocks skips it and returns -1.
    if (checksum < 0 && blocks == SIZE_MAX) {
        auto rs = app.readRecords(untilId(link::kStatusFlashChecksum));
        for (auto& r : rs)
            if (idOf(r) == link::kStatusFlashChecksum)
                checksum = static_cast<std::int64_t>(
                    link::loadLe64(RecordView(r.data()).dataArea().data()));
    }
    return checksum;
}

bool flashConfirmed(AppClient& app) {
    app.send("FLASH_WAS_OK");
    // Progress records with another first byte are passed over. The same test runs again on the
    // result because readRecords also returns after a timeout.
    auto rs = app.readRecords([](auto& r) {
        for (auto& x : r)
            if (idOf(x) == link::kStatusFlashProgress && RecordView(x.data()).dataArea()[0] == 4)
                return true;
        return false;
    });
    for (auto& x : rs)
        if (idOf(x) == link::kStatusFlashProgress && RecordView(x.data()).dataArea()[0] == 4)
            return true;
    return false;
}

// Printable bytes with the text of a command at the start of every block: image data all the
// same.
std::vector<std::uint8_t> textImage(std::size_t size, std::uint8_t seed) {
    // The step of 7 shares no factor with 26, so the pattern runs through the whole alphabet, and
    // a different seed shifts it.
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 0; i < size; ++i)
        image[i] = static_cast<std::uint8_t>('A' + (i * 7 + seed) % 26);
    const std::string_view words[] = {"STOP_ALL_TASKS", "RESET_COMMAND", "FLASH_WAS_OK"};
    // A 45000-byte image gets its words at 0, 20000 and 40000; in one of 70000 the fourth block
    // stays plain letters. Only the start of a word is compared with size, so the last block has
    // to be long enough to hold its word.
    for (std::size_t k = 0; k * 20000 < size && k < std::size(words); ++k)
        std::copy(words[k].begin(), words[k].end(), image.begin() + std::ptrdiff_t(k * 20000));
    return image;
}

std::int64_t byteSum(const std::vector<std::uint8_t>& image) {
    // The 64-bit start value sets the type of the running sum and matches the result of
    // uploadFirmware. A sum is never negative, so a failed upload's -1 can't equal it.
    return std::accumulate(image.begin(), image.end(), std::int64_t{0});
}

// The diagnostic answers in arrival order, each with the box time of its last frame.
struct TimedAnswer {
    std::vector<std::uint8_t> bytes;
    std::uint64_t us;
};
// Unlike reassemble, which gives one answer, this keeps each completed one, so pending replies and
// the final answer can be told apart.
std::vector<TimedAnswer> timedAnswers(const std::vector<Record>& rs, std::uint32_t id) {
    // One instance for the whole list, because an answer spread over several frames needs the
    // state left by the earlier ones.
    diag::IsoTpClass iso;
    std::vector<TimedAnswer> out;
    for (const Record& r : rs) {
        RecordView v(r.data());
        if (v.identifier() != id || !v.received()) continue;
        iso.IsoTp_receive(std::span(v.data().data(), v.dataLength()));
        // Asked after each frame, so the time stamp is that of the frame that completed the
        // answer.
        if (auto p = iso.takeFinishedPayload()) out.push_back({std::move(*p), v.timestampMicros()});
    }
    return out;
}

TEST_P(SimE2e, DemandingEcuAnswersPendingLateOrNotAtAll) {
    // Service 22 answers pending twice at 80 ms steps, so its final answer is due after 2 * 80 =
    // 160 ms. Service 10 is 150 ms late, and service 31 doesn't answer.
    start({"--uds-pending", "22:2:80", "--uds-silent", "31", "--uds-late", "10:150",
           "--uds-wrong-length-nrc"});
    greet();
    startSending();
    using B = std::vector<std::uint8_t>;
    const B pending = {0x7F, 0x22, 0x78};
    auto text = [](B head, std::string_view s) {
        head.insert(head.end(), s.begin(), s.end());
        return head;
    };
    // Several identifiers in one read: one positive answer, each identifier with its data.
    B twoDids = text({0x62, 0xF1, 0x8C}, "SIM000042");
    // The second identifier follows directly, without another 62: 3 + 9 + 2 + 10 = 24 bytes in one
    // answer.
    twoDids.insert(twoDids.end(), {0xF1, 0x87});
    twoDids = text(twoDids, "BX-0815-00");
    struct Case {
        std::string request;
        std::vector<B> answers;      // in order; none: the ECU stays silent
        std::uint64_t finalAfterMs;  // at least this long after the request
    } cases[] = {
        {"22F18C", {pending, pending, text({0x62, 0xF1, 0x8C}, "SIM000042")}, 160},
        {"22F18CF187", {pending, pending, twoDids}, 160},
        {"1003", {{0x50, 0x03, 0x00, 0x32, 0x01, 0xF4}}, 150},
        {"3101FF00", {}, 0},
        {"2EF18C0102", {{0x7F, 0x2E, 0x13}}, 0},                // 9 bytes expected
        {"2EF18C53494D303030303433", {{0x6E, 0xF1, 0x8C}}, 0},  // right length
        {"1101", {{0x51, 0x01}}, 0},                            // others stay friendly
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        std::string body = c.request;
        while (body.size() < 8) body += "0";
        char count[8];
        std::snprintf(count, sizeof count, "%04X", static_cast<unsigned>(c.request.size() / 2));
        // Taken before the send, so the interval spans the whole exchange as the application sees
        // it.
        const auto sent = Clock::now();
        app_->send("SEND_MESSAGEchannel0" + std::string(count) + "00000500" + body);
        // With nothing wanted the predicate stays false, and the read runs its full 400 ms; an
        // unexpected answer in that time fails the size check below.
        const std::size_t want = c.answers.size();
        // A silent service is watched for a while longer than any answer here takes.
        auto rs = app_->readRecords(
            [want](auto& r) { return want > 0 && timedAnswers(r, 0x501).size() >= want; },
            want ? 3000 : 400);
        const auto arrived = Clock::now();
        auto got = timedAnswers(rs, 0x501);
        ASSERT_EQ(got.size(), want);
        // A request is echoed even when the ECU stays silent. That echo comes first, and its time
        // stamp is where the delays are measured from.
        ASSERT_FALSE(rs.empty());
        const std::uint64_t requestUs = RecordView(rs[0].data()).timestampMicros();
        EXPECT_EQ(RecordView(rs[0].data()).identifier(), 0x500u);
        for (std::size_t i = 0; i < want; ++i) {
            EXPECT_EQ(got[i].bytes, c.answers[i]) << "answer " << i;
            // Box time is in microseconds, so 80000 is the 80 ms step between the pending replies
            // and the final answer.
            if (i > 0) EXPECT_GE(got[i].us - got[i - 1].us, 80000u) << "answer " << i;
        }
        if (want && c.finalAfterMs) {
            EXPECT_GE(got.back().us - requestUs, c.finalAfterMs * 1000);
            // Late over the link too, not only in its time stamp.
            EXPECT_GE(arrived - sent, std::chrono::milliseconds(c.finalAfterMs));
        }
    }
}

TEST_P(SimE2e, FirmwareUpdateInBlocksWithChecksum) {
    start();
    greet();
    startSending();
    const std::vector<std::uint8_t> image = textImage(45000, 0);
    // The checksum the box reports has to be the plain sum of the image bytes.
    EXPECT_EQ(uploadFirmware(*app_, image), byteSum(image));
    EXPECT_TRUE(flashConfirmed(*app_));

    auto log = waitForLog(logPath(), [](auto& j) { return j.value("cmd", "") == "FLASH_WAS_OK"; });
    std::vector<std::size_t> slices;
    for (auto& j : log) {
        // Collected in log order, so the comparison below checks both the sizes and the sequence
        // of the blocks.
        if (j.value("cmd", "") == "FIRMWARE_SLICE") slices.push_back(j["length"]);
        // The slices that read as commands were taken as image data.
        EXPECT_NE(j.value("cmd", ""), "STOP_ALL_TASKS");
        EXPECT_NE(j.value("cmd", ""), "RESET_COMMAND");
        EXPECT_FALSE(j.contains("error")) << j.dump();
    }
    EXPECT_EQ(slices, (std::vector<std::size_t>{20000, 20000, 5000}));
    auto ota = std::find_if(log.begin(), log.end(),
                            [](auto& j) { return j.value("cmd", "") == "START_OTA"; });
    ASSERT_NE(ota, log.end());
    EXPECT_EQ((*ota)["image_length"], 45000);
    // A single START_OTA shows that the image went through without the upload being started over.
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](auto& j) { return j.value("cmd", "") == "START_OTA"; }),
              1);
}

// The link drops in the middle of an upload; the application that connects next flashes anew.
TEST_P(SimE2e, FirmwareUploadCutByADroppedLinkIsAbandoned) {
    if (GetParam() == Transport::Pty) GTEST_SKIP() << "a pseudo-terminal cannot be reconnected";
    start();
    greet();
    startSending();
    const std::vector<std::uint8_t> first = textImage(70000, 1);
    // Two blocks make 40000 of the 70000 bytes; the box still expects 30000 when the link goes.
    EXPECT_EQ(uploadFirmware(*app_, first, 2), -1);
    // Closes the socket before the new connection is made, so the simulator meets a dropped link
    // and not a replaced client.
    app_.reset();
    app_ = AppClient::tcp(tcpPort_);
    ASSERT_TRUE(app_.has_value());
    // The new connection goes through the greeting and START_SENDING again before it uploads.
    greet();
    startSending();
    // Another length and another seed, so bytes left from the first upload would change the sum.
    const std::vector<std::uint8_t> second = textImage(45000, 2);
    EXPECT_EQ(uploadFirmware(*app_, second), byteSum(second));
    EXPECT_TRUE(flashConfirmed(*app_));
    auto log = waitForLog(logPath(), [](auto& j) { return j.value("cmd", "") == "FLASH_WAS_OK"; });
    auto abandoned = std::find_if(log.begin(), log.end(),
                                  [](auto& j) { return j.value("cmd", "") == "OTA_ABANDONED"; });
    ASSERT_NE(abandoned, log.end());
    // The entry carries the announced length, not the 40000 bytes that had arrived.
    EXPECT_EQ((*abandoned)["total"], 70000);
}

TEST_P(SimE2e, SyntheticTrafficMovesAndHonoursTheFilter) {
    start({"--rate", "2000", "--ids", "100,2A0"});
    greet();
    startSending();
    auto rs = app_->readRecords([](auto& r) { return countId(r, 0x2A0) >= 5; });
    std::vector<std::uint8_t> counters;
    for (auto& r : rs) {
        RecordView v(r.data());
        if (v.identifier() != 0x2A0) continue;
        EXPECT_TRUE(v.received());
        // The first data byte of the synthetic frames is a counter that goes up by one per frame,
        // so a lost or reordered frame shows as a gap.
        counters.push_back(v.data()[0]);
    }
    ASSERT_GE(counters.size(), 5u);
    // The sum is an int, so it is cut back to a byte for the comparison: after 255 comes 0, not
    // 256.
    for (std::size_t i = 1; i < counters.size(); ++i)
        EXPECT_EQ(static_cast<std::uint8_t>(counters[i - 1] + 1), counters[i]);

    app_->send("SET_ZURAZAZUR_FILTER2A0\n\t");
    // This frame marks the point where the filter is in force. Reading up to it throws away
    // traffic queued earlier, which may still hold 0x100.
    app_->send("SEND_MESSAGEchannel00001000007F101");
    app_->readRecords(untilId(0x7F1));
    // Ten frames of the identifier that passes give 0x100 time to turn up, and show that the
    // filter didn't stop the traffic altogether.
    rs = app_->readRecords([](auto& r) { return countId(r, 0x2A0) >= 10; });
    EXPECT_EQ(countId(rs, 0x100), 0u);
    EXPECT_GE(countId(rs, 0x2A0), 10u);
}

// Runs each parameterised test once per transport. The names from the lambda end up in the test
// names and may hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Links, SimE2e, ::testing::Values(Transport::Tcp, Transport::Pty),
                         [](const auto& info) {
                             return info.param == Transport::Tcp ? "Tcp" : "Pty";
                         });

// Connects a second client while the first is still open and expects the simulator to close the
// first and greet the second. It stands outside the fixture because it needs two TCP clients at
// once.
TEST(SimTcp, NewConnectionReplacesTheOldOne) {
    TempDir dir;
    SimProcess sim({"--port", "0"});
    int port = sim.tcpPort();
    ASSERT_GT(port, 0);
    auto first = AppClient::tcp(port);
    ASSERT_TRUE(first);
    first->greet();
    std::vector<std::uint8_t> block;
    ASSERT_TRUE(first->readRaw(82, block));
    auto second = AppClient::tcp(port);
    ASSERT_TRUE(second);
    // Checked before the second client sends anything, so it is the connection itself that ends
    // the first link, not a command.
    EXPECT_TRUE(first->closedByPeer());
    second->greet();
    // readRaw replaces the contents of block, so the text below comes from the second client.
    ASSERT_TRUE(second->readRaw(82, block));
    EXPECT_EQ(std::string(block.begin(), block.begin() + 18), settings::defaults::kBoxGreeting);
}

}  // namespace
