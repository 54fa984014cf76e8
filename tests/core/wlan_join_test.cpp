// The join rules of the host WLAN layer, against a scripted WLAN service (the Windows service
// itself exists only there).

#include "wlan/wlan_join.h"

#include <gtest/gtest.h>

namespace brenox::platform {
namespace {

// Stands in for the WLAN service: a test sets the answers beforehand and reads the counters
// afterwards. Nothing here waits or touches a real adapter.
struct ScriptedWlan : WlanApi {
    bool opens = true;
    std::vector<std::string> descriptions = {"Intel(R) Wi-Fi 6 AX201 160MHz"};
    std::vector<WlanNetwork> list;
    int connectedAfterChecks = -1;  // the n-th fresh list shows the network connected
    int connects = 0, lists = 0;
    bool closed = false;

    bool open(std::string& error) override {
        if (!opens) error = "1062";
        return opens;
    }
    bool interfaces(std::vector<std::string>& out) override {
        out = descriptions;
        return true;
    }
    void scan(std::size_t) override {}
    bool networks(std::size_t, std::vector<WlanNetwork>& out) override {
        out = list;
        // Lists are counted only after connect has been called. With connectedAfterChecks = 2 the
        // first two lists, counted as 0 and 1, stay unconnected and the third shows the
        // connection; with -1 it never appears.
        if (connects > 0 && connectedAfterChecks >= 0 && lists++ >= connectedAfterChecks)
            for (auto& n : out) n.connected = true;
        return true;
    }
    bool connect(std::size_t, const WlanNetwork&) override {
        ++connects;
        return true;
    }
    void close() override { closed = true; }
};

TEST(WlanJoin, Rules) {
    const WlanNetwork box{"ZURAZAZUR", "ZURAZAZUR", false};
    struct Case {
        const char* name;
        std::function<void(ScriptedWlan&)> setUp;
        std::string description;
        int expected;
        int connects;
        int sleeps;
    } cases[] = {
        {"already connected", [&](auto& w) { w.list = {{"ZURAZAZUR", "ZURAZAZUR", true}}; }, "AX201",
         kWlanJoined, 0, 0},
        {"no such interface", [&](auto& w) { w.list = {box}; }, "Realtek", kWlanFailed, 0, 0},
        {"profile of another name", [&](auto& w) { w.list = {{"ZURAZAZUR", "box at home", false}}; },
         "AX201", kWlanNoProfile, 0, 0},
        {"joins on the third check", [&](auto& w) {
             // The nameless entry comes first to show that the search passes over it. Three checks
             // need only two sleeps, because the first check follows the connect at once.
             w.list = {{"", "", false}, box};
             w.connectedAfterChecks = 2;
         }, "AX201", kWlanJoined, 1, 2},
        {"never shows connected", [&](auto& w) { w.list = {box}; }, "AX201", kWlanFailed, 1, 6},
        {"service not available", [&](auto& w) { w.opens = false; }, "AX201", kWlanFailed, 0, 0},
        {"network not listed", [&](auto& w) { w.list = {{"OTHER", "OTHER", true}}; }, "AX201",
         kWlanFailed, 0, 0},
    };
    for (const auto& c : cases) {
        ScriptedWlan w;
        c.setUp(w);
        int sleeps = 0;
        std::vector<std::string> log;
        // The wait is passed in as a function, so the test counts sleeps instead of waiting. The
        // wanted description only has to occur within that of the interface, as "AX201" does.
        int r = joinWlan(w, "ZURAZAZUR", c.description, [&](auto) { ++sleeps; },
                         [&](const std::string& l) { log.push_back(l); });
        EXPECT_EQ(r, c.expected) << c.name;
        EXPECT_EQ(w.connects, c.connects) << c.name;
        EXPECT_EQ(sleeps, c.sleeps) << c.name;
        // A failed open is reported in exactly one log line with the error text. Once opened, the
        // service must be closed whatever the result, including the early exits without a connect.
        if (!w.opens) {
            ASSERT_EQ(log.size(), 1u);
            EXPECT_EQ(log[0], "WlanOpenHandle failed with error: 1062");
        } else {
            EXPECT_TRUE(w.closed) << c.name;
        }
    }
}

}  // namespace
}  // namespace brenox::platform
