#include "brenox/prefs/settings_file.h"

#include <gtest/gtest.h>

#include "brenox/settings/keys.h"

namespace brenox::prefs {
namespace {

namespace keys = settings::keys;

TEST(SettingsFile, ExportIsCompactLatin1InKeyOrder) {
    settings::SettingsStore store("");
    store.init();
    store.setString(keys::kApplTheme, "light");
    EXPECT_EQ(exportSettings(store).bytes, R"({"APPL_THEME":"light"})");
    store.setInt(keys::kColorPar, 11);
    store.setDouble(keys::kContextWidth, 1280.0);
    store.setString(keys::kCanLin, "CAN Variant");
    store.setString(keys::kMqttServerTag, "h\xc3\xa9te/1883///Room0");  // é
    auto r = exportSettings(store);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.bytes,
              "{\"APPL_THEME\":\"light\",\"CAN/LIN\":\"CAN Variant\",\"COLOR_PAR\":11,"
              "\"MQTT_SERVER_TAG\":\"h\xe9te/1883///Room0\",\"contextwidth\":1280.0}");
    EXPECT_EQ(defaultSettingsFileName(), "preferences_v1.4.1.json");
}

TEST(SettingsFile, ExportRefusesTextsOutsideLatin1AndNamesTheKey) {
    settings::SettingsStore store("");
    store.init();
    store.setString(keys::kApplTheme, "light");
    store.setStringList(keys::kDrawerName, {"ok", "\xe2\x82\xac"});  // the euro sign
    auto r = exportSettings(store);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_NE(r.error.find("drawerName"), std::string::npos);
}

TEST(SettingsFile, ImportTakesScalarsByKindAndLeavesListsOut) {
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
    a.setString(keys::kCanBaudrate, "50KBITS ");
    a.setString(std::string(keys::kCanDatabasesSelected), "demo \xc3\xbc");
    auto file = exportSettings(a);
    ASSERT_TRUE(file.ok);
    auto back = parseSettingsFile(file.bytes);
    ASSERT_TRUE(back.ok) << back.error;
    settings::SettingsStore b("");
    b.init();
    b.setDefaultValues(back.values);
    for (const auto& key : a.getKeys()) EXPECT_EQ(b.get(key), a.get(key)) << key;
    EXPECT_EQ(b.getKeys(), a.getKeys());
}

}  // namespace
}  // namespace brenox::prefs
