// libFuzzer target: any byte string through the whole LDF parse, block and database object.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string_view>

#include "brenox/db/ldf_summary.h"
#include "brenox/db/physical_values.h"
#include "brenox/settings/keys.h"
#include "brenox/settings/settings_store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The store is made for the first input and kept for the rest of the process, so its folder
    // and settings are prepared once and not again for each input. It is never deleted.
    static brenox::settings::SettingsStore* store = [] {
        auto dir = std::filesystem::temp_directory_path() / "brenox-ldf-fuzz";
        std::filesystem::create_directories(dir);
        auto* s = new brenox::settings::SettingsStore(dir / "settings.json", std::chrono::hours(1));
        s->init();
        s->setString(brenox::settings::keys::kApplLocalPath, dir.string());
        s->setString(brenox::settings::keys::kLdfFilePath, "fuzz.ldf");
        return s;
    }();
    // The view borrows the fuzzer's buffer and carries its length: a NUL byte inside counts as
    // text, and no terminator follows the last byte.
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string summary = brenox::db::summarizeLdfText(text, *store);
    (void)summary;
    // The physical reader: every encoding of every kept signal, both ways.
    const brenox::db::PhysicalDatabase physical = brenox::db::readLdfPhysical(text);
    // 255 needs eight bits, so on a narrower signal it is a raw value out of range. The results
    // are dropped; only a crash counts.
    for (const auto& m : physical.messages)
        for (const auto& s : m.signals)
            for (std::uint64_t raw : {std::uint64_t{0}, std::uint64_t{1}, std::uint64_t{255}}) {
                (void)brenox::db::physicalText(s, raw);
                (void)brenox::db::encodePhysical(s, brenox::db::physicalFromBits(s, raw));
            }
    return 0;
}
