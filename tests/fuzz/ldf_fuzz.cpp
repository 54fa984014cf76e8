// libFuzzer target: any byte string through the whole LDF parse, block and database object.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "brenox/db/ldf_summary.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static brenox::settings::SettingsStore* store = [] {
        auto dir = std::filesystem::temp_directory_path() / "brenox-ldf-fuzz";
        std::filesystem::create_directories(dir);
        auto* s = new brenox::settings::SettingsStore(dir / "settings.json", std::chrono::hours(1));
        s->init();
        s->setString(brenox::settings::keys::kApplLocalPath, dir.string());
        s->setString(brenox::settings::keys::kLdfFilePath, "fuzz.ldf");
        return s;
    }();
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string summary = brenox::db::summarizeLdfText(text, *store);
    (void)summary;
    return 0;
}
