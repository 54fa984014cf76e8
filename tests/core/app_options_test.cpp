#include "brenox/shell/app_options.h"

#include <gtest/gtest.h>

#include "brenox/shell/headless_status.h"

namespace brenox::shell {
namespace {

TEST(AppOptions, ParsesAndRejects) {
    AppOptions o;
    EXPECT_EQ(
        parseAppOptions(
            {"--headless", "--settings", "/tmp/s.json", "--port", "10001", "--seconds", "2.5"}, o),
        "");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.settingsPath, "/tmp/s.json");
    EXPECT_EQ(o.boxPort, 10001);
    EXPECT_EQ(o.seconds, 2.5);

    struct Bad {
        std::vector<std::string> args;
    } bad[] = {{{"--settings"}},   {{"--port", "0"}},     {{"--port", "70000"}},
               {{"--port", "1x"}}, {{"--seconds", "-1"}}, {{"--frobnicate"}}};
    for (const auto& b : bad) {
        AppOptions x;
        EXPECT_NE(parseAppOptions(b.args, x), "") << b.args[0];
    }
}

TEST(StatusLine, ShowsVersionsOnceKnown) {
    StatusLine s;
    EXPECT_EQ(
        formatStatusLine(s),
        "waiting | 0.0 rec/s | load 0.00 % | 0 messages | 0 records | box - | resync 0 bytes");
    s = {812.0, 20.3, 8, 4060, "1.2.3", "0.0.1", 12, true};
    EXPECT_EQ(formatStatusLine(s),
              "connected | 812.0 rec/s | load 20.30 % | 8 messages | 4060 records | box SW 1.2.3 "
              "HW 0.0.1 | resync 12 bytes");
}

}  // namespace
}  // namespace brenox::shell
