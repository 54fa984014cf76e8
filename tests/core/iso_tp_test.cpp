/*
 * Drives the ISO-TP receiver with CAN and LIN frames and compares the payloads it hands out.
 * Hand-written frame sequences cover the protocol's branches and malformed lengths, while
 * segment() acts as the sending side for long and random messages. In both cases feed() passes the
 * frames in order to one receiver and asks for a finished payload after each of them. The receiver
 * keeps its state between frames, so their order decides the outcome.
 */
#include "brenox/diag/iso_tp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <random>
#include <string>
#include <vector>

#include "test_util.h"

using namespace brenox::diag;
using brenox::test::fromHex;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Feeds frames the way the dispatcher does and collects every completed payload.
std::vector<Bytes> feed(IsoTpClass& tp, const std::vector<Bytes>& frames) {
    std::vector<Bytes> out;
    for (const auto& f : frames) {
        tp.IsoTp_receive(f);
        // Asking after each frame keeps two messages in one sequence apart, and a payload handed
        // out twice would appear twice in the result.
        if (auto p = tp.takeFinishedPayload()) out.push_back(*p);
    }
    return out;
}

Bytes counting(std::size_t n, std::uint8_t first = 0) {
    Bytes b(n);
    // The cast wraps the values past 255: counting(1749, 9) reaches 255 at index 246 and goes on
    // with 0. A misplaced block of bytes therefore shows up in the comparison.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(first + i);
    return b;
}

Bytes frame(std::initializer_list<std::uint8_t> head, std::size_t size, std::uint8_t fill = 0xAA) {
    Bytes f(head);
    // Bytes after the head get the fill value; a head longer than size would be cut.
    f.resize(size, fill);
    return f;
}

// A plain sender: segments `payload` into frames of `size` bytes (LIN: node address first,
// 5 and 6 data bytes a frame).
std::vector<Bytes> segment(const Bytes& payload, std::size_t size, bool lin) {
    std::vector<Bytes> frames;
    // A first frame spends two bytes on type and length, a consecutive frame one. LIN loses one
    // more to the node address, so 8 bytes leave 5 and 6.
    std::size_t ffCount = lin ? 5 : size - 2;
    std::size_t cfCount = lin ? 6 : size - 1;
    auto start = [&](std::uint8_t control) {
        Bytes f;
        if (lin) f.push_back(0x7F);
        f.push_back(control);
        return f;
    };
    std::size_t sfMax = lin ? 6 : 7;
    // Larger frames carry up to size - 2 bytes in the escape form (00, length).
    bool escape = !lin && size > 8 && payload.size() > sfMax && payload.size() <= size - 2;
    if (payload.size() <= sfMax || escape) {
        // A low nibble of 0 marks the escape form, with the real length in the next byte. Ten
        // bytes in a 12-byte frame start 00 0A, while three bytes in the short form start 03.
        Bytes f = start(escape ? 0 : static_cast<std::uint8_t>(payload.size()));
        if (escape) f.push_back(static_cast<std::uint8_t>(payload.size()));
        f.insert(f.end(), payload.begin(), payload.end());
        f.resize(size, 0x55);
        frames.push_back(f);
        return frames;
    }
    // The upper four bits of the 12-bit length share this byte with the frame type: 200 bytes give
    // 10 C8, 4095 give 1F FF. A longer payload would spill into the type nibble, so callers must
    // stay at or below 4095.
    Bytes f = start(static_cast<std::uint8_t>(0x10 | (payload.size() >> 8)));
    f.push_back(static_cast<std::uint8_t>(payload.size() & 0xFF));
    std::size_t at = std::min(ffCount, payload.size());
    f.insert(f.end(), payload.begin(), payload.begin() + static_cast<long>(at));
    f.resize(size, 0x55);
    frames.push_back(f);
    for (std::uint8_t sn = 1; at < payload.size(); ++sn) {
        // Four bits of the counter go out, so 2F is followed by 20. The count starts at 1 because
        // the first frame stands for 0.
        Bytes c = start(static_cast<std::uint8_t>(0x20 | (sn & 0x0F)));
        std::size_t n = std::min(cfCount, payload.size() - at);
        c.insert(c.end(), payload.begin() + static_cast<long>(at),
                 payload.begin() + static_cast<long>(at + n));
        // The last frame is filled up with 0x55, which the receiver must cut off by means of the
        // announced length.
        c.resize(size, 0x55);
        frames.push_back(c);
        at += n;
    }
    return frames;
}

// One row of a table: the frames go in as listed, and payloads holds the completed messages in
// order, empty when none completes.
struct Case {
    const char* name;
    IsoTpVariant variant;
    std::vector<Bytes> frames;
    std::vector<Bytes> payloads;
};

}  // namespace

