/*
 * Tests the way of preferences out to a file and back in. exportSettings turns a store into
 * Latin-1 JSON without secrets, parseSettingsFile turns such bytes into typed values or refuses
 * them whole, and planImport compares values with a store and sorts them into changes, unchanged
 * ones and refusals. The plan is only a proposal; the last test applies plan.values() to a store
 * itself.
 */
#include "brenox/prefs/settings_file.h"

#include <gtest/gtest.h>

#include "brenox/prefs/settings_import.h"
#include "brenox/settings/keys.h"

namespace brenox::prefs {
namespace {

namespace keys = settings::keys;

TEST(SettingsFile, ExportIsCompactLatin1InKeyOrder) {
    settings::SettingsStore store("");
    store.init();
    store.setString(keys::kApplTheme, "light");
    // The note comes before the sorted settings. By byte order "_comment" would follow
    // "APPL_THEME", since the underscore sorts after the capital letters.
    const std::string note = "{\"_comment\":\"" + std::string(kExportNote) + "\",";
    EXPECT_EQ(exportSettings(store).bytes, note + R"("APPL_THEME":"light"})");
    store.setInt(keys::kColorPar, 11);
    store.setDouble(keys::kContextWidth, 1280.0);
    store.setString(keys::kCanLin, "CAN Variant");
    store.setString(keys::kMqttServerTag, "h\xc3\xa9te/1883///Room0");  // é
    auto r = exportSettings(store);
    ASSERT_TRUE(r.ok);
    // Keys are in byte order, so the lower-case "contextwidth" comes after all the capitals. The
    // two UTF-8 bytes c3 a9 leave as the single byte e9, and the real 1280.0 keeps its ".0", which
    // sets it apart from an integer.
    EXPECT_EQ(r.bytes, note +
                           "\"APPL_THEME\":\"light\",\"CAN/LIN\":\"CAN Variant\",\"COLOR_PAR\":11,"
                           "\"MQTT_SERVER_TAG\":\"h\xe9te/1883///Room0\",\"contextwidth\":1280.0}");
    EXPECT_EQ(defaultSettingsFileName(), "preferences_v1.4.1.json");
}

TEST(SettingsFile, ExportRefusesTextsOutsideLatin1AndNamesTheKey) {
    settings::SettingsStore store("");
    store.init();
    store.setString(keys::kApplTheme, "light");
    // One character outside Latin-1 in any list entry must stop the whole export: the result has
    // no bytes, and the error names the key so that the user can find it.
    store.setStringList(keys::kDrawerName, {"ok", "\xe2\x82\xac"});  // the euro sign
    auto r = exportSettings(store);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_NE(r.error.find("drawerName"), std::string::npos);
}

TEST(SettingsFile, ImportTakesScalarsByKindAndLeavesListsOut) {
    // The input is Latin-1: the lone byte e9 would be broken UTF-8, and the parser has to turn it
    // into c3 a9. The list and the null are left out without making the file fail.
    auto r = parseSettingsFile(
        "{\"COLOR_PAR\":3,\"contextwidth\":1440.5,\"contextHeigth\":900,\"drawerName\":[\"x\"],"
        "\"LOCAL_SERVER_ENABLE\":false,\"VALIDE_IP_SSID_TAG\":\"Caf\xe9\",\"x\":null}");
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.values.at("COLOR_PAR"), settings::Value(std::int64_t{3}));
    EXPECT_EQ(r.values.at("contextwidth"), settings::Value(1440.5));
    // An integer window size (as older versions wrote it) is the real it stands for.
    EXPECT_EQ(r.values.at("contextHeigth"), settings::Value(900.0));
    EXPECT_EQ(r.values.at("LOCAL_SERVER_ENABLE"), settings::Value(false));
    EXPECT_EQ(r.values.at("VALIDE_IP_SSID_TAG"), settings::Value(std::string("Caf\xc3\xa9")));
    EXPECT_FALSE(r.values.count("drawerName"));
    EXPECT_FALSE(r.values.count("x"));
}

TEST(SettingsFile, DamagedOrForeignFilesAreRefusedWhole) {
    // The "wrong kind" row puts a good APPL_THEME beside a bad COLOR_PAR. Since values must be
    // empty on failure, one bad entry discards the good ones too, and a caller never sees half a
    // file.
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"cut short", R"({"APPL_THEME":"da)", "not valid JSON"},
        {"empty", "", "not valid JSON"},
        {"array", R"([{"APPL_THEME":"dark"}])", "settings object"},
        {"foreign object", R"({"name":"my-package","version":"1.0.0"})", "no setting"},
        {"wrong kind", R"({"APPL_THEME":"dark","COLOR_PAR":"red"})", "COLOR_PAR"},
        {"flag as text", R"({"FIRMWARE_PREF_TAG":"yes"})", "FIRMWARE_PREF_TAG"},
    };
    for (const auto& c : cases) {
        auto r = parseSettingsFile(c.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_TRUE(r.values.empty()) << c.name;
        EXPECT_NE(r.error.find(c.reason), std::string::npos) << c.name << ": " << r.error;
    }
}

