/*
 * Checks the rules applied when a user changes a preference: what goes into the settings store,
 * which command for the box comes out, and which message is shown when a value is refused. The
 * fixture gives each test its own initialised store, and the tests read the store back by key as
 * well as looking at the returned result. The last part checks update addresses and needs no
 * store.
 */
#include "brenox/prefs/preferences.h"

#include <gtest/gtest.h>

#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

namespace brenox::prefs {
namespace {

namespace keys = settings::keys;

struct Fixture : ::testing::Test {
    // Runs before each test. The test framework builds a new fixture object each time, so no
    // choice carries over from one test to the next.
    void SetUp() override { store.init(); }
    settings::SettingsStore store{""};
};

using Preferences = Fixture;

// The order matters: the CAN FD size has to be chosen first, as it is the limit for the second
// choice. Entry 5 is above entry 3 and refused without a command, and the store then holds the CAN
// FD size. An equal size is taken, and its index ends the command.
TEST_F(Preferences, IsoTpPayloadNeverExceedsTheCanFdPayload) {
    choose(store, PrefControl::CanFdPayload, 3);  // CAN_PLSIZE_20
    auto refused = choose(store, PrefControl::IsoTpPayload, 5);
    EXPECT_FALSE(refused.command);
    EXPECT_EQ(refused.message, "Iso Tp payload  must be smaller or equal value  CAN1 FD payload");
    EXPECT_EQ(store.getString(keys::kIsoTpPayload), "CAN_PLSIZE_20");
    auto taken = choose(store, PrefControl::IsoTpPayload, 3);
    EXPECT_EQ(taken.command, "isoTp_payload3");
}

TEST_F(Preferences, BitRateSwitchWritesBothKeys) {
    setSwitch(store, PrefControl::BitRateSwitch, false);
    EXPECT_EQ(store.getString(keys::kCanFdPrefTag), "0");
    setSwitch(store, PrefControl::BitRateSwitch, true);
    EXPECT_EQ(store.getString(keys::kCanFdPrefTag), "1");
    EXPECT_EQ(store.getBool(keys::kCanFdPrefTag0), true);
}

// The limits count as valid: 2400 and 20000 are sent, 2399 is not. The command pads the number to
// eight digits, so 9600 becomes 00009600. A refused text is stored all the same, and a message
// appears exactly when there is no command.
TEST_F(Preferences, LinBaudrateIsStoredAsTypedAndSentOnlyInRange) {
    struct Case {
        const char* text;
        std::optional<std::string> command;
    } cases[] = {
        {"9600", "LIN_BAUDRATE00009600"},
        {"2400", "LIN_BAUDRATE00002400"},
        {"20000", "LIN_BAUDRATE00020000"},
        {"30000", std::nullopt},
        {"2399", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        auto out = saveLinBaudrate(store, c.text);
        EXPECT_EQ(out.command, c.command) << c.text;
        EXPECT_EQ(out.message.empty(), c.command.has_value()) << c.text;
        EXPECT_EQ(store.getString(keys::kLinBaudrate), c.text);
    }
}

TEST_F(Preferences, IsoTpIdentifiersAndMqttParts) {
    auto ids = isoTpIds(store);
    EXPECT_EQ(ids[0], "0x500");
    EXPECT_EQ(ids[3], "0x501");
    // The store keeps the four ids as typed, joined by slashes, while the command writes each as
    // eight hex digits without the prefix: 0x7E0 becomes 000007E0.
    auto out = saveIsoTpIds(store, {"0x7E0", "0x7E8", "0x7E1", "0x7E9"});
    EXPECT_EQ(store.getString(keys::kIsoTpTag), "0x7E0/0x7E8/0x7E1/0x7E9");
    EXPECT_EQ(out.command, "ISOTP_TAG000007E0000007E8000007E1000007E9");

    auto f = mqttFields(store);
    EXPECT_EQ(f.host, "127.0.0.1");
    EXPECT_EQ(f.port, "1883");
    EXPECT_EQ(f.topic, "Room0");
    // The five parts are joined by slashes. The place of the password stays empty instead of being
    // left out, so the topic is still the fifth part.
    saveMqttFields(store, {"broker", "", "me", "secret", "t"});
    // The password never reaches the settings; an empty port is the default one.
    EXPECT_EQ(store.getString(keys::kMqttServerTag), "broker/1883/me//t");
}

// 32 characters are still a valid network name and 64 a valid password; one more is refused. An
// empty result means no error.
TEST_F(Preferences, WifiFieldLimits) {
    EXPECT_EQ(ssidError(std::string(32, 'a')), "");
    EXPECT_EQ(ssidError(std::string(33, 'a')), "Password too ssid.");
    EXPECT_EQ(passwordError(std::string(64, 'a')), "");
    EXPECT_EQ(passwordError(std::string(65, 'a')), "Password too long.");
}

}  // namespace
}  // namespace brenox::prefs

namespace brenox::prefs {

TEST(UpdateAddress, HttpsOrLoopbackHttpWellFormed) {
    struct Case {
        const char* address;
        const char* error;  // "" when taken
    } cases[] = {
        {"", ""},
        {"https://updates.example.com/brenox/version.json", ""},
        {"HTTPS://updates.example.com:8443/v.json", ""},
        {"http://127.0.0.1:8080/version.json", ""},
        {"http://localhost/v.json", ""},
        {"http://[::1]:81/v.json", ""},
        {"http://updates.example.com/v.json", "not https"},
        {"http://127.0.0.1.evil.example/v.json", "not https"},
        {"ftp://updates.example.com/v.json", "not https"},
        {"file:///etc/passwd", "server name"},
        {"updates.example.com/v.json", "not an address"},
        {"https://user:pw@updates.example.com/v.json", "user name"},
        {"https://updates.example.com:99999/v.json", "port"},
        {"https://updates example.com/v.json", "blanks"},
        {"https:///v.json", "server name"},
    };
    for (const auto& c : cases) {
        const std::string e = updateAddressError(c.address);
        // Accepted addresses need an exact comparison, because an empty fragment would be found in
        // any message.
        if (*c.error == '\0')
            EXPECT_EQ(e, "") << c.address;
        else
            EXPECT_NE(e.find(c.error), std::string::npos) << c.address << ": " << e;
    }
}

}  // namespace brenox::prefs