TEST(IsoTp, FrameSequencesGiveTheirPayloads) {
    // Values 1 to 20 match the bytes spread over the frames below: 6 in ff20, 7 in cf21 and 7 in
    // cf22. That completes the message, so cf23 is one frame too many.
    const Bytes twenty = counting(20, 1);
    const Bytes ff20 = frame({0x10, 0x14, 1, 2, 3, 4, 5, 6}, 8);
    const Bytes cf21 = frame({0x21, 7, 8, 9, 10, 11, 12, 13}, 8);
    const Bytes cf22 = frame({0x22, 14, 15, 16, 17, 18, 19, 20}, 8);
    const Bytes cf23 = frame({0x23, 21, 22, 23, 24, 25, 26, 27}, 8);
    Bytes escape = {0x00, 0x0A};
    for (auto b : counting(10, 0xB0)) escape.push_back(b);

    const Case cases[] = {
        {"single frame", IsoTpVariant::Can, {fromHex("0362F19000000000")}, {fromHex("62F190")}},
        {"single frame, all seven bytes",
         IsoTpVariant::Can,
         {fromHex("0701020304050607")},
         {fromHex("01020304050607")}},
        {"escape single frame in 12 bytes", IsoTpVariant::Can, {escape}, {counting(10, 0xB0)}},
        {"first and two consecutive", IsoTpVariant::Can, {ff20, cf21, cf22}, {twenty}},
        {"consecutive after the end is ignored",
         IsoTpVariant::Can,
         {ff20, cf21, cf22, cf23},
         {twenty}},
        {"wrong sequence abandons", IsoTpVariant::Can, {ff20, cf22, cf21}, {}},
        {"abandoned, then a single frame",
         IsoTpVariant::Can,
         {ff20, cf22, fromHex("023E000000000000")},
         {fromHex("3E00")}},
        {"consecutive without first frame", IsoTpVariant::Can, {cf21, cf22}, {}},
        {"flow control is ignored",
         IsoTpVariant::Can,
         {ff20, fromHex("3000000000000000"), cf21, cf22},
         {twenty}},
        {"unknown frame type is ignored",
         IsoTpVariant::Can,
         {ff20, fromHex("4100000000000000"), cf21, cf22},
         {twenty}},
        {"7-byte frames are ignored",
         IsoTpVariant::Can,
         {fromHex("03620102030405"), fromHex("10140102030405")},
         {}},
        {"first frame restarts a reception",
         IsoTpVariant::Can,
         {ff20, cf21, ff20, cf21, cf22},
         {twenty}},
        {"lin single frame",
         IsoTpVariant::Lin,
         {fromHex("7F06010203040506")},
         {fromHex("010203040506")}},
        {"lin first and consecutive",
         IsoTpVariant::Lin,
         {fromHex("7F100D0102030405"), fromHex("7F21060708090A0B"), fromHex("7F220C0DFFFFFFFF")},
         {counting(13, 1)}},
        {"lin sequence error",
         IsoTpVariant::Lin,
         {fromHex("7F100D0102030405"), fromHex("7F22060708090A0B")},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh receiver for each case keeps an unfinished reception from leaking into the next
        // one.
        IsoTpClass tp(c.variant);
        EXPECT_EQ(feed(tp, c.frames), c.payloads);
    }
}

// A single frame whose length the frame cannot hold is dropped whole: no read past its end, no
// invented bytes, and a reception in progress is not disturbed.
TEST(IsoTp, SingleFrameLongerThanItsFrameIsDropped) {
    const Case cases[] = {
        {"nibble 8 in 8 bytes", IsoTpVariant::Can, {fromHex("0801020304050607")}, {}},
        {"nibble F in 8 bytes", IsoTpVariant::Can, {fromHex("0F01020304050607")}, {}},
        {"escape 10 in 8 bytes", IsoTpVariant::Can, {fromHex("000A010203040506")}, {}},
        {"escape 255 in 64 bytes", IsoTpVariant::Can, {frame({0x00, 0xFF}, 64)}, {}},
        {"lin 7 in 8 bytes", IsoTpVariant::Lin, {fromHex("7F07010203040506")}, {}},
        {"escape fits exactly",
         IsoTpVariant::Can,
         {frame({0x00, 0x3E}, 64, 0x11)},
         {Bytes(62, 0x11)}},
        {"reception survives",
         IsoTpVariant::Can,
         {fromHex("1010010203040506"), fromHex("0901020304050607"), fromHex("210708090A0B0C0D"),
          fromHex("220E0F1000000000")},
         {counting(16, 1)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IsoTpClass tp(c.variant);
        EXPECT_EQ(feed(tp, c.frames), c.payloads);
    }
}

TEST(IsoTp, FirstFrameAnnouncingLessThanItCarriesCompletesWithoutOverrun) {
    IsoTpClass tp;
    // The length says 3 but the frame carries six data bytes: the payload ends after CC, and the
    // consecutive frame that follows must add nothing.
    auto got = feed(tp, {fromHex("1003AABBCCDDEEFF"), fromHex("2111111111111111")});
    EXPECT_EQ(got, std::vector<Bytes>{fromHex("AABBCC")});
    // An empty message is finished but not handed on.
    IsoTpClass empty;
    EXPECT_TRUE(feed(empty, {fromHex("1000AABBCCDDEEFF"), fromHex("2111111111111111")}).empty());
    EXPECT_TRUE(empty.getIsoTpFinischState());
}

TEST(IsoTp, CanFdFramesCarryTheirLength) {
    // 200 bytes in 64-byte frames: 62 + 63 + 63 + 12.
    Bytes payload = counting(200, 3);
    // 200 is more than the 62 bytes an escape single frame can hold here, so this takes the
    // first-frame path.
    auto frames = segment(payload, 64, false);
    ASSERT_EQ(frames.size(), 4u);
    IsoTpClass tp;
    // Stops before the last frame, since the message must not count as finished until its final 12
    // bytes arrive.
    for (std::size_t i = 0; i + 1 < frames.size(); ++i) {
        tp.IsoTp_receive(frames[i]);
        EXPECT_FALSE(tp.getIsoTpFinischState());
    }
    tp.IsoTp_receive(frames.back());
    ASSERT_TRUE(tp.getIsoTpFinischState());
    // Reads the receive buffer itself instead of taking the payload. The four-iterator form of
    // equal also compares the lengths, so leftover padding would fail.
    EXPECT_TRUE(std::equal(payload.begin(), payload.end(), tp.totalReceivedByted().begin(),
                           tp.totalReceivedByted().end()));
}

TEST(IsoTp, SequenceNumberWrapsAndTheLongestMessagesAreLimited) {
    struct Limit {
        const char* name;
        std::size_t frameSize;
        bool lin;
        // First frame plus 249 consecutive frames: 6 + 249 * 7 = 1749 on CAN and 5 + 249 * 6 =
        // 1499 on LIN.
        std::size_t longest;
    } limits[] = {
        {"can 8", 8, false, 1749},
        {"lin", 8, true, 1499},
        {"can fd 64", 64, false, 4095},  // the 12-bit length is the limit
    };
    for (const auto& l : limits) {
        SCOPED_TRACE(l.name);
        IsoTpVariant v = l.lin ? IsoTpVariant::Lin : IsoTpVariant::Can;
        Bytes ok = counting(l.longest, 9);
        IsoTpClass tp(v);
        EXPECT_EQ(feed(tp, segment(ok, l.frameSize, l.lin)), std::vector<Bytes>{ok});
        // The 4095 case has no counterpart, because 4096 does not fit into the length field that
        // segment() writes.
        if (l.longest < 4095) {
            // One byte more needs a 250th consecutive frame, which abandons the message.
            Bytes tooLong = counting(l.longest + 1, 9);
            IsoTpClass tp2(v);
            EXPECT_TRUE(feed(tp2, segment(tooLong, l.frameSize, l.lin)).empty());
        }
    }
}

TEST(IsoTp, RandomMessagesSurviveSegmentation) {
    auto seed = brenox::test::testSeed();
    std::cout << "seed " << seed << "\n";
    std::mt19937_64 rng(seed);
    const std::size_t sizes[] = {8, 12, 16, 20, 24, 32, 48, 64};
    // Both receivers live through all rounds, so state left over from one message would spoil a
    // later one.
    IsoTpClass can(IsoTpVariant::Can);
    IsoTpClass lin(IsoTpVariant::Lin);
    for (int round = 0; round < 300; ++round) {
        bool onLin = rng() % 4 == 0;
        std::size_t size = onLin ? 8 : sizes[rng() % 8];
        // The same frame limit as above, capped by the length field: size 12 gives 10 + 249 * 11 =
        // 2749, and from size 20 on the cap of 4095 applies.
        std::size_t longest =
            onLin ? 1499 : std::min<std::size_t>(size - 2 + 249 * (size - 1), 4095);
        // At least one byte, because an empty message is finished without being handed out.
        Bytes payload(1 + rng() % longest);
        for (auto& b : payload) b = static_cast<std::uint8_t>(rng());
        auto frames = segment(payload, size, onLin);
        auto got = feed(onLin ? lin : can, frames);
        // Stops at the first bad round; together with the seed printed above, its number and size
        // identify the failing message.
        ASSERT_EQ(got, std::vector<Bytes>{payload}) << "round " << round << " size " << size;
    }
}