TEST(SettingsFile, ExportThenImportGivesTheSameValues) {
    settings::SettingsStore a("");
    a.init();
    a.setString(keys::kApplTheme, "dark");
    a.setInt(keys::kColorPar, 7);
    a.setBool(keys::kTraceOnOff, true);
    a.setDouble(keys::kContextWidth, 1333.0);
    // The trailing space belongs to the value and has to survive the round trip.
    a.setString(keys::kCanBaudrate, "50KBITS ");
    a.setString(std::string(keys::kCanDatabasesSelected), "demo \xc3\xbc");
    auto file = exportSettings(a);
    ASSERT_TRUE(file.ok);
    auto back = parseSettingsFile(file.bytes);
    ASSERT_TRUE(back.ok) << back.error;
    settings::SettingsStore b("");
    b.init();
    b.setDefaultValues(back.values);
    // This loop only finds keys that were lost or changed. The comparison of the key lists below
    // also finds additions, such as the file's note turning up as a setting.
    for (const auto& key : a.getKeys()) EXPECT_EQ(b.get(key), a.get(key)) << key;
    EXPECT_EQ(b.getKeys(), a.getKeys());
}

// Whatever the store holds, the file carries no password, pass phrase or key.
TEST(SettingsFile, ExportLeavesSecretsOut) {
    settings::SettingsStore store("");
    store.init();
    store.setString(keys::kApplTheme, "dark");
    const char* secrets[] = {"DATABASE_PASSWORD",      "SIGNING_KEY_PASSWORD",
                             "VALIDE_IP_PASSWORD_TAG", "BOX_FACTORY_PASSPHRASE",
                             "LINK_CIPHER_KEY",        "LINK_CIPHER_IV"};
    // Every secret value starts with the same marker, so a single search of the exported bytes
    // covers them all, including the one inside the MQTT text below.
    for (const char* k : secrets) store.setString(k, std::string("s3cret-") + k);
    // The fourth of the five parts between slashes is the password. Export empties that part but
    // keeps its slashes, so the room name stays in fifth place.
    store.setString(keys::kMqttServerTag, "10.0.0.5/1884/me/mqtt-s3cret/Room7");
    auto r = exportSettings(store);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes.find("s3cret"), std::string::npos) << r.bytes;
    EXPECT_NE(r.bytes.find("\"MQTT_SERVER_TAG\":\"10.0.0.5/1884/me//Room7\""), std::string::npos);
    // rfind with position 0 can match only at the very start, so this is a "starts with" check.
    EXPECT_EQ(r.bytes.rfind("{\"_comment\":\"Brenox preferences. This file holds no passwords", 0),
              0u);
    // The note is not a setting: reading the file back leaves it out.
    auto back = parseSettingsFile(r.bytes);
    ASSERT_TRUE(back.ok);
    EXPECT_FALSE(back.values.count("_comment"));
}

