/*
 * Feeds argument lists to the parser, which fills the options and returns an empty string on
 * success or an error text.
 */
#include "brenox/shell/app_options.h"

#include <gtest/gtest.h>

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

    // Covers a missing value, ports outside 1 to 65535, text after a number, a negative time and
    // an unknown option.
    struct Bad {
        std::vector<std::string> args;
    } bad[] = {{{"--settings"}},   {{"--port", "0"}},     {{"--port", "70000"}},
               {{"--port", "1x"}}, {{"--seconds", "-1"}}, {{"--frobnicate"}}};
    for (const auto& b : bad) {
        AppOptions x;
        EXPECT_NE(parseAppOptions(b.args, x), "") << b.args[0];
    }
}

}  // namespace
}  // namespace brenox::shell
