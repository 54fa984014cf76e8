/*
 * Table tests for the rules of serial and network links: how a frame is cut into slices with
 * pauses, which USB adapters are recognised and at what bit rate, and which texts pass as an IPv4
 * address. The functions under test get plain values, so no port or adapter is needed.
 */
#include "brenox/link/serial_rules.h"

#include <gtest/gtest.h>

namespace brenox::link {
namespace {

using std::chrono::milliseconds;

TEST(SerialSlices, CutsLongFramesWithGapsAndTail) {
    // A frame of up to 80 bytes goes out whole with no pause. A longer one is cut every 80 bytes,
    // with 20 ms after each slice but the last and 220 ms after the last: 161 bytes become 80, 80
    // and 1.
    struct Case {
        std::size_t length;
        std::vector<std::size_t> slices;
        std::vector<int> pauses;
    } cases[] = {
        {36, {36}, {0}},
        {80, {80}, {0}},
        {84, {80, 4}, {20, 220}},
        {160, {80, 80}, {20, 220}},
        {161, {80, 80, 1}, {20, 20, 220}},
    };
    for (const auto& c : cases) {
        auto s = serialSlices(c.length);
        ASSERT_EQ(s.size(), c.slices.size()) << c.length;
        // Running sum of the slice lengths. It proves that the slices join without gap or overlap
        // and that together they cover the frame.
        std::size_t at = 0;
        for (std::size_t i = 0; i < s.size(); ++i) {
            EXPECT_EQ(s[i].offset, at) << c.length;
            EXPECT_EQ(s[i].length, c.slices[i]) << c.length;
            EXPECT_EQ(s[i].pauseAfter, milliseconds(c.pauses[i])) << c.length;
            at += s[i].length;
        }
        EXPECT_EQ(at, c.length);
    }
}

TEST(SerialAdapters, KnownAdaptersAndRates) {
    using P = SerialPlatform;
    // Being known and having a rate of its own are separate: the adapter matched by its
    // description is known, yet gets the same 5000000 and 2000000 as the unknown ones.
    struct Case {
        UsbIdentity id;
        bool known;
        std::uint32_t windowsRate;
        std::uint32_t linuxRate;
    } cases[] = {
        {{0x10C4, 0xEA60, ""}, true, 2000000, 2000000},
        {{0x0403, 0x6014, ""}, true, 5000000, 5000000},
        {{0x0403, 0x6015, ""}, true, 3000000, 3000000},
        {{0x1A86, 0x55D3, ""}, true, 4000000, 4000000},
        {{0x303A, 0x1983, ""}, true, 2000000000, 1000000000},
        {{0x0403, 0x6001, ""}, false, 5000000, 2000000},
        {{std::nullopt, std::nullopt, "CP2104 USB to UART Bridge Controller"},
         true,
         5000000,
         2000000},
        {{std::nullopt, std::nullopt, "ttyS0"}, false, 5000000, 2000000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isKnownAdapter(c.id, P::LinuxMac), c.known) << c.id.description;
        EXPECT_EQ(serialBitRate(c.id, P::Windows), c.windowsRate) << c.id.description;
        EXPECT_EQ(serialBitRate(c.id, P::LinuxMac), c.linuxRate) << c.id.description;
    }
    // The description rule is for Linux and macOS only.
    EXPECT_FALSE(isKnownAdapter(
        {std::nullopt, std::nullopt, "CP2104 USB to UART Bridge Controller"}, P::Windows));
}

TEST(BoxAddress, Ipv4AndFieldFilter) {
    struct Case {
        const char* text;
        bool valid;
        bool accepted;
    } cases[] = {
        {"192.168.5.1", true, true},     {"127.0.0.1", true, true},  {"0.0.0.0", true, true},
        {"255.255.255.255", true, true}, {"256.1.1.1", false, true}, {"1.2.3", false, true},
        {"1.2.3.4.5", false, true},      {"1..2.3", false, true},    {"1.2.3.", false, true},
        {"1.2.3.0004", false, true},     {"", false, false},         {"box.local", false, false},
        {"1.2.3.4 ", false, false},      {"-1.2.3.4", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isValidIpv4(c.text), c.valid) << c.text;
        EXPECT_EQ(ipFieldAccepts(c.text), c.accepted) << c.text;
    }
}

}  // namespace
}  // namespace brenox::link