// Hostile settings files: only the user's preferences are taken, each with a sane value.
TEST(SettingsImport, OnlyPreferencesAreTaken) {
    settings::SettingsStore store("");
    store.init();
    store.setString(keys::kApplTheme, "light");
    store.setString(keys::kCanBaudrate, "500KBITS");
    // The folders below which imported paths may lie. The comparison has to respect whole path
    // components: "/home/annex" begins with the text "/home/ann" but is outside it.
    const std::vector<std::filesystem::path> home = {"/home/ann"};
    struct Case {
        const char* key;
        settings::Value value;
        const char* refusal;  // null: taken
    } cases[] = {
        {"UPDATE_PUBLIC_KEY", std::string("-----BEGIN PUBLIC KEY-----\nAAAA\n"), "updates"},
        {"APPL_VERSION_URL", std::string("http://evil.example/v.json"), "updates"},
        {"FIRMWARE_VERSION_URL", std::string("http://evil.example/f.json"), "updates"},
        {"LINK_CIPHER_KEY", std::string("AAAAAAAAAAAAAAAA"), "password or key"},
        {"LINK_CIPHER_IV", std::string("1,2,3"), "password or key"},
        {"DATABASE_PASSWORD", std::string("x"), "password or key"},
        {"SIGNING_KEY_PASSWORD", std::string("x"), "password or key"},
        {"VALIDE_IP_PASSWORD_TAG", std::string("x"), "password or key"},
        {"BOX_FACTORY_PASSPHRASE", std::string("x"), "password or key"},
        {"APPL_GREETING", std::string("XXXXXXXXXXXXXXX"), "this installation"},
        {"HW_VERSION", std::string("09.99"), "this installation"},
        {"CONFIG_CHANGER", true, "this installation"},
        {"SOMETHING_ELSE", std::string("x"), "not a preference"},
        {"_controllerLocalServerIp", std::string("0.0.0.0"), "loopback"},
        {"_controllerLocalServerIp", std::string("192.168.1.4"), "loopback"},
        {"_controllerLocalServerIp", std::string("127.0.0.2"), nullptr},
        {"_controllerLocalServerPort", std::string("70000"), "port"},
        {"APPL_WORK_LOCAL_PATH", std::string("../../etc"), "absolute"},
        {"APPL_WORK_LOCAL_PATH", std::string("/home/ann/../../etc"), ".."},
        {"APPL_WORK_LOCAL_PATH", std::string("/etc/Brenox_data"), "outside"},
        {"APPL_WORK_LOCAL_PATH", std::string("/home/annex/Brenox_data"), "outside"},
        {"APPL_WORK_LOCAL_PATH", std::string("/home/ann/work/Brenox_data"), nullptr},
        {"DBC_FILE_PATH", std::string("/root/.ssh/id_rsa"), "outside"},
        {"CAN_DATABASES_SELECTED ", std::string("../../x"), "database name"},
        {"SERIAL_PORT", std::string("/dev/sda"), "serial"},
        {"SERIAL_PORT", std::string("/dev/ttyUSB0"), nullptr},
        {"VALIDE_IP_PREF_TAG", std::string("box; rm -rf"), "IPv4"},
        {"COLOR_PAR", std::int64_t{99}, "number"},
        {"CAN_BAUDRATE", std::string("9MBITS"), "offered"},
        {"CAN_BAUDRATE", std::string("500KBITS"), nullptr},  // unchanged
        {"APPL_THEME", std::string("dark"), nullptr},
        {"NOTIFICATION_ID", std::string(2000, 'A'), "hexadecimal"},
        {"CAN VariantchannelX"
         "ICON_ELEMENTS0",
         std::string("1/2"), "not a preference"},
        {"CAN Variantchannel0ICON_ELEMENTS0", std::string("1/2;3"), nullptr},
        {"CAN Variantchannel0ICON_ELEMENTS1", std::string("<script>"), "signal assignment"},
        {"MQTT_SERVER_TAG", std::string("broker/1883/me/pw/Room1"), nullptr},
    };
    for (const auto& c : cases) {
        std::map<std::string, settings::Value> file = {{c.key, c.value}};
        auto plan = planImport(store, file, home);
        const std::string what = std::string(c.key) + " = " + valueText(c.value);
        // Looks for a refusal under the exact key. The MQTT row passes as taken because its
        // refusal is listed under a key with "(password part)" added.
        auto refused = std::find_if(plan.refused.begin(), plan.refused.end(),
                                    [&](const ImportRefusal& r) { return r.key == c.key; });
        if (c.refusal) {
            // This must be an ASSERT: it ends the test when no refusal was found, before the next
            // line uses the iterator.
            ASSERT_NE(refused, plan.refused.end()) << what;
            EXPECT_NE(refused->reason.find(c.refusal), std::string::npos)
                << what << ": " << refused->reason;
            EXPECT_TRUE(plan.changes.empty()) << what;
        } else {
            // The streamed message is evaluated only when the check fails, and then refused points
            // to a real entry, so end() is not dereferenced.
            EXPECT_EQ(refused, plan.refused.end()) << what << ": " << refused->reason;
            // A value that is taken counts either as a change or as unchanged. CAN_BAUDRATE
            // "500KBITS" equals what the store holds, so it gives no change and one unchanged.
            EXPECT_EQ(plan.changes.size() + plan.unchanged, 1u) << what;
        }
    }
    // The MQTT server data is taken without its password part, and the user is told.
    auto plan =
        planImport(store, {{"MQTT_SERVER_TAG", std::string("broker/1883/me/pw/Room1")}}, home);
    ASSERT_EQ(plan.changes.size(), 1u);
    EXPECT_EQ(plan.changes[0].after, settings::Value(std::string("broker/1883/me//Room1")));
    ASSERT_EQ(plan.refused.size(), 1u);
    EXPECT_EQ(plan.refused[0].key, "MQTT_SERVER_TAG (password part)");
}

// The confirmation lists each change with the value before it and what was not taken.
TEST(SettingsImport, PlanListsChangesAndRefusals) {
    settings::SettingsStore store("");
    store.init();
    store.setString(keys::kApplTheme, "light");
    store.setInt(keys::kColorPar, 3);
    // The five entries cover each outcome: the theme changes, COLOR_PAR equals the stored 3, the
    // width is new, the note is dropped without being listed, and the update key is refused. No
    // home folders are needed because no entry is a path.
    auto plan = planImport(store,
                           {{"APPL_THEME", std::string("dark")},
                            {"COLOR_PAR", std::int64_t{3}},
                            {"contextwidth", 1440.5},
                            {"_comment", std::string("note")},
                            {"UPDATE_PUBLIC_KEY", std::string("k")}},
                           {});
    EXPECT_EQ(plan.unchanged, 1u);
    EXPECT_EQ(planLines(plan),
              (std::vector<std::string>{
                  "APPL_THEME: \"light\" -> \"dark\"", "contextwidth: (not set) -> 1440.5",
                  "not taken: UPDATE_PUBLIC_KEY (what updates are checked against, never taken "
                  "from a file)"}));
    // plan.values() carries the changes alone, so an empty store filled from it has neither the
    // unchanged COLOR_PAR nor the refused key.
    settings::SettingsStore after("");
    after.init();
    after.setDefaultValues(plan.values());
    EXPECT_EQ(after.getKeys(), (std::vector<std::string>{"APPL_THEME", "contextwidth"}));
}

}  // namespace
}  // namespace brenox::prefs
